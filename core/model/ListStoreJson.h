#pragma once
// The members of ListStore that build documents. Only the unit that defines a record type's
// store includes this header, and instantiates the store there:
//     template class ListStore<Device>;

#include "core/app/JsonValue.h"
#include "core/model/ListStore.h"

template <typename T>
Json StoreRecordTraits<T>::jsonOf(const T& record) {
    return record.toJson();
}

template <typename T>
Json ListStore<T>::payloadOf(const List& list) const {
    Json array = Json::array();
    for (const T& record : list) array.push_back(Traits::jsonOf(record));
    return array;
}

template <typename T>
QCoro::Task<void> ListStore<T>::persist(List list) {
    co_await m_sender.sendAndApply(section(), payloadOf(list));
}

template <typename T>
bool ListStore<T>::sameJson(const T& a, const T& b) {
    return Traits::jsonOf(a) == Traits::jsonOf(b);
}
