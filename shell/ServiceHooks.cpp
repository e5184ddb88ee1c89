#include "shell/ServiceHooks.h"

#include "core/app/AppGlobals.h"
#include "core/service/BackendOperations.h"
#include "core/service/ServiceListener.h"
#include "core/service/ServicePollers.h"

bool mainServiceConnected() { return mainServiceListener.isSet() && mainServiceListener->isConnected(); }

std::optional<GatewayStatus> gatewayStatusNow() {
    return gatewayServiceListener.isSet() ? gatewayServiceListener->status() : std::nullopt;
}

QCoro::Task<> reloadMainConfiguration() { co_await reloadMainConfig(); }

void startPollers() {
    if (mainServicePoller.isSet() && gatewayServicePoller.isSet()) startServicePollers();
}
