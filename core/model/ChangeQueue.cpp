/*
 * Hands the turn on in arrival order; m_busy clears only when nothing waits, so no newcomer can
 * overtake.
 */
#include "core/model/ChangeQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

void ChangeQueue::handOn() {
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}
