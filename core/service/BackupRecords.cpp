/*
 * Turns backups and the choice of sections to restore into JSON and text, and reads backups from
 * JSON. BackupRestoreOption holds one flag per section and splits into two narrower options:
 * isUser goes to the gateway's, the other flags to the main service's. The six page lists of a
 * ServiceBackup are not handled by name but by index, through a table of keys and a matching table
 * of members that reading and writing share. Both backup types write themselves in two forms,
 * toJson and textJson, which differ only in how accounts or users are written.
 */
#include "core/service/BackupRecords.h"

#include "core/model/JsonRead.h"
#include "core/model/JsonReadValue.h"

namespace {
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The JSON keys of the page lists, in the same order as the members in pageListOf. If the two
// orders differed, the code would still compile but put one kind's pages under another's key.
const char* const kPageKinds[] = {"dashboard", "diagram", "control", "trend", "alarm", "report"};

// Gives a pointer to member, so that one loop can read or fill the lists as backup.*pageListOf(i).
// Index 2, for example, is control, matching kPageKinds[2]. The index is not checked and must be 0
// to 5.
std::optional<QList<PageNodePtr>> ServiceBackup::*pageListOf(int index) {
    static constexpr std::optional<QList<PageNodePtr>> ServiceBackup::*members[] = {
        &ServiceBackup::dashboard, &ServiceBackup::diagram, &ServiceBackup::control,
        &ServiceBackup::trend,     &ServiceBackup::alarm,   &ServiceBackup::report};
    return members[index];
}

// A missing version is no error and gives none; one that is there has to pass toInt, which gets
// the field name as well.
std::optional<qint64> readVersion(const Json& j) {
    const Json* version = jsonread::present(j, "version");
    if (!version) return std::nullopt;
    return jsonread::toInt(*version, "version");
}
}  // namespace

// The keys are the section names that ServiceBackup also uses for its lists, not the names of the
// flags: isTrend is sent as "trend".
Json ServiceBackupRestoreOption::toJson() const {
    return Json{{"device", isDevice}, {"model", isModel},   {"dashboard", isDashboard}, {"diagram", isDiagram}, {"control", isControl},
                {"trend", isTrend},   {"alarm", isAlarm},   {"report", isReport},       {"account", isAccount}};
}

QString ServiceBackupRestoreOption::toText() const {
    return QStringLiteral("ServiceBackupRestoreOption{isModel: ") + boolText(isModel) + QStringLiteral(", isDevice: ") +
           boolText(isDevice) + QStringLiteral(", isDashboard: ") + boolText(isDashboard) + QStringLiteral(", isDiagram: ") +
           boolText(isDiagram) + QStringLiteral(", isControl: ") + boolText(isControl) + QStringLiteral(",, isTrend: ") +
           boolText(isTrend) + QStringLiteral(", isAlarm: ") + boolText(isAlarm) + QStringLiteral(", isReport: ") +
           boolText(isReport) + QStringLiteral(", isAccount: ") + boolText(isAccount) + u'}';
}

Json GatewayBackupRestoreOption::toJson() const { return Json{{"user", isUser}}; }

QString GatewayBackupRestoreOption::toText() const {
    return QStringLiteral("GatewayBackupRestoreOption{ isUser: ") + boolText(isUser) + u'}';
}

// Returns a reference, so a caller can both read and set the flag of a section it knows only as a
// value. The switch has no default, which lets compilers warn when an enumerator has no case.
bool& BackupRestoreOption::flag(BackupSection section) {
    switch (section) {
    case BackupSection::model: return isModel;
    case BackupSection::device: return isDevice;
    case BackupSection::dashboard: return isDashboard;
    case BackupSection::diagram: return isDiagram;
    case BackupSection::control: return isControl;
    case BackupSection::trend: return isTrend;
    case BackupSection::alarm: return isAlarm;
    case BackupSection::report: return isReport;
    case BackupSection::user: return isUser;
    case BackupSection::account: return isAccount;
    }
    // Reached only with a value that matches no case; a reference has to be returned even then.
    return isModel;
}

bool BackupRestoreOption::any() const { return isUser || anyMainSection(); }

