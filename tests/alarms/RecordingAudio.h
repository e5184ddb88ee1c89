#pragma once
// An audio player factory for tests: every player the application creates writes what it is
// asked to play into one shared list ("asset:sounds/info_alarm.mp3@1", "file:/x.wav@0.5").

#include "core/app/PlatformPlugins.h"

#include <QStringList>

#include <memory>

class RecordingAudio {
public:
    RecordingAudio() : m_plays(std::make_shared<QStringList>()) {
        registerAudioPlayerFactory([plays = m_plays] { return std::make_unique<Player>(plays); });
    }
    ~RecordingAudio() { registerAudioPlayerFactory({}); }
    RecordingAudio(const RecordingAudio&) = delete;
    RecordingAudio& operator=(const RecordingAudio&) = delete;

    const QStringList& plays() const { return *m_plays; }
    void clear() { m_plays->clear(); }

private:
    struct Player : AudioPlayer {
        explicit Player(std::shared_ptr<QStringList> plays) : plays(std::move(plays)) {}
        std::shared_ptr<QStringList> plays;
        double volume = 1;
        void playAsset(const QString& assetPath) override { *plays << QStringLiteral("asset:%1@%2").arg(assetPath).arg(volume); }
        void playFile(const QString& filePath) override { *plays << QStringLiteral("file:%1@%2").arg(filePath).arg(volume); }
        void stop() override {}
        void setVolume(double v) override { volume = v; }
        void setOnComplete(std::function<void()>) override {}
    };
    std::shared_ptr<QStringList> m_plays;
};
