#pragma once
// The value a chart plots for a record, the points of a trend series and the difference between
// two versions of a series, by which a chart updates in place instead of being rebuilt.

#include "core/model/BoardRecords.h"
#include "core/model/Enums.h"
#include "core/model/ValueRecords.h"

#include <QDateTime>
#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

// The plotted value of a record for an item: for the value kind the live value (an aggregate's
// avg); for the consumption kind an aggregate's end value less its begin value (a live record
// has none); none when the record has no entry for the item's parameter.
std::optional<double> boardValueOf(const LiveValueRecord& record, MonitorType monitorType, const ParamItem& item);
std::optional<double> boardValueOf(const AggregatedValueRecord& record, MonitorType monitorType,
                                   const ParamItem& item);

// One point of a trend series, made from a raw value record.
struct ChartPoint {
    LiveValueRecord record;
    qint64 rawTime = 0;  // the record's time in epoch milliseconds: the identity of the point
    double value = 0;    // NaN when the record lacks the parameter

    static ChartPoint fromRecord(const LiveValueRecord& record, const ParamItem& item);
    QDateTime time() const { return QDateTime::fromMSecsSinceEpoch(rawTime); }
};

// The points of the records, in their order.
QList<ChartPoint> chartPointsOf(const QList<LiveValueRecord>& records, const ParamItem& item);

struct ChartPointDiff {
    QList<qsizetype> added;    // indexes into the resulting list of points not in the existing list
    QList<qsizetype> removed;  // indexes into the existing list of points not in the resulting list
    QList<qsizetype> updated;  // indexes into the resulting list of points fetched again with a new value

    bool isEmpty() const { return added.isEmpty() && removed.isEmpty() && updated.isEmpty(); }
    bool operator==(const ChartPointDiff&) const = default;
};

// What changed from existedList to result, newList being the points just fetched; points are
// matched by rawTime, and a NaN on either side counts as a changed value. Lists in ascending
// time order take one linear walk; any other order falls back to hash lookups.
ChartPointDiff diffChartPoints(const QList<ChartPoint>& existedList, const QList<ChartPoint>& newList,
                               const QList<ChartPoint>& result);

// The number of points from which a difference is worked out on a background worker.
constexpr qsizetype kBackgroundDiffPoints = 2000;

// diffChartPoints, on a background worker (with copies of the lists) when any list has
// kBackgroundDiffPoints points or more, else in place.
QCoro::Task<ChartPointDiff> diffChartPointsMaybeInBackground(QList<ChartPoint> existedList, QList<ChartPoint> newList,
                                                             QList<ChartPoint> result);
