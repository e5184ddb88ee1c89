/*
 * Drives a QtWindowFrame over a newly created HostWindow in each test and reads the outcome back
 * from the window (geometry, visibility, maximised state), not from the frame. Centring depends on
 * where the pointer is, so the run needs the platform set up with both screens; without it the
 * first slot skips the rest of the class.
 */
#include "host/HostWindow.h"
#include "host/QtWindowFrame.h"
#include "tests/support/TestRegistry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

// The window-frame plugin's native half on two screens side by side (two-screens.json):
// 1920×1080 at (0, 0) and 2560×1440 at (1920, 0).
class QtWindowFrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!qEnvironmentVariable("QT_QPA_PLATFORM").contains(QStringLiteral("two-screens.json")))
            QSKIP("needs QT_QPA_PLATFORM=offscreen:configfile=<tests/host/two-screens.json>, as CTest sets it");
        QCOMPARE(QGuiApplication::screens().size(), 2);
    }

    void centresInTheWorkAreaOfTheScreenUnderThePointer_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("topLeft");
        // The window is 1600×900 after its minimum size is set.
        QTest::newRow("pointer on the left screen") << QPoint(100, 100) << QPoint(160, 90);
        // The expected corner is the screen's origin plus half the space left over: 1920 + (2560 -
        // 1600) / 2 = 1920 + 480 across, and (1440 - 900) / 2 = 270 down.
        QTest::newRow("pointer on the right screen") << QPoint(2500, 300) << QPoint(1920 + 480, 270);
        // 4479 is 1920 + 2560 - 1, so a pointer at the very edge still has to count as on the
        // right screen.
        QTest::newRow("pointer on the right screen's last pixel") << QPoint(4479, 1439) << QPoint(1920 + 480, 270);
    }
    void centresInTheWorkAreaOfTheScreenUnderThePointer() {
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, topLeft);
        const std::unique_ptr<HostWindow> window = createHostWindow();
        QVERIFY(window);
        QtWindowFrame frame(window.get());
        QCursor::setPos(pointer);
        frame.setMinimumSize(QSize(1600, 900));
        frame.center();
        QCOMPARE(window->geometry(), QRect(topLeft, QSize(1600, 900)));
    }

    void showsAndMaximisesOnlyWhenAsked() {
        const std::unique_ptr<HostWindow> window = createHostWindow();
        QVERIFY(window);
        QtWindowFrame frame(window.get());
        frame.setTitle(QStringLiteral("Korvana"));
        QVERIFY(!window->isVisible());
        frame.show();
        QVERIFY(window->isVisible());
        QVERIFY(!window->isMaximized());
        frame.maximize();
        QVERIFY(window->isMaximized());
        frame.toggleMaximized();
        QVERIFY(!window->isMaximized());
        frame.toggleMaximized();
        QVERIFY(window->isMaximized());
    }
};

KORVANA_TEST(QtWindowFrameTest)
#include "QtWindowFrameTest.moc"
