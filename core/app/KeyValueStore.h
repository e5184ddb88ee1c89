#pragma once
// The platform's key-value preferences store: one text per key. The application's store is a
// QSettings file under the user's configuration folder.

#include <QString>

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
};

// The file is readable and writable by the user only. A stored text longer than kMaxTextChars
// (no value we store comes near it) is taken for damage: it is removed with a log line and
// read as absent, so the defaults are used.
class QSettingsKeyValueStore : public KeyValueStore {
public:
    static constexpr qsizetype kMaxTextChars = 4 * 1024 * 1024;

    // The user's preferences file of the application.
    QSettingsKeyValueStore();
    // A preferences file at the path (INI format).
    explicit QSettingsKeyValueStore(const QString& iniFilePath);
    ~QSettingsKeyValueStore() override;

    std::optional<QString> readText(const QString& key) override;
    bool writeText(const QString& key, const QString& text) override;
    void remove(const QString& key) override;

    QString fileName() const;

private:
    void restrictFile() const;
    std::unique_ptr<QSettings> m_settings;
};

// The process's one preferences store, created at its first use.
KeyValueStore& sharedKeyValueStore();
