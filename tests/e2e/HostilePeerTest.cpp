// The client against a peer that answers as badly as it can: deeply nested, very wide, huge and
// trickling replies, floods of socket messages, messages nested or larger than any record, and
// configuration snapshots under a bad seal. korvana itself runs next to the peer: it must stay
// up, its memory must stay bounded (its resident size is printed), the failure must be logged,
// and it must recover once the service answers well again.

#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/AppConfig.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "core/startup/AppStartup.h"
#include "shell/AppWiring.h"
#include "shell/GateView.h"
#include "shell/RootApp.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ClientSetup.h"
#include "tests/support/LogFolder.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/TestRegistry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFloat16>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using testsupport::awaitTask;

namespace {
using testsupport::statusKb;

// korvana started offscreen in the peer's data folder.
class Korvana {
public:
    explicit Korvana(const QString& folder) : m_folder(folder) {
        m_process.setProgram(QStringLiteral(KORVANA_BINARY_DIR "/host/korvana"));
        m_process.setWorkingDirectory(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/xdg-config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/xdg-data"));
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(folder + QStringLiteral("/console.txt"));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
    }
    ~Korvana() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    bool started() { return m_process.waitForStarted(10000); }
    qint64 pid() const { return m_process.processId(); }
    QString log() const { return testsupport::logFolderText(m_folder + QStringLiteral("/logs")); }
    qint64 consoleBytes() const { return QFileInfo(m_folder + QStringLiteral("/console.txt")).size(); }
    QString console() const {
        QFile file(m_folder + QStringLiteral("/console.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(20000)) : QString();
    }

    // Waits (bounded) until the log holds the text; peak resident size is sampled meanwhile.
    bool waitForLog(const QString& text, int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && running()) {
            sample();
            if (log().contains(text)) return true;
            QTest::qWait(200);
        }
        return log().contains(text);
    }
    void stayUp(int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && running()) {
            sample();
            QTest::qWait(200);
        }
    }
    void sample() {
        if (running()) peakKb = std::max(peakKb, statusKb(pid(), "VmHWM"));
    }
    qint64 peakKb = 0;

private:
    QString m_folder;
    QProcess m_process;
};

int countRequests(PeerProcess& peer, const char* service, const char* path) {
    int n = 0;
    for (const Json& entry : peer.requests(QString::fromLatin1(service))) n += entry["path"] == path ? 1 : 0;
    return n;
}

// A request of a short time-out, so its deadline comes within the test.
class QuickTimeRequest : public ServerTimeRequest {
public:
    int timeout() const override { return 1; }
};
}  // namespace

class HostilePeerTest : public QObject {
    Q_OBJECT

