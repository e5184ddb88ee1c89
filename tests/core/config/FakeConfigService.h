#pragma once
// A stand-in for the main service's configuration side: it keeps a configuration, stores each
// section it is sent, bumps its version and answers with an encrypted snapshot, the way the
// service does. Tests can hold its answers or make it fail.

#include "core/app/JsonValue.h"
#include "core/app/Crypto.h"
#include "core/model/ConfigRepository.h"

#include <QObject>

#include <qcoro/qcorosignal.h>

class FakeConfigService : public QObject, public ConfigTransport {
    Q_OBJECT
public:
    static inline const QString kSecret = QStringLiteral("fake-session-secret");

    struct Sent {
        QString section;
        Json payload;
    };

    Json config = Json::object();
    int version = 1;
    QList<Sent> sent;
    bool holdAnswers = false;
    std::optional<QString> failWith;

    QCoro::Task<ConfigEnvelope> send(QString section, Json payload) override {
        sent.push_back({section, payload});
        if (holdAnswers) co_await qCoro(this, &FakeConfigService::released);
        if (failWith) throw std::runtime_error(failWith->toStdString());
        store(section, payload);
        co_return envelope();
    }
    void releaseOne() { Q_EMIT released(); }

    // Like the service's "/config/version" and "/config"; counted.
    int versionAsks = 0;
    int snapshotFetches = 0;
    QCoro::Task<std::optional<QString>> currentVersion() override {
        ++versionAsks;
        if (failWith) throw std::runtime_error(failWith->toStdString());
        co_return envelope().version;
    }
    QCoro::Task<ConfigEnvelope> fetchSnapshot() override {
        ++snapshotFetches;
        co_return envelope();
    }

    // Keeps what a change sent, like the service: default models stay its own.
    void store(const QString& section, const Json& payload) {
        if (section == QStringLiteral("model")) {
            Json models = Json::array();
            for (const Json& m : config.value("model", Json::array()))
                if (m.value("isDefault", false)) models.push_back(m);
            for (const Json& m : payload) models.push_back(m);
            config["model"] = models;
        } else {
            config[section.toStdString()] = payload;
        }
        ++version;
    }

    ConfigEnvelope envelope(const QString& secret = kSecret) const {
        return ConfigEnvelope{QStringLiteral("v%1").arg(version), aesEncryptSalted(QString::fromStdString(config.dump()), secret)};
    }

    static ConfigData decode(const ConfigEnvelope& envelope) { return envelope.decode(kSecret); }

Q_SIGNALS:
    void released();
};

// A remembered login: the user name, and the password it was written with (none: it proves
// itself for any account of that name).
class FakeLogin : public LoginMemory {
public:
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<QString> rememberedUsername() const override { return username; }
    bool proves(const Account& account) const override {
        return username == account.username && (!password || *password == account.password);
    }
    QCoro::Task<void> remember(Account account) override {
        username = account.username;
        password = account.password;
        co_return;
    }
};
