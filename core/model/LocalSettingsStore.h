#pragma once
// The locally kept state (language, alarm sounds, observation period, remembered login, read
// marks of active alarms), each one JSON value sealed under a fixed key of the preferences
// store, cached in memory, with a default while nothing is stored; and the folder of imported
// alarm sounds.

#include "core/app/JsonFwd.h"
#include "core/app/KeyValueStore.h"
#include "core/model/AppSetting.h"
#include "core/model/ChangeQueue.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

// One stored value: its key and its cached value (none until a load finds the key or a save
// succeeds). Codec gives the default, the JSON mapping and the type name of log lines.
template <typename Codec>
class StoredItem {
public:
    using Value = typename Codec::Value;

    StoredItem(KeyValueStore& store, QString key) : m_store(store), m_key(std::move(key)) {}

    const QString& key() const { return m_key; }
    const std::optional<Value>& cached() const { return m_cached; }
    Value valueOrDefault() const { return m_cached ? *m_cached : Codec::defaultValue(); }

    // Reads the key; a stored text becomes the cached value. Failures are logged
    // ("initialize <key> error: ...") and leave the cached value as it was.
    void load();
    // Seals the value's JSON under the key. On success the value is cached; a refused write is
    // logged and throws DbErrorCode::unknownError, leaving the cache unchanged.
    QCoro::Task<> save(Value value);
    // Removes the key and forgets the cached value.
    void clear();

    // The stored text of a value, and back. decode throws DbErrorCode::invalidData for anything
    // that is not a sealed value of this kind; encode throws DbErrorCode::unknownError.
    static QString encode(const Value& value);
    static Value decode(const QString& text);

protected:
    // Holds a value in memory only (nothing is written).
    void hold(Value value) { m_cached = std::move(value); }

private:
    KeyValueStore& m_store;
    QString m_key;
    std::optional<Value> m_cached;
};

struct AppSettingCodec {
    using Value = AppSetting;
    static AppSetting defaultValue() { return AppSetting{}; }
    static AppSetting fromJson(const Json& j);
    static Json toJson(const AppSetting& v);
    static QString typeName() { return QStringLiteral("AppSetting"); }
    static Json logJson(const AppSetting& v);
};

struct LoginSessionCodec {
    using Value = LoginSession;
    static LoginSession defaultValue() { return LoginSession{}; }
    static LoginSession fromJson(const Json& j);
    static Json toJson(const LoginSession& v);
    static QString typeName() { return QStringLiteral("LoginSession"); }
    // The user name only: the proof stands for the password and stays out of the log.
    static Json logJson(const LoginSession& v);
};

using StoredSettings = StoredItem<AppSettingCodec>;
using StoredSession = StoredItem<LoginSessionCodec>;

// Read marks of active alarms: alarm key → epoch milliseconds, as stored (a JSON object; an
// entry that is no integer counts only where it is used). A stored item like the others, whose
// value is the JSON object itself.
class StoredAlarmReadStatus {
public:
    static constexpr qint64 kKeepMs = 259'200'000;  // three days

    StoredAlarmReadStatus(KeyValueStore& store, QString key);
    ~StoredAlarmReadStatus();

    const QString& key() const;
    // As StoredItem: reads the key (failures logged), removes it.
    void load();
    void clear();
    // The cached map, or an empty object.
    Json valueOrDefault() const;
    // The stored text of a map, and back, as StoredItem's.
    static QString encode(const Json& value);
    static Json decode(const QString& text);

    // Adds the marks (overwriting equal keys), drops marks whose alarm time lies more than
    // keepMs before now (never less than three days: an observation period longer than that
    // keeps its alarms markable), and saves the map. Merges run one after another, each
    // starting from the map the one before left, so two quick markings both survive. When the
    // write is refused, a map already held keeps the merged marks in memory (not stored), and
    // the failure is thrown.
    QCoro::Task<> merge(QMap<QString, qint64> marks, qint64 nowMs, qint64 keepMs = kKeepMs);
    // The integer marks of the cached map.
    QMap<QString, qint64> marks() const;
    // The keys of those marks: built once for each map the item holds, then shared, so a refresh
    // that asks for them costs no copy of the map.
    QSet<QString> readKeys() const;

private:
    class Item;
    std::unique_ptr<Item> m_item;
    ChangeQueue m_merges;
    mutable std::optional<QSet<QString>> m_readKeys;  // forgotten whenever the map may change
};

