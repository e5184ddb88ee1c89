#pragma once
// Single-assignment application globals: empty until set, set exactly once, never cleared.
// The held object is never destroyed; it lives until the process ends.

#include <stdexcept>
#include <string>

template <typename T>
class Global {
public:
    explicit constexpr Global(const char* name) : m_name(name) {}
    Global(const Global&) = delete;
    Global& operator=(const Global&) = delete;

    // Takes ownership. Fails when the slot already holds an object.
    void set(T* value) {
        if (m_value) throw std::logic_error(std::string(m_name) + " is already initialized");
        m_value = value;
    }
    bool isSet() const { return m_value != nullptr; }
    T& operator*() const { return get(); }
    T* operator->() const { return &get(); }
    T& get() const {
        if (!m_value) throw std::logic_error(std::string(m_name) + " is not initialized");
        return *m_value;
    }
    const char* name() const { return m_name; }

    // Test support only: forget the held object so a test can set up a fresh one.
    void resetForTests() { m_value = nullptr; }

private:
    const char* m_name;
    T* m_value = nullptr;
};
