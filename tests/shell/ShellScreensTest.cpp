// The gate's pages and the main shell drawn offscreen, in English and Traditional Chinese; each
// grab is written to <build>/screenshots for a look. The checks are on what the pages hold.

#include "core/app/Localization.h"
#include "shell/LoginPages.h"
#include "shell/MainShell.h"
#include "shell/WelcomePage.h"
#include "tests/shell/ShellFixture.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/LocalTexts.h"
#include "tests/shell/ScreenTexts.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include "shell/CollapsiblePanel.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/TextFields.h"

namespace {
// At the top of the dashboard tree lie a folder and two items; d3 sits inside f1, so it is shown
// only once that folder is open. The account lets the fixture's login() find a password.
Json plantConfig() {
    const Json folder = {{"id", "f1"}, {"parentId", nullptr}, {"name", "Building A"}, {"type", "dashboard"},
                         {"editable", true}, {"icon", nullptr}};
    // parent may be null, and a null C string cannot be turned into a JSON string, so it is mapped
    // to a JSON null first.
    const auto item = [](const char* id, const char* parent, const char* name) {
        return Json{{"id", id}, {"parentId", parent ? Json(parent) : Json(nullptr)}, {"name", name}, {"editable", true},
                    {"icon", nullptr}, {"content", {{"boards", Json::array()}}}, {"type", "dashboard"}};
    };
    return Json{{"account", Json::array({ShellFixture::account("root", "secret", "root")})},
                {"dashboard", Json::array({folder, item("d1", nullptr, "Overview"), item("d2", nullptr, "Energy 電能"),
                                           item("d3", "f1", "Floor 1")})}};
}

// Shows the page at a fixed size and lets pending events run, so the layout is settled before the
// grab. QVERIFY2 returns only from this helper: on a failure the test is marked failed but the
// caller goes on.
void save(QWidget* widget, const QString& name) {
    widget->resize(1600, 900);
    widget->show();
    QCoreApplication::processEvents();
    QVERIFY2(testsupport::saveScreenshot(widget, name), qPrintable(name));
}
}  // namespace

// Lets the nested enum travel through a test column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(KVLocalizations::Kind)
using namespace testsupport;

