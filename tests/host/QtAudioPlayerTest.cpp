#include "host/QtAudioPlayer.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <stdexcept>

// The audio plugin's native half over QtMultimedia, on short sounds written by the test.
class QtAudioPlayerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A mono 16-bit PCM WAV file of the given length in milliseconds (a quiet square wave).
    static QByteArray wavBytes(int milliseconds) {
        const quint32 rate = 8000;
        const quint32 samples = rate * static_cast<quint32>(milliseconds) / 1000;
        QByteArray pcm(static_cast<qsizetype>(samples) * 2, '\0');
        for (quint32 i = 0; i < samples; ++i) qToLittleEndian<qint16>((i / 20) % 2 ? 800 : -800, pcm.data() + i * 2);
        QByteArray wav;
        auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
        auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
        wav.append("RIFF"); u32(36 + static_cast<quint32>(pcm.size())); wav.append("WAVE");
        wav.append("fmt "); u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
        wav.append("data"); u32(static_cast<quint32>(pcm.size())); wav.append(pcm);
        return wav;
    }

    QString writeFile(const QString& relativePath, const QByteArray& bytes) {
        const QString path = m_dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void assetIsPlayedFromACopyOfItsBytes() {
        const QByteArray sound = wavBytes(200);
        QVERIFY(!writeFile(QStringLiteral("assets/sounds/info_alarm.wav"), sound).isEmpty());
        QtAudioPlayer player(m_dir.filePath(QStringLiteral("assets/")));
        player.playAsset(QStringLiteral("sounds/info_alarm.wav"));
        const QString source = player.mediaPlayer()->source().toLocalFile();
        QVERIFY2(source.endsWith(QStringLiteral(".wav")), qPrintable(source));  // backends pick the decoder by it
        QFile copy(source);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), sound);
        // The next source replaces the copy, which is then removed.
        const QString file = writeFile(QStringLiteral("other.wav"), sound);
        player.playFile(file);
        QCOMPARE(player.mediaPlayer()->source().toLocalFile(), file);
        QVERIFY(!QFile::exists(source));
    }

    void releasedPlayerRemovesItsAssetCopy() {
        QVERIFY(!writeFile(QStringLiteral("assets/sounds/mid_alarm.wav"), wavBytes(100)).isEmpty());
        auto player = std::make_unique<QtAudioPlayer>(m_dir.filePath(QStringLiteral("assets/")));
        player->playAsset(QStringLiteral("sounds/mid_alarm.wav"));
        const QString copy = player->mediaPlayer()->source().toLocalFile();
        QVERIFY(QFile::exists(copy));
        player.reset();  // returns at once; the release completes on the event loop
        QTRY_VERIFY(!QFile::exists(copy));
    }

    void completionCallbackMayReleaseThePlayer() {
        // The owner may go away when the sound ends (a preview closed, say).
        auto player = std::make_unique<QtAudioPlayer>();
        QPointer<QMediaPlayer> media = player->mediaPlayer();
        int completions = 0;
        player->setOnComplete([&] {
            ++completions;
            player.reset();
        });
        emit media->mediaStatusChanged(QMediaPlayer::EndOfMedia);
        QCOMPARE(completions, 1);
        QVERIFY(media);  // still alive while its signal is being delivered
        QTRY_VERIFY(!media);
    }

    void bundledAssetsAreReadFromTheResources() {
        // The default root is the application's resources; a path that is not bundled fails
        // before anything is played.
        QtAudioPlayer player;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, player.playAsset(QStringLiteral("sounds/not_bundled.mp3")));
        QVERIFY(player.mediaPlayer()->source().isEmpty());
    }

    // Machines without a sound device or decoders cannot play here, so the completion callback
    // is driven by the player's own status signal.
    void completionFollowsTheEndOfMedia_data() {
        QTest::addColumn<QList<QMediaPlayer::MediaStatus>>("statuses");
        QTest::addColumn<int>("completions");
        using S = QMediaPlayer::MediaStatus;
        QTest::newRow("loading and playing") << QList<S>{S::LoadingMedia, S::LoadedMedia, S::BufferedMedia} << 0;
        QTest::newRow("played to the end") << QList<S>{S::LoadedMedia, S::BufferedMedia, S::EndOfMedia} << 1;
        QTest::newRow("played twice") << QList<S>{S::EndOfMedia, S::LoadedMedia, S::EndOfMedia} << 2;
        QTest::newRow("unplayable") << QList<S>{S::LoadingMedia, S::InvalidMedia} << 0;
    }
    void completionFollowsTheEndOfMedia() {
        QFETCH(QList<QMediaPlayer::MediaStatus>, statuses);
        QFETCH(int, completions);
        QtAudioPlayer player;
        int seen = 0;
        player.setOnComplete([&seen] { ++seen; });
        for (const auto status : statuses) emit player.mediaPlayer()->mediaStatusChanged(status);
        QCOMPARE(seen, completions);
    }
};

KORVANA_TEST(QtAudioPlayerTest)
#include "QtAudioPlayerTest.moc"
