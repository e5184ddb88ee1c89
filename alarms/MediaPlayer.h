#pragma once
// The one way the application plays a sound: a wrapper of the host's audio player plugin.
// Each owner (the alarm indicator, a sound preview) creates its own and disposes it when it
// goes away.

#include "core/app/PlatformPlugins.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// A sound the audio player failed on after it was handed over (it could not be decoded, there
// is no audio output): the player's message.
class AudioPlaybackError : public std::runtime_error {
public:
    explicit AudioPlaybackError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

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
    // Runs with the failure (an AudioPlaybackError) when a sound fails after setSource returned.
    // With setSource's own exceptions this is every failure of a sound, early or late, so an
    // owner handles both in one place.
    void onError(std::function<void(std::exception_ptr)> callback);
    // Releases the audio player at once; later calls do nothing and no callback runs.
    void dispose();
    bool isDisposed() const { return !m_player; }

private:
    struct Callbacks {
        std::vector<std::function<void()>> completions;
        std::vector<std::function<void(std::exception_ptr)>> errors;
    };
    std::unique_ptr<AudioPlayer> m_player;
    std::shared_ptr<Callbacks> m_callbacks;
};
