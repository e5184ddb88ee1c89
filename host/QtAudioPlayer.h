#pragma once
// Native half of the audio plugin over QtMultimedia: plays an application asset or a file at a
// volume, stops, and reports each time playback reaches the end of the sound.

#include "core/app/PlatformPlugins.h"

#include <QString>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QTemporaryFile;

class QtAudioPlayer : public AudioPlayer {
public:
    // Assets are read below assetRoot: the application's bundled ":/assets/" by default.
    explicit QtAudioPlayer(QString assetRoot = QStringLiteral(":/assets/"));
    ~QtAudioPlayer() override;

    // Throws std::runtime_error when the asset does not exist or cannot be read.
    void playAsset(const QString& assetPath) override;
    void playFile(const QString& filePath) override;
    void stop() override;
    void setVolume(double volume) override;
    void setOnComplete(std::function<void()> callback) override;

    // What the player is playing now, for diagnostics.
    QMediaPlayer* mediaPlayer() const { return m_player.get(); }

private:
    void play(const QString& localFile);

    QString m_assetRoot;
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    // Not every multimedia backend reads the application's resources, so an asset is played from
    // a temporary copy that lives until the next source replaces it.
    std::unique_ptr<QTemporaryFile> m_assetCopy;
    std::function<void()> m_onComplete;
};
