#pragma once
// The gateway's clock as seen from here: the offset measured at the last synchronisation.
// Signed gateway requests take their timestamps from it.

#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ServerClock {
public:
    // One per process, created at first use.
    static ServerClock& instance();

    // Gateway time in epoch milliseconds. Without force and with a synchronisation held, the
    // local time plus the offset; otherwise the gateway's time is fetched and kept. A failed
    // fetch answers the local time and keeps the earlier synchronisation.
    QCoro::Task<qint64> now(bool force = false);

    bool isSynchronised() const { return m_localAtSync && m_serverAtSync; }

    // Test support: forget the synchronisation.
    void resetForTests();

private:
    std::optional<qint64> m_localAtSync;
    std::optional<qint64> m_serverAtSync;
};
