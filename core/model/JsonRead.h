#pragma once
// Field readers shared by every record's fromJson.
//
// A record reader fails as a whole (throws JsonReadError, an argument error) when a required key
// is missing, when a key holds another JSON type, or when an enumeration name is unknown; it
// never fills in defaults. The rules:
//   - required key: absent or null fails ("Missing required key `k`");
//   - optional key: absent or null gives std::nullopt, any other wrong type fails;
//   - integer fields accept any JSON number and keep its integer part (truncated toward zero);
//     a number outside the 64-bit range fails;
//   - real fields accept integers and reals.
// Enumeration fields are read with readEnum / readOptionalEnum, and lists with readList /
// readOptionalList, from core/model/JsonReadValue.h (they need the whole document type).
//
//     Device Device::fromJson(const Json& j) {
//         requireObject(j, "Device");
//         return Device{readString(j, "id"), readInt(j, "deviceId"), ...};
//     }

#include "core/app/JsonFwd.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string_view>

// The failure of a record reader; what() is the message in UTF-8.
class JsonReadError : public std::invalid_argument {
public:
    explicit JsonReadError(const QString& message) : std::invalid_argument(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

namespace jsonread {
// Short name of a JSON value's type for messages ("string", "number", "object", ...).
QString typeName(const Json& value);
// The value under key, or nullptr when the key is absent or null.
const Json* present(const Json& object, std::string_view key);
// The value under a required key; fails when it is absent or null.
const Json& required(const Json& object, std::string_view key);
[[noreturn]] void wrongType(std::string_view key, const char* expected, const Json& found);

// The integer part of a JSON number; fails for a non-number or a value outside 64 bits.
qint64 toInt(const Json& value, std::string_view key);
double toDouble(const Json& value, std::string_view key);
QString toString(const Json& value, std::string_view key);
bool toBool(const Json& value, std::string_view key);
QStringList toStringList(const Json& value, std::string_view key);
}  // namespace jsonread

// Fails unless j is a JSON object; recordName names the record in the message.
void requireObject(const Json& j, const char* recordName);

QString readString(const Json& object, std::string_view key);
std::optional<QString> readOptionalString(const Json& object, std::string_view key);
qint64 readInt(const Json& object, std::string_view key);
std::optional<qint64> readOptionalInt(const Json& object, std::string_view key);
double readDouble(const Json& object, std::string_view key);
std::optional<double> readOptionalDouble(const Json& object, std::string_view key);
bool readBool(const Json& object, std::string_view key);
std::optional<bool> readOptionalBool(const Json& object, std::string_view key);
QStringList readStringList(const Json& object, std::string_view key);
std::optional<QStringList> readOptionalStringList(const Json& object, std::string_view key);
// The object under a required key (fails for another type).
const Json& readObject(const Json& object, std::string_view key);
// The object under an optional key, or nullptr when absent or null.
const Json* readOptionalObject(const Json& object, std::string_view key);
// The array under a required key (fails for another type).
const Json& readArray(const Json& object, std::string_view key);

Json stringListJson(const QStringList& list);
