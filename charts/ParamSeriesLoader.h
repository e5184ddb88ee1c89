#pragma once
// The cached value history of one plotted parameter over a time range. Each load asks the main
// service only for what is new (from the later of the range start and the newest cached step)
// and merges it into the cache. A loader is replaced whenever its chart selects another range.
//
// Loaders are shared: a load keeps its loader alive until it finishes, even when the chart has
// dropped it meanwhile.

#include "charts/ChartPoints.h"
#include "charts/TimeRanges.h"
#include "core/model/BoardRecords.h"
#include "core/service/BackendOperations.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ParamSeriesLoader : public std::enable_shared_from_this<ParamSeriesLoader> {
public:
    // The chart points of a list of records, one per record in their order. It runs on a
    // background worker: it reads nothing but its arguments and what it captured by value.
    using PointsOf = std::function<QList<ChartPoint>(const BoardHistory& records)>;

    ParamSeriesLoader(TimeRangeRef range, std::optional<TimeMode> mode, ParamItem item, bool mergeInBackground = false);
    virtual ~ParamSeriesLoader() = default;

    // Keeps the chart points of the cache alongside its records: each load converts only the
    // records it fetched, and merges records and points on a background worker, so a chart
    // takes its points as they stand instead of converting the whole cache on the UI thread.
    // Set before the first load.
    void keepChartPoints(PointsOf pointsOf);

    const TimeRangeRef& range() const { return m_range; }
    std::optional<TimeMode> mode() const { return m_mode; }
    const ParamItem& item() const { return m_item; }
    // Raw records without a mode, aggregates of the mode with one; ascending.
    const BoardHistory& records() const { return m_records; }
    // pointsOf(records()) with keepChartPoints, kept up to date by each merge; else empty.
    const QList<ChartPoint>& points() const { return m_points; }

    // Fetches the new tail and merges it. Gives the records this load fetched; none when the
    // item is no longer valid (the cache is emptied). A failed fetch passes on and leaves the
    // cache as it was. Await one load before starting the next.
    QCoro::Task<std::optional<BoardHistory>> load();

protected:
    // Raw or aggregated history of the item, from the range's bounds when none are given.
    virtual QCoro::Task<BoardHistory> fetch(std::optional<qint64> from, std::optional<qint64> to);
    // Merges fetched records into the cache, and their points into the kept points (on a
    // worker with mergeInBackground or keepChartPoints).
    QCoro::Task<void> mergeFetched(BoardHistory fetched);

    std::optional<qint64> rangeStartMs() const;
    std::optional<qint64> rangeEndMs() const;

    TimeRangeRef m_range;
    std::optional<TimeMode> m_mode;
    ParamItem m_item;
    bool m_mergeInBackground;
    BoardHistory m_records;
    PointsOf m_pointsOf;
    QList<ChartPoint> m_points;  // aligned with m_records: both are cut at the same times
};

// The loader of a trend chart's series: monitor values of the parameter (raw), merged on a
// background worker, with the chart points of the cache (chartPointsOf(liveRecords(), item()))
// kept alongside the records.
class TrendSeriesLoader final : public ParamSeriesLoader {
public:
    TrendSeriesLoader(TimeRangeRef range, ParamItem item);

    const QList<LiveValueRecord>& liveRecords() const { return std::get<QList<LiveValueRecord>>(m_records); }

protected:
    QCoro::Task<BoardHistory> fetch(std::optional<qint64> from, std::optional<qint64> to) override;
};
