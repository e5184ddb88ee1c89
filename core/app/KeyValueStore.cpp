#include "core/app/KeyValueStore.h"

#include <QSettings>

QSettingsKeyValueStore::QSettingsKeyValueStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvana"),
                                             QStringLiteral("korvana"))) {}

QSettingsKeyValueStore::QSettingsKeyValueStore(const QString& iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat)) {}

QSettingsKeyValueStore::~QSettingsKeyValueStore() = default;

std::optional<QString> QSettingsKeyValueStore::readText(const QString& key) {
    const QVariant value = m_settings->value(key);
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

bool QSettingsKeyValueStore::writeText(const QString& key, const QString& text) {
    if (!m_settings->isWritable()) return false;
    m_settings->setValue(key, text);
    m_settings->sync();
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
