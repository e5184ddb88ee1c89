/*
 * Maps each service to its own globals: session file, base address, host and WebSocket port. Every
 * choice tests for main and treats any other kind as the gateway, so adding a third service means
 * changing each of them.
 */
#include "core/service/ServiceLinks.h"

#include "core/app/AppGlobals.h"
#include "core/model/AppConfig.h"
#include "core/service/ServiceSessionFile.h"

namespace {
ServiceSessionFile& sessionFile(ServiceKind service) {
    // Dereferences the global pointers unchecked, so both must be set before a session is looked
    // up.
    return service == ServiceKind::main ? *mainSessionFile : *gatewaySessionFile;
}
}  // namespace

std::optional<SessionCredentials> sessionCredentials(ServiceKind service) {
    const std::optional<ServiceSession> session = sessionFile(service).load();
    if (!session) return std::nullopt;
    SessionCredentials credentials;
    // A session without a key pair still yields credentials, with privateKey empty; callers that
    // sign must test it, as identifyMessage() does.
    if (session->keyPair) credentials.privateKey = session->keyPair->privateKey;
    credentials.secret = session->session;
    return credentials;
}

bool rereadChangedSession(ServiceKind service) { return sessionFile(service).reloadIfChanged(); }

QString serviceBaseUrl(ServiceKind service) {
    return service == ServiceKind::main ? mainServiceBaseUrl() : gatewayBaseUrl();
}

QUrl serviceSocketUrl(ServiceKind service) {
    const QString host = service == ServiceKind::main ? mainServiceHost() : gatewayHost();
    const int port = service == ServiceKind::main ? mainServiceWsPort() : gatewayWsPort();
    return QUrl(QStringLiteral("ws://") + host + u':' + QString::number(port));
}

QString clientVersionText() { return appVersionText(); }

QString serviceName(ServiceKind service) {
    return service == ServiceKind::main ? QStringLiteral("ListenMainService") : QStringLiteral("ListenGatewayService");
}
