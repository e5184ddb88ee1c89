/*
 * Builds the data that alarm tests feed to the shell. Rule builders return JSON that alarmPage
 * nests under content.configs; meterConfig sets such pages beside an account, a model and a
 * device, and a ShellFixture is constructed from the result. The record builders fill alarm
 * structs directly and tie them to a rule by the text of configId alone, so a test can name a rule
 * that does not exist. The last two helpers change global state: the app configuration, and the
 * repository that must already exist when the pages are replaced.
 */
#pragma once
// An installation with alarm pages for the alarm tests: the shell fixture's repository and
// local settings, plus builders of alarm rules, alarm pages and alarm records.

#include "core/app/GlobalReset.h"
#include "core/model/AlarmRecords.h"
#include "core/model/AppConfig.h"
#include "tests/shell/ShellFixture.h"

#include <QDateTime>

namespace alarmfixture {

// A missing bound becomes an explicit null, so both keys are present. A band without bounds
// differs from passing nullptr for a level: the export test expects an empty text for the first
// and "Not set" for the second.
inline Json band(std::optional<double> min, std::optional<double> max) {
    return Json{{"min", min ? Json(*min) : Json(nullptr)}, {"max", max ? Json(*max) : Json(nullptr)}};
}

// Levels go from high down to info, and nullptr leaves one unset. With fractionDigits null the
// export rounds to 2 digits (150.12345 to 150.12); with 1 it turns 12.3456 into 12.3.
inline Json rangeRule(const char* id, Json high, Json mid, Json low, Json info, qint64 deviceId = 1,
                      const char* param = "V", Json fractionDigits = nullptr) {
    return Json{{"id", id},          {"deviceId", deviceId}, {"param", param}, {"fractionDigits", std::move(fractionDigits)},
                {"high", std::move(high)}, {"mid", std::move(mid)},   {"low", std::move(low)},  {"info", std::move(info)}};
}

// Levels here are single thresholds on the rise between two readings, not bands.
inline Json usageRule(const char* id, const char* expression, Json high, Json mid, Json low, Json info,
                      qint64 deviceId = 1, const char* param = "kWh", Json fractionDigits = nullptr) {
    return Json{{"id", id},
                {"deviceId", deviceId},
                {"param", param},
                {"fractionDigits", std::move(fractionDigits)},
                {"high", std::move(high)},
                {"mid", std::move(mid)},
                {"low", std::move(low)},
                {"info", std::move(info)},
                {"expression", expression}};
}

inline Json alarmPage(const char* id, const char* name, Json configs) {
    // The doubled braces make content an object with the key configs; single braces would give a
    // two-element array.
    return Json{{"id", id},          {"parentId", nullptr}, {"name", name}, {"type", "alarm"},
                {"editable", true},  {"icon", nullptr},     {"content", {{"configs", std::move(configs)}}}};
}

// One meter (deviceId 1, "Main feeder") with the registers V and kWh.
inline Json meterConfig(Json alarmPages) {
    const Json reg = {{"param", "V"},    {"unit", "V"},      {"multiplier", nullptr}, {"address", "1"},
                      {"length", 2},     {"type", "holding"}, {"bufferType", "floatBE"}, {"swap", nullptr},
                      {"min", nullptr},  {"max", nullptr}};
    // The second register differs in name, unit and address. The first starts at 1 with length 2,
    // so this one starts at 3.
    Json energy = reg;
    energy["param"] = "kWh";
    energy["unit"] = "kWh";
    energy["address"] = "3";
    const Json model = {{"id", "m1"},        {"isDefault", false}, {"protocol", "modbusTCP"}, {"name", "Meter"},
                        {"vendor", "V"},     {"type", "electricityMeter"}, {"isSwap", nullptr},
                        {"listRegisters", Json::array({reg, energy})}, {"timeout", nullptr},
                        {"delayScanInterval", nullptr}, {"icon", nullptr}};
    // modelId must match the model's id, and deviceId 1 is the default of the rule and record
    // builders.
    const Json device = {{"id", "d1"},       {"deviceId", 1},        {"name", "Main feeder"}, {"address", 1},
                         {"modelId", "m1"},  {"connectionType", "tcp"}, {"tcp", {{"ip", "127.0.0.1"}, {"port", 502}}},
                         {"serial", nullptr}, {"interval", 60},     {"params", Json::array({"V", "kWh"})},
                         {"isSwap", nullptr}, {"icon", nullptr},    {"timeout", nullptr}, {"delayScanInterval", nullptr}};
    return Json{{"account", Json::array({ShellFixture::account("root", "secret", "root")})},
                {"model", Json::array({model})},
                {"device", Json::array({device})},
                {"alarm", std::move(alarmPages)}};
}

// The parameter is fixed to V, the default of rangeRule.
inline RangeAlarm rangeAlarm(const char* configId, const char* id, double value, qint64 time = 1'700'000'000'000,
                             qint64 deviceId = 1) {
    RangeAlarm a;
    a.configId = QString::fromLatin1(configId);
    a.id = QString::fromLatin1(id);
    a.time = time;
    a.deviceId = deviceId;
    a.param = QStringLiteral("V");
    a.value = value;
    return a;
}

// The level follows from valueTo minus valueFrom: 100 to 112.34567 is a rise of about 12.35.
inline UsageAlarm usageAlarm(const char* configId, const char* id, qint64 from, double valueFrom, qint64 to, double valueTo,
                             qint64 deviceId = 1) {
    UsageAlarm a;
    a.configId = QString::fromLatin1(configId);
    a.id = QString::fromLatin1(id);
    a.deviceId = deviceId;
    a.param = QStringLiteral("kWh");
    a.from = from;
    a.valueFrom = valueFrom;
    a.to = to;
    a.valueTo = valueTo;
    return a;
}

// Has no configId, as a connection alarm belongs to no rule.
inline ConnectionAlarm connectionAlarm(qint64 id, qint64 time = 1'700'000'000'000, qint64 deviceId = 1) {
    ConnectionAlarm a;
    a.id = id;
    a.time = time;
    a.deviceId = deviceId;
    a.message = QStringLiteral("Device does not answer");
    return a;
}

// The configuration file's defaults alone (date patterns and the like), as without a user file.
inline void useDefaultAppConfig() {
    // The previous holder goes first, so the helper can be called again.
    destroyGlobalForTests(appConfigHolder);
    appConfigHolder.set(new AppConfigHolder(loadAppConfigsNow(QStringLiteral("/nonexistent/config.json"))));
}

// Replaces the alarm pages in the fake service and applies its new snapshot.
inline void replaceAlarmPages(ShellFixture& fixture, Json pages) {
    fixture.service->config["alarm"] = std::move(pages);
    // Raised before envelope() is called, so the snapshot is taken after both changes.
    ++fixture.service->version;
    configRepository->applySnapshot(fixture.service->envelope());
}

}  // namespace alarmfixture
