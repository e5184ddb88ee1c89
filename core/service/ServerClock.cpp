/*
 * Answers gateway time from a stored pair of readings, and fetches a new pair when none is held or
 * force is set.
 */
#include "core/service/ServerClock.h"

#include <QDateTime>

QCoro::Task<qint64> ServerClock::now(bool force) {
    if (!force && isSynchronised()) {
        // Synchronised at server 5000 and local 4000, a local time of 4600 answers 5600.
        co_return QDateTime::currentMSecsSinceEpoch() + (*m_serverAtSync - *m_localAtSync);
    }
    qint64 server = 0;
    try {
        server = co_await m_fetch();
    } catch (...) {
        co_return QDateTime::currentMSecsSinceEpoch();
    }
    m_serverAtSync = server;
    m_localAtSync = QDateTime::currentMSecsSinceEpoch();
    co_return server;
}

void ServerClock::resetForTests() {
    m_localAtSync.reset();
    m_serverAtSync.reset();
}
