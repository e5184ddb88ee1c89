#pragma once
// The two plugin interfaces whose native halves the host provides: the window frame and the
// audio player. The application never calls the platform for these directly; the host
// registers its implementations before it starts the application, tests register fakes.

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class WindowFrame {
public:
    virtual ~WindowFrame() = default;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void center() = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void show() = 0;
    virtual void maximize() = 0;
    virtual void minimize() = 0;
    virtual void toggleMaximized() = 0;
    virtual void close() = 0;
    // Starts moving the window with the pointer (called on a press in the title bar).
    virtual void startDragging() = 0;
};

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Plays an application asset, named by its path below "assets/" (e.g. "sounds/high_alarm.mp3").
    virtual void playAsset(const QString& assetPath) = 0;
    // Plays a file on disk.
    virtual void playFile(const QString& filePath) = 0;
    virtual void stop() = 0;
    // 0.0 to 1.0.
    virtual void setVolume(double volume) = 0;
    // Runs each time playback reaches the end of the sound.
    virtual void setOnComplete(std::function<void()> callback) = 0;
    // Runs, with the player's message, when the sound it was given fails after playAsset or
    // playFile returned: a file it cannot decode, no audio output to play to. Such a sound never
    // completes. Failures found before playing starts are thrown by playAsset and playFile.
    virtual void setOnError(std::function<void(const QString& message)> callback) = 0;
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

// The host registers these once, before the application starts.
void registerWindowFrame(WindowFrame* frame);
void registerAudioPlayerFactory(AudioPlayerFactory factory);

// The registered window frame, or nullptr when none was registered.
WindowFrame* windowFrame();
// A new audio player from the registered factory; throws std::logic_error when none is registered.
std::unique_ptr<AudioPlayer> createAudioPlayer();
