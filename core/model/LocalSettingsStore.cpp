/*
 * Keeps a few pieces of application state as sealed JSON text under fixed keys and serves reads
 * from memory copies filled at startup. A change is encoded, written to the key-value store and
 * only then cached, so a value the store refuses does not replace the one in use. Setters that
 * announce a change post their notification after the save has finished, and a failed save leaves
 * by exception before that point. Read marks add a queue around the same steps, because each merge
 * builds on the map the previous one left. Alarm sounds are plain files copied into one folder,
 * and the settings hold just their names.
 */
#include "core/model/LocalSettingsStore.h"

#include "core/app/Crypto.h"
#include "core/app/DiskFailure.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/app/Log.h"
#include "core/app/NotificationCenter.h"
#include "core/model/Failure.h"
#include "core/model/RecordText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

// ---- StoredItem ------------------------------------------------------------------------------

AppSetting AppSettingCodec::fromJson(const Json& j) { return AppSetting::fromJson(j); }
Json AppSettingCodec::toJson(const AppSetting& v) { return v.toJson(); }
LoginSession LoginSessionCodec::fromJson(const Json& j) { return LoginSession::fromJson(j); }
Json LoginSessionCodec::toJson(const LoginSession& v) { return v.toJson(); }
Json AppSettingCodec::logJson(const AppSetting& v) { return v.toJson(); }
Json LoginSessionCodec::logJson(const LoginSession& v) { return LoginSession{v.username, std::nullopt}.toJson(); }

namespace {
// The value is the JSON itself, so both mappings hand it through untouched. Nothing here looks at
// the entries, which is why the code that reads marks tests each one for being an integer.
struct AlarmReadStatusCodec {
    using Value = Json;
    static Json defaultValue() { return Json::object(); }
    static Json fromJson(const Json& j) { return j; }
    static Json toJson(const Json& v) { return v; }
    static QString typeName() { return QStringLiteral("Map"); }
    static Json logJson(const Json& v) { return v; }
};
}  // namespace

template <typename Codec>
QString StoredItem<Codec>::encode(const Value& value) {
    // A DbErrorCode passes through as it is; any other exception, such as one from the JSON
    // library, is turned into one, so callers have a single error type to handle.
    try {
        return sealStoredText(jsonText(Codec::toJson(value)));
    } catch (DbErrorCode) {
        throw;
    } catch (...) {
        throw DbErrorCode::unknownError;
    }
}

template <typename Codec>
typename StoredItem<Codec>::Value StoredItem<Codec>::decode(const QString& text) {
    try {
        const Json j = parseJson(openStoredText(text));
        // Text that parses as an array, a number or null is refused here. For the read marks this
        // is the one check of shape, since their codec accepts whatever it is given.
        if (!j.is_object()) throw DbErrorCode::invalidData;
        return Codec::fromJson(j);
    } catch (DbErrorCode) {
        throw;
    } catch (...) {
        throw DbErrorCode::invalidData;
    }
}

template <typename Codec>
void StoredItem<Codec>::load() {
    try {
        // The assignment happens after decode has returned, so text that cannot be opened or
        // parsed leaves m_cached alone. A missing key does not reset it either.
        if (const auto text = m_store.readText(m_key)) m_cached = decode(*text);
    } catch (...) {
        writeLog(QStringLiteral("initialize ") + m_key + QStringLiteral(" error: ") + failureText(std::current_exception()));
    }
}

template <typename Codec>
QCoro::Task<> StoredItem<Codec>::save(Value value) {
    // Encoded before the store is touched: a value that cannot be encoded throws while the stored
    // text and the cache are both still the old ones.
    const QString text = encode(value);
    if (!m_store.writeText(m_key, text)) {
        const std::optional<DiskFailure> disk = m_store.lastWriteFailure();
        writeLog(QStringLiteral("save ") + Codec::typeName() + u' ' + recordText(Codec::logJson(value))
                 + QStringLiteral(" to ") + m_key + QStringLiteral(" error")
                 + (disk ? QStringLiteral(": ") + DiskWriteError(*disk).what() : QString()));
        // A file that could not be written is told as what happened to it.
        if (disk) throw DiskWriteError(*disk);
        throw DbErrorCode::unknownError;
    }
    m_cached = std::move(value);
    // Makes this function a coroutine although it awaits nothing; the value is encoded, written
    // and cached without a suspension in between.
    co_return;
}

template <typename Codec>
void StoredItem<Codec>::clear() {
    m_store.remove(m_key);
    m_cached.reset();
}

