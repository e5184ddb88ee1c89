/*
 * Builds one table from a record's name to a function that parses a JSON value into that record
 * and serialises it again. Records with a static fromJson and a member toJson share the template
 * of<R>(), while those read or written through free functions, a differently named reader or a
 * pointer get their own lambda. A caller looks up a name in all() and runs the function on its
 * JSON. Nothing here catches exceptions, so a reader that throws on bad input passes its exception
 * to that caller.
 */
#pragma once
// Every record reader of the model by name, as a read-then-write function over JSON, for the
// golden tables and the mutation test.

#include "core/model/AlarmRecords.h"
#include "core/app/JsonValue.h"
#include "core/model/BoardRecords.h"
#include "core/model/DeviceRecords.h"
#include "core/model/PageNodes.h"
#include "core/model/RemoteRecords.h"
#include "core/model/ReportRecords.h"
#include "core/model/SnapshotRecords.h"
#include "core/model/ValueRecords.h"

#include <QMap>
#include <QString>

#include <functional>

namespace recordkinds {

using RoundTrip = std::function<Json(const Json&)>;

// R needs a static fromJson taking Json and a toJson whose result converts to Json; a type lacking
// either fails to compile where of<R>() is named in the table.
template <typename R>
RoundTrip of() {
    return [](const Json& j) { return R::fromJson(j).toJson(); };
}

// The table is built on the first call and shared by all files that include this header. Look
// names up with contains() or find(): value() on an unknown name gives an empty std::function, and
// calling that throws std::bad_function_call.
inline const QMap<QString, RoundTrip>& all() {
    // QMap sorts by key, so iteration follows the names alphabetically and not the order written
    // here. Names must be unique, since a repeated key would leave just one entry.
    static const QMap<QString, RoundTrip> kinds{
        {QStringLiteral("Device"), of<Device>()},
        {QStringLiteral("TcpSettings"), of<TcpSettings>()},
        {QStringLiteral("SerialSettings"), of<SerialSettings>()},
        {QStringLiteral("DeviceModel"), [](const Json& j) { return DeviceModel::fromJsonChecked(j).toJson(); }},
        {QStringLiteral("Register"), of<Register>()},
        {QStringLiteral("Account"), of<Account>()},
        {QStringLiteral("SerialPortInfo"), of<SerialPortInfo>()},
        {QStringLiteral("ConfigEnvelope"), of<ConfigEnvelope>()},
        {QStringLiteral("ConfigData"), of<ConfigData>()},
        {QStringLiteral("TitleSetting"), of<TitleSetting>()},
        {QStringLiteral("ResourceIndex"), of<ResourceIndex>()},
        {QStringLiteral("FileTree"), of<FileTree>()},
        {QStringLiteral("RemoteConfigEnvelope"), of<RemoteConfigEnvelope>()},
        {QStringLiteral("RemoteConfig"), of<RemoteConfig>()},
        {QStringLiteral("RemoteAccessSetting"), of<RemoteAccessSetting>()},
        {QStringLiteral("RemoteUser"), of<RemoteUser>()},
        {QStringLiteral("RemoteUserScopes"), of<RemoteUserScopes>()},
        {QStringLiteral("AlarmContent"), of<AlarmContent>()},
        {QStringLiteral("AlarmConfig"), [](const Json& j) { return alarmConfigToJson(alarmConfigFromJson(j)); }},
        {QStringLiteral("ActiveAlarm"), [](const Json& j) { return activeAlarmToJson(activeAlarmFromJson(j)); }},
        {QStringLiteral("ReportContent"), of<ReportContent>()},
        {QStringLiteral("ReportConfig"),
         [](const Json& j) { return reportConfigToJsonWithType(reportConfigFromJson(j)); }},
        {QStringLiteral("PriceExpression"), of<PriceExpression>()},
        {QStringLiteral("LiveValueRecord"), of<LiveValueRecord>()},
        {QStringLiteral("AggregatedValueRecord"), of<AggregatedValueRecord>()},
        {QStringLiteral("PageNode"), [](const Json& j) { return PageNode::fromJson(j)->toJson(); }},
        {QStringLiteral("ChartBoard"), [](const Json& j) { return chartBoardToJson(chartBoardFromJson(j)); }},
        {QStringLiteral("ControlItem"), [](const Json& j) { return controlItemToJson(controlItemFromJson(j)); }},
        {QStringLiteral("ParamItem"), of<ParamItem>()},
        {QStringLiteral("DiagramBoard"), of<DiagramBoard>()},
        {QStringLiteral("ControlBoard"), of<ControlBoard>()},
        {QStringLiteral("TrendBoard"), of<TrendBoard>()},
        {QStringLiteral("TextStyleSetting"), of<TextStyleSetting>()},
        {QStringLiteral("MarkerConfig"), of<MarkerConfig>()},
    };
    return kinds;
}

}  // namespace recordkinds
