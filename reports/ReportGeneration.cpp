/*
 * Turns a report query into rows, with one branch per report kind. Monitoring hands on the fetched
 * records, usage pairs the values interpolated at both ends of the window, and cost asks for
 * values at the distinct edges of the price buckets and joins them back to the buckets by time.
 * The rows carry records and prices only; usage and amounts are not worked out here.
 */
#include "reports/ReportGeneration.h"

#include <QSet>

#include <vector>

namespace {
QDateTime toWholeMilliseconds(const QDateTime& t) { return QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch()); }
}  // namespace

// Neighbouring buckets share an edge, which is listed once: buckets 0–10 and 10–20 give 0, 10, 20.
QList<QDateTime> bucketEdges(const QList<PriceBucket>& buckets) {
    QList<QDateTime> edges;
    QSet<qint64> seen;
    for (const PriceBucket& bucket : buckets)
        for (const QDateTime& edge : {bucket.start, bucket.end})
            if (!seen.contains(edge.toMSecsSinceEpoch())) {
                seen.insert(edge.toMSecsSinceEpoch());
                edges.append(edge);
            }
    return edges;
}

QList<CostReportRow> costRowsOf(const QList<PriceBucket>& buckets, const InterpolatedSeries& series) {
    QSet<qint64> edges;
    for (const QDateTime& edge : bucketEdges(buckets)) edges.insert(edge.toMSecsSinceEpoch());
    QHash<qint64, EdgeValues> values;
    // Turns the series from per parameter to per instant. A parameter without an answer is
    // skipped, and a second record for the same parameter and instant replaces the first.
    for (const auto& [name, records] : series) {
        if (!records) continue;
        for (const std::optional<LiveValueRecord>& record : *records)
            if (record && edges.contains(record->time)) values[record->time].insert(name, *record);
    }
    // An edge for which no parameter had a record gives nullopt rather than an empty map.
    const auto at = [&values](const QDateTime& t) -> std::optional<EdgeValues> {
        const auto it = values.constFind(t.toMSecsSinceEpoch());
        if (it == values.cend()) return std::nullopt;
        return *it;
    };
    QList<CostReportRow> rows;
    rows.reserve(buckets.size());
    for (const PriceBucket& bucket : buckets)
        rows.append(CostReportRow{bucket.start, bucket.end, at(bucket.start), at(bucket.end), bucket.price});
    return rows;
}

// The query is taken by value so that it lives in the coroutine's frame and stays valid across
// each wait.
QCoro::Task<ReportRows> generateReportRows(ReportQuery q) {
    const qint64 fromMs = q.from.toMSecsSinceEpoch();
    const qint64 toMs = q.to.toMSecsSinceEpoch();
    switch (q.kind) {
    case ReportType::param: {
        if (q.dataType == ReportDataType::summary) {
            QList<AggregatedValueRecord> rows =
                co_await fetchAggregatedHistory(q.deviceId, fromMs, TimeMode::day, q.params, toMs);
            co_return ReportRows(MonitoringRows(std::move(rows)));
        }
        QList<LiveValueRecord> rows = co_await fetchValueHistory(q.deviceId, fromMs, q.params, toMs);
        co_return ReportRows(MonitoringRows(std::move(rows)));
    }
    case ReportType::usage: {
        const double tolerance = double(q.accuracy);
        const InterpolatedValues atFrom = co_await interpolateValuesAt(q.deviceId, fromMs, q.params, tolerance);
        const InterpolatedValues atTo = co_await interpolateValuesAt(q.deviceId, toMs, q.params, tolerance);
        const auto find = [](const InterpolatedValues& values, const QString& name) -> std::optional<LiveValueRecord> {
            for (const auto& [param, record] : values)
                if (param == name) return record;
            return std::nullopt;
        };
        QList<UsageReportRow> rows;
        // Rows follow the order of the asked parameters. One that the service left out still gets
        // its row, with empty records.
        for (const QString& name : std::as_const(q.params))
            rows.append(UsageReportRow{name, q.from, q.to, find(atFrom, name), find(atTo, name)});
        co_return ReportRows(std::move(rows));
    }
    case ReportType::cost: {
        const QList<PriceBucket> buckets =
            buildPriceBuckets(toWholeMilliseconds(q.from), q.priceExpressions, toWholeMilliseconds(q.to), q.price);
        std::vector<qint64> times;
        for (const QDateTime& edge : bucketEdges(buckets)) times.push_back(edge.toMSecsSinceEpoch());
        const InterpolatedSeries series =
            co_await interpolateValueSeries(std::move(times), q.deviceId, q.params, double(q.accuracy));
        co_return ReportRows(costRowsOf(buckets, series));
    }
    }
    throw std::invalid_argument("Unknown report type");
}
