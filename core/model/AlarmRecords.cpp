/*
 * Converts alarm rules and active alarms between JSON and records, and derives the text keys they
 * are found by. On reading, the fields present in the object choose the variant's alternative;
 * from then on std::visit forwards to the held type. A fromJson and its toJson use the same field
 * names, so a renamed field must change in both.
 */
#include "core/model/AlarmRecords.h"

#include "core/model/JsonReadValue.h"
#include "core/model/RecordText.h"

#include <QHash>

namespace {
// A missing band is written as an explicit null, so the key stays in the object.
Json levelRangeJson(const std::optional<LevelRange>& range) { return range ? range->toJson() : Json(nullptr); }

std::optional<LevelRange> readLevelRange(const Json& j, std::string_view key) {
    const Json* object = readOptionalObject(j, key);
    // No object means no band at all, which is kept distinct from a band whose two bounds are both
    // open.
    if (!object) return std::nullopt;
    return LevelRange::fromJson(*object);
}
}  // namespace

LevelRange LevelRange::fromJson(const Json& j) {
    requireObject(j, "LevelRange");
    return LevelRange{readOptionalDouble(j, "min"), readOptionalDouble(j, "max")};
}

Json LevelRange::toJson() const {
    Json j = Json::object();
    j["min"] = optionalJson(min);
    j["max"] = optionalJson(max);
    return j;
}

// Hashes the text form of the range, so two ranges that compare equal must also give the same text
// for a hash lookup to find them.
size_t qHash(const LevelRange& range, size_t seed) { return qHash(textOf(range), seed); }

RangeAlarmConfig RangeAlarmConfig::fromJson(const Json& j) {
    requireObject(j, "RangeAlarmConfig");
    RangeAlarmConfig c;
    c.id = readString(j, "id");
    c.deviceId = readInt(j, "deviceId");
    c.param = readString(j, "param");
    c.fractionDigits = readOptionalInt(j, "fractionDigits");
    c.high = readLevelRange(j, "high");
    c.mid = readLevelRange(j, "mid");
    c.low = readLevelRange(j, "low");
    c.info = readLevelRange(j, "info");
    return c;
}

Json RangeAlarmConfig::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["deviceId"] = deviceId;
    j["param"] = param;
    j["fractionDigits"] = optionalJson(fractionDigits);
    j["high"] = levelRangeJson(high);
    j["mid"] = levelRangeJson(mid);
    j["low"] = levelRangeJson(low);
    j["info"] = levelRangeJson(info);
    return j;
}

// Leaves out the id and the bands: two rules on device 7 and param "p" share the key "R\n7\np"
// whatever their limits. The line breaks keep device 1 with param "2p" apart from device 12 with
// param "p".
QString RangeAlarmConfig::key() const { return QStringLiteral("R\n") + QString::number(deviceId) + u'\n' + param; }

RangeAlarmConfig RangeAlarmConfig::copy(const std::optional<QString>& newId) const {
    RangeAlarmConfig c = *this;
    // The key does not contain the id, so a copy under a new id still has the key of its source.
    if (newId) c.id = *newId;
    return c;
}

UsageAlarmConfig UsageAlarmConfig::fromJson(const Json& j) {
    requireObject(j, "UsageAlarmConfig");
    UsageAlarmConfig c;
    c.id = readString(j, "id");
    c.deviceId = readInt(j, "deviceId");
    c.param = readString(j, "param");
    c.fractionDigits = readOptionalInt(j, "fractionDigits");
    // A level here is a single optional number, not a band with two bounds as in a range rule.
    c.high = readOptionalDouble(j, "high");
    c.mid = readOptionalDouble(j, "mid");
    c.low = readOptionalDouble(j, "low");
    c.info = readOptionalDouble(j, "info");
    c.expression = readString(j, "expression");
    return c;
}

Json UsageAlarmConfig::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["deviceId"] = deviceId;
    j["param"] = param;
    j["fractionDigits"] = optionalJson(fractionDigits);
    j["high"] = optionalJson(high);
    j["mid"] = optionalJson(mid);
    j["low"] = optionalJson(low);
    j["info"] = optionalJson(info);
    j["expression"] = expression;
    return j;
}

// The expression is part of the key, so an hourly and a daily rule on the same device and param
// stay distinct. The leading letter keeps usage rules apart from range rules.
QString UsageAlarmConfig::key() const {
    return QStringLiteral("U\n") + QString::number(deviceId) + u'\n' + param + u'\n' + expression;
}

UsageAlarmConfig UsageAlarmConfig::copy(const std::optional<QString>& newId) const {
    UsageAlarmConfig c = *this;
    if (newId) c.id = *newId;
    return c;
}

AlarmConfig alarmConfigFromJson(const Json& j) {
    requireObject(j, "AlarmConfig");
    // The expression is a reliable mark because a range rule writes none and a usage rule writes
    // its own, so a rule written out reads back as the same kind.
    if (jsonread::present(j, "expression")) return UsageAlarmConfig::fromJson(j);
    return RangeAlarmConfig::fromJson(j);
}

Json alarmConfigToJson(const AlarmConfig& config) {
    // The lambda is compiled for both alternatives, so a new kind of rule must offer toJson, key,
    // id, deviceId and param for these helpers to build.
    return std::visit([](const auto& c) { return c.toJson(); }, config);
}

QString alarmConfigKey(const AlarmConfig& config) {
    return std::visit([](const auto& c) { return c.key(); }, config);
}

QString alarmConfigId(const AlarmConfig& config) {
    return std::visit([](const auto& c) { return c.id; }, config);
}

