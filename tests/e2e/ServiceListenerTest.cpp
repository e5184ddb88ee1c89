// The WebSocket listeners and the pollers against the peer: identification, reconnection,
// status posts, messages, and the pollers' cycles.

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/Log.h"
#include "core/app/NotificationCenter.h"
#include "core/model/ConfigRepository.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/ServiceListener.h"
#include "core/service/ServicePollers.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/LogFolder.h"
#include "tests/support/PeerClient.h"
#include "tests/support/PostRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <qcoro/qcorotimer.h>

#include <chrono>

using testsupport::PostRecorder;

namespace {
// A clock that moves only when the test moves it, and the one-shot timer of a poller on it.
class FakeCycleClock {
public:
    class Timer : public CycleTimer {
    public:
        explicit Timer(FakeCycleClock& clock) : m_clock(clock) {}
        void start(std::chrono::milliseconds delay, std::function<void()> callback) override {
            m_clock.m_due = m_clock.m_now + delay;
            m_clock.m_lastDelay = delay;
            m_clock.m_callback = std::move(callback);
        }
        void stop() override { m_clock.m_callback = {}; }

    private:
        FakeCycleClock& m_clock;
    };

    std::unique_ptr<CycleTimer> timer() { return std::make_unique<Timer>(*this); }
    bool armed() const { return bool(m_callback); }
    std::chrono::milliseconds lastDelay() const { return m_lastDelay; }
    // Moves the clock on, running the timer each time it comes due.
    void advance(std::chrono::milliseconds step) {
        const std::chrono::milliseconds end = m_now + step;
        while (m_callback && m_due <= end) {
            m_now = m_due;
            const std::function<void()> callback = std::exchange(m_callback, {});
            callback();
        }
        m_now = end;
    }

private:
    std::chrono::milliseconds m_now{0};
    std::chrono::milliseconds m_due{0};
    std::chrono::milliseconds m_lastDelay{0};
    std::function<void()> m_callback;
};

int countPaths(const Json& requests, const char* path) {
    int n = 0;
    for (const Json& entry : requests) n += entry["path"] == path ? 1 : 0;
    return n;
}
}  // namespace

namespace {
QCoro::Task<void> slowRefresh(int* started, int* finished) {
    ++*started;
    co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    ++*finished;
}
}  // namespace

class ServiceListenerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;

    Json sockets(const char* service) { return m_peer->control("GET", QStringLiteral("/_control/sockets"))[service]; }
    void push(const char* service, const Json& type, const Json& data) {
        m_peer->control("POST", QStringLiteral("/_control/sockets/push"), Json{{"service", service}, {"type", type}, {"data", data}});
    }

