/*
 * Describes the HTTP calls as small classes that override the hooks of a request base: the path,
 * and where needed the method, time-out, query, body or whether a reply is read. Whatever a class
 * leaves alone comes from its base, so choosing the base also chooses the service and how the call
 * is signed or sealed. Where several calls differ only in their path, a shared parent takes it (or
 * its last part) as a constructor argument and the derived classes just supply it. Arguments kept
 * as members are held by value, so a request does not depend on the caller's variables while it
 * waits to be sent.
 */
#pragma once
// Every request the client sends to the main service and the gateway. Payloads are taken as
// JSON (the records' own JSON); the operations in BackendOperations.h build them from records.

#include "core/app/JsonFwd.h"
#include "core/service/ApiRequest.h"

#include <QStringList>

// ---- Main service: configuration --------------------------------------------------------

class ConfigFetchRequest : public MainServiceRequest {
public:
    QString path() const override { return QStringLiteral("/config"); }
};

// fetchMainVersion() reads the "version" text of this reply, so the poller can find out whether a
// reload is needed without loading the whole configuration.
class ConfigVersionRequest : public MainServiceRequest {
public:
    QString path() const override { return QStringLiteral("/config/version"); }
};

// A whole configuration list sent to "/config/<list>", answered with the new snapshot.
class ConfigListUpdateRequest : public ConfigUpdateRequest {
public:
    ConfigListUpdateRequest(QString list, const Json& items);
    // The list name is appended as it stands, with no escaping, so it must be a plain path
    // segment: "device" gives "/config/device".
    QString path() const override { return QStringLiteral("/config/") + m_list; }

private:
    QString m_list;
};

class AccountsUpdateRequest : public ConfigListUpdateRequest {
public:
    explicit AccountsUpdateRequest(const Json& accounts) : ConfigListUpdateRequest(QStringLiteral("account"), accounts) {}
};

class DevicesUpdateRequest : public ConfigListUpdateRequest {
public:
    explicit DevicesUpdateRequest(const Json& devices) : ConfigListUpdateRequest(QStringLiteral("device"), devices) {}
};

class ModelsUpdateRequest : public ConfigListUpdateRequest {
public:
    explicit ModelsUpdateRequest(const Json& models) : ConfigListUpdateRequest(QStringLiteral("model"), models) {}
};

// pageKind: "dashboard", "diagram", "control", "report", "trend" or "alarm".
class PageTreeUpdateRequest : public ConfigListUpdateRequest {
public:
    // The page kind is used directly as the list name, so "trend" goes to "/config/trend"; a
    // misspelt kind is not caught here and ends up in the path.
    PageTreeUpdateRequest(const QString& pageKind, const Json& nodes) : ConfigListUpdateRequest(pageKind, nodes) {}
};

// Derives from ConfigUpdateRequest directly because its path is fixed and there is no list name to
// pass on.
class TitleSettingUpdateRequest : public ConfigUpdateRequest {
public:
    explicit TitleSettingUpdateRequest(const Json& titleSetting);
    QString path() const override { return QStringLiteral("/config/setting"); }
};

class BackupExportRequest : public SealedMainRequest {
public:
    explicit BackupExportRequest(const Json& option);
    QString path() const override { return QStringLiteral("/config/backup"); }
};

// The payload is the backup text itself.
class BackupDecodeRequest : public SealedMainRequest {
public:
    explicit BackupDecodeRequest(const QString& backupText) : SealedMainRequest(backupText) {}
    QString path() const override { return QStringLiteral("/config/decode"); }
};

// The idle time-out of both services' restore requests: the default of every call; tests that
// stall a restore shorten it (and put it back).
int& restoreTimeoutSeconds();

class RestoreRequest : public ConfigUpdateRequest {
public:
    RestoreRequest(const QString& backupText, const Json& option);
    QString path() const override { return QStringLiteral("/config/restore"); }
    // Read when the time-out is asked for, not when the request is built, so a changed value also
    // reaches a request that already exists.
    int timeout() const override { return restoreTimeoutSeconds(); }
};

// A PNG sent as the multipart field "image"; signed like the other configuration changes.
class ImageUploadRequest : public MainServiceRequest {
public:
    // Both arguments are taken by value and moved, so a caller that has finished with the PNG can
    // move it in without copying the bytes.
    ImageUploadRequest(QByteArray png, QString fileName) : m_png(std::move(png)), m_fileName(std::move(fileName)) {}
    QString path() const override { return QStringLiteral("/image"); }
    ApiMethod method() const override { return ApiMethod::post; }
    // Hands out copies and leaves the members intact, so calling it again yields the same file.
    std::optional<MultipartFile> multipartFile() override {
        return MultipartFile{QStringLiteral("image"), m_fileName, QStringLiteral("image/png"), m_png};
    }

private:
    QByteArray m_png;
    QString m_fileName;
};

