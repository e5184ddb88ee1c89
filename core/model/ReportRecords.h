#pragma once
// What a report page shows: a cost, monitoring or usage report configuration, held in the
// report page's content. In JSON a configuration names its kind with a "type" key ("cost",
// "param", "usage") written after its own keys.

#include "core/model/Enums.h"
#include "core/model/JsonRead.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// One time-of-use price: a period expression ("None" for all times) and its price.
struct PriceExpression {
    QString expression;
    std::optional<double> price;

    static PriceExpression fromJson(const Json& j);
    Json toJson() const;
    // "expression: " + expression + ", price: " + price (null when absent).
    QString toText() const;
    PriceExpression copy() const { return *this; }
    // The kind of the period: none, daily or weekly. Throws std::invalid_argument for a text
    // that does not parse and for an hourly period ("Unsupported TimeRangeMode: " + toText()).
    PriceTimeMode timeMode() const;
    bool operator==(const PriceExpression&) const = default;
};

// True when some expression, taken in order, has the time mode none; an expression before it
// that fails makes the whole call fail.
bool hasAllDayPrice(const QList<PriceExpression>& expressions);

struct CostReportConfig {
    std::optional<qint64> deviceId;
    std::optional<qint64> fractionDigits;
    std::optional<QStringList> params;
    std::optional<Currency> currency;
    std::optional<double> price;
    std::optional<QList<PriceExpression>> priceExpressions;
    std::optional<qint64> timeAccuracy;

    static CostReportConfig fromJson(const Json& j);
    Json toJson() const;
    CostReportConfig copy() const { return *this; }
    // The JSON with "type", for text forms.
    Json textJson() const;
    bool operator==(const CostReportConfig&) const = default;
};

struct MonitoringReportConfig {
    std::optional<qint64> deviceId;
    std::optional<qint64> fractionDigits;
    std::optional<QStringList> params;
    std::optional<ReportDataType> dataType;

    static MonitoringReportConfig fromJson(const Json& j);
    Json toJson() const;
    MonitoringReportConfig copy() const { return *this; }
    // The JSON with "type", for text forms.
    Json textJson() const;
    bool operator==(const MonitoringReportConfig&) const = default;
};

struct UsageReportConfig {
    std::optional<qint64> deviceId;
    std::optional<qint64> fractionDigits;
    std::optional<QStringList> params;
    std::optional<qint64> timeAccuracy;

    static UsageReportConfig fromJson(const Json& j);
    Json toJson() const;
    UsageReportConfig copy() const { return *this; }
    // The JSON with "type", for text forms.
    Json textJson() const;
    bool operator==(const UsageReportConfig&) const = default;
};

using ReportConfig = std::variant<CostReportConfig, MonitoringReportConfig, UsageReportConfig>;

ReportType reportTypeOf(const ReportConfig& config);
// Reads the kind named by "type"; another text fails with "Unsupported type " + the text.
ReportConfig reportConfigFromJson(const Json& j);
// The kind's own keys followed by "type".
Json reportConfigToJsonWithType(const ReportConfig& config);
std::optional<qint64> reportConfigDeviceId(const ReportConfig& config);
std::optional<QStringList> reportConfigParams(const ReportConfig& config);
std::optional<qint64> reportConfigFractionDigits(const ReportConfig& config);

struct ReportContent {
    ReportConfig config;

    static ReportContent fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const ReportContent&) const = default;
};
