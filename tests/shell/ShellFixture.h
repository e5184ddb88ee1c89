#pragma once
// The application globals the shell's pages read, set up in a temporary folder: a local settings
// store and a configuration repository whose changes go to a fake main service.

#include "core/app/AppGlobals.h"
#include "core/app/Crypto.h"
#include "core/app/GlobalReset.h"
#include "core/app/JsonValue.h"
#include "core/app/Localization.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/startup/MainServiceConfig.h"
#include "tests/support/AwaitTask.h"

#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <chrono>

#include <stdexcept>

// Keeps the configuration it is sent and answers with a snapshot of a new version; can refuse.
class FakeMainConfig : public ConfigTransport {
public:
    static inline const QString kSecret = QStringLiteral("shell-test-secret");
    Json config = Json::object();
    int version = 1;
    QStringList sections;
    bool refuse = false;
    int answerDelayMs = 0;  // how long the service takes to answer

    QCoro::Task<ConfigEnvelope> send(QString section, Json payload) override {
        sections << section;
        if (answerDelayMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(answerDelayMs));
        if (refuse) throw std::runtime_error("connection refused");
        config[section.toStdString()] = std::move(payload);
        ++version;
        co_return envelope();
    }
    ConfigEnvelope envelope() const {
        return ConfigEnvelope{QString::number(version), aesEncryptSalted(QString::fromStdString(config.dump()), kSecret)};
    }
};

struct ShellFixture {
    QTemporaryDir dir;
    std::shared_ptr<FakeMainConfig> service = std::make_shared<FakeMainConfig>();

    explicit ShellFixture(Json config = Json::object()) {
        service->config = std::move(config);
        service->config["resource"] = Json{{"icon", Json::object()}, {"image", Json::object()}};
        service->config["file"] = Json{{"dir", "pages"}, {"sub", Json::array()}, {"list", Json::array()}};
        destroyGlobalForTests(localSettingsStore);
        localSettingsStore.set(new LocalSettingsStore(dir.path() + QStringLiteral("/sounds")));
        localSettingsStore->clearLoginSession();
        destroyGlobalForTests(configRepository);
        configRepository.set(new ConfigRepository(
            service, [](const ConfigEnvelope& e) { return e.decode(FakeMainConfig::kSecret); },
            std::make_shared<StoredLoginMemory>()));
        configRepository->applySnapshot(service->envelope());
        if (!configRepository->version()) throw std::runtime_error("the fixture's snapshot was not applied");
    }
    ~ShellFixture() {
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }
    // Remembers the login as the login page does: with the account's password as the service
    // holds it (none for a name that has no account).
    void login(const QString& username) {
        QString password;
        for (const Json& account : service->config.value("account", Json::array()))
            if (account.value("username", std::string()) == username.toStdString())
                password = QString::fromStdString(account.value("password", std::string()));
        testsupport::awaitTask(localSettingsStore->saveLoginSession(username, password));
    }

    static Json account(const char* username, const char* password, const char* role, Json permissions = nullptr) {
        return Json{{"id", std::string("id-") + username}, {"username", username}, {"password", password},
                    {"role", role}, {"settingPermissions", std::move(permissions)}};
    }
};
