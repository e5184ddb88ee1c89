// Value reads and writes, interpolations, the serial scan and the paged histories.

#include "core/model/ConfigFailure.h"
#include "core/model/JsonRead.h"
#include "core/model/JsonReadValue.h"
#include "core/service/ApiClient.h"
#include "core/service/BackendOperations.h"
#include "core/service/HistoryPages.h"
#include "core/service/PagedList.h"

#include <stdexcept>

int valueReadTimeoutSeconds(qint64 timeoutSeconds, qint64 delayMs, int paramCount) {
    const qint64 seconds = timeoutSeconds * paramCount + (delayMs * paramCount) / 1000 + 5;
    return static_cast<int>(std::max<qint64>(seconds, ApiRequest::kDefaultTimeoutSeconds));
}

QCoro::Task<LiveValueRecord> readValues(qint64 deviceId, QStringList params) {
    const std::pair<qint64, qint64> timing = deviceReadTiming(deviceId);
    const int seconds = valueReadTimeoutSeconds(timing.first, timing.second, int(params.size()));
    const ApiResult result = co_await callMainService(std::make_unique<ValueReadRequest>(deviceId, params, seconds));
    co_return LiveValueRecord::fromJson(replyObject(result));
}

namespace {
QCoro::Task<std::optional<double>> readOneValue(qint64 deviceId, QString param) {
    // (no braced list inside a coroutine's co_await expression: GCC 12 miscompiles it)
    QStringList params(param);
    const LiveValueRecord record = co_await readValues(deviceId, params);
    co_return record.valueOf(param);
}

QCoro::Task<void> writeOneValue(qint64 deviceId, QString param, qint64 value) {
    co_await callMainService(std::make_unique<ValueWriteRequest>(deviceId, param, value));
}
}  // namespace

// The item's fields are taken before the first suspension: the item itself need not outlive the call.
QCoro::Task<std::optional<double>> readControlValue(const ParamItem& item) { return readOneValue(item.deviceId, item.param); }

QCoro::Task<void> writeControlValue(const ParamItem& item, qint64 value) { return writeOneValue(item.deviceId, item.param, value); }

namespace {
std::optional<LiveValueRecord> optionalRecord(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return LiveValueRecord::fromJson(value);
}
}  // namespace

QCoro::Task<InterpolatedValues> interpolateValuesAt(qint64 deviceId, qint64 time, QStringList params, double toleranceSeconds) {
    const ApiResult result =
        co_await callMainService(std::make_unique<PointInterpolationRequest>(deviceId, params, toleranceSeconds, time));
    InterpolatedValues values;
    for (const auto& [param, record] : replyObject(result).items())
        values.push_back({QString::fromStdString(param), optionalRecord(record)});
    co_return values;
}

QCoro::Task<InterpolatedSeries> interpolateValueSeries(std::vector<qint64> times, qint64 deviceId, QStringList params,
                                                       double toleranceSeconds) {
    const ApiResult result = co_await callMainService(
        std::make_unique<SeriesInterpolationRequest>(deviceId, params, toleranceSeconds, std::move(times)));
    InterpolatedSeries series;
    for (const auto& [param, list] : replyObject(result).items()) {
        std::optional<QList<std::optional<LiveValueRecord>>> records;
        if (!list.is_null()) {
            if (!list.is_array()) throw JsonReadError(QStringLiteral("The interpolation of %1 is not a list").arg(QString::fromStdString(param)));
            records.emplace();
            for (const Json& record : list) records->push_back(optionalRecord(record));
        }
        series.push_back({QString::fromStdString(param), std::move(records)});
    }
    co_return series;
}

QCoro::Task<QList<SerialPortInfo>> scanSerialPorts() {
    try {
        const ApiResult result = co_await callMainService(std::make_unique<SerialScanRequest>());
        QList<SerialPortInfo> ports;
        for (const Json& port : replyList(result)) ports.push_back(SerialPortInfo::fromJson(port));
        co_return ports;
    } catch (...) {
        co_return QList<SerialPortInfo>{};
    }
}

// ---- Paged histories --------------------------------------------------------------------

namespace {
// One page of a history: the reply's text read straight into records.
// The page is read within the call, so a page that cannot be read is logged as the call's failure.
template <typename Record>
QCoro::Task<QList<Record>> fetchTextPage(std::unique_ptr<PagedQuery> query, QList<Record> (*readPage)(const QByteArray&)) {
    QList<Record> records;
    query->setRawReader([&records, readPage](const QByteArray& text) { records = readPage(text); });
    std::unique_ptr<ApiRequest> request = std::move(query);
    co_await callMainService(std::move(request));
    co_return records;
}

// The query of one page: the kind's query with the window's current bounds.
template <typename MakeQuery>
std::unique_ptr<PagedQuery> pageQuery(const MakeQuery& makeQuery, OrderType order, std::optional<qint64> from,
                                      std::optional<qint64> to, int limit) {
    std::unique_ptr<PagedQuery> query = makeQuery();
    query->order = order;
    query->from = from;
    query->to = to;
    query->limit = limit;
    return query;
}

// The page reader of a paged query kind. (Plain lambdas that hand over to a coroutine: lambda
// coroutines with captures are not safe with the compiler we build with.)
template <typename Record, typename MakeQuery>
backend::PageFetch<Record> textPageFetch(MakeQuery makeQuery, QList<Record> (*readPage)(const QByteArray&)) {
    return [makeQuery, readPage](OrderType order, std::optional<qint64> from, std::optional<qint64> to, int limit) {
        return fetchTextPage<Record>(pageQuery(makeQuery, order, from, to, limit), readPage);
    };
}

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
                                     backend::PageFetch<Record> fetch) {
    // Aggregated records carry a packed time key; the window moves by the start of their step
    // in epoch milliseconds, the unit the service's bounds are in.
    return backend::_getList<Record>(from, to, limit, order, std::move(fetch),
                                     static_cast<std::pair<qint64, qint64> (*)(const Record&)>(&valueKey), &recordMillis<Record>,
                                     &keyTime);
}

