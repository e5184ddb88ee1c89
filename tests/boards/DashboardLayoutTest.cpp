// The grid without pixels: percent to slots and back, clamping of stored geometry, where a
// starting grid places its items (and which it reports as moved), and how a drop makes room;
// and the turns in which the grid builds its cards.
#include "boards/ChartBoardParts.h"
#include "boards/DashboardGrid.h"
#include "boards/DashboardLayout.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestRegistry.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

// QTest::addColumn and QFETCH carry a row's values through Qt's meta-type system, so these types
// are declared here, at global scope and ahead of the first test that uses them as a column.
Q_DECLARE_METATYPE(BoardPosition)
Q_DECLARE_METATYPE(GridItem)
Q_DECLARE_METATYPE(PlacedGridItem)

namespace {
// A board's stored geometry in percent of the grid. std::nullopt stands for a coordinate that was
// not stored, which is a different case from 0.0.
BoardPosition pos(const char* id, std::optional<double> x, std::optional<double> y, double w, double h) {
    return BoardPosition{QString::fromLatin1(id), x, y, w, h};
}
// The same geometry in slots, before placement: the start may still be missing, the size may not.
GridItem item(const char* id, std::optional<int> x, std::optional<int> y, int w, int h) {
    return GridItem{QString::fromLatin1(id), x, y, w, h};
}
// An item after placement. Its column and row are plain ints, so a place has been decided.
PlacedGridItem at(const char* id, int x, int y, int w, int h) { return PlacedGridItem{QString::fromLatin1(id), x, y, w, h}; }
// Comparisons with NaN are false, so a clamp built from comparisons alone could let it through; a
// row below pins down what it turns into.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

// Qt Test runs the private slots as tests and calls a slot once for each row of its _data partner.
// QVERIFY and QCOMPARE return from the slot when they fail, so the lines after a failed check do
// not run.
class DashboardLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Twelve slots make 100 %, across and down, so a percentage becomes a slot by percent * 12 /
    // 100, then rounding, then clamping. Starts and sizes have different lower bounds: 0 for a
    // start, 1 for a size.
    void percentToSlots_data() {
        QTest::addColumn<BoardPosition>("position");
        QTest::addColumn<GridItem>("expected");
        QTest::newRow("25 % is slot 3") << pos("a", 25.0, 50.0, 50.0, 25.0) << item("a", 3, 6, 6, 3);
        // 30 * 12 / 100 is 3.6, which rounds up to 4 for the column, the width and the height.
        QTest::newRow("30 % rounds to slot 4") << pos("a", 30.0, 0.0, 30.0, 30.0) << item("a", 4, 0, 4, 4);
        // 12.5 % is exactly 1.5 slots and becomes 2. The other two values lie just under a half,
        // at about 0.49999999 and 2.49999999 slots, and so go down to 0 and 2.
        QTest::newRow("a half rounds away from zero") << pos("a", 12.5, 4.1666666, 20.8333333, 12.5)
                                                      << item("a", 2, 0, 2, 2);
        // One stored coordinate is enough to give the item a start: the missing one becomes 0.
        // With both missing the start stays empty, as the row after next shows.
        QTest::newRow("x without y starts at row 0") << pos("a", 50.0, std::nullopt, 25.0, 25.0) << item("a", 6, 0, 3, 3);
        QTest::newRow("y without x starts at column 0") << pos("a", std::nullopt, 50.0, 25.0, 25.0) << item("a", 0, 6, 3, 3);
        QTest::newRow("neither: the grid places it") << pos("a", std::nullopt, std::nullopt, 25.0, 25.0)
                                                     << item("a", std::nullopt, std::nullopt, 3, 3);
        // An item without any extent could not be seen or grabbed, so a size of 0 is raised to one
        // slot.
        QTest::newRow("zero size is one slot") << pos("a", 0.0, 0.0, 0.0, 0.0) << item("a", 0, 0, 1, 1);
        // 400 % would be 48 slots and 1e9 % would be 120 million; both sizes are cut to 12.
        QTest::newRow("oversized is twelve slots") << pos("a", 0.0, 0.0, 400.0, 1e9) << item("a", 0, 0, 12, 12);
        // -50 % is slot -6 and -8 % rounds to slot -1; both are raised to 0.
        QTest::newRow("negative column and row are 0") << pos("a", -50.0, -8.0, 25.0, 25.0) << item("a", 0, 0, 3, 3);
        // 150 % is slot 18, cut to 11, the last column. The width stays 3 although 11 + 3 passes
        // the row's end, because fitting an item to the row is the job of placeGridItems.
        QTest::newRow("column past the row is the last") << pos("a", 150.0, 10.0, 25.0, 25.0) << item("a", 11, 1, 3, 3);
        // A NaN start counts as a stored one and becomes 0, so the result has a start, unlike the
        // row with neither coordinate.
        QTest::newRow("not a number") << pos("a", kNaN, kNaN, kNaN, kNaN) << item("a", 0, 0, 1, 1);
    }
    void percentToSlots() {
        QFETCH(BoardPosition, position);
        QFETCH(GridItem, expected);
        QCOMPARE(gridItemsOf({position}), QList<GridItem>{expected});
    }

