#pragma once
// The welcome page's attempts to make the application ready: once an interval, while the page
// lives, check the main-service socket and reload the configuration; the first reload that
// succeeds ends the attempts and asks the gate to decide again. Failures are swallowed; what the
// attempts wait for is logged at the first failure and then once a minute, so a log shows
// whether the service is unreachable, its session file unreadable or the signature refused.

#include <QElapsedTimer>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

class ServiceReadyRetry : public QObject {
    Q_OBJECT
public:
    struct Steps {
        // The main-service listener exists and is connected.
        std::function<bool()> listenerConnected;
        // Reloads the main service's configuration; a failure is thrown.
        std::function<QCoro::Task<>()> reloadConfig;
        // Called once, after a successful reload, while the owner still lives.
        std::function<void()> onReady;
        // What a failed attempt waits for, for the log: given the reload's failure, or null when
        // the socket was not connected. Without it nothing is logged.
        std::function<QString(std::exception_ptr)> waitReason;
        // Called after each attempt that did not make the application ready, while the owner
        // lives (the page shows what it now knows).
        std::function<void()> afterFailedAttempt;
    };

    static constexpr int kRetryIntervalMs = 1000;
    static constexpr int kWaitLogIntervalMs = 60'000;

    // Schedules the first attempt one interval after creation. Destroying the object ends the
    // attempts, also one that is waiting on a reload.
    explicit ServiceReadyRetry(Steps steps, QObject* parent = nullptr, int intervalMs = kRetryIntervalMs,
                               int waitLogIntervalMs = kWaitLogIntervalMs);

    int attemptsStarted() const { return m_attempts; }
    bool finished() const { return m_finished; }

private:
    void schedule();
    QCoro::Task<> attempt();
    // Logs what the failed attempt waits for, when the last such line is a log interval old.
    void logWait(std::exception_ptr failure);

    Steps m_steps;
    int m_intervalMs;
    int m_waitLogIntervalMs;
    QElapsedTimer m_sinceWaitLogged;
    int m_attempts = 0;
    bool m_finished = false;
};
