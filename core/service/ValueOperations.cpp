// Value reads and writes, interpolations and the serial scan (the paged histories are in
// ValueHistoryOperations.cpp and AlarmHistoryOperations.cpp).

#include "core/model/JsonRead.h"
#include "core/model/JsonReadValue.h"
#include "core/service/ApiClient.h"
#include "core/service/BackendOperations.h"

#include <algorithm>
#include <memory>

int valueReadTimeoutSeconds(qint64 timeoutSeconds, qint64 delayMs, int paramCount) {
    // Multiplying before dividing keeps the fractions of the delays: 3 parameters at 500 ms give
    // 1500 / 1000 = 1 s, where dividing first would give 0. With a timeout of 2 s the sum is 6 + 1
    // + 5 = 12 s. The default timeout is the lower bound, so a short list of parameters never gets
    // less than an ordinary request.
    const qint64 seconds = timeoutSeconds * paramCount + (delayMs * paramCount) / 1000 + 5;
    return static_cast<int>(std::max<qint64>(seconds, ApiRequest::kDefaultTimeoutSeconds));
}

QCoro::Task<LiveValueRecord> readValues(qint64 deviceId, QStringList params) {
    const std::pair<qint64, qint64> timing = deviceReadTiming(deviceId);
    // The pair is the device's timeout in seconds, then its delay in milliseconds. The request's
    // own timeout grows with the number of parameters read.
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
    // The reply's content is dropped; an exception from the call reaches whoever awaits the write.
    co_await callMainService(std::make_unique<ValueWriteRequest>(deviceId, param, value));
}
}  // namespace

// The item's fields are taken before the first suspension: the item itself need not outlive the call.
QCoro::Task<std::optional<double>> readControlValue(const ParamItem& item) { return readOneValue(item.deviceId, item.param); }

// The fields are copied into the by-value parameters of writeOneValue, which live in its coroutine
// frame.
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
    // Entries come from the reply and not from params: a parameter the reply leaves out gets no
    // entry, while one it answers with null gets an entry without a record.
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
        // Two levels of absence: the outer none means the reply had null for the whole parameter,
        // an inner none means null at one position. An empty list in the reply stays an empty
        // list, because emplace() runs first.
        std::optional<QList<std::optional<LiveValueRecord>>> records;
        if (!list.is_null()) {
            if (!list.is_array()) throw JsonReadError(QStringLiteral("The interpolation of %1 is not a list").arg(QString::fromStdString(param)));
            records.emplace();
            // Null elements are kept as none, so positions do not shift: record, null, record
            // gives three entries with the second empty.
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
        // Any failure ends here, also one while reading a single port, which drops the ports read
        // before it. Callers cannot tell a failed scan from one that found nothing.
        co_return QList<SerialPortInfo>{};
    }
}
