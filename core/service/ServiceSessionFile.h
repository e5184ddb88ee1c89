#pragma once
// The session files that the two services write into the data folder: the key pair that signs the
// client's requests and the session secret that seals request bodies. The client only reads them,
// at their first use, and keeps the first session it reads for the rest of the run.

#include "core/app/JsonFwd.h"
#include "core/app/LocalFileProblem.h"

#include <QByteArray>
#include <QString>

#include <optional>

// privateKey is "ex" followed by the 64 hexadecimal digits of an Ed25519 seed; publicKey is kept
// and not used.
struct SigningKeyPair {
    QString privateKey;
    QString publicKey;

    static SigningKeyPair fromJson(const Json& j);
    Json toJson() const;
    // The JSON of the text form, {"publicKey"}: the private key never appears in it.
    Json textJson() const;
    QString toString() const;
    bool operator==(const SigningKeyPair&) const = default;
};

struct ServiceSession {
    std::optional<SigningKeyPair> keyPair;
    std::optional<QString> session;  // the session secret

    // Throws std::invalid_argument naming the key when the object has the wrong shape.
    static ServiceSession fromJson(const Json& j);
    Json toJson() const;
    // The JSON of the text form, {"keyPair": {"publicKey"} or null}: no private key, no secret.
    Json textJson() const;
    QString toString() const;
    bool operator==(const ServiceSession&) const = default;
};

class ServiceSessionFile {
public:
    // A session file is a few hundred bytes; a larger one than this is refused unread.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

    ServiceSessionFile(QString path, QString decodePassphrase)
        : m_path(std::move(path)), m_passphrase(std::move(decodePassphrase)) {}

    // The loaded session; reads the file while none is loaded. A missing file is logged at every
    // attempt and gives none; a file that cannot be read is logged once and not read again until
    // its size or modification time changes.
    std::optional<ServiceSession> load();
    // For a service that refused the loaded session (it restarted and wrote a new file): reads
    // the file again when its content differs from what was read, and keeps the new session when
    // it reads. True when the session changed (the refused call may then be tried again).
    bool reloadIfChanged();
    bool isLoaded() const { return m_loaded.has_value(); }
    // What is wrong with the file as the last read found it (damaged, too large, unreadable);
    // none once it was read, and none while it is missing (its service has not written it).
    const std::optional<LocalFileProblem>& problem() const { return m_problem; }

    // The private key text of the loaded session's key pair (loads first), or none.
    std::optional<QString> privateKey();
    // The session secret of the loaded session (loads first), or none.
    std::optional<QString> sessionSecret();

    QString path() const { return m_path; }

private:
    // Decrypts and reads the file's content; throws std::exception.
    ServiceSession decode(const QByteArray& content) const;

    // The file's size and modification time (epoch ms).
    struct Stamp {
        qint64 size = 0;
        qint64 modifiedMs = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const QString& path);

    QString m_path;
    QString m_passphrase;
    std::optional<Stamp> m_refusedStamp;  // the file as it was when it was last refused
    std::optional<ServiceSession> m_loaded;
    QByteArray m_loadedDigest;  // SHA-256 of the file content the loaded session was read from
    std::optional<LocalFileProblem> m_problem;
};

// True when the main service's session file gives a session.
bool isMainSessionLoaded();
