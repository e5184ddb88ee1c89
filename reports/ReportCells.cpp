/*
 * Turns report records into rows for display: each row builder walks its input in order, looks
 * values up by parameter name and rounds them to fd digits. A value that is not there stays
 * nullopt through the later steps, so a usage or an amount exists only when both of its edge
 * values do. In the cost grid the rounding is chained: usage is rounded, the amount is computed
 * from that usage, and costTotal adds the rounded amounts. The column name functions follow the
 * same parameter order as the monitoring rows, so names and values line up by position.
 */
#include "reports/ReportCells.h"

#include "core/app/Formatting.h"
#include "core/app/Localization.h"
#include "core/model/PeriodExpression.h"

#include <cmath>

std::optional<double> roundedTo(const std::optional<double>& value, int fd) {
    if (!value) return std::nullopt;
    return roundToDigits(*value, fd);
}

int reportFractionDigits(const std::optional<qint64>& fractionDigits) { return int(fractionDigits.value_or(2)); }

QString formatDurationShort(qint64 ms) {
    // Whole seconds only: a duration under 1000 ms gives an empty text. For 93605000 ms the
    // seconds are 93605, which split into 1 day, 26 % 24 = 2 hours, 1560 % 60 = 0 minutes and 5
    // seconds; the zero part is skipped, giving "1d 2h 5s".
    const qint64 seconds = ms / 1000;
    const qint64 parts[] = {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60};
    const char* units[] = {"d", "h", "m", "s"};
    QStringList out;
    for (int i = 0; i < 4; ++i)
        if (parts[i] != 0) out << QString::number(parts[i]) + QLatin1String(units[i]);
    return out.join(u' ');
}

QString missingCellText() { return QStringLiteral("..."); }

QList<DetailGridRow> detailGridRows(const QList<LiveValueRecord>& records, const QStringList& params, int fd) {
    QList<DetailGridRow> rows;
    rows.reserve(records.size());
    int index = 0;
    for (const LiveValueRecord& record : records) {
        DetailGridRow row{++index, record.time, {}};
        row.values.reserve(params.size());
        // A parameter the record lacks still appends an empty value; skipping it would shift the
        // later values under the wrong column.
        for (const QString& p : params) row.values.append(roundedTo(record.valueOf(p), fd));
        rows.append(std::move(row));
    }
    return rows;
}

QList<SummaryGridRow> summaryGridRows(const QList<AggregatedValueRecord>& records, const QStringList& params, int fd) {
    QList<SummaryGridRow> rows;
    int index = 0;
    for (const AggregatedValueRecord& record : records) {
        SummaryGridRow row{++index, record.dateTime(), {}};
        for (const QString& p : params) {
            const ParamAggregate* a = record.aggregateOf(p);
            if (!a) {
                // Three empty cells, one for each column that summaryColumnNames makes for a
                // parameter, keep the following parameters in place.
                row.values.append({std::nullopt, std::nullopt, std::nullopt});
                continue;
            }
            row.values.append({roundToDigits(a->minData.value, fd), roundToDigits(a->avg, fd),
                               roundToDigits(a->maxData.value, fd)});
        }
        rows.append(std::move(row));
    }
    return rows;
}

namespace {
// Column names in the current language: the result view composes its grid again after a language
// change.
QString indexLabel() { return tr3(QStringLiteral("索引"), QStringLiteral("Chỉ số"), QStringLiteral("Index")).text(); }
QString timeLabel() { return tr3(QStringLiteral("時間"), QStringLiteral("Thời gian"), QStringLiteral("Time")).text(); }

// Keeps a parameter column distinct from the two fixed ones: with English labels, "Time" becomes
// "\nTime". The comparison uses the labels of the current language, so the same parameter keeps
// its plain name under the Vietnamese labels.
QString uniqueParamColumn(const QString& name) {
    return name == indexLabel() || name == timeLabel() ? u'\n' + name : name;
}
}  // namespace

QStringList detailColumnNames(const QStringList& params) {
    QStringList names{indexLabel(), timeLabel()};
    for (const QString& p : params) names << uniqueParamColumn(p);
    return names;
}

QStringList summaryColumnNames(const QStringList& params) {
    QStringList names{indexLabel(), timeLabel()};
    // The suffixes already set these names apart from the fixed labels, so uniqueParamColumn is
    // not needed here.
    for (const QString& p : params)
        names << p + QStringLiteral("\nMin") << p + QStringLiteral("\nAvg") << p + QStringLiteral("\nMax");
    return names;
}

