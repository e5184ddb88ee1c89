// The Notification page as a user drives it: the observation period, importing a sound (a
// same-named file replaces the old one for every type that uses it; a file already in the sounds
// folder is used as it is), Reset, the volume slider (stored whole, the last value winning) and
// the preview through a fake audio player.

#include "core/app/GlobalReset.h"
#include "core/app/NotificationCenter.h"
#include "core/app/PlatformPlugins.h"
#include "core/model/AppConfig.h"
#include "settings/NotificationSettingsPage.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/Toast.h"
#include "tests/core/app/LogCapture.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/PostRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QComboBox>
#include <QFile>
#include <QSlider>
#include <QTest>

#include <memory>

namespace {
// Every player the page makes records here.
struct PlayerLog {
    QStringList calls;
    std::function<void()> finish;
    // The error callback of the player that played last.
    std::function<void(const QString&)> fail;
};

struct RecordingPlayer : AudioPlayer {
    std::shared_ptr<PlayerLog> log;
    std::function<void(const QString&)> onError;
    explicit RecordingPlayer(std::shared_ptr<PlayerLog> l) : log(std::move(l)) {}
    void playAsset(const QString& assetPath) override {
        log->calls << QStringLiteral("asset:") + assetPath;
        log->fail = onError;
    }
    void playFile(const QString& filePath) override {
        log->calls << QStringLiteral("file:") + filePath;
        log->fail = onError;
    }
    void stop() override { log->calls << QStringLiteral("stop"); }
    void setVolume(double volume) override { log->calls << QStringLiteral("volume:") + QString::number(volume); }
    void setOnComplete(std::function<void()> callback) override { log->finish = std::move(callback); }
    void setOnError(std::function<void(const QString&)> callback) override { onError = std::move(callback); }
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Shown {
    std::shared_ptr<PlayerLog> players = std::make_shared<PlayerLog>();
    std::optional<QString> nextFile;
    QWidget window;
    NotificationSettingsPage* page;
    Shown() {
        registerAudioPlayerFactory([log = players] { return std::make_unique<RecordingPlayer>(log); });
        fileDialogs().openFile = [this](const QString&) { return nextFile; };
        page = new NotificationSettingsPage(&window);
        window.resize(1000, 900);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    ~Shown() {
        fileDialogs().openFile = {};
        registerAudioPlayerFactory({});
    }
    AlarmSoundField* field(AlarmType type) {
        QCoreApplication::processEvents();
        return page->soundField(type);
    }
    void choose(AlarmType type, const QString& path) {
        nextFile = path;
        QTest::mouseClick(field(type)->chooseButton(), Qt::LeftButton);
    }
    QStringList toasts() const {
        QStringList out;
        for (ToastBar* toast : visibleToasts(&window)) out << toast->title();
        return out;
    }
};

QString soundsFolder() { return localSettingsStore->sounds().folder(); }
}  // namespace

class NotificationSettingsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void sectionsAndObservationPeriod() {
        ShellFixture fixture;
        QTemporaryDir data;
        destroyGlobalForTests(appConfigHolder);
        appConfigHolder.set(new AppConfigHolder(loadAppConfigsNow(data.filePath(QStringLiteral("config.json")))));
        testsupport::PostRecorder changes(notifications::kActiveAlarmDidChange);
        Shown shown;
        for (AlarmType type : NotificationSettingsPage::pageOrder()) QVERIFY(shown.field(type));
        QCOMPARE(shown.field(AlarmType::mid)->soundPath(), QStringLiteral("assets/sounds/mid_alarm.wav"));
        QCOMPARE(shown.field(AlarmType::mid)->shownSoundName(), QStringLiteral("mid_alarm.wav"));
        QVERIFY(!shown.field(AlarmType::mid)->resetButton());  // the built-in sound: no Reset
        QCOMPARE(shown.field(AlarmType::mid)->volume(), 100.0);
        // The choices come from the default configuration file (the user's has no key).
        auto* period = shown.page->findChild<QComboBox*>();
        QVERIFY(period);
        QStringList entries;
        for (int i = 0; i < period->count(); ++i) entries << period->itemText(i);
        QCOMPARE(entries.first(), QStringLiteral("30 minutes"));
        QCOMPARE(period->currentText(), QStringLiteral("1 day"));
        period->setFocus();
        for (int steps = 0; steps < 10 && period->currentText() != QStringLiteral("2 hours"); ++steps)
            QTest::keyClick(period, Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(localSettingsStore->activeAlarmDuration(), qint64(7200), 3000);
        QVERIFY(!changes.posts.isEmpty());
        destroyGlobalForTests(appConfigHolder);
    }

