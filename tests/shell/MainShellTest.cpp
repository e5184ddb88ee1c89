// The main shell's header as a user drives it: the user menu (the real flyout, whose "Setting"
// entry follows the account's rights), settings mode and its bar, logout with its confirmation,
// and the language menu.

#include "core/app/NotificationCenter.h"
#include "shell/AppWindowBar.h"
#include "shell/AppWiring.h"
#include "shell/GateController.h"
#include "shell/MainShell.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Toast.h"
#include "tests/support/ScopedLanguage.h"
#include "tests/support/ScratchDisk.h"
#include "tests/shell/PopupDriver.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/PostRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Test data columns can hold only types known to Qt's meta-type system. The macro has to stand at
// global scope, outside the namespaces of the two enums.
Q_DECLARE_METATYPE(testsupport::ScratchDisk::Kind)
Q_DECLARE_METATYPE(KVLocalizations::Kind)

using testsupport::answerDialog;
using testsupport::answerNextMenu;
using testsupport::buttonWithText;
using testsupport::openDialogs;
using testsupport::PostRecorder;

namespace {
// There is always a root account beside "someone", whose role and permissions the test chooses.
// Passing nullptr stores a JSON null, which is not the same as an empty array.
Json accounts(const char* role, Json permissions) {
    return Json{{"account", Json::array({ShellFixture::account("root", "secret", "root"),
                                         ShellFixture::account("someone", "secret", role, std::move(permissions))})}};
}

// A shown main shell under a gate controller that reads the fixture's world.
struct ShownShell {
    // The window is the parent of both the gate and the shell and deletes them; the two pointers
    // only refer to them.
    QWidget window;
    GateController* gate;
    MainShell* shell;

