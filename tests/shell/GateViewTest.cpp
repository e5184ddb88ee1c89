/*
 * Checks how the gate view turns the controller's decisions into page widgets. The view gets a
 * builder function, calls it when the decided page differs from the one shown, and otherwise keeps
 * the widget with whatever the user typed. New decisions reach it through a direct refresh, a
 * data-changed notification or its own timer, while the busy state only covers the page. Each test
 * records the built pages in a list, so an unwanted rebuild shows up as an extra entry.
 */
#include "core/app/NotificationCenter.h"
#include "shell/GateView.h"
#include "shell/ui/BusyOverlay.h"
#include "tests/support/TestRegistry.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {
struct World {
    // One flag answers for both the snapshot and the session, as these tests need the gate only
    // wholly ready or not ready.
    bool ready = true;
    std::optional<QString> remembered;
    QList<GateAccount> accounts;
    // The last two functions, proof and refusal, are left empty; a remembered root still reaches
    // MainShell in the first test.
    GateInputs inputs() {
        return {[this] { return ready; }, [this] { return ready; }, [this] { return remembered; },
                [this] { return accounts; }, {}, {}};
    }
};

// Every page is a line edit, so a page keeps a state the test can look for.
QWidget* makePage(GatePage page, QWidget* parent, QList<GatePage>* built) {
    // Noted on every call, so the list gives both the number and the order of builds.
    built->append(page);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(int(page)));
    return edit;
}
}  // namespace

class GateViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void samePageKeepsItsStateOtherPageReplacesIt() {
        World world;
        world.accounts = {{QStringLiteral("root"), true}};
        QWidget root;
        // Parented to root so that refreshGate(view) can find it by going up from the view, and so
        // that root deletes it.
        auto* controller = new GateController(world.inputs(), &root);
        QList<GatePage> built;
        auto* view = new GateView(controller, [&](GatePage p, QWidget* parent) { return makePage(p, parent, &built); },
                                  &root);
        QCOMPARE(view->currentPage(), std::optional<GatePage>(GatePage::Login));
        auto* page = qobject_cast<QLineEdit*>(view->currentPageWidget());
        QVERIFY(page);
        page->setText(QStringLiteral("typed"));

        refreshGate(view);
        QCOMPARE(built.size(), 1);  // same decision: the page and its text stay
        QCOMPARE(page->text(), QStringLiteral("typed"));

        world.remembered = QStringLiteral("root");
        // A configuration reloaded by the poller makes the gate decide again.
        postNotification(notifications::kMainServiceDataChangedUnexpected);
        // Polled, because the page need not have changed yet when postNotification returns.
        QTRY_COMPARE(view->currentPage(), std::optional<GatePage>(GatePage::MainShell));
        QCOMPARE(built, (QList<GatePage>{GatePage::Login, GatePage::MainShell}));
        QPointer<QWidget> oldPage(page);
        QTRY_VERIFY(!oldPage);  // the previous page is disposed
    }

    void busyCoversThePageWithoutChangingIt() {
        World world;
        QWidget root;
        auto* controller = new GateController(world.inputs(), &root);
        QList<GatePage> built;
        auto* view = new GateView(controller, [&](GatePage p, QWidget* parent) { return makePage(p, parent, &built); },
                                  &root);
        QWidget* page = view->currentPageWidget();
        showBusyOverlay(page);
        // Shown twice on purpose: the single hide below must still uncover the page.
        showBusyOverlay(page);
        QVERIFY(view->busy());
        auto* overlay = qobject_cast<BusyOverlay*>(view->overlay());
        QVERIFY(overlay && overlay->isBusy());
        // With root present a new decision would give Login in place of SignUp and build a second
        // page. The unchanged widget and the single build below show that ending the busy state
        // does not decide again.
        world.accounts = {{QStringLiteral("root"), true}};  // would change the page on a refresh
        hideBusyOverlay(page);
        QVERIFY(!view->busy());
        QVERIFY(!overlay->isBusy());
        QCOMPARE(view->currentPageWidget(), page);
        QCOMPARE(built.size(), 1);
    }

    void refreshesOnATimerWhileShown() {
        World world;
        world.ready = false;
        QWidget root;
        auto* controller = new GateController(world.inputs(), &root);
        QList<GatePage> built;
        auto* view = new GateView(
            controller, [&](GatePage p, QWidget* parent) { return makePage(p, parent, &built); }, &root, 10);
        QCOMPARE(view->currentPage(), std::optional<GatePage>(GatePage::Welcome));
        QSignalSpy spy(controller, &GateController::stateChanged);
        world.ready = true;
        // No refresh is requested here, so the step from Welcome to SignUp has to come from the
        // view's timer.
        QTRY_COMPARE(view->currentPage(), std::optional<GatePage>(GatePage::SignUp));
        QTRY_VERIFY(spy.count() >= 2);  // it goes on refreshing
        delete view;
        // The controller belongs to root and outlives the view, so the spy could still count a
        // refresh that came after the deletion.
        const int count = spy.count();
        QTest::qWait(40);
        QCOMPARE(spy.count(), count);  // the chain ends with the view
    }
};

KORVANA_TEST(GateViewTest)
#include "GateViewTest.moc"
