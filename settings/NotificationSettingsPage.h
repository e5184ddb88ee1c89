#pragma once
// The Notification page: the observation period of the alarm indicator and, per alarm type, the
// sound (built in or imported into the sounds folder), its volume and a preview. Every change
// is stored at once in this workstation's preferences.

#include "alarms/MediaPlayer.h"
#include "core/model/Enums.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

class QLabel;
class QSlider;
class QAbstractButton;

// The sound and volume of one alarm type, with "Choose file", "Reset" and a play/stop preview
// through its own player. Its callbacks store the changes; a failing one leaves the field as it
// was.
class AlarmSoundField : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<QCoro::Task<void>(QString path)> onChooseFile;
        std::function<QCoro::Task<void>()> onReset;
        std::function<QCoro::Task<void>(double volume)> onVolumeChanged;
    };
    AlarmSoundField(QString soundPath, double volume, QString defaultSoundPath, Callbacks callbacks,
                    QWidget* parent = nullptr);
    ~AlarmSoundField() override;

    QString soundPath() const { return m_soundPath; }
    double volume() const { return m_volume; }
    bool isPlaying() const { return m_playing; }
    QSlider* slider() const { return m_slider; }
    QAbstractButton* chooseButton() const { return m_choose; }
    QAbstractButton* resetButton() const { return m_reset; }
    QAbstractButton* playButton() const { return m_play; }
    QString shownSoundName() const;

    void chooseFile();
    void reset();
    void togglePlay();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void setPlaying(bool playing);
    // Every failure of a preview, raised as it starts or reported by the player later: logged,
    // then, while it plays, a failure toast and the playing flag cleared.
    void playFailed(std::exception_ptr failure);
    QCoro::Task<> changeVolume(double volume);

    QString m_soundPath;
    double m_volume;
    MediaPlayer m_player;
    QString m_defaultSoundPath;
    Callbacks m_callbacks;
    bool m_playing = false;
    QSlider* m_slider = nullptr;
    QLabel* m_volumeText = nullptr;
    QLabel* m_soundName = nullptr;
    QAbstractButton* m_choose = nullptr;
    QAbstractButton* m_reset = nullptr;
    QAbstractButton* m_play = nullptr;
};

class NotificationSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit NotificationSettingsPage(QWidget* parent = nullptr);
    ~NotificationSettingsPage() override;

    AlarmSoundField* soundField(AlarmType type) const;
    // The types in page order: high, mid, low, info, connection.
    static QList<AlarmType> pageOrder();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct VolumeSaves;
    void rebuild();
    QCoro::Task<void> saveVolume(AlarmType type, int volume);

    std::shared_ptr<VolumeSaves> m_volumeSaves;
};

// Registers the notification pane of the settings page.
void registerNotificationSettingsPage();