// One test sets the language before it builds its pages. Two others build in English, change it
// with switchLanguage() while the widgets are alive and ask textsLeftIn() for words of the former
// language. recordWordings() brackets those two: on before the first page is created, off after
// the last switch that is checked.
class ShellScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The theme goes onto the application before any page is created, so the pages are drawn with
    // it.
    void initTestCase() { applyAppTheme(*qApp); }

    void pagesInBothLanguages_data() {
        QTest::addColumn<KVLocalizations::Kind>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("welcome");
        QTest::addColumn<QString>("dashboard");
        QTest::newRow("en") << KVLocalizations::Kind::En << "en" << "Welcome to" << "Dashboard";
        QTest::newRow("zh_Hant") << KVLocalizations::Kind::ZhHant << "zh_Hant" << "歡迎使用" << "儀表板";
    }
    void pagesInBothLanguages() {
        QFETCH(KVLocalizations::Kind, kind);
        QFETCH(QString, suffix);
        QFETCH(QString, welcome);
        QFETCH(QString, dashboard);
        // Its destructor sets the language back to English, so a row leaves no Chinese behind for
        // the next.
        ShellFixture fixture(plantConfig());
        // Has to come before the pages, which take their texts from the current language as they
        // are built.
        setCurrentLanguage(KVLocalizations(kind));

        WelcomePage welcomePage;
        QCOMPARE(welcomePage.findChild<QLabel*>(QStringLiteral("welcomeText"))->text(), welcome);
        save(&welcomePage, QStringLiteral("welcome_") + suffix);

        SignUpPage signUp;
        signUp.onSubmitPressed();  // the field messages show after a rejected submit
        QVERIFY(signUp.userNameField()->messageShown());
        save(&signUp, QStringLiteral("signup_") + suffix);

        LoginPage login;
        save(&login, QStringLiteral("login_") + suffix);

        fixture.login(QStringLiteral("root"));
        MainShell shell;
        QCOMPARE(shell.currentKind(), FeatureType::dashboard);
        PageTreePanel* panel = shell.panel();
        QVERIFY(panel);
        QStringList titles;
        for (PaneEntryButton* entry : panel->pane()->bodyButtons()) titles << entry->title();
        // Floor 1 is missing because it lies inside Building A. Entry 0 is the folder, so the
        // first item, Overview, is entry 1 in the selection check below.
        QCOMPARE(titles, (QStringList{"Building A", "Overview", "Energy 電能"}));
        // The first item's page is shown at once.
        QCOMPARE(panel->pane()->selection(), QList<int>{1});
        auto* navigation = shell.findChild<AppButton*>(QStringLiteral("nav:dashboardtrue"));
        QVERIFY(navigation);
        QCOMPARE(navigation->text(), dashboard);
        save(&shell, QStringLiteral("main_shell_") + suffix);

        shell.setConfigurationMode(true);
        // Configuration mode may give the shell another panel, so panel() is asked again instead
        // of using the pointer above.
        QCOMPARE(shell.panel()->pane()->footerButtons().size(), 2);  // Add Item, Add Folder
        save(&shell, QStringLiteral("main_shell_editing_") + suffix);
    }

    // Every shell page on screen at once, built in English with some state (typed text, the
    // sign-up messages, the editing tree with a page shown, the settings bar, the logout
    // question open), follows each language switch in place: no text of the former language is
    // left and the state stays. The pictures are taken again after each switch.
    void pagesFollowALanguageSwitch() {
        ShellFixture fixture(plantConfig());
        switchLanguage(KVLocalizations(KVLocalizations::Kind::En));
        recordWordings(true);

        WelcomePage welcomePage;
        SignUpPage signUp;
        // One character is under the minimum of four, so the submit is rejected and its message
        // can be followed through the languages.
        QTest::keyClicks(signUp.userNameField()->lineEdit(), QStringLiteral("a"));
        signUp.onSubmitPressed();  // rejected: the messages show
        QVERIFY(signUp.userNameField()->messageShown());
        LoginPage login;
        QTest::keyClicks(login.userNameField()->lineEdit(), QStringLiteral("root"));
        fixture.login(QStringLiteral("root"));
        MainShell shell;
        shell.setConfigurationMode(true);
        // Taken after configuration mode is on; the loop compares this same pointer, so a switch
        // that rebuilt the panel would fail.
        PageTreePanel* panel = shell.panel();
        const QList<int> selection = panel->pane()->selection();
        QVERIFY(!selection.isEmpty());
        // A second shell, because the settings bar and the editing tree are two modes of the same
        // window.
        MainShell settings;
        settings.openSettings();
        const QList<std::pair<QString, QWidget*>> pages{{QStringLiteral("welcome"), &welcomePage},
                                                        {QStringLiteral("signup"), &signUp},
                                                        {QStringLiteral("login"), &login},
                                                        {QStringLiteral("main_shell_editing"), &shell},
                                                        {QStringLiteral("settings"), &settings}};
        for (const auto& [name, page] : pages) save(page, QStringLiteral("switched_en_") + name);
        // The task is kept and not awaited here, since it goes on waiting while the question is
        // open. The dialog may appear a little later, hence the timed check.
        auto logout = shell.confirmLogout();  // the question stays open through the switches
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ContentDialog*>(ContentDialog::topDialog()), 2000);
        QPointer<ContentDialog> question = qobject_cast<ContentDialog*>(ContentDialog::topDialog());

        KVLocalizations former(KVLocalizations::Kind::En);
        // Starting from English this covers en to vi, vi to zh_Hant and zh_Hant back to en, so
        // each language is once the former one and once the new one.
        for (const KVLocalizations::Kind kind :
             {KVLocalizations::Kind::Vi, KVLocalizations::Kind::ZhHant, KVLocalizations::Kind::En}) {
            const KVLocalizations language(kind);
            switchLanguage(language);
            const QStringList left = textsLeftIn(former, language);
            QVERIFY2(left.isEmpty(), qPrintable(language.localeName() + QStringLiteral(":\n") + left.join(u'\n')));
            // The shared words of the tables.
            auto* title = settings.findChild<QLabel*>(QStringLiteral("settingsTitle"));
            QVERIFY(title);
            QCOMPARE(title->text(), localText(language, QStringLiteral("設置"), QStringLiteral("Cài đặt"), QStringLiteral("Setting")));
            QCOMPARE(question->title(), localText(language, QStringLiteral("確定要登出嗎？"),
                                                  QStringLiteral("Bạn có chắc chắn muốn đăng xuất không?"),
                                                  QStringLiteral("Are you sure you want to logout?")));
            // What the user did stays.
            QCOMPARE(signUp.userNameField()->text(), QStringLiteral("a"));
            QVERIFY(signUp.userNameField()->messageShown());
            // The message, already on screen, has to be reworded without another submit.
            QCOMPARE(signUp.userNameField()->message(),
                     localText(language, QStringLiteral("至少4個字符"), QStringLiteral("Ít nhất 4 ký tự"),
                               QStringLiteral("At least 4 characters")));
            QCOMPARE(login.userNameField()->text(), QStringLiteral("root"));
            QCOMPARE(shell.panel(), panel);
            QCOMPARE(panel->pane()->selection(), selection);
            for (const auto& [name, page] : pages)
                save(page, QStringLiteral("switched_") + language.localeName() + u'_' + name);
            former = language;
        }
        recordWordings(false);
        // Destroying the question lets the pending logout task finish. waitFor() then runs the
        // event loop until it has, while shell, which started it, is still alive.
        delete question.data();
        QCoro::waitFor(logout);
    }

    // An editor opened from the tree ("Add Item" of the dashboard tree, "Add Folder", and the
    // trend and report trees' own item editors) keeps its title and fields in step with a language switch.
    void treeEditorsFollowALanguageSwitch_data() {
        QTest::addColumn<FeatureType>("kind");
        // Position in the footer: 0 adds an item, 1 adds a folder.
        QTest::addColumn<int>("footerIndex");
        // The enum travels as an int, and the test casts it back to PageTreeText.
        QTest::addColumn<int>("text");
        QTest::newRow("dashboard item") << FeatureType::dashboard << 0 << int(PageTreeText::AddItem);
        QTest::newRow("dashboard folder") << FeatureType::dashboard << 1 << int(PageTreeText::AddFolder);
        QTest::newRow("trend item") << FeatureType::trend << 0 << int(PageTreeText::AddItem);
        QTest::newRow("report item") << FeatureType::report << 0 << int(PageTreeText::AddItem);
        QTest::newRow("alarm folder") << FeatureType::alarm << 1 << int(PageTreeText::AddFolder);
    }
    void treeEditorsFollowALanguageSwitch() {
        QFETCH(FeatureType, kind);
        QFETCH(int, footerIndex);
        QFETCH(int, text);
        ShellFixture fixture(plantConfig());
        switchLanguage(KVLocalizations(KVLocalizations::Kind::En));
        recordWordings(true);
        fixture.login(QStringLiteral("root"));
        MainShell shell;
        shell.resize(1600, 900);
        shell.show();
        shell.setConfigurationMode(true);
        shell.selectKind(kind);
        const QList<PaneEntryButton*> footer = shell.panel()->pane()->footerButtons();
        QVERIFY(footer.size() > footerIndex);
        QTest::mouseClick(footer[footerIndex], Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ContentDialog*>(ContentDialog::topDialog()), 2000);
        QPointer<ContentDialog> editor = qobject_cast<ContentDialog*>(ContentDialog::topDialog());
        // Holds the wording in the different languages, so the same object gives the expected
        // title after each switch.
        const LocalText title(pageTreeText(PageTreeText(text)));
        QCOMPARE(editor->title(), title.in(KVLocalizations(KVLocalizations::Kind::En)));

        KVLocalizations former(KVLocalizations::Kind::En);
        for (const KVLocalizations::Kind next : {KVLocalizations::Kind::Vi, KVLocalizations::Kind::ZhHant}) {
            const KVLocalizations language(next);
            switchLanguage(language);
            QCOMPARE(editor->title(), title.in(language));
            const QStringList left = textsLeftIn(former, language);
            QVERIFY2(left.isEmpty(), qPrintable(language.localeName() + QStringLiteral(":\n") + left.join(u'\n')));
            former = language;
        }
        recordWordings(false);
        // The loop ends in Traditional Chinese, so English is restored for what follows.
        switchLanguage(KVLocalizations(KVLocalizations::Kind::En));
        QTest::keyClick(editor.data(), Qt::Key_Escape);
        // Either outcome counts as closed: the dialog is deleted, which makes the pointer null, or
        // it is only hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!editor || !editor->isVisible(), 2000);
    }

    void switchingKindsKeepsEachPanelsFolder() {
        ShellFixture fixture(plantConfig());
        fixture.login(QStringLiteral("root"));
        MainShell shell;
        // The first node is Building A, and opening it leaves only its one child, Floor 1, in the
        // list.
        shell.panel()->controller()->openFolder(shell.panel()->shownNodes().first());
        QCOMPARE(shell.panel()->shownNodes().size(), 1);  // Floor 1
        shell.selectKind(FeatureType::alarm);
        // The alarm tree starts with the built-in connection-alarm node, selected.
        QCOMPARE(shell.panel()->pane()->bodyButtons().first()->title(), QStringLiteral("Device connection error"));
        QCOMPARE(shell.panel()->pane()->selection(), QList<int>{0});
        shell.selectKind(FeatureType::dashboard);
        // Back in the dashboard tree the open folder is remembered; at the top it would show three
        // nodes instead of one.
        QCOMPARE(shell.panel()->shownNodes().size(), 1);
        QCOMPARE(shell.panel()->shownNodes().first()->name, QStringLiteral("Floor 1"));
        // Editing: trend items come from the trend item editor, which the trend screens install.
        shell.setConfigurationMode(true);
        shell.selectKind(FeatureType::trend);
        // Two buttons instead of one show that a trend editor is installed: without it Add Item
        // would not be offered.
        QCOMPARE(shell.panel()->pane()->footerButtons().size(), 2);
        QCOMPARE(shell.panel()->pane()->footerButtons().first()->objectName(), QStringLiteral("paneAddItem"));
        QCOMPARE(shell.panel()->pane()->footerButtons().last()->objectName(), QStringLiteral("paneAddFolder"));
        QVERIFY(shell.panel()->pane()->selection().isEmpty());  // nothing shown until a trend is chosen
    }
};

KORVANA_TEST(ShellScreensTest)
#include "ShellScreensTest.moc"