    // An imported sound is copied into the folder; a same-named file replaces it for every type.
    void importingSounds() {
        ShellFixture fixture;
        QTemporaryDir outside;
        const QString first = outside.filePath(QStringLiteral("siren.wav"));
        writeFile(first, "first siren");
        Shown shown;
        shown.choose(AlarmType::high, first);
        QTRY_COMPARE_WITH_TIMEOUT(localSettingsStore->alarmSoundOf(AlarmType::high).sound, std::optional<QString>("siren.wav"), 3000);
        QCOMPARE(readFile(soundsFolder() + QStringLiteral("/siren.wav")), QByteArray("first siren"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.field(AlarmType::high)->shownSoundName(), QStringLiteral("siren.wav"), 3000);
        QVERIFY(shown.field(AlarmType::high)->resetButton());

        // Another file of the same name, chosen for the low type, replaces it for both.
        QTemporaryDir elsewhere;
        const QString second = elsewhere.filePath(QStringLiteral("siren.wav"));
        writeFile(second, "second siren");
        shown.choose(AlarmType::low, second);
        QTRY_COMPARE_WITH_TIMEOUT(localSettingsStore->alarmSoundOf(AlarmType::low).sound, std::optional<QString>("siren.wav"), 3000);
        QCOMPARE(readFile(soundsFolder() + QStringLiteral("/siren.wav")), QByteArray("second siren"));

        // The file that already lies in the sounds folder is used as it is.
        shown.choose(AlarmType::info, soundsFolder() + QStringLiteral("/siren.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(localSettingsStore->alarmSoundOf(AlarmType::info).sound, std::optional<QString>("siren.wav"), 3000);
        QCOMPARE(readFile(soundsFolder() + QStringLiteral("/siren.wav")), QByteArray("second siren"));
        QCOMPARE(QDir(soundsFolder()).entryList(QDir::Files), QStringList{"siren.wav"});  // no temporary left

        // Reset: back to the built-in sound, the volume kept, the imported file left in place.
        QTest::mouseClick(shown.field(AlarmType::high)->resetButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(localSettingsStore->alarmSoundOf(AlarmType::high).sound, std::nullopt, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.field(AlarmType::high)->soundPath(), QStringLiteral("assets/sounds/high_alarm.mp3"), 3000);
        QVERIFY(!shown.field(AlarmType::high)->resetButton());
        QVERIFY(QFile::exists(soundsFolder() + QStringLiteral("/siren.wav")));
    }

    // A missing source: "Failed", and the field and the setting keep their sound.
    void failedImportKeepsTheSound() {
        ShellFixture fixture;
        Shown shown;
        shown.choose(AlarmType::mid, QStringLiteral("/nowhere/gone.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"Failed"}, 3000);
        QCOMPARE(shown.field(AlarmType::mid)->soundPath(), QStringLiteral("assets/sounds/mid_alarm.wav"));
        QCOMPARE(localSettingsStore->alarmSoundOf(AlarmType::mid).sound, std::nullopt);
    }

    // The slider's value is stored whole; a run of changes ends with the last one stored.
    void volumeSlider() {
        ShellFixture fixture;
        Shown shown;
        QSlider* slider = shown.field(AlarmType::info)->slider();
        slider->setValue(378);  // 37.8 %
        QTRY_COMPARE_WITH_TIMEOUT(localSettingsStore->alarmSoundOf(AlarmType::info).volume, std::optional<int>(37), 3000);
        for (int v = 400; v <= 900; v += 50) slider->setValue(v);
        slider->setValue(615);
        QTRY_COMPARE_WITH_TIMEOUT(localSettingsStore->alarmSoundOf(AlarmType::info).volume, std::optional<int>(61), 3000);
        QTest::qWait(100);
        QCOMPARE(localSettingsStore->alarmSoundOf(AlarmType::info).volume, std::optional<int>(61));
        QCOMPARE(localSettingsStore->alarmSoundOf(AlarmType::info).sound, std::nullopt);
        QCOMPARE(shown.field(AlarmType::info)->volume(), 61.5);
    }

    // Play and stop through the field's own player, at the field's volume.
    void previewPlaysAndStops() {
        ShellFixture fixture;
        Shown shown;
        shown.field(AlarmType::connection)->slider()->setValue(500);
        QTRY_COMPARE_WITH_TIMEOUT(shown.field(AlarmType::connection)->volume(), 50.0, 3000);
        shown.players->calls.clear();
        QTest::mouseClick(shown.field(AlarmType::connection)->playButton(), Qt::LeftButton);
        QVERIFY(shown.field(AlarmType::connection)->isPlaying());
        QCOMPARE(shown.players->calls, (QStringList{"stop", "asset:sounds/connection_alarm.mp3"}));
        QCOMPARE(shown.field(AlarmType::connection)->playButton()->objectName(), QStringLiteral("stopSound"));
        QTest::mouseClick(shown.field(AlarmType::connection)->playButton(), Qt::LeftButton);
        QVERIFY(!shown.field(AlarmType::connection)->isPlaying());
        // Played again, it ends by itself.
        QTest::mouseClick(shown.field(AlarmType::connection)->playButton(), Qt::LeftButton);
        QVERIFY(shown.players->finish);
        shown.players->finish();
        QVERIFY(!shown.field(AlarmType::connection)->isPlaying());
    }

    // An imported file the player cannot decode fails only after it started: "Failed", the field
    // no longer playing, the error logged; a failure after the preview was stopped shows nothing.
    void previewThatFailsLater_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("toast");
        QTest::newRow("en") << int(KVLocalizations::Kind::En) << "Failed";
        QTest::newRow("vi") << int(KVLocalizations::Kind::Vi) << "Thất bại";
        QTest::newRow("zh_Hant") << int(KVLocalizations::Kind::ZhHant) << "失敗";
    }
    void previewThatFailsLater() {
        QFETCH(int, language);
        QFETCH(QString, toast);
        ShellFixture fixture;
        LogCapture log;
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind(language)));
        QTemporaryDir outside;
        const QString chosen = outside.filePath(QStringLiteral("noise.ogg"));
        writeFile(chosen, "not a sound");
        Shown shown;
        shown.choose(AlarmType::mid, chosen);
        QTRY_COMPARE_WITH_TIMEOUT(shown.field(AlarmType::mid)->soundPath(), chosen, 3000);
        QTest::mouseClick(shown.field(AlarmType::mid)->playButton(), Qt::LeftButton);
        QVERIFY(shown.field(AlarmType::mid)->isPlaying());
        QCOMPARE(shown.toasts(), QStringList());
        QVERIFY(shown.players->fail);
        shown.players->fail(QStringLiteral("Could not decode the file"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{toast}, 3000);
        QVERIFY(!shown.field(AlarmType::mid)->isPlaying());
        QCOMPARE(shown.field(AlarmType::mid)->playButton()->objectName(), QStringLiteral("playSound"));
        QVERIFY(log.text().contains(QStringLiteral("Error playing sound: Could not decode the file")));

        for (ToastBar* shownToast : visibleToasts(&shown.window)) delete shownToast;
        QTest::mouseClick(shown.field(AlarmType::mid)->playButton(), Qt::LeftButton);
        QTest::mouseClick(shown.field(AlarmType::mid)->playButton(), Qt::LeftButton);  // stopped
        shown.players->fail(QStringLiteral("late"));
        QCoreApplication::processEvents();
        QCOMPARE(shown.toasts(), QStringList());
        QVERIFY(!shown.field(AlarmType::mid)->isPlaying());
    }

    // A sound whose file is gone: "File not found" (the English text in Traditional Chinese).
    void previewOfAMissingFile_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("toast");
        QTest::newRow("en") << int(KVLocalizations::Kind::En) << "File not found";
        QTest::newRow("vi") << int(KVLocalizations::Kind::Vi) << "Không tìm thấy tệp";
        QTest::newRow("zh_Hant") << int(KVLocalizations::Kind::ZhHant) << "File not found";
    }
    void previewOfAMissingFile() {
        QFETCH(int, language);
        QFETCH(QString, toast);
        ShellFixture fixture;
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind(language)));
        QTemporaryDir outside;
        const QString chosen = outside.filePath(QStringLiteral("beep.mp3"));
        writeFile(chosen, "beep");
        Shown shown;
        shown.choose(AlarmType::low, chosen);
        QTRY_COMPARE_WITH_TIMEOUT(shown.field(AlarmType::low)->soundPath(), chosen, 3000);
        QFile::remove(chosen);
        QTest::mouseClick(shown.field(AlarmType::low)->playButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{toast}, 3000);
        QVERIFY(!shown.field(AlarmType::low)->isPlaying());
    }
};

KORVANA_TEST(NotificationSettingsPageTest)
#include "NotificationSettingsPageTest.moc"
