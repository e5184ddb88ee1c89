/*
 * Reads the JSON configuration and answers a setting from two layers, the user's file before the
 * default one. Loading turns text into an AppConfig and checks types at once, except that the
 * elements of raw lists are checked only when a getter of AppConfigHolder converts them. Failures
 * travel as AppConfigError with a fault and, where known, a key; loadAppConfigsNow turns those of
 * the user file into a reported problem, while those of the default configuration reach the
 * caller. The free functions near the end read the global holder, which must be set before they
 * are called; readConfiguredList tests for that itself.
 */
#include "core/model/AppConfig.h"

#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/app/Json.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/DeviceRecords.h"
#include "core/model/JsonReadValue.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <limits>

namespace {

// Puts the key both into the message and into the error's own field, so that a caller can name the
// key without parsing text.
[[noreturn]] void invalid(std::string_view key, const QString& what, LocalFileFault fault = LocalFileFault::wrongValue) {
    const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    // Both values go into one arg call, so a "%1" or "%2" inside the second text is not taken for
    // a placeholder.
    throw AppConfigError(QStringLiteral("\"%1\" %2").arg(name, what).toStdString(), fault, name);
}

// The library calls integers and reals alike "number"; telling them apart lets a message read
// "must be an integer, not real number".
const char* jsonTypeName(const Json& v) {
    if (v.is_number_integer()) return "integer";
    if (v.is_number_float()) return "real number";
    return v.type_name();
}

[[noreturn]] void wrongType(std::string_view key, const char* expected, const Json& found) {
    invalid(key, QStringLiteral("must be %1, not %2").arg(QString::fromLatin1(expected), QString::fromLatin1(jsonTypeName(found))));
}

// The value of a key, or nullptr when it is absent or null.
const Json* present(const Json& object, std::string_view key) {
    // The pointer returned leads into the object, so it must not outlive the object or a change to
    // it.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Accepts only JSON integers: 5 passes, 5.0 is a wrong type.
int toInt(const Json& v, std::string_view key) {
    if (!v.is_number_integer()) wrongType(key, "an integer", v);
    // Unsigned values are tested in their own type first. Read as signed, 18446744073709551615
    // would turn into -1 and pass the range test below.
    if (v.is_number_unsigned()) {
        const auto u = v.get<quint64>();
        if (u > quint64(std::numeric_limits<int>::max())) invalid(key, QStringLiteral("is out of range"));
        return int(u);
    }
    const auto i = v.get<qint64>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        invalid(key, QStringLiteral("is out of range"));
    return int(i);
}

// Integers are welcome here, so 2 gives 2.0.
double toReal(const Json& v, std::string_view key) {
    if (!v.is_number()) wrongType(key, "a number", v);
    return v.get<double>();
}

QString toText(const Json& v, std::string_view key) {
    if (!v.is_string()) wrongType(key, "a text", v);
    return v.get<QString>();
}

// Absent and null both give nothing, while a present value of the wrong type throws.
std::optional<QString> optionalText(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    if (!v) return std::nullopt;
    return toText(*v, key);
}

std::optional<int> optionalInt(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    if (!v) return std::nullopt;
    return toInt(*v, key);
}

// A list kept as is: only its type is checked now.
std::optional<Json> optionalRawList(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) wrongType(key, "a list", *v);
    return *v;
}

// One element that does not convert fails the whole list. The converter is handed the list's key,
// so its message can name the list. An empty list gives an empty QList, not nullopt, and so counts
// as set.
template <typename T, typename Convert>
std::optional<QList<T>> optionalList(const Json& o, std::string_view key, Convert convert) {
    const Json* v = present(o, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) wrongType(key, "a list", *v);
    QList<T> out;
    out.reserve(qsizetype(v->size()));
    for (const Json& element : *v) out.push_back(convert(element, key));
    return out;
}

quint32 colorOf(const Json& v, std::string_view key) {
    const QString text = toText(v, key);
    try {
        return parseConfigColor(text);
    } catch (const AppConfigError&) {
        // The parser knows no key, so its error is replaced by one that names the key and quotes
        // the text. A value that is not a text has already failed before the try.
        invalid(key, QStringLiteral("holds \"%1\", which is no colour").arg(text));
    }
}

// Absence gets a fault of its own, missingKey, apart from a wrong type. An error inside the object
// names "width" or "height", not the board's key.
BoardSizeOptions requiredBoardSize(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    if (!v) invalid(key, QStringLiteral("is required"), LocalFileFault::missingKey);
    if (!v->is_object()) wrongType(key, "an object", *v);
    return BoardSizeOptions::fromJson(*v);
}

QList<double> requiredRealList(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    if (!v) invalid(key, QStringLiteral("is required"), LocalFileFault::missingKey);
    // The value is known to be present, so optionalList either throws or returns a filled
    // optional, which may be dereferenced.
    return *optionalList<double>(o, key, toReal);
}

// A name outside the enumeration fails with the enumeration's own message, unchanged.
template <typename Enum>
Enum enumValue(const Json& v) {
    try {
        return enumFromJson<Enum>(v);
    } catch (const std::invalid_argument& e) {
        // The new error carries no key, which matters when loadAppConfigsNow chooses the fault to
        // report.
        throw AppConfigError(e.what());
    }
}

// Converts a raw list on request, so a wrong element surfaces when the setting is read, not when
// the file is loaded. The list is already known to be an array.
QList<int> intList(const Json& list, const char* key) {
    QList<int> out;
    out.reserve(qsizetype(list.size()));
    for (const Json& element : list) out.push_back(toInt(element, key));
    return out;
}

QStringList textList(const Json& list, const char* key) {
    QStringList out;
    out.reserve(qsizetype(list.size()));
    for (const Json& element : list) out.push_back(toText(element, key));
    return out;
}

// Text that does not parse and a top level that is no object get different faults. Errors from
// AppConfig::fromJson pass through with their own fault and key.
AppConfig readConfigText(const QByteArray& utf8) {
    Json j;
    try {
        j = parseJson(utf8);
    } catch (const Json::exception& e) {
        throw AppConfigError(std::string("invalid JSON: ") + e.what(), LocalFileFault::notJson);
    }
    if (!j.is_object()) throw AppConfigError("the configuration is not a JSON object", LocalFileFault::notAnObject);
    return AppConfig::fromJson(j);
}

QString urlOf(const QString& host, int port) {
    return QStringLiteral("http://") + host + u':' + QString::number(port) + QStringLiteral("/api/app");
}

// The first match in list order wins. For consumption an entry without a mode is passed over, so a
// later entry of the same type can still be chosen.
std::optional<ChartFormat> firstMatch(const std::optional<QList<ChartFormat>>& list, const QString& optionName,
                                      MonitorType monitorType) {
    if (!list) return std::nullopt;
    for (const ChartFormat& f : *list)
        if (f.matches(optionName, monitorType)) return f;
    return std::nullopt;
}

}  // namespace