    // Ample for the client with its configuration; a client that builds a tree of a 100 MB
    // reply or one refresh per flooded message goes far beyond it.
    // AddressSanitizer keeps up to 256 MB of freed memory in quarantine (to catch late uses), so
    // a sanitized client's peak stands higher by that much.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr qint64 kPeakLimitKb = (700 + 256) * 1024;
#else
    static constexpr qint64 kPeakLimitKb = 700 * 1024;
#endif

private Q_SLOTS:
    // A configuration reply the client cannot use, three times; then the service answers well.
    // The client keeps retrying until a snapshot is really applied.
    void configurationRepliesItCannotUse_data() {
        QTest::addColumn<Json>("fault");
        QTest::addColumn<QString>("logged");
        QTest::newRow("nested 100000 levels") << Json{{"hostile", {{"mode", "nested"}, {"depth", 100000}}}}
                                               << QStringLiteral("nested deeper than 256 levels");
        QTest::newRow("80000 keys") << Json{{"hostile", {{"mode", "wide"}, {"keys", 80000}}}}
                                    << QStringLiteral("Missing required key");
        QTest::newRow("100 MB") << Json{{"hostile", {{"mode", "huge"}, {"bytes", 100000000}}}}
                                << QStringLiteral("larger than the limit of 67108864 bytes");
        QTest::newRow("100 MB of unannounced length")
            << Json{{"hostile", {{"mode", "huge"}, {"bytes", 100000000}, {"announce", false}}}}
            << QStringLiteral("larger than the limit of 67108864 bytes");
        QTest::newRow("bad seal") << Json{{"status", 200}, {"body", {{"version", "9"}, {"data", "U2FsdGVkX19ub3RhcmVhbHNlYWw="}}}}
                                  << QStringLiteral("set error");
    }
    void configurationRepliesItCannotUse() {
        QFETCH(Json, fault);
        QFETCH(QString, logged);
        QTemporaryDir data;
        PeerProcess peer(data.path());
        QVERIFY(peer.start());
        peer.writeClientConfig(data.path());
        Json rule = fault;
        rule["path"] = "/config";
        rule["count"] = 3;
        peer.control("POST", QStringLiteral("/_control/faults"), rule);

        Korvana korvana(data.path());
        QVERIFY(korvana.started());
        QVERIFY2(korvana.waitForLog(logged, 60000), qPrintable(korvana.log().right(3000)));
        QVERIFY2(korvana.waitForLog(QStringLiteral("Configuration version 1 applied"), 60000), qPrintable(korvana.log().right(3000)));
        QVERIFY(korvana.running());
        QCOMPARE(peer.control("GET", QStringLiteral("/_control/state"))["faults"].size(), std::size_t(0));
        qInfo("peak resident size %lld kB", korvana.peakKb);
        QVERIFY2(korvana.peakKb < kPeakLimitKb, qPrintable(QString::number(korvana.peakKb)));
        // No line of the log or the console holds a whole reply.
        const QStringList lines = korvana.log().split(u'\n');
        const qsizetype longest = std::max_element(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
                                      return a.size() < b.size();
                                  })->size();
        QVERIFY2(longest < 2 * kLogLineLimit, qPrintable(QString::number(longest)));
        QVERIFY(korvana.consoleBytes() < 1000000);
    }

    // A configuration reply of a million keys (about 17 MB of text, a tree of several times that)
    // on the welcome page, between refusals that keep the page as it is: the client's resident
    // memory a few seconds after the reply is within 20 MB of its level before it.
    void memoryComesBackAfterAMillionKeys() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer keeps freed memory in quarantine: it does not come back by design");
#endif
        QTemporaryDir data;
        PeerProcess peer(data.path());
        QVERIFY(peer.start());
        peer.writeClientConfig(data.path());
        const auto refuse = [&peer](int count) {
            peer.control("POST", QStringLiteral("/_control/faults"),
                         Json{{"path", "/config"}, {"status", 503}, {"count", count}, {"body", {{"message", "busy"}}}});
        };
        refuse(8);
        peer.control("POST", QStringLiteral("/_control/faults"),
                     Json{{"path", "/config"}, {"count", 1}, {"hostile", {{"mode", "wide"}, {"keys", 1000000}}}});
        refuse(1000);  // the page stays the welcome page to the end

