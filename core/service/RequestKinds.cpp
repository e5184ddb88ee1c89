/*
 * Turns typed arguments into the JSON that requests carry, either as query parameters or as a
 * body. Some requests serialise their document to text in the constructor and hand it to a base
 * class, so later changes to the arguments have no effect. Others keep the values and build the
 * document when queryParameters, addQueryKeys or body is called. Queries that extend another query
 * add their keys to the object the base has filled.
 */
#include "core/service/RequestKinds.h"

#include "core/app/Json.h"
#include "core/app/JsonValue.h"

namespace {
// Starting from an explicit array makes an empty list come out as [] and not as null.
Json nameList(const QStringList& names) {
    Json list = Json::array();
    for (const QString& name : names) list.push_back(name);
    return list;
}
}  // namespace

ValueReadRequest::ValueReadRequest(qint64 deviceId, const QStringList& params, int timeoutSeconds)
    : DeviceParamQuery(deviceId, nameList(params)), m_timeout(timeoutSeconds) {}

// The single name goes to the base as a plain JSON string, where the read and interpolation
// requests pass an array.
ValueWriteRequest::ValueWriteRequest(qint64 deviceId, const QString& param, qint64 value)
    : DeviceParamQuery(deviceId, Json(param)), m_value(value) {}

InterpolationRequest::InterpolationRequest(qint64 deviceId, const QStringList& params, double toleranceSeconds,
                                           std::vector<qint64> times)
    : DeviceParamQuery(deviceId, nameList(params)), m_toleranceSeconds(toleranceSeconds), m_times(std::move(times)) {}

Json InterpolationRequest::queryParameters() {
    Json query = DeviceParamQuery::queryParameters();
    const double tolerance = m_toleranceSeconds * 1000;
    // A whole number of milliseconds is sent as an integer, so it is not written with a decimal
    // point: 1.5 seconds gives 1500, while 0.0005 seconds stays the fraction 0.5.
    if (tolerance == static_cast<double>(static_cast<qint64>(tolerance))) {
        query["tolerance"] = static_cast<qint64>(tolerance);
    } else {
        query["tolerance"] = tolerance;
    }
    return query;
}

// Asks for all five levels by name; a level missing from this list would not be requested.
void ActiveAlarmQuery::addQueryKeys(Json& query) const {
    for (const char* level : {"connection", "high", "mid", "low", "info"}) query[level] = true;
}

void ValueListQuery::addQueryKeys(Json& query) const {
    query["deviceId"] = m_deviceId;
    query["param"] = nameList(m_params);
}

// The base call adds deviceId and param, so the finished query holds those two and mode.
void AggregatedValueQuery::addQueryKeys(Json& query) const {
    ValueListQuery::addQueryKeys(query);
    query["mode"] = m_mode;
}

// The items become the body text here, while the list name is kept apart in m_list.
ConfigListUpdateRequest::ConfigListUpdateRequest(QString list, const Json& items)
    : ConfigUpdateRequest(jsonText(items)), m_list(std::move(list)) {}

TitleSettingUpdateRequest::TitleSettingUpdateRequest(const Json& titleSetting) : ConfigUpdateRequest(jsonText(titleSetting)) {}

BackupExportRequest::BackupExportRequest(const Json& option) : SealedMainRequest(jsonText(option)) {}

// Returns a reference to one shared value, so assigning through it changes what every later caller
// reads. It starts at the default request timeout.
int& restoreTimeoutSeconds() {
    static int seconds = ApiRequest::kDefaultTimeoutSeconds;
    return seconds;
}

// The backup goes in as a string value, so its own quotes are escaped and it is not nested as
// JSON; option is nested as a document.
RestoreRequest::RestoreRequest(const QString& backupText, const Json& option)
    : ConfigUpdateRequest(jsonText(Json{{"data", backupText}, {"option", option}})) {}

RemoteBackupExportRequest::RemoteBackupExportRequest(const Json& option) : SealedGatewayRequest(jsonText(option)) {}

// One class serves several gateway paths: the derived requests below differ only in the path and
// payload they pass.
RemotePathRequest::RemotePathRequest(QString path, const Json& payload)
    : RemoteUserRequest(jsonText(payload)), m_path(std::move(path)) {}

// Unlike reset and delete, this does not derive from RemoteUserRequest, so it cannot go where a
// request answered by a configuration envelope is expected.
RemoteUserInviteRequest::RemoteUserInviteRequest(const QString& id) : SealedGatewayRequest(jsonText(Json{{"id", id}})) {}

// ---- Bodies and queries that build documents ---------------------------------------------

Json SerialScanRequest::queryParameters() { return nullptr; }

// The doubled braces make an object: a value of 7 gives {"value":7}.
OptionalJson ValueWriteRequest::body() { return Json{{"value", m_value}}; }

OptionalJson InterpolationRequest::body() { return Json{{"times", m_times}}; }

void ConnectionAlarmQuery::addQueryKeys(Json& query) const { query["deviceId"] = m_deviceIds; }

RuleAlarmQuery::RuleAlarmQuery(QString path, Json configs) : m_path(std::move(path)), m_configs(std::move(configs)) {}

// Returns a copy and leaves the member intact, so the body can be built more than once.
OptionalJson RuleAlarmQuery::body() { return m_configs; }

RangeAlarmQuery::RangeAlarmQuery(Json configs) : RuleAlarmQuery(QStringLiteral("/alarm/range"), std::move(configs)) {}

UsageAlarmQuery::UsageAlarmQuery(Json configs) : RuleAlarmQuery(QStringLiteral("/alarm/usage"), std::move(configs)) {}

// Carries the same data and option keys as RestoreRequest, but sent to the gateway's restore path.
RemoteRestoreRequest::RemoteRestoreRequest(const QString& backupText, const Json& option)
    : RemotePathRequest(QStringLiteral("/config/restore"), Json{{"data", backupText}, {"option", option}}) {}

RemoteUserResetRequest::RemoteUserResetRequest(const QString& id)
    : RemotePathRequest(QStringLiteral("/user/reset"), Json{{"id", id}}) {}

RemoteUserDeleteRequest::RemoteUserDeleteRequest(const QString& id)
    : RemotePathRequest(QStringLiteral("/user/delete"), Json{{"id", id}}) {}
