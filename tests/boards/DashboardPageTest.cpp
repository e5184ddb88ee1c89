// The dashboard page driven as a user does: what an empty page shows, where a starting grid puts
// boards and what it stores at once, organise mode with drags and resizes stored one after
// another, a failed save showing the stored layout again, and add, edit, duplicate and delete
// through the card's menu and the board editor, checked against what reached the service.
#include "boards/BoardCard.h"
#include "core/app/Json.h"
#include "boards/DashboardPage.h"
#include "boards/TextBoard.h"
#include "core/app/Log.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/boards/EditorDriver.h"
#include "tests/boards/GridDriver.h"
#include "shell/CollapsiblePanel.h"
#include "shell/PageTreePanel.h"
#include "shell/PageTreeUiState.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

using namespace boardtests;
using namespace testsupport;

namespace {
// A text board with one enabled item. Place and size are in percent, as stored, and the item's id
// is derived from the board's ("a" gives "a-v"), so boards with different ids do not share item
// ids.
TextBoard textBoard(const char* id, std::optional<double> x, std::optional<double> y, double w, double h) {
    TextBoard board;
    board.id = QString::fromLatin1(id);
    board.name = QStringLiteral("Board ") + board.id;
    board.x = x;
    board.y = y;
    board.width = w;
    board.height = h;
    ParamItem item;
    item.id = board.id + QStringLiteral("-v");
    item.name = QStringLiteral("Volts");
    item.param = QStringLiteral("V");
    item.deviceId = 3;
    item.enabled = true;
    board.params = {item};
    return board;
}

// Members are destroyed in reverse order: first the page, then the window that is its parent, then
// the fixture. With the page declared before the window, the window would delete its child first
// and the unique_ptr would delete it again.
struct DashboardBench {
    BoardsFixture fixture;
    QWidget window;
    std::unique_ptr<DashboardPage> page;

    // Puts one dashboard with the given boards into the service, hands that state to the
    // repository and logs in. It creates no page, so a test can still adjust the service before
    // calling open().
    explicit DashboardBench(const QList<ChartBoard>& boards) {
        Json list = Json::array();
        for (const ChartBoard& b : boards) list.push_back(chartBoardToJson(b));
        fixture.service->config["account"] = Json::array({ShellFixture::account("root", "secret1", "root")});
        fixture.service->config["dashboard"] =
            Json::array({Json{{"id", "dash"},       {"parentId", nullptr}, {"name", "Plant"}, {"editable", true},
                              {"icon", nullptr},    {"content", Json{{"boards", list}}},     {"type", "dashboard"}}});
        // The config was written directly, not through a save, so the version is raised by hand
        // before the envelope is taken.
        ++fixture.service->version;
        configRepository->applySnapshot(fixture.service->envelope());
        fixture.login(QStringLiteral("root"));
        initLogger(fixture.dir.filePath(QStringLiteral("logs")));
        window.resize(1400, 900);
        window.show();
    }
    // Runs before the members are destroyed, so the logger is reset while the fixture's folder,
    // where its files lie, still exists.
    ~DashboardBench() { resetLoggerForTests(); }

