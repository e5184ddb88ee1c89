#pragma once
// What the logged-in account may reach in the shell: the settings entry of the user menu and the
// title bar's configuration switch.

#include "core/model/DeviceRecords.h"

class ConfigRepository;

#include <optional>

// The reach of a role: root → all, admin → some, user → none.
Access accessLevelOf(AccountRole role);

// all → yes; some → when the permissions hold one of information, device, model, account, user,
// backup; none, or no account → no.
bool hasSettingsAccess(const std::optional<Account>& account);
// all → yes; some → when the permissions hold one of dashboard, diagram, control, trend, alarm,
// report; otherwise no.
bool hasPageEditAccess(const std::optional<Account>& account);

// Whether the user menu offers "Setting": hasSettingsAccess of the repository's current account
// (an admin holding only page sections, alarm included, is not offered it).
bool canOpenSettings(const ConfigRepository& repository);