// Takes values from -2147483648 to 4294967295. For example -1 and 4294967295 both give 0xFFFFFFFF,
// and -16777216 gives 0xFF000000.
quint32 parseConfigColor(const QString& text) {
    const std::optional<qint64> value = parseIntOrHex(text);
    // A negative value is the signed form of the same 32 bits.
    if (!value || *value < std::numeric_limits<qint32>::min() || *value > qint64(0xFFFFFFFFll))
        throw AppConfigError("invalid colour " + text.toStdString());
    return quint32(*value & 0xFFFFFFFF);
}

BoardSizeOptions BoardSizeOptions::fromJson(const Json& j) {
    // Braced values are evaluated from left to right, so when both are missing it is "width" that
    // is reported.
    return {requiredRealList(j, "width"), requiredRealList(j, "height")};
}

ChartFormat ChartFormat::fromJson(const Json& j) {
    if (!j.is_object()) wrongType("chart format", "an object", j);
    const Json* type = present(j, "type");
    const Json* format = present(j, "format");
    if (!type) invalid("type", QStringLiteral("is required"), LocalFileFault::missingKey);
    if (!format) invalid("format", QStringLiteral("is required"), LocalFileFault::missingKey);
    ChartFormat f;
    f.type = toText(*type, "type");
    f.format = toText(*format, "format");
    // An absent or null mode stays empty, which later keeps this format from serving consumption
    // charts.
    if (const Json* mode = present(j, "mode")) f.mode = enumValue<TimeMode>(*mode);
    // A missing key is passed on as null, so the enumeration's own reading decides what absent and
    // null mean, in the same way for both.
    f.intervalType = enumValue<IntervalType>(j.contains("intervalType") ? j.at("intervalType") : Json());
    return f;
}