    // Looks the node up in the repository at each call, so a page opened later gets the newest
    // snapshot. Returns null when there is no "dash" or it is not a dashboard.
    std::shared_ptr<DashboardItemNode> storedNode() const {
        for (const PageNodePtr& node : configRepository->nodesOf(FeatureType::dashboard))
            if (node->id == u"dash") return std::dynamic_pointer_cast<DashboardItemNode>(node);
        return nullptr;
    }
    // Creates and shows the page, then waits until its cards exist, so that tests can use them at
    // once. A page without a grid, such as an empty one that is not editable, counts as ready.
    void open(bool editable = true) {
        page = std::make_unique<DashboardPage>(storedNode(), editable, &window);
        page->setGeometry(0, 0, 1400, 900);
        // The window is already on screen, and a child added to a visible parent stays hidden
        // until it is shown.
        page->show();
        QCoreApplication::processEvents();
        // The grid builds its cards one per event-loop turn.
        if (!QTest::qWaitFor([this] { return !page->grid() || page->grid()->unbuiltCards() == 0; }, 3000))
            QFAIL("the grid did not build its cards");
    }
    // The boards the service holds now.
    QList<ChartBoard> sentBoards() const {
        // Parsed anew from the service's own config at each call, so it shows what was really
        // stored, whatever the page displays.
        QList<ChartBoard> boards;
        for (const Json& b : fixture.service->config["dashboard"][0]["content"]["boards"])
            boards.append(chartBoardFromJson(b));
        return boards;
    }
    // The reference points into the static list, which the next call replaces, so use it before
    // calling sent() again. An unknown id ends the whole test program through qFatal.
    const ChartBoardFields& sent(const char* id) const {
        static QList<ChartBoard> keep;
        keep = sentBoards();
        for (const ChartBoard& b : keep)
            if (chartBoardFields(b).id == QLatin1String(id)) return chartBoardFields(b);
        qFatal("board %s not sent", id);
    }
    QString log() const { return logFolderText(fixture.dir.filePath(QStringLiteral("logs"))); }
    QWidget* cover(const QString& id) const { return editCover(page.get(), id); }
    void drag(const QString& id, QPoint from, QPoint by) { dragCard(page.get(), id, from, by); }
    // The member has the same name as the free function and hides it, hence the qualified call.
    QPoint slotStep() const { return boardtests::slotStep(page.get()); }
    // Where the page shows the card, as opposed to sent(), which tells what was stored. The two
    // may differ while a save is running.
    PlacedGridItem placed(const char* id) const { return placedCard(page.get(), QString::fromLatin1(id)); }
};

// isVisibleTo(root) asks whether a label would show if root did, so hidden labels drop out without
// the result depending on the window being on screen.
QStringList texts(QWidget* root) {
    QStringList list;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->text().isEmpty()) list << label->text();
    return list;
}
}  // namespace

class DashboardPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DashboardBench> m_bench;

