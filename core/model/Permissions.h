#pragma once
// Which login account is using the client and whether it may change a section of the
// configuration. Nothing is kept: every call reads the repository and the remembered login,
// so a login, a logout or a configuration reload changes the answers at once.

#include "core/model/ConfigRepository.h"

#include <exception>
#include <optional>

// The first account of the repository whose user name is exactly the remembered login name;
// none when no name is remembered or no account has it.
std::optional<Account> currentAccount(const ConfigRepository& repo);

// Without a current account: whenNoAccount. Without the section: no. With a target account
// other than the current one: whether the current one outranks it. Else yes.
bool hasPermission(const ConfigRepository& repo, SettingPermission section, bool whenNoAccount = false,
                   const std::optional<Account>& target = std::nullopt);

// The same, over the application's repository.
std::optional<Account> currentAccount();
bool hasPermission(SettingPermission section, bool whenNoAccount = false,
                   const std::optional<Account>& target = std::nullopt);

// The first element that passes the test; none when none passes or the test fails with an
// error on any element it is asked about.
template <typename List, typename Test>
auto firstWhereOrNull(const List& list, Test test) -> std::optional<std::decay_t<decltype(*std::begin(list))>> {
    try {
        for (const auto& element : list)
            if (test(element)) return element;
    } catch (...) {
    }
    return std::nullopt;
}
