/*
 * Attempts form a chain of single-shot timers: the next is scheduled only when the current one has
 * failed, so a reload slower than the interval never overlaps another. Success ends the chain by
 * not scheduling again.
 */
#include "shell/ServiceReadyRetry.h"

#include "core/app/Log.h"

#include <QPointer>
#include <QTimer>

ServiceReadyRetry::ServiceReadyRetry(Steps steps, QObject* parent, int intervalMs, int waitLogIntervalMs)
    : QObject(parent), m_steps(std::move(steps)), m_intervalMs(intervalMs), m_waitLogIntervalMs(waitLogIntervalMs) {
    schedule();
}

void ServiceReadyRetry::logWait(std::exception_ptr failure) {
    if (!m_steps.waitReason) return;
    // The clock is invalid until the first failure, which is therefore logged at once. With the
    // default values, failures in the following 60 seconds stay silent.
    if (m_sinceWaitLogged.isValid() && m_sinceWaitLogged.elapsed() < m_waitLogIntervalMs) return;
    m_sinceWaitLogged.start();
    QString reason;
    try {
        reason = m_steps.waitReason(failure);
    } catch (...) {
        reason = QStringLiteral("unknown");
    }
    writeLog(QStringLiteral("Waiting for the main service: ") + reason);
}

void ServiceReadyRetry::schedule() {
    // With this as the timer's context, Qt drops the pending call when the object is destroyed.
    QTimer::singleShot(m_intervalMs, this, [this] { attempt(); });
}

QCoro::Task<> ServiceReadyRetry::attempt() {
    ++m_attempts;
    bool connected = false;
    try {
        // A missing or throwing check counts as not connected.
        connected = m_steps.listenerConnected && m_steps.listenerConnected();
    } catch (...) {
        connected = false;
    }
    if (!connected) {
        logWait(nullptr);
        if (m_steps.afterFailedAttempt) m_steps.afterFailedAttempt();
        schedule();
        co_return;
    }
    QPointer<ServiceReadyRetry> self(this);
    std::exception_ptr failure;
    try {
        co_await m_steps.reloadConfig();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        logWait(failure);
        if (m_steps.afterFailedAttempt) m_steps.afterFailedAttempt();
        schedule();
        co_return;
    }
    // Set before the callback, so that code run by onReady already sees finished() as true.
    m_finished = true;
    if (m_steps.onReady) m_steps.onReady();
}
