/*
 * Plays assets and files through an audio player that it owns, and passes the end of playback on
 * to the registered callbacks. A null m_player marks the disposed state, which each public call
 * checks first.
 */
#include "core/app/MediaPlayer.h"

#include "core/model/Enums.h"

#include <QFileInfo>

namespace {
const QString kAssetPrefix = QStringLiteral("assets/");
}

MediaPlayer::MediaPlayer() : MediaPlayer(createAudioPlayer()) {}

MediaPlayer::MediaPlayer(std::unique_ptr<AudioPlayer> player)
    : m_player(std::move(player)), m_completions(std::make_shared<std::vector<std::function<void()>>>()) {
    // The callbacks live in a shared list, so a completion reported while a callback disposes
    // this player still runs over a valid list.
    std::weak_ptr<std::vector<std::function<void()>>> callbacks = m_completions;
    m_player->setOnComplete([callbacks] {
        if (const auto list = callbacks.lock()) {
            // A callback may add another or dispose this player, which changes the list; the loop
            // runs over a copy so its iterators stay valid.
            const auto copy = *list;
            for (const auto& callback : copy) callback();
        }
    });
}

MediaPlayer::~MediaPlayer() { dispose(); }

void MediaPlayer::setSource(const QString& path) {
    if (!m_player) return;
    if (path.startsWith(kAssetPrefix)) {
        m_player->playAsset(path.mid(kAssetPrefix.size()));
        return;
    }
    // A folder fails this test too. After dispose() the early return comes first, so a missing
    // file no longer throws.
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
    if (m_player && callback) m_completions->push_back(std::move(callback));
}

void MediaPlayer::dispose() {
    // Makes a second call harmless, as when the destructor follows an explicit dispose().
    if (!m_player) return;
    m_completions->clear();
    m_player.reset();
}
