/*
 * Takes a report configuration through its working life: fromConfig flattens whichever kind it is
 * into one set of fields, and toConfig or reportQueryOf turns those fields into a configuration
 * again or into a query with fixed times. The checks build on each other: canGenerate includes
 * isComplete, which includes isValid. reportQueryOf runs canGenerate first, which is why it can
 * dereference the device and the range without asking again.
 */
#include "reports/ReportParams.h"

#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"

#include <cmath>

// Fields that belong to another kind keep their defaults, and the range stays unset because a
// configuration holds none.
std::shared_ptr<ReportParams> ReportParams::fromConfig(const ReportConfig& config, QList<Device> devices, bool canEdit,
                                                       bool editing) {
    auto p = std::make_shared<ReportParams>();
    p->kind = reportTypeOf(config);
    p->devices = std::move(devices);
    p->canEdit = canEdit;
    p->editing = editing;
    p->deviceId = reportConfigDeviceId(config);
    p->fractionDigits = reportConfigFractionDigits(config);
    // An absent list and an empty one become the same here, so toConfig writes an empty list where
    // the configuration had none. The price expressions below are treated alike.
    p->params = reportConfigParams(config).value_or(QStringList());
    p->savedConfig = config;
    if (const auto* cost = std::get_if<CostReportConfig>(&config)) {
        p->currency = cost->currency;
        p->price = cost->price;
        p->accuracy = cost->timeAccuracy;
        p->priceExpressions = cost->priceExpressions.value_or(QList<PriceExpression>());
    } else if (const auto* monitoring = std::get_if<MonitoringReportConfig>(&config)) {
        p->dataType = monitoring->dataType;
    } else if (const auto* usage = std::get_if<UsageReportConfig>(&config)) {
        p->accuracy = usage->timeAccuracy;
    }
    return p;
}

// Only the fields of the current kind are written; a price set on params of the usage kind, for
// example, is left out. The chosen range is not carried over either.
ReportConfig ReportParams::toConfig() const {
    ReportConfig config;
    const auto common = [this](auto& c) {
        c.deviceId = deviceId;
        c.fractionDigits = fractionDigits;
        c.params = params;
    };
    switch (kind) {
    case ReportType::cost: {
        CostReportConfig& c = config.emplace<CostReportConfig>();
        common(c);
        c.currency = currency;
        c.price = price;
        c.priceExpressions = priceExpressions;
        c.timeAccuracy = accuracy;
        break;
    }
    case ReportType::param: {
        MonitoringReportConfig& c = config.emplace<MonitoringReportConfig>();
        common(c);
        c.dataType = dataType;
        break;
    }
    case ReportType::usage: {
        UsageReportConfig& c = config.emplace<UsageReportConfig>();
        common(c);
        c.timeAccuracy = accuracy;
        break;
    }
    }
    return config;
}

bool ReportParams::isValid(const ConfigRepository& repo) const {
    if (!deviceId) return false;
    // No range at all passes here, as does a preset; only a custom range failing its own check is
    // refused. canGenerate is where a range becomes required.
    if (const auto* custom = dynamic_cast<const CustomTimeRange*>(range.get()); custom && !custom->isValid())
        return false;
    if (params.isEmpty()) return false;
    for (const Device& device : devices)
        if (device.deviceId == *deviceId) return deviceHasParams(repo, device, params);
    // The chosen id matches none of the devices, for example because the device is no longer in
    // the list.
    return false;
}

bool ReportParams::isComplete(const ConfigRepository& repo) const {
    if (!isValid(repo)) return false;
    switch (kind) {
    case ReportType::param: return dataType.has_value();
    case ReportType::usage: return accuracy && *accuracy > 0;
    case ReportType::cost:
        // A price of 0 is accepted, while an accuracy of 0 is not.
        return price && !std::isnan(*price) && *price >= 0 && currency && accuracy && *accuracy > 0;
    }
    return false;
}

bool ReportParams::canGenerate(const ConfigRepository& repo) const {
    return isComplete(repo) && range && range->start();
}

std::optional<ReportQuery> reportQueryOf(const ReportParams& p, const ConfigRepository& repo, const QDateTime& now) {
    if (!p.canGenerate(repo)) return std::nullopt;
    ReportQuery q;
    q.kind = p.kind;
    q.deviceId = *p.deviceId;
    q.params = p.params;
    // A preset's window is worked out once, at `now`: its start and a running end then lie
    // exactly one window apart.
    const TimeWindow window = p.range->preset() ? presetWindow(*p.range->preset(), now)
                                                : TimeWindow{p.range->start(), p.range->end()};
    // canGenerate looked at the range's own start; a preset's window has just been worked out
    // separately, so its start is tested again before use.
    if (!window.start) return std::nullopt;
    q.from = *window.start;
    // A window from 08:00 with no end, asked for at 10:30, becomes a query from 08:00 to 10:30.
    q.to = window.end.value_or(now);
    q.dataType = p.dataType;
    // The fallbacks serve the kinds that do not use these fields; for a kind that needs them,
    // isComplete has already required a value.
    q.accuracy = p.accuracy.value_or(0);
    if (p.currency) q.currency = *p.currency;
    q.price = p.price.value_or(0);
    q.priceExpressions = p.priceExpressions;
    return q;
}
