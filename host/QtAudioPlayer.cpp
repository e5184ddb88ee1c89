/*
 * Plays sounds through a QMediaPlayer that this object creates and releases. An asset is first
 * copied to a temporary file, then both kinds of sound go through play, which replaces the source.
 * The player's signals lead to the two callbacks, either of which may destroy this object while it
 * runs; the handlers and the destructor are written around that.
 */
#include "host/QtAudioPlayer.h"

#include "core/app/Log.h"

#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <stdexcept>

QString QtAudioPlayer::copyFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/sound-copies");
}

void QtAudioPlayer::emptyCopyFolder() {
    QDir folder(copyFolder());
    if (!folder.exists()) return;
    // Only files with the prefix that playAsset gives its copies are removed; other files and
    // subfolders stay.
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("korvana-sound-*")}, QDir::Files | QDir::Hidden))
        QFile::remove(file.absoluteFilePath());
}

// The output takes m_player as its parent, so m_player must stay declared before m_output in the
// class.
QtAudioPlayer::QtAudioPlayer(QString assetRoot)
    : m_assetRoot(std::move(assetRoot)), m_player(new QMediaPlayer), m_output(new QAudioOutput(m_player)) {
    m_player->setAudioOutput(m_output);
    m_statusConnection = QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_player,
                                          [this](QMediaPlayer::MediaStatus status) {
                                              if (status != QMediaPlayer::EndOfMedia || !m_onComplete) return;
                                              // The callback may release this plugin, and with it
                                              // m_onComplete: run a copy that outlives it.
                                              const std::function<void()> onComplete = m_onComplete;
                                              onComplete();
                                          });
    m_errorConnection = QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_player,
                     [this](QMediaPlayer::Error error, const QString& message) {
                         if (error == QMediaPlayer::NoError) return;
                         const QString text = message.isEmpty() ? QStringLiteral("media player error ") + QString::number(int(error)) : message;
                         writeLog(QStringLiteral("Audio player error: ") + text);
                         // The framework may raise several errors for one sound; the owner hears
                         // of the first.
                         if (!m_onError || m_errorReported) return;
                         // Set before the callback runs, since this object may no longer exist
                         // afterwards.
                         m_errorReported = true;
                         // As for the completion: the callback may release this plugin.
                         const std::function<void(const QString&)> onError = m_onError;
                         onError(text);
                     });
}

// This class is no QObject, so the connections, whose lambdas hold this, must be cut by hand, and
// before stop() can raise another signal. deleteLater is needed because the destructor may be
// running inside a signal of that same player.
QtAudioPlayer::~QtAudioPlayer() {
    QObject::disconnect(m_statusConnection);
    QObject::disconnect(m_errorConnection);
    m_player->stop();
    m_player->deleteLater();
}

// Every failure throws before play is reached, so a sound already playing goes on.
void QtAudioPlayer::playAsset(const QString& assetPath) {
    QFile asset(m_assetRoot + assetPath);
    if (!asset.open(QIODevice::ReadOnly))
        throw std::runtime_error("audio asset not found: " + assetPath.toStdString());
    // Keep the suffix: backends choose the decoder by it.
    const QString suffix = QFileInfo(assetPath).suffix();
    const QString folder = copyFolder();
    if (!QDir().mkpath(folder)) throw std::runtime_error("the sound copy folder cannot be made: " + folder.toStdString());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The X's are replaced by a unique part, and "ring.mp3" keeps its ending as in
    // "korvana-sound-AbC123.mp3".
    auto* copy = new QTemporaryFile(folder + QStringLiteral("/korvana-sound-XXXXXX.") + suffix, m_player);
    // A short write counts as a failure, and the flush makes the bytes available to a reader that
    // opens the file by name.
    if (!copy->open() || copy->write(asset.readAll()) != asset.size() || !copy->flush()) {
        delete copy;
        throw std::runtime_error("audio asset could not be copied: " + assetPath.toStdString());
    }
    // Closing keeps the file on disk; it is removed when the QTemporaryFile object is deleted.
    copy->close();
    play(copy->fileName());
    // The previous copy goes only now, once the player has been moved to the new source.
    delete m_assetCopy;
    m_assetCopy = copy;
}

void QtAudioPlayer::playFile(const QString& filePath) {
    play(filePath);
    // The QPointer becomes null by this, so a later playAsset does not delete the copy twice.
    delete m_assetCopy;
}

void QtAudioPlayer::play(const QString& localFile) {
    // Each new sound may report its own first error.
    m_errorReported = false;
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(localFile));
    m_player->play();
}

void QtAudioPlayer::stop() { m_player->stop(); }

// Values outside the range are clamped: 1.7 plays as 1.0 and -0.2 as silence.
void QtAudioPlayer::setVolume(double volume) { m_output->setVolume(static_cast<float>(qBound(0.0, volume, 1.0))); }

void QtAudioPlayer::setOnComplete(std::function<void()> callback) { m_onComplete = std::move(callback); }

void QtAudioPlayer::setOnError(std::function<void(const QString& message)> callback) { m_onError = std::move(callback); }
