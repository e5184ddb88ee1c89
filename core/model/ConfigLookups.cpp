/*
 * Resolves what configuration records refer to, such as a device, its model or an alarm rule, and
 * tells whether those references still hold. The checks build on each other: a device is usable
 * when its model exists, its parameters count only where the model has a register for them, and
 * items, alarm and report configs and finally whole pages and folders are judged by that. Lookups
 * walk the repository's current lists and return copies, with an empty result when nothing
 * matches. Alarm rules are instead found through an index that ConfigRepository rebuilds on
 * demand.
 */
#include "core/model/ConfigLookups.h"

#include <QSet>

#include <functional>

namespace {
// The first match in list order wins, should several devices pass the test.
template <typename Test>
std::optional<Device> firstDevice(const ConfigRepository& repo, Test test) {
    for (const Device& device : repo.devices.list())
        if (test(device)) return device;
    return std::nullopt;
}

// Accepts an empty device as plain false, so callers can hand over a lookup result unchecked. The
// optional has to be tested first because the later calls dereference it.
bool deviceHasParam(const ConfigRepository& repo, const std::optional<Device>& device, const QString& param) {
    return device && isDeviceUsable(repo, *device) && deviceHasParams(repo, *device, {param});
}

// Visits the configs page by page in list order; nodes that are not an AlarmItemNode are passed
// over.
template <typename Visit>
void forEachAlarmConfig(const ConfigRepository& repo, Visit visit) {
    for (const PageNodePtr& node : repo.nodesOf(FeatureType::alarm))
        if (const auto* page = dynamic_cast<const AlarmItemNode*>(node.get()))
            for (const AlarmConfig& config : page->content.configs) visit(config);
}

// Fits boards whose params are ParamItems directly. Having no boards or no items counts as valid,
// as nothing in them can be broken.
template <typename Board>
bool boardItemsValid(const ConfigRepository& repo, const QList<Board>& boards) {
    for (const Board& board : boards)
        for (const ParamItem& item : board.params)
            if (!isParamItemValid(repo, item)) return false;
    return true;
}
}  // namespace

// Keeps the order and any repeats of names: with registers a and b, the names b, c, a give b, a.
// The set spares a walk over the registers for each name.
QStringList filterParamsByModel(const DeviceModel& model, const QStringList& names) {
    QSet<QString> registers;
    for (const Register& r : model.listRegisters) registers.insert(r.param);
    QStringList kept;
    for (const QString& name : names)
        if (registers.contains(name)) kept << name;
    return kept;
}

std::optional<DeviceModel> findModelOfDevice(const ConfigRepository& repo, const Device& device) {
    for (const DeviceModel& model : repo.models.sortedModels())
        if (model.id == device.modelId) return model;
    return std::nullopt;
}

bool isDeviceUsable(const ConfigRepository& repo, const Device& device) {
    return findModelOfDevice(repo, device).has_value();
}

// A device may list parameters its model has no register for; these are dropped, and without a
// model none remain.
QStringList deviceParams(const ConfigRepository& repo, const Device& device) {
    const auto model = findModelOfDevice(repo, device);
    return model ? filterParamsByModel(*model, device.params) : QStringList{};
}

bool deviceHasParams(const ConfigRepository& repo, const Device& device, const QStringList& names) {
    // Asking for nothing succeeds even when the device has no model, so a caller that needs a
    // usable device must check that separately.
    if (names.isEmpty()) return true;
    const QStringList params = deviceParams(repo, device);
    for (const QString& name : names)
        if (!params.contains(name)) return false;
    return true;
}

QList<Device> devicesWithParams(const ConfigRepository& repo) {
    QList<Device> out;
    for (const Device& device : repo.devices.list())
        if (!deviceParams(repo, device).isEmpty()) out << device;
    return out;
}

std::optional<Device> findDeviceByDeviceId(const ConfigRepository& repo, qint64 deviceId) {
    return firstDevice(repo, [deviceId](const Device& d) { return d.deviceId == deviceId; });
}