// The member templates are defined in this unit, so other units link against these instantiations.
// A new codec needs its own line here.
template class StoredItem<AppSettingCodec>;
template class StoredItem<LoginSessionCodec>;
template class StoredItem<AlarmReadStatusCodec>;

// ---- StoredAlarmReadStatus -------------------------------------------------------------------

class StoredAlarmReadStatus::Item : public StoredItem<AlarmReadStatusCodec> {
public:
    using StoredItem::hold;
    using StoredItem::StoredItem;
};

StoredAlarmReadStatus::StoredAlarmReadStatus(KeyValueStore& store, QString key)
    : m_item(std::make_unique<Item>(store, std::move(key))) {}

// Defined where Item is a complete type, which the unique_ptr needs to delete it; the header only
// declares Item.
StoredAlarmReadStatus::~StoredAlarmReadStatus() = default;

const QString& StoredAlarmReadStatus::key() const { return m_item->key(); }
void StoredAlarmReadStatus::load() {
    // The key set is derived from the map that the load may replace, so it is dropped and rebuilt
    // at the next readKeys().
    m_readKeys.reset();
    m_item->load();
}
void StoredAlarmReadStatus::clear() {
    m_readKeys.reset();
    m_item->clear();
}
Json StoredAlarmReadStatus::valueOrDefault() const { return m_item->valueOrDefault(); }
QString StoredAlarmReadStatus::encode(const Json& value) { return Item::encode(value); }
Json StoredAlarmReadStatus::decode(const QString& text) { return Item::decode(text); }

QCoro::Task<> StoredAlarmReadStatus::merge(QMap<QString, qint64> marks, qint64 nowMs, qint64 keepMs) {
    // Held until the coroutine ends, and taken before the map is read. Were the map read first,
    // two waiting merges could start from the same map and the later save would drop the earlier
    // marks.
    auto turn = co_await m_merges.next();
    const bool held = m_item->cached().has_value();
    Json map = m_item->valueOrDefault();
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) map[it.key().toStdString()] = it.value();
    // An observation period of one hour gives keepMs 3,600,000, so the three days (259,200,000)
    // win; five days give 432,000,000 and win themselves. A mark exactly at the limit stays, one a
    // millisecond older goes. The marks just added pass through the same test.
    const qint64 oldest = nowMs - std::max(keepMs, kKeepMs);
    // erase returns the entry after the removed one, so the iterator is advanced by hand only when
    // an entry is kept.
    for (auto it = map.begin(); it != map.end();) {
        // A mark that is no integer cannot be compared; it is dropped with the stale ones.
        if (!it->is_number_integer() || it->get<qint64>() < oldest) it = map.erase(it);
        else ++it;
    }
    try {
        // Passed as a copy, because the handler below still needs the merged map if the write is
        // refused.
        co_await m_item->save(map);
        m_readKeys.reset();
    } catch (...) {
        m_readKeys.reset();
        // With nothing cached beforehand, the cache stays empty after a failed write, instead of
        // presenting marks that were never stored as the loaded state.
        if (held) m_item->hold(std::move(map));
        throw;
    }
}

QSet<QString> StoredAlarmReadStatus::readKeys() const {
    if (!m_readKeys) {
        QSet<QString> keys;
        const std::optional<Json>& map = m_item->cached();
        // With no map the result is an empty set, which is remembered too until the next load,
        // clear or merge.
        if (map && map->is_object()) {
            keys.reserve(qsizetype(map->size()));
            for (auto it = map->cbegin(); it != map->cend(); ++it)
                if (it->is_number_integer()) keys.insert(QString::fromStdString(it.key()));
        }
        m_readKeys = std::move(keys);
    }
    return *m_readKeys;
}

QMap<QString, qint64> StoredAlarmReadStatus::marks() const {
    QMap<QString, qint64> out;
    // Kept in a named local because valueOrDefault() returns by value: begin and end must come
    // from the same object.
    const Json map = valueOrDefault();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it->is_number_integer()) out.insert(QString::fromStdString(it.key()), it->get<qint64>());
    return out;
}

// ---- SoundFileStore --------------------------------------------------------------------------

void SoundFileStore::ensureFolder() const {
    if (QDir(m_folder).exists()) return;
    if (!QDir().mkpath(m_folder)) throw std::runtime_error("cannot create the sounds folder " + m_folder.toStdString());
}

std::optional<QString> fileNameOfPath(const QString& path) {
    // lastIndexOf gives -1 for a separator that is absent, so a bare "bell.wav" starts at 0 and is
    // returned whole. In "C:\tmp\bell.wav" the larger index is 6 and the name starts at 7. A path
    // ending in a separator leaves an empty name, hence none.
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString name = path.mid(separator + 1);
    if (name.isEmpty()) return std::nullopt;
    return name;
}

