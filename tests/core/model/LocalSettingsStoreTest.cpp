/*
 * Drives LocalSettingsStore through its whole cycle: text is sealed into a key-value store, read
 * back by initialize, changed through setters that are awaited as tasks, and announced by
 * notifications. Cases about the store's own rules run over a map in memory, where entries can be
 * planted, inspected and refused; cases about files, restarts and damage run over a real QSettings
 * file. Log lines are captured before the store starts, because a bad entry shows up there and not
 * as an exception. Entries planted or read behind the store's back must pass through the same
 * sealing, so the tests use sealStoredText, openStoredText and the decode functions.
 */
#include "core/app/Crypto.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/app/NotificationCenter.h"
#include "core/model/LocalSettingsStore.h"
#include "tests/core/app/LogCapture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using testsupport::readFile;
using testsupport::writeFile;

namespace {
// A preferences store in memory that can be told to refuse writes.
class MemoryKeyValueStore : public KeyValueStore {
public:
    QMap<QString, QString> entries;
    // Tests switch this on midway, so that a store can first take a successful write and then meet
    // a refusal.
    bool refuseWrites = false;

    // An absent key answers nullopt, which keeps it apart from a key that holds empty text.
    std::optional<QString> readText(const QString& key) override {
        if (!entries.contains(key)) return std::nullopt;
        return entries.value(key);
    }
    bool writeText(const QString& key, const QString& text) override {
        if (refuseWrites) return false;
        entries.insert(key, text);
        return true;
    }
    // Removal ignores refuseWrites; only writeText can be refused.
    void remove(const QString& key) override { entries.remove(key); }
};

// Counts the posts of a notification name while it lives.
class PostCounter : public QObject {
    Q_OBJECT
public:
    // Counting starts at construction, so a test creates the counter after its preparing steps to
    // keep their posts out of the number.
    explicit PostCounter(const QString& name) { NotificationCenter::instance().addObserver(name, this, &PostCounter::count); }
    int posts = 0;
    void count() { ++posts; }
};

// Runs the task and answers the DbErrorCode it failed with, if any.
std::optional<DbErrorCode> failureOf(QCoro::Task<>&& task) {
    // Only DbErrorCode is turned into a value. Another exception, such as the SoundFileError of a
    // missing sound file, passes through to the caller, which is why that case has its own try
    // block.
    try {
        testsupport::awaitTask(std::move(task));
    } catch (DbErrorCode code) {
        return code;
    }
    return std::nullopt;
}
}  // namespace

// The sealed local settings: defaults, tolerant reading, refused writes, the language check,
// the alarm read marks and the alarm-sound setters, over memory and over a QSettings file.
class LocalSettingsStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The folder lies in the directory shared by the whole test object, so a sound copied there by
    // one test is still present for the next. Tests that need an untouched folder make their own
    // QTemporaryDir.
    QString soundsFolder() const { return m_dir.filePath(QStringLiteral("data/sounds")); }