// Leaves out isUser, the one flag that serviceOption does not carry. When only isUser is set, this
// is false while any() is true.
bool BackupRestoreOption::anyMainSection() const {
    return isModel || isDevice || isDashboard || isDiagram || isControl || isTrend || isAlarm || isReport || isAccount;
}

// The braces fill the fields by position. All of them are bool, so an order that differs from the
// field declarations would compile and silently swap sections.
ServiceBackupRestoreOption BackupRestoreOption::serviceOption() const {
    return {isModel, isDevice, isDashboard, isDiagram, isControl, isTrend, isAlarm, isReport, isAccount};
}

GatewayBackupRestoreOption BackupRestoreOption::gatewayOption() const { return {isUser}; }

QString BackupRestoreOption::toText() const {
    return QStringLiteral("BackupRestoreOption{isModel: ") + boolText(isModel) + QStringLiteral(", isDevice: ") +
           boolText(isDevice) + QStringLiteral(", isDashboard: ") + boolText(isDashboard) + QStringLiteral(", isDiagram: ") +
           boolText(isDiagram) + QStringLiteral(", isControl: ") + boolText(isControl) + QStringLiteral(",, isTrend: ") +
           boolText(isTrend) + QStringLiteral(", isAlarm: ") + boolText(isAlarm) + QStringLiteral(", isReport: ") +
           boolText(isReport) + QStringLiteral(", isUser: ") + boolText(isUser) + QStringLiteral(", isAccount: ") +
           boolText(isAccount) + u'}';
}

// The object check comes first, since the reads below look up keys. Models are read with
// fromJsonChecked, the other records with their plain fromJson.
ServiceBackup ServiceBackup::fromJson(const Json& j) {
    requireObject(j, "ServiceBackup");
    ServiceBackup backup;
    backup.version = readVersion(j);
    backup.model = readOptionalList<DeviceModel>(j, "model", &DeviceModel::fromJsonChecked);
    backup.device = readOptionalList<Device>(j, "device", &Device::fromJson);
    backup.account = readOptionalList<Account>(j, "account", &Account::fromJson);
    for (int i = 0; i < 6; ++i) backup.*pageListOf(i) = readOptionalList<PageNodePtr>(j, kPageKinds[i], &PageNode::fromJson);
    return backup;
}

namespace {
// The shared body of toJson and textJson, so both have the same keys and order of work. Every key
// is set even when its list is missing; the value is then whatever the optional helpers give for
// none.
Json serviceBackupJson(const ServiceBackup& backup, bool forText) {
    Json j = Json::object();
    j["version"] = optionalJson(backup.version);
    j["model"] = optionalListJson(backup.model, [](const DeviceModel& m) { return m.toJson(); });
    j["device"] = optionalListJson(backup.device, [](const Device& d) { return d.toJson(); });
    // The only place where forText matters: accounts have a separate form for text, while models,
    // devices and pages are written alike in both.
    j["account"] = optionalListJson(backup.account, [forText](const Account& a) { return forText ? a.textJson() : a.toJson(); });
    for (int i = 0; i < 6; ++i)
        j[kPageKinds[i]] = optionalListJson(backup.*pageListOf(i), [](const PageNodePtr& n) { return n->toJson(); });
    return j;
}
}  // namespace

Json ServiceBackup::toJson() const { return serviceBackupJson(*this, false); }
Json ServiceBackup::textJson() const { return serviceBackupJson(*this, true); }

RemoteUsersBackup RemoteUsersBackup::fromJson(const Json& j) {
    requireObject(j, "RemoteUsersBackup");
    // Braced values are evaluated from left to right, so a bad version is reported before a bad
    // user list. They fill the fields by position: version, then user.
    return {readVersion(j), readOptionalList<RemoteUser>(j, "user", &RemoteUser::fromJson)};
}

Json RemoteUsersBackup::toJson() const {
    return Json{{"version", optionalJson(version)}, {"user", optionalListJson(user, [](const RemoteUser& u) { return u.toJson(); })}};
}

// Differs from toJson only in calling textJson on each user, as ServiceBackup does for its
// accounts.
Json RemoteUsersBackup::textJson() const {
    return Json{{"version", optionalJson(version)}, {"user", optionalListJson(user, [](const RemoteUser& u) { return u.textJson(); })}};
}
