// The back-end client against the peer of both services: signing, sealing, session checks,
// failures and their toast texts, the gateway's 412 resynchronisation, the per-call time-out and
// what the request log holds.

#include "core/app/Crypto.h"
#include "core/app/Json.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "core/service/ServerClock.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ClientSetup.h"
#include "tests/support/LogFolder.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QDateTime>
#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "BuildSecrets.h"

using testsupport::awaitTask;

namespace {
// Runs the call and returns its ApiError; fails the test when the call succeeds.
ApiError failureOf(QCoro::Task<ApiResult> call) {
    try {
        const ApiResult result = awaitTask(std::move(call));
        // Thrown inside the try block, yet it is no ApiError, so the handler below lets it pass
        // and it ends the test with the unexpected result in its message.
        throw std::runtime_error("expected a failure, got " + result.toString().toStdString());
    } catch (const ApiError& error) {
        return error;
    }
}

// Picks the service first, because both services have paths such as /config/setting. The peer's
// order is kept, so in the retry tests index 0 is the refused request and index 1 its repeat. A
// path that was not requested gives an empty array.
Json requestsTo(PeerProcess& peer, const QString& service, const QString& path) {
    Json out = Json::array();
    for (const Json& entry : peer.requests(service))
        if (entry["path"] == path.toStdString()) out.push_back(entry);
    return out;
}

// The peer lists the values of a query key as an array, and the first one counts. An empty array
// gives an empty string, which toLongLong() turns into 0, far outside the margins of the timestamp
// checks.
QString firstQueryValue(const Json& entry, const char* key) {
    const auto& values = entry["query"][key];
    return values.empty() ? QString() : values[0].get<QString>();
}
}  // namespace

// Each test talks to a newly started peer by two routes: calls through the client under test, and
// control requests under /_control that set faults, move the gateway's clock, renew or remove
// session files and clear the request list. Clearing that list after the preparing calls is what
// lets a test count requests exactly.
class BackendClientTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;

