// The device store. Each store's members are compiled in a unit of its own (ModelStore.cpp,
// AccountStore.cpp), so a change to one store recompiles one store.

#include "core/model/RecordStores.h"

#include "core/model/ListStoreJson.h"

template class ListStore<Device>;
