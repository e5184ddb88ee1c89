#pragma once
// What screens and stores ask of the two services, each operation one request kind (or a paged
// series of them) sent through callMainService or callGateway. Every operation fails with the
// ApiError of the call, or with the record reader's error when a reply has the wrong shape,
// except scanSerialPorts (an empty list on any failure).

#include "core/model/AlarmRecords.h"
#include "core/model/BoardRecords.h"
#include "core/model/DeviceRecords.h"
#include "core/model/RemoteRecords.h"
#include "core/model/SnapshotRecords.h"
#include "core/model/ValueRecords.h"
#include "core/service/BackupRecords.h"
#include "core/service/RequestKinds.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <variant>

// ---- Configuration of the main service --------------------------------------------------

// The service's current snapshot (ConfigFetchRequest), not applied.
QCoro::Task<ConfigEnvelope> fetchConfigEnvelope();
// Fetches the snapshot and applies it to the configuration repository; fails when the snapshot
// could not be applied.
QCoro::Task<void> reloadMainConfig();
// The version of the snapshot the repository applied last; none before the first.
std::optional<QString> appliedMainConfigVersion();

// Sends a configuration change and reads the snapshot it is answered with (not applied).
QCoro::Task<ConfigEnvelope> requestConfigEnvelope(std::unique_ptr<ConfigUpdateRequest> request);
// Sends the whole list and applies the returned snapshot; needs the device (model) section, in
// the configuration held and again in the one fetched for the change (DbErrorCode::notPrivileged).
QCoro::Task<void> saveDevices(QList<Device> devices);
QCoro::Task<void> saveModels(QList<DeviceModel> models);
// Uploads a PNG page image and applies the returned snapshot.
QCoro::Task<void> uploadImage(QByteArray png, QString fileName);

QCoro::Task<QString> exportMainBackup(ServiceBackupRestoreOption options);
QCoro::Task<ServiceBackup> decodeMainBackup(QString backupText);

// ---- Gateway ----------------------------------------------------------------------------

// True when the gateway's session file gives a session.
bool hasGatewaySession();
// Sends a remote-configuration change and reads the envelope it is answered with; the caller
// applies it to the remote configuration store.
QCoro::Task<RemoteConfigEnvelope> sendRemoteConfigRequest(std::unique_ptr<RemoteUserRequest> request);
// Fetches the remote configuration and applies it to the remote configuration store.
QCoro::Task<void> fetchAndApplyRemoteConfig();
// Applies an envelope the gateway answered with to the remote configuration store, decoded with
// the gateway session's secret; fails as RemoteConfigStore::apply does.
void applyRemoteConfigEnvelope(const RemoteConfigEnvelope& envelope);
QCoro::Task<void> sendInviteEmail(QString userId);

QCoro::Task<QString> exportGatewayBackup(GatewayBackupRestoreOption options);
QCoro::Task<RemoteUsersBackup> decodeGatewayBackup(QString backupText);

// ---- Values -----------------------------------------------------------------------------

// The value read's time-out in seconds over n parameters: timeout × n + (delay × n / 1000,
// truncated) + 5, at least 30. timeout in seconds, delay in milliseconds.
int valueReadTimeoutSeconds(qint64 timeoutSeconds, qint64 delayMs, int paramCount);
// Timeout and delay of a device (else of its model, else 5 s and 0 ms) from the configuration.
std::pair<qint64, qint64> deviceReadTiming(qint64 deviceId);

QCoro::Task<LiveValueRecord> readValues(qint64 deviceId, QStringList params);
// The item's parameter as read now; none when the reply lacks it.
QCoro::Task<std::optional<double>> readControlValue(const ParamItem& item);
QCoro::Task<void> writeControlValue(const ParamItem& item, qint64 value);

// Parameter → record (or none), in the reply's order. Tolerance in seconds.
using InterpolatedValues = QList<std::pair<QString, std::optional<LiveValueRecord>>>;
using InterpolatedSeries = QList<std::pair<QString, std::optional<QList<std::optional<LiveValueRecord>>>>>;
QCoro::Task<InterpolatedValues> interpolateValuesAt(qint64 deviceId, qint64 time, QStringList params, double toleranceSeconds);
QCoro::Task<InterpolatedSeries> interpolateValueSeries(std::vector<qint64> times, qint64 deviceId, QStringList params,
                                                       double toleranceSeconds);

QCoro::Task<QList<SerialPortInfo>> scanSerialPorts();

// ---- Histories (paged, see PagedList.h) -------------------------------------------------

constexpr int kValuePageSize = 2000;
constexpr int kMonitorPageSize = 20000;
constexpr int kAlarmPageSize = 2000;

// Ascending. Fails with "Invalid query" when neither bound is given.
QCoro::Task<QList<LiveValueRecord>> fetchValueHistory(qint64 deviceId, std::optional<qint64> from, QStringList params,
                                                      std::optional<qint64> to);
QCoro::Task<QList<AggregatedValueRecord>> fetchAggregatedHistory(qint64 deviceId, std::optional<qint64> from, TimeMode mode,
                                                                 QStringList params, std::optional<qint64> to);
QCoro::Task<QList<LiveValueRecord>> fetchMonitorHistory(qint64 deviceId, std::optional<qint64> from, QStringList params,
                                                        std::optional<qint64> to);

// Raw values without a mode, aggregates of the mode with one.
using BoardHistory = std::variant<QList<LiveValueRecord>, QList<AggregatedValueRecord>>;
// The history of one parameter item; fails with "Invalid query" when mode, from and to are all
// missing.
QCoro::Task<BoardHistory> fetchBoardHistory(const ParamItem& item, std::optional<qint64> from, std::optional<TimeMode> mode,
                                            std::optional<qint64> to);

// Descending.
QCoro::Task<QList<ActiveAlarm>> fetchActiveAlarms(std::optional<qint64> from, std::optional<qint64> to);
QCoro::Task<QList<ConnectionAlarm>> fetchConnectionAlarms(std::vector<qint64> deviceIds, std::optional<qint64> from,
                                                          std::optional<qint64> to);
QCoro::Task<QList<RangeAlarm>> fetchRangeAlarms(QList<RangeAlarmConfig> configs, std::optional<qint64> from,
                                                std::optional<qint64> to);
QCoro::Task<QList<UsageAlarm>> fetchUsageAlarms(QList<UsageAlarmConfig> configs, std::optional<qint64> from,
                                                std::optional<qint64> to);
