// korvana itself, started offscreen in a data folder next to the peer of both services: both
// sockets connect and identify, and the main service's configuration is fetched and applied.

#include "tests/support/LogFolder.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Checks one run from two sides: the text korvana writes to its log folder, and what the peer
// recorded of its sockets and requests. A polling loop waits until both show the expected start,
// then korvana is stopped and the assertions run. The peer has to outlive korvana here, because
// the last checks still query it.
class KorvanaWithPeerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connectsToBothServices() {
        QTemporaryDir data;
        // Declared after the folder, so it is destroyed before the folder is removed.
        PeerProcess peer(data.path());
        QVERIFY(peer.start());
        peer.writeClientConfig(data.path());

        QProcess korvana;
        korvana.setProgram(QStringLiteral(KORVANA_BINARY_DIR "/host/korvana"));
        korvana.setWorkingDirectory(data.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // On Linux, Qt derives its standard config and data locations from these two, which keeps
        // the run out of the user's home.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), data.path() + QStringLiteral("/xdg-config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path() + QStringLiteral("/xdg-data"));
        korvana.setProcessEnvironment(env);
        korvana.setProcessChannelMode(QProcess::MergedChannels);
        korvana.start();
        QVERIFY(korvana.waitForStarted(10000));

        const QStringList expected{QStringLiteral("ListenMainService connected to socket server"),
                                   QStringLiteral("ListenGatewayService connected to socket server"),
                                   QStringLiteral("Configuration version 1 applied"),
                                   QStringLiteral("Application started with language en")};
        const QString logs = data.path() + QStringLiteral("/logs");
        // The client logs its connection once it queued its identification; the peer checks it
        // a moment later, so both are awaited before the program is stopped.
        const auto identifications = [&peer](const char* service) {
            // Each call asks the peer afresh, so a result can change between rounds.
            return peer.control("GET", QStringLiteral("/_control/sockets"))[service]["identifications"];
        };
        // Running out of time is no failure by itself: the loop just ends, and the checks below
        // tell which part is absent.
        QDeadlineTimer deadline(30000);
        QString text;
        while (!deadline.hasExpired()) {
            text = testsupport::logFolderText(logs);
            if (std::all_of(expected.begin(), expected.end(), [&](const QString& line) { return text.contains(line); }) &&
                !identifications("main").empty() && !identifications("gateway").empty())
                break;
            QTest::qWait(200);
        }
        korvana.terminate();
        // Bounds the shutdown to about 7 s: 5 s to exit on request, then 2 s after the kill.
        if (!korvana.waitForFinished(5000)) {
            korvana.kill();
            korvana.waitForFinished(2000);
        }
        // Uses the last text read before the stop, so lines logged while shutting down do not
        // count.
        for (const QString& line : expected) QVERIFY2(text.contains(line), qPrintable(line + QStringLiteral("\n---\n") + text));

        for (const char* service : {"main", "gateway"}) {
            QVERIFY(!identifications(service).empty());
            // Only the first identification is judged.
            QCOMPARE(identifications(service)[0]["ok"], Json(true));
        }
        int configFetches = 0;
        // Counts successful fetches alone: statuses 200, 404 and 200 for this path give 2.
        for (const Json& entry : peer.requests(QStringLiteral("main")))
            configFetches += entry["path"] == "/config" && entry["status"] == 200 ? 1 : 0;
        QVERIFY(configFetches >= 1);
    }
};

KORVANA_TEST(KorvanaWithPeerTest)
#include "KorvanaWithPeerTest.moc"
