/*
 * Chooses the sound of an alarm and its volume from an AlarmSoundSetting. alarmSoundPath() tries
 * the stored name first: soundFileInFolder() turns it into a path inside the sounds folder, then
 * the file itself is checked, and a failure at either step leads to defaultAlarmSoundAsset(). The
 * result is therefore either a file path or an "assets/" path, the two forms that
 * MediaPlayer::setSource tells apart.
 */
#include "alarms/AlarmSound.h"

#include "core/app/Log.h"
#include "core/model/LocalSettingsStore.h"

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
    // Reached only by a value outside the listed cases, such as a number cast to AlarmType.
    return QStringLiteral("assets/sounds/info_alarm.mp3");
}

std::optional<QString> soundFileInFolder(const QString& name, const QString& soundsFolder) {
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\') ||
        name.contains(u':'))
        return std::nullopt;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c == QChar(0x7f)) return std::nullopt;
    const QString path = soundsFolder + u'/' + name;
    const QFileInfo file(path);
    // A link could lead anywhere; the importer writes plain files only.
    if (file.isSymLink()) return std::nullopt;
    // A missing file passes with its plain path, so a returned path does not prove that the file
    // exists; alarmSoundPath() checks that itself. The folder is resolved too, so a sounds folder
    // reached through a link still matches.
    if (file.exists() && file.canonicalPath() != QFileInfo(soundsFolder).canonicalFilePath())
        return std::nullopt;
    return path;
}

QString alarmSoundPath(const AlarmSoundSetting& setting, const QString& soundsFolder) {
    if (setting.sound && !setting.sound->isEmpty()) {
        // The stored name comes from the preferences file, which anyone with the user's rights can
        // write: only a plain file name of the sounds folder is opened.
        const std::optional<QString> inside = soundFileInFolder(*setting.sound, soundsFolder);
        if (!inside) {
            writeLog(QStringLiteral("Stored sound name \"") + *setting.sound +
                     QStringLiteral("\" is not a file of the sounds folder: the built-in sound is used"));
            return defaultAlarmSoundAsset(setting.type);
        }
        const QString& path = *inside;
        const QFileInfo file(path);
        // A file of exactly the limit still plays. A missing one falls through to the built-in
        // sound without a log line.
        if (file.isFile() && file.size() <= SoundFileStore::kMaxFileBytes) return path;
        if (file.isFile())
            writeLog(QStringLiteral("sound file %1 of %2 bytes is over the limit of %3 bytes: the built-in sound is used")
                         .arg(path)
                         .arg(file.size())
                         .arg(SoundFileStore::kMaxFileBytes));
    }
    return defaultAlarmSoundAsset(setting.type);
}

// A stored 0 stays 0 because presence is tested, not the value; 130 becomes 100 and -5 becomes 0.
int effectiveAlarmVolume(const AlarmSoundSetting& setting) {
    return setting.volume ? std::clamp(*setting.volume, 0, 100) : 100;
}
