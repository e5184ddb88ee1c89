// The alarm indicator: counters of unread alarms by type, the sound of the highest new alarm,
// overlapping refreshes, coalesced alarm messages, the indicator kept across the shell's bar
// rebuilds, the sound switch and the flyouts with their read marks.

#include "alarms/ActiveAlarmList.h"
#include "alarms/AlarmIndicator.h"
#include "alarms/AlarmRecordViews.h"
#include "alarms/AlarmSound.h"
#include "core/app/NotificationCenter.h"
#include "core/model/LocalSettingsStore.h"
#include "shell/MainShell.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Toast.h"
#include "tests/alarms/AlarmFixture.h"
#include "tests/alarms/RecordingAudio.h"
#include "tests/core/app/LogCapture.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <deque>
#include <limits>
#include <stdexcept>

using namespace alarmfixture;

namespace {
Json plant() {
    return meterConfig(Json::array({alarmPage(
        "p1", "Feeder", Json::array({rangeRule("r1", band(0, 100), band(10, 90), band(20, 80), band(30, 70))}))}));
}

// What the fake service answers, one reply per fetch, each after its delay; a reply without
// alarms and with fail set throws.
struct Reply {
    QList<ActiveAlarm> alarms;
    int delayMs = 0;
    bool fail = false;
};
struct Script {
    std::deque<Reply> replies;
    QList<ActiveAlarm> standing;  // answered once the replies are used up
    int fetches = 0;
};

QCoro::Task<QList<ActiveAlarm>> answer(Reply reply) {
    if (reply.delayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(reply.delayMs));
    if (reply.fail) throw std::runtime_error("service gone");
    co_return reply.alarms;
}

AlarmIndicatorState::Fetch scripted(Script* script) {
    return [script](qint64) {
        ++script->fetches;
        Reply reply{script->standing};
        if (!script->replies.empty()) {
            reply = script->replies.front();
            script->replies.pop_front();
        }
        return answer(reply);
    };
}

int count(AlarmIndicator& indicator, AlarmType type) { return indicator.counter(type)->count(); }

void postAlarmMessage() { postNotification(notifications::kMainServiceAlarmChanged); }

const qint64 kNow = QDateTime::currentMSecsSinceEpoch();
}  // namespace

class AlarmIndicatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        useDefaultAppConfig();
    }

    void countsUnreadAlarmsByType() {
        ShellFixture fixture(plant());
        Script script;
        script.standing = {connectionAlarm(1, kNow), rangeAlarm("r1", "1", 75, kNow), rangeAlarm("r1", "2", 85, kNow),
                           rangeAlarm("r1", "3", 95, kNow), rangeAlarm("r1", "4", 101, kNow), rangeAlarm("r1", "5", 102, kNow),
                           rangeAlarm("r1", "6", 50, kNow), rangeAlarm("gone", "7", 1e9, kNow)};
        AlarmIndicator indicator(scripted(&script), nullptr);
        QTRY_COMPARE(count(indicator, AlarmType::high), 2);
        QCOMPARE(count(indicator, AlarmType::connection), 1);
        QCOMPARE(count(indicator, AlarmType::info), 1);
        QCOMPARE(count(indicator, AlarmType::low), 1);
        QCOMPARE(count(indicator, AlarmType::mid), 1);
        // A read mark lowers its counter once saved.
        testsupport::awaitTask(localSettingsStore->markAlarmsRead({{QStringLiteral("R\n5"), kNow}}));
        QTRY_COMPARE(count(indicator, AlarmType::high), 1);
    }

    // Alarms dated outside 1970-9999 or holding a value that is not finite are no active alarms:
    // they count nowhere, and each fetch that brings them logs one line.
    void alarmsOutsideTheCalendarCountNowhere() {
        ShellFixture fixture(plant());
        LogCapture log;
        Script script;
        const qint64 least = std::numeric_limits<qint64>::min(), most = std::numeric_limits<qint64>::max();
        script.standing = {connectionAlarm(1, most),
                           connectionAlarm(2, -1),
                           rangeAlarm("r1", "1", 101, least),
                           rangeAlarm("r1", "2", std::numeric_limits<double>::quiet_NaN(), kNow),
                           rangeAlarm("r1", "3", 101, 253'402'300'800'000),  // 10000-01-01
                           usageAlarm("u1", "4", least, 1, kNow, 2),
                           rangeAlarm("r1", "5", 101, kNow),
                           connectionAlarm(6, kNow)};
        AlarmIndicator indicator(scripted(&script), nullptr);
        QTRY_COMPARE(script.fetches, 1);
        QTRY_COMPARE(indicator.state()->alarms().size(), 2);
        QCOMPARE(count(indicator, AlarmType::high), 1);
        QCOMPARE(count(indicator, AlarmType::connection), 1);
        QCOMPARE(log.text().count(u"Skipped 6 active alarms dated outside 1970-9999"_qs), 1);
    }

    // Sounds: the highest type among the alarms the previous fetch lacked, once; nothing for the
    // alarms found at start, for a fetch that brings nothing new, or with the sound off.
    void soundsTheHighestNewAlarmOnce() {
        ShellFixture fixture(plant());
        RecordingAudio audio;
        Script script;
        script.standing = {rangeAlarm("r1", "1", 101, kNow)};
        AlarmIndicator indicator(scripted(&script), nullptr);
        QTRY_COMPARE(script.fetches, 1);
        QTRY_COMPARE(count(indicator, AlarmType::high), 1);

        postAlarmMessage();
        QTRY_COMPARE(script.fetches, 2);
        QCoreApplication::processEvents();
        QCOMPARE(audio.plays(), QStringList{});

        script.standing = {connectionAlarm(9, kNow), rangeAlarm("r1", "2", 75, kNow), rangeAlarm("r1", "1", 101, kNow)};
        postAlarmMessage();
        QTRY_COMPARE(audio.plays(), QStringList{"asset:sounds/info_alarm.mp3@1"});

        // A new alarm whose rule is gone has no type: nothing plays.
        script.standing.prepend(rangeAlarm("gone", "3", 1e9, kNow));
        postAlarmMessage();
        QTRY_COMPARE(script.fetches, 4);
        QCoreApplication::processEvents();
        QCOMPARE(audio.plays().size(), 1);

        // Switched off: the counters follow, nothing plays, and switching on replays nothing.
        testsupport::awaitTask(localSettingsStore->setAlarmSoundEnabled(false));
        script.standing.prepend(rangeAlarm("r1", "4", 150, kNow));
        postAlarmMessage();
        QTRY_COMPARE(count(indicator, AlarmType::high), 2);
        testsupport::awaitTask(localSettingsStore->setAlarmSoundEnabled(true));
        QCoreApplication::processEvents();
        QCOMPARE(audio.plays().size(), 1);
    }

    // The set-up refresh and an alarm message's overlap: the set-up reply comes last and is
    // dropped, so the list stays the newer one and no alarm sounds twice.
    void overtakenRefreshIsDropped() {
        ShellFixture fixture(plant());
        RecordingAudio audio;
        Script script;
        const QList<ActiveAlarm> older{rangeAlarm("r1", "1", 101, kNow)};
        const QList<ActiveAlarm> newer{rangeAlarm("r1", "2", 95, kNow), rangeAlarm("r1", "1", 101, kNow)};
        script.replies = {Reply{older, 300}, Reply{newer, 0}};
        script.standing = newer;
        AlarmIndicator indicator(scripted(&script), nullptr);
        postAlarmMessage();
        QTRY_COMPARE(audio.plays(), QStringList{"asset:sounds/high_alarm.mp3@1"});
        QTest::qWait(450);  // the older reply has arrived by now
        QCOMPARE(indicator.state()->alarms().size(), qsizetype(2));
        QCOMPARE(count(indicator, AlarmType::mid), 1);
        QCOMPARE(audio.plays().size(), 1);
        QCOMPARE(script.fetches, 2);
    }

    // A burst of alarm messages while a read is in flight costs one more read, started when the
    // first ends, so the state after the burst is what the counters show; a second burst later
    // again costs two reads.
    void burstOfMessagesIsCoalesced() {
        ShellFixture fixture(plant());
        RecordingAudio audio;
        Script script;
        script.standing = {connectionAlarm(1, kNow)};
        AlarmIndicator indicator(scripted(&script), nullptr);
        QTRY_COMPARE(count(indicator, AlarmType::connection), 1);
        QCOMPARE(script.fetches, 1);
        for (int burst = 1; burst <= 2; ++burst) {
            script.replies = {Reply{script.standing, 100}};
            for (int i = 0; i < 1000; ++i) {
                postAlarmMessage();
                // The alarm of the burst's last message is there only after the read in flight began.
                if (i == 0) script.standing.prepend(rangeAlarm("r1", burst == 1 ? "1" : "2", 101, kNow));
            }
            QTRY_COMPARE(count(indicator, AlarmType::high), burst);
            QTest::qWait(150);  // nothing more is read
            QCOMPARE(script.fetches, 1 + 2 * burst);
        }
        QCOMPARE(audio.plays(), (QStringList{"asset:sounds/high_alarm.mp3@1", "asset:sounds/high_alarm.mp3@1"}));
    }

    // In the main shell the indicator outlives the bar's rebuilds: moving between pages and
    // switching the configuration mode neither reads again nor empties the counters while the
    // service fails every read.
    void shellKeepsTheIndicatorAcrossBarRebuilds() {
        ShellFixture fixture(plant());
        fixture.login(QStringLiteral("root"));
        Script script;
        script.standing = {connectionAlarm(1, kNow), rangeAlarm("r1", "1", 101, kNow)};
        setAlarmIndicatorFactory([&script](QWidget* parent) -> QWidget* { return new AlarmIndicator(scripted(&script), parent); });
        const auto restore = qScopeGuard([] {
            setAlarmIndicatorFactory([](QWidget* parent) -> QWidget* { return new AlarmIndicator(parent); });
        });
        MainShell shell;
        auto indicator = [&shell] { return shell.findChild<AlarmIndicator*>(); };
        QTRY_COMPARE(count(*indicator(), AlarmType::high), 1);
        script.replies = {Reply{{}, 0, true}, Reply{{}, 0, true}, Reply{{}, 0, true}, Reply{{}, 0, true}};
        for (const FeatureType kind : {FeatureType::trend, FeatureType::alarm, FeatureType::alarm, FeatureType::dashboard}) {
            shell.selectKind(kind);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(shell.findChildren<AlarmIndicator*>().size(), qsizetype(1));
            QCOMPARE(count(*indicator(), AlarmType::high), 1);
            QCOMPARE(count(*indicator(), AlarmType::connection), 1);
        }
        shell.setConfigurationMode(true);
        QCoreApplication::processEvents();
        QCOMPARE(count(*indicator(), AlarmType::high), 1);
        QCOMPARE(script.fetches, 1);
        // An alarm message while the service fails: the list stays.
        postAlarmMessage();
        QTRY_COMPARE(script.fetches, 2);
        QCoreApplication::processEvents();
        QCOMPARE(count(*indicator(), AlarmType::connection), 1);
    }

    void failedRefreshKeepsTheListAndLogs() {
        ShellFixture fixture(plant());
        LogCapture log;
        Script script;
        script.standing = {connectionAlarm(1, kNow)};
        AlarmIndicator indicator(scripted(&script), nullptr);
        QTRY_COMPARE(count(indicator, AlarmType::connection), 1);
        script.replies = {Reply{{}, 0, true}};
        postAlarmMessage();
        QTRY_VERIFY(log.text().contains(QStringLiteral("Active alarm refresh error: service gone")));
        QCOMPARE(count(indicator, AlarmType::connection), 1);
    }

    void soundPathsAndVolumes_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<std::optional<int>>("volume");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("played");
        // The stored name comes from a preferences file anyone with the user's rights can write:
        // only a plain file of the sounds folder plays, any other name is refused with a log line.
        QTest::addColumn<bool>("refused");
        QTest::newRow("built-in, no volume") << int(AlarmType::mid) << std::optional<int>() << QString()
                                             << "asset:sounds/mid_alarm.wav@1" << false;
        QTest::newRow("loud volume is clamped") << int(AlarmType::connection) << std::optional<int>(150) << QString()
                                                << "asset:sounds/connection_alarm.mp3@1" << false;
        QTest::newRow("half volume") << int(AlarmType::low) << std::optional<int>(50) << QString()
                                     << "asset:sounds/low_alarm.mp3@0.5" << false;
        QTest::newRow("removed custom sound falls back") << int(AlarmType::high) << std::optional<int>(20)
                                                         << "gone.wav" << "asset:sounds/high_alarm.mp3@0.2" << false;
        QTest::newRow("custom sound") << int(AlarmType::info) << std::optional<int>(100) << "bell.wav" << "file:@1" << false;
        QTest::newRow("oversized custom sound falls back") << int(AlarmType::low) << std::optional<int>() << "huge.wav"
                                                           << "asset:sounds/low_alarm.mp3@1" << false;
        for (const char* name : {"../../../../etc/passwd", "../outside.wav", "/etc/passwd", "..\\outside.wav", "C:outside.wav",
                                 "..", "bell.wav\n", "link.wav"})
            QTest::newRow(qPrintable(QStringLiteral("refused name %1").arg(QString::fromLatin1(name).replace(u'\n', QStringLiteral("\\n")))))
                << int(AlarmType::high) << std::optional<int>(100) << QString::fromLatin1(name)
                << "asset:sounds/high_alarm.mp3@1" << true;
    }
    void soundPathsAndVolumes() {
        QFETCH(int, type);
        QFETCH(std::optional<int>, volume);
        QFETCH(QString, sound);
        QFETCH(QString, played);
        QFETCH(bool, refused);
        ShellFixture fixture(plant());
        RecordingAudio audio;
        LogCapture log;
        const QString folder = localSettingsStore->sounds().folder();
        localSettingsStore->sounds().ensureFolder();
        QFile bell(folder + QStringLiteral("/bell.wav"));
        QVERIFY(bell.open(QIODevice::WriteOnly));
        bell.close();
        QFile huge(folder + QStringLiteral("/huge.wav"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(SoundFileStore::kMaxFileBytes + 1));  // sparse
        huge.close();
        QFile outside(folder + QStringLiteral("/../outside.wav"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();
        QVERIFY(QFile::link(outside.fileName(), folder + QStringLiteral("/link.wav")));
        AlarmIndicatorState state([](qint64) { return answer(Reply{}); }, nullptr);
        AlarmSoundSetting setting{AlarmType(type), volume, sound.isEmpty() ? std::nullopt : std::optional<QString>(sound)};
        state.playAlarmSound(setting);
        const QString expected = played == u"file:@1" ? QStringLiteral("file:%1/bell.wav@1").arg(folder) : played;
        QCOMPARE(audio.plays(), QStringList{expected});
        const QString path = alarmSoundPath(setting, folder);
        QVERIFY(log.text().contains(QStringLiteral("Playing alarm sound: %1 at volume %2")
                                        .arg(path)
                                        .arg(effectiveAlarmVolume(setting))));
        QCOMPARE(log.text().contains(QStringLiteral("Stored sound name \"%1\" is not a file of the sounds folder: the "
                                                   "built-in sound is used")
                                        .arg(sound)),
                 refused);
        if (sound == u"huge.wav")
            QVERIFY2(log.text().contains(QStringLiteral("huge.wav of %1 bytes is over the limit of %2 bytes")
                                             .arg(SoundFileStore::kMaxFileBytes + 1)
                                             .arg(SoundFileStore::kMaxFileBytes)),
                     qPrintable(log.text()));
    }

    void missingSoundFileIsLoggedOnly() {
        ShellFixture fixture(plant());
        LogCapture log;
        AlarmIndicatorState state([](qint64) { return answer(Reply{}); }, nullptr);
        state.playAlarmSound(AlarmSoundSetting::of(AlarmType::info));  // no audio player registered
        QVERIFY(log.text().contains(QStringLiteral("Error playing alarm sound: ")));
    }

    // The player fails after the sound was handed over (no audio server, a file it cannot
    // decode): the failure reaches the log as the sound's error, for every sound of the player.
    void playerFailureAfterStartIsLogged() {
        ShellFixture fixture(plant());
        RecordingAudio audio;
        LogCapture log;
        AlarmIndicatorState state([](qint64) { return answer(Reply{}); }, nullptr);
        state.playAlarmSound(AlarmSoundSetting::of(AlarmType::high));
        QCOMPARE(audio.plays(), QStringList{"asset:sounds/high_alarm.mp3@1"});
        QVERIFY(log.text().contains(QStringLiteral("Playing alarm sound: assets/sounds/high_alarm.mp3")));
        QVERIFY(!log.text().contains(QStringLiteral("Error playing alarm sound")));
        QVERIFY(audio.failLastSound(QStringLiteral("Failed to connect: Connection refused")));
        QVERIFY(log.text().contains(QStringLiteral("Error playing alarm sound: Failed to connect: Connection refused")));
        state.playAlarmSound(AlarmSoundSetting::of(AlarmType::low));
        QVERIFY(audio.failLastSound(QStringLiteral("Could not decode")));
        QVERIFY(log.text().contains(QStringLiteral("Error playing alarm sound: Could not decode")));
    }

    // The audio stack exists while a sound plays: made for the first sound, released once it
    // ended or failed, made again for the next; a sound begun before the release of the one
    // before keeps its own player.
    void audioStackLivesWhileASoundPlays() {
        ShellFixture fixture(plant());
        RecordingAudio audio;
        AlarmIndicatorState state([](qint64) { return answer(Reply{}); }, nullptr);
        QCOMPARE(audio.livePlayers(), 0);
        state.playAlarmSound(AlarmSoundSetting::of(AlarmType::high));
        QCOMPARE(audio.livePlayers(), 1);
        QVERIFY(audio.completeLastSound());
        QTRY_COMPARE(audio.livePlayers(), 0);

        state.playAlarmSound(AlarmSoundSetting::of(AlarmType::low));
        QCOMPARE(audio.livePlayers(), 1);
        QVERIFY(audio.failLastSound(QStringLiteral("Could not decode")));
        QTRY_COMPARE(audio.livePlayers(), 0);

        state.playAlarmSound(AlarmSoundSetting::of(AlarmType::mid));
        QVERIFY(audio.completeLastSound());
        state.playAlarmSound(AlarmSoundSetting::of(AlarmType::info));  // before the release's turn
        QCoreApplication::processEvents();
        QCOMPARE(audio.livePlayers(), 1);
        QCOMPARE(audio.plays().last(), QStringLiteral("asset:sounds/info_alarm.mp3@1"));
        QVERIFY(audio.completeLastSound());
        QTRY_COMPARE(audio.livePlayers(), 0);
    }

    void soundSwitchFlipsTheStoredFlag() {
        ShellFixture fixture(plant());
        Script script;
        AlarmIndicator indicator(scripted(&script), nullptr);
        indicator.resize(320, 32);
        indicator.show();
        QVERIFY(localSettingsStore->isAlarmSoundEnabled());
        QTest::mouseClick(indicator.soundSwitch(), Qt::LeftButton);
        QTRY_VERIFY(!localSettingsStore->isAlarmSoundEnabled());
        QCOMPARE(indicator.soundSwitch()->property("soundOn"), QVariant(false));
        QTest::mouseClick(indicator.soundSwitch(), Qt::LeftButton);
        QTRY_VERIFY(localSettingsStore->isAlarmSoundEnabled());
    }

    // A counter's flyout lists its unread alarms; a tap on a dot or a row marks one read, "Read
    // all" the flyout's alarms only.
    void flyoutMarksAlarmsRead() {
        ShellFixture fixture(plant());
        Script script;
        script.standing = {rangeAlarm("r1", "1", 101, kNow - 1), rangeAlarm("r1", "2", 102, kNow - 2),
                           rangeAlarm("r1", "3", 103, kNow - 3), rangeAlarm("r1", "4", 95, kNow - 4)};
        AlarmIndicator indicator(scripted(&script), nullptr);
        indicator.resize(320, 32);
        indicator.show();
        QTRY_COMPARE(count(indicator, AlarmType::high), 3);

        QTest::mouseClick(indicator.counter(AlarmType::high), Qt::LeftButton);
        QTRY_VERIFY(indicator.openList());
        ActiveAlarmList* list = indicator.openList();
        QCOMPARE(list->rows().size(), qsizetype(3));
        QCOMPARE(list->unreadDots().size(), qsizetype(3));
        QTest::mouseClick(list->unreadDots().first(), Qt::LeftButton);
        QTRY_COMPARE(count(indicator, AlarmType::high), 2);
        QTRY_COMPARE(list->unreadDots().size(), qsizetype(2));
        QTest::mouseClick(list->rows().last(), Qt::LeftButton);
        QTRY_COMPARE(count(indicator, AlarmType::high), 1);
        QTest::mouseClick(list->readAllButton(), Qt::LeftButton);
        QTRY_COMPARE(count(indicator, AlarmType::high), 0);
        QCOMPARE(count(indicator, AlarmType::mid), 1);  // another flyout's alarm stays unread
        QTRY_COMPARE(list->unreadDots().size(), qsizetype(0));

        QTest::mouseClick(indicator.counter(AlarmType::info), Qt::LeftButton);
        QTRY_VERIFY(!indicator.openList());
        auto* empty = QApplication::activePopupWidget() ? QApplication::activePopupWidget()->findChild<QLabel*>(
                                                              QStringLiteral("alarmFlyoutEmpty"))
                                                        : nullptr;
        QVERIFY(empty);
        QCOMPARE(empty->text(), QStringLiteral("No information alarm"));
    }
};

KORVANA_TEST(AlarmIndicatorTest)
#include "AlarmIndicatorTest.moc"
