/*
 * Polls both services: each poller runs a cycle, waits its period and runs again, skipping the
 * cycle while its service has no session. The main cycle reloads the configuration when the
 * reported version differs from the applied one; the gateway cycle fetches it whenever a version
 * is answered. Failures end the cycle quietly, and the next one is the retry.
 */
#include "core/service/ServicePollers.h"

#include "core/app/AppGlobals.h"
#include "core/app/NotificationCenter.h"
#include "core/service/ApiClient.h"
#include "core/service/BackendOperations.h"
#include "core/service/RequestKinds.h"

#include <QPointer>
#include <QTimer>

namespace {
class QtCycleTimer : public CycleTimer {
public:
    QtCycleTimer() {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (m_callback) m_callback();
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> callback) override {
        m_callback = std::move(callback);
        m_timer.start(delay);
    }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_callback;
};
}  // namespace

// Without a timer handed in, a Qt timer is used; passing one lets the caller control when cycles
// run.
ServicePoller::ServicePoller(QString notificationName, int periodSeconds, QObject* parent,
                             std::unique_ptr<CycleTimer> timer)
    : QObject(parent), m_notificationName(std::move(notificationName)), m_periodSeconds(periodSeconds),
      m_timer(timer ? std::move(timer) : std::make_unique<QtCycleTimer>()) {}

ServicePoller::~ServicePoller() = default;

void ServicePoller::start() {
    if (m_started) return;
    m_started = true;
    run();
}

// The wait starts after the cycle ends, so cycles of one poller do not overlap: with a period of
// 10 seconds and a cycle of 3, starts are about 13 seconds apart.
QCoro::Task<void> ServicePoller::run() {
    if (!m_started) co_return;
    QPointer<ServicePoller> self(this);
    if (hasSession()) {
        m_timer->stop();
        co_await cycle();
        // The poller may have been destroyed during the await, and its timer with it.
        if (!self) co_return;
    }
    m_timer->stop();
    if (!m_started) co_return;
    m_timer->start(std::chrono::seconds(m_periodSeconds), [this] { run(); });
}

MainServicePoller::MainServicePoller(QObject* parent, std::unique_ptr<CycleTimer> timer)
    : ServicePoller(notifications::kMainServiceDataChangedUnexpected, kPeriodSeconds, parent, std::move(timer)) {}

bool MainServicePoller::hasSession() const { return sessionCredentials(ServiceKind::main).has_value(); }

QCoro::Task<void> MainServicePoller::cycle() { co_await checkMainServiceVersion(); }

GatewayServicePoller::GatewayServicePoller(QObject* parent, std::unique_ptr<CycleTimer> timer)
    : ServicePoller(notifications::kGatewayDataChanged, kPeriodSeconds, parent, std::move(timer)) {}

bool GatewayServicePoller::hasSession() const { return sessionCredentials(ServiceKind::gateway).has_value(); }

QCoro::Task<void> GatewayServicePoller::cycle() { co_await refreshRemoteConfig(); }

void startServicePollers() {
    mainServicePoller->start();
    gatewayServicePoller->start();
}

// No version stands for any failure, whether in the call or in reading the reply, and callers then
// do nothing.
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
    // With "7" applied, a reply of "7" ends here and "8" goes on to the reload.
    if (!version || *version == appliedMainConfigVersion()) co_return;
    try {
        co_await reloadMainConfig();
        // Reached only when the reload did not throw, so listeners are not told of data that
        // failed to load.
        postNotification(notifications::kMainServiceDataChangedUnexpected);
    } catch (...) {
        // dropped: the next cycle tries again
    }
}

// Also the gateway listener's default refresh. The version is not compared here: having one only
// shows that the gateway answered, and the fetch follows even if it is unchanged.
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
