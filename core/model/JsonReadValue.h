#pragma once
// The record readers and writers that walk documents: list readers and writers, optional
// values, and the JSON form of enumerations. They need the whole document type, so only the
// units that read or write records include this header; core/model/JsonRead.h holds the field
// readers and core/model/Enums.h the enumerations themselves.

#include "core/app/JsonValue.h"
#include "core/model/Enums.h"
#include "core/model/JsonRead.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

// A required list whose elements are read with readElement(const Json&) → T.
template <typename T, typename ReadElement>
QList<T> readList(const Json& object, std::string_view key, ReadElement readElement) {
    const Json& array = readArray(object, key);
    QList<T> out;
    out.reserve(qsizetype(array.size()));
    for (const Json& element : array) out.push_back(readElement(element));
    return out;
}

// An optional list (absent or null → std::nullopt).
template <typename T, typename ReadElement>
std::optional<QList<T>> readOptionalList(const Json& object, std::string_view key, ReadElement readElement) {
    const Json* array = jsonread::present(object, key);
    if (!array) return std::nullopt;
    if (!array->is_array()) jsonread::wrongType(key, "list", *array);
    QList<T> out;
    out.reserve(qsizetype(array->size()));
    for (const Json& element : *array) out.push_back(readElement(element));
    return out;
}

// Writers of optional values: null when absent.
template <typename T>
Json optionalJson(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// A JSON list of the elements, each written with toJson(element).
template <typename T, typename ToJson>
Json listJson(const QList<T>& list, ToJson toJson) {
    Json out = Json::array();
    for (const T& element : list) out.push_back(toJson(element));
    return out;
}

// The same for an optional list (none → null).
template <typename T, typename ToJson>
Json optionalListJson(const std::optional<QList<T>>& list, ToJson toJson) {
    return list ? listJson(*list, toJson) : Json(nullptr);
}

// ---- Enumerations ----

namespace enum_detail {
[[noreturn]] void throwMissingValue(const QStringList& names);
[[noreturn]] void throwUnknownValue(const Json& given, const QStringList& names);
}  // namespace enum_detail

template <KorvanaEnum E>
Json enumToJson(E value) {
    return Json(std::string(enumNameView(value)));
}

// Reads a required enumeration value; null fails with the missing-value message, any other
// text (or non-text) with the unknown-value message.
template <KorvanaEnum E>
E enumFromJson(const Json& json) {
    if (json.is_null()) enum_detail::throwMissingValue(enumNames<E>());
    if (json.is_string()) {
        if (const auto v = enumFromName<E>(std::string_view(json.get_ref<const std::string&>()))) return *v;
    }
    enum_detail::throwUnknownValue(json, enumNames<E>());
}

template <KorvanaEnum E>
E readEnum(const Json& object, std::string_view key) {
    const Json* v = jsonread::present(object, key);
    return enumFromJson<E>(v ? *v : Json(nullptr));
}

template <KorvanaEnum E>
std::optional<E> readOptionalEnum(const Json& object, std::string_view key) {
    const Json* v = jsonread::present(object, key);
    if (!v) return std::nullopt;
    return enumFromJson<E>(*v);
}

template <KorvanaEnum E>
Json optionalEnumJson(const std::optional<E>& value) {
    return value ? enumToJson(*value) : Json(nullptr);
}

// A required list of enumeration names.
template <KorvanaEnum E>
QList<E> readEnumList(const Json& object, std::string_view key) {
    return readList<E>(object, key, [](const Json& e) { return enumFromJson<E>(e); });
}

template <KorvanaEnum E>
std::optional<QList<E>> readOptionalEnumList(const Json& object, std::string_view key) {
    return readOptionalList<E>(object, key, [](const Json& e) { return enumFromJson<E>(e); });
}

template <KorvanaEnum E>
Json enumListJson(const QList<E>& values) {
    return listJson(values, [](E v) { return enumToJson(v); });
}
