/*
 * Sends synthetic mouse events to a real frameless window and checks which ones the edge resizer
 * takes and which ones reach the page below it. Each test builds its own Shown fixture and
 * addresses the QWindow, so that the events pass the resizer first. The outcome is read from the
 * edges noted by the resize callback, the signals of the page button and the override cursor. That
 * cursor belongs to the whole application, so one left behind would show up in the next test.
 */
#include "host/FrameEdgeResizer.h"
#include "tests/support/TestRegistry.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

// The frameless window's edges, with a page filling the whole window as in the application: the
// resizer sees the window's mouse events before the page does.
class FrameEdgeResizerTest : public QObject {
    Q_OBJECT

    struct Shown {
        QWidget window;
        QPushButton* page = nullptr;
        // Edges handed to the resize callback, in call order; empty means that no resize was asked
        // for.
        QList<Qt::Edges> started;
        FrameEdgeResizer* resizer = nullptr;
        Shown() {
            window.setWindowFlag(Qt::FramelessWindowHint);
            auto* column = new QVBoxLayout(&window);
            // Without margins the button reaches the outermost pixels, so a press let through at x
            // = 0 lands on it and shows in its signal counts.
            column->setContentsMargins(0, 0, 0, 0);
            page = new QPushButton(QStringLiteral("page"), &window);
            page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            column->addWidget(page);
            window.resize(400, 300);
            // The callback only notes the edges and returns true, so the window keeps its 400 by
            // 300 pixels and the tests' coordinates stay valid. It captures this, so a Shown must
            // stay where it was built.
            resizer = new FrameEdgeResizer(&window, [this](Qt::Edges edges) {
                started.append(edges);
                return true;
            });
            window.show();
        }
    };

private Q_SLOTS:
    void pressOnAnEdgeResizesFromIt_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("edges");
        QTest::addColumn<int>("cursor");
        const int b = FrameEdgeResizer::kBorder;
        QTest::newRow("left") << QPoint(0, 150) << int(Qt::LeftEdge) << int(Qt::SizeHorCursor);
        // A border of b pixels covers x from 400 - b to 399, which makes this its innermost
        // column.
        QTest::newRow("right, last pixel of the border") << QPoint(400 - b, 150) << int(Qt::RightEdge)
                                                          << int(Qt::SizeHorCursor);
        QTest::newRow("top") << QPoint(200, b - 1) << int(Qt::TopEdge) << int(Qt::SizeVerCursor);
        QTest::newRow("bottom") << QPoint(200, 299) << int(Qt::BottomEdge) << int(Qt::SizeVerCursor);
        QTest::newRow("top left") << QPoint(1, 1) << int(Qt::TopEdge | Qt::LeftEdge) << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom right") << QPoint(399, 299) << int(Qt::BottomEdge | Qt::RightEdge)
                                      << int(Qt::SizeFDiagCursor);
        QTest::newRow("top right") << QPoint(399, 0) << int(Qt::TopEdge | Qt::RightEdge) << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom left") << QPoint(0, 299) << int(Qt::BottomEdge | Qt::LeftEdge)
                                     << int(Qt::SizeBDiagCursor);
    }
    void pressOnAnEdgeResizesFromIt() {
        QFETCH(QPoint, point);
        QFETCH(int, edges);
        QFETCH(int, cursor);
        Shown shown;
        QSignalSpy pressed(shown.page, &QPushButton::pressed);
        QWindow* handle = shown.window.windowHandle();
        QTest::mouseMove(handle, point);
        QVERIFY(shown.resizer->showsResizeCursor());
        // overrideCursor() returns null when none is set, so this check must come before the
        // dereference.
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(int(QGuiApplication::overrideCursor()->shape()), cursor);
        QTest::mousePress(handle, Qt::LeftButton, {}, point);
        QCOMPARE(shown.started, QList<Qt::Edges>{Qt::Edges(edges)});
        QCOMPARE(pressed.count(), 0);  // the page under the edge never saw the press
        QTest::mouseRelease(handle, Qt::LeftButton, {}, point);
        // The release alone must remove the override, although the pointer still rests on the
        // edge.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Inside the border the page gets its clicks, the cursor is the page's own, and a maximised
    // window has no resize border at all.
    void insideAndMaximisedThePageKeepsItsMouse() {
        Shown shown;
        QSignalSpy clicked(shown.page, &QPushButton::clicked);
        QWindow* handle = shown.window.windowHandle();
        QTest::mouseMove(handle, QPoint(2, 150));
        QVERIFY(shown.resizer->showsResizeCursor());
        // The left border covers x from 0 to kBorder - 1, so this is the first column that belongs
        // to the page.
        const QPoint inside(FrameEdgeResizer::kBorder, 150);
        QTest::mouseMove(handle, inside);
        QVERIFY(!shown.resizer->showsResizeCursor());
        QVERIFY(!QGuiApplication::overrideCursor());
        QTest::mouseClick(handle, Qt::LeftButton, {}, inside);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(shown.started.isEmpty());

        shown.window.showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(shown.window.isMaximized(), 2000);
        QCOMPARE(shown.resizer->edgesAt(QPoint(0, 0)), Qt::Edges());
        // In a normal window x = 0 would start a resize from the left; here the click must fall
        // through to the page, raising the running count from 1 to 2.
        QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(0, 10));
        QVERIFY(shown.started.isEmpty());
        QCOMPARE(clicked.count(), 2);
    }

    // A drag that started inside (buttons held) changes no cursor on the way over an edge.
    void dragFromInsideKeepsItsCursor() {
        Shown shown;
        QWindow* handle = shown.window.windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(200, 150));
        // Built by hand to state both button fields: no button changed with this move, but the
        // left one is held down.
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 150), QPointF(1, 150), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QGuiApplication::sendEvent(handle, &move);
        QVERIFY(!shown.resizer->showsResizeCursor());
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(1, 150));
        // Releasing over the left border starts nothing either, since the press was in the middle
        // of the window.
        QVERIFY(shown.started.isEmpty());
    }
};

KORVANA_TEST(FrameEdgeResizerTest)
#include "FrameEdgeResizerTest.moc"
