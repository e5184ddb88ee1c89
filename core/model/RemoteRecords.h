#pragma once
// The gateway's remote configuration: how the installation is published (host, local port,
// SSL certificate and key) and the remote users with the parts they may see. The gateway hands
// it out as an envelope {version, data} whose data is encrypted with the gateway session secret.
// Text forms leave out the SSL key file's data and the code of verification codes.

#include "core/model/JsonRead.h"

#include <QList>
#include <QString>

#include <optional>

// A file's name and its contents as text.
struct NamedFile {
    QString name;
    QString data;

    static NamedFile fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const NamedFile&) const = default;
};

struct SslSetting {
    NamedFile cert;
    NamedFile key;  // the private key file

    static SslSetting fromJson(const Json& j);
    Json toJson() const;
    Json textJson() const;  // without the key file's data
    bool operator==(const SslSetting&) const = default;
};

struct RemoteAccessSetting {
    std::optional<QString> host;  // the public domain; none or empty when not set
    qint64 localPort = 0;
    std::optional<SslSetting> ssl;

    static RemoteAccessSetting fromJson(const Json& j);
    Json toJson() const;
    Json textJson() const;
    bool operator==(const RemoteAccessSetting&) const = default;
};

// An invitation or confirmation code as the gateway issued it.
struct VerificationCode {
    QString code;
    qint64 expiredIn = 0;  // epoch milliseconds
    qint64 remainTimes = 0;

    static VerificationCode fromJson(const Json& j);
    Json toJson() const;
    Json textJson() const;  // without the code
    bool operator==(const VerificationCode&) const = default;
};

// A reference {"id": text} to a device record or a page node.
struct RecordRef {
    QString id;

    static RecordRef fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const RecordRef&) const = default;
};
using DeviceRef = RecordRef;
using PageRef = RecordRef;

// What a remote user may see.
struct RemoteUserScopes {
    QList<DeviceRef> devices;
    QList<PageRef> dashboards;
    QList<PageRef> diagrams;
    QList<PageRef> controls;
    QList<PageRef> trends;
    QList<PageRef> alarms;
    QList<PageRef> reports;

    static RemoteUserScopes fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const RemoteUserScopes&) const = default;
};

struct RemoteUser {
    QString id;  // empty for a user not yet created
    QString name;
    QString email;
    std::optional<VerificationCode> inviteCode;
    std::optional<VerificationCode> confirmCode;
    std::optional<QString> company;
    std::optional<QString> phone;
    std::optional<QString> otherInfo;
    RemoteUserScopes appConfig;

    static RemoteUser fromJson(const Json& j);
    Json toJson() const;
    Json textJson() const;
    bool operator==(const RemoteUser&) const = default;
};

struct RemoteConfig {
    QList<RemoteUser> users;  // "user"
    RemoteAccessSetting setting;

    static RemoteConfig fromJson(const Json& j);
    Json toJson() const;
    Json textJson() const;
    bool operator==(const RemoteConfig&) const = default;
};

struct RemoteConfigEnvelope {
    QString version;
    QString data;

    static RemoteConfigEnvelope fromJson(const Json& j);
    Json toJson() const;
    // Decrypts data with the gateway session secret (none fails) and reads the configuration;
    // fails as ConfigEnvelope::decode does.
    RemoteConfig decode(const std::optional<QString>& sessionSecret) const;
    bool operator==(const RemoteConfigEnvelope&) const = default;
};
