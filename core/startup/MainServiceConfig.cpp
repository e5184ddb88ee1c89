/*
 * Connects the configuration repository to the main service and to the local settings store. A
 * change goes through send, which picks the request class from the section name and awaits the
 * envelope that answers it; currentVersion and fetchSnapshot only read. Envelopes are opened by
 * decodeWithMainSession. The transport and the login memory hold no state of their own, so each
 * call works with the session and the store as they are at that moment.
 */
#include "core/startup/MainServiceConfig.h"

#include "core/app/AppGlobals.h"
#include "core/app/JsonValue.h"
#include "core/model/LocalSettingsStore.h"
#include "core/service/ApiClient.h"
#include "core/service/BackendOperations.h"
#include "core/service/RequestKinds.h"
#include "core/service/ServiceLinks.h"

namespace {
// The four fixed names are tried first; another name must match a FeatureType, and its request
// takes the section along because one class serves those kinds. A name that matches nothing throws
// std::invalid_argument, which reaches whoever awaits send.
std::unique_ptr<ConfigUpdateRequest> updateRequest(const QString& section, const Json& payload) {
    if (section == QStringLiteral("setting")) return std::make_unique<TitleSettingUpdateRequest>(payload);
    if (section == QStringLiteral("account")) return std::make_unique<AccountsUpdateRequest>(payload);
    if (section == QStringLiteral("device")) return std::make_unique<DevicesUpdateRequest>(payload);
    if (section == QStringLiteral("model")) return std::make_unique<ModelsUpdateRequest>(payload);
    if (enumFromName<FeatureType>(section)) return std::make_unique<PageTreeUpdateRequest>(section, payload);
    throw std::invalid_argument("unknown configuration section " + section.toStdString());
}
}  // namespace

QCoro::Task<ConfigEnvelope> MainServiceConfigTransport::send(QString section, Json payload) {
    co_return co_await requestConfigEnvelope(updateRequest(section, payload));
}

QCoro::Task<std::optional<QString>> MainServiceConfigTransport::currentVersion() {
    const ApiResult result = co_await callMainService(std::make_unique<ConfigVersionRequest>());
    co_return replyText(replyObject(result), "version");
}

QCoro::Task<ConfigEnvelope> MainServiceConfigTransport::fetchSnapshot() { co_return co_await fetchConfigEnvelope(); }

// The session is looked up at each decode, not once at construction. Without a session, decode
// still runs and gets an empty optional as the secret.
ConfigData decodeWithMainSession(const ConfigEnvelope& envelope) {
    const auto session = sessionCredentials(ServiceKind::main);
    return envelope.decode(session ? session->secret : std::nullopt);
}

std::optional<QString> StoredLoginMemory::rememberedUsername() const {
    return localSettingsStore.isSet() ? localSettingsStore->sessionUsername() : std::nullopt;
}

bool StoredLoginMemory::proves(const Account& account) const {
    return localSettingsStore.isSet() && localSettingsStore->sessionProves(account.username, account.password);
}

QCoro::Task<void> StoredLoginMemory::remember(Account account) {
    co_await localSettingsStore->saveLoginSession(account.username, account.password);
}

ConfigRepository::ConfigRepository()
    : ConfigRepository(std::make_shared<MainServiceConfigTransport>(), &decodeWithMainSession,
                       std::make_shared<StoredLoginMemory>()) {}