    // writeBack changes the positions in place and returns those it wrote. The placed "a" has a
    // matching position; "gone" has none and is passed over, and "b", which was not placed, keeps
    // its values.
    void slotsBackToPercentUnrounded() {
        QList<BoardPosition> positions{pos("a", 30.0, 0.0, 30.0, 50.0), pos("b", 0.0, 0.0, 10.0, 10.0)};
        const QList<BoardPosition> written = writeBack(positions, {at("a", 4, 1, 4, 6), at("gone", 0, 0, 1, 1)});
        QCOMPARE(written.size(), 1);
        // QCOMPARE allows doubles a tiny relative difference, far smaller than rounding to a few
        // decimals would cause, so a rounded 33.33 would fail here.
        QCOMPARE(*positions[0].x, 400.0 / 12);  // 33.333…, not the 30 it was read from
        QCOMPARE(*positions[0].y, 100.0 / 12);
        QCOMPARE(positions[0].width, 400.0 / 12);
        QCOMPARE(positions[0].height, 50.0);
        QCOMPARE(written.first(), positions[0]);
        QCOMPARE(positions[1], pos("b", 0.0, 0.0, 10.0, 10.0));
    }

    // The text keeps ".0" on whole numbers, gives a fraction all the digits needed to read the
    // same double back, and writes null for a missing coordinate.
    void positionText() {
        QCOMPARE(pos("b1", 25.0, std::nullopt, 400.0 / 12, 50.0).toString(),
                 QStringLiteral("id: b1 x: 25.0 y: null width: 33.333333333333336 height: 50.0"));
    }

