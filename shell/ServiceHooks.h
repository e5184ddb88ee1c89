#pragma once
// What the shell asks of the service connections: whether the main-service socket is connected,
// the gateway's last status, one configuration reload, and the one-time start of the pollers.

#include "core/model/Enums.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <exception>
#include <optional>

// False while the main-service listener does not exist yet or is not connected.
bool mainServiceConnected();
// None while the gateway listener does not exist or has no status yet.
std::optional<GatewayStatus> gatewayStatusNow();
// Reloads the main service's configuration into the repository; a failure is thrown.
QCoro::Task<> reloadMainConfiguration();
// What the welcome page waits for, in words for the log: the main-service session file not
// found or unreadable, the service unreachable, its refusal of the request signature, or another
// failure of the configuration reload (reloadFailure; null when the socket was not connected).
QString mainServiceWaitReason(std::exception_ptr reloadFailure);
// Starts both service pollers; a second call does nothing.
void startPollers();