Json ChartFormat::toJson() const {
    Json j = Json::object();
    j["type"] = type;
    j["format"] = format;
    j["mode"] = mode ? enumToJson(*mode) : Json(nullptr);
    j["intervalType"] = enumToJson(intervalType);
    return j;
}

// A value chart matches on the name alone, while a consumption chart also needs a time mode. An
// entry without a mode thus serves the first and is skipped for the second.
bool ChartFormat::matches(const QString& optionName, MonitorType monitorType) const {
    return type == optionName && (monitorType == MonitorType::value || mode.has_value());
}

// Stops at the first key that fails, so the order of the reads decides which of several errors is
// reported, and no half-filled configuration gets out.
AppConfig AppConfig::fromJson(const Json& j) {
    if (!j.is_object()) throw AppConfigError("the configuration is not a JSON object");
    AppConfig c;
    c.serviceIp = optionalText(j, "serviceIp");
    c.servicePort = optionalInt(j, "servicePort");
    c.serviceWsPort = optionalInt(j, "serviceWsPort");
    c.gatewayIp = optionalText(j, "gatewayIp");
    c.gatewayPort = optionalInt(j, "gatewayPort");
    c.gatewayWsPort = optionalInt(j, "gatewayWsPort");
    // For the raw lists, a text among the numbers passes here and fails later in the getter of
    // that list.
    c.alarmObservationPeriod = optionalRawList(j, "alarmObservationPeriod");
    c.storeInterval = optionalRawList(j, "storeInterval");
    c.readInterval = optionalRawList(j, "readInterval");
    c.readTimeout = optionalRawList(j, "readTimeout");
    c.delayScanInterval = optionalRawList(j, "delayScanInterval");
    c.reportTimeAccuracy = optionalRawList(j, "reportTimeAccuracy");
    c.unit = optionalRawList(j, "unit");
    c.symbol = optionalRawList(j, "symbol");
    c.color = optionalList<quint32>(j, "color", colorOf);
    c.bgColor = optionalList<quint32>(j, "bgColor", colorOf);
    // Sizes are stored as reals but must be written as integers: 14 gives 14.0, while 14.5 is
    // refused.
    c.fontSize = optionalList<double>(j, "fontSize", [](const Json& v, std::string_view key) { return double(toInt(v, key)); });
    c.borderRadius = optionalList<double>(j, "borderRadius", toReal);
    c.borderWidth = optionalList<double>(j, "borderWidth", toReal);
    c.fractionDigit = optionalRawList(j, "fractionDigit");
    // The board sizes must be present, unlike the lists and texts around them, so a user file that
    // sets only a host is refused as a whole.
    c.textBoardSize = requiredBoardSize(j, "textBoardSize");
    c.lineBoardSize = requiredBoardSize(j, "lineBoardSize");
    c.columnBoardSize = requiredBoardSize(j, "columnBoardSize");
    // Ignores the list's key, because errors inside a format name their own key, such as "type".
    const auto formats = [](const Json& v, std::string_view) { return ChartFormat::fromJson(v); };
    c.lineChartConfig = optionalList<ChartFormat>(j, "lineChartConfig", formats);
    c.lineChartConsumptionConfig = optionalList<ChartFormat>(j, "lineChartConsumptionConfig", formats);
    c.columnChartConfig = optionalList<ChartFormat>(j, "columnChartConfig", formats);
    c.columnChartCompareConfig = optionalList<ChartFormat>(j, "columnChartCompareConfig", formats);
    c.dateFormat = optionalText(j, "dateFormat");
    optionalText(j, "timeFormat");  // checked for its type only
    c.shortTimeFormat = optionalText(j, "shortTimeFormat");
    c.shortWeekFormat = optionalText(j, "shortWeekFormat");
    c.dateTimeFormat = optionalText(j, "dateTimeFormat");
    return c;
}

