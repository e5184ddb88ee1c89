/*
 * Answers whether an account may open the settings or edit pages. The role is first mapped to an
 * access level, and the account's own sections count only at the middle level.
 */
#include "shell/AccessRules.h"

#include "core/model/ConfigRepository.h"

#include <initializer_list>

namespace {
bool holdsAny(const Account& account, std::initializer_list<SettingPermission> sections) {
    // An account whose sections are unset is treated like one with an empty list.
    if (!account.settingPermissions) return false;
    for (SettingPermission section : sections) {
        if (account.settingPermissions->contains(section)) return true;
    }
    return false;
}

bool hasAccess(const std::optional<Account>& account, std::initializer_list<SettingPermission> sections) {
    if (!account) return false;
    // Root passes without a look at its sections, and a user is refused even if some are stored.
    switch (accessLevelOf(account->role)) {
    case Access::all: return true;
    case Access::some: return holdsAny(*account, sections);
    case Access::none: return false;
    }
    return false;
}
}  // namespace

Access accessLevelOf(AccountRole role) {
    switch (role) {
    case AccountRole::root: return Access::all;
    case AccountRole::admin: return Access::some;
    case AccountRole::user: return Access::none;
    }
    // A role without a case gets no access.
    return Access::none;
}

bool hasSettingsAccess(const std::optional<Account>& account) {
    using P = SettingPermission;
    // One section suffices: an admin holding only P::user passes here but fails
    // hasPageEditAccess().
    return hasAccess(account, {P::information, P::device, P::model, P::account, P::user, P::backup});
}

bool hasPageEditAccess(const std::optional<Account>& account) {
    using P = SettingPermission;
    return hasAccess(account, {P::dashboard, P::diagram, P::control, P::trend, P::alarm, P::report});
}

bool canOpenSettings(const ConfigRepository& repository) { return hasSettingsAccess(repository.currentAccount()); }
