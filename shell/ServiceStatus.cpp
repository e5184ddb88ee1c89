/*
 * Two functions without state map the same pair of inputs to a dot colour and to a toast, so both
 * follow one ranking. The main service comes first: while it is disconnected, the gateway's status
 * is not looked at. For example, a connected main service with badDomain gives the amber dot and a
 * warning about the domain.
 */
#include "shell/ServiceStatus.h"

#include "core/app/Localization.h"

QColor serviceDotColor(bool mainConnected, std::optional<GatewayStatus> gateway) {
    if (!mainConnected) return QColor(244, 67, 54);
    // Only ok leads to green; a missing status and each other value give amber.
    if (gateway.value_or(GatewayStatus::noGateway) != GatewayStatus::ok) return QColor(255, 193, 7);
    return QColor(102, 214, 138);
}

ServiceStatusToast serviceStatusToast(bool mainConnected, std::optional<GatewayStatus> gateway) {
    const LocalText notConnected = tr3(QStringLiteral("未連線"), QStringLiteral("Chưa kết nối"), QStringLiteral("Not connected"));
    if (!mainConnected)
        return {tr3(QStringLiteral("服務"), QStringLiteral("Dịch vụ"), QStringLiteral("Service")), notConnected,
                MessageType::error};
    const LocalText gatewayTitle = tr3(QStringLiteral("閘道"), QStringLiteral("Cổng kết nối"), QStringLiteral("Gateway"));
    // There is no default label, so a compiler can warn when a new status is added. The return
    // after the switch covers values outside the cases and treats them like noGateway.
    switch (gateway.value_or(GatewayStatus::noGateway)) {
    case GatewayStatus::ok:
        return {tr3(QStringLiteral("所有服務正在運行"), QStringLiteral("Tất cả dịch vụ đang chạy"),
                    QStringLiteral("All services are running")),
                std::nullopt, MessageType::success};
    case GatewayStatus::noDomain:
    case GatewayStatus::badDomain:
        return {gatewayTitle,
                tr3(QStringLiteral("網域缺少或無效"), QStringLiteral("Thiếu tên miền hoặc tên miền không hợp lệ"),
                    QStringLiteral("Missing or bad domain")),
                MessageType::warning};
    case GatewayStatus::noGateway: return {gatewayTitle, notConnected, MessageType::warning};
    case GatewayStatus::noService:
        return {gatewayTitle,
                tr3(QStringLiteral("閘道與服務之間沒有連線"), QStringLiteral("Mất kết nối từ cổng kết nối đến dịch vụ"),
                    QStringLiteral("Missing connection from gateway to service")),
                MessageType::warning};
    }
    return {gatewayTitle, notConnected, MessageType::warning};
}