// ---- AppConfigHolder -------------------------------------------------------------------------

QString AppConfigHolder::mainServiceHost(const AppDefaults& builtIn) const {
    // Addresses fall back to the AppDefaults passed in, not to the default configuration in
    // m_default, so an address set there has no effect here.
    return m_user && m_user->serviceIp ? *m_user->serviceIp : builtIn.mainServiceHost();
}
QString AppConfigHolder::gatewayHost(const AppDefaults& builtIn) const {
    return m_user && m_user->gatewayIp ? *m_user->gatewayIp : builtIn.gatewayHost();
}
int AppConfigHolder::mainServicePort(const AppDefaults& builtIn) const {
    return m_user && m_user->servicePort ? *m_user->servicePort : builtIn.mainServicePort();
}
int AppConfigHolder::gatewayPort(const AppDefaults& builtIn) const {
    return m_user && m_user->gatewayPort ? *m_user->gatewayPort : builtIn.gatewayPort();
}
int AppConfigHolder::mainServiceWsPort(const AppDefaults& builtIn) const {
    return m_user && m_user->serviceWsPort ? *m_user->serviceWsPort : builtIn.mainServiceWsPort();
}
int AppConfigHolder::gatewayWsPort(const AppDefaults& builtIn) const {
    return m_user && m_user->gatewayWsPort ? *m_user->gatewayWsPort : builtIn.gatewayWsPort();
}
// Host and port are settled separately: a user file with serviceIp but no servicePort gives the
// user's host with the built-in port.
QString AppConfigHolder::mainServiceBaseUrl(const AppDefaults& builtIn) const {
    return urlOf(mainServiceHost(builtIn), mainServicePort(builtIn));
}
QString AppConfigHolder::gatewayBaseUrl(const AppDefaults& builtIn) const {
    return urlOf(gatewayHost(builtIn), gatewayPort(builtIn));
}

// Held is the optional type of the member, and the return type is what it holds, given back as a
// copy. A list the user sets but leaves empty still wins, because the test is whether the optional
// is filled. When neither layer sets the key, the error names it.
template <typename Held>
auto AppConfigHolder::choice(Held AppConfig::*member, const char* key) const
    -> std::remove_cvref_t<decltype(*std::declval<const Held&>())> {
    if (m_user && (*m_user).*member) return *((*m_user).*member);
    if (m_default.*member) return *(m_default.*member);
    throw AppConfigError(std::string("no configuration sets \"") + key + "\"");
}

