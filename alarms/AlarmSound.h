#pragma once
// Which sound an alarm type plays, and how loud.

#include "core/model/AppSetting.h"

#include <QString>

#include <optional>

// "assets/sounds/connection_alarm.mp3", "…/info_alarm.mp3", "…/low_alarm.mp3",
// "…/mid_alarm.wav", "…/high_alarm.mp3".
QString defaultAlarmSoundAsset(AlarmType type);
// soundsFolder + "/" + name when name is a plain file name of that folder (no separator, no
// "." or "..", no drive, no control character, not a link); none otherwise.
std::optional<QString> soundFileInFolder(const QString& name, const QString& soundsFolder);
// The imported sound file (soundsFolder + "/" + name) when the setting names one that exists
// now and is within SoundFileStore::kMaxFileBytes (a larger one is logged), else the type's
// built-in sound. A name that is not a plain file name of the folder is refused with a log line.
QString alarmSoundPath(const AlarmSoundSetting& setting, const QString& soundsFolder);
// The volume in percent: the setting's, clamped to 0..100, or 100 when it has none.
int effectiveAlarmVolume(const AlarmSoundSetting& setting);
