#include "core/app/Log.h"
#include "host/QtAudioPlayer.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <stdexcept>

// The audio plugin's native half over QtMultimedia, playing short sounds written by the test.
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
        QVERIFY(!writeFile(QStringLiteral("assets/sounds/low_alarm.wav"), wavBytes(150)).isEmpty());
        auto player = std::make_unique<QtAudioPlayer>(m_dir.filePath(QStringLiteral("assets/")));
        QPointer<QMediaPlayer> media = player->mediaPlayer();
        int completions = 0;
        bool aliveInCallback = false;
        player->setOnComplete([&] {
            ++completions;
            player.reset();
            aliveInCallback = !media.isNull();  // still alive while its signal is being delivered
        });
        player->playAsset(QStringLiteral("sounds/low_alarm.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(completions, 1, 10000);
        QVERIFY(aliveInCallback);
        QTRY_VERIFY(!media);
    }

    void bundledAssetsAreReadFromTheResources() {
        // The default root is the application's resources; a path that is not bundled fails
        // before anything is played.
        QtAudioPlayer player;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, player.playAsset(QStringLiteral("sounds/not_bundled.mp3")));
        QVERIFY(player.mediaPlayer()->source().isEmpty());
    }

    // This machine has no sound device: the media framework plays to a silent sink, and the
    // completion follows each real end of the sound, not its loading or its start.
    void completionFollowsEachEndOfASound() {
        QVERIFY(!writeFile(QStringLiteral("assets/sounds/high_alarm.wav"), wavBytes(200)).isEmpty());
        QtAudioPlayer player(m_dir.filePath(QStringLiteral("assets/")));
        QList<QMediaPlayer::MediaStatus> statuses;
        QObject::connect(player.mediaPlayer(), &QMediaPlayer::mediaStatusChanged,
                         [&statuses](QMediaPlayer::MediaStatus status) { statuses << status; });
        int completions = 0;
        QList<QMediaPlayer::MediaStatus> statusAtCompletion;
        player.setOnComplete([&] {
            ++completions;
            statusAtCompletion << player.mediaPlayer()->mediaStatus();
        });
        player.setVolume(0.5);
        player.playAsset(QStringLiteral("sounds/high_alarm.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QMediaPlayer::BufferedMedia), 10000);
        QCOMPARE(completions, 0);  // loaded and playing, not yet ended
        QTRY_COMPARE_WITH_TIMEOUT(completions, 1, 10000);
        QCOMPARE(statusAtCompletion, QList<QMediaPlayer::MediaStatus>{QMediaPlayer::EndOfMedia});
        QCOMPARE(player.mediaPlayer()->error(), QMediaPlayer::NoError);

        // Played again (as a repeating alarm does), it ends again.
        player.playAsset(QStringLiteral("sounds/high_alarm.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(completions, 2, 10000);
        // Stopped before its end, it never completes.
        player.playFile(writeFile(QStringLiteral("long.wav"), wavBytes(3000)));
        QTRY_COMPARE_WITH_TIMEOUT(player.mediaPlayer()->playbackState(), QMediaPlayer::PlayingState, 10000);
        player.stop();
        QTest::qWait(300);
        QCOMPARE(completions, 2);
    }

    // A sound the media framework cannot play is the player's error: it is logged and handed to
    // the owner, it never completes, and the player plays the next sound.
    void unplayableSoundIsLoggedAndNeverCompletes() {
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        initLogger(logs.path());
        const QString broken = writeFile(QStringLiteral("broken.wav"), QByteArray("RIFF\x10\0\0\0WAVEnot a sound at all", 28));
        QtAudioPlayer player;
        int completions = 0;
        QStringList errors;
        player.setOnComplete([&completions] { ++completions; });
        player.setOnError([&errors](const QString& message) { errors << message; });
        player.playFile(broken);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logFolderText(logs.path()).contains(QStringLiteral("Audio player error: ")), 10000);
        QVERIFY(player.mediaPlayer()->error() != QMediaPlayer::NoError);
        // The owner hears of it too, with the player's message.
        QCOMPARE(errors.size(), 1);  // once per sound, though the framework may raise several
        QVERIFY(!errors.first().isEmpty());
        QVERIFY(testsupport::logFolderText(logs.path()).contains(QStringLiteral("Audio player error: ") + errors.first()));
        QTest::qWait(300);
        QCOMPARE(completions, 0);

        player.playFile(writeFile(QStringLiteral("after.wav"), wavBytes(100)));
        QTRY_COMPARE_WITH_TIMEOUT(completions, 1, 10000);
        resetLoggerForTests();
    }
};

KORVANA_TEST(QtAudioPlayerTest)
#include "QtAudioPlayerTest.moc"