QList<int> AppConfigHolder::alarmObservationPeriod() const {
    // The key is given twice: choice names it when the list is unset, intList when an element is
    // wrong. A wrong element in the user's list throws and does not fall back to the default list.
    return intList(choice(&AppConfig::alarmObservationPeriod, "alarmObservationPeriod"), "alarmObservationPeriod");
}
QList<int> AppConfigHolder::storeInterval() const {
    return intList(choice(&AppConfig::storeInterval, "storeInterval"), "storeInterval");
}
QList<int> AppConfigHolder::readInterval() const {
    return intList(choice(&AppConfig::readInterval, "readInterval"), "readInterval");
}
QList<int> AppConfigHolder::readTimeout() const {
    return intList(choice(&AppConfig::readTimeout, "readTimeout"), "readTimeout");
}
QList<int> AppConfigHolder::delayScanInterval() const {
    return intList(choice(&AppConfig::delayScanInterval, "delayScanInterval"), "delayScanInterval");
}
QList<int> AppConfigHolder::reportTimeAccuracy() const {
    return intList(choice(&AppConfig::reportTimeAccuracy, "reportTimeAccuracy"), "reportTimeAccuracy");
}
QList<int> AppConfigHolder::fractionDigit() const {
    return intList(choice(&AppConfig::fractionDigit, "fractionDigit"), "fractionDigit");
}
QStringList AppConfigHolder::unit() const { return textList(choice(&AppConfig::unit, "unit"), "unit"); }
QStringList AppConfigHolder::symbol() const { return textList(choice(&AppConfig::symbol, "symbol"), "symbol"); }
// Colours, sizes and widths were converted at load, so only a list set in neither layer can fail
// here.
QList<quint32> AppConfigHolder::color() const { return choice(&AppConfig::color, "color"); }
QList<quint32> AppConfigHolder::bgColor() const { return choice(&AppConfig::bgColor, "bgColor"); }
QList<double> AppConfigHolder::fontSize() const { return choice(&AppConfig::fontSize, "fontSize"); }
QList<double> AppConfigHolder::borderRadius() const { return choice(&AppConfig::borderRadius, "borderRadius"); }
QList<double> AppConfigHolder::borderWidth() const { return choice(&AppConfig::borderWidth, "borderWidth"); }
// Both files must set the board sizes, so the user file's always wins when there is one.
BoardSizeOptions AppConfigHolder::textBoardSize() const { return (m_user ? *m_user : m_default).textBoardSize; }
BoardSizeOptions AppConfigHolder::lineBoardSize() const { return (m_user ? *m_user : m_default).lineBoardSize; }
BoardSizeOptions AppConfigHolder::columnBoardSize() const { return (m_user ? *m_user : m_default).columnBoardSize; }
// Gives one layer's list whole: a user list hides the default one here, whereas the lookups by
// preset below search both.
QList<ChartFormat> AppConfigHolder::lineChartConfig() const { return choice(&AppConfig::lineChartConfig, "lineChartConfig"); }
QList<ChartFormat> AppConfigHolder::lineChartConsumptionConfig() const {
    return choice(&AppConfig::lineChartConsumptionConfig, "lineChartConsumptionConfig");
}
QList<ChartFormat> AppConfigHolder::columnChartConfig() const {
    return choice(&AppConfig::columnChartConfig, "columnChartConfig");
}
QList<ChartFormat> AppConfigHolder::columnChartCompareConfig() const {
    return choice(&AppConfig::columnChartCompareConfig, "columnChartCompareConfig");
}
QString AppConfigHolder::dateFormat() const { return choice(&AppConfig::dateFormat, "dateFormat"); }
QString AppConfigHolder::shortTimeFormat() const { return choice(&AppConfig::shortTimeFormat, "shortTimeFormat"); }
QString AppConfigHolder::shortWeekFormat() const { return choice(&AppConfig::shortWeekFormat, "shortWeekFormat"); }
QString AppConfigHolder::dateTimeFormat() const { return choice(&AppConfig::dateTimeFormat, "dateTimeFormat"); }

// Consumption tries its own lists first and then the general ones, user before default within each
// pair. A matching entry in the default consumption list therefore beats one in the user's general
// list. Value charts search only the general lists.
ChartFormat AppConfigHolder::lineChartFormatFor(AllFilterEnum preset, MonitorType monitorType) const {
    const QString optionName = enumName(preset);
    if (monitorType == MonitorType::consumption) {
        const auto userList = m_user ? m_user->lineChartConsumptionConfig : std::nullopt;
        if (auto f = firstMatch(userList, optionName, monitorType)) return *f;
        if (auto f = firstMatch(m_default.lineChartConsumptionConfig, optionName, monitorType)) return *f;
    }
    if (auto f = firstMatch(m_user ? m_user->lineChartConfig : std::nullopt, optionName, monitorType)) return *f;
    if (auto f = firstMatch(m_default.lineChartConfig, optionName, monitorType)) return *f;
    throw AppConfigError("no line chart format for " + optionName.toStdString());
}

// Both monitor types share these lists. For consumption the mode test in matches passes over an
// unfit user entry, so the default list can still supply one.
ChartFormat AppConfigHolder::columnChartFormatFor(AllFilterEnum preset, MonitorType monitorType) const {
    const QString optionName = enumName(preset);
    if (auto f = firstMatch(m_user ? m_user->columnChartConfig : std::nullopt, optionName, monitorType)) return *f;
    if (auto f = firstMatch(m_default.columnChartConfig, optionName, monitorType)) return *f;
    throw AppConfigError("no column chart format for " + optionName.toStdString());
}