qint64 alarmConfigDeviceId(const AlarmConfig& config) {
    return std::visit([](const auto& c) { return c.deviceId; }, config);
}

QString alarmConfigParam(const AlarmConfig& config) {
    return std::visit([](const auto& c) { return c.param; }, config);
}

AlarmContent AlarmContent::fromJson(const Json& j) {
    requireObject(j, "AlarmContent");
    return AlarmContent{readList<AlarmConfig>(j, "configs", &alarmConfigFromJson)};
}

Json AlarmContent::toJson() const {
    Json j = Json::object();
    j["configs"] = listJson(configs, &alarmConfigToJson);
    return j;
}

// Keys come in rule order and repeats are kept, so position i belongs to configs[i].
QStringList AlarmContent::configKeys() const {
    QStringList keys;
    for (const AlarmConfig& c : configs) keys << alarmConfigKey(c);
    return keys;
}

AlarmContent AlarmContent::copyWith(const std::optional<QList<AlarmConfig>>& newConfigs) const {
    // An empty list is a valid new value and clears the rules; only an absent one keeps the
    // present list.
    return AlarmContent{newConfigs ? *newConfigs : configs};
}

ConnectionAlarm ConnectionAlarm::fromJson(const Json& j) {
    requireObject(j, "ConnectionAlarm");
    // Filled by position: the reads must follow the order in which the struct declares its
    // members.
    return ConnectionAlarm{readInt(j, "id"), readInt(j, "time"), readInt(j, "deviceId"), readString(j, "message")};
}

Json ConnectionAlarm::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["time"] = time;
    j["deviceId"] = deviceId;
    j["message"] = message;
    return j;
}

// The prefix keeps kinds apart when their ids coincide: connection alarm 5 is "C\n5", a range
// alarm with id "5" is "R\n5".
QString ConnectionAlarm::key() const { return QStringLiteral("C\n") + QString::number(id); }

RangeAlarm RangeAlarm::fromJson(const Json& j) {
    requireObject(j, "RangeAlarm");
    return RangeAlarm{readString(j, "configId"), readString(j, "id"),    readInt(j, "time"),
                      readInt(j, "deviceId"),    readString(j, "param"), readDouble(j, "value")};
}

Json RangeAlarm::toJson() const {
    Json j = Json::object();
    j["configId"] = configId;
    j["id"] = id;
    j["time"] = time;
    j["deviceId"] = deviceId;
    j["param"] = param;
    j["value"] = value;
    return j;
}

// Built from the alarm's own id, so it does not match the key of the rule that raised it, which is
// made of device and param.
QString RangeAlarm::key() const { return QStringLiteral("R\n") + id; }

UsageAlarm UsageAlarm::fromJson(const Json& j) {
    requireObject(j, "UsageAlarm");
    UsageAlarm a;
    a.configId = readString(j, "configId");
    a.id = readString(j, "id");
    a.deviceId = readInt(j, "deviceId");
    a.param = readString(j, "param");
    a.to = readInt(j, "to");
    a.valueTo = readDouble(j, "valueTo");
    a.from = readInt(j, "from");
    a.valueFrom = readDouble(j, "valueFrom");
    return a;
}

Json UsageAlarm::toJson() const {
    Json j = Json::object();
    j["configId"] = configId;
    j["id"] = id;
    j["deviceId"] = deviceId;
    j["param"] = param;
    j["to"] = to;
    j["valueTo"] = valueTo;
    j["from"] = from;
    j["valueFrom"] = valueFrom;
    return j;
}

QString UsageAlarm::key() const { return QStringLiteral("U\n") + id; }

ActiveAlarm activeAlarmFromJson(const Json& j) {
    requireObject(j, "ActiveAlarm");
    // The order of the tests matters. A usage alarm also lacks "value", having "valueTo" and
    // "valueFrom" instead, so connection alarms must be sorted out by "configId" first.
    if (!jsonread::present(j, "configId")) return ConnectionAlarm::fromJson(j);
    if (jsonread::present(j, "value")) return RangeAlarm::fromJson(j);
    return UsageAlarm::fromJson(j);
}

Json activeAlarmToJson(const ActiveAlarm& alarm) {
    return std::visit([](const auto& a) { return a.toJson(); }, alarm);
}

QString activeAlarmKey(const ActiveAlarm& alarm) {
    return std::visit([](const auto& a) { return a.key(); }, alarm);
}

// Must give exactly the text of the key() methods, since both forms are meant for the same
// lookups. A changed prefix has to change in both places.
void writeActiveAlarmKey(const ActiveAlarm& alarm, QString& out) {
    // Drops the old text but keeps the allocated buffer, so a string reused in a loop seldom needs
    // a new allocation.
    out.resize(0);
    if (const auto* range = std::get_if<RangeAlarm>(&alarm)) {
        out.append(u"R\n").append(range->id);
    } else if (const auto* usage = std::get_if<UsageAlarm>(&alarm)) {
        out.append(u"U\n").append(usage->id);
    } else {
        out.append(u"C\n").append(QString::number(std::get<ConnectionAlarm>(alarm).id));
    }
}

// Written out by kind because a usage alarm has no time member for a common visit to return.
qint64 activeAlarmTime(const ActiveAlarm& alarm) {
    if (const auto* usage = std::get_if<UsageAlarm>(&alarm)) return usage->to;
    if (const auto* range = std::get_if<RangeAlarm>(&alarm)) return range->time;
    return std::get<ConnectionAlarm>(alarm).time;
}

qint64 activeAlarmDeviceId(const ActiveAlarm& alarm) {
    return std::visit([](const auto& a) { return a.deviceId; }, alarm);
}
