// Configuration snapshots, backups and the gateway's remote configuration.

#include "core/app/AppGlobals.h"
#include "core/app/JsonValue.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/ApiClient.h"
#include "core/service/BackendOperations.h"

// Each coroutine here builds a typed request, awaits it through the main service or the gateway,
// and turns the reply object into a model or plain text. The main service handles the
// configuration and its backups; the gateway handles remote configuration, invitations and its own
// backups. Only the remote configuration fetched for applying reaches shared state, through
// remoteConfigStore; the other results go back to the caller.
QCoro::Task<ConfigEnvelope> fetchConfigEnvelope() {
    const ApiResult result = co_await callMainService(std::make_unique<ConfigFetchRequest>());
    co_return ConfigEnvelope::fromJson(replyObject(result));
}

QCoro::Task<ConfigEnvelope> requestConfigEnvelope(std::unique_ptr<ConfigUpdateRequest> request) {
    const ApiResult result = co_await callMainService(std::move(request));
    co_return ConfigEnvelope::fromJson(replyObject(result));
}

QCoro::Task<QString> exportMainBackup(ServiceBackupRestoreOption options) {
    const ApiResult result = co_await callMainService(std::make_unique<BackupExportRequest>(options.toJson()));
    // The backup is handed on as the text under "data", without being parsed here.
    co_return replyText(replyObject(result), "data");
}

QCoro::Task<ServiceBackup> decodeMainBackup(QString backupText) {
    const ApiResult result = co_await callMainService(std::make_unique<BackupDecodeRequest>(backupText));
    co_return ServiceBackup::fromJson(replyObject(result));
}

// Looks only at the stored credentials and sends nothing, so true doesn't prove that the gateway
// still accepts them.
bool hasGatewaySession() { return sessionCredentials(ServiceKind::gateway).has_value(); }

QCoro::Task<RemoteConfigEnvelope> sendRemoteConfigRequest(std::unique_ptr<RemoteUserRequest> request) {
    const ApiResult result = co_await callGateway(std::move(request));
    co_return RemoteConfigEnvelope::fromJson(replyObject(result));
}

QCoro::Task<void> fetchAndApplyRemoteConfig() {
    const ApiResult result = co_await callGateway(std::make_unique<RemoteConfigFetchRequest>());
    // Runs after the await, so a call that throws leaves the store as it was.
    applyRemoteConfigEnvelope(RemoteConfigEnvelope::fromJson(replyObject(result)));
}

void applyRemoteConfigEnvelope(const RemoteConfigEnvelope& envelope) {
    // Looked up when the envelope is applied, not when it was requested, so a session changed in
    // between supplies the secret. No session and a session without a secret both pass nullopt.
    const auto session = sessionCredentials(ServiceKind::gateway);
    remoteConfigStore->apply(envelope, session ? session->secret : std::nullopt);
}

QCoro::Task<void> sendInviteEmail(QString userId) {
    co_await callGateway(std::make_unique<RemoteUserInviteRequest>(userId));
}

QCoro::Task<QString> exportGatewayBackup(GatewayBackupRestoreOption options) {
    const ApiResult result = co_await callGateway(std::make_unique<RemoteBackupExportRequest>(options.toJson()));
    co_return replyText(replyObject(result), "data");
}

QCoro::Task<RemoteUsersBackup> decodeGatewayBackup(QString backupText) {
    const ApiResult result = co_await callGateway(std::make_unique<RemoteBackupDecodeRequest>(backupText));
    // Decoding only returns the contents; nothing is restored by this step.
    co_return RemoteUsersBackup::fromJson(replyObject(result));
}
