#pragma once
// Which sound an alarm type plays, and how loud.

#include "core/app/AppSetting.h"

#include <QString>

// "assets/sounds/connection_alarm.mp3", "…/info_alarm.mp3", "…/low_alarm.mp3",
// "…/mid_alarm.wav", "…/high_alarm.mp3".
QString defaultAlarmSoundAsset(AlarmType type);
// The imported sound file (soundsFolder + "/" + name) when the setting names one that exists
// now and is within SoundFileStore::kMaxFileBytes (a larger one is logged), else the type's
// built-in sound.
QString alarmSoundPath(const AlarmSoundSetting& setting, const QString& soundsFolder);
// The volume in percent: the setting's, clamped to 0..100, or 100 when it has none.
int effectiveAlarmVolume(const AlarmSoundSetting& setting);