std::optional<Device> findDeviceOfItem(const ConfigRepository& repo, const ParamItem& item) {
    return findDeviceByDeviceId(repo, item.deviceId);
}

// Empty when the device, its model or the register is missing. The unit comes from the model
// alone; whether the device lists the parameter is not looked at.
std::optional<QString> paramUnitOfItem(const ConfigRepository& repo, const ParamItem& item) {
    const auto device = findDeviceOfItem(repo, item);
    if (!device) return std::nullopt;
    const auto model = findModelOfDevice(repo, *device);
    if (!model) return std::nullopt;
    for (const Register& r : model->listRegisters)
        if (r.param == item.param) return r.unit;
    return std::nullopt;
}

bool isParamItemValid(const ConfigRepository& repo, const ParamItem& item) {
    return deviceHasParam(repo, findDeviceOfItem(repo, item), item.param);
}

bool isControlItemValid(const ConfigRepository& repo, const ControlItem& item) {
    return isParamItemValid(repo, paramItemOf(item));
}

QList<RangeAlarmConfig> rangeAlarmConfigs(const ConfigRepository& repo) {
    QList<RangeAlarmConfig> out;
    forEachAlarmConfig(repo, [&out](const AlarmConfig& c) {
        if (const auto* range = std::get_if<RangeAlarmConfig>(&c)) out << *range;
    });
    return out;
}

QList<UsageAlarmConfig> usageAlarmConfigs(const ConfigRepository& repo) {
    QList<UsageAlarmConfig> out;
    forEachAlarmConfig(repo, [&out](const AlarmConfig& c) {
        if (const auto* usage = std::get_if<UsageAlarmConfig>(&c)) out << *usage;
    });
    return out;
}

std::optional<Device> findDeviceOfRangeConfig(const ConfigRepository& repo, const RangeAlarmConfig& config) {
    return findDeviceByDeviceId(repo, config.deviceId);
}

std::optional<Device> findDeviceOfUsageConfig(const ConfigRepository& repo, const UsageAlarmConfig& config) {
    return findDeviceByDeviceId(repo, config.deviceId);
}

std::optional<RangeAlarmConfig> findRangeConfigOfAlarm(const ConfigRepository& repo, const RangeAlarm& alarm) {
    // Copied out of the index, because a later call of alarmConfigIndex may replace the content
    // this pointer leads to.
    if (const RangeAlarmConfig* rule = repo.alarmConfigIndex().rangeRule(alarm.configId)) return *rule;
    return std::nullopt;
}

std::optional<UsageAlarmConfig> findUsageConfigOfAlarm(const ConfigRepository& repo, const UsageAlarm& alarm) {
    if (const IndexedUsageRule* rule = repo.alarmConfigIndex().usageRule(alarm.configId)) return rule->config;
    return std::nullopt;
}

std::optional<Device> findDeviceOfAlarm(const ConfigRepository& repo, const ActiveAlarm& alarm) {
    return findDeviceByDeviceId(repo, activeAlarmDeviceId(alarm));
}

bool isRangeConfigValid(const ConfigRepository& repo, const RangeAlarmConfig& config) {
    return deviceHasParam(repo, findDeviceOfRangeConfig(repo, config), config.param);
}

bool isUsageConfigValid(const ConfigRepository& repo, const UsageAlarmConfig& config) {
    return deviceHasParam(repo, findDeviceOfUsageConfig(repo, config), config.param);
}

bool isAlarmConfigValid(const ConfigRepository& repo, const AlarmConfig& config) {
    if (const auto* range = std::get_if<RangeAlarmConfig>(&config)) return isRangeConfigValid(repo, *range);
    // Whatever is not a range config is taken for a usage config; std::get would throw for another
    // kind.
    return isUsageConfigValid(repo, std::get<UsageAlarmConfig>(config));
}

std::optional<Device> findDeviceOfReportConfig(const ConfigRepository& repo, const ReportConfig& config) {
    const auto deviceId = reportConfigDeviceId(config);
    if (!deviceId) return std::nullopt;
    return findDeviceByDeviceId(repo, *deviceId);
}

