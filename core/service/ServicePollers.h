#pragma once
// The pollers that keep the client's copies of both services' configurations current when no
// socket event says so: the main service's configuration version every 300 s (reloading on a
// change), the gateway's remote configuration every 30 s. Started once after login; a poller
// never fails, it only re-arms.

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The one-shot timer that arms a poller's next cycle. Pollers run on a QTimer unless they are
// given another (tests give one driven by a fake clock).
class CycleTimer {
public:
    virtual ~CycleTimer() = default;
    // Runs the callback once after the delay; replaces a pending run.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    virtual void stop() = 0;
};

class ServicePoller : public QObject {
    Q_OBJECT
public:
    ~ServicePoller() override;
    // Sets the started flag and runs the first cycle at once; a second start does nothing.
    void start();
    bool isStarted() const { return m_started; }
    int periodSeconds() const { return m_periodSeconds; }
    const QString& notificationName() const { return m_notificationName; }

    // One cycle (when the service has a session), then the next is armed.
    QCoro::Task<void> run();

protected:
    // Without a timer the poller makes its own on a QTimer.
    ServicePoller(QString notificationName, int periodSeconds, QObject* parent, std::unique_ptr<CycleTimer> timer);
    virtual bool hasSession() const = 0;
    virtual QCoro::Task<void> cycle() = 0;

private:
    QString m_notificationName;
    int m_periodSeconds;
    std::unique_ptr<CycleTimer> m_timer;
    bool m_started = false;
};

class MainServicePoller : public ServicePoller {
    Q_OBJECT
public:
    static constexpr int kPeriodSeconds = 300;
    explicit MainServicePoller(QObject* parent = nullptr, std::unique_ptr<CycleTimer> timer = nullptr);

protected:
    bool hasSession() const override;
    QCoro::Task<void> cycle() override;
};

class GatewayServicePoller : public ServicePoller {
    Q_OBJECT
public:
    static constexpr int kPeriodSeconds = 30;
    explicit GatewayServicePoller(QObject* parent = nullptr, std::unique_ptr<CycleTimer> timer = nullptr);

protected:
    bool hasSession() const override;
    QCoro::Task<void> cycle() override;
};

// Starts the main-service poller, then the gateway poller (the globals).
void startServicePollers();

// Reloads the main configuration when the service's version differs from the applied one, then
// posts mainService.dataChangedUnExpectedNotification. Never fails.
QCoro::Task<void> checkMainServiceVersion();

// Fetches and applies the gateway's remote configuration when its version can be read, then
// posts gatewayService.dataChangedNotification. Never fails.
QCoro::Task<void> refreshRemoteConfig();

// The services' configuration versions; none on any failure.
QCoro::Task<std::optional<QString>> fetchMainVersion();
QCoro::Task<std::optional<QString>> fetchGatewayVersion();