    ShownShell() {
        // Unlike a bare GateInputs, these read the application's stores, so the gate's status
        // follows a real login or logout.
        GateInputs inputs = applicationGateInputs();
        inputs.mainSessionLoaded = [] { return true; };  // the fixture has no session file
        gate = new GateController(inputs, &window);
        shell = new MainShell(&window);
        window.resize(1600, 900);
        // The window has no layout, so the shell must be given its size by hand, here and wherever
        // a test resizes the window.
        shell->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Looked up on each call and never kept, because the shell replaces these widgets: the avatar
    // is gone in settings mode, and a language change makes a new language button. The result is
    // null while no such widget exists.
    QWidget* avatar() const { return shell->findChild<QWidget*>(QStringLiteral("userAvatar")); }
    QToolButton* languageButton() const { return shell->findChild<QToolButton*>(QStringLiteral("languageMenu")); }
    // Navigation buttons are known by the "nav:" prefix of their object names, as in
    // "nav:diagramtrue". The pages' bar has six, the settings bar none.
    int navigationItems() const {
        int count = 0;
        for (AppButton* button : shell->findChildren<AppButton*>())
            if (button->objectName().startsWith(u"nav:")) ++count;
        return count;
    }
    // Presses the avatar and answers the flyout; the entries it listed.
    QStringList userMenu(const QString& choice) {
        // The answer must be prepared before the click, because its result is read as soon as the
        // click returns.
        const auto answer = answerNextMenu(choice);
        QTest::mouseClick(avatar(), Qt::LeftButton);
        // The placeholder keeps a menu that never opened apart from one that opened with no
        // entries.
        return answer->opened ? answer->entries : QStringList{QStringLiteral("(no menu)")};
    }
};
}  // namespace

class MainShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void userMenuOffersSettingByRights_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QStringList>("entries");
        const QStringList both{"Setting", "Logout"};
        const QStringList logoutOnly{"Logout"};
        // For root the list does not matter. An admin needs a right that has a settings page, such
        // as backup or account; alarm, dashboard and trend do not count. A user never gets the
        // entry, even with device and backup in the list.
        QTest::newRow("root, whatever its list") << "root" << QStringList{} << both;
        QTest::newRow("admin with backup") << "admin" << QStringList{"backup"} << both;
        QTest::newRow("admin with account") << "admin" << QStringList{"account"} << both;
        QTest::newRow("admin with alarm only") << "admin" << QStringList{"alarm"} << logoutOnly;
        QTest::newRow("admin with page kinds only") << "admin" << QStringList{"dashboard", "trend"} << logoutOnly;
        QTest::newRow("user with settings") << "user" << QStringList{"device", "backup"} << logoutOnly;
    }
    void userMenuOffersSettingByRights() {
        QFETCH(QString, role);
        QFETCH(QStringList, permissions);
        QFETCH(QStringList, entries);
        // Starting from an array makes a row without permissions store [] rather than null.
        Json list = Json::array();
        for (const QString& p : permissions) list.push_back(p.toStdString());
        const std::string roleName = role.toStdString();
        ShellFixture fixture(accounts(roleName.c_str(), list));
        // The login comes before the shell is built, so the shell starts with this account.
        fixture.login(QStringLiteral("someone"));
        ShownShell shown;
        QCOMPARE(shown.userMenu(QString()), entries);  // Escape closes it and chooses nothing
        QVERIFY(shown.shell->showingPages());
    }

    // The avatar sits at the window's right edge: its menu opens inside the window, whatever
    // the language's widths.
    void userMenuOpensInsideTheWindow() {
        ShellFixture fixture(accounts("root", Json::array()));
        fixture.login(QStringLiteral("someone"));
        for (const KVLocalizations::Kind language : {KVLocalizations::Kind::En, KVLocalizations::Kind::Vi}) {
            // The language is set before the shell is made, so that the menu's texts and therefore
            // its width belong to this language.
            setCurrentLanguage(KVLocalizations(language));
            ShownShell shown;
            shown.window.setGeometry(0, 0, 780, 500);  // inside the screen, so the screen clamps nothing
            shown.shell->resize(shown.window.size());
            // Lets the new geometry take effect, so that the avatar is at its final place when it
            // is clicked.
            QTest::qWait(20);
            const auto answer = answerNextMenu(QString());
            QTest::mouseClick(shown.avatar(), Qt::LeftButton);
            QVERIFY(answer->opened);
            // The menu's rectangle is in screen coordinates, so the window's own rectangle is
            // mapped to them before the two are compared.
            const QRect window(shown.window.mapToGlobal(QPoint(0, 0)), shown.window.size());
            QVERIFY2(window.contains(answer->geometry),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(answer->geometry.x()).arg(answer->geometry.y())
                                    .arg(answer->geometry.width()).arg(answer->geometry.height())));
        }
        // The current language is global, and other tests look for entries and titles by their
        // English text.
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }

    void settingEntersSettingsModeWithItsOwnBar() {
        // The device right alone is enough for an admin to be offered the Setting entry chosen
        // below.
        ShellFixture fixture(accounts("admin", Json::array({"device"})));
        fixture.login(QStringLiteral("someone"));
        ShownShell shown;
        QCOMPARE(shown.navigationItems(), 6);
        shown.userMenu(QStringLiteral("Setting"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.shell->showingPages(), 3000);
        QVERIFY(shown.shell->findChild<QWidget*>(QStringLiteral("settingsPage")));
        // The settings bar: the title, the status and the language menu; no kinds, no user menu.
        QTRY_COMPARE_WITH_TIMEOUT(shown.navigationItems(), 0, 3000);
        // Looked up only after the navigation buttons have gone, when the settings bar has taken
        // over.
        auto* title = shown.shell->findChild<QLabel*>(QStringLiteral("settingsTitle"));
        QVERIFY(title && title->isVisible());
        QCOMPARE(title->text(), QStringLiteral("Setting"));
        // findChild also finds hidden widgets, so this waits until the avatar has been removed,
        // not merely hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!shown.avatar(), 3000);
        QVERIFY(shown.languageButton() && shown.languageButton()->isVisible());
        // The settings page's close button goes back to the pages, on the same kind.
        QTest::mouseClick(shown.shell->findChild<QAbstractButton*>(QStringLiteral("settingsClose")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shown.shell->showingPages(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.navigationItems(), 6, 3000);
        QVERIFY(shown.avatar());
        // No other kind was chosen, so the shell must return to dashboard, where it started, and
        // not reset to something else.
        QCOMPARE(shown.shell->currentKind(), FeatureType::dashboard);
    }

    // The title bar's switch turns configuration mode on for the panel of each kind the account
    // may edit.
    void configurationSwitchMakesThePanelEditable() {
        // Dashboard is the only right given: its panel must become editable, while that of diagram
        // must not.
        ShellFixture fixture(accounts("admin", Json::array({"dashboard"})));
        fixture.login(QStringLiteral("someone"));
        ShownShell shown;
        QVERIFY(shown.shell->panel()->pane()->footerButtons().isEmpty());
        QTest::mouseClick(shown.shell->windowBar()->configurationSwitch(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shown.shell->configurationMode(), 3000);
        // The footer buttons are the sign of an editable panel: none before the switch, two after
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(shown.shell->panel()->pane()->footerButtons().size(), 2, 3000);
        // A kind without the permission stays read-only in configuration mode.
        QTest::mouseClick(shown.shell->findChild<AppButton*>(QStringLiteral("nav:diagramtrue")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown.shell->currentKind(), FeatureType::diagram, 3000);
        // Configuration mode is still on here; the empty footer comes from the missing diagram
        // right alone.
        QVERIFY(shown.shell->panel()->pane()->footerButtons().isEmpty());
    }

    void logoutAsksFirst() {
        ShellFixture fixture(accounts("user", nullptr));
        fixture.login(QStringLiteral("someone"));
        ShownShell shown;
        // Created after the shell is shown, so that signals from building it are not counted.
        QSignalSpy decisions(shown.gate, &GateController::stateChanged);

        shown.userMenu(QStringLiteral("Logout"));
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QCOMPARE(openDialogs().first()->title(), QStringLiteral("Are you sure you want to logout?"));
        answerDialog(QStringLiteral("Cancel"));
        QCOMPARE(localSettingsStore->sessionUsername(), std::optional<QString>(QStringLiteral("someone")));
        // Cancel must leave both the remembered session and the gate as they were.
        QCOMPARE(decisions.count(), 0);

        shown.userMenu(QStringLiteral("Logout"));
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        // The button is searched for inside the dialog, because the menu entry carries the same
        // text.
        QTest::mouseClick(buttonWithText(openDialogs().first(), QStringLiteral("Logout")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(decisions.count(), 1, 3000);
        QCOMPARE(localSettingsStore->sessionUsername(), std::optional<QString>());
        // The accounts still exist and only the session name is gone, so the gate leads to Login
        // and not to sign-up.
        QCOMPARE(choosePage(shown.gate->status()), GatePage::Login);
    }

    void languageMenuStoresTheChosenLanguage() {
        ShellFixture fixture(accounts("user", nullptr));
        fixture.login(QStringLiteral("someone"));
        ShownShell shown;
        // Recording starts before the choice, so that exactly one post proves that one change was
        // announced.
        PostRecorder changes(notifications::kLanguageDidChange);
        QCOMPARE(shown.languageButton()->text(), QStringLiteral("ENG"));

        auto answer = answerNextMenu(QStringLiteral("VN"));
        QTest::mouseClick(shown.languageButton(), Qt::LeftButton);
        QVERIFY(answer->opened);
        // The extra parentheses are needed because the macro would take the commas inside the
        // braces as separators between its arguments. Lists with one entry do without them.
        QCOMPARE(answer->entries, (QStringList{"ENG", "VN", "繁體中文"}));
        QCOMPARE(answer->checked, QStringList{"ENG"});
        // The store keeps a language code, not the label in the menu: "VN" is saved as "vi".
        QTRY_COMPARE_WITH_TIMEOUT(localSettingsStore->appSetting().language, QStringLiteral("vi"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(changes.posts.size(), 1, 3000);
        // The shell is made again with the stored language.
        QTRY_COMPARE_WITH_TIMEOUT(shown.languageButton()->text(), QStringLiteral("VN"), 3000);
        // An empty choice closes the menu without choosing; it is opened again only to read the
        // check mark.
        answer = answerNextMenu(QString());
        QTest::mouseClick(shown.languageButton(), Qt::LeftButton);
        QCOMPARE(answer->checked, QStringList{"VN"});
    }

    // A disk that refuses the preferences write (full, or read-only): what happened to which
    // file shows in the language in effect, which stays and keeps the only check mark; once the
    // disk takes writes again the next choice is stored and applied.
    void refusedLanguageSaveTellsWhyAndTheNextChoiceWorks_data() {
        QTest::addColumn<testsupport::ScratchDisk::Kind>("disk");
        QTest::addColumn<KVLocalizations::Kind>("language");
        QTest::addColumn<QString>("message");  // %1: the preferences file
        // Each row expects its text in the language in effect, not in the one being chosen. The
        // test replaces %1 with the full path of the preferences file.
        QTest::newRow("full, English") << testsupport::ScratchDisk::Kind::full << KVLocalizations::Kind::En
                                       << QStringLiteral("There is not enough space on the disk to write %1.");
        QTest::newRow("full, Vietnamese") << testsupport::ScratchDisk::Kind::full << KVLocalizations::Kind::Vi
                                          << QStringLiteral("Không đủ dung lượng trống để ghi %1.");
        QTest::newRow("read-only, Vietnamese") << testsupport::ScratchDisk::Kind::readOnly << KVLocalizations::Kind::Vi
                                               << QStringLiteral("Thư mục chỉ cho phép đọc, không thể ghi %1.");
    }
    void refusedLanguageSaveTellsWhyAndTheNextChoiceWorks() {
        QFETCH(testsupport::ScratchDisk::Kind, disk);
        QFETCH(KVLocalizations::Kind, language);
        QFETCH(QString, message);
        ShellFixture fixture(accounts("user", nullptr));
        fixture.login(QStringLiteral("someone"));
        // The rows use only English and Vietnamese, so two codes are enough; a row in another
        // language would need its own code here.
        const QString code = language == KVLocalizations::Kind::Vi ? QStringLiteral("vi") : QStringLiteral("en");
        // The preferences as the last run left them: the login remembered, the language chosen.
        const auto seed = [&](const QString& folder) {
            QSettingsKeyValueStore stored(folder + QStringLiteral("/preferences.ini"));
            LocalSettingsStore store(fixture.dir.filePath(QStringLiteral("sounds")), stored);
            // Both saves are awaited, so that nothing is pending when the two local stores end
            // with the lambda.
            testsupport::awaitTask(store.saveLoginSession(QStringLiteral("someone"), QStringLiteral("secret")));
            testsupport::awaitTask(store.setAppLanguage(code));
        };
        const auto scratch = std::make_unique<testsupport::ScratchDisk>(disk, seed);
        // Not every machine can provide such a disk; a reason from the scratch disk skips the row
        // instead of failing it.
        if (!scratch->reason().isEmpty()) QSKIP(qPrintable(scratch->reason()));
        const QString file = scratch->filePath(QStringLiteral("preferences.ini"));
        QSettingsKeyValueStore preferences(file);
        // The fixture's store has to give up its place before one that writes to the scratch disk
        // can take it.
        destroyGlobalForTests(localSettingsStore);
        localSettingsStore.set(new LocalSettingsStore(fixture.dir.filePath(QStringLiteral("sounds")), preferences));
        // Locals are destroyed in reverse order: the shell goes first, then this guard removes the
        // store, and the preferences it writes through go after it.
        const auto release = qScopeGuard([] { destroyGlobalForTests(localSettingsStore); });  // before the preferences
        // The login and the language now come from the seeded file, which is why the stored code
        // can be compared below.
        localSettingsStore->initialize();
        testsupport::ScopedLanguage shownIn(language);
        ShownShell shown;
        PostRecorder changes(notifications::kLanguageDidChange);
        // The QPointer becomes null when the button is deleted, which is how the test notices that
        // the menu was made again. The text is copied at once, because the button will not live
        // until the comparison.
        const QPointer<QToolButton> before = shown.languageButton();
        const QString inEffect = before->text();
        auto answer = answerNextMenu(QStringLiteral("繁體中文"));
        QTest::mouseClick(shown.languageButton(), Qt::LeftButton);
        QVERIFY(answer->opened);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleToasts(shown.shell->window()).isEmpty(), 3000);
        QCOMPARE(visibleToasts(shown.shell->window()).first()->title(), message.arg(file));
        // The refused choice must not stay in memory either, and no change may be announced for
        // it.
        QCOMPARE(localSettingsStore->appSetting().language, code);
        QCOMPARE(changes.posts.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!before, 3000);  // the menu is made again from the language in effect
        QCOMPARE(shown.languageButton()->text(), inEffect);

        scratch->heal();  // the folder takes writes again
        // The same shell and store are used again, so this proves that the failure left nothing
        // blocking a later save.
        answer = answerNextMenu(QStringLiteral("繁體中文"));
        QTest::mouseClick(shown.languageButton(), Qt::LeftButton);
        QCOMPARE(answer->checked, QStringList{inEffect});
        // The count starts at zero after the refused attempt, so the single post belongs to this
        // choice.
        QTRY_COMPARE_WITH_TIMEOUT(changes.posts.size(), 1, 3000);
        QCOMPARE(localSettingsStore->appSetting().language, QStringLiteral("zh_Hant"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.languageButton()->text(), QStringLiteral("繁體中文"), 3000);
    }

    void languageCanBeChangedInSettingsMode() {
        ShellFixture fixture(accounts("user", nullptr));
        // Logs in as root, because "someone" has the role user here and would not be offered
        // Setting.
        fixture.login(QStringLiteral("root"));
        ShownShell shown;
        shown.userMenu(QStringLiteral("Setting"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.shell->showingPages(), 3000);
        // Both bars use the same object name for their language button, so until the pages' bar is
        // gone the lookup could return the wrong one.
        QTRY_VERIFY_WITH_TIMEOUT(!shown.avatar(), 3000);
        const auto answer = answerNextMenu(QStringLiteral("繁體中文"));
        QTest::mouseClick(shown.languageButton(), Qt::LeftButton);
        QVERIFY(answer->opened);
        QTRY_COMPARE_WITH_TIMEOUT(localSettingsStore->appSetting().language, QStringLiteral("zh_Hant"), 3000);
        // Remaking the shell for the new language must not throw the user out of settings mode.
        QVERIFY(!shown.shell->showingPages());
    }
};

KORVANA_TEST(MainShellTest)
#include "MainShellTest.moc"
