#pragma once
// Computing a report from its query: monitoring (the raw values, or day aggregates, of the
// window), usage (the values at both ends of the window) and cost (the values at every edge of
// the price buckets of the window).

#include "core/model/ValueRecords.h"
#include "core/service/BackendOperations.h"
#include "reports/PriceSchedule.h"
#include "reports/ReportParams.h"

#include <QDateTime>
#include <QList>
#include <QMap>

#include <qcoro/qcorotask.h>

#include <variant>

struct UsageReportRow {
    QString param;
    QDateTime from;
    QDateTime to;
    std::optional<LiveValueRecord> fromRecord;
    std::optional<LiveValueRecord> toRecord;
};

// Parameter name → record, for one edge of the price buckets.
using EdgeValues = QMap<QString, LiveValueRecord>;

struct CostReportRow {
    QDateTime start;
    QDateTime end;
    std::optional<EdgeValues> startValues;
    std::optional<EdgeValues> endValues;
    double price = 0;
};

using MonitoringRows = std::variant<QList<LiveValueRecord>, QList<AggregatedValueRecord>>;
using ReportRows = std::variant<MonitoringRows, QList<UsageReportRow>, QList<CostReportRow>>;

// The instants at which a cost report reads values: each bucket's start, then its end, the first
// occurrence of each instant kept (to the millisecond), in that order.
QList<QDateTime> bucketEdges(const QList<PriceBucket>& buckets);

// The rows of a cost report from the buckets and what the service answered for the edges: a
// record counts only at the edge its time equals to the millisecond.
QList<CostReportRow> costRowsOf(const QList<PriceBucket>& buckets, const InterpolatedSeries& series);

// Fetches and computes the rows of the query's kind. Failures pass on (a failed request, an
// expression the price schedule cannot use).
QCoro::Task<ReportRows> generateReportRows(ReportQuery query);
