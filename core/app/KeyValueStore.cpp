/*
 * Keeps text preferences in one QSettings file, either an INI file at a given path or the user's
 * native store. Both constructors end in open(), which checks the file's size, lets QSettings
 * parse it, sets a file it cannot parse aside, and narrows the permissions. Reads, writes and
 * removals then share the m_settings made there. Changes are synced at once, so a write learns its
 * outcome from the status and leaves the reason for a refusal in m_lastWriteFailure.
 */
#include "core/app/KeyValueStore.h"

#include "core/app/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>

namespace {
// Where QSettings keeps the application's native preferences, where that is a file.
QString nativePreferencesFile() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The folder and file name must match the organization and application names given in
    // openSettings, or the size check would look at a different file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Korvana/korvana.conf");
#else
    // The empty path makes setAsideOversizedFile return without checking anything.
    return {};
#endif
}

// A preferences file over the limit is moved aside, never read: QSettings would read it whole.
void setAsideOversizedFile(const QString& path) {
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    // A missing file passes, and so does one of exactly 16777216 bytes; one byte more is set
    // aside.
    if (!info.isFile() || info.size() <= QSettingsKeyValueStore::kMaxFileBytes) return;
    const QString aside = path + QStringLiteral(".refused");
    // QFile::rename does not overwrite, so an earlier refused copy has to go first; just the
    // latest is kept.
    QFile::remove(aside);
    const bool moved = QFile::rename(path, aside);
    writeLog(QStringLiteral("preferences file %1 of %2 bytes is over the limit of %3 bytes: %4")
                 .arg(path)
                 .arg(info.size())
                 .arg(QSettingsKeyValueStore::kMaxFileBytes)
                 .arg(moved ? QStringLiteral("set aside as ") + aside + QStringLiteral(", the defaults apply")
                            : QStringLiteral("it cannot be moved aside")));
}

std::unique_ptr<QSettings> openSettings(const QString& iniFilePath) {
    if (!iniFilePath.isEmpty()) return std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvana"),
                                       QStringLiteral("korvana"));
}
}  // namespace

QSettingsKeyValueStore::QSettingsKeyValueStore() { open(); }

QSettingsKeyValueStore::QSettingsKeyValueStore(const QString& iniFilePath) : m_iniFilePath(iniFilePath) { open(); }

void QSettingsKeyValueStore::open() {
    // This has to come before openSettings, because QSettings reads the file while it is being
    // constructed.
    setAsideOversizedFile(m_iniFilePath.isEmpty() ? nativePreferencesFile() : m_iniFilePath);
    m_settings = openSettings(m_iniFilePath);
    if (m_settings->status() == QSettings::FormatError) {
        // QSettings would refuse every write to a file it cannot parse: the file is kept aside and
        // the store starts empty, so the next save works.
        const QString path = m_settings->fileName();
        const QString aside = path + QStringLiteral(".damaged");
        // The QSettings object is released before its file is moved, so nothing of it can write to
        // the old path afterwards. The path was copied beforehand because m_settings is null until
        // the reopening below.
        m_settings.reset();
        QFile::remove(aside);
        const bool moved = QFile::rename(path, aside);
        writeLog(QStringLiteral("preferences file ") + path + QStringLiteral(" cannot be parsed: ")
                 + (moved ? QStringLiteral("set aside as ") + aside + QStringLiteral(", the defaults apply")
                          : QStringLiteral("it cannot be moved aside")));
        m_settings = openSettings(m_iniFilePath);
    }
    restrictFile();
}

void QSettingsKeyValueStore::restrictFile() const {
    const QString path = m_settings->fileName();
    // The file may not exist until the first save, so writeText calls this again after its sync.
    if (QFile::exists(path)) QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QSettingsKeyValueStore::~QSettingsKeyValueStore() = default;

std::optional<QString> QSettingsKeyValueStore::readText(const QString& key) {
    const QVariant value = m_settings->value(key);
    if (!value.isValid()) return std::nullopt;
    // An INI value with an unquoted comma, for example, comes back from QSettings as a string list
    // and is dropped here.
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray) {
        writeLog(QStringLiteral("stored value ") + key + QStringLiteral(" in ") + m_settings->fileName()
                 + QStringLiteral(" is no text but ") + QString::fromLatin1(value.typeName()) + QStringLiteral(": dropped"));
        remove(key);
        return std::nullopt;
    }
    QString text = value.toString();
    if (text.size() > kMaxTextChars) {
        writeLog(QStringLiteral("stored value ") + key + QStringLiteral(" of %1 characters is over the limit of %2: dropped")
                     .arg(text.size())
                     .arg(kMaxTextChars));
        remove(key);
        return std::nullopt;
    }
    return text;
}

bool QSettingsKeyValueStore::writeText(const QString& key, const QString& text) {
    // QSettings keeps the first error it met for good: after a refused write (a full disk) the
    // file is opened afresh, so a write that succeeds once space is back reports success.
    if (m_settings->status() == QSettings::AccessError) open();
    // Cleared before the attempt, so a successful write leaves no older failure behind.
    m_lastWriteFailure.reset();
    if (!m_settings->isWritable()) {
        // No system call failed just now: the folder tells why.
        m_lastWriteFailure = diagnoseDiskFailure(fileName(), QStringLiteral("the preferences file is not writable"));
        return false;
    }
    // Successful calls do not reset errno, so a leftover value would be blamed on this write.
    errno = 0;
    m_settings->setValue(key, text);
    m_settings->sync();
    // Taken before restrictFile, whose own file calls may change errno.
    const int error = errno;
    restrictFile();
    if (m_settings->status() == QSettings::NoError) return true;
    m_lastWriteFailure = diagnoseDiskFailure(fileName(), QStringLiteral("the preferences file could not be saved"), error);
    return false;
}

// QSettings also removes what lies below the key: removing "a" drops "a/b" too, and an empty key
// clears everything.
void QSettingsKeyValueStore::remove(const QString& key) {
    m_settings->remove(key);
    m_settings->sync();
}

void QSettingsKeyValueStore::removeKeys(const QStringList& keys) {
    for (const QString& key : keys) m_settings->remove(key);
    m_settings->sync();
}

QString QSettingsKeyValueStore::fileName() const { return m_settings->fileName(); }

QStringList QSettingsKeyValueStore::keys() const { return m_settings->allKeys(); }

QString QSettingsKeyValueStore::location() const { return QStringLiteral("preferences file ") + fileName(); }

KeyValueStore& sharedKeyValueStore() {
    // Constructed on the first call, which therefore opens the file; the reference stays valid
    // until static objects are destroyed at exit.
    static QSettingsKeyValueStore store;
    return store;
}
