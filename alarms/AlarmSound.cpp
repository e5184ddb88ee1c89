#include "alarms/AlarmSound.h"

#include "core/app/LocalSettingsStore.h"
#include "core/app/Log.h"

#include <QFileInfo>

#include <algorithm>

QString defaultAlarmSoundAsset(AlarmType type) {
    switch (type) {
    case AlarmType::connection: return QStringLiteral("assets/sounds/connection_alarm.mp3");
    case AlarmType::info: return QStringLiteral("assets/sounds/info_alarm.mp3");
    case AlarmType::low: return QStringLiteral("assets/sounds/low_alarm.mp3");
    case AlarmType::mid: return QStringLiteral("assets/sounds/mid_alarm.wav");
    case AlarmType::high: return QStringLiteral("assets/sounds/high_alarm.mp3");
    }
    return QStringLiteral("assets/sounds/info_alarm.mp3");
}

QString alarmSoundPath(const AlarmSoundSetting& setting, const QString& soundsFolder) {
    if (setting.sound && !setting.sound->isEmpty()) {
        const QString path = soundsFolder + u'/' + *setting.sound;
        const QFileInfo file(path);
        if (file.isFile() && file.size() <= SoundFileStore::kMaxFileBytes) return path;
        if (file.isFile())
            writeLog(QStringLiteral("sound file %1 of %2 bytes is over the limit of %3 bytes: the built-in sound is used")
                         .arg(path)
                         .arg(file.size())
                         .arg(SoundFileStore::kMaxFileBytes));
    }
    return defaultAlarmSoundAsset(setting.type);
}

int effectiveAlarmVolume(const AlarmSoundSetting& setting) {
    return setting.volume ? std::clamp(*setting.volume, 0, 100) : 100;
}
