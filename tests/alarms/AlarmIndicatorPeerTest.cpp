// The alarm indicator in the main shell's bar against the peer: the active alarms of every kind
// and level, an alarm pushed on the main socket counted and sounded once, a malformed record
// skipped, read marks that lower the counts and survive a restart; and the bar drawn in the
// three languages.

#include "alarms/ActiveAlarmList.h"
#include "alarms/AlarmIndicator.h"
#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/KeyValueStore.h"
#include "core/app/Localization.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "core/service/ServiceListener.h"
#include "shell/MainShell.h"
#include "shell/ui/AppTheme.h"
#include "tests/alarms/RecordingAudio.h"
#include "tests/core/app/LogCapture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PeerClient.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using testsupport::account;
using testsupport::awaitTask;

namespace {
// Readings of the sample rules: the voltage rule's bands and the hourly energy rule's thresholds.
Json rangeAlarmAt(const char* id, double value, qint64 time) {
    // The level is decided by the value alone: the test below expects 270 to count as high and 255
    // as mid.
    return Json{{"configId", "alarm-rule-voltage"}, {"id", id}, {"time", time}, {"deviceId", 1}, {"param", "V"}, {"value", value}};
}
// The readings lie exactly one hour apart and start at 100, so a rise of 20 is sent as 100 to 120,
// which the test below expects to count as info.
Json usageAlarmAt(const char* id, double rise, qint64 to) {
    return Json{{"configId", "alarm-rule-energy"}, {"id", id}, {"deviceId", 1}, {"param", "kWh"},
                {"from", to - 3'600'000},       {"valueFrom", 100.0}, {"to", to}, {"valueTo", 100.0 + rise}};
}
Json connectionAlarmAt(qint64 id, qint64 time) {
    return Json{{"id", id}, {"time", time}, {"deviceId", 1}, {"message", "Device 1 does not answer"}};
}

// Searches the shell's whole child tree and gives null if there is no indicator. count() does not
// check for that, so the first test verifies the indicator before it counts.
AlarmIndicator* indicatorOf(const MainShell& shell) { return shell.findChild<AlarmIndicator*>(); }
int count(const MainShell& shell, AlarmType type) { return indicatorOf(shell)->counter(type)->count(); }
}  // namespace

// The kind column of barScreenshots_data passes through Qt's meta-type system.
Q_DECLARE_METATYPE(KVLocalizations::Kind)

class AlarmIndicatorPeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;
    // The settings store receives a raw pointer to this object, so it is a member that outlives
    // the store's removal in cleanupTestCase.
    std::unique_ptr<KeyValueStore> m_preferences;
    std::unique_ptr<ListenMainService> m_listener;

    // The fixed path is what lets a second settings store find the read marks of the first.
    QString preferencesFile() const { return m_dir.path() + QStringLiteral("/preferences.ini"); }
    // A fresh local settings store over the preferences file, loaded as at start-up.
    void startLocalSettings() {
        m_preferences = std::make_unique<QSettingsKeyValueStore>(preferencesFile());
        testsupport::installLocalSettings(m_dir.path(), m_preferences.get(), QStringLiteral("root"));
    }
    void reload() { testsupport::reloadConfig(*configRepository); }
    // Twelve alarms of the last twelve minutes: connection, range and usage in turn, each kind
    // through high, mid, low and info.
    void setActiveAlarms() {
        // Twelve alarms over three kinds make 4 of each. The 4 range and 4 usage alarms run
        // through four levels, which gives 2 per level: the counts the first test starts from.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "active"}, {"count", 12}, {"start", now - 12 * 60'000}, {"step", 60'000}});
    }
    // The push arrives later over the socket, so callers wait for the counters instead of reading
    // them at once.
    void raise(Json alarms) {
        m_peer->control("POST", QStringLiteral("/_control/alarms"), Json{{"alarms", std::move(alarms)}});
    }

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        m_peer = testsupport::startPeerClient(m_dir.path());
        // A failure here ends initTestCase, and Qt Test then skips the test functions.
        QVERIFY(m_peer);
        testsupport::storeAccounts(*m_peer, Json::array({account("r", "root", "root")}));
        startLocalSettings();
        testsupport::installConfigRepository();
        // Set before any shell exists, so the first shell finds these alarms at start and does not
        // take them for new ones.
        setActiveAlarms();
        m_listener = std::make_unique<ListenMainService>();
        m_listener->start();
        // The tests raise alarms that must arrive as pushes, so they begin once the socket is up.
        QTRY_VERIFY_WITH_TIMEOUT(m_listener->isConnected(), 10000);
    }
    void cleanupTestCase() {
        // The language is global, and the screenshot test leaves it at its last row.
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
        // Taken down in reverse: the listener first, then the globals, and the peer last, so that
        // nothing loses its service while still running.
        m_listener.reset();
        destroyGlobalForTests(configRepository);
        destroyGlobalForTests(localSettingsStore);
        m_peer.reset();
    }

    // One running scenario in which later steps build on earlier counts: high goes 2, 3, 0,
    // connection 4, 5, info 2, 3 and mid 2, 3.
    void pushedAlarmsAreCountedSoundedAndMarkedRead() {
        // Declared before both shells, so it outlives them.
        RecordingAudio audio;
        LogCapture log;
        auto shell = std::make_unique<MainShell>();
        QVERIFY(indicatorOf(*shell));
        // Waiting for one counter is enough: the others are filled from the same list and can be
        // compared directly.
        QTRY_COMPARE_WITH_TIMEOUT(count(*shell, AlarmType::connection), 4, 10000);
        QCOMPARE(count(*shell, AlarmType::high), 2);
        QCOMPARE(count(*shell, AlarmType::mid), 2);
        QCOMPARE(count(*shell, AlarmType::low), 2);
        QCOMPARE(count(*shell, AlarmType::info), 2);
        QCOMPARE(audio.plays(), QStringList{});  // the alarms found at start play nothing

        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        raise(Json::array({rangeAlarmAt("pushed-1", 270, now)}));
        QTRY_COMPARE_WITH_TIMEOUT(count(*shell, AlarmType::high), 3, 10000);
        // An entry is the sound's path, then @ and the volume, 1 being full. Comparing the whole
        // list also shows that the sound played once.
        QTRY_COMPARE_WITH_TIMEOUT(audio.plays(), QStringList{"asset:sounds/high_alarm.mp3@1"}, 5000);

        // The highest new type sounds: a connection alarm and an info alarm play the info sound.
        raise(Json::array({connectionAlarmAt(900, now + 1), usageAlarmAt("pushed-2", 20, now + 2)}));
        QTRY_COMPARE_WITH_TIMEOUT(count(*shell, AlarmType::info), 3, 10000);
        QCOMPARE(count(*shell, AlarmType::connection), 5);
        // Two new alarms add one sound, so the total goes from 1 to 2.
        QTRY_COMPARE_WITH_TIMEOUT(audio.plays().size(), 2, 5000);
        QCOMPARE(audio.plays().last(), QStringLiteral("asset:sounds/info_alarm.mp3@1"));

        // One record that cannot be read is skipped and logged; the others still count.
        Json broken = rangeAlarmAt("broken", 0, now + 3);
        // The other fields stay valid, so the text in place of a number is the sole reason to skip
        // the record.
        broken["value"] = "not a number";
        // Both records travel in one message; mid reaching 3 shows that the bad one does not hold
        // back its neighbour.
        raise(Json::array({broken, rangeAlarmAt("pushed-3", 255, now + 4)}));
        QTRY_COMPARE_WITH_TIMEOUT(count(*shell, AlarmType::mid), 3, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(audio.plays().size(), 3, 5000);
        QCOMPARE(audio.plays().last(), QStringLiteral("asset:sounds/mid_alarm.wav@1"));
        QVERIFY(log.text().contains(QStringLiteral("Skipped an active alarm that cannot be read")));

        // "Read all" in the emergency flyout.
        shell->resize(1600, 900);
        shell->show();
        QTest::mouseClick(indicatorOf(*shell)->counter(AlarmType::high), Qt::LeftButton);
        QTRY_VERIFY(indicatorOf(*shell)->openList());
        // The two alarms found at start and pushed-1.
        QCOMPARE(indicatorOf(*shell)->openList()->rows().size(), qsizetype(3));
        QTest::mouseClick(indicatorOf(*shell)->openList()->readAllButton(), Qt::LeftButton);
        QTRY_COMPARE(count(*shell, AlarmType::high), 0);
        // The mid alarms belong to another flyout and stay unread.
        QCOMPARE(count(*shell, AlarmType::mid), 3);
        // The first shell goes before startLocalSettings replaces the store it works with.
        shell.reset();

        // A restart reads the marks back.
        startLocalSettings();
        MainShell again;
        // The peer still reports the alarms as active. Waiting for mid first proves that the list
        // has loaded; without it, high would be 0 simply because nothing had arrived yet.
        QTRY_COMPARE_WITH_TIMEOUT(count(again, AlarmType::mid), 3, 10000);
        QCOMPARE(count(again, AlarmType::high), 0);
        QCOMPARE(count(again, AlarmType::connection), 5);
    }

    // The title is that of the mid flyout, which the test opens; the suffix keeps the image files
    // of the languages apart.
    void barScreenshots_data() {
        QTest::addColumn<KVLocalizations::Kind>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << KVLocalizations::Kind::En << "en" << "Critical alarm";
        QTest::newRow("vi") << KVLocalizations::Kind::Vi << "vi" << "Báo động nghiêm trọng";
        QTest::newRow("zh_Hant") << KVLocalizations::Kind::ZhHant << "zh_Hant" << "緊急警報";
    }
    void barScreenshots() {
        QFETCH(KVLocalizations::Kind, kind);
        QFETCH(QString, suffix);
        QFETCH(QString, title);
        // Set before the shell is built, so its texts are created in this language.
        setCurrentLanguage(KVLocalizations(kind));
        MainShell shell;
        shell.resize(1600, 900);
        shell.show();
        // The number is left open, because the mid count is 3 after the first test but 2 when this
        // one runs alone.
        QTRY_VERIFY_WITH_TIMEOUT(count(shell, AlarmType::mid) > 0, 10000);
        QWidget* bar = shell.findChild<QWidget*>(QStringLiteral("navigationBar"));
        QVERIFY(bar);
        QVERIFY(testsupport::saveScreenshot(bar, QStringLiteral("alarm-bar-") + suffix));

        QTest::mouseClick(indicatorOf(shell)->counter(AlarmType::mid), Qt::LeftButton);
        QTRY_VERIFY(indicatorOf(shell)->openList());
        ActiveAlarmList* list = indicatorOf(shell)->openList();
        QCOMPARE(list->findChild<QLabel*>(QStringLiteral("alarmListTitle"))->text(), title);
        // The list is a child of the popup; its top-level window is needed to capture the whole
        // flyout.
        QWidget* flyout = list->window();
        // Gives the popup a moment to be laid out and painted before the capture.
        QTest::qWait(50);
        QVERIFY(testsupport::saveScreenshot(flyout, QStringLiteral("alarm-flyout-") + suffix));
        // Closed while the shell is still alive, so no popup is left open for the next row.
        flyout->close();
    }
};

KORVANA_TEST(AlarmIndicatorPeerTest)
#include "AlarmIndicatorPeerTest.moc"