private Q_SLOTS:
    void nothingStoredGivesDefaults() {
        MemoryKeyValueStore memory;
        QTemporaryDir dir;
        // Neither a nor b exists in the fresh directory, so the folder can only appear if
        // initialize creates the whole path.
        const QString sounds = dir.filePath(QStringLiteral("a/b/sounds"));
        LocalSettingsStore store(sounds, memory);
        store.initialize();
        QCOMPARE(store.appSetting().language, QStringLiteral("en"));
        QVERIFY(store.isAlarmSoundEnabled());
        QCOMPARE(store.appSetting().activeAlarmDuration, 86400);
        QCOMPARE(store.appSetting().midSetting, AlarmSoundSetting::of(AlarmType::mid));
        QCOMPARE(store.sessionUsername(), std::nullopt);
        QVERIFY(store.readStatus().marks().isEmpty());
        QVERIFY(QDir(sounds).exists());  // created with its missing parents
        // Falling back to defaults writes nothing: the store stays empty until a setter is called.
        QVERIFY(memory.entries.isEmpty());
    }

    void storedSettingsAreReadTolerantly_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("highVolume");  // -1: none
        QTest::newRow("empty object") << QStringLiteral("{}") << true << QStringLiteral("en") << qint64(86400) << -1;
        // A real is cut to its integer part, so 3600.7 is read as 3600 and not rounded to 3601.
        QTest::newRow("fractional duration") << QStringLiteral(R"({"activeAlarmDuration": 3600.7})") << true
                                             << QStringLiteral("en") << qint64(3600) << -1;
        QTest::newRow("null members") << QStringLiteral(R"({"language": null, "midSetting": null, "highSetting": null})")
                                      << true << QStringLiteral("en") << qint64(86400) << -1;
        // The volume is cut in the same way, 80.9 to 80, and the null sound is accepted as no
        // chosen file.
        QTest::newRow("sound setting")
            << QStringLiteral(R"({"language": "vi", "highSetting": {"type": "high", "volume": 80.9, "sound": null}})")
            << true << QStringLiteral("vi") << qint64(86400) << 80;
        QTest::newRow("language not text") << QStringLiteral(R"({"language": 5})") << false << QString() << qint64(0) << -1;
        // One bad sound setting makes the whole entry unreadable; the other members are not
        // rescued from it.
        QTest::newRow("unknown sound type") << QStringLiteral(R"({"lowSetting": {"type": "loud"}})") << false << QString()
                                            << qint64(0) << -1;
        QTest::newRow("sound without type") << QStringLiteral(R"({"lowSetting": {"volume": 3}})") << false << QString()
                                            << qint64(0) << -1;
        QTest::newRow("not an object") << QStringLiteral("[1]") << false << QString() << qint64(0) << -1;
        QTest::newRow("bad JSON") << QStringLiteral("{") << false << QString() << qint64(0) << -1;
    }
    void storedSettingsAreReadTolerantly() {
        QFETCH(QString, json);
        QFETCH(bool, readable);
        MemoryKeyValueStore memory;
        // The text is sealed first, so a row fails or passes by its JSON and not by its sealing.
        memory.entries.insert(QStringLiteral("setting"), sealStoredText(json));
        LogCapture log;
        LocalSettingsStore store(soundsFolder(), memory);
        store.initialize();
        const AppSetting setting = store.appSetting();
        // The settings returned are defaults both for an empty object and for an unreadable entry.
        // Only the cache tells them apart: it is filled for "{}" and stays empty when reading
        // failed.
        QCOMPARE(store.settings().cached().has_value(), readable);
        if (!readable) {
            // Logged and ignored: the defaults apply.
            QCOMPARE(setting, AppSetting{});
            QVERIFY2(log.text().contains(QStringLiteral("initialize setting error: DbErrorCode.invalidData")),
                     qPrintable(log.text()));
            // The remaining columns hold only placeholders in unreadable rows, so they are not
            // compared.
            return;
        }
        QFETCH(QString, language);
        QFETCH(qint64, duration);
        QFETCH(int, highVolume);
        QCOMPARE(setting.language, language);
        QCOMPARE(setting.activeAlarmDuration, duration);
        // No row gives midSetting a value. Absent or null, it becomes the default for its own
        // type.
        QCOMPARE(setting.midSetting, AlarmSoundSetting::of(AlarmType::mid));
        QCOMPARE(setting.highSetting.type, AlarmType::high);
        // The table cannot express "no volume" as a number in range, so -1 is translated back to
        // nullopt here.
        QCOMPARE(setting.highSetting.volume, highVolume < 0 ? std::nullopt : std::optional<int>(highVolume));
        // Tolerated input, such as a null member or a fractional number, is not reported either.
        QCOMPARE(log.text(), QString());
    }

    // Two entries fail for different reasons: one is readable JSON that was never sealed, the
    // other is encrypted with a different passphrase. Both are logged under their own key, so the
    // first failure does not stop the second entry from being examined.
    void unsealedOrForeignEntriesAreIgnored() {
        MemoryKeyValueStore memory;
        memory.entries.insert(QStringLiteral("session"), QStringLiteral(R"({"username": "plain"})"));
        memory.entries.insert(QStringLiteral("active_alarm_read_status"),
                              aesEncryptSalted(QStringLiteral("{}"), QStringLiteral("other passphrase")));
        LogCapture log;
        LocalSettingsStore store(soundsFolder(), memory);
        store.initialize();
        QCOMPARE(store.sessionUsername(), std::nullopt);
        QVERIFY(log.text().contains(QStringLiteral("initialize session error: DbErrorCode.invalidData")));
        QVERIFY(log.text().contains(QStringLiteral("initialize active_alarm_read_status error: DbErrorCode.invalidData")));
    }

    void valuesSurviveARestartSealed() {
        const QString file = m_dir.filePath(QStringLiteral("prefs.ini"));
        {
            // The inner scope ends the first store and its preferences before the file is opened
            // again, which stands in for closing the application.
            QSettingsKeyValueStore prefs(file);
            LocalSettingsStore store(soundsFolder(), prefs);
            store.initialize();
            testsupport::awaitTask(store.saveLoginSession(QStringLiteral("operator"), QStringLiteral("secret")));
            testsupport::awaitTask(store.setAppLanguage(QStringLiteral("zh_Hant")));
            testsupport::awaitTask(store.setAlarmSoundVolume(AlarmType::high, 55));
            // The mark carries the current time because marking drops stale ones; a fixed past
            // date would be gone before the restart.
            testsupport::awaitTask(store.markAlarmsRead({{QStringLiteral("R\nx1"), QDateTime::currentMSecsSinceEpoch()}}));
        }
        // Reading through plain QSettings bypasses the store, so the checks see what really lies
        // in the file.
        QSettings raw(file, QSettings::IniFormat);
        const QString sealed = raw.value(QStringLiteral("setting")).toString();
        QVERIFY(!sealed.contains(QStringLiteral("zh_Hant")));
        // The exact text fixes the stored format: the order of the members, the type written last
        // in each sound setting, and unset volumes and sounds written as null instead of being
        // left out.
        QCOMPARE(openStoredText(sealed),
                 QStringLiteral(R"({"language":"zh_Hant","isAlarmSoundEnabled":true,"activeAlarmDuration":86400,)"
                                R"("connectionSetting":{"volume":null,"sound":null,"type":"connection"},)"
                                R"("infoSetting":{"volume":null,"sound":null,"type":"info"},)"
                                R"("lowSetting":{"volume":null,"sound":null,"type":"low"},)"
                                R"("midSetting":{"volume":null,"sound":null,"type":"mid"},)"
                                R"("highSetting":{"volume":55,"sound":null,"type":"high"}})"));
        // The remembered login holds the name and an HMAC-SHA256 keyed by the password, never the password.
        const QByteArray proof = QMessageAuthenticationCode::hash("korvana remembered login\noperator", "secret",
                                                                  QCryptographicHash::Sha256)
                                     .toHex();
        QCOMPARE(openStoredText(raw.value(QStringLiteral("session")).toString()),
                 QStringLiteral(R"({"username":"operator","proof":"%1"})").arg(QString::fromLatin1(proof)));

        QSettingsKeyValueStore prefs(file);
        LocalSettingsStore restarted(soundsFolder(), prefs);
        restarted.initialize();
        QCOMPARE(restarted.sessionUsername(), QStringLiteral("operator"));
        QVERIFY(restarted.sessionProves(QStringLiteral("operator"), QStringLiteral("secret")));
        // The comparison is case-sensitive: "Secret" as key gives another HMAC than "secret".
        QVERIFY(!restarted.sessionProves(QStringLiteral("operator"), QStringLiteral("Secret")));  // password changed
        QVERIFY(!restarted.sessionProves(QStringLiteral("root"), QStringLiteral("secret")));      // another name
        QCOMPARE(restarted.appSetting().language, QStringLiteral("zh_Hant"));
        QCOMPARE(restarted.appSetting().highSetting.volume, 55);
        QVERIFY(restarted.readStatus().marks().contains(QStringLiteral("R\nx1")));

        restarted.clearLoginSession();
        QCOMPARE(restarted.sessionUsername(), std::nullopt);
        // A fresh QSettings object looks at the entry itself: clearing must remove it, not just
        // empty the cached session.
        QVERIFY(!QSettings(file, QSettings::IniFormat).contains(QStringLiteral("session")));
    }

    // A tampered preferences file: a value nested far deeper than any record, or far longer,
    // is dropped with a log line and the defaults are used; the file is the user's only.
    void tamperedValuesAreDropped() {
        const QString file = m_dir.filePath(QStringLiteral("tampered.ini"));
        // The brackets balance, so the text is well-formed JSON and no syntax error stops the
        // parser early; it has to cope with the depth itself.
        const QString deep = QString(100000, u'[') + QString(100000, u']');
        {
            QSettings raw(file, QSettings::IniFormat);
            raw.setValue(QStringLiteral("setting"), sealStoredText(QStringLiteral(R"({"language":)") + deep + u'}'));
            // One character over the limit is the shortest length that must be refused.
            raw.setValue(QStringLiteral("session"), QString(QSettingsKeyValueStore::kMaxTextChars + 1, u'A'));
            // Forces the entries to disk before the store under test opens the same path.
            raw.sync();
        }
        LogCapture log;
        QSettingsKeyValueStore prefs(file);
        LocalSettingsStore store(soundsFolder(), prefs);
        store.initialize();
        QCOMPARE(store.appSetting(), AppSetting{});
        QCOMPARE(store.sessionUsername(), std::nullopt);
        QVERIFY2(log.text().contains(QStringLiteral("initialize setting error: DbErrorCode.invalidData")), qPrintable(log.text()));
        QVERIFY2(log.text().contains(QStringLiteral("stored value session of %1 characters is over the limit")
                                         .arg(QSettingsKeyValueStore::kMaxTextChars + 1)),
                 qPrintable(log.text()));
        // The oversized entry is also deleted from the file, so it is not met again at the next
        // start.
        QVERIFY(!QSettings(file, QSettings::IniFormat).contains(QStringLiteral("session")));
        // Owner permissions are left out of the mask on purpose; the test asks only that no group
        // or other bit is set.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QCOMPARE(QFile::permissions(file) & others, QFile::Permissions());
        // Writing keeps the file the user's only.
        testsupport::awaitTask(store.saveLoginSession(QStringLiteral("operator"), QStringLiteral("secret")));
        QCOMPARE(QFile::permissions(file) & others, QFile::Permissions());
    }

    // A damaged preferences file: the remembered login is dropped with a log line that names the
    // file and the fault, and the store takes saves again at once (a file QSettings cannot parse
    // would otherwise refuse every write).
    void damagedPreferencesFileIsLoggedAndReplaced_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("padding");  // blank lines added
        // The expected line is a template: %1 stands for the path, and %2, where it occurs, for
        // the number of entries found.
        QTest::addColumn<QString>("logged");  // %1: the file
        QByteArray random(4096, 0);
        // The fixed seed gives the same bytes on every run, so a failure of this row can be
        // repeated.
        QRandomGenerator generator(7);
        for (char& c : random) c = char(generator.generate());
        QTest::newRow("random bytes") << random << qint64(0)
                                      << "preferences file %1 holds %2 entries this application never writes (damaged?): "
                                         "removed; no remembered login";
        // Without its closing bracket the section header makes QSettings report a format error for
        // the file, unlike the random bytes, from which entries are still read.
        QTest::newRow("section never closed")
            << QByteArray("[General\nsession=abc\n") << qint64(0)
            << "preferences file %1 cannot be parsed: set aside as %1.damaged, the defaults apply";
        // QSettings takes an unquoted comma in an INI value as a list separator, so "1, 2" arrives
        // as a QStringList and not as text.
        QTest::newRow("login that is a list") << QByteArray("[General]\nsession=1, 2\n") << qint64(0)
                                              << "stored value session in %1 is no text but QStringList: dropped";
        // The header line is 10 bytes long and the padding adds 16777216, which gives the 16777226
        // bytes named in the message.
        QTest::newRow("over the size limit") << QByteArray("[General]\n") << QSettingsKeyValueStore::kMaxFileBytes
                                             << "preferences file %1 of 16777226 bytes is over the limit of 16777216 bytes: "
                                                "set aside as %1.refused";
    }
    void damagedPreferencesFileIsLoggedAndReplaced() {
        QFETCH(QByteArray, content);
        QFETCH(qint64, padding);
        QFETCH(QString, logged);
        const QString file = m_dir.filePath(QStringLiteral("damaged.ini"));
        // The rows share one file name, so what the previous row left behind is removed first.
        QFile::remove(file);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
            // Blank lines mean nothing in an INI file, so this content is valid and only its size
            // can be the reason for setting it aside.
            if (padding > 0) f.write(QByteArray(padding, '\n'));
        }
        // Counted only where the line names it: QSettings shares what it parsed of a file within the
        // process, and would spare the store its own parse.
        const qsizetype keys = logged.contains(u"%2") ? QSettings(file, QSettings::IniFormat).allKeys().size() : 0;
        LogCapture log;
        {
            QSettingsKeyValueStore prefs(file);
            LocalSettingsStore store(soundsFolder(), prefs);
            store.initialize();
            QCOMPARE(store.sessionUsername(), std::nullopt);
            // QString::arg replaces the lowest-numbered marker, so the path fills every %1 and the
            // count then fills %2. Rows without %2 get a single argument, since Qt warns about a
            // surplus one.
            const QString line = logged.contains(u"%2") ? logged.arg(file).arg(keys) : logged.arg(file);
            QVERIFY2(log.text().contains(line), qPrintable(log.text().left(600)));
            // The save runs on the same store that met the damage, so recovery must not depend on
            // a restart.
            QCOMPARE(failureOf(store.saveLoginSession(QStringLiteral("operator"), QStringLiteral("secret"))), std::nullopt);
        }
        // A second store reads the login back, which shows that the save reached the file and that
        // the file can be parsed again.
        QSettingsKeyValueStore prefs(file);
        LocalSettingsStore restarted(soundsFolder(), prefs);
        restarted.initialize();
        QCOMPARE(restarted.sessionUsername(), QStringLiteral("operator"));
    }

    void languageMustBeOffered() {
        MemoryKeyValueStore memory;
        // As in the tests below, initialize is not called: the setters have to work on a store
        // that has loaded nothing yet.
        LocalSettingsStore store(soundsFolder(), memory);
        PostCounter posted(notifications::kLanguageDidChange);
        QCOMPARE(failureOf(store.setAppLanguage(QStringLiteral("fr"))), DbErrorCode::invalidData);
        // "zh" is refused although "zh_Hant" is accepted elsewhere, so a code must match an
        // offered language in full and not just by its beginning.
        QCOMPARE(failureOf(store.setAppLanguage(QStringLiteral("zh"))), DbErrorCode::invalidData);
        QVERIFY(memory.entries.isEmpty());
        QCOMPARE(posted.posts, 0);
        QCOMPARE(failureOf(store.setAppLanguage(QStringLiteral("vi"))), std::nullopt);
        QCOMPARE(store.appSetting().language, QStringLiteral("vi"));
        QCOMPARE(posted.posts, 1);
    }

    void refusedWriteFailsAndKeepsTheCache() {
        MemoryKeyValueStore memory;
        LocalSettingsStore store(soundsFolder(), memory);
        // This write succeeds, so the settings are already cached when the refusals begin and the
        // test can see whether a failed save alters them.
        testsupport::awaitTask(store.setAppLanguage(QStringLiteral("vi")));
        memory.refuseWrites = true;
        PostCounter posted(notifications::kActiveAlarmDidChange);
        LogCapture log;
        // The write comes before the cached value and the notification. When it fails, the sound
        // stays enabled and no observer is told of a change that was not stored.
        QCOMPARE(failureOf(store.setAlarmSoundEnabled(false)), DbErrorCode::unknownError);
        QCOMPARE(failureOf(store.saveLoginSession(QStringLiteral("u"), QStringLiteral("secret"))), DbErrorCode::unknownError);
        QVERIFY(store.isAlarmSoundEnabled());
        QCOMPARE(store.sessionUsername(), std::nullopt);
        QCOMPARE(posted.posts, 0);
        const QString text = log.text();
        // The log shows the settings that were to be saved, with the sound disabled, while the
        // cache still holds it enabled.
        QVERIFY2(text.contains(QStringLiteral("save AppSetting {language: vi, isAlarmSoundEnabled: false, "
                                              "activeAlarmDuration: 86400, connectionSetting: {volume: null, sound: "
                                              "null, type: connection}")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("} to setting error\n")));
        // The session's log line carries the user name only; neither the password nor the proof
        // appears in it.
        QVERIFY(text.contains(QStringLiteral("save LoginSession {username: u} to session error\n")));
    }

    void readMarksMergeAndExpire() {
        MemoryKeyValueStore memory;
        LocalSettingsStore store(soundsFolder(), memory);
        // merge takes the current time as an argument, so the expiry limit can be tested to the
        // millisecond without the real clock.
        const qint64 now = 1'718'001'920'000;
        // A mark exactly at the limit is kept and one a millisecond older is dropped, hence limit
        // and limit - 1 below.
        const qint64 limit = now - StoredAlarmReadStatus::kKeepMs;
        testsupport::awaitTask(store.readStatus().merge({{QStringLiteral("C\nold"), limit - 1},
                                                 {QStringLiteral("C\nedge"), limit},
                                                 {QStringLiteral("R\nkept"), now - 1000}},
                                                now));
        QCOMPARE(store.readStatus().marks(), (QMap<QString, qint64>{{QStringLiteral("C\nedge"), limit},
                                                                     {QStringLiteral("R\nkept"), now - 1000}}));
        // The keys, asked between the changes, follow each of them.
        QCOMPARE(store.readStatus().readKeys(), (QSet<QString>{QStringLiteral("C\nedge"), QStringLiteral("R\nkept")}));
        // Later marks overwrite equal keys; marks that went stale since are dropped.
        testsupport::awaitTask(store.readStatus().merge({{QStringLiteral("R\nkept"), now + 5}}, now + 1));
        QCOMPARE(store.readStatus().marks(), (QMap<QString, qint64>{{QStringLiteral("R\nkept"), now + 5}}));
        QCOMPARE(store.readStatus().readKeys(), QSet<QString>{QStringLiteral("R\nkept")});
        // What was saved is what is cached.
        QCOMPARE(jsonText(StoredAlarmReadStatus::decode(memory.entries.value(QStringLiteral("active_alarm_read_status")))),
                 QStringLiteral(R"({"R\nkept":%1})").arg(now + 5));

        PostCounter posted(notifications::kActiveAlarmDidChange);
        // Unlike merge, markAlarmsRead is given no time, so it works against the real clock and
        // the mark has to be a current one.
        testsupport::awaitTask(store.markAlarmsRead({{QStringLiteral("U\nnew"), QDateTime::currentMSecsSinceEpoch()}}));
        QCOMPARE(posted.posts, 1);
        QVERIFY(store.readStatus().marks().contains(QStringLiteral("U\nnew")));
        // (The marks above are of 2024: stale by now, so this marking dropped them.)
        QCOMPARE(store.readStatus().readKeys(), QSet<QString>{QStringLiteral("U\nnew")});
        store.readStatus().clear();
        // The key set must be emptied together with the marks; a set remembered from the query
        // above would still hold "U\nnew".
        QVERIFY(store.readStatus().readKeys().isEmpty());
    }

    // Marks are kept for the longer of three days and the observation period, so an alarm the
    // indicator still shows after three days can be marked read.
    void readMarksLastTheObservationPeriod_data() {
        QTest::addColumn<qint64>("periodSeconds");
        QTest::addColumn<qint64>("ageDays");
        QTest::addColumn<bool>("kept");
        QTest::newRow("7-day period, 5-day-old alarm") << qint64(7 * 86400) << qint64(5) << true;
        // Eight days lie beyond both the 7-day period and the three-day minimum, so the mark goes.
        QTest::newRow("7-day period, 8-day-old alarm") << qint64(7 * 86400) << qint64(8) << false;
        // The period alone would drop a mark two days old; the three-day minimum keeps it.
        QTest::newRow("1-day period keeps three days") << qint64(86400) << qint64(2) << true;
        QTest::newRow("1-day period, 4-day-old alarm") << qint64(86400) << qint64(4) << false;
    }
    void readMarksLastTheObservationPeriod() {
        QFETCH(qint64, periodSeconds);
        QFETCH(qint64, ageDays);
        QFETCH(bool, kept);
        MemoryKeyValueStore memory;
        LocalSettingsStore store(soundsFolder(), memory);
        // The period has to be stored first, because the marking that follows takes its expiry
        // limit from it.
        testsupport::awaitTask(store.setActiveAlarmDuration(periodSeconds));
        // The extra minute makes the alarm slightly younger than its age in days. It changes no
        // row: eight days less a minute is still more than seven.
        const qint64 time = QDateTime::currentMSecsSinceEpoch() - ageDays * 86'400'000 + 60'000;
        testsupport::awaitTask(store.markAlarmsRead({{QStringLiteral("R\nold"), time}}));
        QCOMPARE(store.readStatus().marks().contains(QStringLiteral("R\nold")), kept);
    }

    // Two markings started together, before any read status is held, both end up stored.
    void markingsStartedTogetherBothSurvive() {
        MemoryKeyValueStore memory;
        LocalSettingsStore store(soundsFolder(), memory);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A QCoro task starts running when it is called, so both markings are under way before
        // either is awaited. If each changed its own copy of the stored status, the later write
        // would erase the mark of the earlier one.
        QCoro::Task<> first = store.markAlarmsRead({{QStringLiteral("C\n1"), now}});
        QCoro::Task<> second = store.markAlarmsRead({{QStringLiteral("C\n2"), now}});
        testsupport::awaitTask(std::move(first));
        testsupport::awaitTask(std::move(second));
        // The stored entry is decoded, not the cache, because memory could hold both marks while
        // the last write contained only one.
        const auto stored = StoredAlarmReadStatus::decode(memory.entries.value(QStringLiteral("active_alarm_read_status")));
        QCOMPARE(jsonText(stored), QStringLiteral(R"({"C\n1":%1,"C\n2":%1})").arg(now));
    }

    // A refused write posts nothing; a read status held in memory keeps the new mark until
    // the next start, one that was never held stays empty.
    void refusedMarkKeepsTheHeldMapOnly() {
        MemoryKeyValueStore memory;
        LocalSettingsStore store(soundsFolder(), memory);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        memory.refuseWrites = true;
        QCOMPARE(failureOf(store.markAlarmsRead({{QStringLiteral("C\n1"), now}})), DbErrorCode::unknownError);
        // Nothing was held before this first marking, so its failure leaves no trace in memory
        // either.
        QVERIFY(store.readStatus().marks().isEmpty());
        QVERIFY(store.readStatus().readKeys().isEmpty());
        memory.refuseWrites = false;
        // This successful write makes the store hold a read status, the condition under which the
        // next refused mark is kept. "C\n1" does not come back with it.
        testsupport::awaitTask(store.markAlarmsRead({{QStringLiteral("C\n2"), now}}));
        QCOMPARE(store.readStatus().readKeys(), QSet<QString>{QStringLiteral("C\n2")});
        memory.refuseWrites = true;
        PostCounter posted(notifications::kActiveAlarmDidChange);
        QCOMPARE(failureOf(store.markAlarmsRead({{QStringLiteral("C\n3"), now}})), DbErrorCode::unknownError);
        QCOMPARE(posted.posts, 0);
        QCOMPARE(store.readStatus().marks().keys(), (QStringList{"C\n2", "C\n3"}));
        QCOMPARE(store.readStatus().readKeys(), (QSet<QString>{QStringLiteral("C\n2"), QStringLiteral("C\n3")}));
        // Storage still has "C\n2" alone, so the mark for "C\n3" lives in memory and is lost at a
        // restart.
        QCOMPARE(jsonText(StoredAlarmReadStatus::decode(memory.entries.value(QStringLiteral("active_alarm_read_status")))),
                 QStringLiteral(R"({"C\n2":%1})").arg(now));
    }

    void alarmSoundSettersStoreAndNotify() {
        MemoryKeyValueStore memory;
        LocalSettingsStore store(soundsFolder(), memory);
        // A language other than the default is stored first, so the checks below can tell whether
        // the sound setters write it back unchanged.
        testsupport::awaitTask(store.setAppLanguage(QStringLiteral("vi")));
        const QString source = m_dir.filePath(QStringLiteral("Downloads/siren.mp3"));
        QVERIFY(QDir().mkpath(QFileInfo(source).absolutePath()));
        writeFile(source, "siren");

        PostCounter posted(notifications::kActiveAlarmDidChange);
        testsupport::awaitTask(store.setAlarmSoundVolume(AlarmType::high, 40));
        // The chosen file is copied into the sounds folder; the setting keeps only its name.
        QCOMPARE(testsupport::awaitTask(store.setAlarmSoundFile(AlarmType::high, source)), soundsFolder() + QStringLiteral("/siren.mp3"));
        QCOMPARE(readFile(soundsFolder() + QStringLiteral("/siren.mp3")), QByteArray("siren"));
        testsupport::awaitTask(store.setAlarmSoundEnabled(false));
        testsupport::awaitTask(store.setActiveAlarmDuration(3600));
        // Volume, file, enabled flag and duration: each of the four successful setters posts
        // exactly once.
        QCOMPARE(posted.posts, 4);
        const AppSetting stored = StoredSettings::decode(memory.entries.value(QStringLiteral("setting")));
        QCOMPARE(stored, store.appSetting());
        QCOMPARE(stored.language, QStringLiteral("vi"));  // untouched members are kept
        // Volume and file were set by separate calls, so the later one must have kept the 40 of
        // the earlier.
        QCOMPARE(stored.highSetting, (AlarmSoundSetting{AlarmType::high, 40, QStringLiteral("siren.mp3")}));
        QCOMPARE(store.alarmSoundOf(AlarmType::high), stored.highSetting);
        QCOMPARE(stored.lowSetting, AlarmSoundSetting::of(AlarmType::low));
        QVERIFY(!stored.isAlarmSoundEnabled);
        QCOMPARE(stored.activeAlarmDuration, 3600);

        // A newer file of the same name replaces the copy; choosing the copy itself keeps it.
        writeFile(source, "louder");
        testsupport::awaitTask(store.setAlarmSoundFile(AlarmType::mid, source));
        QCOMPARE(readFile(soundsFolder() + QStringLiteral("/siren.mp3")), QByteArray("louder"));
        // Source and target are the same file here. Deleting the old copy before copying would
        // destroy the only source, which the unchanged content rules out.
        testsupport::awaitTask(store.setAlarmSoundFile(AlarmType::low, soundsFolder() + QStringLiteral("/siren.mp3")));
        QCOMPARE(readFile(soundsFolder() + QStringLiteral("/siren.mp3")), QByteArray("louder"));
        QCOMPARE(store.alarmSoundOf(AlarmType::low).sound, QStringLiteral("siren.mp3"));

        // A missing file stores nothing and posts nothing.
        const int postsBefore = posted.posts;
        // The failure is a SoundFileError and not a DbErrorCode, so failureOf cannot catch it;
        // QFAIL covers the case where nothing is thrown.
        try {
            testsupport::awaitTask(store.setAlarmSoundFile(AlarmType::info, m_dir.filePath(QStringLiteral("Downloads/gone.mp3"))));
            QFAIL("a missing sound file was accepted");
        } catch (const SoundFileError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("File does not exist"));
        }
        QCOMPARE(posted.posts, postsBefore);
        // The info setting was not touched earlier, so it must still equal its default after the
        // failed call.
        QCOMPARE(store.alarmSoundOf(AlarmType::info), AlarmSoundSetting::of(AlarmType::info));

        // Back to the built-in sound, the volume kept.
        QCOMPARE(testsupport::awaitTask(store.setAlarmSoundFile(AlarmType::high, std::nullopt)), std::nullopt);
        QCOMPARE(store.appSetting().highSetting.sound, std::nullopt);
        QCOMPARE(store.appSetting().highSetting.volume, 40);
    }

    void fileNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::newRow("posix") << "/home/op/sounds/a.wav" << std::optional<QString>(QStringLiteral("a.wav"));
        // A backslash separates folders whatever platform the test runs on, so a Windows path
        // gives its file name elsewhere too.
        QTest::newRow("windows") << "C:\\Users\\op\\b.mp3" << std::optional<QString>(QStringLiteral("b.mp3"));
        QTest::newRow("bare name") << "c.mp3" << std::optional<QString>(QStringLiteral("c.mp3"));
        // Nothing follows the last slash, so the answer is no name at all instead of an empty one.
        QTest::newRow("folder") << "/home/op/" << std::optional<QString>();
    }
    void fileNames() {
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, name);
        QCOMPARE(fileNameOfPath(path), name);
    }
};

KORVANA_TEST(LocalSettingsStoreTest)
#include "LocalSettingsStoreTest.moc"
