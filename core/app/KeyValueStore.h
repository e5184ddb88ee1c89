#pragma once
// The platform's key-value preferences store: one text per key. The application's store is a
// QSettings file under the user's configuration folder.

#include "core/app/DiskFailure.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    // The text under the key, or none.
    virtual std::optional<QString> readText(const QString& key) = 0;
    // Writes the text under the key; false when the store refuses the write.
    virtual bool writeText(const QString& key, const QString& text) = 0;
    virtual void remove(const QString& key) = 0;
    // Every key held, for telling damage apart from what the application writes.
    virtual QStringList keys() const { return {}; }
    virtual void removeKeys(const QStringList& keys) {
        for (const QString& key : keys) remove(key);
    }
    // Where the store lives, for log lines.
    virtual QString location() const { return QStringLiteral("preferences"); }
    // Why the last refused write was refused, when the store is a file that could not be
    // written (no space, a read-only folder); none otherwise.
    virtual std::optional<DiskFailure> lastWriteFailure() const { return std::nullopt; }
};

// The file is readable and writable by the user only. A stored text longer than kMaxTextChars
// (no value we store comes near it) is taken for damage: it is removed with a log line and
// read as absent, so the defaults are used. So is a value that is no text. A file larger than
// kMaxFileBytes is not read: it is set aside as "<file>.refused" with a log line, and the store
// starts empty; so is a file that cannot be parsed (set aside as "<file>.damaged").
class QSettingsKeyValueStore : public KeyValueStore {
public:
    static constexpr qsizetype kMaxTextChars = 4 * 1024 * 1024;
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // The user's preferences file of the application.
    QSettingsKeyValueStore();
    // A preferences file at the path (INI format).
    explicit QSettingsKeyValueStore(const QString& iniFilePath);
    ~QSettingsKeyValueStore() override;

    std::optional<QString> readText(const QString& key) override;
    bool writeText(const QString& key, const QString& text) override;
    void remove(const QString& key) override;
    void removeKeys(const QStringList& keys) override;  // one write for all
    QStringList keys() const override;
    QString location() const override;
    std::optional<DiskFailure> lastWriteFailure() const override { return m_lastWriteFailure; }

    QString fileName() const;

private:
    // Opens the file (path empty: the application's native preferences) after bounding its size.
    void open();
    void restrictFile() const;
    QString m_iniFilePath;
    std::unique_ptr<QSettings> m_settings;
    std::optional<DiskFailure> m_lastWriteFailure;
};

// The process's one preferences store, created at its first use.
KeyValueStore& sharedKeyValueStore();
