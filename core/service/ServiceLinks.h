#pragma once
// What the back-end client takes from the rest of the core: the service's loaded session
// (signing key and session secret), its addresses and the application version. Both services
// are reached the same way; only these lookups differ.

#include <QString>
#include <QUrl>

#include <optional>

enum class ServiceKind { main, gateway };

struct SessionCredentials {
    std::optional<QString> privateKey;
    std::optional<QString> secret;
};

// The service's session, loading its session file when it has not been read yet; none when the
// file is missing or unreadable.
std::optional<SessionCredentials> sessionCredentials(ServiceKind service);

// After the service refused the session: reads its session file again when the file changed
// since it was read (a restarted service writes new keys). True when the session changed.
bool rereadChangedSession(ServiceKind service);

// "http://<host>:<port>/api/app" of the service.
QString serviceBaseUrl(ServiceKind service);

// "ws://<host>:<WebSocket port>" of the service.
QUrl serviceSocketUrl(ServiceKind service);

// The version text every request carries.
QString clientVersionText();

// "ListenMainService"-style name of the service in log lines.
QString serviceName(ServiceKind service);

