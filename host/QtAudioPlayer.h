#pragma once
// Native half of the audio plugin over QtMultimedia: plays an application asset or a file at a
// volume, stops, and reports each time playback reaches the end of the sound and each error the
// media player raises on the sound after it started (a sound it cannot decode, no audio output).

#include "core/app/PlatformPlugins.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

class QAudioOutput;
class QMediaPlayer;
class QTemporaryFile;

class QtAudioPlayer : public AudioPlayer {
public:
    // Assets are read below assetRoot: the application's bundled ":/assets/" by default.
    explicit QtAudioPlayer(QString assetRoot = QStringLiteral(":/assets/"));
    // Stops and starts the release of the player without waiting for it, so the owner may go
    // away from inside the completion callback.
    ~QtAudioPlayer() override;

    // Throws std::runtime_error when the asset does not exist or cannot be read.
    void playAsset(const QString& assetPath) override;
    void playFile(const QString& filePath) override;
    void stop() override;
    void setVolume(double volume) override;
    void setOnComplete(std::function<void()> callback) override;
    // The media player's errors, the first of each sound (all are logged "Audio player error: ").
    void setOnError(std::function<void(const QString& message)> callback) override;

    // The folder of the client's own that asset copies are played from (in the user's cache
    // folder, readable by the user only), and its emptying at start.
    static QString copyFolder();
    static void emptyCopyFolder();

    // The player behind this plugin, for diagnostics.
    QMediaPlayer* mediaPlayer() const { return m_player; }

private:
    void play(const QString& localFile);

    QString m_assetRoot;
    // The output and the asset copy are children of the player and go with it.
    QMediaPlayer* m_player;
    QAudioOutput* m_output;
    // Not every multimedia backend reads the application's resources, so an asset is played from
    // a temporary copy that lives until the next source replaces it or the player is released.
    QPointer<QTemporaryFile> m_assetCopy;
    QMetaObject::Connection m_statusConnection;
    QMetaObject::Connection m_errorConnection;
    std::function<void()> m_onComplete;
    std::function<void(const QString&)> m_onError;
    bool m_errorReported = false;  // for the sound played now
};