bool isReportConfigValid(const ConfigRepository& repo, const ReportConfig& config) {
    const QStringList params = reportConfigParams(config).value_or(QStringList{});
    // A report without a device is valid only if it names no parameters either, as there would be
    // nothing to find them on.
    if (!reportConfigDeviceId(config)) return params.isEmpty();
    const auto device = findDeviceOfReportConfig(repo, config);
    // Needed besides the parameter check below, which accepts an empty list even for a device
    // without a model.
    if (!device || !isDeviceUsable(repo, *device)) return false;
    return deviceHasParams(repo, *device, params);
}

// Picks the check by the node's concrete class and stops at the first broken reference. A page
// with nothing on it is valid.
bool isPageNodeValid(const ConfigRepository& repo, const PageNode& node) {
    if (const auto* page = dynamic_cast<const TrendItemNode*>(&node)) {
        for (const ParamItem& item : page->content.board.params)
            if (!isParamItemValid(repo, item)) return false;
        return true;
    }
    if (const auto* page = dynamic_cast<const DashboardItemNode*>(&node)) {
        for (const ChartBoard& board : page->content.boards)
            for (const ParamItem& item : chartBoardFields(board).params)
                if (!isParamItemValid(repo, item)) return false;
        return true;
    }
    if (const auto* page = dynamic_cast<const DiagramItemNode*>(&node)) return boardItemsValid(repo, page->content.boards);
    if (const auto* page = dynamic_cast<const ControlItemNode*>(&node)) {
        for (const ControlBoard& board : page->content.boards)
            for (const ControlItem& item : board.params)
                if (!isControlItemValid(repo, item)) return false;
        return true;
    }
    if (const auto* page = dynamic_cast<const AlarmItemNode*>(&node)) {
        for (const AlarmConfig& config : page->content.configs)
            if (!isAlarmConfigValid(repo, config)) return false;
        return true;
    }
    if (const auto* page = dynamic_cast<const ReportItemNode*>(&node)) return isReportConfigValid(repo, page->content.config);
    // Pages of the remaining classes have no references that are checked here.
    if (!node.isFolder()) return true;

    // A folder: every node below it, found by walking children once each.
    const QList<PageNodePtr> tree = repo.nodesOf(node.type);
    const QSet<QString> below = subtreeIds(tree, node.id);
    // Folders below are skipped because their pages are already in the set. If F holds page A and
    // folder G, and G holds page B, then A and B are checked directly, and entering G would check
    // B twice. The comparison with node.id keeps the folder from being checked as its own content.
    for (const PageNodePtr& other : tree)
        if (other->id != node.id && below.contains(other->id) && !other->isFolder() && !isPageNodeValid(repo, *other))
            return false;
    return true;
}

// The leading :: selects the free function; without it the name would find this member, which
// takes no arguments.
QList<Device> ConfigRepository::devicesWithParams() const { return ::devicesWithParams(*this); }
QList<RangeAlarmConfig> ConfigRepository::rangeAlarmConfigs() const { return ::rangeAlarmConfigs(*this); }
QList<UsageAlarmConfig> ConfigRepository::usageAlarmConfigs() const { return ::usageAlarmConfigs(*this); }

// Builds the index on demand and reuses it while the generation of the alarm pages is the one it
// was built from. The returned reference stays in place, but its content is replaced once the
// generation differs, so pointers into it should not be kept across a change of the alarm pages.
const AlarmConfigIndex& ConfigRepository::alarmConfigIndex() const {
    if (m_alarmIndexGeneration != alarmPages.generation()) {
        m_alarmIndex = AlarmConfigIndex(alarmPages.list());
        // Recorded after the build, so an index that failed to build is tried again on the next
        // call.
        m_alarmIndexGeneration = alarmPages.generation();
    }
    return m_alarmIndex;
}

// Compares ids only, so the model itself need not exist; 0 means that no device names it.
int devicesUsingModel(const ConfigRepository& repo, const QString& modelId) {
    int count = 0;
    for (const Device& device : repo.devices.list())
        if (device.modelId == modelId) ++count;
    return count;
}
