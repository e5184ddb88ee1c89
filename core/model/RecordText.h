#pragma once
// The text form of records, as log lines and messages show them: the record's JSON map in a
// light notation without quotes — "{id: a1, deviceId: 7, params: [kWh, V], tcp: null}".
// Keys and texts stand without quotes or escapes, null is null, booleans true/false, integers in
// decimal, reals in their shortest decimal form with a fraction part (3.0).
//
// textOf(record) uses the record's own toText() when it has one (a few records have a fixed
// text), else recordText of its textJson() when it has one (records that carry passwords, keys,
// session secrets or verification codes leave them out there), else of its toJson().

#include "core/app/JsonValue.h"

#include <QString>

#include <concepts>
#include <variant>

QString recordText(const Json& value);

template <typename R>
QString textOf(const R& record) {
    if constexpr (requires { { record.toText() } -> std::convertible_to<QString>; })
        return record.toText();
    else if constexpr (requires { { record.textJson() } -> std::convertible_to<Json>; })
        return recordText(record.textJson());
    else
        return recordText(record.toJson());
}

template <typename... Kinds>
QString textOf(const std::variant<Kinds...>& record) {
    return std::visit([](const auto& r) { return textOf(r); }, record);
}

// The JSON of a record for text forms: textJson() when it has one, else toJson().
template <typename R>
Json textJsonOf(const R& record) {
    if constexpr (requires { { record.textJson() } -> std::convertible_to<Json>; })
        return record.textJson();
    else
        return record.toJson();
}
