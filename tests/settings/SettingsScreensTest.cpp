// The settings page's panes drawn offscreen in the three languages; each grab is written to
// <build>/screenshots for a look. The checks are on what the panes hold.

#include "core/app/GlobalReset.h"
#include "core/model/AppConfig.h"
#include "settings/AccountCard.h"
#include "settings/AccountsPage.h"
#include "settings/InformationPage.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsPanes.h"
#include "settings/SettingsTabStrip.h"
#include "shell/ui/Buttons.h"
#include "tests/settings/SettingsDriver.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Three accounts, one for each role string, and a title that mixes Latin and Chinese text. Both
// tests log in as root, and the dialog test looks up operator by name, so those two names must
// stay.
Json installation() {
    using F = ShellFixture;
    return Json{{"account", Json::array({F::account("root", "secret", "root"),
                                         F::account("operator", "secret", "admin", Json::array({"device", "alarm", "account"})),
                                         F::account("viewer", "secret", "user")})},
                {"setting", Json{{"title", "North Plant — 北廠"}}}};
}

// Runs pending events first, so that layout and repaints queued by the caller are in the picture.
// QVERIFY2 leaves only this helper: a picture that cannot be written fails the test, but the
// calling function goes on.
void save(QWidget* widget, const QString& name) {
    QCoreApplication::processEvents();
    QVERIFY2(testsupport::saveScreenshot(widget, name), qPrintable(name));
}
}  // namespace

class SettingsScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    // The language travels as an int and is cast back in the test. The items stand in the order of
    // the pane's buttons, and the first three must stay in step with the names used for the
    // pictures.
    void panesInThreeLanguages_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("items");
        using K = KVLocalizations::Kind;
        QTest::newRow("en") << int(K::En) << "en" << QStringList{"Information", "Account", "Notification", "Backup", "Restore"};
        QTest::newRow("vi") << int(K::Vi) << "vi" << QStringList{"Thông tin", "Tài khoản", "Thông báo", "Sao lưu", "Khôi phục"};
        QTest::newRow("zh_Hant") << int(K::ZhHant) << "zh_Hant" << QStringList{"信息", "帳戶", "通知", "備份", "恢復"};
    }
    void panesInThreeLanguages() {
        QFETCH(int, language);
        QFETCH(QString, suffix);
        QFETCH(QStringList, items);
        ShellFixture fixture(installation());
        fixture.login(QStringLiteral("root"));
        QTemporaryDir data;
        // The new holder is loaded from a path in a fresh temporary folder, so settings saved by
        // an earlier row do not reach the page. The old holder goes first, which also clears what
        // a row that stopped at a failed check left behind.
        destroyGlobalForTests(appConfigHolder);
        appConfigHolder.set(new AppConfigHolder(loadAppConfigsNow(data.filePath(QStringLiteral("config.json")))));
        // Set before the page is built, so that texts read during construction are already in the
        // row's language.
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind(language)));
        QWidget window;
        auto* page = new SettingsPage([] {}, &window);
        window.resize(1280, 720);
        // The window has no layout, so the page gets its size by hand.
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        save(&window, QStringLiteral("settings_device_") + suffix);
        page->strip()->selectKey(QString::number(int(SettingsTabKind::other)));
        QCoreApplication::processEvents();
        auto* pane = qobject_cast<SettingsPane*>(page->strip()->currentPage());
        QVERIFY(pane);
        QStringList labels;
        for (AppButton* b : settingsdriver::itemButtons(pane)) labels << b->text();
        // The whole list is compared, so a missing, extra or moved item fails as well as a wrong
        // text.
        QCOMPARE(labels, items);
        const QStringList names{"information", "account", "notification"};
        for (int i = 0; i < names.size(); ++i) {
            // The buttons are fetched again for each click, so nothing here depends on the pane
            // keeping the same button objects after a change of page. Index 1 in the vi row gives
            // the picture settings_account_vi.
            QTest::mouseClick(settingsdriver::itemButtons(pane).at(i), Qt::LeftButton);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QVERIFY(pane->currentPage());
            save(&window, QStringLiteral("settings_") + names[i] + u'_' + suffix);
        }
        destroyGlobalForTests(appConfigHolder);
    }

    // The title dialog (its length message shown after a refused Save) and the account editor
    // of an admin (every field, its sections picked), in the three languages.
    void dialogsInThreeLanguages_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("titleMessage");
        QTest::addColumn<QString>("updateTitle");
        using K = KVLocalizations::Kind;
        QTest::newRow("en") << int(K::En) << "en" << "At least 4 characters" << "Update Account";
        QTest::newRow("vi") << int(K::Vi) << "vi" << "Ít nhất 4 ký tự" << "Cập nhật tài khoản";
        QTest::newRow("zh_Hant") << int(K::ZhHant) << "zh_Hant" << "至少4個字符" << "更新帳戶";
    }
    void dialogsInThreeLanguages() {
        QFETCH(int, language);
        QFETCH(QString, suffix);
        QFETCH(QString, titleMessage);
        QFETCH(QString, updateTitle);
        ShellFixture fixture(installation());
        fixture.login(QStringLiteral("root"));
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind(language)));
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* information = new InformationPage(&window);
        column->addWidget(information);
        window.resize(1280, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(information->findChild<QAbstractButton*>(QStringLiteral("editAppTitle")), Qt::LeftButton);
        AppTitleDialog* title = nullptr;
        // The condition also stores the dialog on each try, so title is set once the wait
        // succeeds.
        QTRY_VERIFY_WITH_TIMEOUT((title = window.findChild<AppTitleDialog*>()) && title->isVisible(), 3000);
        // One character is below the minimum of four, so the Save that follows must be refused
        // with the message.
        settingsdriver::typeInto(title->field()->lineEdit(), QStringLiteral("北"));
        QTest::mouseClick(title->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(title->field()->messageShown(), 3000);
        QCOMPARE(title->field()->message(), titleMessage);
        save(title, QStringLiteral("settings_title_dialog_") + suffix);
        settingsdriver::cancel(title);
        // The dialog has to be gone before the page that opened it is deleted.
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::openDialogs().isEmpty(), 3000);

        // Deleting the page also takes it out of the layout, which leaves the column to the
        // accounts page.
        delete information;
        auto* accounts = new AccountsPage(&window);
        column->addWidget(accounts);
        accounts->show();
        QCoreApplication::processEvents();
        AccountCard* operatorCard = nullptr;
        for (AccountCard* card : accounts->findChildren<AccountCard*>())
            if (card->account().username == u"operator") operatorCard = card;
        QVERIFY(operatorCard);
        QTest::mouseClick(static_cast<QAbstractButton*>(operatorCard->editButton()), Qt::LeftButton);
        ContentDialog* editor = settingsdriver::editor();
        QVERIFY(editor);
        QCOMPARE(editor->title(), updateTitle);
        // Five is the count for an account with the admin role, which operator has in
        // installation().
        QCOMPARE(settingsdriver::shownFields(editor).size(), 5);
        save(editor, QStringLiteral("settings_account_editor_") + suffix);
        settingsdriver::cancel(editor);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::openDialogs().isEmpty(), 3000);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output is included after the
// definition.
KORVANA_TEST(SettingsScreensTest)
#include "SettingsScreensTest.moc"
