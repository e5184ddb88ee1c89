// A flood of alarm messages on the main socket against the alarm indicator: the peer pushes
// 10,000 {"type": "alarm"} messages as fast as it can; the indicator must read the active alarms
// at most three times (the set-up read, the one in flight, one after it), and the process must
// not keep what the burst cost. The baseline is one alarm message in the same run: the figures
// print the burst's CPU time against it.

#include "alarms/AlarmIndicator.h"
#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/KeyValueStore.h"
#include "core/app/NotificationCenter.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/service/ServiceListener.h"
#include "tests/support/PeerClient.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kMessages = 10'000;
constexpr int kMaxReads = 3;
constexpr double kMaxGrowthMb = 20;

using testsupport::processCpuSeconds;
using testsupport::residentMemoryMb;
}  // namespace

class AlarmFloodBench : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;
    std::unique_ptr<KeyValueStore> m_preferences;
    std::unique_ptr<ListenMainService> m_listener;
    // Alarm notifications seen by this test's own observer. It is set back to zero before the
    // burst, because settle() waits for an exact number.
    int m_received = 0;

    // Counts in the peer's request log, so it covers the reads since that log was last cleared.
    int activeAlarmReads() {
        int reads = 0;
        for (const Json& entry : m_peer->requests(QStringLiteral("main")))
            if (entry["path"] == "/alarm/active") ++reads;
        return reads;
    }
    // Waits until the client has taken in `messages` alarm messages and its reads have settled.
    void settle(int messages) {
        QTRY_COMPARE_WITH_TIMEOUT(m_received, messages, 60000);
        // Starting at -1 makes the loop run at least once. It ends when a pause of 300 ms brings
        // no new read: counts of 2, 3 and 3 take two pauses. qWait keeps the event loop running,
        // so a read in flight can finish meanwhile.
        int reads = -1;
        while (reads != activeAlarmReads()) {
            reads = activeAlarmReads();
            QTest::qWait(300);
        }
    }

private Q_SLOTS:
    // The peer comes first because the account and the alarms are stored in it. The listener
    // starts last, and the wait for its connection ensures that a later push meets an open socket.
    void initTestCase() {
        m_peer = testsupport::startPeerClient(m_dir.path());
        QVERIFY(m_peer);
        testsupport::storeAccounts(*m_peer, Json::array({testsupport::account("r", "root", "root")}));
        m_preferences = std::make_unique<QSettingsKeyValueStore>(m_dir.path() + QStringLiteral("/preferences.ini"));
        testsupport::installLocalSettings(m_dir.path(), m_preferences.get(), QStringLiteral("root"));
        testsupport::installConfigRepository();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Stores 200 active alarms one minute apart, beginning 200 minutes ago, so the indicator
        // has something to read.
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "active"}, {"count", 200}, {"start", now - 200 * 60'000}, {"step", 60'000}});
        m_listener = std::make_unique<ListenMainService>();
        m_listener->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_listener->isConnected(), 10000);
        // Observes beside the indicator, so the count shows how many messages arrived, however few
        // reads they led to.
        NotificationCenter::instance().addObserver(notifications::kMainServiceAlarmChanged, this, QByteArrayLiteral("count"),
                                                   [this](QVariant) { ++m_received; });
    }
    // The observer goes first, as its callback captures this object and the notification center
    // outlives it. The peer goes last, after the parts that talk to it.
    void cleanupTestCase() {
        NotificationCenter::instance().removeObservers(this);
        m_listener.reset();
        destroyGlobalForTests(configRepository);
        destroyGlobalForTests(localSettingsStore);
        m_peer.reset();
    }

    void floodOfAlarmMessages() {
        AlarmIndicator indicator;
        QTRY_VERIFY_WITH_TIMEOUT(!indicator.state()->alarms().isEmpty(), 10000);
        // Empties the log once the set-up read is done; otherwise the baseline would show more
        // than its one read.
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));

        // Baseline: one message.
        const double baselineCpu0 = processCpuSeconds();
        m_peer->control("POST", QStringLiteral("/_control/sockets/push"), Json{{"service", "main"}, {"type", "alarm"}});
        settle(1);
        const double baselineCpu = processCpuSeconds() - baselineCpu0;
        const int baselineReads = activeAlarmReads();
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
        // Without this the burst would end at 10,001, past the exact number settle() waits for.
        m_received = 0;

        const double rssBefore = residentMemoryMb();
        const double cpu0 = processCpuSeconds();
        // One request makes the peer send the whole burst, so the test spends no time on a request
        // per message.
        m_peer->control("POST", QStringLiteral("/_control/sockets/push"),
                        Json{{"service", "main"}, {"type", "alarm"}, {"repeat", kMessages}});
        settle(kMessages);
        // Includes the polling in settle(), as the baseline figure does.
        const double cpu = processCpuSeconds() - cpu0;
        const int reads = activeAlarmReads();
        const double rssAfter = residentMemoryMb();

        qInfo().noquote() << QStringLiteral("alarm flood: %1 messages, %2 reads of /alarm/active, CPU %3 s; RSS %4 MB before, "
                                            "%5 MB after (growth %6 MB)")
                                 .arg(kMessages)
                                 .arg(reads)
                                 .arg(cpu, 0, 'f', 3)
                                 .arg(rssBefore, 0, 'f', 1)
                                 .arg(rssAfter, 0, 'f', 1)
                                 .arg(rssAfter - rssBefore, 0, 'f', 1);
        // The ratio is printed as 0 when the baseline used no measurable CPU time, which avoids a
        // division by zero.
        qInfo().noquote() << QStringLiteral("baseline (one message): %1 read(s), CPU %2 s; flood/baseline CPU %3")
                                 .arg(baselineReads)
                                 .arg(baselineCpu, 0, 'f', 3)
                                 .arg(baselineCpu > 0 ? cpu / baselineCpu : 0, 0, 'f', 1);
        QCOMPARE(baselineReads, 1);
        // The lower bound matters as well: an indicator that ignored the burst would make no read
        // and must not pass.
        QVERIFY2(reads >= 1 && reads <= kMaxReads, qPrintable(QStringLiteral("%1 reads").arg(reads)));
        // Limits growth only; a process that shrank gives a negative difference and passes.
        QVERIFY2(rssAfter - rssBefore <= kMaxGrowthMb,
                 qPrintable(QStringLiteral("RSS grew by %1 MB").arg(rssAfter - rssBefore, 0, 'f', 1)));
    }
};

KORVANA_TEST(AlarmFloodBench)
#include "AlarmFloodBench.moc"
