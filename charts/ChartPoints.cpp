/*
 * Turns value records into the points a chart plots and works out which points differ between two
 * versions of a series. Points keep the order of their records, and a missing reading becomes NaN
 * instead of a gap in the list. A comparison first checks the order of its three lists, then takes
 * either a walk with cursors or hash lookups; both report positions, not times. The coroutine at
 * the end gives the same answer, moving the work off the calling thread for long lists.
 */
#include "charts/ChartPoints.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>
#include <limits>

std::optional<double> boardValueOf(const LiveValueRecord& record, MonitorType monitorType, const ParamItem& item) {
    // A live record holds one reading, so there is no begin and end to subtract; returning its
    // value here would plot a reading as a consumption.
    if (monitorType == MonitorType::consumption) return std::nullopt;
    return record.valueOf(item.param);
}

std::optional<double> boardValueOf(const AggregatedValueRecord& record, MonitorType monitorType,
                                   const ParamItem& item) {
    const ParamAggregate* aggregate = record.aggregateOf(item.param);
    if (!aggregate) return std::nullopt;
    // A begin reading of 120 and an end reading of 150 plot 30; the difference is not clamped, so
    // it is negative when the reading fell.
    return monitorType == MonitorType::value ? aggregate->avg : aggregate->endData.value - aggregate->beginData.value;
}

ChartPoint ChartPoint::fromRecord(const LiveValueRecord& record, const ParamItem& item) {
    return ChartPoint{record, record.time, record.valueOf(item.param).value_or(std::numeric_limits<double>::quiet_NaN())};
}

QList<ChartPoint> chartPointsOf(const QList<LiveValueRecord>& records, const ParamItem& item) {
    QList<ChartPoint> points;
    points.reserve(records.size());
    for (const LiveValueRecord& record : records) points.append(ChartPoint::fromRecord(record, item));
    return points;
}

namespace {
bool sameValue(double a, double b) { return a == b; }  // false when either is NaN

bool strictlyAscending(const QList<ChartPoint>& points) {
    // Equal neighbours fail too, because the walk pairs one position with one time. Empty and
    // one-point lists pass.
    for (qsizetype i = 1; i < points.size(); ++i)
        if (points[i].rawTime <= points[i - 1].rawTime) return false;
    return true;
}

// Both lists ascending: one walk each, with a cursor into the other list.
ChartPointDiff diffAscending(const QList<ChartPoint>& existedList, const QList<ChartPoint>& newList,
                             const QList<ChartPoint>& result) {
    ChartPointDiff diff;
    qsizetype r = 0;
    for (qsizetype j = 0; j < existedList.size(); ++j) {
        // The cursor only moves forward, which is why both lists must ascend. Existing times 10,
        // 20, 30 against a result of 20, 30, 40 give removed index 0 here and added index 2 in the
        // loop below.
        const qint64 t = existedList[j].rawTime;
        while (r < result.size() && result[r].rawTime < t) ++r;
        if (r == result.size() || result[r].rawTime != t) diff.removed.append(j);
    }
    qsizetype e = 0;
    qsizetype n = 0;
    for (qsizetype j = 0; j < result.size(); ++j) {
        const qint64 t = result[j].rawTime;
        while (e < existedList.size() && existedList[e].rawTime < t) ++e;
        if (e == existedList.size() || existedList[e].rawTime != t) {
            diff.added.append(j);
            continue;
        }
        while (n < newList.size() && newList[n].rawTime < t) ++n;
        // The new list only tells that the time was fetched; the values compared are the result's
        // and the existing one's. A point that was not fetched again is not reported, even if its
        // value differs.
        if (n < newList.size() && newList[n].rawTime == t && !sameValue(result[j].value, existedList[e].value))
            diff.updated.append(j);
    }
    return diff;
}

// Any order: the last point of a time stands for it.
ChartPointDiff diffByLookup(const QList<ChartPoint>& existedList, const QList<ChartPoint>& newList,
                            const QList<ChartPoint>& result) {
    const auto index = [](const QList<ChartPoint>& points) {
        QHash<qint64, qsizetype> byTime;
        byTime.reserve(points.size());
        // Inserting a time again overwrites its index, so times 10, 20, 10 leave 10 at index 2.
        for (qsizetype i = 0; i < points.size(); ++i) byTime.insert(points[i].rawTime, i);
        return byTime;
    };
    const QHash<qint64, qsizetype> existed = index(existedList);
    const QHash<qint64, qsizetype> fetched = index(newList);
    const QHash<qint64, qsizetype> resulting = index(result);
    ChartPointDiff diff;
    for (qsizetype j = 0; j < existedList.size(); ++j)
        if (!resulting.contains(existedList[j].rawTime)) diff.removed.append(j);
    // Walking the list rather than the hash keeps the reported indexes ascending, and a repeated
    // time is judged at each of its positions.
    for (qsizetype j = 0; j < result.size(); ++j) {
        const auto old = existed.constFind(result[j].rawTime);
        if (old == existed.cend())
            diff.added.append(j);
        else if (fetched.contains(result[j].rawTime) && !sameValue(result[j].value, existedList[*old].value))
            diff.updated.append(j);
    }
    return diff;
}
}  // namespace

ChartPointDiff diffChartPoints(const QList<ChartPoint>& existedList, const QList<ChartPoint>& newList,
                               const QList<ChartPoint>& result) {
    if (strictlyAscending(existedList) && strictlyAscending(newList) && strictlyAscending(result))
        return diffAscending(existedList, newList, result);
    return diffByLookup(existedList, newList, result);
}

QCoro::Task<ChartPointDiff> diffChartPointsMaybeInBackground(QList<ChartPoint> existedList, QList<ChartPoint> newList,
                                                             QList<ChartPoint> result) {
    // The lists are taken by value so that they outlive a suspension. With 1999 points in the
    // longest list the work stays here; 2000 in one of them sends it to the worker.
    if (existedList.size() < kBackgroundDiffPoints && newList.size() < kBackgroundDiffPoints &&
        result.size() < kBackgroundDiffPoints)
        co_return diffChartPoints(existedList, newList, result);
    QFuture<ChartPointDiff> work = QtConcurrent::run(
        [existedList, newList, result] { return diffChartPoints(existedList, newList, result); });
    const ChartPointDiff diff = co_await work;
    co_return diff;
}
