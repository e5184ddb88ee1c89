#pragma once
// Questions screens ask of the held configuration: which device a parameter item, alarm rule
// or report belongs to, which parameters a device really has, and whether a page still refers
// only to devices and parameters that exist. Every answer is computed from the repository's
// current lists at the moment of the call; nothing is cached. "First" is in store order.

#include "core/model/ConfigRepository.h"

#include <QStringList>

#include <optional>

// The names of the list that are a register param of the model, in the order of the list.
QStringList filterParamsByModel(const DeviceModel& model, const QStringList& names);
// The first model, user models before default ones, whose id is the device's modelId.
std::optional<DeviceModel> findModelOfDevice(const ConfigRepository& repo, const Device& device);
// The devices whose modelId is the id (a model with devices is not deleted).
int devicesUsingModel(const ConfigRepository& repo, const QString& modelId);
// A device is usable when its model exists.
bool isDeviceUsable(const ConfigRepository& repo, const Device& device);
// The device's params that its model has registers for, in the device's order; empty without
// a model.
QStringList deviceParams(const ConfigRepository& repo, const Device& device);
// Every name is one of the device's parameters (an empty list gives true).
bool deviceHasParams(const ConfigRepository& repo, const Device& device, const QStringList& names);
// The usable devices that have at least one parameter, in store order.
QList<Device> devicesWithParams(const ConfigRepository& repo);

std::optional<Device> findDeviceByDeviceId(const ConfigRepository& repo, qint64 deviceId);
std::optional<Device> findDeviceOfItem(const ConfigRepository& repo, const ParamItem& item);
// The unit of the item's register in the model of its device; none when any is missing.
std::optional<QString> paramUnitOfItem(const ConfigRepository& repo, const ParamItem& item);
// Its device exists, is usable and has the item's param.
bool isParamItemValid(const ConfigRepository& repo, const ParamItem& item);
bool isControlItemValid(const ConfigRepository& repo, const ControlItem& item);

// The rules of every alarm page, in node order and then rule order.
QList<RangeAlarmConfig> rangeAlarmConfigs(const ConfigRepository& repo);
QList<UsageAlarmConfig> usageAlarmConfigs(const ConfigRepository& repo);
std::optional<Device> findDeviceOfRangeConfig(const ConfigRepository& repo, const RangeAlarmConfig& config);
std::optional<Device> findDeviceOfUsageConfig(const ConfigRepository& repo, const UsageAlarmConfig& config);
std::optional<RangeAlarmConfig> findRangeConfigOfAlarm(const ConfigRepository& repo, const RangeAlarm& alarm);
std::optional<UsageAlarmConfig> findUsageConfigOfAlarm(const ConfigRepository& repo, const UsageAlarm& alarm);
std::optional<Device> findDeviceOfAlarm(const ConfigRepository& repo, const ActiveAlarm& alarm);
bool isRangeConfigValid(const ConfigRepository& repo, const RangeAlarmConfig& config);
bool isUsageConfigValid(const ConfigRepository& repo, const UsageAlarmConfig& config);
bool isAlarmConfigValid(const ConfigRepository& repo, const AlarmConfig& config);

// None when the config has no deviceId.
std::optional<Device> findDeviceOfReportConfig(const ConfigRepository& repo, const ReportConfig& config);
// Without a deviceId valid only without params; else its device exists, is usable and has all
// its params.
bool isReportConfigValid(const ConfigRepository& repo, const ReportConfig& config);

// Whether every device and parameter the node refers to exists; a folder when all its
// children (in the tree of its kind) are. A cycle of parent ids is not followed for ever.
bool isPageNodeValid(const ConfigRepository& repo, const PageNode& node);

// True when every element is of the kind (an empty list gives true).
template <typename Kind, typename List>
bool allItemsOfType(const List& list) {
    for (const auto& element : list) {
        if constexpr (requires { std::holds_alternative<Kind>(element); }) {
            if (!std::holds_alternative<Kind>(element)) return false;
        } else {
            if (!std::dynamic_pointer_cast<Kind>(element)) return false;
        }
    }
    return true;
}
