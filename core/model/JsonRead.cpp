/*
 * Turns the members of a JSON object into typed values, and throws JsonReadError at the first one
 * that breaks a rule. A named reader first looks its key up through present or required, then
 * passes the value and the key to a converter, which checks the type and uses the key only to word
 * the message. Optional readers stop at a null pointer before converting, so a wrong type still
 * throws there. Nothing is kept between calls, and returned pointers and references point into the
 * caller's document.
 */
#include "core/model/JsonRead.h"

#include "core/app/JsonValue.h"

#include <cmath>

namespace {
// A string_view need not end in a zero byte, so the length is passed along.
QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }
}  // namespace

namespace jsonread {

QString typeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::object: return QStringLiteral("object");
    case Json::value_t::array: return QStringLiteral("list");
    case Json::value_t::string: return QStringLiteral("string");
    case Json::value_t::boolean: return QStringLiteral("boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return QStringLiteral("number");
    default: return QStringLiteral("other");
    }
}

// A non-object throws instead of counting as an absent key. With {"a":null}, both "a" and "b" give
// nullptr, while {"a":0} gives a pointer to the 0.
const Json* present(const Json& object, std::string_view key) {
    if (!object.is_object()) throw JsonReadError(QStringLiteral("Expected an object, found %1").arg(typeName(object)));
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json& required(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (!value) throw JsonReadError(QStringLiteral("Missing required key `%1`").arg(keyText(key)));
    return *value;
}

// The article follows the first letter of the expected type: "object" gives "must be an object",
// "list" gives "must be a list".
void wrongType(std::string_view key, const char* expected, const Json& found) {
    const QString type = QString::fromLatin1(expected);
    const QString article = QStringLiteral("aeiou").contains(type.left(1)) ? QStringLiteral("an") : QStringLiteral("a");
    throw JsonReadError(QStringLiteral("Key `%1` must be %2 %3, found %4").arg(keyText(key), article, type, typeName(found)));
}

qint64 toInt(const Json& value, std::string_view key) {
    switch (value.type()) {
    case Json::value_t::number_integer: return value.get<qint64>();
    case Json::value_t::number_unsigned: {
        const auto u = value.get<quint64>();
        // Checked before the cast because 9223372036854775808 fits quint64 but would turn negative
        // as qint64.
        if (u > quint64(std::numeric_limits<qint64>::max()))
            throw JsonReadError(QStringLiteral("Key `%1` is out of range").arg(keyText(key)));
        return qint64(u);
    }
    case Json::value_t::number_float: {
        // Truncation comes before the range test, so 2.9 gives 2 and -2.9 gives -2. The finite
        // test is needed for NaN, which passes both comparisons, and casting an unrepresentable
        // double is undefined.
        const double t = std::trunc(value.get<double>());
        // 2^63 is the first double outside the range; -2^63 itself fits.
        if (!std::isfinite(t) || t >= 9223372036854775808.0 || t < -9223372036854775808.0)
            throw JsonReadError(QStringLiteral("Key `%1` is out of range").arg(keyText(key)));
        return qint64(t);
    }
    default: wrongType(key, "number", value);
    }
}

// Integers are converted too, so one beyond 2^53 may be rounded.
double toDouble(const Json& value, std::string_view key) {
    if (!value.is_number()) wrongType(key, "number", value);
    return value.get<double>();
}

QString toString(const Json& value, std::string_view key) {
    if (!value.is_string()) wrongType(key, "string", value);
    return value.get<QString>();
}

bool toBool(const Json& value, std::string_view key) {
    if (!value.is_boolean()) wrongType(key, "boolean", value);
    return value.get<bool>();
}

// Elements are reported under the list's key: ["a",1] under "tags" fails with "Key `tags` must be
// a string, found number". A null element fails too, and no partial list is returned.
QStringList toStringList(const Json& value, std::string_view key) {
    if (!value.is_array()) wrongType(key, "list", value);
    QStringList out;
    out.reserve(qsizetype(value.size()));
    for (const Json& element : value) out << toString(element, key);
    return out;
}

}  // namespace jsonread

// Called first, it puts the record's name in the message, which the check in present cannot do.
void requireObject(const Json& j, const char* recordName) {
    if (!j.is_object())
        throw JsonReadError(QStringLiteral("%1 must be an object, found %2")
                                .arg(QString::fromLatin1(recordName), jsonread::typeName(j)));
}

QString readString(const Json& object, std::string_view key) {
    return jsonread::toString(jsonread::required(object, key), key);
}

std::optional<QString> readOptionalString(const Json& object, std::string_view key) {
    const Json* v = jsonread::present(object, key);
    if (!v) return std::nullopt;
    return jsonread::toString(*v, key);
}

qint64 readInt(const Json& object, std::string_view key) { return jsonread::toInt(jsonread::required(object, key), key); }

std::optional<qint64> readOptionalInt(const Json& object, std::string_view key) {
    const Json* v = jsonread::present(object, key);
    if (!v) return std::nullopt;
    return jsonread::toInt(*v, key);
}

double readDouble(const Json& object, std::string_view key) {
    return jsonread::toDouble(jsonread::required(object, key), key);
}

std::optional<double> readOptionalDouble(const Json& object, std::string_view key) {
    const Json* v = jsonread::present(object, key);
    if (!v) return std::nullopt;
    return jsonread::toDouble(*v, key);
}

bool readBool(const Json& object, std::string_view key) { return jsonread::toBool(jsonread::required(object, key), key); }

// A stored false comes back as an optional holding false, so callers must tell it apart from
// std::nullopt.
std::optional<bool> readOptionalBool(const Json& object, std::string_view key) {
    const Json* v = jsonread::present(object, key);
    if (!v) return std::nullopt;
    return jsonread::toBool(*v, key);
}

QStringList readStringList(const Json& object, std::string_view key) {
    return jsonread::toStringList(jsonread::required(object, key), key);
}

// An empty array gives an empty list, not std::nullopt.
std::optional<QStringList> readOptionalStringList(const Json& object, std::string_view key) {
    const Json* v = jsonread::present(object, key);
    if (!v) return std::nullopt;
    return jsonread::toStringList(*v, key);
}

// The result refers into object, so the document must outlive it.
const Json& readObject(const Json& object, std::string_view key) {
    const Json& v = jsonread::required(object, key);
    if (!v.is_object()) jsonread::wrongType(key, "object", v);
    return v;
}

const Json* readOptionalObject(const Json& object, std::string_view key) {
    const Json* v = jsonread::present(object, key);
    if (v && !v->is_object()) jsonread::wrongType(key, "object", *v);
    return v;
}

// Only the array itself is checked; its elements may be of any type.
const Json& readArray(const Json& object, std::string_view key) {
    const Json& v = jsonread::required(object, key);
    if (!v.is_array()) jsonread::wrongType(key, "list", v);
    return v;
}

// Starting from an array makes an empty list come out as [] and not null.
Json stringListJson(const QStringList& list) {
    Json out = Json::array();
    for (const QString& s : list) out.push_back(s);
    return out;
}
