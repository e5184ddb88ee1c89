#pragma once
// The summary of both services' state that the "Services" indicator shows: a dot colour, and
// the toast it shows when pressed.

#include "core/app/Localization.h"
#include "core/model/Enums.h"

#include <QColor>
#include <QString>

#include <optional>

struct ServiceStatusToast {
    LocalText title;
    std::optional<LocalText> content;
    MessageType kind = MessageType::info;
};

// A gateway listener without a status yet counts as noGateway.
QColor serviceDotColor(bool mainConnected, std::optional<GatewayStatus> gateway);
// In the current language.
ServiceStatusToast serviceStatusToast(bool mainConnected, std::optional<GatewayStatus> gateway);