    // The placed list follows the order of the input, not the order of placement. An item counts
    // as moved when its column or row differs from its start, where a missing start counts as slot
    // 0; a changed size alone does not count.
    void placement_data() {
        QTest::addColumn<QList<GridItem>>("items");
        QTest::addColumn<QList<PlacedGridItem>>("placed");
        QTest::addColumn<QStringList>("moved");
        QTest::newRow("each at its own start")
            << QList<GridItem>{item("a", 0, 0, 6, 4), item("b", 6, 0, 6, 4), item("c", 0, 4, 12, 4)}
            << QList<PlacedGridItem>{at("a", 0, 0, 6, 4), at("b", 6, 0, 6, 4), at("c", 0, 4, 12, 4)} << QStringList{};
        QTest::newRow("no start, slot 0 free: shown there, not reported")
            << QList<GridItem>{item("a", 6, 0, 6, 4), item("new", std::nullopt, std::nullopt, 4, 4)}
            << QList<PlacedGridItem>{at("a", 6, 0, 6, 4), at("new", 0, 0, 4, 4)} << QStringList{};
        // "new" is first in the list, yet "a" gets slot 0 because items with a start of their own
        // go first. "a" fills columns 0 to 3, so "new" goes to column 4.
        QTest::newRow("no start, slot 0 taken: first slot where it fits, reported")
            << QList<GridItem>{item("new", std::nullopt, std::nullopt, 4, 4), item("a", 0, 0, 4, 4)}
            << QList<PlacedGridItem>{at("new", 4, 0, 4, 4), at("a", 0, 0, 4, 4)} << QStringList{"new"};
        // "a" leaves columns 10 and 11 free. The search takes that gap and cuts the width from 6
        // to 2 instead of going on to row 12, where the full width would fit.
        QTest::newRow("six wide into the two free slots of the top row")
            << QList<GridItem>{item("a", 0, 0, 10, 12), item("six", std::nullopt, std::nullopt, 6, 4)}
            << QList<PlacedGridItem>{at("a", 0, 0, 10, 12), at("six", 10, 0, 2, 4)} << QStringList{"six"};
        // 9 + 6 is 15, three past the end of the row, so the width drops to 3.
        QTest::newRow("narrowed to the row at its own start, not reported")
            << QList<GridItem>{item("a", 9, 0, 6, 2)} << QList<PlacedGridItem>{at("a", 9, 0, 3, 2)} << QStringList{};
        // "a" would reach down to row 5, but "low" already holds rows 2 and 3, so "a" ends after
        // row 1. Its start was free, which is why it stays there and gives up height.
        QTest::newRow("shortened above another at its own start, not reported")
            << QList<GridItem>{item("low", 0, 2, 12, 2), item("a", 0, 0, 4, 6)}
            << QList<PlacedGridItem>{at("low", 0, 2, 12, 2), at("a", 0, 0, 4, 2)} << QStringList{};
        // Both ask for slot 0. The earlier one in the list gets it, and the copy goes to column 6,
        // where its whole width fits.
        QTest::newRow("a duplicate at its original's start goes beside it")
            << QList<GridItem>{item("a", 0, 0, 6, 6), item("copy", 0, 0, 6, 6)}
            << QList<PlacedGridItem>{at("a", 0, 0, 6, 6), at("copy", 6, 0, 6, 6)} << QStringList{"copy"};
        QTest::newRow("full rows: the first free row")
            << QList<GridItem>{item("a", 0, 0, 12, 3), item("b", 0, 0, 12, 3)}
            << QList<PlacedGridItem>{at("a", 0, 0, 12, 3), at("b", 0, 3, 12, 3)} << QStringList{"b"};
        // Rows 0 to 7 stay empty: a stored start is kept, and nothing floats up.
        QTest::newRow("free space above is not filled")
            << QList<GridItem>{item("a", 0, 8, 12, 2)} << QList<PlacedGridItem>{at("a", 0, 8, 12, 2)} << QStringList{};
    }
    // Checks the places, then the ids reported as moved in their order, and finally that the
    // result has no overlaps.
    void placement() {
        QFETCH(QList<GridItem>, items);
        QFETCH(QList<PlacedGridItem>, placed);
        QFETCH(QStringList, moved);
        const GridPlacement result = placeGridItems(items);
        QCOMPARE(result.items, placed);
        QStringList movedIds;
        for (const PlacedGridItem& m : result.moved) movedIds << m.id;
        QCOMPARE(movedIds, moved);
        // With j starting after i, a pair is tested once and no item is tested against itself.
        // This also catches an expected list that was written with an overlap in it.
        for (qsizetype i = 0; i < result.items.size(); ++i)
            for (qsizetype j = i + 1; j < result.items.size(); ++j) QVERIFY(!result.items[i].overlaps(result.items[j]));
    }

