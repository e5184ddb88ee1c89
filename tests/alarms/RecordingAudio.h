#pragma once
// An audio player factory for tests: every player the application creates writes what it is
// asked to play into one shared list ("asset:sounds/info_alarm.mp3@1", "file:/x.wav@0.5"). The
// player that played last can be made to fail afterwards, as a real player does with a sound it
// cannot decode or without an audio output, or to reach the end of its sound; the players alive
// are counted.

#include "core/app/PlatformPlugins.h"

#include <QStringList>

#include <functional>
#include <memory>

class RecordingAudio {
public:
    RecordingAudio() : m_shared(std::make_shared<Shared>()) {
        registerAudioPlayerFactory([shared = m_shared] { return std::make_unique<Player>(shared); });
    }
    ~RecordingAudio() { registerAudioPlayerFactory({}); }
    RecordingAudio(const RecordingAudio&) = delete;
    RecordingAudio& operator=(const RecordingAudio&) = delete;

    const QStringList& plays() const { return m_shared->plays; }
    void clear() { m_shared->plays.clear(); }
    // Reports a failure of the sound played last through its player's error callback; false
    // when nothing was played or its owner set no callback.
    bool failLastSound(const QString& message) {
        const auto fail = m_shared->lastPlayerError;
        if (!fail || !*fail) return false;
        const std::function<void(const QString&)> callback = *fail;
        callback(message);
        return true;
    }
    // Reports that the sound played last reached its end; false when nothing was played or its
    // owner set no callback.
    bool completeLastSound() {
        const auto complete = m_shared->lastPlayerComplete;
        if (!complete || !*complete) return false;
        const std::function<void()> callback = *complete;
        callback();
        return true;
    }
    // The players made and not yet released.
    int livePlayers() const { return m_shared->alive; }

private:
    struct Shared {
        QStringList plays;
        std::shared_ptr<std::function<void(const QString&)>> lastPlayerError;
        std::shared_ptr<std::function<void()>> lastPlayerComplete;
        int alive = 0;
    };
    struct Player : AudioPlayer {
        explicit Player(std::shared_ptr<Shared> shared) : shared(std::move(shared)) { ++this->shared->alive; }
        ~Player() override {
            --shared->alive;
            if (shared->lastPlayerError == onError) shared->lastPlayerError.reset();
            if (shared->lastPlayerComplete == onComplete) shared->lastPlayerComplete.reset();
        }
        std::shared_ptr<Shared> shared;
        std::shared_ptr<std::function<void(const QString&)>> onError = std::make_shared<std::function<void(const QString&)>>();
        std::shared_ptr<std::function<void()>> onComplete = std::make_shared<std::function<void()>>();
        double volume = 1;
        void played(const QString& what) {
            shared->plays << QStringLiteral("%1@%2").arg(what).arg(volume);
            shared->lastPlayerError = onError;
            shared->lastPlayerComplete = onComplete;
        }
        void playAsset(const QString& assetPath) override { played(QStringLiteral("asset:") + assetPath); }
        void playFile(const QString& filePath) override { played(QStringLiteral("file:") + filePath); }
        void stop() override {}
        void setVolume(double v) override { volume = v; }
        void setOnComplete(std::function<void()> callback) override { *onComplete = std::move(callback); }
        void setOnError(std::function<void(const QString&)> callback) override { *onError = std::move(callback); }
    };
    std::shared_ptr<Shared> m_shared;
};