// A sound file that cannot be imported; what() is "File does not exist" for a missing source.
class SoundFileError : public std::runtime_error {
public:
    SoundFileError(const char* what, QString path) : std::runtime_error(what), m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The last component of a path ("/" or "\\" separated), or none when there is none.
std::optional<QString> fileNameOfPath(const QString& path);

// The folder that imported alarm sounds are copied into.
class SoundFileStore {
public:
    // An alarm sound is seconds long; a file larger than this is neither imported nor played.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    explicit SoundFileStore(QString folder) : m_folder(std::move(folder)) {}
    const QString& folder() const { return m_folder; }
    // Creates the folder, with any missing parents, when it does not exist; throws when it
    // cannot be created.
    void ensureFolder() const;
    // Copies the file into the folder under its own name, replacing a file of that name only once
    // the copy is whole, and returns the name; the file that already lies there is used as it is.
    // A missing source throws SoundFileError "File does not exist", one over kMaxFileBytes "File
    // is too large" (logged with the limit); a failed copy leaves the old file and throws
    // SoundFileError when the source cannot be read, DiskWriteError when the copy cannot be
    // written (no space, a read-only folder).
    QString importFile(const QString& sourcePath) const;

private:
    QString m_folder;
};

class LocalSettingsStore {
public:
    static constexpr const char* kSettingKey = "setting";
    static constexpr const char* kSessionKey = "session";
    static constexpr const char* kReadStatusKey = "active_alarm_read_status";

    explicit LocalSettingsStore(QString soundsFolder, KeyValueStore& store = sharedKeyValueStore());

    // Loads the session, the settings and the read status, then creates the sounds folder when
    // missing. Failures are logged ("initialize error: ...") and never thrown.
    void initialize();

    StoredSettings& settings() { return m_settings; }
    const StoredSettings& settings() const { return m_settings; }
    StoredSession& session() { return m_session; }
    StoredAlarmReadStatus& readStatus() { return m_readStatus; }
    const StoredAlarmReadStatus& readStatus() const { return m_readStatus; }
    const SoundFileStore& sounds() const { return m_sounds; }

    // The stored settings, or their defaults.
    AppSetting appSetting() const { return m_settings.valueOrDefault(); }
    bool isAlarmSoundEnabled() const { return appSetting().isAlarmSoundEnabled; }
    qint64 activeAlarmDuration() const { return appSetting().activeAlarmDuration; }
    std::optional<QString> sessionUsername() const { return m_session.valueOrDefault().username; }

    // Saves the settings with the given members replaced.
    QCoro::Task<> updateSettings(std::optional<QString> language, std::optional<bool> isAlarmSoundEnabled,
                                 std::optional<qint64> activeAlarmDuration);

    // The remembered login: saved after login and sign-up (with the password just checked, of
    // which only a proof is kept), cleared at logout.
    QCoro::Task<> saveLoginSession(QString username, QString password);
    void clearLoginSession();
    // Whether the remembered login was written for this user name and password: the account as
    // the configuration gives it now. A forged entry, or one of a password since changed, is not.
    bool sessionProves(const QString& username, const QString& password) const;

    // "en", "vi" or "zh_Hant" (else DbErrorCode::invalidData, nothing stored or posted); then
    // posts "AppData.languageDidChangeNotification".
    QCoro::Task<> setAppLanguage(QString code);

    // Each stores the changed settings and then posts "AppData.activeAlarmDidChangeNotification".
    QCoro::Task<> setAlarmSoundEnabled(bool enabled);
    QCoro::Task<> setAlarmSoundVolume(AlarmType type, int volumePercent);
    // With a source path the file is imported into the sounds folder first and its name stored
    // (the volume kept); returns the imported copy's path. Without one the type goes back to
    // its built-in sound and none is returned.
    QCoro::Task<std::optional<QString>> setAlarmSoundFile(AlarmType type, std::optional<QString> sourcePath);
    // The stored sound setting of an alarm type, or its default.
    AlarmSoundSetting alarmSoundOf(AlarmType type) const { return appSetting().soundSetting(type); }
    QCoro::Task<> setActiveAlarmDuration(qint64 seconds);

    // Merges read marks (alarm key → epoch ms) into the stored read status, keeping marks for
    // the longer of three days and the observation period, then posts
    // "AppData.activeAlarmDidChangeNotification".
    QCoro::Task<> markAlarmsRead(QMap<QString, qint64> marks);

private:
    QCoro::Task<> saveSettingsAndNotify(AppSetting setting);
    // Logs and removes entries of the store that the application never writes: a damaged file
    // parses into such keys (and loses the remembered login on the way).
    void logForeignEntries() const;

    KeyValueStore& m_store;
    StoredSession m_session;
    StoredSettings m_settings;
    StoredAlarmReadStatus m_readStatus;
    SoundFileStore m_sounds;
};