// No query at all.
class SerialScanRequest : public MainServiceRequest {
public:
    QString path() const override { return QStringLiteral("/scan/serial"); }
    Json queryParameters() override;
};

// ---- Main service: values ---------------------------------------------------------------

class ValueReadRequest : public DeviceParamQuery {
public:
    // Reading may take longer or shorter than an ordinary call, so the caller chooses the time-out
    // for each read.
    ValueReadRequest(qint64 deviceId, const QStringList& params, int timeoutSeconds);
    QString path() const override { return QStringLiteral("/value/read"); }
    int timeout() const override { return m_timeout; }

private:
    // In seconds, the same unit that restoreTimeoutSeconds() gives to timeout().
    int m_timeout;
};

class ValueWriteRequest : public DeviceParamQuery {
public:
    // Writes one parameter of one device per request, unlike the reads, which take a list.
    ValueWriteRequest(qint64 deviceId, const QString& param, qint64 value);
    QString path() const override { return QStringLiteral("/value/write"); }
    ApiMethod method() const override { return ApiMethod::post; }
    OptionalJson body() override;
    // Nothing is read from the reply, so a caller that wants the resulting value has to read it
    // separately.
    bool readsReply() const override { return false; }

private:
    // A whole number: a double passed to the constructor would lose its fraction in the implicit
    // conversion, 2.7 becoming 2.
    qint64 m_value;
};

// "/value/linear-interpolation" at the given times; tolerance in seconds.
class InterpolationRequest : public DeviceParamQuery {
public:
    InterpolationRequest(qint64 deviceId, const QStringList& params, double toleranceSeconds, std::vector<qint64> times);
    QString path() const override { return QStringLiteral("/value/linear-interpolation"); }
    ApiMethod method() const override { return ApiMethod::post; }
    Json queryParameters() override;
    OptionalJson body() override;

private:
    double m_toleranceSeconds;
    std::vector<qint64> m_times;
};

class PointInterpolationRequest : public InterpolationRequest {
public:
    // The braces make a list holding the one time, not a list of that length: a time of 5 gives
    // {5}, not five zeros.
    PointInterpolationRequest(qint64 deviceId, const QStringList& params, double toleranceSeconds, qint64 time)
        : InterpolationRequest(deviceId, params, toleranceSeconds, {time}) {}
};

// Inherits the constructor unchanged and so takes a whole list of times, where
// PointInterpolationRequest takes one.
class SeriesInterpolationRequest : public InterpolationRequest {
public:
    using InterpolationRequest::InterpolationRequest;
};

// ---- Main service: paged histories ------------------------------------------------------

class ActiveAlarmQuery : public PagedQuery {
public:
    QString path() const override { return QStringLiteral("/alarm/active"); }

protected:
    // Writes into the query object it is given instead of returning a new one, so keys already in
    // it can stay.
    void addQueryKeys(Json& query) const override;
};

class ConnectionAlarmQuery : public PagedQuery {
public:
    explicit ConnectionAlarmQuery(std::vector<qint64> deviceIds) : m_deviceIds(std::move(deviceIds)) {}
    QString path() const override { return QStringLiteral("/alarm/connection"); }

protected:
    void addQueryKeys(Json& query) const override;

private:
    std::vector<qint64> m_deviceIds;
};

// The alarm rules asked about travel as the JSON body.
class RuleAlarmQuery : public PagedQuery {
public:
    // The path is a parameter because the range and usage queries share everything else: the POST
    // method, the body and the paging.
    RuleAlarmQuery(QString path, Json configs);
    QString path() const override { return m_path; }
    ApiMethod method() const override { return ApiMethod::post; }
    OptionalJson body() override;

private:
    QString m_path;
    OptionalJson m_configs;  // always held
};

class RangeAlarmQuery : public RuleAlarmQuery {
public:
    explicit RangeAlarmQuery(Json configs);
};

class UsageAlarmQuery : public RuleAlarmQuery {
public:
    explicit UsageAlarmQuery(Json configs);
};

