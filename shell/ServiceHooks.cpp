#include "shell/ServiceHooks.h"

#include <stdexcept>

// The service listeners and pollers are not part of the build yet: the main service counts as
// not connected, so the welcome page keeps waiting.
bool mainServiceConnected() { return false; }

std::optional<GatewayStatus> gatewayStatusNow() { return std::nullopt; }

QCoro::Task<> reloadMainConfiguration() {
    throw std::runtime_error("no main-service connection");
    co_return;
}

void startPollers() {}
