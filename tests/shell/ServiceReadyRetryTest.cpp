/*
 * Drives a retry loop with fake callbacks through a socket that is down, a reload that fails and a
 * reload that succeeds, then checks how the wait is logged and worded. The callbacks capture the
 * test's locals by reference, so a test steers the loop by flipping a flag and polling counters
 * while the event loop runs. The wording test works on a real session file in a temporary folder,
 * and the last test covers the parsing of locale tags.
 */
#include "core/app/Crypto.h"
#include "core/service/ApiError.h"
#include "shell/LocaleTag.h"
#include "shell/ServiceHooks.h"
#include "shell/ServiceReadyRetry.h"
#include "tests/core/app/LogCapture.h"
#include "tests/support/ClientSetup.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace {
// The failure is thrown after the wait, so it reaches the caller through the awaited task and not
// from the call itself. Both arguments are copied into the coroutine, so changing the caller's
// flag later does not alter a reload already under way.
QCoro::Task<> fakeReload(int delayMs, bool fail) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    if (fail) throw std::runtime_error("reload failed");
}
}  // namespace

class ServiceReadyRetryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() {
        destroyGlobalForTests(appDefaults);
        destroyGlobalForTests(appConfigHolder);
        destroyGlobalForTests(mainSessionFile);
        destroyGlobalForTests(gatewaySessionFile);
    }

    void retriesUntilConnectedAndReloaded() {
        bool connected = false;
        bool failReload = true;
        int reloads = 0;
        int ready = 0;
        // In order: is the socket up, start a reload, report success; the last two callbacks stay
        // empty. The counters are declared before the retry object and so outlive it.
        ServiceReadyRetry retry({[&] { return connected; },
                                 [&] {
                                     ++reloads;
                                     return fakeReload(1, failReload);
                                 },
                                 [&] { ++ready; },
                                 {}, {}},
                                nullptr, 5);
        QTRY_VERIFY(retry.attemptsStarted() >= 3);
        QCOMPARE(reloads, 0);  // no reload while the socket is down
        connected = true;
        QTRY_VERIFY(reloads >= 2);  // a failing reload is simply tried again
        QCOMPARE(ready, 0);
        // Read when the next reload starts: one already waiting still fails with the old value.
        failReload = false;
        QTRY_COMPARE(ready, 1);
        QVERIFY(retry.finished());
        // 40 ms is about eight of the 5 ms intervals, so a loop still running would raise the
        // count.
        const int attempts = retry.attemptsStarted();
        QTest::qWait(40);
        QCOMPARE(retry.attemptsStarted(), attempts);  // no attempt after success
        QCOMPARE(ready, 1);
    }

    void stopsWhenThePageIsGone() {
        int ready = 0;
        int reloads = 0;
        auto* retry = new ServiceReadyRetry({[] { return true; },
                                             [&] {
                                                 ++reloads;
                                                 return fakeReload(200, false);
                                             },
                                             [&] { ++ready; },
                                             {}, {}},
                                            nullptr, 5);
        // The counter rises before the 200 ms sleep begins, so the delete below lands inside the
        // reload.
        QTRY_COMPARE_WITH_TIMEOUT(reloads, 1, 2000);
        delete retry;  // gone while the reload is in flight
        // Longer than the 200 ms reload, so it ends within this wait; ready would become 1 if
        // success were still reported.
        QTest::qWait(250);
        QCOMPARE(ready, 0);
        QCOMPARE(reloads, 1);
    }

    // What the attempts wait for reaches the log: at the first failed attempt, then once per log
    // interval however many attempts fail in between; the reason is asked with the reload's
    // failure, or with none while the socket is down.
    void logsWhatItWaitsForOnceAnInterval() {
        LogCapture log;
        bool connected = false;
        QStringList asked;
        // Records each question as well as answering it; a null failure stands for the socket
        // being down.
        const auto reason = [&](std::exception_ptr failure) {
            QString text = QStringLiteral("socket down");
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& e) {
                    text = QString::fromUtf8(e.what());
                }
            }
            asked.append(text);
            return text;
        };
        {
            // Ten failed attempts, 2 ms apart, fall well inside one log interval of an hour, so a
            // single line is expected.
            ServiceReadyRetry slow({[&] { return connected; }, [] { return fakeReload(1, true); }, {}, reason, {}}, nullptr,
                                   2, 3'600'000);
            QTRY_VERIFY(slow.attemptsStarted() >= 10);
        }
        QCOMPARE(log.text().count(QStringLiteral("Waiting for the main service: socket down\n")), 1);
        connected = true;
        {
            ServiceReadyRetry every({[&] { return connected; }, [] { return fakeReload(1, true); }, {}, reason, {}}, nullptr, 2, 0);
            QTRY_VERIFY(log.text().count(QStringLiteral("Waiting for the main service: reload failed\n")) >= 3);
        }
        // Ten or more failures but one question: the reason is worked out only when a line is due.
        QCOMPARE(asked.count(QStringLiteral("socket down")), 1);
        // A reload still under way when its owner went ends on its own and leaves nothing behind.
        QTest::qWait(20);
    }

    // The reasons in words: the session file first, then the socket, then the reload's failure.
    void namesWhatTheServiceWaitsFor_data() {
        QTest::addColumn<QString>("sessionJson");  // empty: no session file
        QTest::addColumn<int>("code");             // 0: socket not connected; -1: a non-API failure
        QTest::addColumn<QString>("reason");
        const QString session = QStringLiteral(R"({"keyPair": null, "session": "s"})");
        // %1 is replaced by the session file's path in the test, since each row gets its own
        // temporary folder.
        QTest::newRow("no session file") << QString() << 0 << "session file %1 not found";
        QTest::newRow("damaged session file") << QStringLiteral("garbage") << 0 << "session file %1 unreadable";
        QTest::newRow("socket down") << session << 0 << "service unreachable (socket not connected)";
        QTest::newRow("signature refused") << session << 401 << "signature refused (HTTP 401)";
        QTest::newRow("connection error") << session << 502 << "service unreachable (code 502)";
        QTest::newRow("service error") << session << 500 << "configuration not loaded: ApiError(code: 500, error: boom, data: null)";
        // An exception that is not an ApiError is printed as one with code 1010 and its what()
        // text as the error.
        QTest::newRow("reader failure") << session << -1 << "configuration not loaded: ApiError(code: 1010, error: bad shape, data: null)";
    }
    void namesWhatTheServiceWaitsFor() {
        QFETCH(QString, sessionJson);
        QFETCH(int, code);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        testsupport::installClientFor(dir.path());
        const QString path = dir.filePath(QStringLiteral("data/key.dat"));
        // With no JSON even the data folder is left out. Otherwise the file object closes at the
        // end of this block, which flushes the bytes before load() reads them.
        if (!sessionJson.isEmpty()) {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The damaged row is written raw; the others are encrypted with the main session
            // passphrase, as load() expects.
            file.write(sessionJson == u"garbage" ? QByteArray("garbage")
                                                 : aesEncryptSalted(sessionJson, QString::fromLatin1(buildsecrets::kMainSessionPassphrase))
                                                       .toLatin1());
        }
        mainSessionFile->load();
        std::exception_ptr failure;
        if (code > 0) failure = std::make_exception_ptr(ApiError(code, QStringLiteral("boom")));
        if (code < 0) failure = std::make_exception_ptr(std::runtime_error("bad shape"));
        QCOMPARE(mainServiceWaitReason(failure), reason.contains(u'%') ? reason.arg(path) : reason);
    }

    void parsesLocaleTags_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("menuLabel");
        QTest::newRow("en") << "en" << true << "en" << "" << "" << "ENG";
        // The label is not just the code in capitals: vi gives VN and en gives ENG, while pt_BR
        // and zh_Hans_CN get their language in upper case.
        QTest::newRow("vi") << "vi" << true << "vi" << "" << "" << "VN";
        QTest::newRow("zh_Hant") << "zh_Hant" << true << "zh" << "Hant" << "" << "繁體中文";
        // A second part is sorted by its form: BR lands in country, Hant above in script.
        QTest::newRow("country") << "pt_BR" << true << "pt" << "" << "BR" << "PT";
        QTest::newRow("three parts") << "zh_Hans_CN" << true << "zh" << "Hans" << "CN" << "ZH";
        // Four parts give no tag, and the label is then the code unchanged.
        QTest::newRow("four parts") << "a_b_c_d" << false << "" << "" << "" << "a_b_c_d";
    }
    void parsesLocaleTags() {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QFETCH(QString, language);
        QFETCH(QString, script);
        QFETCH(QString, country);
        QFETCH(QString, menuLabel);
        const auto tag = parseLocaleTag(code);
        QCOMPARE(tag.has_value(), valid);
        if (tag) {
            QCOMPARE(tag->language, language);
            QCOMPARE(tag->script, script);
            QCOMPARE(tag->country, country);
        }
        QCOMPARE(languageMenuLabel(code), menuLabel);
    }
};

KORVANA_TEST(ServiceReadyRetryTest)
#include "ServiceReadyRetryTest.moc"
