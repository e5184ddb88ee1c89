#pragma once
// The state kept on this computer rather than in the installation: the interface language, the
// alarm sounds and the observation period of active alarms, and the remembered login.

#include "core/app/JsonFwd.h"
#include "core/model/Enums.h"

#include <QString>

#include <optional>

// The sound of one kind of alarm: its volume in percent and the sound to play (an asset path
// starting with "assets/", or a file in the sounds folder); none means the built-in default.
struct AlarmSoundSetting {
    AlarmType type = AlarmType::connection;
    std::optional<int> volume;
    std::optional<QString> sound;

    // The setting of a kind of alarm with neither volume nor sound.
    static AlarmSoundSetting of(AlarmType type) { return {type, std::nullopt, std::nullopt}; }

    // Requires "type"; "volume" is a number (integer part kept) or null, "sound" a text or null.
    static AlarmSoundSetting fromJson(const Json& j);
    // {"volume", "sound", "type"}
    Json toJson() const;
    bool operator==(const AlarmSoundSetting&) const = default;
};

struct AppSetting {
    QString language = QStringLiteral("en");
    bool isAlarmSoundEnabled = true;
    qint64 activeAlarmDuration = 86400;  // seconds
    AlarmSoundSetting connectionSetting = AlarmSoundSetting::of(AlarmType::connection);
    AlarmSoundSetting infoSetting = AlarmSoundSetting::of(AlarmType::info);
    AlarmSoundSetting lowSetting = AlarmSoundSetting::of(AlarmType::low);
    AlarmSoundSetting midSetting = AlarmSoundSetting::of(AlarmType::mid);
    AlarmSoundSetting highSetting = AlarmSoundSetting::of(AlarmType::high);

    // Members to replace in copyWith; unset ones are kept.
    struct Changes {
        std::optional<QString> language = std::nullopt;
        std::optional<bool> isAlarmSoundEnabled = std::nullopt;
        std::optional<qint64> activeAlarmDuration = std::nullopt;
        std::optional<AlarmSoundSetting> connectionSetting = std::nullopt;
        std::optional<AlarmSoundSetting> infoSetting = std::nullopt;
        std::optional<AlarmSoundSetting> lowSetting = std::nullopt;
        std::optional<AlarmSoundSetting> midSetting = std::nullopt;
        std::optional<AlarmSoundSetting> highSetting = std::nullopt;
    };
    AppSetting copyWith(const Changes& changes) const;

    // The sound setting of a kind of alarm, and a copy with it replaced (by its own type).
    const AlarmSoundSetting& soundSetting(AlarmType type) const;
    AppSetting withSoundSetting(const AlarmSoundSetting& setting) const;

    // Missing or null keys take their defaults ("en", true, 86400, a sound setting holding only
    // its type); a present key of the wrong type fails.
    static AppSetting fromJson(const Json& j);
    // {"language", "isAlarmSoundEnabled", "activeAlarmDuration", "connectionSetting",
    //  "infoSetting", "lowSetting", "midSetting", "highSetting"}
    Json toJson() const;
    bool operator==(const AppSetting&) const = default;
};

// The remembered login: the user name and the proof that whoever wrote it knew the account's
// password at the time (loginProof, Crypto.h). The proof is never written to the log.
struct LoginSession {
    std::optional<QString> username;
    std::optional<QString> proof;

    static LoginSession fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const LoginSession&) const = default;
};
