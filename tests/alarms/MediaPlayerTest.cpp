/*
 * Drives MediaPlayer against a fake platform player that logs each call as a string and keeps the
 * callbacks it is handed, so a test can end or fail a sound itself. Each test moves its fake into
 * the MediaPlayer and keeps a raw pointer for looking at the log. That pointer holds only while
 * the MediaPlayer owns the fake: after dispose it must not be used, so callbacks needed later are
 * copied first.
 */
#include "alarms/MediaPlayer.h"
#include "core/model/Enums.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// Records what the media player asks of the platform player.
struct FakeAudioPlayer : AudioPlayer {
    QStringList calls;
    std::function<void()> completion;
    std::function<void(const QString&)> error;
    // Points to a flag the test owns, because the fake itself is gone when the test asks; null
    // when the test does not care.
    bool* destroyed = nullptr;

    ~FakeAudioPlayer() override {
        if (destroyed) *destroyed = true;
    }
    void playAsset(const QString& assetPath) override { calls << QStringLiteral("asset:") + assetPath; }
    void playFile(const QString& filePath) override { calls << QStringLiteral("file:") + filePath; }
    void stop() override { calls << QStringLiteral("stop"); }
    // QString::number drops trailing zeros, so 1.0 is logged as "volume:1" and 0.5 as
    // "volume:0.5"; the expected strings rely on this.
    void setVolume(double volume) override { calls << QStringLiteral("volume:") + QString::number(volume); }
    void setOnComplete(std::function<void()> callback) override { completion = std::move(callback); }
    void setOnError(std::function<void(const QString&)> callback) override { error = std::move(callback); }
    void finishSound() {
        if (completion) completion();
    }
};
}  // namespace

class MediaPlayerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Makes the file on the first call and returns the same path afterwards. Four bytes are
    // enough, as the fake only logs the path and decodes nothing.
    QString existingSoundFile() {
        const QString path = m_dir.filePath(QStringLiteral("bell.wav"));
        QFile file(path);
        if (!file.exists()) {
            file.open(QIODevice::WriteOnly);
            file.write("RIFF");
        }
        return path;
    }

