/*
 * Drives one AudioPlayer and fans its completion and error events out to the callbacks that owners
 * add. m_player doubles as the state flag: dispose() resets it, and the other public calls check
 * it first and then do nothing.
 */
#include "alarms/MediaPlayer.h"

#include "core/model/Enums.h"

#include <QFileInfo>

namespace {
const QString kAssetPrefix = QStringLiteral("assets/");
}

MediaPlayer::MediaPlayer() : MediaPlayer(createAudioPlayer()) {}

MediaPlayer::MediaPlayer(std::unique_ptr<AudioPlayer> player)
    : m_player(std::move(player)), m_callbacks(std::make_shared<Callbacks>()) {
    // The callbacks live in shared lists, so an event reported while a callback disposes this
    // player still runs over valid lists.
    std::weak_ptr<Callbacks> callbacks = m_callbacks;
    // The weak pointer keeps the player's handler from owning the lists. Running over a copy lets
    // a callback add another one without breaking the loop; the new one first runs at the next
    // event.
    m_player->setOnComplete([callbacks] {
        if (const auto held = callbacks.lock()) {
            const auto copy = held->completions;
            for (const auto& callback : copy) callback();
        }
    });
    m_player->setOnError([callbacks](const QString& message) {
        if (const auto held = callbacks.lock()) {
            const std::exception_ptr failure = std::make_exception_ptr(AudioPlaybackError(message));
            const auto copy = held->errors;
            for (const auto& callback : copy) callback(failure);
        }
    });
}

MediaPlayer::~MediaPlayer() { dispose(); }

void MediaPlayer::setSource(const QString& path) {
    if (!m_player) return;
    if (path.startsWith(kAssetPrefix)) {
        // "assets/sounds/low_alarm.mp3" is handed over as "sounds/low_alarm.mp3".
        m_player->playAsset(path.mid(kAssetPrefix.size()));
        return;
    }
    // A folder fails this check as well as a missing path.
    if (!QFileInfo(path).isFile()) throw MediaPlayerError::fileNotFound;
    m_player->playFile(path);
}

void MediaPlayer::stop() {
    if (m_player) m_player->stop();
}

void MediaPlayer::setVolumePercent(double volume) {
    if (m_player) m_player->setVolume(volume / 100.0);
}

void MediaPlayer::onComplete(std::function<void()> callback) {
    if (m_player && callback) m_callbacks->completions.push_back(std::move(callback));
}

void MediaPlayer::onError(std::function<void(std::exception_ptr)> callback) {
    if (m_player && callback) m_callbacks->errors.push_back(std::move(callback));
}

void MediaPlayer::dispose() {
    if (!m_player) return;
    // The lists are emptied before the player goes, so an event raised during its destruction
    // finds no callbacks.
    m_callbacks->completions.clear();
    m_callbacks->errors.clear();
    m_player.reset();
}