QString SoundFileStore::importFile(const QString& sourcePath) const {
    // isFile() is false for a folder as well as for a missing path, so both are reported with the
    // same text.
    if (!QFileInfo(sourcePath).isFile()) throw SoundFileError("File does not exist", sourcePath);
    const auto name = fileNameOfPath(sourcePath);
    if (!name) throw SoundFileError("File does not exist", sourcePath);
    // Checked before the folder is created or a byte is copied. The limit is 16,777,216 bytes, and
    // a file of exactly that size is accepted.
    if (const qint64 size = QFileInfo(sourcePath).size(); size > kMaxFileBytes) {
        writeLog(QStringLiteral("sound file %1 of %2 bytes is over the limit of %3 bytes: not imported")
                     .arg(sourcePath)
                     .arg(size)
                     .arg(kMaxFileBytes));
        throw SoundFileError("File is too large", sourcePath);
    }
    // The check that follows compares canonical paths, so a link or a ".." spelling of the same
    // file is recognised. Existence is tested first because canonicalFilePath() is empty for a
    // missing file.
    const QString destination = m_folder + u'/' + *name;
    // The sound that already lies in the folder is used as it is.
    if (QFileInfo(destination).exists() && QFileInfo(destination).canonicalFilePath() == QFileInfo(sourcePath).canonicalFilePath())
        return *name;
    ensureFolder();
    // Copied to a temporary file in the folder and renamed over the destination only when whole,
    // so a failed copy leaves the old sound of that name in place.
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) throw SoundFileError("Cannot copy the sound file", sourcePath);
    QSaveFile target(destination);
    // A copy that cannot be written is told as what happened to the destination (no space, a
    // read-only folder); a source that cannot be read is the source's failure.
    const auto refuse = [&](const QFileDevice& failed) {
        // Read before anything else, since building the message may call into the system and
        // overwrite errno.
        const int error = errno;
        const QString detail = QStringLiteral("cannot copy the sound file ") + sourcePath + QStringLiteral(": ") + failed.errorString();
        // The target is not open when opening it failed or when commit() has already closed it.
        if (target.isOpen()) target.cancelWriting();
        if (&failed == &source) throw SoundFileError("Cannot copy the sound file", sourcePath);
        throwDiskFailure(destination, detail, error);
    };
    if (!target.open(QIODevice::WriteOnly)) refuse(target);
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        // The loop runs only while the source is not at its end, so an empty chunk means a failed
        // read; without this test the loop would spin forever.
        if (chunk.isEmpty()) refuse(source);
        if (target.write(chunk) != chunk.size()) refuse(target);
    }
    // A short write can pass unreported: the copy must hold every byte before it replaces anything.
    errno = 0;
    // Flushing first pushes out buffered bytes, so a write error shows up here while the old sound
    // is still in place. errno is cleared beforehand so that a value left by an earlier call is
    // not taken for the cause.
    if (!target.flush() || target.size() != source.size()) {
        if (errno == 0) errno = ENOSPC;  // a short write that reported nothing
        refuse(target);
    }
    if (!target.commit()) refuse(target);
    return *name;
}

// ---- LocalSettingsStore ----------------------------------------------------------------------

LocalSettingsStore::LocalSettingsStore(QString soundsFolder, KeyValueStore& store)
    : m_store(store),
      m_session(store, QString::fromLatin1(kSessionKey)),
      m_settings(store, QString::fromLatin1(kSettingKey)),
      m_readStatus(store, QString::fromLatin1(kReadStatusKey)),
      m_sounds(std::move(soundsFolder)) {}

void LocalSettingsStore::logForeignEntries() const {
    // Every key the application stores must be listed here: a key left out is treated as foreign
    // and removed at the next start.
    const QStringList ours{QString::fromLatin1(kSessionKey), QString::fromLatin1(kSettingKey),
                           QString::fromLatin1(kReadStatusKey)};
    QStringList foreign = m_store.keys();
    foreign.removeIf([&](const QString& key) { return ours.contains(key); });
    if (foreign.isEmpty()) return;
    m_store.removeKeys(foreign);
    writeLog(m_store.location() + QStringLiteral(" holds %1 entries this application never writes (damaged?): removed").arg(foreign.size())
             + (m_session.cached() ? QString() : QStringLiteral("; no remembered login")));
}

