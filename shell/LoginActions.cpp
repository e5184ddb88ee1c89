/*
 * Searches and extends the repository's account list, comparing names and passwords exactly, case
 * included.
 */
#include "shell/LoginActions.h"

#include "core/model/ConfigRepository.h"

bool checkLogin(const ConfigRepository& repository, const QString& username, const QString& password) {
    for (const Account& account : repository.accounts.list()) {
        if (account.username == username && account.password == password) return true;
    }
    return false;
}

// The strings come by value so the coroutine owns them while suspended; the repository is only
// referenced and must outlive the call.
QCoro::Task<bool> createRootAccount(ConfigRepository& repository, QString username, QString password) {
    for (const Account& account : repository.accounts.list()) {
        if (account.username == username) co_return false;
    }
    Account root;
    root.username = std::move(username);
    root.password = std::move(password);
    root.role = AccountRole::root;
    co_await repository.accounts.add(std::move(root));
    co_return true;
}
