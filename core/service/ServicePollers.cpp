#include "core/service/ServicePollers.h"

#include "core/app/AppGlobals.h"
#include "core/app/NotificationCenter.h"
#include "core/service/ApiClient.h"
#include "core/service/BackendOperations.h"
#include "core/service/RequestKinds.h"

#include <QTimer>

ServicePoller::ServicePoller(QString notificationName, int periodSeconds, QObject* parent)
    : QObject(parent), m_notificationName(std::move(notificationName)), m_periodSeconds(periodSeconds) {}

void ServicePoller::start() {
    if (m_started) return;
    m_started = true;
    run();
}

void ServicePoller::cancelTimer() {
    if (m_timer) m_timer->stop();
}

QCoro::Task<void> ServicePoller::run() {
    if (!m_started) co_return;
    QPointer<ServicePoller> self(this);
    if (hasSession()) {
        cancelTimer();
        co_await cycle();
        if (!self) co_return;
    }
    cancelTimer();
    if (!m_started) co_return;
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, this, [this] { run(); });
    }
    m_timer->start(m_periodSeconds * 1000);
}

MainServicePoller::MainServicePoller(QObject* parent)
    : ServicePoller(notifications::kMainServiceDataChangedUnexpected, kPeriodSeconds, parent) {}

bool MainServicePoller::hasSession() const { return sessionCredentials(ServiceKind::main).has_value(); }

QCoro::Task<void> MainServicePoller::cycle() { co_await checkMainServiceVersion(); }

GatewayServicePoller::GatewayServicePoller(QObject* parent)
    : ServicePoller(notifications::kGatewayDataChanged, kPeriodSeconds, parent) {}

bool GatewayServicePoller::hasSession() const { return sessionCredentials(ServiceKind::gateway).has_value(); }

QCoro::Task<void> GatewayServicePoller::cycle() { co_await refreshRemoteConfig(); }

void startServicePollers() {
    mainServicePoller->start();
    gatewayServicePoller->start();
}

QCoro::Task<std::optional<QString>> fetchMainVersion() {
    try {
        const ApiResult result = co_await callMainService(std::make_unique<ConfigVersionRequest>());
        co_return replyText(replyObject(result), "version");
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> fetchGatewayVersion() {
    try {
        const ApiResult result = co_await callGateway(std::make_unique<RemoteConfigVersionRequest>());
        co_return replyText(replyObject(result), "version");
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> checkMainServiceVersion() {
    const std::optional<QString> version = co_await fetchMainVersion();
    if (!version || *version == appliedMainConfigVersion()) co_return;
    try {
        co_await reloadMainConfig();
        postNotification(notifications::kMainServiceDataChangedUnexpected);
    } catch (...) {
        // dropped: the next cycle tries again
    }
}

QCoro::Task<void> refreshRemoteConfig() {
    const std::optional<QString> version = co_await fetchGatewayVersion();
    if (!version) co_return;
    try {
        co_await fetchAndApplyRemoteConfig();
        postNotification(notifications::kGatewayDataChanged);
    } catch (...) {
        // dropped: the next cycle tries again
    }
}