private Q_SLOTS:
    void init() {
        const QString folder = m_dir.path() + u'/' + QString::fromLatin1(QTest::currentTestFunction());
        QDir().mkpath(folder);
        m_peer = testsupport::startPeerClient(folder);
        QVERIFY(m_peer);
        destroyGlobalForTests(configRepository);
        configRepository.set(new ConfigRepository());
        destroyGlobalForTests(remoteConfigStore);
        remoteConfigStore.set(new RemoteConfigStore());
    }
    void cleanup() { m_peer.reset(); }

    // Connects, identifies with a signed message, reloads the configuration and posts true;
    // after the service closes the socket: one false, then 1 s later a fresh identification,
    // a reload and true again.
    void mainListenerReconnectsAfterClose() {
        PostRecorder status(notifications::kMainServiceStatusChanged);
        ListenMainService listener;
        listener.start();
        listener.start();  // a second start does nothing
        QTRY_COMPARE_WITH_TIMEOUT(status.posts.size(), 1, 5000);
        QCOMPARE(status.posts[0], QVariant(true));
        QVERIFY(listener.isConnected());
        QTRY_COMPARE_WITH_TIMEOUT(configRepository->version(), std::optional<QString>(QStringLiteral("1")), 5000);
        // The client counts itself connected once its identification is sent; the service
        // records it when it has read it.
        QTRY_COMPARE_WITH_TIMEOUT(sockets("main")["identifications"].size(), size_t(1), 5000);
        const Json first = sockets("main")["identifications"];
        QCOMPARE(first.size(), size_t(1));
        QCOMPARE(first[0]["ok"], Json(true));

        m_peer->control("POST", QStringLiteral("/_control/config"), Json{{"changes", {{"setting", {{"title", "Moved"}}}}}});
        const qint64 closedAt = QDateTime::currentMSecsSinceEpoch();
        m_peer->control("POST", QStringLiteral("/_control/sockets/close"), Json{{"service", "main"}});
        QTRY_COMPARE_WITH_TIMEOUT(status.posts.size(), 2, 3000);
        QCOMPARE(status.posts[1], QVariant(false));
        QTRY_COMPARE_WITH_TIMEOUT(status.posts.size(), 3, 5000);
        QCOMPARE(status.posts[2], QVariant(true));
        QVERIFY(QDateTime::currentMSecsSinceEpoch() - closedAt >= 900);  // the reconnect waits a second
        QTRY_COMPARE_WITH_TIMEOUT(sockets("main")["identifications"].size(), size_t(2), 5000);
        const Json again = sockets("main")["identifications"];
        QCOMPARE(again.size(), size_t(2));
        QCOMPARE(again[1]["ok"], Json(true));
        QVERIFY(again[1]["timestamp"].get<qint64>() > first[0]["timestamp"].get<qint64>());
        QVERIFY(again[1]["signature"] != first[0]["signature"]);
        QTRY_COMPARE_WITH_TIMEOUT(configRepository->version(), std::optional<QString>(QStringLiteral("2")), 5000);
        QCOMPARE(configRepository->appTitle(), std::optional<QString>(QStringLiteral("Moved")));
    }

    // A crashed service breaks the stream with an error and an end of stream; the loss is
    // posted once, and each later failed attempt once, about a second apart.
    void lossIsPostedOnce() {
        PostRecorder status(notifications::kMainServiceStatusChanged);
        ListenMainService listener;
        listener.start();
        QTRY_COMPARE_WITH_TIMEOUT(status.posts.size(), 1, 5000);
        m_peer->kill();
        QTRY_COMPARE_WITH_TIMEOUT(status.posts.size(), 2, 3000);
        QTest::qWait(700);  // before the reconnect timer: nothing more may arrive
        QCOMPARE(status.posts.size(), 2);
        QCOMPARE(status.posts[1], QVariant(false));
        QTRY_VERIFY_WITH_TIMEOUT(status.posts.size() >= 3, 5000);  // refused attempts, a second apart
        for (qsizetype i = 1; i < status.posts.size(); ++i) QCOMPARE(status.posts[i], QVariant(false));
    }

    // Both reports of one loss reach the listener: the status is posted once.
    void errorAndEndOfStreamPostOnce() {
        PostRecorder status(notifications::kMainServiceStatusChanged);
        ListenMainService listener;
        listener.start();
        QTRY_COMPARE_WITH_TIMEOUT(status.posts.size(), 1, 5000);
        QWebSocket* socket = listener.findChild<QWebSocket*>();
        QVERIFY(socket);
        socket->error(QAbstractSocket::RemoteHostClosedError);
        socket->disconnected();
        QTRY_COMPARE_WITH_TIMEOUT(status.posts.size(), 2, 2000);
        QTest::qWait(300);
        QCOMPARE(status.posts.size(), 2);
        QCOMPARE(status.posts[1], QVariant(false));
        QTRY_COMPARE_WITH_TIMEOUT(status.posts.size(), 3, 5000);  // reconnected
        QCOMPARE(status.posts[2], QVariant(true));
    }

    void refusedConnectionIsLoggedAsSuch() {
        QTemporaryDir logs;
        initLogger(logs.path());
        m_peer->stop();
        ListenMainService listener;
        listener.start();
        QTest::qWait(1500);
        resetLoggerForTests();
        const QString logText = testsupport::logFolderText(logs.path());
        QVERIFY2(logText.count(QStringLiteral("ListenMainService the remote computer refused the network connection (ws://127.0.0.1:%1)")
                                   .arg(m_peer->mainWsPort)) >= 1,
                 qPrintable(logText));
    }

    // A restarted service writes a new session file. Its first identifications, signed with the
    // keys read at start, are refused while the file is not written yet; once it is, the next
    // refusal reads it again and the listener identifies with the new keys.
    void identifiesWithTheNewSessionOfARestartedService() {
        QTemporaryDir logs;
        initLogger(logs.path());
        ListenMainService listener;
        listener.start();
        QTRY_VERIFY_WITH_TIMEOUT(listener.isConnected(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sockets("main")["identifications"].size(), size_t(1), 3000);

        m_peer->control("POST", QStringLiteral("/_control/session"),
                        Json{{"service", "main"}, {"action", "renew"}, {"writeFile", false}});
        QTRY_VERIFY_WITH_TIMEOUT(sockets("main")["identifications"].size() >= 3, 6000);
        const Json refused = sockets("main")["identifications"];
        for (size_t i = 1; i < refused.size(); ++i) QCOMPARE(refused[i]["ok"], Json(false));

        m_peer->control("POST", QStringLiteral("/_control/session"), Json{{"service", "main"}});
        QTRY_COMPARE_WITH_TIMEOUT(sockets("main")["identifications"].back()["ok"], Json(true), 6000);
        QTRY_COMPARE_WITH_TIMEOUT(sockets("main")["open"], Json(1), 3000);
        QVERIFY(listener.isConnected());
        resetLoggerForTests();
        QVERIFY(testsupport::logFolderText(logs.path()).contains(QStringLiteral("/data/key.dat changed: read again")));
    }

    void waitsForTheSessionFile() {
        m_peer->control("POST", QStringLiteral("/_control/session"), Json{{"service", "gateway"}, {"action", "remove"}});
        PostRecorder refreshed(notifications::kGatewayDataChanged);
        ListenGatewayService listener;
        listener.start();
        QTest::qWait(1500);
        QCOMPARE(sockets("gateway")["connections"], Json(0));
        m_peer->control("POST", QStringLiteral("/_control/session"), Json{{"service", "gateway"}});
        QTRY_VERIFY_WITH_TIMEOUT(listener.isConnected(), 5000);
        // The client counts as connected once it sent its identification; the peer checks it a
        // moment later.
        QTRY_COMPARE_WITH_TIMEOUT(sockets("gateway")["identifications"].size(), size_t(1), 3000);
        QCOMPARE(sockets("gateway")["identifications"][0]["ok"], Json(true));
        // The refresh after connecting ends here, so that it cannot post into the next test.
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.posts.size(), 1, 5000);
    }

    // The sample installation's gateway (scripts/run) tells each identified client it is ready.
    void aGatewayStartedReadySaysOk() {
        const QString folder = m_peer->dataFolder();
        m_peer.reset();  // stops the peer before another starts in its folder
        m_peer = testsupport::startPeerClient(folder, {QStringLiteral("--gateway-status"), QStringLiteral("ok")});
        QVERIFY(m_peer);
        PostRecorder status(notifications::kGatewayStatusChanged);
        PostRecorder changed(notifications::kGatewayDataChanged);
        ListenGatewayService listener;
        listener.start();
        QTRY_COMPARE_WITH_TIMEOUT(status.posts.size(), 1, 5000);
        QCOMPARE(status.posts[0].value<GatewayStatus>(), GatewayStatus::ok);
        // The refresh started on connecting ends here, not in the next test.
        QTRY_COMPARE_WITH_TIMEOUT(changed.posts.size(), 1, 5000);
    }

    // Status messages post only changes; an unknown status is noGateway; "data" refreshes the
    // remote configuration; a malformed message is logged and the socket stays open.
    void gatewayMessages() {
        PostRecorder status(notifications::kGatewayStatusChanged);
        PostRecorder changed(notifications::kGatewayDataChanged);
        ListenGatewayService listener;
        listener.start();
        QTRY_VERIFY_WITH_TIMEOUT(listener.isConnected(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(changed.posts.size(), 1, 5000);  // the refresh after connecting
        QCOMPARE(remoteConfigStore->version(), std::optional<QString>(QStringLiteral("1")));
        QVERIFY(status.posts.isEmpty());

        push("gateway", "status", "ok");
        push("gateway", "status", "ok");
        push("gateway", "status", "okay");
        push("gateway", "status", "noDomain");
        QTRY_COMPARE_WITH_TIMEOUT(status.posts.size(), 3, 3000);
        QTest::qWait(200);
        QCOMPARE(status.posts.size(), 3);
        QCOMPARE(status.posts[0].value<GatewayStatus>(), GatewayStatus::ok);
        QCOMPARE(status.posts[1].value<GatewayStatus>(), GatewayStatus::noGateway);
        QCOMPARE(status.posts[2].value<GatewayStatus>(), GatewayStatus::noDomain);

        QTemporaryDir logs;
        initLogger(logs.path());
        m_peer->control("POST", QStringLiteral("/_control/sockets/push"), Json{{"service", "gateway"}, {"text", R"({"type": 5})"}});
        m_peer->control("POST", QStringLiteral("/_control/remote"), Json{{"changes", {{"user", Json::array()}}}});
        push("gateway", "data", nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(changed.posts.size(), 2, 5000);
        QCOMPARE(remoteConfigStore->version(), std::optional<QString>(QStringLiteral("2")));
        resetLoggerForTests();
        const QString logText = testsupport::logFolderText(logs.path());
        QVERIFY2(logText.contains(QStringLiteral(R"(ListenGatewayService error parsing message: {"type": 5}, error: )")), qPrintable(logText));
        QVERIFY(listener.isConnected());
        QCOMPARE(sockets("gateway")["open"], Json(1));
    }

    // Refreshes started by messages run one at a time: any number of requests while one runs
    // adds one more run, not one each.
    void refreshesAreCoalesced() {
        ListenGatewayService listener;
        int started = 0;
        int finished = 0;
        listener.setRefresh([&started, &finished] { return slowRefresh(&started, &finished); });
        for (int i = 0; i < 1000; ++i) listener.requestRefresh();
        QCOMPARE(started, 1);
        QVERIFY(listener.isRefreshing());
        QTRY_COMPARE_WITH_TIMEOUT(finished, 2, 3000);
        QTest::qWait(300);
        QCOMPARE(started, 2);
        QVERIFY(!listener.isRefreshing());
        listener.requestRefresh();  // idle again: runs at once
        QCOMPARE(started, 3);
        QTRY_COMPARE_WITH_TIMEOUT(finished, 3, 3000);
    }

    void alarmMessagePostsAlarmChanged() {
        PostRecorder alarms(notifications::kMainServiceAlarmChanged);
        ListenMainService listener;
        listener.start();
        QTRY_VERIFY_WITH_TIMEOUT(listener.isConnected(), 5000);
        push("main", "alarm", Json{{"id", 1}});
        push("main", "other", nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(alarms.posts.size(), 1, 3000);
        QVERIFY(!alarms.posts[0].isValid());
    }

    // A cycle with an unchanged version sends the version request alone and posts nothing; a
    // changed version reloads and posts.
    void mainPollerReloadsOnNewVersion() {
        PostRecorder changed(notifications::kMainServiceDataChangedUnexpected);
        MainServicePoller poller;
        poller.start();  // the first cycle: nothing applied yet, so the version differs
        QTRY_COMPARE_WITH_TIMEOUT(changed.posts.size(), 1, 5000);
        QCOMPARE(configRepository->version(), std::optional<QString>(QStringLiteral("1")));
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
        testsupport::awaitTask(poller.run());
        QCOMPARE(changed.posts.size(), 1);
        const Json quiet = m_peer->requests(QStringLiteral("main"));
        QCOMPARE(quiet.size(), size_t(1));
        QCOMPARE(quiet[0]["path"], Json("/config/version"));

        m_peer->control("POST", QStringLiteral("/_control/config"), Json{{"changes", {{"setting", nullptr}}}});
        testsupport::awaitTask(poller.run());
        QCOMPARE(changed.posts.size(), 2);
        QCOMPARE(configRepository->version(), std::optional<QString>(QStringLiteral("2")));
    }

    // Each poller asks for its service's version at once when started, then once a period
    // (300 s and 30 s) counted from the end of a cycle; a second start changes nothing.
    void pollersRunAtTheirPeriods_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("periodSeconds");
        QTest::newRow("main service") << "main" << 300;
        QTest::newRow("gateway") << "gateway" << 30;
    }
    void pollersRunAtTheirPeriods() {
        QFETCH(QString, service);
        QFETCH(int, periodSeconds);
        using std::chrono::seconds;
        FakeCycleClock clock;
        std::unique_ptr<ServicePoller> poller;
        if (service == u"main") poller = std::make_unique<MainServicePoller>(nullptr, clock.timer());
        else poller = std::make_unique<GatewayServicePoller>(nullptr, clock.timer());
        const auto versionReads = [&] { return countPaths(m_peer->requests(service), "/config/version"); };
        // The first cycle's version read is slow: the next cycle is armed only once it ended.
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"service", service.toStdString()}, {"path", "/config/version"}, {"delayMs", 400}});

        poller->start();
        QTRY_COMPARE_WITH_TIMEOUT(versionReads(), 1, 5000);
        QVERIFY(!clock.armed());
        QTRY_VERIFY_WITH_TIMEOUT(clock.armed(), 5000);
        QCOMPARE(clock.lastDelay(), seconds(periodSeconds));
        poller->start();
        QTest::qWait(100);
        QCOMPARE(versionReads(), 1);

        clock.advance(seconds(periodSeconds - 1));
        QTest::qWait(100);
        QCOMPARE(versionReads(), 1);
        clock.advance(seconds(1));
        QTRY_COMPARE_WITH_TIMEOUT(versionReads(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(clock.armed(), 5000);
        clock.advance(seconds(periodSeconds));
        QTRY_COMPARE_WITH_TIMEOUT(versionReads(), 3, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(clock.armed(), 5000);
        QCOMPARE(clock.lastDelay(), seconds(periodSeconds));
    }

    void gatewayPollerPostsEveryRefresh() {
        PostRecorder changed(notifications::kGatewayDataChanged);
        GatewayServicePoller poller;
        poller.start();
        QTRY_COMPARE_WITH_TIMEOUT(changed.posts.size(), 1, 5000);
        testsupport::awaitTask(poller.run());
        QCOMPARE(changed.posts.size(), 2);  // the same version posts again
        QCOMPARE(countPaths(m_peer->requests(QStringLiteral("gateway")), "/config"), 2);

        m_peer->control("POST", QStringLiteral("/_control/session"), Json{{"service", "gateway"}, {"action", "remove"}});
        destroyGlobalForTests(gatewaySessionFile);  // a client that never read the file
        gatewaySessionFile.set(new ServiceSessionFile(m_peer->dataFolder() + QStringLiteral("/data/gateway_key.dat"),
                                                      QString::fromLatin1(buildsecrets::kGatewaySessionPassphrase)));
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
        testsupport::awaitTask(poller.run());
        QCOMPARE(m_peer->requests(QStringLiteral("gateway")).size(), size_t(0));
        QCOMPARE(changed.posts.size(), 2);
    }
};

KORVANA_TEST(ServiceListenerTest)
#include "ServiceListenerTest.moc"
