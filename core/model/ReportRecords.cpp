/*
 * Reads and writes the configurations of cost, monitoring and usage reports and sorts price
 * expressions by the kind of period they cover. The three configurations share the variant
 * ReportConfig: reportConfigFromJson picks the alternative from the "type" key, and
 * reportConfigToJsonWithType puts that key back using reportTypeOf. The plain toJson of a
 * configuration has no "type", so its result alone cannot be read by reportConfigFromJson.
 * ReportContent wraps the typed form under "config".
 */
#include "core/model/ReportRecords.h"

#include "core/model/JsonReadValue.h"
#include "core/model/PeriodExpression.h"
#include "core/model/RecordText.h"

PriceExpression PriceExpression::fromJson(const Json& j) {
    requireObject(j, "PriceExpression");
    return PriceExpression{readString(j, "expression"), readOptionalDouble(j, "price")};
}

Json PriceExpression::toJson() const {
    Json j = Json::object();
    j["expression"] = expression;
    j["price"] = optionalJson(price);
    return j;
}

// The price goes through recordText to get the same number form as other records: expression
// "None" with price 0.5 gives "expression: None, price: 0.5", and with no price it ends in "price:
// null". textOf prefers this text to the JSON form.
QString PriceExpression::toText() const {
    return QStringLiteral("expression: ") + expression + QStringLiteral(", price: ") + recordText(optionalJson(price));
}

// The expression is parsed anew on each call and nothing is kept, so an invalid text can be read
// and stored and only fails once its mode is asked for.
PriceTimeMode PriceExpression::timeMode() const {
    const auto period = parsePeriodExpression(expression);
    if (!period) throw std::invalid_argument("Invalid expression: " + expression.toStdString());
    switch (period->kind) {
    case TimeRangeMode::none: return PriceTimeMode::none;
    case TimeRangeMode::daily: return PriceTimeMode::daily;
    case TimeRangeMode::weekly: return PriceTimeMode::weekly;
    case TimeRangeMode::hourly: break;
    }
    // Reached by the hourly kind, which leaves the switch by break because PriceTimeMode is given
    // no counterpart for it here.
    throw std::invalid_argument("Unsupported TimeRangeMode: " + toText().toStdString());
}

// Stops at the first match, so later expressions are not parsed: "None" followed by an invalid
// text gives true, while the reverse order throws. An empty list gives false.
bool hasAllDayPrice(const QList<PriceExpression>& expressions) {
    for (const PriceExpression& e : expressions)
        if (e.timeMode() == PriceTimeMode::none) return true;
    return false;
}

namespace {
// Only a missing list becomes null; an empty one still goes through stringListJson.
Json optionalStringListJson(const std::optional<QStringList>& list) {
    return list ? stringListJson(*list) : Json(nullptr);
}
}  // namespace

// Each setting is optional, so a report that is only partly set up can be read. A price expression
// that is present must still be well formed, or the read of the configuration fails.
CostReportConfig CostReportConfig::fromJson(const Json& j) {
    requireObject(j, "CostReportConfig");
    CostReportConfig c;
    c.deviceId = readOptionalInt(j, "deviceId");
    c.fractionDigits = readOptionalInt(j, "fractionDigits");
    c.params = readOptionalStringList(j, "params");
    c.currency = readOptionalEnum<Currency>(j, "currency");
    c.price = readOptionalDouble(j, "price");
    c.priceExpressions = readOptionalList<PriceExpression>(j, "priceExpressions", &PriceExpression::fromJson);
    c.timeAccuracy = readOptionalInt(j, "timeAccuracy");
    return c;
}

Json CostReportConfig::toJson() const {
    Json j = Json::object();
    j["deviceId"] = optionalJson(deviceId);
    j["fractionDigits"] = optionalJson(fractionDigits);
    j["params"] = optionalStringListJson(params);
    j["currency"] = optionalEnumJson(currency);
    j["price"] = optionalJson(price);
    j["priceExpressions"] = optionalListJson(priceExpressions, [](const PriceExpression& e) { return e.toJson(); });
    j["timeAccuracy"] = optionalJson(timeAccuracy);
    return j;
}

