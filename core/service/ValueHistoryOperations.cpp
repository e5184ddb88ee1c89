// The paged value histories: raw values, aggregates and monitor values, and a board item's.

#include "core/service/BackendOperations.h"
#include "core/service/HistoryPageFetch.h"
#include "core/service/HistoryPages.h"

#include <stdexcept>

namespace {
// A value record is one device's reading at one time: the same identity as its text key
// (deviceId + "-" + time), without building a text per record.
std::pair<qint64, qint64> valueKey(const LiveValueRecord& r) { return {r.deviceId, r.time}; }
std::pair<qint64, qint64> valueKey(const AggregatedValueRecord& r) { return {r.deviceId, r.time}; }
template <typename Record>
qint64 recordMillis(const Record& r) { return r.epochMillis(); }
// The time a value key holds (epoch milliseconds, or an aggregated record's packed key, which
// orders its steps the same way).
qint64 keyTime(const std::pair<qint64, qint64>& key) { return key.second; }

template <typename Record>
QCoro::Task<QList<Record>> readPaged(std::optional<qint64> from, std::optional<qint64> to, int limit, OrderType order,
                                     backend::LookaheadPageFetch<Record> fetch) {
    // Aggregated records carry a packed time key; the window moves by the start of their step
    // in epoch milliseconds, the unit the service's bounds are in.
    return backend::_getList<Record>(from, to, limit, order, std::move(fetch),
                                     static_cast<std::pair<qint64, qint64> (*)(const Record&)>(&valueKey), &recordMillis<Record>,
                                     &keyTime);
}
}  // namespace

// The history readers below are plain functions that hand a page reader to a coroutine: a
// lambda inside a coroutine must not capture the coroutine's parameters (the compiler we build
// with copies them wrongly).

namespace {
template <typename T>
QCoro::Task<T> invalidQuery() {
    throw std::invalid_argument("Invalid query");
    co_return T{};
}
}  // namespace

QCoro::Task<QList<LiveValueRecord>> fetchValueHistory(qint64 deviceId, std::optional<qint64> from, QStringList params,
                                                      std::optional<qint64> to) {
    if (!from && !to) return invalidQuery<QList<LiveValueRecord>>();
    return readPaged<LiveValueRecord>(
        from, to, kValuePageSize, OrderType::asc,
        historypage::textPageFetchAhead<LiveValueRecord>([=] { return std::make_unique<ValueListQuery>(deviceId, params); },
                                                         &readLiveValuePage));
}

QCoro::Task<QList<AggregatedValueRecord>> fetchAggregatedHistory(qint64 deviceId, std::optional<qint64> from, TimeMode mode,
                                                                 QStringList params, std::optional<qint64> to) {
    return readPaged<AggregatedValueRecord>(
        from, to, kValuePageSize, OrderType::asc,
        historypage::textPageFetchAhead<AggregatedValueRecord>(
            [=] { return std::make_unique<AggregatedValueQuery>(deviceId, params, enumName(mode)); },
            &readAggregatedValuePage));
}

QCoro::Task<QList<LiveValueRecord>> fetchMonitorHistory(qint64 deviceId, std::optional<qint64> from, QStringList params,
                                                        std::optional<qint64> to) {
    return readPaged<LiveValueRecord>(
        from, to, kMonitorPageSize, OrderType::asc,
        historypage::textPageFetchAhead<LiveValueRecord>(
            [=] { return std::make_unique<MonitorValueListQuery>(deviceId, params); }, &readLiveValuePage));
}

namespace {
QCoro::Task<BoardHistory> fetchParamHistory(qint64 deviceId, QString param, std::optional<qint64> from,
                                            std::optional<TimeMode> mode, std::optional<qint64> to) {
    QStringList params(param);
    if (mode) {
        QList<AggregatedValueRecord> aggregated = co_await fetchAggregatedHistory(deviceId, from, *mode, params, to);
        co_return BoardHistory(std::move(aggregated));
    }
    QList<LiveValueRecord> values = co_await fetchValueHistory(deviceId, from, params, to);
    co_return BoardHistory(std::move(values));
}
}  // namespace

QCoro::Task<BoardHistory> fetchBoardHistory(const ParamItem& item, std::optional<qint64> from, std::optional<TimeMode> mode,
                                            std::optional<qint64> to) {
    return fetchParamHistory(item.deviceId, item.param, from, mode, to);
}

