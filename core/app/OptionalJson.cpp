/*
 * Holds at most one document through a unique_ptr, where a null pointer means absent. Copying
 * clones the held document, while moving from another OptionalJson hands over the pointer and
 * leaves the source absent. The special members are defined here because unique_ptr needs the
 * complete Json type to delete it, and the header sees only the forward declaration.
 */
#include "core/app/OptionalJson.h"

#include "core/app/JsonValue.h"

OptionalJson::OptionalJson() noexcept = default;
OptionalJson::OptionalJson(std::nullopt_t) noexcept {}
OptionalJson::OptionalJson(const Json& value) : m_value(std::make_unique<Json>(value)) {}
OptionalJson::OptionalJson(Json&& value) : m_value(std::make_unique<Json>(std::move(value))) {}
OptionalJson::OptionalJson(const std::optional<Json>& value)
    : m_value(value ? std::make_unique<Json>(*value) : nullptr) {}
OptionalJson::OptionalJson(const OptionalJson& other)
    : m_value(other.m_value ? std::make_unique<Json>(*other.m_value) : nullptr) {}
OptionalJson::OptionalJson(OptionalJson&& other) noexcept = default;
OptionalJson::~OptionalJson() = default;

OptionalJson& OptionalJson::operator=(const OptionalJson& other) {
    if (this != &other) m_value = other.m_value ? std::make_unique<Json>(*other.m_value) : nullptr;
    return *this;
}

OptionalJson& OptionalJson::operator=(OptionalJson&& other) noexcept = default;

OptionalJson& OptionalJson::operator=(const Json& value) {
    // The value may live inside the held document: copy it before the old one goes.
    auto copy = std::make_unique<Json>(value);
    m_value = std::move(copy);
    return *this;
}

OptionalJson& OptionalJson::operator=(Json&& value) {
    // As in the copying overload, the value may sit inside the held document, so it is moved out
    // before the old document is destroyed.
    auto moved = std::make_unique<Json>(std::move(value));
    m_value = std::move(moved);
    return *this;
}

OptionalJson& OptionalJson::operator=(std::nullopt_t) noexcept {
    m_value.reset();
    return *this;
}

const Json& OptionalJson::value() const {
    if (!m_value) throw std::bad_optional_access();
    return *m_value;
}

Json& OptionalJson::value() {
    if (!m_value) throw std::bad_optional_access();
    return *m_value;
}

void OptionalJson::reset() noexcept { m_value.reset(); }

bool OptionalJson::operator==(const OptionalJson& other) const {
    // Two absent values are equal, and an absent one differs from a held one. Past this line both
    // pointers can be dereferenced.
    if (!m_value || !other.m_value) return !m_value && !other.m_value;
    return *m_value == *other.m_value;
}

bool OptionalJson::operator==(const std::optional<Json>& other) const {
    if (!m_value || !other) return !m_value && !other;
    return *m_value == *other;
}

// Absent equals no document, not even a held JSON null.
bool OptionalJson::operator==(const Json& other) const { return m_value && *m_value == other; }
