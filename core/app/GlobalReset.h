#pragma once
// Test support only: destroys the object a global holds and empties the slot, so that a test can
// set up a fresh one without leaving the old one behind.

#include "core/app/Global.h"

template <typename T>
void destroyGlobalForTests(Global<T>& slot) {
    T* held = slot.isSet() ? &slot.get() : nullptr;
    slot.resetForTests();
    delete held;
}
