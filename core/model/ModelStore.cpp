/*
 * Hands out the device models in a sorted copy and turns a list of them into JSON that leaves out
 * the default ones.
 */
#include "core/model/RecordStores.h"

#include "core/app/JsonValue.h"
#include "core/model/ListStoreJson.h"

#include <algorithm>

template class ListStore<DeviceModel>;

QList<DeviceModel> ModelStore::sortedModels() const {
    QList<DeviceModel> sorted = list();
    // Default models go last; stability keeps list order within both groups.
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
