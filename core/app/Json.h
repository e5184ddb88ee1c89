#pragma once
// The JSON layer shared by every record: an order-keeping document type that keeps integers
// and reals apart and holds 64-bit integers exactly, with QString read and written directly.

#include <QString>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace nlohmann {
template <>
struct adl_serializer<QString> {
    static void to_json(ordered_json& j, const QString& s) { j = s.toStdString(); }
    static void to_json(json& j, const QString& s) { j = s.toStdString(); }
    template <typename BasicJson>
    static void from_json(const BasicJson& j, QString& s) {
        s = QString::fromStdString(j.template get<std::string>());
    }
};
}  // namespace nlohmann

// Compact JSON text of a document, as QString (the wire form).
inline QString jsonText(const Json& j) { return QString::fromStdString(j.dump()); }

// Parses JSON text; throws nlohmann::json::parse_error on malformed input.
inline Json parseJson(const QString& text) { return Json::parse(text.toStdString()); }
inline Json parseJson(const QByteArray& utf8) { return Json::parse(utf8.begin(), utf8.end()); }
