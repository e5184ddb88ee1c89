#pragma once
// What the settings page holds and who reaches it: its three tabs, the items of each tab's pane
// with the section each needs, the labels of sections and roles, and the registry through which
// the pages and actions of the settings subsystem put themselves into the panes.

#include "core/app/Localization.h"
#include "core/model/DeviceRecords.h"
#include "core/model/Enums.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

enum class SettingsTabKind { deviceModel, gatewayUser, other };

enum class SettingsItem { device, model, gateway, user, information, account, notification, backup, restore };

// An item of a pane: a page, shown when selected, or an action, run when tapped.
struct SettingsItemSpec {
    SettingsItem item;
    bool isAction;
    SettingPermission permission;
};

// An item as a given account sees it: a page item whose section is missing shows the
// no-permission view; action items without their section are not listed at all.
struct SettingsPaneEntry {
    SettingsItem item;
    bool isAction;
    bool permitted;
    bool operator==(const SettingsPaneEntry&) const = default;
};

// The tabs the account sees, in strip order: "Device & model" with device or model, "Gateway &
// user" with user, "Other" with information, backup, account or alarm. None without an account.
QList<SettingsTabKind> visibleSettingsTabs(const std::optional<Account>& account);
// Every item of a pane, in list order.
QList<SettingsItemSpec> settingsPaneItems(SettingsTabKind tab);
// The items of a pane for the account.
QList<SettingsPaneEntry> settingsPaneEntries(SettingsTabKind tab, const std::optional<Account>& account);

Tr3Text settingsTabLabel(SettingsTabKind tab);
char32_t settingsTabGlyph(SettingsTabKind tab);
Tr3Text settingsItemLabel(SettingsItem item);
char32_t settingsItemGlyph(SettingsItem item);

// Pages and actions of the panes. The settings feature registers each page and action once, when
// the application is composed (registerSettingsFeature); an item with nothing registered shows an
// empty page (or runs nothing).
using SettingsItemPageFactory = std::function<QWidget*(QWidget* parent)>;
using SettingsItemAction = std::function<void(QWidget* context)>;
bool registerSettingsItemPage(SettingsItem item, SettingsItemPageFactory factory);
bool registerSettingsItemAction(SettingsItem item, SettingsItemAction action);
SettingsItemPageFactory settingsItemPage(SettingsItem item);
SettingsItemAction settingsItemAction(SettingsItem item);