class ValueListQuery : public PagedQuery {
public:
    ValueListQuery(qint64 deviceId, QStringList params) : m_deviceId(deviceId), m_params(std::move(params)) {}
    QString path() const override { return QStringLiteral("/value/list"); }

protected:
    void addQueryKeys(Json& query) const override;
    // Protected, so that derived queries overriding addQueryKeys can reach the device and its
    // parameters.
    qint64 m_deviceId;
    QStringList m_params;
};

// mode: the TimeMode value name.
class AggregatedValueQuery : public ValueListQuery {
public:
    // Keeps the parent's path "/value/list"; what sets this query apart is its own addQueryKeys
    // and the mode.
    AggregatedValueQuery(qint64 deviceId, QStringList params, QString mode)
        : ValueListQuery(deviceId, std::move(params)), m_mode(std::move(mode)) {}

protected:
    // Replaces the parent's version, so the device and parameter keys are sent only if this
    // override calls the parent or writes them itself.
    void addQueryKeys(Json& query) const override;

private:
    QString m_mode;
};

// Changes only the path; the query keys stay those of ValueListQuery.
class MonitorValueListQuery : public ValueListQuery {
public:
    using ValueListQuery::ValueListQuery;
    QString path() const override { return QStringLiteral("/monitor/value/list"); }
};

// ---- Gateway ----------------------------------------------------------------------------

// Unsigned: only the version.
class ServerTimeRequest : public GatewayRequest {
public:
    // Signed gateway requests take their timestamps from the synchronised clock, so the request
    // that reads the time cannot itself depend on a signature.
    QString path() const override { return QStringLiteral("/public/time"); }
};

// Sent before a remote refresh; fetchGatewayVersion() turns a failure into no version, and the
// refresh is then skipped.
class RemoteConfigVersionRequest : public SignedGatewayRequest {
public:
    QString path() const override { return QStringLiteral("/config/version"); }
};

class RemoteConfigFetchRequest : public SignedGatewayRequest {
public:
    // The same path text as ConfigFetchRequest; the base class decides which service receives it.
    QString path() const override { return QStringLiteral("/config"); }
};

class RemoteBackupExportRequest : public SealedGatewayRequest {
public:
    explicit RemoteBackupExportRequest(const Json& option);
    QString path() const override { return QStringLiteral("/config/backup"); }
};

class RemoteBackupDecodeRequest : public SealedGatewayRequest {
public:
    explicit RemoteBackupDecodeRequest(const QString& backupText) : SealedGatewayRequest(backupText) {}
    QString path() const override { return QStringLiteral("/config/decode"); }
};

// A sealed gateway request on a fixed path answered with the remote configuration envelope.
class RemotePathRequest : public RemoteUserRequest {
public:
    // The payload is JSON, so derived requests that start from a bare id or a backup text have to
    // wrap it first.
    RemotePathRequest(QString path, const Json& payload);
    QString path() const override { return m_path; }

private:
    QString m_path;
};

class RemoteRestoreRequest : public RemotePathRequest {
public:
    RemoteRestoreRequest(const QString& backupText, const Json& option);
    // Uses the same shared setting as RestoreRequest, so one change covers restores on both
    // services.
    int timeout() const override { return restoreTimeoutSeconds(); }
};

class RemoteUserCreateRequest : public RemotePathRequest {
public:
    explicit RemoteUserCreateRequest(const Json& user) : RemotePathRequest(QStringLiteral("/user/create"), user) {}
};

class RemoteUserUpdateRequest : public RemotePathRequest {
public:
    explicit RemoteUserUpdateRequest(const Json& user) : RemotePathRequest(QStringLiteral("/user/update"), user) {}
};

class RemoteUserResetRequest : public RemotePathRequest {
public:
    explicit RemoteUserResetRequest(const QString& id);
};

class RemoteUserDeleteRequest : public RemotePathRequest {
public:
    explicit RemoteUserDeleteRequest(const QString& id);
};

class RemoteSettingSaveRequest : public RemotePathRequest {
public:
    // Reuses the path text of TitleSettingUpdateRequest, but goes to the gateway and is answered
    // with the remote configuration.
    explicit RemoteSettingSaveRequest(const Json& setting) : RemotePathRequest(QStringLiteral("/config/setting"), setting) {}
};

// Answered with nothing the client reads.
class RemoteUserInviteRequest : public SealedGatewayRequest {
public:
    // Not a RemotePathRequest, because no configuration envelope comes back to be read.
    explicit RemoteUserInviteRequest(const QString& id);
    QString path() const override { return QStringLiteral("/user/send-invite-email"); }
    bool readsReply() const override { return false; }
};
