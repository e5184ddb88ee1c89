#pragma once
// Every closed set of values of the application, with its value names.
//
// Each enumeration is declared with KORVANA_ENUM(Type, value, value, ...): an `enum class` whose
// declared order is the value's index (label tables, role ranks, status tests), plus its name
// table. The value name is the enumerator's name (a trailing underscore is dropped, for the
// C++ keywords `delete_` and `auto_`). Uniform operations for every enumeration E:
//
//     enumName(AlarmType::high)              → "high"
//     enumText(FeatureType::dashboard)       → "FeatureType.dashboard"   (log and error texts)
//     enumDisplayName(AccountRole::root)     → "Root"  (first letter upper-cased)
//     enumValues<TimeMode>()                 → std::array of all values, declared order
//     enumIndex(v) / enumAt<E>(i)            → declared index and back
//     enumFromName<E>(u"hour")               → std::optional<E> (no failure)
// and, in core/model/JsonReadValue.h (for the units that read and write records):
//     enumToJson(v)                          → Json string of the value name
//     enumFromJson<E>(json)                  → E, or throws JsonReadError:
//         null           "A value must be provided. Supported values: a, b, c"
//         unknown text   "`X` is not one of the supported values: a, b, c"
//     readEnum<E>(object, "key")             → required enum field of a record
//     readOptionalEnum<E>(object, "key")     → absent or null → std::nullopt; unknown text fails
//     optionalEnumJson(std::optional<E>)     → name or null
//
// RestfulCode also maps to and from HTTP statuses (restfulStatus, restfulCodeFromStatus).

#include "core/model/JsonRead.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

template <typename E>
struct EnumInfo;  // specialised by KORVANA_ENUM

namespace enum_detail {
constexpr std::size_t countNames(std::string_view list) {
    std::size_t n = 1;
    for (char c : list)
        if (c == ',') ++n;
    return n;
}

constexpr std::string_view trimName(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '_')) s.remove_suffix(1);
    return s;
}

