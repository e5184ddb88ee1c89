/*
 * Checks which page the gate chooses, and when it chooses, by driving a real controller from a
 * fake world of plain fields. The controller reads that world through injected functions, decides
 * once on construction and again on each refresh request, and publishes the result as its state.
 * Tests change a field, ask for a refresh and read the decision back with choosePage. The later
 * tests reach the controller through widgets instead, using the free functions that show or hide
 * the busy overlay and refresh the gate.
 */
#include "shell/GateController.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// QTest keeps the cells of a data table by meta type, so the page enum has to be known there
// before a column can hold it.
Q_DECLARE_METATYPE(GatePage)

namespace {
// A mutable world the gate reads through its injected functions.
struct FakeWorld {
    // Both snapshot and session must be true before the gate looks at the login or the accounts;
    // with either one false it stays on Welcome.
    bool snapshot = false;
    bool session = false;
    std::optional<QString> remembered;
    QList<GateAccount> accounts;
    bool proven = true;     // the remembered login proves itself for its account
    QStringList refusals;   // "name: reason" of each refused login, which is then forgotten

    // The functions capture this, so the world must stay in place and outlive the controller built
    // from them. They are matched by position, and the first three share a shape, so swapping two
    // could compile unnoticed.
    GateInputs inputs() {
        return GateInputs{
            [this] { return snapshot; },
            [this] { return session; },
            [this] { return remembered; },
            [this] { return accounts; },
            [this] { return proven; },
            [this](const QString& name, const QString& reason) {
                // Recording and forgetting go together: the next decision finds nobody remembered,
                // so one bad login gives one entry however often the gate refreshes.
                refusals << name + QStringLiteral(": ") + reason;
                remembered.reset();
            },
        };
    }
};
}  // namespace

class GateControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesPageInOrderOfPrecedence_data() {
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<bool>("session");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<bool>("rootExists");
        QTest::addColumn<GatePage>("page");
        // A null string stands for nobody remembered, since the column holds a plain QString and
        // not an optional.
        const QString none;
        // The service readiness wins over everything, also over a remembered existing user.
        QTest::newRow("no snapshot, user remembered") << false << true << "root" << true << GatePage::Welcome;
        QTest::newRow("snapshot but no session") << true << false << "root" << true << GatePage::Welcome;
        QTest::newRow("nothing at all") << false << false << none << false << GatePage::Welcome;
        QTest::newRow("remembered root") << true << true << "root" << true << GatePage::MainShell;
        QTest::newRow("remembered plain user") << true << true << "op" << true << GatePage::MainShell;
        // A remembered name with an account is enough, even when there is no root. The "ghost" row
        // without root below ends at SignUp instead.
        QTest::newRow("remembered, no root account") << true << true << "op" << false << GatePage::MainShell;
        QTest::newRow("nobody remembered, root exists") << true << true << none << true << GatePage::Login;
        QTest::newRow("remembered name gone, root exists") << true << true << "ghost" << true << GatePage::Login;
        QTest::newRow("remembered name gone, no root") << true << true << "ghost" << false << GatePage::SignUp;
        // The account "op" is in the list for this row too. SignUp follows from having no root
        // account while nobody is remembered.
        QTest::newRow("no accounts at all") << true << true << none << false << GatePage::SignUp;
        // User names compare exactly.
        QTest::newRow("case differs") << true << true << "ROOT" << true << GatePage::Login;
    }
    void choosesPageInOrderOfPrecedence() {
        QFETCH(bool, snapshot);
        QFETCH(bool, session);
        QFETCH(QString, remembered);
        QFETCH(bool, rootExists);
        QFETCH(GatePage, page);
        FakeWorld world;
        world.snapshot = snapshot;
        world.session = session;
        // Only a non-null name is copied, so the null cell leaves the optional empty instead of
        // holding an empty name.
        if (!remembered.isNull()) world.remembered = remembered;
        world.accounts = {{QStringLiteral("op"), false}};
        if (rootExists) world.accounts.append({QStringLiteral("root"), true});
        GateController controller(world.inputs());
        // Checked before std::get, which throws when the variant holds another alternative. It
        // also shows that a decision exists before any refresh.
        QVERIFY(std::holds_alternative<GateStatus>(controller.state()));
        QCOMPARE(choosePage(std::get<GateStatus>(controller.state())), page);
    }

    // A remembered login leads in only when it proves itself for its account; once the service is
    // ready, one that does not is refused (and forgotten) with its reason, at the decision that
    // finds it.
    void rememberedLoginThatDoesNotProveItselfIsRefused_data() {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<bool>("proven");
        QTest::addColumn<GatePage>("page");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("proven") << true << "op" << true << GatePage::MainShell << QString();
        QTest::newRow("forged or stale") << true << "op" << false << GatePage::Login
                                         << "op: it does not match the account's current password";
        QTest::newRow("no such account") << true << "ghost" << true << GatePage::Login << "ghost: no account has that name";
        // With the service not ready the proof is not held against the login: no refusal is
        // recorded and the name is still remembered afterwards.
        QTest::newRow("service not ready: kept for later") << false << "op" << false << GatePage::Welcome << QString();
    }
    void rememberedLoginThatDoesNotProveItselfIsRefused() {
        QFETCH(bool, ready);
        QFETCH(QString, remembered);
        QFETCH(bool, proven);
        QFETCH(GatePage, page);
        QFETCH(QString, refusal);
        FakeWorld world;
        world.snapshot = world.session = ready;
        world.remembered = remembered;
        world.proven = proven;
        world.accounts = {{QStringLiteral("op"), false}, {QStringLiteral("root"), true}};
        GateController controller(world.inputs());
        QCOMPARE(choosePage(controller.status()), page);
        // A second decision must change nothing. In the "forged or stale" row the constructor
        // refuses "op" and clears it, so this refresh sees nobody remembered, stays on Login
        // through root, and refusals still holds one entry.
        controller.add(GateRefreshRequested{});
        QCOMPARE(choosePage(controller.status()), page);
        QCOMPARE(world.refusals, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        QCOMPARE(world.remembered.has_value(), refusal.isEmpty());
    }

    void everyRefreshIsEmittedAndReadsTheInputsAgain() {
        FakeWorld world;
        GateController controller(world.inputs());
        QCOMPARE(choosePage(controller.status()), GatePage::Welcome);
        // Attached after construction, so the first decision is not counted and each count below
        // belongs to a refresh.
        QSignalSpy spy(&controller, &GateController::stateChanged);

        controller.add(GateRefreshRequested{});
        QCOMPARE(spy.count(), 1);  // nothing changed, still a new state
        QCOMPARE(choosePage(std::get<GateStatus>(controller.state())), GatePage::Welcome);

        world.snapshot = world.session = true;
        QCOMPARE(choosePage(controller.status()), GatePage::Welcome);  // decided only on refresh
        controller.add(GateRefreshRequested{});
        QCOMPARE(spy.count(), 2);
        // The world is ready but has no accounts and nobody remembered, which leads to SignUp.
        QCOMPARE(choosePage(std::get<GateStatus>(controller.state())), GatePage::SignUp);

        world.accounts = {{QStringLiteral("root"), true}};
        world.remembered = QStringLiteral("root");
        controller.add(GateRefreshRequested{});
        QCOMPARE(choosePage(std::get<GateStatus>(controller.state())), GatePage::MainShell);

        world.remembered.reset();  // logout
        controller.add(GateRefreshRequested{});
        QCOMPARE(choosePage(std::get<GateStatus>(controller.state())), GatePage::Login);
    }

    void busyIsAFlagNotACounter() {
        FakeWorld world;
        world.snapshot = world.session = true;
        GateController controller(world.inputs());
        QWidget root;
        // The busy functions get only a widget, so the controller has to hang below root to be
        // found from button and page.
        controller.setParent(&root);
        QWidget page(&root);
        QWidget button(&page);
        QSignalSpy spy(&controller, &GateController::stateChanged);

        showBusyOverlay(&button);
        showBusyOverlay(&page);
        QVERIFY(controller.busy());
        QVERIFY(std::holds_alternative<BusyState>(controller.state()));
        QVERIFY(std::get<BusyState>(controller.state()).busy);
        // Two shows came before, from different widgets, yet one hide ends the busy state; a
        // counter would still stand at one here.
        hideBusyOverlay(&button);
        QVERIFY(!controller.busy());
        QVERIFY(!std::get<BusyState>(controller.state()).busy);
        // Two shows and one hide each emit a state, the second show included although busy was
        // already true.
        QCOMPARE(spy.count(), 3);
        // The busy states leave the decided status alone.
        QCOMPARE(choosePage(controller.status()), GatePage::SignUp);
        // The controller lives on the stack and is declared before root, so root is destroyed
        // first and would delete it as a child. Detaching it prevents that.
        controller.setParent(nullptr);
    }

    void screensReachTheControllerAboveThem() {
        FakeWorld world;
        QWidget rootA, rootB;
        auto* a = new GateController(world.inputs(), &rootA);
        auto* b = new GateController(world.inputs(), &rootB);  // the most recent one
        QWidget leaf(&rootA);
        QSignalSpy spyA(a, &GateController::stateChanged);
        QSignalSpy spyB(b, &GateController::stateChanged);
        // The leaf sits under rootA, so its own controller answers although b was created later.
        refreshGate(&leaf);
        QCOMPARE(spyA.count(), 1);
        QCOMPARE(spyB.count(), 0);
        // A context without a controller above it falls back to the live one.
        QWidget orphan;
        refreshGate(&orphan);
        QCOMPARE(spyB.count(), 1);
    }
};

KORVANA_TEST(GateControllerTest)
#include "GateControllerTest.moc"
