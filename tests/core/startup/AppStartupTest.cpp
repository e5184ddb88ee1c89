/*
 * Checks what initializeApp() leaves behind: the process-wide objects, the service addresses, the
 * session file paths and the log. The tests pass it no folder, so init() moves the working
 * directory to a new temporary folder, and start-up finds its configuration and writes its logs
 * there. Globals, logger and key-value store outlive a single test, so init() and cleanup() reset
 * them around each one. Input files and stored settings have to be in place before initializeApp()
 * is awaited, and the outcome is then read from the globals and the text of the logs folder.
 */
#include "core/app/Crypto.h"
#include "core/app/GlobalReset.h"
#include "core/app/KeyValueStore.h"
#include "core/app/Log.h"
#include "core/model/AppConfig.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/BackupService.h"
#include "core/service/ServiceListener.h"
#include "core/service/ServicePollers.h"
#include "core/service/ServiceSessionFile.h"
#include "core/startup/AppStartup.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The start-up sequence run in-process on a temporary data folder with no service running.
class AppStartupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dataFolder;
    // The working directory from before the test, which cleanup() restores.
    QString m_previousFolder;

    // Joins the files of the logs folder in name order. A missing folder or unreadable file adds
    // nothing, so a check that some text is absent only means something beside one that finds
    // text.
    static QString logText(const QString& folder) {
        QString all;
        const QDir dir(folder + QStringLiteral("/logs"));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly)) all += QString::fromUtf8(f.readAll());
        }
        return all;
    }

    // Creates the parent folders first, as a new data folder has no "data" subfolder. A failure
    // aborts the run: QVERIFY would only leave this helper and let the test go on without its
    // input.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
        f.write(bytes);
    }

    // Returns the message of the exception that stopped start-up. An empty string means it went
    // through, so callers compare with the exact text.
    static QString startFailure() {
        try {
            testsupport::awaitTask(initializeApp());
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

private Q_SLOTS:
    // The old directory has to be noted before the change. The connection defaults are set here
    // because initializeApp() requires them and fails without them.
    void init() {
        m_dataFolder = std::make_unique<QTemporaryDir>();
        m_previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dataFolder->path()));
        resetAppGlobalsForTests();
        appDefaults.set(new AppDefaults);
        // The application's preferences are shared by the test runs: start from nothing stored.
        for (const char* key : {LocalSettingsStore::kSettingKey, LocalSettingsStore::kSessionKey,
                                LocalSettingsStore::kReadStatusKey})
            sharedKeyValueStore().remove(QString::fromLatin1(key));
    }
    // The logger goes first because its file lies in the temporary folder. The working directory
    // is restored before that folder is deleted, since some platforms refuse to remove a process's
    // current directory.
    void cleanup() {
        resetLoggerForTests();
        resetAppGlobalsForTests();
        QDir::setCurrent(m_previousFolder);
        m_dataFolder.reset();
    }

    void emptyFolderStartsOnDefaults() {
        // Read back from the process rather than from m_dataFolder: the two can differ when the
        // temporary path runs through a symbolic link, and the paths below are compared as exact
        // text.
        const QString folder = QDir::currentPath();
        testsupport::awaitTask(initializeApp());

        // The log file, named from the start time, holds the start line.
        const QStringList logs = QDir(folder + QStringLiteral("/logs")).entryList(QDir::Files);
        // A failed QCOMPARE returns from the test, so logs[0] below is reached only when the entry
        // exists.
        QCOMPARE(logs.size(), 1);
        // Matches for example app_1718027120000_2024.06.10T13.45.20+00.00.log: thirteen digits,
        // date and time with dots between their parts, then a plus or a dot and two more pairs of
        // digits.
        static const QRegularExpression name(
            QStringLiteral(R"(^app_\d{13}_\d{4}\.\d\d\.\d\dT\d\d\.\d\d\.\d\d[+.]\d\d\.\d\d\.log$)"));
        QVERIFY2(name.match(logs[0]).hasMatch(), qPrintable(logs[0]));
        QVERIFY(logText(folder).endsWith(QStringLiteral(": Application started with language en\n")));
        QVERIFY(!logText(folder).contains(QStringLiteral("Default configuration: ")));  // the shipped formats are complete

        // Every global start-up owns is set, on the folder's paths and the built-in defaults.
        QVERIFY(!appConfigHolder->user());
        QCOMPARE(mainServiceBaseUrl(), QStringLiteral("http://127.0.0.1:8427/api/app"));
        QCOMPARE(gatewayBaseUrl(), QStringLiteral("http://127.0.0.1:9097/api/app"));
        QCOMPARE(mainSessionFile->path(), folder + QStringLiteral("/data/key.dat"));
        QCOMPARE(gatewaySessionFile->path(), folder + QStringLiteral("/data/gateway_key.dat"));
        QVERIFY(!mainSessionFile->isLoaded());
        QVERIFY(!isMainSessionLoaded());  // no file: none, and no failure
        QCOMPARE(backupService->mainEntryName(), QStringLiteral("data"));
        QCOMPARE(backupService->gatewayEntryName(), QStringLiteral("other"));
        QCOMPARE(appVersionText(), QStringLiteral("0.7.0+2"));
        QCOMPARE(appPackage->buildNumber, 2);
        QVERIFY(!configRepository->version());
        QVERIFY(configRepository->devices.list().isEmpty());
        QVERIFY(!remoteConfigStore->version());
        QCOMPARE(localSettingsStore->sessionUsername(), std::nullopt);
        QVERIFY(QDir(folder + QStringLiteral("/sounds")).exists());
        // Both listeners are started (connecting in the background), the pollers are not.
        QVERIFY(mainServiceListener->isStarted() && !mainServiceListener->isConnected());
        QVERIFY(gatewayServiceListener->isStarted() && !gatewayServiceListener->isConnected());
        QVERIFY(!mainServicePoller->isStarted());
        QVERIFY(!gatewayServicePoller->isStarted());
        // Dates in the default file's patterns.
        const QDateTime t(QDate(2024, 6, 10), QTime(13, 45, 20));
        QCOMPARE(formatDate(t), QStringLiteral("2024-06-10"));
        QCOMPARE(formatDateTime(t), QStringLiteral("2024-06-10 13:45:20"));
    }

    void userFileAndStoredLanguageAreUsed() {
        const QString folder = QDir::currentPath();
        writeFile(folder + QStringLiteral("/config.json"),
                  R"({"serviceIp": "10.1.2.3", "gatewayPort": 19097, "dateFormat": "dd/MM/yyyy",
                      "textBoardSize": {"width": [1], "height": [1]}, "lineBoardSize": {"width": [1], "height": [1]},
                      "columnBoardSize": {"width": [1], "height": [1]}})");
        // Stored before start-up, because the language named in the start line comes from this
        // text.
        sharedKeyValueStore().writeText(QStringLiteral("setting"), sealStoredText(QStringLiteral(R"({"language": "vi"})")));
        testsupport::awaitTask(initializeApp());
        // The user file replaces single values and leaves the rest on their defaults: serviceIp
        // changes the main host but keeps port 8427, while gatewayPort changes the gateway's port
        // but keeps 127.0.0.1.
        QCOMPARE(mainServiceBaseUrl(), QStringLiteral("http://10.1.2.3:8427/api/app"));
        QCOMPARE(gatewayBaseUrl(), QStringLiteral("http://127.0.0.1:19097/api/app"));
        QVERIFY(logText(folder).endsWith(QStringLiteral(": Application started with language vi\n")));
        QCOMPARE(formatDate(QDateTime(QDate(2024, 6, 10), QTime(1, 2))), QStringLiteral("10/06/2024"));
    }

    void brokenUserFileAndSessionFileDoNotStopStartUp() {
        const QString folder = QDir::currentPath();
        writeFile(folder + QStringLiteral("/config.json"), "{ not json");
        writeFile(folder + QStringLiteral("/data/key.dat"), "garbage");
        testsupport::awaitTask(initializeApp());
        const QString log = logText(folder);
        QVERIFY(log.contains(QStringLiteral("load user pre-defined model ") + folder + QStringLiteral("/config.json error: ")));
        QVERIFY(!isMainSessionLoaded());
        // The log is read again because the copy above was taken before isMainSessionLoaded() and
        // would lack a line written by that call.
        QVERIFY(logText(folder).contains(QStringLiteral("session") + folder + QStringLiteral("/data/key.dat  error: ")));
        QVERIFY(log.contains(QStringLiteral("Application started with language en")));
    }

    void startUpNeedsTheConnectionDefaults() {
        // Takes away what init() set. The check on configRepository then shows that the failure
        // comes before that global is set.
        destroyGlobalForTests(appDefaults);
        QCOMPARE(startFailure(), QStringLiteral("appDefaults is not initialized"));
        QVERIFY(!configRepository.isSet());
    }

    void globalsAreSetOnlyOnce() {
        testsupport::awaitTask(initializeApp());
        // A second start fails on the first global it would set, and leaves the others alone.
        const AppConfigHolder* before = &*appConfigHolder;
        QCOMPARE(startFailure(), QStringLiteral("configRepository is already initialized"));
        // Addresses are compared rather than contents, so a new holder with equal settings would
        // not pass for the first one.
        QCOMPARE(&*appConfigHolder, before);
    }

    void pathsAreConcatenated_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("logs");
        QTest::addColumn<QString>("gatewaySession");
        QTest::newRow("plain") << QStringLiteral("/srv/k") << QStringLiteral("/srv/k/logs")
                               << QStringLiteral("/srv/k/data/gateway_key.dat");
        // The folder is put in front as it stands, with no clean-up of separators: "/srv/k/" plus
        // "/logs" gives "/srv/k//logs", and the double slash is the expected result.
        QTest::newRow("trailing separator") << QStringLiteral("/srv/k/") << QStringLiteral("/srv/k//logs")
                                            << QStringLiteral("/srv/k//data/gateway_key.dat");
    }
    void pathsAreConcatenated() {
        QFETCH(QString, folder);
        QFETCH(QString, logs);
        QFETCH(QString, gatewaySession);
        const AppPaths paths = AppPaths::of(folder);
        QCOMPARE(paths.logsFolder, logs);
        QCOMPARE(paths.gatewaySessionFile, gatewaySession);
        QCOMPARE(paths.userConfigFile, folder + QStringLiteral("/config.json"));
        QCOMPARE(paths.mainSessionFile, folder + QStringLiteral("/data/key.dat"));
        QCOMPARE(paths.soundsFolder, folder + QStringLiteral("/sounds"));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its generated .moc has to be included after the
// class, or the meta-object code is missing.
KORVANA_TEST(AppStartupTest)
#include "AppStartupTest.moc"