template <std::size_t N>
constexpr std::array<std::string_view, N> splitNames(std::string_view list) {
    std::array<std::string_view, N> out{};
    std::size_t i = 0;
    while (i < N) {
        const std::size_t comma = list.find(',');
        out[i++] = trimName(list.substr(0, comma));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

template <typename E, std::size_t... I>
constexpr std::array<E, sizeof...(I)> valuesOf(std::index_sequence<I...>) {
    return {static_cast<E>(I)...};
}

inline QString toQString(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }
}  // namespace enum_detail

template <typename E>
concept KorvanaEnum = std::is_enum_v<E> && requires { EnumInfo<E>::names; };

#define KORVANA_ENUM(Type, ...)                                                                   \
    enum class Type { __VA_ARGS__ };                                                              \
    template <>                                                                                   \
    struct EnumInfo<Type> {                                                                       \
        static constexpr std::string_view typeName = #Type;                                       \
        static constexpr std::string_view list = #__VA_ARGS__;                                    \
        static constexpr auto names = enum_detail::splitNames<enum_detail::countNames(list)>(list); \
    }

// Kinds of alarms that have their own sound setting.
KORVANA_ENUM(AlarmType, connection, info, low, mid, high);
// Reach of an account role's rights.
KORVANA_ENUM(Access, all, some, none);
KORVANA_ENUM(AccountRole, root, admin, user);
// Byte-order choice in the device and model editors; records keep it as isSwap.
KORVANA_ENUM(BufferMode, normal, swap);
KORVANA_ENUM(GatewayStatus, ok, noDomain, badDomain, noGateway, noService);
// Groups of the resource images.
KORVANA_ENUM(ImageDataType, model, monitor, item);
KORVANA_ENUM(SettingPermission, information, device, model, dashboard, diagram, control, trend, alarm, report,
             backup, account, user);
// Failure of a configuration change.
KORVANA_ENUM(DbErrorCode, conflict, invalidData, notFound, notPrivileged, unknownError);
KORVANA_ENUM(BackupErrorCode, fileAccessError, networkError, unknownError);
KORVANA_ENUM(RestoreDataErrorCode, fileAccessError, invalidData, networkError, unknownError);
KORVANA_ENUM(MediaPlayerError, fileNotFound);
// Kind of a date/time field.
KORVANA_ENUM(SmartPickerType, date, dateTime, time, week);
// Kind of a toast.
KORVANA_ENUM(MessageType, info, warning, error, success);
// Page-tree item menu actions.
KORVANA_ENUM(ItemAction, edit, duplicate, delete_);
// Axis interval of a chart format.
KORVANA_ENUM(IntervalType, auto_, years, months, days, hours, minutes, seconds, milliseconds);
KORVANA_ENUM(AlarmLevel, high, mid, low, info);
KORVANA_ENUM(AlarmUsageMode, hourly, daily, weekly);
KORVANA_ENUM(BoardType, text, line, column);
KORVANA_ENUM(BufferType, int8, uint8, int16BE, int16LE, uint16BE, uint16LE, int32BE, int32LE, uint32BE, uint32LE,
             bigintBE, bigintLE, biguintBE, biguintLE, floatBE, floatLE, doubleBE, doubleLE);
// A column board with fewer than 2 parameters is single, else multi.
KORVANA_ENUM(ColumnBoardType, single, multi);
KORVANA_ENUM(ConnectionType, tcp, serial);
KORVANA_ENUM(ControlType, binary, value);
KORVANA_ENUM(Currency, usd, eur, pound, vnd);
// Page kinds.
KORVANA_ENUM(FeatureType, dashboard, diagram, control, report, trend, alarm);
KORVANA_ENUM(ModelType, electricityMeter, gasMeter, waterMeter, heatMeter, steamMeter, oilMeter, solarMeter,
             windMeter, other);
KORVANA_ENUM(MonitorType, value, consumption);
KORVANA_ENUM(OrderType, asc, desc);
KORVANA_ENUM(ParityType, none, even, mark, odd, space);
KORVANA_ENUM(ProtocolType, modbusRTU, modbusTCP);
KORVANA_ENUM(RegisterType, coil, discrete, input, holding);
KORVANA_ENUM(ReportDataType, summary, details);
KORVANA_ENUM(ReportType, cost, param, usage);
KORVANA_ENUM(SwapType, byte, word, byteWord);
// Aggregation step of value records and time keys.
KORVANA_ENUM(TimeMode, month, day, hour, quarter, fiveMin, tenMin, halfHour);
// Time-range presets.
KORVANA_ENUM(AllFilterEnum, latest, lastHour, today, last24h, last3d, thisWeek, last7d, thisMonth, last30d, last90d,
             thisYear, last12m, yesterday, lastWeek, lastMonth, lastYear, sameDayLastWeek, previous24h, previous7d,
             previous12m);
KORVANA_ENUM(CompareFilter, todayOverYesterday, todayOverSameDayLastWeek, last24hOverPrevious24h,
             thisWeekOverLastWeek, last7dOverPrevious7d, thisMonthOverLastMonth, thisYearOverLastYear,
             last12mOverPrevious12m);
// Time mode of a price row.
KORVANA_ENUM(PriceTimeMode, none, daily, weekly);
KORVANA_ENUM(FontWeightEnum, normal, medium, bold);
// Font style of a text style setting ("normal" or "italic").
KORVANA_ENUM(FontStyle, normal, italic);
KORVANA_ENUM(ApiMethod, get, post, put, patch, delete_);
// HTTP status of a back-end reply; see restfulStatus.
KORVANA_ENUM(RestfulCode, success, created, accepted, noContent, found, badRequest, unAuthorized, notFound, forbidden,
             notAcceptable, conflict, gone, preconditionFailed, expectationFailed, locked, upgradeRequired,
             internalServerError, connectionError, serviceUnAvailable, timeoutError, unknown);
// Kind of a period expression.
KORVANA_ENUM(TimeRangeMode, none, hourly, daily, weekly);
// Result of a from/to range check.
KORVANA_ENUM(ErrorTimeRange, none, invalid, maxRange, fromAfterMax, toAfterMax, fromAfterTo);

// ---- Uniform operations ----

template <KorvanaEnum E>
constexpr std::size_t enumCount() {
    return EnumInfo<E>::names.size();
}

template <KorvanaEnum E>
constexpr std::array<E, enumCount<E>()> enumValues() {
    return enum_detail::valuesOf<E>(std::make_index_sequence<enumCount<E>()>{});
}

template <KorvanaEnum E>
constexpr int enumIndex(E value) {
    return static_cast<int>(value);
}

// The value at a declared index, or std::nullopt outside the range.
template <KorvanaEnum E>
constexpr std::optional<E> enumAt(int index) {
    if (index < 0 || std::size_t(index) >= enumCount<E>()) return std::nullopt;
    return static_cast<E>(index);
}

template <KorvanaEnum E>
constexpr std::string_view enumNameView(E value) {
    return EnumInfo<E>::names.at(std::size_t(value));
}

template <KorvanaEnum E>
QString enumName(E value) {
    return enum_detail::toQString(enumNameView(value));
}

// "Type.name", as logs and error texts show a value.
template <KorvanaEnum E>
QString enumText(E value) {
    return enum_detail::toQString(EnumInfo<E>::typeName) + u'.' + enumName(value);
}

// The value name with its first letter upper-cased, the same in every language (root → Root).
template <KorvanaEnum E>
QString enumDisplayName(E value) {
    QString name = enumName(value);
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name;
}

template <KorvanaEnum E>
QStringList enumNames() {
    QStringList out;
    for (std::string_view n : EnumInfo<E>::names) out << enum_detail::toQString(n);
    return out;
}

template <KorvanaEnum E>
std::optional<E> enumFromName(std::string_view name) {
    for (std::size_t i = 0; i < enumCount<E>(); ++i)
        if (EnumInfo<E>::names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

template <KorvanaEnum E>
std::optional<E> enumFromName(QStringView name) {
    const QByteArray utf8 = name.toUtf8();
    return enumFromName<E>(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// ---- RestfulCode ----

// The HTTP status of a code (unknown → 999).
int restfulStatus(RestfulCode code);
// The first code in declared order whose status equals the given one; any other status → unknown.
RestfulCode restfulCodeFromStatus(int status);
