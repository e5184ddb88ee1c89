#include "shell/ServiceReadyRetry.h"

#include <QPointer>
#include <QTimer>

ServiceReadyRetry::ServiceReadyRetry(Steps steps, QObject* parent, int intervalMs)
    : QObject(parent), m_steps(std::move(steps)), m_intervalMs(intervalMs) {
    schedule();
}

void ServiceReadyRetry::schedule() {
    QTimer::singleShot(m_intervalMs, this, [this] { attempt(); });
}

QCoro::Task<> ServiceReadyRetry::attempt() {
    ++m_attempts;
    bool connected = false;
    try {
        connected = m_steps.listenerConnected && m_steps.listenerConnected();
    } catch (...) {
        connected = false;
    }
    if (!connected) {
        schedule();
        co_return;
    }
    QPointer<ServiceReadyRetry> self(this);
    bool reloaded = false;
    try {
        co_await m_steps.reloadConfig();
        reloaded = true;
    } catch (...) {
        reloaded = false;
    }
    if (!self) co_return;
    if (!reloaded) {
        schedule();
        co_return;
    }
    m_finished = true;
    if (m_steps.onReady) m_steps.onReady();
}
