#pragma once
// A document that may be absent, held behind a pointer: what std::optional<Json> is to callers
// (has_value, *, ->, value, reset, = Json, = std::nullopt, == compares the documents), for
// classes and declarations whose headers only name Json, so that including them does not
// compile the whole JSON library. Copies copy the document.

#include "core/app/JsonFwd.h"

#include <memory>
#include <optional>

class OptionalJson {
public:
    OptionalJson() noexcept;
    OptionalJson(std::nullopt_t) noexcept;
    OptionalJson(const Json& value);
    OptionalJson(Json&& value);
    OptionalJson(const std::optional<Json>& value);
    OptionalJson(const OptionalJson& other);
    OptionalJson(OptionalJson&& other) noexcept;
    ~OptionalJson();

    OptionalJson& operator=(const OptionalJson& other);
    OptionalJson& operator=(OptionalJson&& other) noexcept;
    OptionalJson& operator=(const Json& value);
    OptionalJson& operator=(Json&& value);
    OptionalJson& operator=(std::nullopt_t) noexcept;

    bool has_value() const noexcept { return bool(m_value); }
    explicit operator bool() const noexcept { return bool(m_value); }

    // The document; only when one is held.
    const Json& operator*() const noexcept { return *m_value; }
    Json& operator*() noexcept { return *m_value; }
    const Json* operator->() const noexcept { return m_value.get(); }
    Json* operator->() noexcept { return m_value.get(); }
    // The document; throws std::bad_optional_access when none is held.
    const Json& value() const;
    Json& value();

    void reset() noexcept;

    // Both absent, or both held and equal documents.
    bool operator==(const OptionalJson& other) const;
    bool operator==(std::nullopt_t) const noexcept { return !m_value; }
    bool operator==(const std::optional<Json>& other) const;
    // Held and equal to the document.
    bool operator==(const Json& other) const;

private:
    std::unique_ptr<Json> m_value;
};