private Q_SLOTS:
    void choosesAssetOrFileSource_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("played");
        QTest::newRow("built-in alarm sound") << QStringLiteral("assets/sounds/high_alarm.mp3")
                                              << QStringLiteral("asset:sounds/high_alarm.mp3");
        // An asset is never looked for on disk.
        QTest::newRow("asset that is no file") << QStringLiteral("assets/none.wav") << QStringLiteral("asset:none.wav");
        QTest::newRow("imported file") << QStringLiteral("<file>") << QStringLiteral("file:<file>");
    }
    void choosesAssetOrFileSource() {
        QFETCH(QString, path);
        QFETCH(QString, played);
        const QString file = existingSoundFile();
        path.replace(QStringLiteral("<file>"), file);
        played.replace(QStringLiteral("<file>"), file);

        auto fake = std::make_unique<FakeAudioPlayer>();
        auto* audio = fake.get();
        MediaPlayer player(std::move(fake));
        player.setSource(path);
        // Comparing the whole list also proves that setSource asks for nothing else, such as a
        // stop or a volume, before it plays.
        QCOMPARE(audio->calls, QStringList{played});
    }

    void missingFileFailsWithoutPlaying_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("deleted sound") << m_dir.filePath(QStringLiteral("sounds/gone.mp3"));
        // The folder exists, so a check for mere existence would accept it; the path has to be a
        // file.
        QTest::newRow("folder") << m_dir.path();
        // Only the exact prefix names an asset.
        QTest::newRow("asset prefix without slash") << QStringLiteral("assetssounds/high_alarm.mp3");
    }
    void missingFileFailsWithoutPlaying() {
        QFETCH(QString, path);
        auto fake = std::make_unique<FakeAudioPlayer>();
        auto* audio = fake.get();
        MediaPlayer player(std::move(fake));
        // Stays empty when setSource throws nothing, so the comparison below fails in that case
        // too.
        std::optional<MediaPlayerError> failure;
        try {
            player.setSource(path);
        } catch (MediaPlayerError e) {
            failure = e;
        }
        QCOMPARE(failure, std::optional(MediaPlayerError::fileNotFound));
        QVERIFY(audio->calls.isEmpty());
    }

    void volumeIsAFraction() {
        auto fake = std::make_unique<FakeAudioPlayer>();
        auto* audio = fake.get();
        MediaPlayer player(std::move(fake));
        player.setVolumePercent(50);
        player.setVolumePercent(100);
        player.setVolumePercent(0);
        QCOMPARE(audio->calls, (QStringList{QStringLiteral("volume:0.5"), QStringLiteral("volume:1"),
                                            QStringLiteral("volume:0")}));
    }

    void completionRunsEveryTimeUntilDisposed() {
        auto fake = std::make_unique<FakeAudioPlayer>();
        auto* audio = fake.get();
        // Declared before the player so that it outlives it: a failed check returns early, and the
        // fake's destructor then still writes to a living flag.
        bool destroyed = false;
        audio->destroyed = &destroyed;
        MediaPlayer player(std::move(fake));
        int first = 0, second = 0;
        player.onComplete([&] { ++first; });
        player.onComplete([&] { ++second; });
        audio->finishSound();
        // The second end shows that callbacks stay registered after they ran, so both counters
        // reach 2.
        audio->finishSound();
        QCOMPARE(first, 2);
        QCOMPARE(second, 2);

        const auto completion = audio->completion;  // as a platform player might still hold it
        player.dispose();
        QVERIFY(destroyed);
        QVERIFY(player.isDisposed());
        // The late call must leave the counter at 2, although the player that held the callback is
        // gone.
        completion();
        QCOMPARE(first, 2);
        // Calls after dispose are ignored rather than reaching a released player.
        player.stop();
        player.setSource(QStringLiteral("assets/sounds/info_alarm.mp3"));
    }

    // A failure the platform player reports after the sound started reaches every owner's error
    // callback as an AudioPlaybackError with the player's message; none after dispose.
    void laterFailureReachesTheOwner() {
        auto fake = std::make_unique<FakeAudioPlayer>();
        auto* audio = fake.get();
        MediaPlayer player(std::move(fake));
        QStringList seen;
        // Rethrowing is how the type behind an exception_ptr is found; "other" makes a wrong type
        // show up in the comparison.
        const auto record = [&seen](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const AudioPlaybackError& e) {
                seen << QString::fromStdString(e.what());
            } catch (...) {
                seen << QStringLiteral("other");
            }
        };
        player.onError(record);
        // Registering the same recorder twice stands for two owners, so one failure gives two
        // entries.
        player.onError(record);
        player.setSource(QStringLiteral("assets/sounds/high_alarm.mp3"));
        QVERIFY(audio->error);
        audio->error(QStringLiteral("Failed to connect: Connection refused"));
        QCOMPARE(seen, (QStringList{QStringLiteral("Failed to connect: Connection refused"),
                                    QStringLiteral("Failed to connect: Connection refused")}));
        // Copied before dispose, which destroys the fake that holds it.
        const auto error = audio->error;
        player.dispose();
        error(QStringLiteral("after dispose"));
        QCOMPARE(seen.size(), 2);
    }

    void usesTheRegisteredPlayer() {
        FakeAudioPlayer* created = nullptr;
        // The factory writes to the local `created`, which lets the test reach a fake that
        // MediaPlayer makes for itself.
        registerAudioPlayerFactory([&created] {
            auto fake = std::make_unique<FakeAudioPlayer>();
            created = fake.get();
            return std::unique_ptr<AudioPlayer>(std::move(fake));
        });
        {
            MediaPlayer player;
            QVERIFY(created);
            player.stop();
            QCOMPARE(created->calls, QStringList{QStringLiteral("stop")});
        }
        // Replaces the factory with an empty one, since the lambda refers to a local that ends
        // with this function.
        registerAudioPlayerFactory({});
    }
};

KORVANA_TEST(MediaPlayerTest)
#include "MediaPlayerTest.moc"