// Works as the column lookup does, but entries are matched by the name of the comparison.
ChartFormat AppConfigHolder::columnCompareFormatFor(CompareFilter comparison, MonitorType monitorType) const {
    const QString comparisonName = enumName(comparison);
    if (auto f = firstMatch(m_user ? m_user->columnChartCompareConfig : std::nullopt, comparisonName, monitorType)) return *f;
    if (auto f = firstMatch(m_default.columnChartCompareConfig, comparisonName, monitorType)) return *f;
    throw AppConfigError("no comparison chart format for " + comparisonName.toStdString());
}

// ---- chart formats ---------------------------------------------------------------------------

QList<AllFilterEnum> chartRangePresets() {
    // These presets and the comparisons below are what missingChartFormats goes through, so a new
    // one must be added here to be checked.
    return {AllFilterEnum::today,     AllFilterEnum::last24h, AllFilterEnum::thisWeek, AllFilterEnum::last7d,
            AllFilterEnum::thisMonth, AllFilterEnum::last30d, AllFilterEnum::thisYear, AllFilterEnum::last12m};
}

QList<CompareFilter> chartComparisons() {
    return {CompareFilter::todayOverYesterday,     CompareFilter::todayOverSameDayLastWeek,
            CompareFilter::last24hOverPrevious24h, CompareFilter::thisWeekOverLastWeek,
            CompareFilter::last7dOverPrevious7d,   CompareFilter::thisMonthOverLastMonth,
            CompareFilter::thisYearOverLastYear,   CompareFilter::last12mOverPrevious12m};
}

// Tries the real lookups and gathers the gaps instead of stopping at the first; an empty result
// means none was found. With eight presets and eight comparisons this makes 2 × (8 × 2 + 8) = 48
// lookups.
QStringList missingChartFormats(const AppConfigHolder& config) {
    QStringList missing;
    const auto check = [&missing](const QString& what, const QString& name, MonitorType type, bool needsMode,
                                  const std::function<ChartFormat()>& lookup) {
        try {
            const ChartFormat format = lookup();
            // A format without the needed mode leaves the try just as a failed lookup does, and
            // both are listed below. The test matters for value charts, where matches accepts a
            // format without a mode.
            if (!needsMode || format.mode) return;
        } catch (const std::exception&) {
        }
        // A line reads, for example, "no column chart format with a time mode for", followed by
        // the preset's name and the monitor type in brackets.
        missing.append(QStringLiteral("no ") + what + QStringLiteral(" format") +
                       (needsMode ? QStringLiteral(" with a time mode") : QString()) + QStringLiteral(" for ") + name +
                       QStringLiteral(" (") + enumName(type) + u')');
    };
    for (const MonitorType type : {MonitorType::value, MonitorType::consumption}) {
        for (const AllFilterEnum preset : chartRangePresets()) {
            // A value line chart may take raw values: any format serves it.
            check(QStringLiteral("line chart"), enumName(preset), type, type == MonitorType::consumption,
                  [&] { return config.lineChartFormatFor(preset, type); });
            check(QStringLiteral("column chart"), enumName(preset), type, true,
                  [&] { return config.columnChartFormatFor(preset, type); });
        }
        for (const CompareFilter comparison : chartComparisons())
            check(QStringLiteral("comparison chart"), enumName(comparison), type, true,
                  [&] { return config.columnCompareFormatFor(comparison, type); });
    }
    return missing;
}

// ---- loading ---------------------------------------------------------------------------------

AppConfig loadDefaultAppConfig() {
    // The leading ":/" names a resource built into the program, so this needs no file on disk.
    QFile asset(QStringLiteral(":/assets/config.json"));
    if (!asset.open(QIODevice::ReadOnly)) throw AppConfigError("the default configuration asset is missing");
    try {
        return readConfigText(asset.readAll());
    } catch (const AppConfigError& e) {
        // Only the message is carried over, with a prefix telling that the default configuration
        // failed; the inner fault and key are dropped.
        throw AppConfigError(std::string("invalid default configuration: ") + e.what());
    }
}