QList<UsageGridRow> usageGridRows(const QList<UsageReportRow>& rows, int fd) {
    QList<UsageGridRow> out;
    int index = 0;
    for (const UsageReportRow& r : rows) {
        UsageGridRow row;
        row.index = ++index;
        row.param = r.param;
        // A missing record and a record without this parameter both end as nullopt.
        const std::optional<double> from = r.fromRecord ? r.fromRecord->valueOf(r.param) : std::nullopt;
        const std::optional<double> to = r.toRecord ? r.toRecord->valueOf(r.param) : std::nullopt;
        // The time of the record found replaces the requested bound, even when that record lacks
        // the parameter, so the duration and the rate refer to the times of the readings.
        row.fromTime = r.fromRecord ? QDateTime::fromMSecsSinceEpoch(r.fromRecord->time) : r.from;
        row.toTime = r.toRecord ? QDateTime::fromMSecsSinceEpoch(r.toRecord->time) : r.to;
        std::optional<double> usage;
        if (from && to) usage = *to - *from;
        row.usage = roundedTo(usage, fd);
        // The rate below starts from the unrounded usage: 0.4 in 30 minutes is 0.8 per hour, shown
        // as 1 with no fraction digits, while a usage rounded to 0 first would give 0.
        row.durationMs = row.toTime.toMSecsSinceEpoch() - row.fromTime.toMSecsSinceEpoch();
        // A zero duration has no rate: the cell shows "..." like any missing value.
        if (usage && row.durationMs != 0) row.perHour = roundToDigits(*usage * 3'600'000.0 / double(row.durationMs), fd);
        row.fromValue = roundedTo(from, fd);
        row.toValue = roundedTo(to, fd);
        out.append(row);
    }
    return out;
}

QList<CostGridRow> costGridRows(const QList<CostReportRow>& rows, const QString& param, int fd) {
    QList<CostGridRow> out;
    out.reserve(rows.size());
    for (const CostReportRow& r : rows) {
        // Looks the parameter up in one edge of the bucket; an edge without values and an edge
        // without this key both give nullopt.
        const auto record = [&param](const std::optional<EdgeValues>& values) -> std::optional<LiveValueRecord> {
            if (!values) return std::nullopt;
            const auto it = values->constFind(param);
            if (it == values->cend()) return std::nullopt;
            return *it;
        };
        const std::optional<LiveValueRecord> start = record(r.startValues);
        const std::optional<LiveValueRecord> end = record(r.endValues);
        const std::optional<double> startValue = start ? start->valueOf(param) : std::nullopt;
        const std::optional<double> endValue = end ? end->valueOf(param) : std::nullopt;
        CostGridRow row;
        // As in the usage grid, the bucket's own bounds stand in only where there is no reading.
        row.from = start ? QDateTime::fromMSecsSinceEpoch(start->time) : r.start;
        row.to = end ? QDateTime::fromMSecsSinceEpoch(end->time) : r.end;
        row.durationMs = row.to.toMSecsSinceEpoch() - row.from.toMSecsSinceEpoch();
        row.fromValue = roundedTo(startValue, fd);
        row.toValue = roundedTo(endValue, fd);
        // The difference is taken before rounding, so it can differ from the shown edge values:
        // 1.004 to 2.006 shows as 1.00 and 2.01, yet the usage is 1.00.
        if (startValue && endValue) row.usage = roundToDigits(*endValue - *startValue, fd);
        row.price = r.price;
        // The price is used as configured: rounding it to the display digits first would bill
        // 0.15 as 0 with no fraction digits.
        if (row.usage) row.amount = roundToDigits(*row.usage * r.price, fd);
        out.append(row);
    }
    return out;
}

std::optional<double> costTotal(const QList<CostGridRow>& rows, int fd) {
    double sum = 0;
    for (const CostGridRow& row : rows) {
        // One missing amount makes the whole total missing, since a partial sum would pass for the
        // full cost. An empty list gives 0.
        if (!row.amount) return std::nullopt;
        sum += *row.amount;
    }
    // Rounding again removes the binary residue of the additions, such as 0.1 + 0.2 giving
    // slightly more than 0.3.
    return roundToDigits(sum, fd);
}

// Tests only that the key is present; it does not look at the value inside the record.
bool costParamHasData(const QList<CostReportRow>& rows, const QString& param) {
    for (const CostReportRow& r : rows)
        if ((r.startValues && r.startValues->contains(param)) || (r.endValues && r.endValues->contains(param)))
            return true;
    return false;
}

QString currencyCode(Currency currency) {
    // There is no default case, so a value outside the four falls through to the empty string.
    switch (currency) {
    case Currency::usd: return QStringLiteral("USD");
    case Currency::eur: return QStringLiteral("EUR");
    case Currency::pound: return QStringLiteral("GBP");
    case Currency::vnd: return QStringLiteral("VND");
    }
    return {};
}

QString costTotalText(const QList<CostGridRow>& rows, Currency currency, int fd) {
    const std::optional<double> total = costTotal(rows, fd);
    // In the current language: the result view composes its grid again after a language change.
    return tr3(QStringLiteral("總計"), QStringLiteral("Tổng"), QStringLiteral("Total")).text() + QStringLiteral(": ") +
           (total ? formatCurrencyAmount(currency, *total) : missingCellText());
}
