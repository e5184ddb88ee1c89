#pragma once
// The one way the application plays a sound: a wrapper of the host's audio player plugin.
// Each owner (the alarm indicator, a sound preview) creates its own and disposes it when it
// goes away.

#include "core/app/PlatformPlugins.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class MediaPlayer {
public:
    // Uses a new player of the registered audio player factory.
    MediaPlayer();
    explicit MediaPlayer(std::unique_ptr<AudioPlayer> player);
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // Plays a sound from its start. A path beginning with "assets/" names an application asset
    // (handed over without that prefix); any other path is a file, which must exist, else
    // throws MediaPlayerError::fileNotFound and nothing is played. Errors of the audio player
    // itself pass through unchanged.
    void setSource(const QString& path);
    void stop();
    // 0 to 100; the player gets volume / 100.
    void setVolumePercent(double volume);
    // Runs, without arguments, each time playback reaches the end of the sound.
    void onComplete(std::function<void()> callback);
    // Releases the audio player at once; later calls do nothing and no callback runs.
    void dispose();
    bool isDisposed() const { return !m_player; }

private:
    std::unique_ptr<AudioPlayer> m_player;
    std::shared_ptr<std::vector<std::function<void()>>> m_completions;
};