    // The dropped item has the id of one already in the grid and carries its wanted place and
    // size. It keeps that place, and items in its way give way downwards. "changed" names those
    // that ended up somewhere else or with another size, in list order.
    void dropMakesRoom_data() {
        QTest::addColumn<QList<PlacedGridItem>>("items");
        QTest::addColumn<PlacedGridItem>("dropped");
        QTest::addColumn<QList<PlacedGridItem>>("after");
        QTest::addColumn<QStringList>("changed");
        const QList<PlacedGridItem> two{at("a", 0, 0, 6, 4), at("b", 6, 0, 6, 4)};
        // The rows "a" leaves behind stay empty; "b" is not touched.
        QTest::newRow("into free space") << two << at("a", 0, 4, 6, 4)
                                         << QList<PlacedGridItem>{at("a", 0, 4, 6, 4), at("b", 6, 0, 6, 4)}
                                         << QStringList{"a"};
        QTest::newRow("onto another: it moves down") << two << at("a", 6, 0, 6, 4)
                                                     << QList<PlacedGridItem>{at("a", 6, 0, 6, 4), at("b", 6, 4, 6, 4)}
                                                     << QStringList{"a", "b"};
        // "a" now covers columns 0 to 7 and meets "b" in columns 6 and 7. "b" keeps its column and
        // size and goes to row 4, the first one below "a".
        QTest::newRow("widened over a neighbour") << two << at("a", 0, 0, 8, 4)
                                                  << QList<PlacedGridItem>{at("a", 0, 0, 8, 4), at("b", 6, 4, 6, 4)}
                                                  << QStringList{"a", "b"};
        // "a" at row 1 covers rows 1 and 2, which pushes "b" from row 2 to 3; "b" then reaches row
        // 4 and pushes "c" to 5.
        QTest::newRow("pushes a chain down")
            << QList<PlacedGridItem>{at("a", 0, 0, 12, 2), at("b", 0, 2, 12, 2), at("c", 0, 4, 12, 2)}
            << at("a", 0, 1, 12, 2)
            << QList<PlacedGridItem>{at("a", 0, 1, 12, 2), at("b", 0, 3, 12, 2), at("c", 0, 5, 12, 2)}
            << QStringList{"a", "b", "c"};
        // 10 + 6 passes the end of the row, so the column is pulled back to 6 and the width kept,
        // where a starting grid would narrow the item. That is where "b" already was, so nothing
        // counts as changed.
        QTest::newRow("kept inside the row") << two << at("b", 10, 0, 6, 4)
                                             << QList<PlacedGridItem>{at("a", 0, 0, 6, 4), at("b", 6, 0, 6, 4)}
                                             << QStringList{};
        // A width of 0 and a height of -3 are both raised to 1.
        QTest::newRow("at least one slot") << two << at("b", 6, 0, 0, -3)
                                           << QList<PlacedGridItem>{at("a", 0, 0, 6, 4), at("b", 6, 0, 1, 1)}
                                           << QStringList{"b"};
    }
    void dropMakesRoom() {
        QFETCH(QList<PlacedGridItem>, items);
        QFETCH(PlacedGridItem, dropped);
        QFETCH(QList<PlacedGridItem>, after);
        QFETCH(QStringList, changed);
        const GridMove move = moveGridItem(items, dropped);
        QCOMPARE(move.items, after);
        QStringList ids;
        for (const PlacedGridItem& c : move.changed) ids << c.id;
        QCOMPARE(ids, changed);
    }

    // Cards are built one per event-loop turn, in grid order: work queued by one card's build
    // runs before the next card is built. A card asked for before its turn is built at once.
    void cardsAreBuiltOnePerTurn() {
        // Declared before the grid, so it outlives the grid and the build function that refers to
        // it.
        QStringList log;
        const QList<GridItem> items{item("a", 0, 0, 6, 4), item("b", 6, 0, 6, 4), item("c", 0, 4, 6, 4), item("d", 6, 4, 6, 4)};
        DashboardGrid grid(
            items,
            [&log](const QString& id, QWidget* parent) {
                log << QStringLiteral("build ") + id;
                // A zero timer fires in a later pass of the event loop, after this function has
                // returned, so the id is captured by value.
                QTimer::singleShot(0, [&log, id] { log << QStringLiteral("after ") + id; });
                return new QLabel(id, parent);
            },
            {});
        grid.resize(800, 600);
        grid.show();
        // Creating and showing the grid builds no card yet; that waits for the event loop.
        QCOMPARE(grid.unbuiltCards(), qsizetype(4));
        QVERIFY(log.isEmpty());
        // Asking for "c" builds it out of turn. The second request must return the same widget,
        // and the log below would show a second build.
        auto* c = qobject_cast<QLabel*>(grid.cardOf(QStringLiteral("c")));
        QVERIFY(c);
        QCOMPARE(c->text(), QStringLiteral("c"));
        QCOMPARE(grid.cardOf(QStringLiteral("c")), c);  // built once
        QTRY_COMPARE(grid.unbuiltCards(), qsizetype(0));
        // The count reaches 0 when "d" is built, before the timer that build started has fired, so
        // the test also waits for the eighth entry.
        QTRY_COMPARE(log.size(), 8);
        // c is built at once when asked for; then a, b and d in turns of their own, and what
        // each build queued runs before the next card's turn.
        QCOMPARE(log, QStringList({QStringLiteral("build c"), QStringLiteral("after c"), QStringLiteral("build a"),
                                   QStringLiteral("after a"), QStringLiteral("build b"), QStringLiteral("after b"),
                                   QStringLiteral("build d"), QStringLiteral("after d")}));
        // Qt does not show a child that is added to a parent already on screen, so a card built
        // late has to be shown explicitly.
        for (const char* id : {"a", "b", "c", "d"}) QVERIFY(grid.cardOf(QString::fromLatin1(id))->isVisible());
    }