// A bad user file does not stop loading: it is logged, described in the problem handed to the
// holder, and left out. A failure of the default configuration is thrown to the caller.
AppConfigHolder loadAppConfigsNow(const QString& userFilePath) {
    std::optional<AppConfig> user;
    std::optional<LocalFileProblem> problem;
    // A missing user file is a normal case and leaves both user and problem empty.
    if (QFileInfo::exists(userFilePath)) {
        try {
            QFile file(userFilePath);
            if (!file.open(QIODevice::ReadOnly)) throw AppConfigError(file.errorString().toStdString(), LocalFileFault::unreadable);
            // Tested before reading, so that an oversized file is not loaded into memory. A file
            // of exactly the limit is accepted.
            if (file.size() > kMaxUserConfigBytes)
                throw AppConfigError("the file of " + std::to_string(file.size()) + " bytes is over the limit of "
                                     + std::to_string(kMaxUserConfigBytes) + " bytes", LocalFileFault::tooLarge);
            // The read is bounded as well, which holds the limit even if the file grows after the
            // test. user is assigned only when the whole text has been read, so a failure leaves
            // it empty.
            user = readConfigText(file.read(kMaxUserConfigBytes));
        } catch (const std::exception& e) {
            writeLog(QStringLiteral("load user pre-defined model ") + userFilePath + QStringLiteral(" error: ")
                     + failureText(std::current_exception()));
            // Starts from the general fault, which stands for exceptions that are no
            // AppConfigError, and is refined below when the error knows more.
            problem = LocalFileProblem{userFilePath, LocalFileFault::wrongContent, {}, kMaxUserConfigBytes};
            if (const auto* config = dynamic_cast<const AppConfigError*>(&e)) {
                problem->fault = config->fault;
                problem->key = config->key;
                // A wrong value without a key gives nothing to point at, so it is reported as
                // wrong content instead.
                if (problem->key.isEmpty() && problem->fault == LocalFileFault::wrongValue) problem->fault = LocalFileFault::wrongContent;
            }
        }
    }
    return AppConfigHolder(std::move(user), loadDefaultAppConfig(), std::move(problem));
}

// The path is taken by value because a coroutine keeps its parameters in its own frame, where a
// reference could outlive the caller's string. Nothing is awaited, so the file is read in one go
// on the running thread.
QCoro::Task<AppConfigHolder> loadAppConfigs(QString userFilePath) { co_return loadAppConfigsNow(userFilePath); }

// This and the next five combine the two globals on each call, so a replaced holder takes effect
// at once.
QString mainServiceHost() { return appConfigHolder->mainServiceHost(*appDefaults); }
QString gatewayHost() { return appConfigHolder->gatewayHost(*appDefaults); }
QString mainServiceBaseUrl() { return appConfigHolder->mainServiceBaseUrl(*appDefaults); }
QString gatewayBaseUrl() { return appConfigHolder->gatewayBaseUrl(*appDefaults); }
int mainServiceWsPort() { return appConfigHolder->mainServiceWsPort(*appDefaults); }
int gatewayWsPort() { return appConfigHolder->gatewayWsPort(*appDefaults); }

// Gives false without a log line when no holder is set, and with one when read throws, as it does
// for a list set nowhere or a wrong element. No exception from read reaches the caller.
bool readConfiguredList(const char* key, const std::function<void(const AppConfigHolder&)>& read) {
    if (!appConfigHolder.isSet()) return false;
    try {
        read(*appConfigHolder);
        return true;
    } catch (...) {
        writeLog(QStringLiteral("configuration list ") + QString::fromUtf8(key) + QStringLiteral(": ") +
                 failureText(std::current_exception()));
        return false;
    }
}

// The getter is passed as a member pointer together with its key, and the numbers are widened to
// 64 bits.
QList<qint64> configuredNumbers(const char* key, QList<int> (AppConfigHolder::*list)() const) {
    const QList<int> values = configuredList(key, list);
    return QList<qint64>(values.begin(), values.end());
}

// The pattern is looked up on each call, and a pattern set in neither layer throws from here.
QString formatDate(const QDateTime& dateTime) { return formatWithPattern(dateTime, appConfigHolder->dateFormat()); }

QString formatDateTime(const QDateTime& dateTime) {
    return formatWithPattern(dateTime, appConfigHolder->dateTimeFormat());
}
