/*
 * Decides what an account may do by turning its role into a reach and a numeric rank. Section
 * checks go through the reach, comparisons between two accounts through the rank.
 * permitsAccountUpdate first runs permits against the stored account and only then looks at what
 * the account would become.
 */
#include "core/model/AccountAccess.h"

Access roleAccess(AccountRole role) {
    switch (role) {
    case AccountRole::root: return Access::all;
    case AccountRole::admin: return Access::some;
    case AccountRole::user: return Access::none;
    }
    // Reached only by a value outside the enumeration, which gets no access.
    return Access::none;
}

int roleRank(AccountRole role) {
    switch (role) {
    case AccountRole::root: return 3;
    case AccountRole::admin: return 2;
    case AccountRole::user: return 1;
    }
    return 0;
}

bool canAccess(const Account& account, SettingPermission section) {
    switch (roleAccess(account.role)) {
    case Access::all: return true;
    case Access::some: return account.settingPermissions && account.settingPermissions->contains(section);
    case Access::none: return false;
    }
    return false;
}

bool outranks(const Account& account, const Account& other) { return roleRank(account.role) > roleRank(other.role); }

bool permits(const std::optional<Account>& current, SettingPermission section, bool whenNoAccount,
             const std::optional<Account>& target) {
    if (!current) return whenNoAccount;
    if (!canAccess(*current, section)) return false;
    // Skipped for the account itself, as an admin would fail against its own rank: 2 > 2 is false.
    if (target && target->id != current->id) return outranks(*current, *target);
    return true;
}

bool permitsAccountUpdate(const std::optional<Account>& current, const Account& stored, const Account& updated) {
    if (!permits(current, SettingPermission::account, false, stored)) return false;
    // current holds an account here, since permits was asked with whenNoAccount false.
    if (stored.id != current->id) return outranks(*current, updated);
    if (roleRank(updated.role) > roleRank(stored.role)) return false;
    for (const SettingPermission section : enumValues<SettingPermission>())
        if (canAccess(updated, section) && !canAccess(stored, section)) return false;
    return true;
}