    // The cards in sight are built before those below the visible area, whatever their order
    // in the page; the others follow from the top down.
    void cardsInSightAreBuiltFirst() {
        // Declared before the window, which owns the grid and destroys it, so the list is still
        // there for as long as the grid can build.
        QStringList built;
        QWidget window;
        window.resize(800, 300);
        // Listed roughly from the bottom up, so that building in list order would give a different
        // result from the one expected.
        const QList<GridItem> items{item("lowest", 0, 20, 12, 4), item("middle", 0, 10, 12, 4), item("below", 6, 6, 6, 4),
                                    item("top", 0, 0, 12, 4)};
        auto* grid = new DashboardGrid(
            items,
            [&built](const QString& id, QWidget* parent) {
                built << id;
                return new QLabel(id, parent);
            },
            {}, &window);
        // The grid is 2000 pixels high in a window of 300, so the window clips most of it.
        grid->resize(800, 2000);
        window.show();
        QTRY_COMPARE(grid->unbuiltCards(), qsizetype(0));
        // Confirms the setup: the cell of "below" lies outside the part in sight, so its place in
        // the order comes from its row and not from being visible.
        QVERIFY(!grid->visibleRegion().boundingRect().intersects(grid->cardOf(QStringLiteral("below"))->parentWidget()->geometry()));
        // "top" is in sight and comes first; the rest follow by row: 6, 10 and 20.
        QCOMPARE(built, (QStringList{"top", "below", "middle", "lowest"}));
    }

    // A card is built in a board's turn: while a chart board holds one (drawing what it
    // loaded), the grid waits, and builds once the turn is done.
    void cardsWaitForTheBoardsTurn() {
        // The turn lasts as long as this object lives. It is taken before the grid exists, so the
        // grid cannot get in first.
        std::unique_ptr<BoardDrawTurn> held = testsupport::awaitTask(takeBoardDrawTurn());
        QStringList built;
        DashboardGrid grid({item("a", 0, 0, 6, 4), item("b", 6, 0, 6, 4)},
                           [&built](const QString& id, QWidget* parent) {
                               built << id;
                               return new QLabel(id, parent);
                           },
                           {});
        grid.resize(800, 600);
        grid.show();
        // Waits for several turn gaps, long enough for a grid that ignored the held turn to build
        // something.
        QTest::qWait(3 * kBoardTurnGapMs);
        QVERIFY(built.isEmpty());
        // Destroying the object gives the turn back, and the waiting grid goes on by itself.
        held.reset();
        QTRY_COMPARE(built, (QStringList{"a", "b"}));
    }

    // A grid closed before every card had its turn builds nothing more.
    void gridClosedBeforeItsCardsAreBuilt() {
        int built = 0;
        auto* grid = new DashboardGrid({item("a", 0, 0, 6, 4), item("b", 6, 0, 6, 4)},
                                       [&built](const QString& id, QWidget* parent) {
                                           ++built;
                                           return new QLabel(id, parent);
                                       },
                                       {});
        // May let the first card be built or may not, depending on when its turn comes, which is
        // why the check below accepts 0 or 1.
        QCoreApplication::processEvents();
        delete grid;
        // Gives work still queued from the deleted grid the chance to run, so that a late build
        // would show up in the count.
        QTest::qWait(20);
        QVERIFY(built <= 1);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the output of moc has to be included after
// it.
KORVANA_TEST(DashboardLayoutTest)
#include "DashboardLayoutTest.moc"
