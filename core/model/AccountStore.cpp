/*
 * Finds accounts by a linear scan of the held list, giving a copy of the first match, and
 * instantiates the shared list store for Account here.
 */
#include "core/model/RecordStores.h"

#include "core/model/ListStoreJson.h"

template class ListStore<Account>;

std::optional<Account> AccountStore::findByUsername(const QString& username) const {
    for (const Account& account : heldList())
        if (account.username == username) return account;
    return std::nullopt;
}

std::optional<Account> AccountStore::findById(const QString& id) const {
    for (const Account& account : heldList())
        if (account.id == id) return account;
    return std::nullopt;
}
