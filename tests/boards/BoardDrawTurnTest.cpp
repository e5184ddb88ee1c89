// Boards take turns for their work (a card built, a chart drawn): a board asking for its turn
// while another holds one waits until that one is done, and then a frame more, so timers and
// painting due meanwhile run between the two. Turns are granted in the order asked.
#include "boards/ChartBoardParts.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestRegistry.h"

#include <QTest>
#include <QTimer>

namespace {
QCoro::Task<> drawWhenGranted(QList<int>* drawn, int board) {
    const std::unique_ptr<BoardDrawTurn> turn = co_await takeBoardDrawTurn();
    drawn->append(board);
}
}  // namespace

class BoardDrawTurnTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void turnsComeOneAtATimeInOrder() {
        std::unique_ptr<BoardDrawTurn> held = testsupport::awaitTask(takeBoardDrawTurn());
        QList<int> drawn;
        drawWhenGranted(&drawn, 1);
        drawWhenGranted(&drawn, 2);
        QTest::qWait(50);
        QVERIFY(drawn.isEmpty());  // the first turn is still held

        // A timer due when the held turn ends runs before the next board draws.
        bool tickedBeforeDraw = false;
        QTimer::singleShot(0, [&] { tickedBeforeDraw = drawn.isEmpty(); });
        held.reset();
        QVERIFY(drawn.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(drawn, QList<int>({1, 2}), 2000);
        QVERIFY(tickedBeforeDraw);

        // With nothing held, a turn comes by itself.
        std::unique_ptr<BoardDrawTurn> again = testsupport::awaitTask(takeBoardDrawTurn());
        QVERIFY(again);
    }

    // A frame passes between the end of one turn and the next: a timer of almost a frame,
    // started as the held turn ends, runs before the next board's turn.
    void aFramePassesBetweenTwoTurns() {
        std::unique_ptr<BoardDrawTurn> held = testsupport::awaitTask(takeBoardDrawTurn());
        QList<int> drawn;
        drawWhenGranted(&drawn, 1);
        bool frameBeforeNext = false;
        QTimer::singleShot(kBoardTurnGapMs - 2, Qt::PreciseTimer, [&] { frameBeforeNext = drawn.isEmpty(); });
        held.reset();
        QTRY_COMPARE_WITH_TIMEOUT(drawn, QList<int>({1}), 2000);
        QVERIFY(frameBeforeNext);
    }
};

KORVANA_TEST(BoardDrawTurnTest)
#include "BoardDrawTurnTest.moc"