private Q_SLOTS:
    // Qt Test calls this after each test and each data row, also after a failed one, so the next
    // one starts with a new service, window and log folder.
    void cleanup() { m_bench.reset(); }

    void anEmptyDashboard_data() {
        QTest::addColumn<bool>("editable");
        QTest::newRow("not editable") << false;
        QTest::newRow("editable") << true;
    }
    // The two cases differ in more than the buttons: without edit rights the page is one line of
    // text and has no grid, while an editable page has its title, the add button and an empty
    // grid.
    void anEmptyDashboard() {
        QFETCH(bool, editable);
        m_bench = std::make_unique<DashboardBench>(QList<ChartBoard>{});
        m_bench->open(editable);
        DashboardPage* page = m_bench->page.get();
        if (!editable) {
            QCOMPARE(texts(page), QStringList{u"Please setup before use"_qs});
            QVERIFY(!page->grid());
            return;
        }
        QVERIFY(texts(page).contains(u"Plant"_qs));
        QVERIFY(!texts(page).contains(u"Organize board"_qs));
        // With no boards the organise switch does not exist at all, even on an editable page.
        QVERIFY(!page->organizeSwitch());
        QVERIFY(page->addButton() && page->addButton()->isVisible());
        QCOMPARE(page->addButton()->text(), u"Add Board"_qs);
        QVERIFY(page->grid()->items().isEmpty());
    }

    void aNotEditablePageShowsBoardsWithoutControls() {
        m_bench = std::make_unique<DashboardBench>(QList<ChartBoard>{textBoard("a", 0.0, 0.0, 50.0, 50.0)});
        m_bench->open(false);
        QVERIFY(!m_bench->page->organizeSwitch());
        QVERIFY(!m_bench->page->addButton());
        // cardOf returns the widget the grid holds for the id; the BoardCard is searched for
        // inside it.
        auto* card = m_bench->page->grid()->cardOf(u"a"_qs)->findChild<BoardCard*>();
        QVERIFY(card && !card->itemMenu() && !card->selector() && !card->exportButton());
    }

    void theStartingGridPlacesAndStoresWhatMoved() {
        // "free" has no place and slot 0 is free for it only after "top" (placed first, at its own
        // start) took its place: it is tried at slot 0, finds it taken, and goes beside "top".
        m_bench = std::make_unique<DashboardBench>(QList<ChartBoard>{
            textBoard("free", std::nullopt, std::nullopt, inSlots(4), inSlots(4)),
            textBoard("top", 0.0, 0.0, inSlots(6), inSlots(4)), textBoard("right", 75.0, std::nullopt, inSlots(3), inSlots(4))});
        // "top" fills columns 0 to 5 and "right", at 75 %, starts at column 9. That leaves columns
        // 6 to 8, so "free", which wants four slots, gets three.
        m_bench->open();
        QCOMPARE(m_bench->placed("top"), (PlacedGridItem{u"top"_qs, 0, 0, 6, 4}));
        QCOMPARE(m_bench->placed("right"), (PlacedGridItem{u"right"_qs, 9, 0, 3, 4}));
        QCOMPARE(m_bench->placed("free"), (PlacedGridItem{u"free"_qs, 6, 0, 3, 4}));  // narrowed to the gap
        // The save starts by itself when the page opens, so the stored values are read after it
        // has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!m_bench->page->isSavingLayout(), 3000);
        // Only the moved board was stored, at once and without a toast.
        QCOMPARE(m_bench->sent("free").x, std::optional<double>(inSlots(6)));
        QCOMPARE(m_bench->sent("free").y, std::optional<double>(0.0));
        QCOMPARE(m_bench->sent("free").width, inSlots(3));
        // "right" is shown at row 0 but had no stored y. Filling in a missing coordinate is not a
        // move, so the stored board still has none.
        QCOMPARE(m_bench->sent("right").y, std::optional<double>());
        QVERIFY(!m_bench->page->organize());
    }

    // A board of a kind this client does not know shows an error card; the page goes on, and a
    // layout save writes the board back as it was stored.
    void anUnknownBoardShowsAnErrorCardAndIsKept() {
        // The "slices" entry stands for data this client has no field for; it has to survive the
        // save below.
        const Json pie{{"type", "pie"},      {"name", "Share"}, {"id", "p"},   {"width", inSlots(4)},
                       {"height", inSlots(4)}, {"x", 0.0},        {"y", 0.0},    {"slices", Json::array({1, 2})}};
        // The unknown board takes columns 0 to 3 and "a" starts at column 6, so neither moves on
        // opening and the save below comes from the drag.
        m_bench = std::make_unique<DashboardBench>(
            QList<ChartBoard>{UnknownBoard::fromJson(pie), textBoard("a", 50.0, 0.0, inSlots(6), inSlots(4))});
        m_bench->open();
        DashboardPage* page = m_bench->page.get();
        auto* error = page->grid()->findChild<QLabel*>(u"unknownBoardError"_qs);
        QVERIFY(error);
        QVERIFY2(error->text().startsWith(u"Unsupported model {type: pie, name: Share"_qs), qPrintable(error->text()));
        QVERIFY(m_bench->log().contains(u"Unsupported model {type: pie"_qs));
        QVERIFY(texts(page->grid()).contains(u"Board a"_qs));

        QTest::mouseClick(page->organizeSwitch(), Qt::LeftButton);
        // Grabs the card 40 pixels inside its corner and moves it down five rows. Organise mode
        // has to be on first, as it is what puts the draggable cover over the card.
        m_bench->drag(u"a"_qs, QPoint(40, 40), QPoint(0, 5 * m_bench->slotStep().y()));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSavingLayout(), 5000);
        QCOMPARE(m_bench->sent("a").y, std::optional<double>(inSlots(5)));
        // The unknown board was first in the list and must still be first, with its whole JSON
        // unchanged.
        const Json& stored = m_bench->fixture.service->config["dashboard"][0]["content"]["boards"][0];
        QCOMPARE(jsonText(stored), jsonText(pie));
    }

    void organiseModeDragsAndResizes() {
        m_bench = std::make_unique<DashboardBench>(QList<ChartBoard>{textBoard("a", 0.0, 0.0, inSlots(6), inSlots(4)),
                                                                     textBoard("b", 50.0, 0.0, inSlots(6), inSlots(4))});
        m_bench->open();
        DashboardPage* page = m_bench->page.get();
        // The service records a section for each save it receives, so the growth of this list
        // counts the saves.
        const int sections = m_bench->fixture.service->sections.size();
        QVERIFY(!m_bench->cover(u"a"_qs)->isVisible());
        QTest::mouseClick(page->organizeSwitch(), Qt::LeftButton);
        QVERIFY(page->organize());
        QVERIFY(m_bench->cover(u"a"_qs)->isVisible());
        QCOMPARE(m_bench->fixture.service->sections.size(), sections);  // toggling stores nothing

        // Two quick drags while the service answers slowly: both are stored, one after another.
        m_bench->fixture.service->answerDelayMs = 150;
        // The distance in pixels from one slot to the next. Drags are multiples of it, so they
        // land on whole slots whatever the window size.
        const QPoint step = m_bench->slotStep();
        m_bench->drag(u"a"_qs, QPoint(40, 40), QPoint(0, 5 * step.y()));
        // The grid shows the new place at once, without waiting for the slow answer. "a" now
        // covers rows 5 to 8, which frees the top left for "b".
        QCOMPARE(m_bench->placed("a"), (PlacedGridItem{u"a"_qs, 0, 5, 6, 4}));
        m_bench->drag(u"b"_qs, QPoint(40, 40), QPoint(-6 * step.x(), 0));
        QCOMPARE(m_bench->placed("b"), (PlacedGridItem{u"b"_qs, 0, 0, 6, 4}));
        // The first save is still waiting for its answer when the second drag ends, so the second
        // one has to queue behind it.
        QVERIFY(page->isSavingLayout());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSavingLayout(), 5000);
        QCOMPARE(m_bench->sent("a").y, std::optional<double>(inSlots(5)));
        QCOMPARE(m_bench->sent("b").x, std::optional<double>(0.0));
        // Two drags give exactly two saves: neither is dropped or merged with the other.
        QCOMPARE(m_bench->fixture.service->sections.size(), sections + 2);
        QVERIFY(page->organize());  // a layout save keeps organise mode on

        // Resizing by the corner: two slots wider, one slot shorter; "a" below stays put.
        m_bench->fixture.service->answerDelayMs = 0;
        QWidget* cover = m_bench->cover(u"b"_qs);
        // Five pixels inside the bottom right corner, where a press resizes the card; the drags
        // that start at (40, 40) move it.
        const QPoint corner(cover->width() - 5, cover->height() - 5);
        m_bench->drag(u"b"_qs, corner, QPoint(2 * step.x(), -step.y()));
        // From 6 by 4, two columns more and one row less give 8 by 3. The card now ends after row
        // 2, well above "a" at row 5.
        QCOMPARE(m_bench->placed("b"), (PlacedGridItem{u"b"_qs, 0, 0, 8, 3}));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSavingLayout(), 5000);
        QCOMPARE(m_bench->sent("b").width, inSlots(8));
        QCOMPARE(m_bench->sent("b").height, inSlots(3));
        // The card is animated to its snapped place.
        QWidget* cell = page->grid()->findChild<QWidget*>(u"dashboardCell:b"_qs);
        // placed() gives the target slots at once, but the cell's geometry gets there over time,
        // so this comparison has to wait.
        QTRY_COMPARE_WITH_TIMEOUT(cell->geometry(), page->grid()->rectOf(m_bench->placed("b")), 2000);

        // A drop onto another card moves that one down.
        m_bench->drag(u"a"_qs, QPoint(40, 40), QPoint(0, -5 * step.y()));
        QCOMPARE(m_bench->placed("a"), (PlacedGridItem{u"a"_qs, 0, 0, 6, 4}));
        // "a" lands on rows 0 to 3, where "b" was, so "b" goes to row 4 and keeps its 8 by 3 size.
        QCOMPARE(m_bench->placed("b"), (PlacedGridItem{u"b"_qs, 0, 4, 8, 3}));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSavingLayout(), 5000);
        // "b" was pushed and not dragged, and its new row is stored all the same.
        QCOMPARE(m_bench->sent("b").y, std::optional<double>(inSlots(4)));
    }

    // The page shows a move before it is stored, so a refused save has to take it back.
    void aFailedLayoutSaveShowsTheStoredLayout() {
        m_bench = std::make_unique<DashboardBench>(QList<ChartBoard>{textBoard("a", 0.0, 0.0, inSlots(6), inSlots(4))});
        m_bench->open();
        QTest::mouseClick(m_bench->page->organizeSwitch(), Qt::LeftButton);
        m_bench->fixture.service->refuse = true;
        // The delay keeps the refused save pending long enough to check the moved card before it
        // returns.
        m_bench->fixture.service->answerDelayMs = 100;
        m_bench->drag(u"a"_qs, QPoint(40, 40), QPoint(3 * m_bench->slotStep().x(), 0));
        QCOMPARE(m_bench->placed("a"), (PlacedGridItem{u"a"_qs, 3, 0, 6, 4}));  // shown moved while it saves
        QTRY_VERIFY_WITH_TIMEOUT(!m_bench->page->isSavingLayout(), 5000);
        QCOMPARE(m_bench->placed("a"), (PlacedGridItem{u"a"_qs, 0, 0, 6, 4}));
        // A failed save ends organise mode, whereas a successful one leaves it on.
        QVERIFY(!m_bench->page->organize());
        QVERIFY(m_bench->log().contains(u"updateBoard error: connection refused"_qs));
        QCOMPARE(m_bench->sent("a").x, std::optional<double>(0.0));
    }

    // Runs both menu actions on the same page. Each one changes the list of boards, so the grid is
    // built anew in between.
    void duplicateAndDeleteThroughTheMenu() {
        m_bench = std::make_unique<DashboardBench>(QList<ChartBoard>{textBoard("a", 0.0, 0.0, inSlots(6), inSlots(4))});
        m_bench->open();
        QTest::mouseClick(m_bench->page->organizeSwitch(), Qt::LeftButton);
        // Looks the card up at each use, because a board operation rebuilds the grid and a menu
        // pointer kept from before would dangle.
        auto menuOf = [&](const char* id) {
            return m_bench->page->grid()->cardOf(QString::fromLatin1(id))->findChild<BoardCard*>()->itemMenu();
        };
        // The answer is prepared before the click that opens the menu.
        auto answer = answerNextMenu(u"Duplicate"_qs);
        QTest::mouseClick(menuOf("a"), Qt::LeftButton);
        answerDialog(u"Ok"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(m_bench->sentBoards().size(), 2, 3000);
        // The copy's place is read below, so the test waits for the layout save too, not just for
        // the second board to appear.
        QTRY_VERIFY_WITH_TIMEOUT(!m_bench->page->isSavingLayout(), 3000);
        const ChartBoardFields copy = chartBoardFields(m_bench->sentBoards().at(1));
        QVERIFY(copy.id != u"a"_qs && !copy.id.isEmpty());
        QCOMPARE(copy.name, u"Board a"_qs);
        // The copy's start was its original's: it was placed beside it and that place stored.
        QCOMPARE(copy.x, std::optional<double>(50.0));
        QCOMPARE(copy.y, std::optional<double>(0.0));
        QCOMPARE(copy.width, inSlots(6));
        QVERIFY(!m_bench->page->organize());  // a board operation rebuilds the grid

        answer = answerNextMenu(u"Delete"_qs);
        QTest::mouseClick(menuOf("a"), Qt::LeftButton);
        answerDialog(u"Ok"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(m_bench->sentBoards().size(), 1, 3000);
        // The remaining board has the copy's id, so the delete hit the original and not its twin
        // of the same name.
        QCOMPARE(chartBoardFields(m_bench->sentBoards().at(0)).id, copy.id);
        QCOMPARE(m_bench->page->grid()->items().size(), 1);
    }

    // Adds a board through two stacked dialogs, the board editor and the item editor above it,
    // then edits the board that was there before.
    void addAndEditThroughTheEditor() {
        m_bench = std::make_unique<DashboardBench>(QList<ChartBoard>{textBoard("a", 0.0, 0.0, inSlots(6), inSlots(4))});
        m_bench->open();
        QTest::mouseClick(m_bench->page->addButton(), Qt::LeftButton);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Add Board"_qs);
        QVERIFY(typeInto(dialog, u"boardName"_qs, u"Pumps"_qs));
        // 25 % is three slots, so the new board is 3 by 3.
        QVERIFY(choose(dialog, u"boardHeight"_qs, u"25"_qs));
        QVERIFY(choose(dialog, u"boardWidth"_qs, u"25"_qs));
        click(shown<QAbstractButton>(dialog, u"addItem"_qs));
        // Passing the first dialog asks for the one opened above it.
        ContentDialog* itemDialog = dialogAbove(dialog);
        QVERIFY(itemDialog);
        QVERIFY(typeInto(itemDialog, u"itemName"_qs, u"Volts"_qs));
        QVERIFY(choose(itemDialog, u"itemDevice"_qs, u"Chiller (ID 3)"_qs));
        QVERIFY(choose(itemDialog, u"itemParam"_qs, u"V"_qs));
        pressSave(itemDialog);
        // The item dialog has to be gone before Save is pressed in the board dialog beneath it.
        QTRY_VERIFY_WITH_TIMEOUT(!dialogAbove(dialog), 3000);
        pressSave(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(m_bench->sentBoards().size(), 2, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_bench->page->isSavingLayout(), 3000);
        // The new board is added after "a", hence index 1.
        const ChartBoardFields added = chartBoardFields(m_bench->sentBoards().at(1));
        QVERIFY(!added.id.isEmpty() && added.id != u"a"_qs);
        QCOMPARE(added.name, u"Pumps"_qs);
        // Without a place it was tried at slot 0, found it taken and stored where it went.
        QCOMPARE(added.x, std::optional<double>(50.0));
        QCOMPARE(added.y, std::optional<double>(0.0));

        // Editing keeps the stored place and size.
        auto menu = answerNextMenu(u"Edit"_qs);
        QTest::mouseClick(m_bench->page->grid()->cardOf(u"a"_qs)->findChild<BoardCard*>()->itemMenu(), Qt::LeftButton);
        // The editor opens some time after the menu is answered, so the test waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(dialogAbove() != nullptr, 3000);
        dialog = dialogAbove();
        QCOMPARE(dialog->title(), u"Update Board"_qs);
        QVERIFY(typeInto(dialog, u"boardName"_qs, u"Volts now"_qs));
        pressSave(dialog);
        // Waits for the new name to reach the service; the checks after it show that saving a name
        // did not reset the geometry.
        QTRY_COMPARE_WITH_TIMEOUT(m_bench->sent("a").name, u"Volts now"_qs, 3000);
        QCOMPARE(m_bench->sent("a").x, std::optional<double>(0.0));
        QCOMPARE(m_bench->sent("a").width, inSlots(6));
        QCOMPARE(m_bench->placed("a"), (PlacedGridItem{u"a"_qs, 0, 0, 6, 4}));
    }

    // Opened from its page-tree item; a drag's save brings a new snapshot, which keeps the page
    // (and organise mode) as it is; a page opened again shows the stored places.
    void opensFromThePageTreeAndKeepsOrganiseModeAcrossSaves() {
        m_bench = std::make_unique<DashboardBench>(QList<ChartBoard>{textBoard("a", 0.0, 0.0, inSlots(6), inSlots(4))});
        // Handed to both panels in turn, so it is declared outside the lambda that creates them.
        PageTreeUiState ui;
        auto open = [&] {
            auto* panel = new PageTreePanel(FeatureType::dashboard, true, false, {}, ui,
                                            PageTreeEnvironment::application(), &m_bench->window);
            panel->resize(m_bench->window.size());
            panel->show();
            QTest::mouseClick(panel->pane()->findChild<QWidget*>(u"node:dash"_qs), Qt::LeftButton);
            return panel;
        };
        // A QPointer turns null when its object is deleted, which is how the test notices a page
        // that was replaced.
        QPointer<PageTreePanel> panel = open();
        QPointer<DashboardPage> page = panel->findChild<DashboardPage*>();
        // The page may appear some time after the click, so the search is repeated, with the
        // assignment inside the condition.
        QTRY_VERIFY_WITH_TIMEOUT((page = panel->findChild<DashboardPage*>()), 3000);
        QTest::mouseClick(page->organizeSwitch(), Qt::LeftButton);
        // The free functions take the page as an argument; the bench's own helpers work on its
        // page member, which is empty because open() was not called.
        dragCard(page, u"a"_qs, QPoint(30, 30), QPoint(3 * slotStep(page).x(), 0));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSavingLayout(), 3000);
        QTest::qWait(50);  // the panel hears of the new snapshot
        // Still the same object: the snapshot from the save did not make the panel build a new
        // page.
        QVERIFY(page);
        QVERIFY(page->organize());
        QCOMPARE(m_bench->sent("a").x, std::optional<double>(inSlots(3)));

        delete panel;
        panel = open();
        QTRY_VERIFY_WITH_TIMEOUT((page = panel->findChild<DashboardPage*>()), 3000);
        // 3 slots were stored as 25 %, and the new page reads them back as slot 3.
        QCOMPARE(page->grid()->items().first(), (PlacedGridItem{u"a"_qs, 3, 0, 6, 4}));
        // Organise mode belongs to the page object and is not stored with the layout.
        QVERIFY(!page->organize());
        // The panel's parent is the bench's window, which outlives this function, so the panel is
        // deleted by hand before the local ui state goes.
        delete panel;
    }

    // The page stays open on the old boards while "a" disappears from the service, so the card can
    // still be edited.
    void editingABoardDeletedMeanwhileFails() {
        m_bench = std::make_unique<DashboardBench>(QList<ChartBoard>{textBoard("a", 0.0, 0.0, inSlots(6), inSlots(4)),
                                                                     textBoard("b", 50.0, 0.0, inSlots(6), inSlots(4))});
        m_bench->open();
        // Another client deletes "a".
        m_bench->fixture.service->config["dashboard"][0]["content"]["boards"].erase(0);
        ++m_bench->fixture.service->version;
        // The repository now knows of the deletion, but this page, which was opened directly and
        // not from the tree, still has the card used below.
        configRepository->applySnapshot(m_bench->fixture.service->envelope());
        auto menu = answerNextMenu(u"Edit"_qs);
        QTest::mouseClick(m_bench->page->grid()->cardOf(u"a"_qs)->findChild<BoardCard*>()->itemMenu(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialogAbove() != nullptr, 3000);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(typeInto(dialog, u"boardName"_qs, u"Volts now"_qs));
        pressSave(dialog);
        // The save looks for the board by its id and does not find it. The failure shows in the
        // log.
        QTRY_VERIFY_WITH_TIMEOUT(m_bench->log().contains(u"updateBoard error: board not found"_qs), 3000);
        // The edit must not bring "a" back or change "b", which now holds the first place in the
        // list.
        QCOMPARE(m_bench->sentBoards().size(), 1);
        QCOMPARE(chartBoardFields(m_bench->sentBoards().at(0)).name, u"Board b"_qs);
    }
};

KORVANA_TEST(DashboardPageTest)
#include "DashboardPageTest.moc"
