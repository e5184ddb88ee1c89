#pragma once
// The arithmetic and the cell texts of the four report grids: values rounded to the report's
// fraction digits, usage, duration and usage per hour, cost amounts and their total.

#include "reports/ReportGeneration.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

#include <optional>

// The number read back from its text with exactly fd digits after the point; none stays none.
std::optional<double> roundedTo(const std::optional<double>& value, int fd);
// The fraction digits of a report: its own, else 2.
int reportFractionDigits(const std::optional<qint64>& fractionDigits);

// "1d 2h 5s": the non-zero days, hours, minutes and seconds of a duration; empty for zero.
QString formatDurationShort(qint64 milliseconds);

// The text of an empty usage or cost cell.
QString missingCellText();

// ---- monitoring ----

struct DetailGridRow {
    int index = 0;
    qint64 time = 0;                      // epoch milliseconds
    QList<std::optional<double>> values;  // per chosen parameter, rounded
};
QList<DetailGridRow> detailGridRows(const QList<LiveValueRecord>& records, const QStringList& params, int fd);

struct SummaryGridRow {
    int index = 0;
    QDateTime day;
    // Per chosen parameter: min, avg, max, rounded.
    QList<std::array<std::optional<double>, 3>> values;
};
QList<SummaryGridRow> summaryGridRows(const QList<AggregatedValueRecord>& records, const QStringList& params, int fd);

// The column names of the monitoring grids: Index, Time, then the parameter columns (a parameter
// named like the Index or Time column gets a line break in front); for the summary the three
// columns of each parameter, name + "\nMin", "\nAvg", "\nMax".
QStringList detailColumnNames(const QStringList& params);
QStringList summaryColumnNames(const QStringList& params);

// ---- usage ----

struct UsageGridRow {
    int index = 0;
    QString param;
    std::optional<double> usage;    // rounded
    qint64 durationMs = 0;
    std::optional<double> perHour;  // from the unrounded usage, rounded; none without a usage or a duration
    QDateTime fromTime;
    std::optional<double> fromValue;  // rounded
    QDateTime toTime;
    std::optional<double> toValue;
};
QList<UsageGridRow> usageGridRows(const QList<UsageReportRow>& rows, int fd);

// ---- cost ----

struct CostGridRow {
    QDateTime from;
    QDateTime to;
    qint64 durationMs = 0;
    std::optional<double> fromValue;  // rounded
    std::optional<double> toValue;
    std::optional<double> usage;      // rounded
    double price = 0;                 // as configured
    std::optional<double> amount;     // the rounded usage times the price, rounded
};
QList<CostGridRow> costGridRows(const QList<CostReportRow>& rows, const QString& param, int fd);
// The sum of the rounded amounts, rounded; none when a row has no amount.
std::optional<double> costTotal(const QList<CostGridRow>& rows, int fd);
// Whether a parameter was answered at the start or the end of some bucket.
bool costParamHasData(const QList<CostReportRow>& rows, const QString& param);
// "USD", "EUR", "GBP", "VND".
QString currencyCode(Currency currency);
// "Total: " + the currency amount, or "Total: ..." when a row has no amount.
QString costTotalText(const QList<CostGridRow>& rows, Currency currency, int fd);
