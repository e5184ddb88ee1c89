/*
 * Drives the title bar with mouse events and checks what reaches the window frame, the title label
 * and the switch callback. The plain bar is tested alone, first against a fake frame that records
 * its calls by name, then inside a real window whose state changes. The application's bar runs
 * over a ShellFixture holding accounts: its title follows the configuration repository after a
 * notification, and its switch depends on the account logged in. That login is done before the bar
 * is built.
 */
#include "core/app/NotificationCenter.h"
#include "shell/AppWindowBar.h"
#include "shell/WindowTitleBar.h"
#include "tests/shell/FakeWindowFrame.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

class WindowTitleBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowActionsGoThroughTheFramePlugin() {
        // Declared before the bar, so it is destroyed after it and stays in place for the bar's
        // whole life.
        ScopedFakeWindowFrame fake;
        WindowTitleBar bar;
        bar.resize(800, WindowTitleBar::kHeight);
        bar.show();
        // The buttons are found by object name, so these strings must match the names given in the
        // title bar.
        QTest::mouseClick(bar.findChild<QWidget*>(QStringLiteral("minimizeButton")), Qt::LeftButton);
        QTest::mouseClick(bar.findChild<QWidget*>(QStringLiteral("maximizeButton")), Qt::LeftButton);
        QTest::mouseClick(bar.findChild<QWidget*>(QStringLiteral("closeButton")), Qt::LeftButton);
        // Comparing the whole list also proves the order, and that each click makes exactly one
        // call.
        QCOMPARE(fake.frame.calls, (QStringList{"minimize", "toggleMaximized", "close"}));
        fake.frame.calls.clear();
        // A press on the centred title reaches the drag area below it.
        bar.setTitle(QStringLiteral("Plant A"));
        // childAt passes over widgets that are transparent for mouse events, so the title label
        // must be one for this point, x = 400 of 800, to give the drag area.
        QWidget* under = bar.childAt(bar.width() / 2, bar.height() / 2);
        QCOMPARE(under, bar.dragArea());
        // A press alone moves nothing; moving the pointer with the button held moves the window.
        const QPoint at(under->width() / 2, under->height() / 2);
        QTest::mousePress(under, Qt::LeftButton, {}, at);
        QVERIFY(fake.frame.calls.isEmpty());
        // Built by hand to state the buttons exactly: NoButton because a move changes no button,
        // LeftButton as the one still held.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(20, 0)), under->mapToGlobal(QPointF(at + QPoint(20, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &move);
        QTest::mouseRelease(under, Qt::LeftButton, {}, at + QPoint(20, 0));
        QCOMPARE(fake.frame.calls, QStringList{"drag"});
        // A double click maximises, and restores.
        fake.frame.calls.clear();
        // mouseDClick sends ordinary presses and releases as well; the exact comparison shows that
        // they add no "drag".
        QTest::mouseDClick(under, Qt::LeftButton, {}, at);
        QCOMPARE(fake.frame.calls, QStringList{"toggleMaximized"});
    }

    // The maximise button shows the restore symbol while the window is maximised.
    void maximiseButtonShowsRestoreWhileMaximised() {
        QWidget window;
        // Owned by its parent, so it goes away with the window.
        auto* bar = new WindowTitleBar(&window);
        window.resize(800, 600);
        bar->resize(800, WindowTitleBar::kHeight);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* button = bar->findChild<QWidget*>(QStringLiteral("maximizeButton"));
        const QImage normal = button->grab().toImage();
        window.setWindowState(Qt::WindowMaximized);
        // The window system may apply the new state later, so the picture is taken only once the
        // window reports it.
        QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), 2000);
        const QImage restore = button->grab().toImage();
        QVERIFY(normal != restore);
        window.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized(), 2000);
        // The picture must match to the pixel, so anything else that alters the button's look
        // between the grabs would fail here too.
        QCOMPARE(button->grab().toImage(), normal);
    }

    void titleAndSwitchFollowTheirValues() {
        WindowTitleBar bar;
        QList<bool> reported;
        bar.setSwitchCallback([&](bool on) { reported << on; });
        // This bar is never shown, so isVisible() would be false for every child; isVisibleTo()
        // tells whether the child would appear with the bar.
        QVERIFY(!bar.titleLabel()->isVisibleTo(&bar));
        QVERIFY(!bar.configurationSwitch()->isVisibleTo(&bar));
        bar.setTitle(QStringLiteral("<b>Plant</b>"));
        QVERIFY(bar.titleLabel()->isVisibleTo(&bar));
        // With plain text the tags appear as typed characters instead of making the title bold.
        QCOMPARE(bar.titleLabel()->textFormat(), Qt::PlainText);
        bar.setSwitchValue(false);
        QVERIFY(bar.configurationSwitch()->isVisibleTo(&bar));
        bar.configurationSwitch()->click();
        bar.configurationSwitch()->click();
        QCOMPARE(reported, (QList<bool>{true, false}));
        bar.setSwitchValue(true);  // a value set from outside is not reported back
        QCOMPARE(reported.size(), 2);
        QVERIFY(bar.configurationSwitch()->isChecked());
        bar.setTitle(std::nullopt);
        QVERIFY(!bar.titleLabel()->isVisibleTo(&bar));
    }

    // The application's bar reads the stored title again when told that it changed.
    void appBarReloadsTheTitleOnItsNotification() {
        ShellFixture fixture(Json{{"account", Json::array({ShellFixture::account("root", "secret", "root")})}});
        AppWindowBar bar;
        QVERIFY(!bar.titleLabel()->isVisibleTo(&bar));
        testsupport::awaitTask(configRepository->title.setTitle(QStringLiteral("Plant A")));
        QCOMPARE(configRepository->appTitle(), std::optional<QString>(QStringLiteral("Plant A")));
        postNotification(notifications::kAppWindowBarDataChanged);
        QTRY_VERIFY_WITH_TIMEOUT(bar.titleLabel()->isVisibleTo(&bar), 3000);
        QCOMPARE(bar.titleLabel()->text(), QStringLiteral("Plant A"));
        // The second change covers a bar that already shows a title, where the text must be
        // replaced.
        testsupport::awaitTask(configRepository->title.setTitle(QStringLiteral("Plant B")));
        postNotification(notifications::kAppWindowBarDataChanged);
        QTRY_COMPARE_WITH_TIMEOUT(bar.titleLabel()->text(), QStringLiteral("Plant B"), 3000);
    }

    // The "Configuration" switch shows only for an account that may edit some page kind.
    void configurationSwitchNeedsPageEditRights_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("shown");
        QTest::newRow("root") << "root" << QStringList{} << true;
        QTest::newRow("admin with dashboard") << "admin" << QStringList{"dashboard"} << true;
        // One page kind is enough, even beside a permission that is not one.
        QTest::newRow("admin with report") << "admin" << QStringList{"report", "device"} << true;
        QTest::newRow("admin with settings only") << "admin" << QStringList{"device", "backup"} << false;
        // The same kind of permission gives a "user" nothing; the role counts as well.
        QTest::newRow("user with page kinds") << "user" << QStringList{"dashboard", "alarm"} << false;
        QTest::newRow("nobody logged in") << "" << QStringList{} << false;
    }
    void configurationSwitchNeedsPageEditRights() {
        QFETCH(QString, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, shown);
        Json list = Json::array();
        for (const QString& p : permissions) list.push_back(p.toStdString());
        Json accounts = Json::array({ShellFixture::account("root", "secret", "root")});
        const std::string roleName = role.toStdString();
        // Root is in the list already, and the row with an empty role logs nobody in, so neither
        // needs a second account.
        if (!role.isEmpty() && role != u"root")
            accounts.push_back(ShellFixture::account("someone", "secret", roleName.c_str(), list));
        ShellFixture fixture(Json{{"account", accounts}});
        if (role == u"root") fixture.login(QStringLiteral("root"));
        else if (!role.isEmpty()) fixture.login(QStringLiteral("someone"));

        // The callback holds a reference to this list, so it is declared before the bar and
        // outlives it.
        QList<bool> reported;
        AppWindowBar bar([&reported](bool on) { reported << on; });
        bar.resize(800, WindowTitleBar::kHeight);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.configurationSwitch()->isVisible(), shown);
        // A hidden switch has no value at all, which differs from a shown one that is off.
        QCOMPARE(bar.switchValue(), shown ? std::optional<bool>(false) : std::nullopt);
        if (!shown) return;
        QVERIFY(!bar.configurationSwitch()->isChecked());
        QTest::mouseClick(bar.configurationSwitch(), Qt::LeftButton);
        QTest::mouseClick(bar.configurationSwitch(), Qt::LeftButton);
        // The switch starts off, so the first click reports true and the second false, leaving the
        // value at false again.
        QCOMPARE(reported, (QList<bool>{true, false}));
        QCOMPARE(bar.switchValue(), std::optional<bool>(false));
    }
};

KORVANA_TEST(WindowTitleBarTest)
#include "WindowTitleBarTest.moc"
