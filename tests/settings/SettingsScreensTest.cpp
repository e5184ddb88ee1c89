// The settings page's panes drawn offscreen in the three languages; each grab is written to
// <build>/screenshots for a look. The checks are on what the panes hold.

#include "core/app/AppConfig.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsPanes.h"
#include "settings/SettingsTabStrip.h"
#include "shell/ui/Buttons.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

namespace {
Json installation() {
    using F = ShellFixture;
    return Json{{"account", Json::array({F::account("root", "secret", "root"),
                                         F::account("operator", "secret", "admin", Json::array({"device", "alarm", "account"})),
                                         F::account("viewer", "secret", "user")})},
                {"setting", Json{{"title", "North Plant — 北廠"}}}};
}

void save(QWidget* widget, const QString& name) {
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(KORVANA_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    QVERIFY(widget->grab().save(folder + u'/' + name + QStringLiteral(".png")));
}
}  // namespace

class SettingsScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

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
        appConfigHolder.resetForTests();
        appConfigHolder.set(new AppConfigHolder(loadAppConfigsNow(data.filePath(QStringLiteral("config.json")))));
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind(language)));
        QWidget window;
        auto* page = new SettingsPage([] {}, &window);
        window.resize(1280, 720);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        save(&window, QStringLiteral("settings_device_") + suffix);
        page->strip()->selectKey(QString::number(int(SettingsTabKind::other)));
        QCoreApplication::processEvents();
        auto* pane = qobject_cast<SettingsPane*>(page->strip()->currentPage());
        QVERIFY(pane);
        QList<AppButton*> buttons;
        for (AppButton* b : pane->findChildren<AppButton*>())
            if (b->objectName().startsWith(u"settingsItem:") && b->isVisible()) buttons << b;
        std::sort(buttons.begin(), buttons.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        QStringList labels;
        for (AppButton* b : buttons) labels << b->text();
        QCOMPARE(labels, items);
        const QStringList names{"information", "account", "notification"};
        for (int i = 0; i < names.size(); ++i) {
            QList<AppButton*> now;
            for (AppButton* b : pane->findChildren<AppButton*>())
                if (b->objectName().startsWith(u"settingsItem:") && b->isVisible()) now << b;
            std::sort(now.begin(), now.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
            QTest::mouseClick(now.at(i), Qt::LeftButton);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QVERIFY(pane->currentPage());
            save(&window, QStringLiteral("settings_") + names[i] + u'_' + suffix);
        }
        appConfigHolder.resetForTests();
    }
};

KORVANA_TEST(SettingsScreensTest)
#include "SettingsScreensTest.moc"
