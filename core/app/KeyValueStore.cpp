#include "core/app/KeyValueStore.h"

#include "core/app/Log.h"

#include <QFile>
#include <QSettings>

QSettingsKeyValueStore::QSettingsKeyValueStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvana"),
                                             QStringLiteral("korvana"))) {
    restrictFile();
}

QSettingsKeyValueStore::QSettingsKeyValueStore(const QString& iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat)) {
    restrictFile();
}

void QSettingsKeyValueStore::restrictFile() const {
    const QString path = m_settings->fileName();
    if (QFile::exists(path)) QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QSettingsKeyValueStore::~QSettingsKeyValueStore() = default;

std::optional<QString> QSettingsKeyValueStore::readText(const QString& key) {
    const QVariant value = m_settings->value(key);
    if (!value.isValid()) return std::nullopt;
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
    if (!m_settings->isWritable()) return false;
    m_settings->setValue(key, text);
    m_settings->sync();
    restrictFile();
    return m_settings->status() == QSettings::NoError;
}

void QSettingsKeyValueStore::remove(const QString& key) {
    m_settings->remove(key);
    m_settings->sync();
}

QString QSettingsKeyValueStore::fileName() const { return m_settings->fileName(); }

KeyValueStore& sharedKeyValueStore() {
    static QSettingsKeyValueStore store;
    return store;
}
