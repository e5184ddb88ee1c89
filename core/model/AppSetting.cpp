/*
 * Converts the application's settings, the sound setting of each alarm type and the login session
 * to and from JSON, and derives changed copies of the settings. Reading starts with a check that
 * the value is an object, then fills absent settings with defaults, so a partial object still
 * gives complete settings. The nested sound settings go through their own conversion in both
 * directions. Changes never touch the object they are called on: the caller must keep the returned
 * copy.
 */
#include "core/model/AppSetting.h"

#include "core/model/JsonRead.h"
#include "core/model/JsonReadValue.h"

AlarmSoundSetting AlarmSoundSetting::fromJson(const Json& j) {
    requireObject(j, "AlarmSoundSetting");
    AlarmSoundSetting s;
    s.type = readEnum<AlarmType>(j, "type");
    // Without a volume in the JSON, the member keeps the value it was constructed with.
    if (const auto volume = readOptionalInt(j, "volume")) s.volume = int(*volume);
    s.sound = readOptionalString(j, "sound");
    return s;
}

Json AlarmSoundSetting::toJson() const {
    Json j = Json::object();
    j["volume"] = optionalJson(volume);
    j["sound"] = optionalJson(sound);
    j["type"] = enumToJson(type);
    return j;
}

// A field left unset in the changes keeps its current value. A sound setting is replaced whole,
// not merged, so the caller must supply its type, volume and sound together.
AppSetting AppSetting::copyWith(const Changes& c) const {
    AppSetting s = *this;
    if (c.language) s.language = *c.language;
    if (c.isAlarmSoundEnabled) s.isAlarmSoundEnabled = *c.isAlarmSoundEnabled;
    if (c.activeAlarmDuration) s.activeAlarmDuration = *c.activeAlarmDuration;
    if (c.connectionSetting) s.connectionSetting = *c.connectionSetting;
    if (c.infoSetting) s.infoSetting = *c.infoSetting;
    if (c.lowSetting) s.lowSetting = *c.lowSetting;
    if (c.midSetting) s.midSetting = *c.midSetting;
    if (c.highSetting) s.highSetting = *c.highSetting;
    return s;
}

const AlarmSoundSetting& AppSetting::soundSetting(AlarmType type) const {
    switch (type) {
    case AlarmType::connection: return connectionSetting;
    case AlarmType::info: return infoSetting;
    case AlarmType::low: return lowSetting;
    case AlarmType::mid: return midSetting;
    case AlarmType::high: return highSetting;
    }
    // Reached only by a value outside the listed enumerators; the reference returned must refer to
    // a member, never to a temporary.
    return connectionSetting;
}

// The setting's own type picks the member to replace: one of type low replaces lowSetting and
// leaves the other four as they were.
AppSetting AppSetting::withSoundSetting(const AlarmSoundSetting& setting) const {
    AppSetting s = *this;
    switch (setting.type) {
    case AlarmType::connection: s.connectionSetting = setting; break;
    case AlarmType::info: s.infoSetting = setting; break;
    case AlarmType::low: s.lowSetting = setting; break;
    case AlarmType::mid: s.midSetting = setting; break;
    case AlarmType::high: s.highSetting = setting; break;
    }
    return s;
}

namespace {
// The type argument serves only the default; an object that is present brings its own type.
AlarmSoundSetting soundSettingOr(const Json& j, std::string_view key, AlarmType type) {
    const Json* value = readOptionalObject(j, key);
    return value ? AlarmSoundSetting::fromJson(*value) : AlarmSoundSetting::of(type);
}
}  // namespace

// An empty object gives language "en", alarm sound enabled, a duration of 86400 and five default
// sound settings.
AppSetting AppSetting::fromJson(const Json& j) {
    requireObject(j, "AppSetting");
    AppSetting s;
    s.language = readOptionalString(j, "language").value_or(QStringLiteral("en"));
    s.isAlarmSoundEnabled = readOptionalBool(j, "isAlarmSoundEnabled").value_or(true);
    s.activeAlarmDuration = readOptionalInt(j, "activeAlarmDuration").value_or(86400);
    s.connectionSetting = soundSettingOr(j, "connectionSetting", AlarmType::connection);
    s.infoSetting = soundSettingOr(j, "infoSetting", AlarmType::info);
    s.lowSetting = soundSettingOr(j, "lowSetting", AlarmType::low);
    s.midSetting = soundSettingOr(j, "midSetting", AlarmType::mid);
    s.highSetting = soundSettingOr(j, "highSetting", AlarmType::high);
    return s;
}

Json AppSetting::toJson() const {
    Json j = Json::object();
    j["language"] = language;
    j["isAlarmSoundEnabled"] = isAlarmSoundEnabled;
    j["activeAlarmDuration"] = activeAlarmDuration;
    j["connectionSetting"] = connectionSetting.toJson();
    j["infoSetting"] = infoSetting.toJson();
    j["lowSetting"] = lowSetting.toJson();
    j["midSetting"] = midSetting.toJson();
    j["highSetting"] = highSetting.toJson();
    return j;
}

LoginSession LoginSession::fromJson(const Json& j) {
    requireObject(j, "LoginSession");
    // The values fill the members by position, so their order here must follow the declaration
    // order.
    return {readOptionalString(j, "username"), readOptionalString(j, "proof")};
}

Json LoginSession::toJson() const {
    Json j = Json::object();
    j["username"] = optionalJson(username);
    // An unset proof leaves its key out altogether, whereas the username key is written either
    // way.
    if (proof) j["proof"] = *proof;
    return j;
}
