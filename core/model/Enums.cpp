/*
 * Builds the error texts for enum values that cannot be read, and maps RestfulCode to HTTP
 * statuses and back through one table.
 */
#include "core/model/Enums.h"

#include "core/model/JsonReadValue.h"

namespace enum_detail {

void throwMissingValue(const QStringList& names) {
    throw JsonReadError(QStringLiteral("A value must be provided. Supported values: ") + names.join(QStringLiteral(", ")));
}

void throwUnknownValue(const Json& given, const QStringList& names) {
    // A string is quoted without its JSON quotation marks; other values appear as JSON, so the
    // number 5 reads `5`.
    const QString text = given.is_string() ? given.get<QString>() : QString::fromStdString(given.dump());
    throw JsonReadError(u'`' + text + QStringLiteral("` is not one of the supported values: ") +
                        names.join(QStringLiteral(", ")));
}

}  // namespace enum_detail

namespace {
// Entries follow the declared order of RestfulCode, where notFound precedes forbidden, hence 404
// before 403.
constexpr std::array<int, enumCount<RestfulCode>()> kRestfulStatuses{
    200, 201, 202, 204, 302, 400, 401, 404, 403, 406, 409, 410, 412, 417, 423, 426, 500, 502, 503, 504, 999};
}

int restfulStatus(RestfulCode code) { return kRestfulStatuses.at(std::size_t(code)); }

RestfulCode restfulCodeFromStatus(int status) {
    for (RestfulCode code : enumValues<RestfulCode>())
        if (restfulStatus(code) == status) return code;
    return RestfulCode::unknown;
}
