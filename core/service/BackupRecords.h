#pragma once
// What a backup holds and what the backup and restore dialogs choose. A backup file carries one
// part per service (each that service's backup text); each service is sent its own share of the
// chosen options and decodes its own part.

#include "core/model/DeviceRecords.h"
#include "core/model/PageNodes.h"
#include "core/model/RemoteRecords.h"

#include <QList>
#include <QString>

#include <optional>

// The main service's share of the options.
struct ServiceBackupRestoreOption {
    bool isModel = false;
    bool isDevice = false;
    bool isDashboard = false;
    bool isDiagram = false;
    bool isControl = false;
    bool isTrend = false;
    bool isAlarm = false;
    bool isReport = false;
    bool isAccount = false;

    // {"device", "model", "dashboard", "diagram", "control", "trend", "alarm", "report", "account"}
    Json toJson() const;
    QString toText() const;
    bool operator==(const ServiceBackupRestoreOption&) const = default;
};

// The gateway's share: {"user"}.
struct GatewayBackupRestoreOption {
    bool isUser = false;

    Json toJson() const;
    QString toText() const;
    bool operator==(const GatewayBackupRestoreOption&) const = default;
};

// The sections of a backup, in the order the dialogs list them.
enum class BackupSection { model, device, dashboard, diagram, control, trend, alarm, report, user, account };
inline constexpr BackupSection kBackupSections[] = {
    BackupSection::model, BackupSection::device, BackupSection::dashboard, BackupSection::diagram,
    BackupSection::control, BackupSection::trend, BackupSection::alarm, BackupSection::report,
    BackupSection::user, BackupSection::account};

// The choice made in the backup and restore dialogs.
struct BackupRestoreOption {
    bool isModel = false;
    bool isDevice = false;
    bool isDashboard = false;
    bool isDiagram = false;
    bool isControl = false;
    bool isTrend = false;
    bool isAlarm = false;
    bool isReport = false;
    bool isUser = false;
    bool isAccount = false;

    bool& flag(BackupSection section);
    bool flag(BackupSection section) const { return const_cast<BackupRestoreOption*>(this)->flag(section); }
    // At least one flag is set.
    bool any() const;
    // At least one of the main service's sections is chosen.
    bool anyMainSection() const;

    ServiceBackupRestoreOption serviceOption() const;
    GatewayBackupRestoreOption gatewayOption() const;
    QString toText() const;
    bool operator==(const BackupRestoreOption&) const = default;
};

// The main service's part of a backup, as the service decodes it.
struct ServiceBackup {
    std::optional<qint64> version;
    std::optional<QList<DeviceModel>> model;
    std::optional<QList<Device>> device;
    std::optional<QList<Account>> account;
    std::optional<QList<PageNodePtr>> dashboard;
    std::optional<QList<PageNodePtr>> diagram;
    std::optional<QList<PageNodePtr>> control;
    std::optional<QList<PageNodePtr>> trend;
    std::optional<QList<PageNodePtr>> alarm;
    std::optional<QList<PageNodePtr>> report;

    static ServiceBackup fromJson(const Json& j);
    Json toJson() const;
    // As toJson, the accounts without their passwords.
    Json textJson() const;
};

// The gateway's part of a backup.
struct RemoteUsersBackup {
    std::optional<qint64> version;
    std::optional<QList<RemoteUser>> user;

    static RemoteUsersBackup fromJson(const Json& j);
    Json toJson() const;
    // As toJson, the users' verification codes left out.
    Json textJson() const;
};