void LocalSettingsStore::initialize() {
    try {
        m_session.load();
        m_settings.load();
        m_readStatus.load();
        // Runs after the loads because its log line tells whether a session was found. The loads
        // log their own failures and do not throw, so one unreadable item does not stop the
        // others.
        logForeignEntries();
        m_sounds.ensureFolder();
    } catch (...) {
        writeLog(QStringLiteral("initialize error: ") + failureText(std::current_exception()));
    }
}

// Posts nothing itself; setAppLanguage posts its notification once this has finished.
QCoro::Task<> LocalSettingsStore::updateSettings(std::optional<QString> language, std::optional<bool> isAlarmSoundEnabled,
                                                 std::optional<qint64> activeAlarmDuration) {
    // Built before the co_await: an aggregate temporary inside a co_await expression is destroyed
    // twice by our compiler.
    AppSetting updated = m_settings.valueOrDefault().copyWith(
        {.language = language, .isAlarmSoundEnabled = isAlarmSoundEnabled, .activeAlarmDuration = activeAlarmDuration});
    co_await m_settings.save(std::move(updated));
}

QCoro::Task<> LocalSettingsStore::saveLoginSession(QString username, QString password) {
    LoginSession session{username, loginProof(username, password)};
    co_await m_session.save(std::move(session));
}

void LocalSettingsStore::clearLoginSession() { m_session.clear(); }

bool LocalSettingsStore::sessionProves(const QString& username, const QString& password) const {
    const LoginSession session = m_session.valueOrDefault();
    // The proof is tested for presence before it is dereferenced, so a session without one proves
    // nothing, even when the user name matches.
    return session.username == username && session.proof && loginProofMatches(*session.proof, username, password);
}

QCoro::Task<> LocalSettingsStore::setAppLanguage(QString code) {
    // The comparison is exact, so "zh_hant" is refused. As this is a coroutine, the exception
    // reaches the caller where the task is awaited.
    if (code != u"en" && code != u"vi" && code != u"zh_Hant") throw DbErrorCode::invalidData;
    co_await updateSettings(code, std::nullopt, std::nullopt);
    postNotification(notifications::kLanguageDidChange);
}

QCoro::Task<> LocalSettingsStore::saveSettingsAndNotify(AppSetting setting) {
    co_await m_settings.save(std::move(setting));
    postNotification(notifications::kActiveAlarmDidChange);
}

QCoro::Task<> LocalSettingsStore::setAlarmSoundEnabled(bool enabled) {
    AppSetting updated = appSetting().copyWith({.isAlarmSoundEnabled = enabled});
    co_await saveSettingsAndNotify(std::move(updated));
}

QCoro::Task<> LocalSettingsStore::setActiveAlarmDuration(qint64 seconds) {
    AppSetting updated = appSetting().copyWith({.activeAlarmDuration = seconds});
    co_await saveSettingsAndNotify(std::move(updated));
}

QCoro::Task<> LocalSettingsStore::setAlarmSoundVolume(AlarmType type, int volumePercent) {
    // Settings are saved as a whole, so each change starts from the current ones. Nothing suspends
    // between this read and the write, which keeps another setter's change from being overwritten.
    const AppSetting current = appSetting();
    AlarmSoundSetting sound = current.soundSetting(type);
    sound.volume = volumePercent;
    co_await saveSettingsAndNotify(current.withSoundSetting(sound));
}

QCoro::Task<std::optional<QString>> LocalSettingsStore::setAlarmSoundFile(AlarmType type,
                                                                          std::optional<QString> sourcePath) {
    std::optional<QString> name;
    // Imported before the settings are read or changed: a refused file throws here and the
    // previous sound stays selected.
    if (sourcePath) name = m_sounds.importFile(*sourcePath);
    const AppSetting current = appSetting();
    AlarmSoundSetting sound = current.soundSetting(type);
    // Without a source path the name is none, which selects the built-in sound.
    sound.sound = name;
    co_await saveSettingsAndNotify(current.withSoundSetting(sound));
    if (!name) co_return std::nullopt;
    co_return m_sounds.folder() + u'/' + *name;
}

QCoro::Task<> LocalSettingsStore::markAlarmsRead(QMap<QString, qint64> marks) {
    // The duration is kept in seconds and the marks in milliseconds: 600 becomes 600,000.
    const qint64 keepMs = activeAlarmDuration() * 1000;
    // The clock is read when the call is made, before any wait for an earlier merge, so the age of
    // marks is measured from the moment of marking.
    co_await m_readStatus.merge(std::move(marks), QDateTime::currentMSecsSinceEpoch(), keepMs);
    postNotification(notifications::kActiveAlarmDidChange);
}