        Korvana korvana(data.path());
        QVERIFY(korvana.started());
        const auto served = [&peer] { return countRequests(peer, "main", "/config"); };
        const auto waitServed = [&](int count) {
            QDeadlineTimer deadline(60000);
            while (!deadline.hasExpired() && korvana.running() && served() < count) korvana.stayUp(100);
            return served() >= count;
        };
        const auto residentMb = [&korvana] { return double(statusKb(korvana.pid(), "VmRSS")) / 1024; };
        // Settled on the welcome page, a few refusals in.
        QVERIFY2(waitServed(7), qPrintable(korvana.log().right(2000)));
        const double before = residentMb();
        QFile clearRefs(QStringLiteral("/proc/%1/clear_refs").arg(korvana.pid()));
        const bool peakReset = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
        clearRefs.close();
        QVERIFY2(korvana.waitForLog(QStringLiteral("Missing required key"), 60000), qPrintable(korvana.log().right(2000)));
        const double during = double(statusKb(korvana.pid(), "VmHWM")) / 1024;
        // A few seconds later: three more attempts of the page.
        QVERIFY(waitServed(served() + 3));
        const double after = residentMb();
        QVERIFY(korvana.running());
        qInfo("resident memory before the reply %.1f MB, during it %s%.1f MB, %.1f MB three seconds after", before,
              peakReset ? "" : "(peak of the run) ", during, after);
        QVERIFY2(during > before + 20, "the reply took no memory worth the check");
        QVERIFY2(after - before < 20, qPrintable(QStringLiteral("%1 MB more than before").arg(after - before)));
    }

    // Socket messages: a flood of "data" messages costs a bounded number of refreshes, messages
    // nested or wide are refused one by one, and one larger than a message may be closes the
    // connection, which is opened again.
    void socketMessagesOfAHostileGateway() {
        QTemporaryDir data;
        PeerProcess peer(data.path());
        QVERIFY(peer.start());
        peer.writeClientConfig(data.path());
        Korvana korvana(data.path());
        QVERIFY(korvana.started());
        QVERIFY(korvana.waitForLog(QStringLiteral("ListenGatewayService connected to socket server"), 30000));
        QVERIFY(korvana.waitForLog(QStringLiteral("Application started"), 30000));
        korvana.stayUp(1000);
        const int before = countRequests(peer, "gateway", "/config/version");

        const Json flood{{"service", "gateway"}, {"type", "data"}, {"data", nullptr}, {"repeat", 20000}};
        QCOMPARE(peer.control("POST", QStringLiteral("/_control/sockets/push"), flood)["sent"], Json(1));
        korvana.stayUp(3000);
        QVERIFY(korvana.running());
        const int refreshes = countRequests(peer, "gateway", "/config/version") - before;
        qInfo("20000 data messages: %d refreshes, peak resident size %lld kB", refreshes, korvana.peakKb);
        QVERIFY2(refreshes >= 1 && refreshes <= 20, qPrintable(QString::number(refreshes)));

        for (const Json& hostile : {Json{{"mode", "nested"}, {"depth", 100000}}, Json{{"mode", "wide"}, {"keys", 50000}}}) {
            const Json sent = peer.control("POST", QStringLiteral("/_control/sockets/push"), Json{{"service", "gateway"}, {"hostile", hostile}});
            QVERIFY2(sent["sent"] == 1, qPrintable(korvana.console() + korvana.log().right(2000)));
        }
        QVERIFY(korvana.waitForLog(QStringLiteral("nested deeper than 256 levels"), 10000));
        QVERIFY(korvana.waitForLog(QStringLiteral("The message type is not a text"), 10000));
        QVERIFY(korvana.running());

        const int connections = peer.control("GET", QStringLiteral("/_control/sockets"))["gateway"]["connections"].get<int>();
        peer.control("POST", QStringLiteral("/_control/sockets/push"),
                     Json{{"service", "gateway"}, {"hostile", {{"mode", "huge"}, {"bytes", 4000000}}}});
        QDeadlineTimer reconnect(20000);
        while (!reconnect.hasExpired() &&
               peer.control("GET", QStringLiteral("/_control/sockets"))["gateway"]["connections"].get<int>() == connections)
            korvana.stayUp(200);
        QVERIFY(peer.control("GET", QStringLiteral("/_control/sockets"))["gateway"]["connections"].get<int>() > connections);
        QVERIFY(korvana.running());
        korvana.sample();
        qInfo("after the hostile messages: peak resident size %lld kB", korvana.peakKb);
        QVERIFY2(korvana.peakKb < kPeakLimitKb, qPrintable(QString::number(korvana.peakKb)));
    }

    // A reply that trickles one byte a second never lets the idle time-out run out; the call's
    // deadline ends it.
    void tricklingReplyMeetsTheDeadline() {
        QTemporaryDir data;
        PeerProcess peer(data.path());
        QVERIFY(peer.start());
        peer.writeClientConfig(data.path());
        testsupport::installClientFor(data.path());
        peer.control("POST", QStringLiteral("/_control/faults"),
                     Json{{"service", "gateway"}, {"path", "/public/time"}, {"hostile", {{"mode", "trickle"}, {"intervalMs", 300}}}});
        QuickTimeRequest request;
        QElapsedTimer clock;
        clock.start();
        try {
            awaitTask(executeRequest(request));
            QFAIL("the trickling reply was accepted");
        } catch (const ApiError& error) {
            QCOMPARE(error.code, apicode::kTimeout);
        }
        const qint64 ms = clock.elapsed();
        qInfo("trickling reply given up after %lld ms", ms);
        QVERIFY2(ms >= 3500 && ms < 15000, qPrintable(QString::number(ms)));
        resetLoggerForTests();
    }

    // Damaged local files, one at a time, beside a service that answers well: korvana stays up,
    // refuses the file with a log line naming it and its fault, and (for a damaged session
    // file) says once a minute in the log what the welcome page waits for.
    void damagedLocalFiles_data() {
        QTest::addColumn<QString>("file");      // below the data folder, or "preferences"
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("padding");    // blank lines added after the content
        QTest::addColumn<QStringList>("logged");  // %1: the file's path
        QTest::newRow("key.dat of random bytes")
            << "data/key.dat" << QByteArray("\x93\x01\xffU2FsdGVkX1\x00garbage") << qint64(0)
            << QStringList{"session%1  error: ", "Waiting for the main service: session file %1 unreadable"};
        QTest::newRow("key.dat of 50 MB") << "data/key.dat" << QByteArray() << qint64(50'000'000)
                                          << QStringList{"session%1  error: the file of 50000000 bytes is over the limit of 65536 bytes",
                                                         "Waiting for the main service: session file %1 unreadable"};
        QTest::newRow("config.json truncated") << "config.json" << QByteArray("{\"serviceIp\": \"127.0.0.1\", \"servicePo")
                                               << qint64(0) << QStringList{"load user pre-defined model %1 error: "};
        QTest::newRow("config.json of wrong types")
            << "config.json" << QByteArray(R"({"servicePort": "8427", "textBoardSize": 1})") << qint64(0)
            << QStringList{"load user pre-defined model %1 error: "};
        QTest::newRow("config.json of 60 MB") << "config.json" << QByteArray() << qint64(60'000'000)
                                              << QStringList{"load user pre-defined model %1 error: the file of 60000000 bytes is "
                                                             "over the limit of 4194304 bytes"};
        QTest::newRow("preferences of 20 MB") << "preferences" << QByteArray("[General]\n") << qint64(20'000'000)
                                              << QStringList{"preferences file %1 of 20000010 bytes is over the limit of "
                                                             "16777216 bytes: set aside as %1.refused"};
        QByteArray random(4096, 0);
        QRandomGenerator generator(7);
        for (char& c : random) c = char(generator.generate());
        QTest::newRow("preferences of random bytes")
            << "preferences" << random << qint64(0)
            << QStringList{"preferences file %1 "};  // cannot be parsed, or holds entries never written
        QTest::newRow("preferences of wrong types")
            << "preferences" << QByteArray("[General]\nsession=1, 2\nsetting=@Variant(\\0\\0\\0\\x7f)\n") << qint64(0)
            << QStringList{"stored value session in %1 is no text but QStringList: dropped"};
    }
    void damagedLocalFiles() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(qint64, padding);
        QFETCH(QStringList, logged);
        QTemporaryDir data;
        PeerProcess peer(data.path());
        QVERIFY(peer.start());
        peer.writeClientConfig(data.path());
        const QString path = file == u"preferences" ? data.filePath(QStringLiteral("xdg-config/Korvana/korvana.conf"))
                                                    : data.filePath(file);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(content);
        if (padding > 0) damaged.write(QByteArray(padding, '\n'));
        damaged.close();

        Korvana korvana(data.path());
        QVERIFY(korvana.started());
        for (const QString& line : logged)
            QVERIFY2(korvana.waitForLog(line.arg(path), 30000), qPrintable(line.arg(path) + u'\n' + korvana.log().right(3000)));
        korvana.stayUp(1000);
        QVERIFY(korvana.running());
        qInfo("peak resident size %lld kB", korvana.peakKb);
        QVERIFY2(korvana.peakKb < kPeakLimitKb, qPrintable(QString::number(korvana.peakKb)));
        // A session file refused once is not read again until it changes: one error line.
        if (file == u"data/key.dat") QCOMPARE(korvana.log().count(QStringLiteral("session") + path + QStringLiteral("  error: ")), 1);
    }

    // What the user sees of it: a start-up configuration reply that trickles keeps the loading
    // view only until the call's deadline; the welcome page then asks for the service while its
    // snapshots come under a bad seal, and the sign-up page opens once one is applied.
    void theUserSeesTheFailureThenTheRecovery() {
        QTemporaryDir data;
        PeerProcess peer(data.path());
        QVERIFY(peer.start());
        peer.writeClientConfig(data.path());
        peer.control("POST", QStringLiteral("/_control/faults"),
                     Json{{"path", "/config"}, {"count", 1}, {"hostile", {{"mode", "trickle"}, {"intervalMs", 300}}}});
        peer.control("POST", QStringLiteral("/_control/faults"),
                     Json{{"path", "/config"}, {"count", 4}, {"status", 200},
                          {"body", {{"version", "9"}, {"data", "U2FsdGVkX19ub3RhcmVhbHNlYWw="}}}});
        const QString previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(data.path()));  // the data folder is the working directory
        std::unique_ptr<RootApp> root;
        const auto restore = qScopeGuard([&] {
            root.reset();
            QDir::setCurrent(previousFolder);
            resetLoggerForTests();
        });
        resetAppGlobalsForTests();
        appDefaults.set(new AppDefaults);
        root = std::make_unique<RootApp>(applicationRootSetup());
        root->resize(1600, 900);
        root->show();
        QElapsedTimer clock;
        clock.start();

        // Trickling: the loading view, then the failure the user can act on.
        QTest::qWait(5000);
        QVERIFY(!root->ready());
        QTRY_VERIFY_WITH_TIMEOUT(root->ready(), ApiRequest::kDeadlineFactor * ApiRequest::kDefaultTimeoutSeconds * 1000 + 30000);
        qInfo("loading view left after %lld ms", clock.elapsed());
        const auto page = [&] { return root->gateView()->currentPage(); };
        QTRY_COMPARE_WITH_TIMEOUT(page(), std::optional<GatePage>(GatePage::Welcome), 5000);
        auto* instruction = root->gateView()->currentPageWidget()->findChild<QLabel*>(QStringLiteral("welcomeInstruction"));
        QVERIFY(instruction);
        QVERIFY(instruction->isVisible());
        QCOMPARE(instruction->text(), QStringLiteral("Please start the service to use the application."));
        // The log says what the page waits for.
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logFolderText(data.filePath(QStringLiteral("logs")))
                                     .contains(QStringLiteral("Waiting for the main service: configuration not loaded")),
                                 10000);

        // Bad seals count as no reload; the first snapshot applied opens the sign-up page.
        QTRY_COMPARE_WITH_TIMEOUT(page(), std::optional<GatePage>(GatePage::SignUp), 30000);
        QCOMPARE(peer.control("GET", QStringLiteral("/_control/state"))["faults"].size(), std::size_t(0));
    }
};

KORVANA_TEST(HostilePeerTest)
#include "HostilePeerTest.moc"