private Q_SLOTS:
    void init() {
        // m_dir lasts as long as the test object, so a subfolder named after the test function
        // keeps session files apart between tests. The rows of a data-driven test share one
        // folder, as init() runs again for each row under the same function name.
        const QString folder = m_dir.path() + u'/' + QString::fromLatin1(QTest::currentTestFunction());
        QDir().mkpath(folder);
        m_peer = testsupport::startPeerClient(folder);
        QVERIFY(m_peer);
        // The language is process-wide and serviceDownGivesConnectionError changes it, so without
        // this line its last row would decide the texts that later tests see.
        setCurrentLanguage(KVLocalizations());
    }
    void cleanup() {
        m_peer.reset();  // stops the peer
        // Also covers a test that returned early on a failed check, before reaching its own logger
        // reset.
        resetLoggerForTests();
    }

    void signedQueryAndSealedBodyAreAccepted() {
        const ApiResult fetched = awaitTask(callMainService(std::make_unique<ConfigFetchRequest>()));
        QCOMPARE(fetched.code, 200);
        QCOMPARE(replyText(replyObject(fetched), "version"), QStringLiteral("1"));

        // The title mixes accented Latin and Chinese characters, so the comparison with the opened
        // payload below also shows that text outside ASCII comes through sealing unchanged.
        const ApiResult saved =
            awaitTask(callMainService(std::make_unique<TitleSettingUpdateRequest>(Json{{"title", "Nhà máy 電表"}})));
        QCOMPARE(replyText(replyObject(saved), "version"), QStringLiteral("2"));
        const ApiResult remote =
            awaitTask(callGateway(std::make_unique<RemoteSettingSaveRequest>(Json{{"host", "a.example"}, {"localPort", 8080}, {"ssl", nullptr}})));
        QCOMPARE(remote.code, 200);

        const Json config = requestsTo(*m_peer, QStringLiteral("main"), QStringLiteral("/config"))[0];
        QCOMPARE(config["signatureOk"], Json(true));
        // A plus left unescaped in a query is commonly decoded as a space, which would give "0.7.0
        // 2" here.
        QCOMPARE(firstQueryValue(config, "version"), QStringLiteral("0.7.0+2"));  // the "+" survives encoding
        const Json setting = requestsTo(*m_peer, QStringLiteral("main"), QStringLiteral("/config/setting"))[0];
        QCOMPARE(setting["sealOk"], Json(true));
        QCOMPARE(setting["payload"]["title"].get<QString>(), QStringLiteral("Nhà máy 電表"));
        const Json gateway = requestsTo(*m_peer, QStringLiteral("gateway"), QStringLiteral("/config/setting"))[0];
        QCOMPARE(gateway["signatureOk"], Json(true));
        QCOMPARE(gateway["sealOk"], Json(true));
        // Asks the peer for its stored setting, which shows that the sealed body was not just
        // accepted but also opened and kept.
        QCOMPARE(m_peer->control("GET", QStringLiteral("/_control/remote"))["data"]["setting"]["host"], Json("a.example"));
    }

    // Keys of another installation sign and seal under the wrong key: the peer refuses both.
    void foreignKeysAreRefused() {
        QTemporaryDir other;
        // Started only so that it writes session files with keys of its own. It is declared after
        // its folder, so it is destroyed before the folder is removed.
        PeerProcess foreign(other.path());
        QVERIFY(foreign.start());
        m_peer->writeClientConfig(other.path());  // our peer's ports, the other peer's keys
        testsupport::installClientFor(other.path());
        QCOMPARE(failureOf(callMainService(std::make_unique<ConfigFetchRequest>())).code, 401);
        const ApiError sealed =
            failureOf(callMainService(std::make_unique<DevicesUpdateRequest>(Json::array())));
        QCOMPARE(sealed.code, 401);
        // The version is still 1, while an accepted change raises it to 2 as in
        // signedQueryAndSealedBodyAreAccepted, so the refused update altered nothing.
        QCOMPARE(m_peer->control("GET", QStringLiteral("/_control/config"))["version"], Json("1"));
    }

    // Both services restart and write new session files while the client runs: the first call to
    // each is refused (signed with the old keys), the file is read again and the call goes
    // through once more, sealed and signed with the new session.
    void aRestartedServicesNewSessionIsReadWhenRefused() {
        // These calls make the client read both session files. Without them it would first read
        // the renewed files, and no call would be refused.
        QCOMPARE(awaitTask(callMainService(std::make_unique<ConfigVersionRequest>())).code, 200);
        QCOMPARE(awaitTask(callGateway(std::make_unique<RemoteConfigVersionRequest>())).code, 200);
        for (const char* service : {"main", "gateway"})
            m_peer->control("POST", QStringLiteral("/_control/session"), Json{{"service", service}, {"action", "renew"}});
        // Drops the preparing calls from the list, so that each path checked below holds just the
        // refused request and its repeat.
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));

        const ApiResult saved =
            awaitTask(callMainService(std::make_unique<TitleSettingUpdateRequest>(Json{{"title", "After restart"}})));
        QCOMPARE(saved.code, 200);
        QCOMPARE(awaitTask(callGateway(std::make_unique<RemoteConfigVersionRequest>())).code, 200);

        const Json main = requestsTo(*m_peer, QStringLiteral("main"), QStringLiteral("/config/setting"));
        QCOMPARE(main.size(), size_t(2));
        QCOMPARE(main[0]["status"], Json(401));
        QCOMPARE(main[1]["status"], Json(200));
        // The repeat has to be sealed anew with the renewed session. Sending the first body again
        // would leave it sealed under the old one.
        QCOMPARE(main[1]["sealOk"], Json(true));
        const Json gateway = requestsTo(*m_peer, QStringLiteral("gateway"), QStringLiteral("/config/version"));
        QCOMPARE(gateway.size(), size_t(2));
        QCOMPARE(gateway[0]["status"], Json(401));
        QCOMPARE(gateway[1]["status"], Json(200));
        QCOMPARE(m_peer->control("GET", QStringLiteral("/_control/config"))["data"]["setting"]["title"], Json("After restart"));
    }

    // A refusal while the session file is unchanged is the call's failure: sent once, no retry.
    void aRefusalWithTheSameSessionFileIsNotRetried() {
        // Loads the session first, so the refusal below meets a client that already holds what the
        // file contains, and reading the file again brings nothing new.
        QCOMPARE(awaitTask(callMainService(std::make_unique<ConfigVersionRequest>())).code, 200);
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", "/config/version"}, {"status", 401}, {"body", {{"message", "invalid signature"}}}});
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
        QCOMPARE(failureOf(callMainService(std::make_unique<ConfigVersionRequest>())).code, 401);
        QCOMPARE(m_peer->requests(QStringLiteral("main")).size(), size_t(1));
    }

    void missingSessionFileFailsBeforeSending() {
        // The files are removed before the first call. A session read earlier would be kept
        // although its file is gone, and the calls would still be sent.
        m_peer->control("POST", QStringLiteral("/_control/session"), Json{{"service", "main"}, {"action", "remove"}});
        m_peer->control("POST", QStringLiteral("/_control/session"), Json{{"service", "gateway"}, {"action", "remove"}});
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
        const ApiError main = failureOf(callMainService(std::make_unique<ConfigVersionRequest>()));
        // 1009 comes from the client itself, as the empty request list below proves that no
        // service was reached.
        QCOMPARE(main.code, 1009);
        QVERIFY(!main.error);
        QCOMPARE(failureOf(callGateway(std::make_unique<RemoteConfigVersionRequest>())).code, 1009);
        QCOMPARE(m_peer->requests().size(), size_t(0));

        // Once the service writes its file, the next call reads it and goes through.
        m_peer->control("POST", QStringLiteral("/_control/session"), Json{{"service", "main"}});
        QCOMPARE(awaitTask(callMainService(std::make_unique<ConfigVersionRequest>())).code, 200);
    }

    void serviceDownGivesConnectionError_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("en") << int(KVLocalizations::Kind::En)
                            << "Missing connection to service.\nPlease restart service and try again.";
        QTest::newRow("vi") << int(KVLocalizations::Kind::Vi)
                            << "Mất kết nối tới dịch vụ.\nVui lòng khởi động lại dịch vụ và thử lại.";
        QTest::newRow("zh_Hant") << int(KVLocalizations::Kind::ZhHant) << "無法連線到服務。\n請重新啟動服務後再試一次。";
    }
    void serviceDownGivesConnectionError() {
        QFETCH(int, language);
        QFETCH(QString, message);
        // Stopped only after init() has set up the client, so the session file is there and the
        // call fails on the connection with 502, not on a missing session with 1009.
        m_peer->stop();
        setCurrentLanguage(KVLocalizations(static_cast<KVLocalizations::Kind>(language)));
        const ApiError error = failureOf(callMainService(std::make_unique<ConfigVersionRequest>()));
        QCOMPARE(error.code, 502);
        // The toast text is the code, " | " and the message in the current language, so the
        // English row starts with "502 | Missing connection to service."
        QCOMPARE(describeError(currentLanguage(), error), QStringLiteral("502 | ") + message);
    }

    void serverErrorKeepsItsBody() {
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"service", "main"}, {"path", "/config"}, {"status", 500}, {"body", {{"message", "disk full"}}}});
        const ApiError error = failureOf(callMainService(std::make_unique<ConfigFetchRequest>()));
        QCOMPARE(error.code, 500);
        // The parsed reply body stays in the error's data, and describeError() then shows it as
        // compact JSON after the code instead of a translated message.
        QCOMPARE(error.data, std::optional<Json>(Json{{"message", "disk full"}}));
        QCOMPARE(describeError(currentLanguage(), error), QStringLiteral(R"(500 | {"message":"disk full"})"));
        QCOMPARE(restfulCodeFromStatus(error.code), RestfulCode::internalServerError);
    }

    // A reply that is not JSON fails a call that reads its reply (1010) and is fine for one whose
    // reply is not used.
    void plainTextSuccessReply() {
        // A template without a path: the test adds the path of the read call, then changes it to
        // that of the write call, so both get the same plain "OK" reply.
        const Json okText{{"service", "main"}, {"status", 200}, {"text", "OK"}};
        Json rule = okText;
        rule["path"] = "/value/read";
        m_peer->control("POST", QStringLiteral("/_control/faults"), rule);
        QCOMPARE(failureOf(callMainService(std::make_unique<ValueReadRequest>(1, QStringList{"kWh"}, 1))).code, 1010);
        rule["path"] = "/value/write";
        m_peer->control("POST", QStringLiteral("/_control/faults"), rule);
        const ApiResult written = awaitTask(callMainService(std::make_unique<ValueWriteRequest>(1, QStringLiteral("kWh"), 5)));
        QCOMPARE(written.code, 200);
        // Text that is not JSON is kept as a JSON string, so the caller still gets "OK" instead of
        // losing the reply.
        QCOMPARE(written.data, std::optional<Json>(Json("OK")));
    }

    void slowReplyTimesOut() {
        m_peer->control("POST", QStringLiteral("/_control/faults"), Json{{"service", "main"}, {"path", "/value/read"}, {"delayMs", 2500}});
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        const ApiError error = failureOf(callMainService(std::make_unique<ValueReadRequest>(1, QStringList{"kWh"}, 1)));
        QCOMPARE(error.code, 504);
        QCOMPARE(*error.error, QStringLiteral("Connection timeout"));
        // The peer holds its reply back for 2500 ms, so returning in under 2400 ms shows that the
        // client gave up by itself and did not wait for the late answer.
        QVERIFY(QDateTime::currentMSecsSinceEpoch() - started < 2400);
    }

    // A gateway refusing twice with 412 is asked exactly twice, the second time with a
    // timestamp from a freshly read gateway clock.
    void gatewayPreconditionTwiceFails() {
        QCOMPARE(awaitTask(callGateway(std::make_unique<RemoteConfigVersionRequest>())).code, 200);  // synchronises
        // Two hours, or 7,200,000 ms: far more than the 10,000 ms margins below, so a timestamp
        // from the old synchronisation cannot pass for one from the new.
        const qint64 shift = 2 * 3600 * 1000;
        m_peer->control("POST", QStringLiteral("/_control/gateway-clock"), Json{{"offsetMs", shift}});
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
        // A count of 2 covers the first attempt and its repeat. With 1 the repeat would go through
        // and the call would succeed.
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"service", "gateway"}, {"path", "/config/version"}, {"status", 412}, {"count", 2}});

        QCOMPARE(failureOf(callGateway(std::make_unique<RemoteConfigVersionRequest>())).code, 412);
        const Json log = m_peer->requests(QStringLiteral("gateway"));
        QStringList paths;
        for (const Json& entry : log) paths << entry["path"].get<QString>();
        // The clock is read between the two attempts and not before the first, so a synchronised
        // client pays for the extra request only after a refusal.
        QCOMPARE(paths, (QStringList{"/config/version", "/public/time", "/config/version"}));
        const qint64 local = QDateTime::currentMSecsSinceEpoch();
        const qint64 first = firstQueryValue(log[0], "timestamp").toLongLong();
        const qint64 second = firstQueryValue(log[2], "timestamp").toLongLong();
        QVERIFY(qAbs(local - first) < 10000);               // the old synchronisation
        QVERIFY(qAbs(local + shift - second) < 10000);      // the fresh one
    }

    // A real stale timestamp: the gateway's clock moved; one resynchronised retry succeeds.
    void gatewayStaleTimestampIsResynchronised() {
        QCOMPARE(awaitTask(callGateway(std::make_unique<RemoteConfigVersionRequest>())).code, 200);
        // The clock jumps by 600,000 ms while only 60,000 ms are tolerated, so a timestamp from
        // the earlier synchronisation is refused by the gateway's own check, without a fault rule.
        m_peer->control("POST", QStringLiteral("/_control/gateway-clock"), Json{{"offsetMs", 600000}, {"toleranceMs", 60000}});
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
        QCOMPARE(awaitTask(callGateway(std::make_unique<RemoteConfigFetchRequest>())).code, 200);
        const Json log = m_peer->requests(QStringLiteral("gateway"));
        // Three entries: the refused fetch, one request in between and the repeated fetch. A
        // second refusal or a further attempt would change the count or the last status.
        QCOMPARE(log.size(), size_t(3));
        QCOMPARE(log[0]["status"], Json(412));
        QCOMPARE(log[2]["status"], Json(200));
    }

    // Neither the private keys nor the session secrets ever reach the log, on success or failure.
    void requestLogHoldsNoSecrets() {
        QTemporaryDir logs;
        initLogger(logs.path());
        awaitTask(callMainService(std::make_unique<TitleSettingUpdateRequest>(Json{{"title", "x"}})));
        // No such user exists, which puts a failed gateway call in the log beside the successful
        // main call above and the failed one below.
        QCOMPARE(failureOf(callGateway(std::make_unique<RemoteUserResetRequest>(QStringLiteral("nobody")))).code, 404);
        m_peer->control("POST", QStringLiteral("/_control/faults"), Json{{"service", "main"}, {"path", "/config/device"}, {"status", 500}});
        failureOf(callMainService(std::make_unique<DevicesUpdateRequest>(Json::array())));
        // Ends logging before the folder is read, so the text searched below is complete.
        resetLoggerForTests();

        const QString logText = testsupport::logFolderText(logs.path());
        // These two checks show that requests and errors really were logged. On an empty log the
        // searches for secrets below would pass without proving anything.
        QVERIFY(logText.contains(QStringLiteral("/config/setting")));
        QVERIFY(logText.contains(QStringLiteral("*** Error ***")));
        for (const auto& [file, passphrase] : {std::pair{"key.dat", buildsecrets::kMainSessionPassphrase},
                                               std::pair{"gateway_key.dat", buildsecrets::kGatewaySessionPassphrase}}) {
            QFile f(m_peer->dataFolder() + QStringLiteral("/data/") + QLatin1String(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The secrets searched for are the ones this run used, taken from the peer's own
            // session files by decrypting them with each service's passphrase.
            const Json session = parseJson(aesDecryptSalted(QString::fromLatin1(f.readAll()), QString::fromLatin1(passphrase)));
            const QString privateKey = session["keyPair"]["privateKey"].get<QString>();
            const QString secret = session["session"].get<QString>();
            // Leaves off the first two characters, so the key is found whether it was logged with
            // them or without: for "exA1" the search is for "A1".
            QVERIFY(!logText.contains(privateKey.mid(2)));
            QVERIFY(!logText.contains(secret));
            QVERIFY(!logText.contains(QString::fromLatin1(passphrase)));
        }
    }
};

KORVANA_TEST(BackendClientTest)
#include "BackendClientTest.moc"
