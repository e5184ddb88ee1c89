#pragma once
// What a login account may do: the reach and rank of its role, the sections it may change, and
// which account changes it may make.

#include "core/model/DeviceRecords.h"
#include "core/model/Enums.h"

#include <optional>

// root → all, admin → some (its settingPermissions), user → none.
Access roleAccess(AccountRole role);
// root 3, admin 2, user 1.
int roleRank(AccountRole role);

// By the reach of its role: all → yes; some → when its settingPermissions hold the section (an
// account without a list holds none); none → no.
bool canAccess(const Account& account, SettingPermission section);
// Strictly higher role rank; no account outranks one of its own role.
bool outranks(const Account& account, const Account& other);

// The permission test of every change, for the logged-in account (none when nobody is logged
// in): without an account the answer is whenNoAccount; without the section no; with a target
// account other than the current one, whether the current one outranks it; else yes.
bool permits(const std::optional<Account>& current, SettingPermission section, bool whenNoAccount = false,
             const std::optional<Account>& target = std::nullopt);

// Whether the current account may turn `stored` into `updated` (the same id): it needs the
// account section; another account it must outrank both as stored and as it would become, so
// nobody edits a higher account or makes one; its own account it may change, but never to a
// higher role or to a section it could not reach before.
bool permitsAccountUpdate(const std::optional<Account>& current, const Account& stored, const Account& updated);
