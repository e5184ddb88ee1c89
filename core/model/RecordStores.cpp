#include "core/model/RecordStores.h"

#include "core/model/ListStoreJson.h"

#include <algorithm>

template class ListStore<Device>;
template class ListStore<DeviceModel>;
template class ListStore<Account>;

QList<DeviceModel> ModelStore::sortedModels() const {
    QList<DeviceModel> sorted = list();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DeviceModel& a, const DeviceModel& b) { return !a.isDefault && b.isDefault; });
    return sorted;
}

Json ModelStore::payloadOf(const QList<DeviceModel>& list) const {
    Json array = Json::array();
    for (const DeviceModel& model : list)
        if (!model.isDefault) array.push_back(model.toJson());
    return array;
}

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