MonitoringReportConfig MonitoringReportConfig::fromJson(const Json& j) {
    requireObject(j, "MonitoringReportConfig");
    MonitoringReportConfig c;
    c.deviceId = readOptionalInt(j, "deviceId");
    c.params = readOptionalStringList(j, "params");
    c.fractionDigits = readOptionalInt(j, "fractionDigits");
    c.dataType = readOptionalEnum<ReportDataType>(j, "dataType");
    return c;
}

Json MonitoringReportConfig::toJson() const {
    Json j = Json::object();
    j["deviceId"] = optionalJson(deviceId);
    j["fractionDigits"] = optionalJson(fractionDigits);
    j["params"] = optionalStringListJson(params);
    j["dataType"] = optionalEnumJson(dataType);
    return j;
}

UsageReportConfig UsageReportConfig::fromJson(const Json& j) {
    requireObject(j, "UsageReportConfig");
    UsageReportConfig c;
    c.deviceId = readOptionalInt(j, "deviceId");
    c.fractionDigits = readOptionalInt(j, "fractionDigits");
    c.params = readOptionalStringList(j, "params");
    c.timeAccuracy = readOptionalInt(j, "timeAccuracy");
    return c;
}

Json UsageReportConfig::toJson() const {
    Json j = Json::object();
    j["deviceId"] = optionalJson(deviceId);
    j["fractionDigits"] = optionalJson(fractionDigits);
    j["params"] = optionalStringListJson(params);
    j["timeAccuracy"] = optionalJson(timeAccuracy);
    return j;
}

// The numbers are the positions of the alternatives in ReportConfig, so reordering the variant
// would mislabel reports without a compile error. A fourth alternative would be reported as usage
// until it gets its own case.
ReportType reportTypeOf(const ReportConfig& config) {
    switch (config.index()) {
    case 0: return ReportType::cost;
    case 1: return ReportType::param;
    default: return ReportType::usage;
    }
}

// The kind is settled first, then the same object is handed to that kind's reader, which does not
// look at "type". The comparison is exact, so "Cost" is refused. The three texts must agree with
// what enumToJson gives for ReportType, or written reports could not be read again.
ReportConfig reportConfigFromJson(const Json& j) {
    requireObject(j, "ReportConfig");
    const QString type = readString(j, "type");
    if (type == u"cost") return CostReportConfig::fromJson(j);
    if (type == u"param") return MonitoringReportConfig::fromJson(j);
    if (type == u"usage") return UsageReportConfig::fromJson(j);
    throw JsonReadError(QStringLiteral("Unsupported type ") + type);
}

// Setting "type" last places it after the kind's own keys.
Json reportConfigToJsonWithType(const ReportConfig& config) {
    Json j = std::visit([](const auto& c) { return c.toJson(); }, config);
    j["type"] = enumToJson(reportTypeOf(config));
    return j;
}

// This function and the two below work without knowing the kind because each alternative has a
// member of the same name and type. std::visit needs one common result type, so a new kind must
// declare these members alike.
std::optional<qint64> reportConfigDeviceId(const ReportConfig& config) {
    return std::visit([](const auto& c) { return c.deviceId; }, config);
}

std::optional<QStringList> reportConfigParams(const ReportConfig& config) {
    return std::visit([](const auto& c) { return c.params; }, config);
}

std::optional<qint64> reportConfigFractionDigits(const ReportConfig& config) {
    return std::visit([](const auto& c) { return c.fractionDigits; }, config);
}

// Passing *this builds a temporary ReportConfig holding a copy, from which the type is found. The
// call leads to toJson and not back to textJson, so there is no recursion.
Json CostReportConfig::textJson() const { return reportConfigToJsonWithType(*this); }
Json MonitoringReportConfig::textJson() const { return reportConfigToJsonWithType(*this); }
Json UsageReportConfig::textJson() const { return reportConfigToJsonWithType(*this); }

ReportContent ReportContent::fromJson(const Json& j) {
    requireObject(j, "ReportContent");
    return ReportContent{reportConfigFromJson(readObject(j, "config"))};
}

Json ReportContent::toJson() const {
    Json j = Json::object();
    // The typed form is needed here because fromJson chooses the kind by "type".
    j["config"] = reportConfigToJsonWithType(config);
    return j;
}
