// The page-tree panel as a user drives it, over the configuration repository and a fake main
// service: the item menus (the real popup menu and its confirmation), the footer's editors, the
// toasts, the selection of a new item, and what an account without edit rights sees.

#include "shell/PageTreeEditors.h"
#include "shell/PageTreePanel.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"
#include "tests/shell/PopupDriver.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QTest>

using testsupport::answerDialog;
using testsupport::answerNextMenu;
using testsupport::buttonWithText;
using testsupport::openDialogs;

namespace {
// Picks the text for the given language, so a test can name a button as the panel shows it. The
// arguments run Traditional Chinese, Vietnamese, English; mixing them up would make the search for
// a button fail.
QString languageText(KVLocalizations::Kind language, const char* zhHant, const char* vi, const char* en) {
    return localText(KVLocalizations(language), QString::fromUtf8(zhHant), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// A null parent becomes JSON null, which puts the item at the root. Both branches are wrapped in
// Json so that the conditional has a single type.
Json dashboardItem(const char* id, const char* parent, const char* name) {
    return Json{{"id", id}, {"parentId", parent ? Json(parent) : Json(nullptr)}, {"name", name}, {"editable", true},
                {"icon", nullptr}, {"content", {{"boards", Json::array()}}}, {"type", "dashboard"}};
}

// The sample configuration: folder f1 holds d3, while d1 and d2 lie beside the folder at the root.
// A root pane therefore shows three dashboard entries although four nodes are stored.
Json plant(Json accounts) {
    const Json folder = {{"id", "f1"}, {"parentId", nullptr}, {"name", "Building A"}, {"type", "dashboard"},
                         {"editable", true}, {"icon", nullptr}};
    const Json alarmItem = {{"id", "a1"}, {"parentId", nullptr}, {"name", "Boilers"}, {"editable", true},
                            {"icon", nullptr}, {"content", {{"configs", Json::array()}}}, {"type", "alarm"}};
    return Json{{"account", std::move(accounts)},
                {"dashboard", Json::array({folder, dashboardItem("d1", nullptr, "Overview"),
                                           dashboardItem("d2", nullptr, "Energy"), dashboardItem("d3", "f1", "Floor 1")})},
                {"alarm", Json::array({alarmItem})}};
}

Json rootOnly() { return Json::array({ShellFixture::account("root", "secret", "root")}); }

// Reads what the service holds and not what the pane shows, so nodes inside folders are included.
QStringList storedIds(const FakeMainConfig& service, const char* kind) {
    QStringList ids;
    // This check has to come first, because a const Json must not be indexed with a key it lacks.
    if (!service.config.contains(kind)) return ids;
    for (const Json& node : service.config[kind]) ids << QString::fromStdString(node["id"].get<std::string>());
    return ids;
}

QStringList titles(const QList<PaneEntryButton*>& entries) {
    QStringList texts;
    for (PaneEntryButton* entry : entries) texts << entry->title();
    return texts;
}

// Lists the toasts still on screen, so two changes made shortly after each other give two titles.
QStringList toastTitles(const QWidget* window) {
    QStringList texts;
    for (ToastBar* toast : visibleToasts(window)) texts << toast->title();
    return texts;
}

// The panel of a kind inside a shown window, as the main shell holds it.
struct ShownPanel {
    QWidget window;
    PageTreeUiState ui;
    PageTreePanel* panel = nullptr;

    ShownPanel(FeatureType kind, bool editable) {
        // The window is the parent and deletes the panel. The panel works on the application's
        // environment, so each test sets up its ShellFixture and logs in before making a
        // ShownPanel.
        panel = new PageTreePanel(kind, editable, kind == FeatureType::trend, {}, ui,
                                  PageTreeEnvironment::application(), &window);
        window.resize(1200, 800);
        // The window has no layout, so the panel is given its size by hand.
        panel->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Finds an entry by its object name, "node:d2" for d2. The result is null when the pane has no
    // such entry.
    PaneEntryButton* entry(const QString& id) const {
        return panel->pane()->findChild<PaneEntryButton*>(QStringLiteral("node:") + id);
    }
    // Null both when the entry is absent and when it has no menu; the test for missing edit rights
    // relies on the second case. Look the menu up again after a change, because the pane is
    // rebuilt and an older pointer may be gone.
    ItemActionMenu* menuOf(const QString& id) const {
        PaneEntryButton* button = entry(id);
        return button ? button->findChild<ItemActionMenu*>() : nullptr;
    }
    // The selection holds indexes into the body buttons, folders included: at the root of the
    // sample dashboard, index 1 is "Overview". Nothing selected gives an empty string.
    QString selectedTitle() const {
        const QList<int> selection = panel->pane()->selection();
        return selection.isEmpty() ? QString() : panel->pane()->bodyButtons()[selection.first()]->title();
    }
};

// Presses a node's menu button and answers its menu with the entry; the entries it listed.
QStringList chooseFromMenu(ItemActionMenu* menu, const QString& entry) {
    // The answer must be set up before the click, because the menu has already been opened and
    // answered when the click returns.
    const auto answer = answerNextMenu(entry);
    QTest::mouseClick(menu, Qt::LeftButton);
    // The placeholder makes a comparison fail with a readable text when no menu came up, which an
    // empty list would not tell apart from a menu without entries.
    return answer->opened ? answer->entries : QStringList{QStringLiteral("(no menu)")};
}
}  // namespace

class PageTreePanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deleteAsksFirstAndOkRemovesTheNode() {
        ShellFixture fixture(plant(rootOnly()));
        fixture.login(QStringLiteral("root"));
        ShownPanel shown(FeatureType::dashboard, true);
        // "Floor 1" is missing from the root because it lies in the folder.
        QCOMPARE(titles(shown.panel->pane()->bodyButtons()), (QStringList{"Building A", "Overview", "Energy"}));

        // "Cancel": nothing is sent, nothing removed.
        QCOMPARE(chooseFromMenu(shown.menuOf(QStringLiteral("d2")), QStringLiteral("Delete")),
                 (QStringList{"Edit", "Delete", "Duplicate"}));
        // The confirmation need not be there as soon as the menu closes, so the test lets the
        // event loop run until it shows.
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QCOMPARE(openDialogs().first()->title(), QStringLiteral("Item \"Energy\" will be removed. Do you want to continue?"));
        answerDialog(QStringLiteral("Cancel"));
        // The fake service notes a section's name for each change sent to it, so an empty list
        // proves that Cancel sent nothing.
        QVERIFY(fixture.service->sections.isEmpty());
        QCOMPARE(storedIds(*fixture.service, "dashboard"), (QStringList{"f1", "d1", "d2", "d3"}));
        QCOMPARE(titles(shown.panel->pane()->bodyButtons()), (QStringList{"Building A", "Overview", "Energy"}));

        // "Ok": the list without the node goes to the service and the pane shows the rest.
        chooseFromMenu(shown.menuOf(QStringLiteral("d2")), QStringLiteral("Delete"));
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QTest::mouseClick(buttonWithText(openDialogs().first(), QStringLiteral("Ok")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(titles(shown.panel->pane()->bodyButtons()), (QStringList{"Building A", "Overview"}), 3000);
        QCOMPARE(fixture.service->sections, QStringList{"dashboard"});
        // The folder's item d3 is still stored, although the pane at the root does not list it.
        QCOMPARE(storedIds(*fixture.service, "dashboard"), (QStringList{"f1", "d1", "d3"}));
        QCOMPARE(toastTitles(&shown.window), QStringList{"Successfully"});

        // Deleting a folder takes its items with it.
        // The rebuilt pane shows once the event loop has run.
        QTRY_VERIFY_WITH_TIMEOUT(shown.menuOf(QStringLiteral("f1")) && shown.menuOf(QStringLiteral("f1"))->isVisible(), 3000);
        chooseFromMenu(shown.menuOf(QStringLiteral("f1")), QStringLiteral("Delete"));
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QCOMPARE(openDialogs().first()->title(),
                 QStringLiteral("Folder \"Building A\" will be removed. Do you want to continue?"));
        QTest::mouseClick(buttonWithText(openDialogs().first(), QStringLiteral("Ok")), Qt::LeftButton);
        // Both f1 and its item d3 must go, which leaves d1 as the only node. The wait is on the
        // stored list, because d3 never showed in this pane.
        QTRY_COMPARE_WITH_TIMEOUT(storedIds(*fixture.service, "dashboard"), QStringList{"d1"}, 3000);
    }

    void duplicateSelectsTheCopy() {
        ShellFixture fixture(plant(rootOnly()));
        fixture.login(QStringLiteral("root"));
        ShownPanel shown(FeatureType::dashboard, true);
        // Entry 0 is the folder, so the first item is entry 1.
        QCOMPARE(shown.selectedTitle(), QStringLiteral("Overview"));  // the first item, shown at once

        chooseFromMenu(shown.menuOf(QStringLiteral("d2")), QStringLiteral("Duplicate"));
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QCOMPARE(openDialogs().first()->title(),
                 QStringLiteral("Item \"Energy\" will be duplicated. Do you want to continue?"));
        QTest::mouseClick(buttonWithText(openDialogs().first(), QStringLiteral("Ok")), Qt::LeftButton);
        // Three entries plus the copy. Waiting for the count first keeps the checks below from
        // reading the old pane.
        QTRY_COMPARE_WITH_TIMEOUT(shown.panel->pane()->bodyButtons().size(), 4, 3000);
        // The copy is the last entry, selected, with its page.
        QCOMPARE(shown.panel->pane()->selection(), QList<int>{3});
        // Compared with the last entry's own title and not with a fixed text, so the test does not
        // depend on how a copy is named.
        QCOMPARE(shown.selectedTitle(), shown.panel->pane()->bodyButtons().last()->title());
        QVERIFY(shown.panel->pane()->page());
        // Four stored nodes and the copy make five, one more than the pane shows, since d3 lies in
        // the folder.
        QCOMPARE(storedIds(*fixture.service, "dashboard").size(), 5);
        QCOMPARE(toastTitles(&shown.window), QStringList{"Successfully"});
    }

    void editOpensTheEditorAtOnce() {
        ShellFixture fixture(plant(rootOnly()));
        fixture.login(QStringLiteral("root"));
        ShownPanel shown(FeatureType::dashboard, true);
        chooseFromMenu(shown.menuOf(QStringLiteral("d1")), QStringLiteral("Edit"));
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        ContentDialog* editor = openDialogs().first();
        QCOMPARE(editor->title(), QStringLiteral("Update Item"));
        // Takes the first text field found in the dialog as the name; a field placed before it
        // would change what is typed into.
        QLineEdit* name = editor->findChild<AppTextField*>()->lineEdit();
        QCOMPARE(name->text(), QStringLiteral("Overview"));
        // Without the selection the typed text would be added to "Overview" instead of replacing
        // it.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Main hall"));
        QTest::mouseClick(buttonWithText(editor, QStringLiteral("Save")), Qt::LeftButton);
        // The renamed item keeps its place between the folder and "Energy"; an update does not
        // move it to the end.
        QTRY_COMPARE_WITH_TIMEOUT(titles(shown.panel->pane()->bodyButtons()),
                                  (QStringList{"Building A", "Main hall", "Energy"}), 3000);
        QCOMPARE(fixture.service->sections, QStringList{"dashboard"});
        QCOMPARE(toastTitles(&shown.window), QStringList{"Successfully"});
    }

    void addedItemIsSelectedAndAddedFolderIsNot() {
        ShellFixture fixture(plant(rootOnly()));
        fixture.login(QStringLiteral("root"));
        ShownPanel shown(FeatureType::dashboard, true);
        // The order matters to the steps below, which press the buttons by index: 0 adds an item
        // and 1 adds a folder.
        QCOMPARE(titles(shown.panel->pane()->footerButtons()), (QStringList{"Add Item", "Add Folder"}));

        QTest::mouseClick(shown.panel->pane()->footerButtons()[1], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QCOMPARE(openDialogs().first()->title(), QStringLiteral("Add Folder"));
        QTest::keyClicks(openDialogs().first()->findChild<AppTextField*>()->lineEdit(), QStringLiteral("Wing B"));
        QTest::mouseClick(buttonWithText(openDialogs().first(), QStringLiteral("Save")), Qt::LeftButton);
        // The new folder makes four entries, and the item added later makes five. Each wait is for
        // the pane to catch up with the store.
        QTRY_COMPARE_WITH_TIMEOUT(shown.panel->pane()->bodyButtons().size(), 4, 3000);
        QCOMPARE(shown.panel->pane()->bodyButtons().last()->title(), QStringLiteral("Wing B"));
        QCOMPARE(shown.selectedTitle(), QStringLiteral("Overview"));  // a folder leaves the selection

        QTest::mouseClick(shown.panel->pane()->footerButtons()[0], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QCOMPARE(openDialogs().first()->title(), QStringLiteral("Add Item"));
        QTest::keyClicks(openDialogs().first()->findChild<AppTextField*>()->lineEdit(), QStringLiteral("Chillers"));
        QTest::mouseClick(buttonWithText(openDialogs().first(), QStringLiteral("Save")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown.panel->pane()->bodyButtons().size(), 5, 3000);
        QCOMPARE(shown.panel->pane()->bodyButtons().last()->title(), QStringLiteral("Chillers"));
        // The selection moves from "Overview" to the new item, whereas the folder added just
        // before left it alone.
        QCOMPARE(shown.selectedTitle(), QStringLiteral("Chillers"));
        // The first toast is still showing when the second one arrives, so both are listed.
        QCOMPARE(toastTitles(&shown.window), (QStringList{"Successfully", "Successfully"}));
    }

    void refusedChangeShowsFailedAndKeepsTheTree() {
        ShellFixture fixture(plant(rootOnly()));
        fixture.login(QStringLiteral("root"));
        ShownPanel shown(FeatureType::dashboard, true);
        // Set only after the login and the first load, so the delete below is the request that
        // gets refused.
        fixture.service->refuse = true;
        chooseFromMenu(shown.menuOf(QStringLiteral("d1")), QStringLiteral("Delete"));
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QTest::mouseClick(buttonWithText(openDialogs().first(), QStringLiteral("Ok")), Qt::LeftButton);
        // The toast is the thing to wait for, because a refused change alters neither the pane nor
        // the store. Checking those two first would pass before the request had even failed.
        QTRY_COMPARE_WITH_TIMEOUT(toastTitles(&shown.window), QStringList{"Failed"}, 3000);
        QCOMPARE(titles(shown.panel->pane()->bodyButtons()), (QStringList{"Building A", "Overview", "Energy"}));
        QCOMPARE(storedIds(*fixture.service, "dashboard"), (QStringList{"f1", "d1", "d2", "d3"}));
    }

    // Another client's change, applied by the poller's reload, shows in the open folder at once.
    void aSnapshotAppliedElsewhereShowsAtOnce() {
        ShellFixture fixture(plant(rootOnly()));
        fixture.login(QStringLiteral("root"));
        ShownPanel shown(FeatureType::dashboard, true);
        // Puts the node straight into the service's configuration and raises the version by hand,
        // so the panel under test has made no request of its own. Handing the envelope to the
        // repository then takes the place of the poller.
        fixture.service->config["dashboard"].push_back(dashboardItem("d4", nullptr, "Water"));
        ++fixture.service->version;
        configRepository->applySnapshot(fixture.service->envelope());
        QTRY_COMPARE_WITH_TIMEOUT(titles(shown.panel->pane()->bodyButtons()),
                                  (QStringList{"Building A", "Overview", "Energy", "Water"}), 3000);
    }

    // Names the service may hand out that fit no line: 500 letters without a space, a line feed,
    // emoji. The rows and the confirmations show them on one line, cut in the middle, and the
    // question always shows; an editor whose Save failed shows its error with Save and Cancel in
    // the card. Pictures in build/screenshots/long-names/<language>/.
    void longNamesStayReadable_data() {
        QTest::addColumn<KVLocalizations::Kind>("language");
        QTest::newRow("en") << KVLocalizations::Kind::En;
        QTest::newRow("vi") << KVLocalizations::Kind::Vi;
        QTest::newRow("zh_Hant") << KVLocalizations::Kind::ZhHant;
    }
    void longNamesStayReadable() {
        QFETCH(KVLocalizations::Kind, language);
        // Set before the window is built, so that the texts created with the panel are in this
        // row's language.
        setCurrentLanguage(KVLocalizations(language));
        // "Building" has 8 letters, so 492 more make the 500 that offer no place to break a line.
        const QString folderName = QStringLiteral("Building") + QString(492, u'W');
        const std::string longName = folderName.toStdString();
        Json nodes = Json::array({Json{{"id", "f1"}, {"parentId", nullptr}, {"name", longName}, {"type", "dashboard"},
                                       {"editable", true}, {"icon", nullptr}},
                                  dashboardItem("d1", nullptr, "Bơm 🚰 nước\nTầng 2 — 二樓水泵"),
                                  dashboardItem("d2", nullptr, "Energy")});
        ShellFixture fixture(Json{{"account", rootOnly()}, {"dashboard", nodes}});
        fixture.login(QStringLiteral("root"));
        ShownPanel shown(FeatureType::dashboard, true);
        const QString folder = QStringLiteral("long-names/") + KVLocalizations(language).localeName();
        QVERIFY(testsupport::saveScreenshot(&shown.window, folder + QStringLiteral("/tree")));
        // The name is cut in the middle, so the title is checked by its end: these words must come
        // through whole however long the name is.
        const QString question = languageText(language, " 將被刪除。要繼續嗎？", " sẽ bị xóa. Bạn có muốn tiếp tục không?",
                                              " will be removed. Do you want to continue?");

        // Maps the part's rectangle into the card's coordinates and asks for all of it to lie
        // inside, so a button hanging over the edge fails although it counts as visible. The part
        // must be a descendant of the card for the mapping to work.
        const auto cardHolds = [](ContentDialog* dialog, QWidget* part) {
            const QRect inCard(part->mapTo(dialog->card(), QPoint(0, 0)), part->size());
            return part->isVisible() && dialog->card()->rect().contains(inCard);
        };
        // f1 brings the long unbroken name, and d1 the line feed and the emoji.
        for (const char* id : {"f1", "d1"}) {
            chooseFromMenu(shown.menuOf(QString::fromLatin1(id)), languageText(language, "刪除", "Xóa", "Delete"));
            QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
            ContentDialog* dialog = openDialogs().first();
            // Gives the dialog time to finish its layout, since the checks below measure sizes and
            // positions.
            QTest::qWait(50);
            // The name of d1 holds a line feed, which must not reach the title.
            QVERIFY(!dialog->title().contains(u'\n'));
            QVERIFY2(dialog->title().endsWith(question), qPrintable(dialog->title()));
            QVERIFY(dialog->card()->width() <= dialog->maxSize().width());
            for (QPushButton* button : dialog->card()->findChildren<QPushButton*>())
                QVERIFY2(cardHolds(dialog, button), qPrintable(button->text()));
            // The title's label is recognised by its text. If the card showed the title in some
            // other form, none would match and the check after the loop would fail before the
            // label is used.
            QLabel* title = nullptr;
            for (QLabel* label : dialog->card()->findChildren<QLabel*>())
                if (label->text() == dialog->title()) title = label;
            QVERIFY(title);
            QVERIFY(cardHolds(dialog, title));
            // Nothing of it is cut: its longest unbreakable piece fits, and so do its lines.
            QVERIFY(title->minimumSizeHint().width() <= title->width());
            QVERIFY(title->heightForWidth(title->width()) <= title->height());
            QVERIFY(testsupport::saveScreenshot(dialog->card(), folder + QStringLiteral("/confirm-") + QString::fromLatin1(id)));
            answerDialog(languageText(language, "取消", "Hủy", "Cancel"));
            // Wait until the dialog has gone, or the next round's wait for one open dialog could
            // be met by this one.
            QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 0, 3000);
        }

        // The folder editor with the long name: Save fails on its length and shows why.
        chooseFromMenu(shown.menuOf(QStringLiteral("f1")), languageText(language, "編輯", "Chỉnh sửa", "Edit"));
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        ContentDialog* editor = openDialogs().first();
        QTest::mouseClick(buttonWithText(editor, languageText(language, "保存", "Lưu", "Save")), Qt::LeftButton);
        // A fixed wait, because a refused Save gives no change to wait for; it leaves time for a
        // wrongly accepted one to close the editor.
        QTest::qWait(100);
        QCOMPARE(openDialogs().size(), 1);  // refused: too long
        // The name must be refused in the editor itself, before anything is sent to the service.
        QVERIFY(fixture.service->sections.isEmpty());
        QVERIFY(editor->card()->height() <= editor->maxSize().height());
        // With room in the window the dialog grew for the error: nothing needs scrolling.
        for (QScrollArea* area : editor->card()->findChildren<QScrollArea*>())
            QTRY_VERIFY_WITH_TIMEOUT(!area->verticalScrollBar()->isVisible(), 2000);
        for (QPushButton* button : editor->card()->findChildren<QPushButton*>())
            QVERIFY2(cardHolds(editor, button), qPrintable(button->text()));
        QVERIFY(testsupport::saveScreenshot(editor->card(), folder + QStringLiteral("/folder-editor-error")));
        // The refused editor is still open, so it is deleted here; otherwise the next language
        // would start with a dialog already showing.
        delete editor;
    }

    void alarmItemsAreNotDuplicated() {
        ShellFixture fixture(plant(rootOnly()));
        fixture.login(QStringLiteral("root"));
        ShownPanel shown(FeatureType::alarm, true);
        // An empty entry closes the menu without choosing. The alarm item's list lacks the
        // "Duplicate" that dashboard items have.
        QCOMPARE(chooseFromMenu(shown.menuOf(QStringLiteral("a1")), QString()), (QStringList{"Edit", "Delete"}));
        // Without this pause the check could pass simply because a dialog had not yet had time to
        // open.
        QTest::qWait(50);
        QVERIFY(openDialogs().isEmpty());  // closing the menu chooses nothing
    }

    // A menu made before it is put in its place (a pane entry's trailing menu) is no window of
    // its own: it shows once its row does, and the application's window stays active.
    void menuMadeBeforeItsPlaceIsNoWindow() {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        window.resize(320, 80);
        window.show();
        // Waits for the window to be active and not merely exposed, because the last check asks
        // whether it stayed active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Made without a parent on purpose, which is the state the test is about. The empty last
        // callback leaves out that entry.
        auto* menu = new ItemActionMenu(QStringLiteral("Item \"A\""), [] {}, [] {}, {});
        QVERIFY(!menu->isVisible());
        // Qt counts a widget without a parent as a window, so that alone is allowed; what must not
        // exist is a native window behind it.
        QVERIFY(!menu->isWindow() || !menu->windowHandle());
        // Adding it to the layout makes the menu a child of the window, and only then may it show.
        row->addWidget(menu);
        QTRY_VERIFY(menu->isVisible());
        // Lets pending events through first, so that a change of activation caused by the menu
        // would be seen by the check below.
        QCoreApplication::processEvents();
        QVERIFY(window.isActiveWindow());
    }

    void menuOfOnlyDeleteListsOnlyDelete() {
        QWidget window;
        int removed = 0;
        // An entry is listed only when its callback is set; here that is the one for deleting.
        auto* onlyDelete = new ItemActionMenu(QStringLiteral("Item \"A\""), {}, [&] { ++removed; }, {}, &window);
        // With no callback at all there is nothing to list, so the menu button stays hidden.
        auto* none = new ItemActionMenu(QStringLiteral("x"), {}, {}, {}, &window);
        window.resize(640, 480);  // room for the confirmation laid over it
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!none->isVisible());
        QCOMPARE(chooseFromMenu(onlyDelete, QStringLiteral("Delete")), QStringList{"Delete"});
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        answerDialog(QStringLiteral("Cancel"));
        // Choosing "Delete" only opens the confirmation; the callback must not have run when that
        // is cancelled.
        QCOMPARE(removed, 0);
    }

    // Without the kind's permission, or outside configuration mode, the pane has no footer and
    // no item menus; the items still open their pages.
    void withoutEditRightsNothingCanBeChanged_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("permissions");
        // This column is the mode handed to the panel, while canEdit is the outcome expected from
        // mode, role and permissions together.
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("canEdit");
        QTest::newRow("root, configuration mode") << "root" << QStringList{} << true << true;
        // An admin needs the kind itself among the permissions, whereas root edits with an empty
        // list. The last row shows that the user role may not edit even with the permission.
        QTest::newRow("admin with dashboard") << "admin" << QStringList{"dashboard"} << true << true;
        QTest::newRow("root outside configuration mode") << "root" << QStringList{} << false << false;
        QTest::newRow("admin with other kinds") << "admin" << QStringList{"diagram", "device"} << true << false;
        QTest::newRow("user role") << "user" << QStringList{"dashboard"} << true << false;
    }
    void withoutEditRightsNothingCanBeChanged() {
        QFETCH(QString, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, editable);
        QFETCH(bool, canEdit);
        Json list = Json::array();
        for (const QString& p : permissions) list.push_back(p.toStdString());
        const std::string roleName = role.toStdString();
        // A root account is present in each row, and the second account carries the role and
        // permissions under test. Rows for root log in with the first one, so the second is not
        // used there.
        ShellFixture fixture(plant(Json::array({ShellFixture::account("root", "secret", "root"),
                                                ShellFixture::account("someone", "secret", roleName.c_str(), list)})));
        fixture.login(role == u"root" ? QStringLiteral("root") : QStringLiteral("someone"));
        ShownPanel shown(FeatureType::dashboard, editable);
        QCOMPARE(shown.panel->canEdit(), canEdit);
        // The two buttons are "Add Item" and "Add Folder"; without the right to edit, neither may
        // be there.
        QCOMPARE(shown.panel->pane()->footerButtons().size(), canEdit ? 2 : 0);
        // The ids are those at the root. d3 is left out because it has no entry there, so its menu
        // would be null even with edit rights.
        for (const char* id : {"f1", "d1", "d2"}) QCOMPARE(shown.menuOf(QString::fromLatin1(id)) != nullptr, canEdit);
        // Selecting the first item and opening its page must work in each row, with or without
        // edit rights.
        QCOMPARE(shown.selectedTitle(), QStringLiteral("Overview"));
        QVERIFY(shown.panel->pane()->page());
    }
};

KORVANA_TEST(PageTreePanelTest)
#include "PageTreePanelTest.moc"
