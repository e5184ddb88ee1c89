/*
 * Decides which tabs and items an account gets and maps each to its label and glyph.
 * visibleSettingsTabs() picks the tabs, and settingsPaneEntries() filters the fixed list from
 * settingsPaneItems() for one tab; both ask permits() about single sections. Separately, two maps
 * from item to function hold the registered pages and actions. The registration functions fill
 * them and the panes read them, so registration has to come before a pane is built or an action
 * tapped.
 */
#include "settings/SettingsSections.h"

#include "core/app/Localization.h"
#include "core/model/AccountAccess.h"
#include "shell/ui/IconFont.h"

#include <map>

namespace {
// The arguments are ordered Chinese, Vietnamese, English, and the literals are decoded as UTF-8.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

bool holdsAny(const std::optional<Account>& account, std::initializer_list<SettingPermission> sections) {
    for (SettingPermission section : sections)
        if (permits(account, section)) return true;
    return false;
}

// The map is created on the first call, so it exists whichever comes first, a registration or a
// lookup.
std::map<SettingsItem, SettingsItemPageFactory>& pageFactories() {
    static std::map<SettingsItem, SettingsItemPageFactory> factories;
    return factories;
}

std::map<SettingsItem, SettingsItemAction>& actions() {
    static std::map<SettingsItem, SettingsItemAction> registered;
    return registered;
}
}  // namespace

QList<SettingsTabKind> visibleSettingsTabs(const std::optional<Account>& account) {
    using P = SettingPermission;
    QList<SettingsTabKind> tabs;
    // One section is enough for the tab. An account granted only P::model gets this tab with both
    // items in its pane: device as not permitted, model as permitted.
    if (holdsAny(account, {P::device, P::model})) tabs << SettingsTabKind::deviceModel;
    if (holdsAny(account, {P::user})) tabs << SettingsTabKind::gatewayUser;
    // These sections have to match those of the items in settingsPaneItems(). A section used there
    // but left out here would hide the tab from an account that holds nothing else.
    if (holdsAny(account, {P::information, P::backup, P::account, P::alarm})) tabs << SettingsTabKind::other;
    return tabs;
}

QList<SettingsItemSpec> settingsPaneItems(SettingsTabKind tab) {
    using P = SettingPermission;
    using I = SettingsItem;
    switch (tab) {
    case SettingsTabKind::deviceModel: return {{I::device, false, P::device}, {I::model, false, P::model}};
    case SettingsTabKind::gatewayUser: return {{I::gateway, false, P::user}, {I::user, false, P::user}};
    case SettingsTabKind::other:
        // The two actions stand last on purpose of position: they are dropped without P::backup,
        // and a pane remembers its selection by index, so information, account and notification
        // stay at 0, 1 and 2 either way.
        return {{I::information, false, P::information}, {I::account, false, P::account},
                {I::notification, false, P::alarm},      {I::backup, true, P::backup},
                {I::restore, true, P::backup}};
    }
    return {};
}

QList<SettingsPaneEntry> settingsPaneEntries(SettingsTabKind tab, const std::optional<Account>& account) {
    QList<SettingsPaneEntry> entries;
    for (const SettingsItemSpec& spec : settingsPaneItems(tab)) {
        const bool permitted = permits(account, spec.permission);
        // With only P::alarm granted, the five items of the Other tab become three entries:
        // information and account not permitted, notification permitted, backup and restore left
        // out.
        if (spec.isAction && !permitted) continue;
        entries << SettingsPaneEntry{spec.item, spec.isAction, permitted};
    }
    return entries;
}

Tr3Text settingsTabLabel(SettingsTabKind tab) {
    switch (tab) {
    case SettingsTabKind::deviceModel: return t("設備和模型", "Thiết bị và loại thiết bị", "Device & model");
    case SettingsTabKind::gatewayUser: return t("閘道和用戶", "Cổng và người dùng", "Gateway & user");
    case SettingsTabKind::other: return t("其他", "Khác", "Other");
    }
    // Reached only by a value outside the enumerators; a new tab needs its own case here, in
    // settingsTabGlyph() and in settingsPaneItems().
    return Tr3Text(QString());
}

char32_t settingsTabGlyph(SettingsTabKind tab) {
    switch (tab) {
    case SettingsTabKind::deviceModel: return Glyph::device;
    case SettingsTabKind::gatewayUser: return Glyph::gateway;
    case SettingsTabKind::other: return Glyph::settings;
    }
    return Glyph::settings;
}

Tr3Text settingsItemLabel(SettingsItem item) {
    switch (item) {
    case SettingsItem::device: return t("設備", "Thiết bị", "Device");
    case SettingsItem::model: return t("模型", "Loại thiết bị", "Model");
    case SettingsItem::gateway: return t("閘道", "Cổng", "Gateway");
    case SettingsItem::user: return t("用戶", "Người dùng", "User");
    case SettingsItem::information: return t("信息", "Thông tin", "Information");
    case SettingsItem::account: return t("帳戶", "Tài khoản", "Account");
    case SettingsItem::notification: return t("通知", "Thông báo", "Notification");
    case SettingsItem::backup: return t("備份", "Sao lưu", "Backup");
    case SettingsItem::restore: return t("恢復", "Khôi phục", "Restore");
    }
    return Tr3Text(QString());
}

char32_t settingsItemGlyph(SettingsItem item) {
    switch (item) {
    case SettingsItem::device: return Glyph::device;
    case SettingsItem::model: return Glyph::model;
    case SettingsItem::gateway: return Glyph::gateway;
    case SettingsItem::user: return Glyph::person;
    case SettingsItem::information: return Glyph::info;
    case SettingsItem::account: return Glyph::accounts;
    case SettingsItem::notification: return Glyph::alarm;
    case SettingsItem::backup: return Glyph::backup;
    case SettingsItem::restore: return Glyph::restore;
    }
    // An item without a case falls back to the general settings glyph, while settingsItemLabel()
    // gives it an empty text.
    return Glyph::settings;
}

bool registerSettingsItemPage(SettingsItem item, SettingsItemPageFactory factory) {
    // A second registration for the same item replaces the first without notice, and the result is
    // true in both cases.
    pageFactories()[item] = std::move(factory);
    return true;
}

bool registerSettingsItemAction(SettingsItem item, SettingsItemAction action) {
    actions()[item] = std::move(action);
    return true;
}

SettingsItemPageFactory settingsItemPage(SettingsItem item) {
    const auto found = pageFactories().find(item);
    // An empty function tells the caller that nothing is registered. Looking up with find() rather
    // than operator[] keeps a query from adding an empty entry to the map.
    return found == pageFactories().end() ? SettingsItemPageFactory{} : found->second;
}

SettingsItemAction settingsItemAction(SettingsItem item) {
    const auto found = actions().find(item);
    return found == actions().end() ? SettingsItemAction{} : found->second;
}