// Usage alarms have no time of their own: they are placed at the end of their window.
qint64 alarmTime(const ConnectionAlarm& a) { return a.time; }
qint64 alarmTime(const RangeAlarm& a) { return a.time; }
qint64 alarmTime(const UsageAlarm& a) { return a.to; }

// A connection alarm is known by its number; rule alarms by their text ids.
qint64 alarmKey(const ConnectionAlarm& a) { return a.id; }
QString alarmKey(const RangeAlarm& a) { return a.key(); }
QString alarmKey(const UsageAlarm& a) { return a.key(); }

template <typename Record>
QCoro::Task<QList<Record>> readAlarms(std::optional<qint64> from, std::optional<qint64> to, backend::PageFetch<Record> fetch) {
    return backend::_getList<Record>(from, to, kAlarmPageSize, OrderType::desc, std::move(fetch),
                                     [](const Record& r) { return alarmKey(r); },
                                     static_cast<qint64 (*)(const Record&)>(&alarmTime));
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
        textPageFetch<LiveValueRecord>([=] { return std::make_unique<ValueListQuery>(deviceId, params); }, &readLiveValuePage));
}

QCoro::Task<QList<AggregatedValueRecord>> fetchAggregatedHistory(qint64 deviceId, std::optional<qint64> from, TimeMode mode,
                                                                 QStringList params, std::optional<qint64> to) {
    return readPaged<AggregatedValueRecord>(
        from, to, kValuePageSize, OrderType::asc,
        textPageFetch<AggregatedValueRecord>(
            [=] { return std::make_unique<AggregatedValueQuery>(deviceId, params, enumName(mode)); },
            &readAggregatedValuePage));
}

QCoro::Task<QList<LiveValueRecord>> fetchMonitorHistory(qint64 deviceId, std::optional<qint64> from, QStringList params,
                                                        std::optional<qint64> to) {
    return readPaged<LiveValueRecord>(
        from, to, kMonitorPageSize, OrderType::asc,
        textPageFetch<LiveValueRecord>([=] { return std::make_unique<MonitorValueListQuery>(deviceId, params); },
                                       &readLiveValuePage));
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

namespace {
QString anyAlarmKey(const ActiveAlarm& a) { return activeAlarmKey(a); }

// A page of active alarms; a record that cannot be read is logged and left out, so one bad
// record does not take the others with it.
QCoro::Task<backend::ReadPage<ActiveAlarm>> fetchActiveAlarmPage(std::unique_ptr<PagedQuery> query) {
    backend::ReadPage<ActiveAlarm> page;
    query->setRawReader([&page](const QByteArray& text) { page = readActiveAlarmPage(text); });
    std::unique_ptr<ApiRequest> request = std::move(query);
    co_await callMainService(std::move(request));
    co_return page;
}
}  // namespace

QCoro::Task<QList<ActiveAlarm>> fetchActiveAlarms(std::optional<qint64> from, std::optional<qint64> to) {
    backend::CountedPageFetch<ActiveAlarm> fetch = [](OrderType order, std::optional<qint64> pageFrom,
                                                      std::optional<qint64> pageTo, int limit) {
        auto query = std::make_unique<ActiveAlarmQuery>();
        query->order = order;
        query->from = pageFrom;
        query->to = pageTo;
        query->limit = limit;
        return fetchActiveAlarmPage(std::move(query));
    };
    return backend::_getList<ActiveAlarm>(from, to, kAlarmPageSize, OrderType::desc, std::move(fetch), &anyAlarmKey,
                                          &activeAlarmTime);
}

QCoro::Task<QList<ConnectionAlarm>> fetchConnectionAlarms(std::vector<qint64> deviceIds, std::optional<qint64> from,
                                                          std::optional<qint64> to) {
    return readAlarms<ConnectionAlarm>(
        from, to, textPageFetch<ConnectionAlarm>([=] { return std::make_unique<ConnectionAlarmQuery>(deviceIds); }, &readConnectionAlarmPage));
}

QCoro::Task<QList<RangeAlarm>> fetchRangeAlarms(QList<RangeAlarmConfig> configs, std::optional<qint64> from,
                                                std::optional<qint64> to) {
    const Json body = listJson(configs, [](const RangeAlarmConfig& c) { return c.toJson(); });
    return readAlarms<RangeAlarm>(
        from, to, textPageFetch<RangeAlarm>([=] { return std::make_unique<RangeAlarmQuery>(body); }, &readRangeAlarmPage));
}

QCoro::Task<QList<UsageAlarm>> fetchUsageAlarms(QList<UsageAlarmConfig> configs, std::optional<qint64> from,
                                                std::optional<qint64> to) {
    const Json body = listJson(configs, [](const UsageAlarmConfig& c) { return c.toJson(); });
    return readAlarms<UsageAlarm>(
        from, to, textPageFetch<UsageAlarm>([=] { return std::make_unique<UsageAlarmQuery>(body); }, &readUsageAlarmPage));
}
