/*
 * Passes account and permission questions on to a repository, either the one given or the
 * application's own.
 */
#include "core/model/Permissions.h"

#include "core/app/AppGlobals.h"

std::optional<Account> currentAccount(const ConfigRepository& repo) { return repo.currentAccount(); }

bool hasPermission(const ConfigRepository& repo, SettingPermission section, bool whenNoAccount,
                   const std::optional<Account>& target) {
    return repo.hasPermission(section, whenNoAccount, target);
}

// Dereferences configRepository, so it must be set before this or the overload below is called.
std::optional<Account> currentAccount() { return currentAccount(*configRepository); }

bool hasPermission(SettingPermission section, bool whenNoAccount, const std::optional<Account>& target) {
    return hasPermission(*configRepository, section, whenNoAccount, target);
}
