#pragma once
// The whole JSON document type, for the code that builds or walks documents (record readers
// and writers, request bodies, replies): nlohmann's ordered document, with QString read and
// written directly. Reading and writing text are in core/app/Json.h.

#include "core/app/JsonFwd.h"

#include <QString>
#include <nlohmann/json.hpp>

namespace nlohmann {
template <>
struct adl_serializer<QString> {
    // Templates like from_json: a plain overload for the unordered document would instantiate
    // that document type in every unit that includes this header.
    template <typename BasicJson>
    static void to_json(BasicJson& j, const QString& s) {
        j = s.toStdString();
    }
    template <typename BasicJson>
    static void from_json(const BasicJson& j, QString& s) {
        s = QString::fromStdString(j.template get<std::string>());
    }
};
}  // namespace nlohmann
