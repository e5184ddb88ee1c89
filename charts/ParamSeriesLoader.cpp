#include "charts/ParamSeriesLoader.h"

#include "charts/ValueHistory.h"
#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/model/RecordBounds.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <utility>

namespace {
std::optional<qint64> millisOf(const std::optional<QDateTime>& t) {
    return t ? std::optional<qint64>(t->toMSecsSinceEpoch()) : std::nullopt;
}

bool isEmptyHistory(const BoardHistory& history) {
    return std::visit([](const auto& list) { return list.isEmpty(); }, history);
}

// The start of the newest cached step: the time of a raw record, the start of an aggregate's
// step (so that step is fetched again and replaced).
std::optional<qint64> cutOf(const BoardHistory& records, std::optional<TimeMode> mode) {
    return std::visit(
        [mode](const auto& list) -> std::optional<qint64> {
            if (list.isEmpty()) return std::nullopt;
            const QDateTime last = QDateTime::fromMSecsSinceEpoch(valueRecordMillis(list.last()));
            return truncateToTimeMode(last, mode).toMSecsSinceEpoch();
        },
        records);
}
bool valuePointInBounds(const ValuePoint& point) {
    return isRecordTimeInBounds(point.time) && isPlottableValue(point.value);
}

// Whether a record can stand on a chart: dated inside 1970-9999 and, where it holds the
// parameter, with finite values (an aggregate's times of its begin, end, min and max included).
bool chartable(const LiveValueRecord& record, const QString& param) {
    if (!isRecordTimeInBounds(record.time)) return false;
    const std::optional<double> value = record.valueOf(param);
    return !value || isPlottableValue(*value);
}
bool chartable(const AggregatedValueRecord& record, const QString& param) {
    // A time key that names no date has no place in time.
    const std::optional<QDateTime> at = timeKeyToDateTime(record.time, record.mode);
    if (!at || !isRecordTimeInBounds(at->toMSecsSinceEpoch())) return false;
    const ParamAggregate* aggregate = record.aggregateOf(param);
    return !aggregate || (isPlottableValue(aggregate->avg) && valuePointInBounds(aggregate->beginData) &&
                          valuePointInBounds(aggregate->endData) && valuePointInBounds(aggregate->minData) &&
                          valuePointInBounds(aggregate->maxData));
}

// Records out of bounds are left out (and counted in one log line per load), so one bad record
// neither fails the load nor reaches a chart, an export or any time arithmetic.
void dropUnchartableRecords(BoardHistory& fetched, const ParamItem& item) {
    const qsizetype dropped =
        std::visit([&](auto& list) { return list.removeIf([&](const auto& r) { return !chartable(r, item.param); }); }, fetched);
    if (dropped > 0)
        writeLog(QStringLiteral("Skipped %1 records of %2 dated outside 1970-9999 or holding a value that is not finite")
                     .arg(dropped)
                     .arg(item.param));
}
}  // namespace

ParamSeriesLoader::ParamSeriesLoader(TimeRangeRef range, std::optional<TimeMode> mode, ParamItem item,
                                     bool mergeInBackground)
    : m_range(std::move(range)), m_mode(mode), m_item(std::move(item)), m_mergeInBackground(mergeInBackground) {
    if (m_mode) m_records = QList<AggregatedValueRecord>();
}

std::optional<qint64> ParamSeriesLoader::rangeStartMs() const { return millisOf(m_range->start()); }
std::optional<qint64> ParamSeriesLoader::rangeEndMs() const { return millisOf(m_range->end()); }

QCoro::Task<std::optional<BoardHistory>> ParamSeriesLoader::load() {
    const std::shared_ptr<ParamSeriesLoader> self = shared_from_this();
    if (!isParamItemValid(*configRepository, m_item)) {
        std::visit([](auto& list) { list.clear(); }, m_records);
        m_points.clear();
        co_return std::nullopt;
    }
    const std::optional<qint64> cut = cutOf(m_records, m_mode);
    const std::optional<qint64> start = rangeStartMs();
    std::optional<qint64> from;
    if (!cut)
        from = start;
    else if (!start)
        from = cut;
    else
        from = *start > *cut ? start : cut;
    const std::optional<qint64> to = rangeEndMs();
    BoardHistory fetched = co_await fetch(from, to);
    dropUnchartableRecords(fetched, m_item);
    co_await mergeFetched(fetched);
    co_return fetched;
}

QCoro::Task<BoardHistory> ParamSeriesLoader::fetch(std::optional<qint64> from, std::optional<qint64> to) {
    if (!from) from = rangeStartMs();
    if (!to) to = rangeEndMs();
    BoardHistory fetched = co_await fetchBoardHistory(m_item, from, m_mode, to);
    co_return fetched;
}

QCoro::Task<void> ParamSeriesLoader::mergeFetched(BoardHistory fetched) {
    if (isEmptyHistory(fetched)) co_return;
    const std::optional<qint64> minTime = rangeStartMs();
    const std::optional<qint64> maxTime = rangeEndMs();
    struct Merged {
        BoardHistory records;
        QList<ChartPoint> points;
    };
    // The cache (and its points) are merged with the fetched records (and theirs); records and
    // points stay aligned because both are cut at the same times.
    const auto merge = [minTime, maxTime, pointsOf = m_pointsOf](BoardHistory existed, QList<ChartPoint> points,
                                                                 BoardHistory list) -> Merged {
        Merged merged;
        if (pointsOf)
            merged.points = mergeValueHistory(std::move(points), pointsOf(list), minTime, maxTime, std::nullopt);
        merged.records = std::visit(
            [&](auto& cache) -> BoardHistory {
                using List = std::decay_t<decltype(cache)>;
                return mergeValueHistory(std::move(cache), std::move(std::get<List>(list)), minTime, maxTime, std::nullopt);
            },
            existed);
        return merged;
    };
    if (!m_mergeInBackground) {
        Merged merged = merge(std::move(m_records), std::move(m_points), std::move(fetched));
        m_records = std::move(merged.records);
        m_points = std::move(merged.points);
        co_return;
    }
    // The worker gets shared copies: the cache stays whole here until the merged one replaces it.
    QFuture<Merged> work = QtConcurrent::run(merge, m_records, m_points, std::move(fetched));
    Merged merged = co_await work;
    m_records = std::move(merged.records);
    m_points = std::move(merged.points);
}

void ParamSeriesLoader::keepChartPoints(PointsOf pointsOf) {
    m_pointsOf = std::move(pointsOf);
    m_mergeInBackground = true;
}

TrendSeriesLoader::TrendSeriesLoader(TimeRangeRef range, ParamItem item)
    : ParamSeriesLoader(std::move(range), std::nullopt, std::move(item), true) {
    keepChartPoints([item = m_item](const BoardHistory& records) {
        return chartPointsOf(std::get<QList<LiveValueRecord>>(records), item);
    });
}

QCoro::Task<BoardHistory> TrendSeriesLoader::fetch(std::optional<qint64> from, std::optional<qint64> to) {
    const QStringList params(m_item.param);
    QList<LiveValueRecord> fetched = co_await fetchMonitorHistory(m_item.deviceId, from, params, to);
    co_return BoardHistory(std::move(fetched));
}
