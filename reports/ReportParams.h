#pragma once
// What a report is generated from: the operator's working copy of a report configuration
// (ReportParams, edited in place by the configuration form), its completeness, and the query a
// complete copy gives.

#include "charts/TimeRanges.h"
#include "core/model/DeviceRecords.h"
#include "core/model/ReportRecords.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class ConfigRepository;

struct ReportParams {
    ReportType kind = ReportType::param;
    QList<Device> devices;
    bool canEdit = false;   // configuration mode, for an account that may edit reports
    bool editing = false;   // the form edits the saved configuration
    std::optional<qint64> deviceId;
    std::optional<qint64> fractionDigits;
    QStringList params;
    TimeRangeRef range;     // none until chosen
    ReportConfig savedConfig;
    // usage and cost
    std::optional<qint64> accuracy;  // seconds
    // monitoring
    std::optional<ReportDataType> dataType;
    // cost
    std::optional<Currency> currency;
    std::optional<double> price;
    QList<PriceExpression> priceExpressions;

    // The working copy of a configuration: its values, no range.
    static std::shared_ptr<ReportParams> fromConfig(const ReportConfig& config, QList<Device> devices, bool canEdit,
                                                    bool editing);
    // The configuration of the params' kind holding their values (what the form saves).
    ReportConfig toConfig() const;

    // A device chosen among the devices, holding every chosen parameter, a custom range that
    // passes its check (when one is chosen) and at least one parameter.
    bool isValid(const ConfigRepository& repo) const;
    // isValid and the kind's own fields: the data type; the accuracy above 0; for cost also a
    // price that is a number not below 0 and a currency.
    bool isComplete(const ConfigRepository& repo) const;
    // Complete, and a range with a start is chosen: what Generate needs.
    bool canGenerate(const ConfigRepository& repo) const;
};
using ReportParamsRef = std::shared_ptr<ReportParams>;

struct ReportQuery {
    ReportType kind = ReportType::param;
    qint64 deviceId = 0;
    QStringList params;
    QDateTime from;
    QDateTime to;
    std::optional<ReportDataType> dataType;  // monitoring
    qint64 accuracy = 0;                     // usage and cost, seconds
    Currency currency = Currency::usd;       // cost
    double price = 0;
    QList<PriceExpression> priceExpressions;
};

// The query of complete params: from = the range's start, to = its end or, for a running range,
// `now`. None while the params are not complete or no range with a start is chosen.
std::optional<ReportQuery> reportQueryOf(const ReportParams& params, const ConfigRepository& repo,
                                         const QDateTime& now = timeRangeNow());
