/*
 * These functions stand between the shell and the global service objects. Holders are tested with
 * isSet() before they are used, so the state can be asked for before the listeners exist.
 */
#include "shell/ServiceHooks.h"

#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/service/ApiError.h"
#include "core/service/BackendOperations.h"
#include "core/service/ServiceListener.h"
#include "core/service/ServicePollers.h"
#include "core/service/ServiceSessionFile.h"

#include <QFileInfo>

bool mainServiceConnected() { return mainServiceListener.isSet() && mainServiceListener->isConnected(); }

std::optional<GatewayStatus> gatewayStatusNow() {
    return gatewayServiceListener.isSet() ? gatewayServiceListener->status() : std::nullopt;
}

QCoro::Task<> reloadMainConfiguration() { co_await reloadMainConfig(); }

QString mainServiceWaitReason(std::exception_ptr reloadFailure) {
    // An unloaded session file outranks the failure passed in. The path is then looked up on disk:
    // a file that exists is reported as unreadable, otherwise as not found.
    if (mainSessionFile.isSet() && !mainSessionFile->isLoaded()) {
        const QString path = mainSessionFile->path();
        return QStringLiteral("session file ") + path
               + (QFileInfo::exists(path) ? QStringLiteral(" unreadable") : QStringLiteral(" not found"));
    }
    if (!reloadFailure) return QStringLiteral("service unreachable (socket not connected)");
    const ApiError error = ApiError::from(reloadFailure);
    // For example, code 403 gives "signature refused (HTTP 403)", while a timeout counts as an
    // unreachable service.
    switch (error.code) {
    case 401:
    case 403: return QStringLiteral("signature refused (HTTP %1)").arg(error.code);
    case apicode::kNoSession: return QStringLiteral("session file unreadable");
    case apicode::kTimeout:
    case apicode::kConnectionError:
    case apicode::kBadCertificate: return QStringLiteral("service unreachable (code %1)").arg(error.code);
    default:
        return QStringLiteral("configuration not loaded: ") + cutLogText(error.toString(), 512);
    }
}

void startPollers() {
    // Until both pollers exist the call does nothing, so it can be repeated later.
    if (mainServicePoller.isSet() && gatewayServicePoller.isSet()) startServicePollers();
}
