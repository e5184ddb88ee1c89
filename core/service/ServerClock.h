#pragma once
// The gateway's clock as seen from here: the offset measured at the last synchronisation, and
// the reading of the gateway's time that synchronises it (handed in by whoever sends requests,
// so the clock knows nothing of the client). Signed gateway requests take their timestamps from
// it.

#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class ServerClock {
public:
    // Reads the gateway's time in epoch milliseconds; fails when it cannot.
    using Fetch = std::function<QCoro::Task<qint64>()>;

    explicit ServerClock(Fetch fetch) : m_fetch(std::move(fetch)) {}

    // Gateway time in epoch milliseconds. Without force and with a synchronisation held, the
    // local time plus the offset; otherwise the gateway's time is fetched and kept. A failed
    // fetch answers the local time and keeps the earlier synchronisation.
    QCoro::Task<qint64> now(bool force = false);

    bool isSynchronised() const { return m_localAtSync && m_serverAtSync; }

    // Test support: forget the synchronisation.
    void resetForTests();

private:
    Fetch m_fetch;
    std::optional<qint64> m_localAtSync;
    std::optional<qint64> m_serverAtSync;
};
