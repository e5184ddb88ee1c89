// The operations of both services against the peer: paged histories, value reads and writes,
// interpolations, serial scan, backups and the remote configuration.

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/Log.h"
#include "core/model/ConfigRepository.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/ApiClient.h"
#include "core/service/ApiError.h"
#include "core/service/BackendOperations.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/LogFolder.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using testsupport::awaitTask;

namespace {
// Runs the client's backend calls against a peer process and checks both ends: what each awaited
// task returns and what the peer received. A test first shapes the peer through its /_control
// paths (histories, faults, configuration), then runs the call under test, then reads the peer's
// log of requests or writes. Tests about failures also read the client's own log, kept in a folder
// of their own. One peer serves the whole class, and its request log is emptied before each test
// row, so entry 0 is the first request of that row.
constexpr qint64 kStart = 1'700'000'000'000;  // a fixed start keeps the pages deterministic

// Counts the main service's logged requests whose path equals this one exactly. The count covers
// the current test row only, because init() empties the log first.
int pagesAsked(PeerProcess& peer, const QString& path) {
    int pages = 0;
    for (const Json& entry : peer.requests(QStringLiteral("main")))
        if (entry["path"] == path.toStdString()) ++pages;
    return pages;
}
}  // namespace

// init() clears only the request log: the peer's histories and configuration and the global stores
// carry over from test to test. A test that needs a fresh repository replaces the global one
// itself, and a test that changes the peer must leave what later ones rely on, such as the single
// device "Main feeder" that backupRoundTrip() looks up.
class BackendOperationsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the peer never outlives the folder it was
    // started in.
    std::unique_ptr<PeerProcess> m_peer;

    // Gives the peer count records of one kind, the first at start and each next one step
    // milliseconds later. A step of 0 puts them all at one moment, which the alarm test uses to
    // keep the paging window from moving.
    void setHistory(const char* kind, int count, qint64 step, qint64 start = kStart) {
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", kind}, {"count", count}, {"start", start}, {"step", step}});
    }

private Q_SLOTS:
    // A failed check here makes Qt Test skip every test of the class, so the tests use m_peer
    // without checking it again. The remote store is a global that may be filled already, hence
    // the isSet() guard.
    void initTestCase() {
        m_peer = testsupport::startPeerClient(m_dir.path());
        QVERIFY(m_peer);
        if (!remoteConfigStore.isSet()) remoteConfigStore.set(new RemoteConfigStore);
    }
    // Runs before every data row, not just every test function, so page counts start from zero for
    // each row.
    void init() { m_peer->control("DELETE", QStringLiteral("/_control/requests")); }
    void cleanupTestCase() { m_peer.reset(); }

    // The boundary record comes again on the next page and is dropped; the count is exact.
    void valueHistoryPages_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pages");
        // A full page cannot show that the history has ended: after 2000 records a second request
        // is needed, and it brings only the boundary record again.
        QTest::newRow("exactly one page") << 2000 << 2;
        // A page with fewer than 2000 records ends the read at once.
        QTest::newRow("one short of a page") << 1999 << 1;
        // The repeated boundary record costs one place on each later page: 2000, then 1999 new
        // ones (3999), then the last 501.
        QTest::newRow("three pages") << 4500 << 3;
    }
    void valueHistoryPages() {
        QFETCH(int, count);
        QFETCH(int, pages);
        setHistory("value", count, 60000);
        // No end time is given, so the read has to find the end of the history from the pages
        // themselves.
        const QList<LiveValueRecord> records =
            awaitTask(fetchValueHistory(7, kStart, QStringList{"kWh", "V"}, std::nullopt));
        QCOMPARE(records.size(), qsizetype(count));
        QCOMPARE(pagesAsked(*m_peer, QStringLiteral("/value/list")), pages);
        QCOMPARE(records.first().time, kStart);
        QCOMPARE(records.last().time, kStart + (count - 1) * 60000LL);
        QCOMPARE(records.first().deviceId, qint64(7));
        QVERIFY(records.first().valueOf(QStringLiteral("V")).has_value());
        // The strict comparison covers the seams between pages: a boundary record kept twice would
        // give two equal times.
        for (qsizetype i = 1; i < records.size(); ++i) QVERIFY(records[i - 1].time < records[i].time);
    }

    void valueHistoryNeedsABound() {
        // With neither a start nor an end the call throws before anything is sent, which the page
        // count of 0 below confirms.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 awaitTask(fetchValueHistory(1, std::nullopt, QStringList{"kWh"}, std::nullopt)));
        QCOMPARE(pagesAsked(*m_peer, QStringLiteral("/value/list")), 0);
        ParamItem item;
        item.deviceId = 1;
        item.param = QStringLiteral("kWh");
        // A board history without times is refused too when it has no time mode. With
        // TimeMode::hour, as below, the same call is accepted without times.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, awaitTask(fetchBoardHistory(item, std::nullopt, std::nullopt, std::nullopt)));
        setHistory("aggregated", 10, 3600000);
        const BoardHistory hours = awaitTask(fetchBoardHistory(item, std::nullopt, TimeMode::hour, std::nullopt));
        // The time mode decides which alternative the result holds. std::get throws if it is not
        // the aggregated list, so this line checks the kind as well as the size.
        QCOMPARE(std::get<QList<AggregatedValueRecord>>(hours).size(), qsizetype(10));
    }

    // Aggregated records carry packed time keys; paging moves the window by the steps' start
    // times, so a long aggregated history comes back whole.
    void aggregatedHistoryPagesByStepStart() {
        // At 2000 records a page, 4100 hours take three requests: 2000, then 1999 new ones, then
        // 101.
        setHistory("aggregated", 4100, 3600000);
        const QList<AggregatedValueRecord> hours =
            awaitTask(fetchAggregatedHistory(3, kStart, TimeMode::hour, QStringList{"kWh"}, std::nullopt));
        QCOMPARE(hours.size(), qsizetype(4100));
        QCOMPARE(pagesAsked(*m_peer, QStringLiteral("/value/list")), 3);
        // kStart lies 800 s past a full UTC hour (1,700,000,000 mod 3600), so an hourly record
        // starts earlier than the moment it was generated from. The check below therefore accepts
        // any start less than one hour before lastStep.
        const qint64 lastStep = kStart + 4099LL * 3600000;  // its record starts at the beginning of that hour
        QVERIFY(hours.last().epochMillis() <= lastStep && hours.last().epochMillis() > lastStep - 3600000);
        const Json first = m_peer->requests(QStringLiteral("main"))[0];
        // The peer logs each query key with a list of its values, since a key may be repeated;
        // hence the [0] even for a single value.
        QCOMPARE(first["query"]["mode"][0], Json("hour"));
    }

    void monitorHistoryUsesLargePages() {
        // The last record lies at kStart + 20,499,000 ms, inside the end asked for below. The
        // first page takes 20000 records and the second brings the other 500 after the repeated
        // boundary record.
        setHistory("monitor", 20500, 1000);
        const QList<LiveValueRecord> records =
            awaitTask(fetchMonitorHistory(2, kStart, QStringList{"kWh"}, kStart + 30'000'000));
        QCOMPARE(records.size(), qsizetype(20500));
        QCOMPARE(pagesAsked(*m_peer, QStringLiteral("/monitor/value/list")), 2);
        // Query values are logged as text, so the limit is compared with a string and not with a
        // number.
        QCOMPARE(m_peer->requests(QStringLiteral("main"))[0]["query"]["limit"][0], Json("20000"));
    }

    // Alarms raised at one moment fill a whole page without moving the window: the read stops
    // after the first page that brings nothing new instead of asking for ever.
    void alarmsAtOneMomentStop() {
        setHistory("connection", 2500, 0);
        const QList<ConnectionAlarm> alarms = awaitTask(fetchConnectionAlarms({4, 5}, std::nullopt, kStart + 1000));
        // Of the 2500 alarms only the first 2000 are returned: the second request starts at the
        // same moment and gets the same page again.
        QCOMPARE(alarms.size(), qsizetype(2000));
        QCOMPARE(pagesAsked(*m_peer, QStringLiteral("/alarm/connection")), 2);
        const Json query = m_peer->requests(QStringLiteral("main"))[0]["query"];
        QCOMPARE(query["order"][0], Json("desc"));
        // Several devices go out as one repeated key, in the order given.
        QCOMPARE(query["deviceId"], (Json{"4", "5"}));
        QVERIFY(!query.contains("signature"));
    }

    void alarmHistoriesOfEachKind() {
        setHistory("active", 30, 1000);
        const QList<ActiveAlarm> active = awaitTask(fetchActiveAlarms(kStart, std::nullopt));
        QCOMPARE(active.size(), qsizetype(30));
        int connections = 0;
        // The list mixes alarm kinds in a variant. Thirty alarms of three kinds in turn make ten
        // of each.
        for (const ActiveAlarm& alarm : active) connections += std::holds_alternative<ConnectionAlarm>(alarm) ? 1 : 0;
        QCOMPARE(connections, 10);  // the peer raises the three kinds in turn
        QCOMPARE(activeAlarmKey(active.first()), QStringLiteral("U\nu30"));  // newest first

        setHistory("range", 5, 1000);
        RangeAlarmConfig range;
        range.id = QStringLiteral("rule-1");
        range.deviceId = 9;
        range.param = QStringLiteral("V");
        // Range and usage alarms are asked for by rule, and each record comes back tied to the
        // rule's id and device. Both times may be left out here, unlike in fetchValueHistory().
        const QList<RangeAlarm> ranges = awaitTask(fetchRangeAlarms({range}, std::nullopt, std::nullopt));
        QCOMPARE(ranges.size(), qsizetype(5));
        QCOMPARE(ranges.first().configId, QStringLiteral("rule-1"));
        QCOMPARE(ranges.first().deviceId, qint64(9));

        setHistory("usage", 3, 1000);
        UsageAlarmConfig usage;
        usage.id = QStringLiteral("rule-2");
        usage.deviceId = 9;
        usage.param = QStringLiteral("kWh");
        usage.expression = QStringLiteral("Hourly");
        QCOMPARE(awaitTask(fetchUsageAlarms({usage}, std::nullopt, std::nullopt)).size(), qsizetype(3));
    }

    // A page that cannot be read fails its call: the request log holds the whole failed call
    // (request, the reply's text cut to the log's limit, "*** Error ***" and its code), as for
    // any failed reply, and not a successful call followed by a failure nobody logged.
    void unreadablePagesAreLoggedAsFailedCalls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        // 9000 digits and no closing brace: with the bracket added below the reply is 9022 bytes
        // and still not JSON. The checks on cut text at the end of the test run only while
        // kLogTextLimit is smaller than that.
        const QByteArray longRecord = R"({"deviceId":1,"time":)" + QByteArray(9000, '7');
        QTest::newRow("value page cut short") << "value" << QByteArray(R"([{"deviceId":1,"time":17)") << "not JSON";
        QTest::newRow("value page of one long broken record") << "value" << "[" + longRecord << "not JSON";
        QTest::newRow("monitor page that is an object") << "monitor" << QByteArray(R"({"data":[]})") << "not a JSON list";
        // This reply is a well-formed JSON list, so it gets past the parser and fails only when
        // its record is turned into an alarm.
        QTest::newRow("range alarm without its rule") << "range" << QByteArray(R"([{"deviceId":9,"time":5}])") << "";
        QTest::newRow("active alarm page cut short") << "active" << QByteArray("[{") << "not JSON";
    }
    void unreadablePagesAreLoggedAsFailedCalls() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        const QHash<QString, QString> paths{{QStringLiteral("value"), QStringLiteral("/value/list")},
                                            {QStringLiteral("monitor"), QStringLiteral("/monitor/value/list")},
                                            {QStringLiteral("range"), QStringLiteral("/alarm/range")},
                                            {QStringLiteral("active"), QStringLiteral("/alarm/active")}};
        // The status is 200, so the HTTP exchange itself succeeds and the failure can only come
        // from reading the body.
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", paths[kind]}, {"status", 200}, {"text", text.toStdString()}});
        QTemporaryDir logs;
        initLogger(logs.path());
        // The error is kept rather than checked inside the catch block, because a failing QVERIFY
        // returns from the function at once and would leave the logger pointing into the temporary
        // folder.
        std::optional<ApiError> failure;
        try {
            if (kind == QStringLiteral("value")) {
                awaitTask(fetchValueHistory(1, kStart, QStringList{"kWh"}, std::nullopt));
            } else if (kind == QStringLiteral("monitor")) {
                awaitTask(fetchMonitorHistory(1, kStart, QStringList{"kWh"}, std::nullopt));
            } else if (kind == QStringLiteral("range")) {
                RangeAlarmConfig range;
                range.id = QStringLiteral("rule-1");
                range.deviceId = 9;
                range.param = QStringLiteral("V");
                awaitTask(fetchRangeAlarms({range}, std::nullopt, std::nullopt));
            } else {
                awaitTask(fetchActiveAlarms(kStart, std::nullopt));
            }
        } catch (const ApiError& error) {
            failure = error;
        }
        // Must come before the first check, for the same reason, and before the folder is read.
        resetLoggerForTests();
        QVERIFY(failure);
        QCOMPARE(failure->code, apicode::kOther);
        QVERIFY2(failure->error && failure->error->contains(message), qPrintable(failure->toString()));

        const QString logText = testsupport::logFolderText(logs.path());
        // The question mark ties the match to the logged request with its query, not to some other
        // mention of the path.
        const qsizetype request = logText.indexOf(paths[kind] + u'?');
        QVERIFY2(request >= 0, qPrintable(logText));
        const QString entry = logText.mid(request);
        const qsizetype response = entry.indexOf(QStringLiteral("*** Response ***"));
        const qsizetype error = entry.indexOf(QStringLiteral("*** Error ***"));
        QVERIFY2(response > 0 && error > response, qPrintable(entry.left(600)));
        // The search starts at the error heading, so the same words inside the logged reply could
        // not satisfy it.
        const qsizetype code = entry.indexOf(QStringLiteral("\ncode: 1010"), error);
        QVERIFY(code > error);
        // The reason follows the code.
        QVERIFY2(entry.indexOf(QStringLiteral("\nerror: ") + failure->error->left(200), code) > code,
                 qPrintable(entry.mid(error, 600)));
        // The test replies are plain ASCII, so one byte is one character and the cut falls at the
        // same place in both.
        const QString head = QString::fromLatin1(text.left(kLogTextLimit));
        QVERIFY(entry.indexOf(head, response) > response);
        if (text.size() > kLogTextLimit) {
            QVERIFY(entry.contains(QStringLiteral("… (%1 bytes in all)").arg(text.size())));
            // Together with the check on head this fixes the cut exactly: the first kLogTextLimit
            // characters are logged, one more is not.
            QVERIFY(!entry.contains(QString::fromLatin1(text.left(kLogTextLimit + 1))));
        }
        // The failed call is written once, whole: no success summary of it comes before.
        QVERIFY(!logText.left(request).contains(paths[kind] + u'?'));
        QCOMPARE(logText.count(QStringLiteral("*** Error ***")), 1);
    }

    void valueReadTimeout_data() {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        // The sum is time-out × count, plus delay × count in whole seconds, plus 5, and never
        // below 30. Here 15 + 0 (600 ms) + 5 = 20, which is raised to 30.
        QTest::newRow("raised to 30") << 5 << 200 << 3 << 30;
        // 3 × 10 + 10 + 5 = 45, above the minimum and so used as it is.
        QTest::newRow("long device") << 3 << 1000 << 10 << 45;
        QTest::newRow("delay truncated") << 2 << 999 << 20 << 64;  // 40 + 19 + 5
    }
    void valueReadTimeout() {
        QFETCH(int, timeout);
        QFETCH(int, delay);
        QFETCH(int, count);
        QFETCH(int, expected);
        QCOMPARE(valueReadTimeoutSeconds(timeout, delay, count), expected);
    }

    // A value read waits as long as its device needs: the device's time-out and scan delay, else
    // its model's, else 5 s and 0 ms. The time-out is read from the log of a failed read.
    void valueReadTimeoutComesFromTheDeviceElseItsModel_data() {
        // Time-outs in seconds and scan delays in milliseconds; -1 leaves the value out.
        QTest::addColumn<int>("deviceTimeout");
        QTest::addColumn<int>("deviceDelay");
        QTest::addColumn<int>("modelTimeout");
        QTest::addColumn<int>("modelDelay");
        QTest::addColumn<qint64>("deviceId");
        QTest::addColumn<int>("params");
        QTest::addColumn<int>("seconds");
        // The device's values win over the model's: 3 × 10 + 10 + 5 = 45, where the model's would
        // give 7 × 10 + 0 + 5 = 75.
        QTest::newRow("the device's own") << 3 << 1000 << 7 << 50 << qint64(1) << 10 << 45;
        QTest::newRow("the model's") << -1 << -1 << 4 << 500 << qint64(1) << 10 << 50;
        // Each value falls back by itself: the device's 2 s with the model's 999 ms give 40 + 19 +
        // 5 = 64.
        QTest::newRow("mixed, delay truncated") << 2 << -1 << 9 << 999 << qint64(1) << 20 << 64;
        QTest::newRow("neither: 5 s and 0 ms") << -1 << -1 << -1 << -1 << qint64(1) << 10 << 55;
        QTest::newRow("raised to 30") << 5 << 200 << -1 << -1 << qint64(1) << 3 << 30;
        // No configured device has id 99, so neither the device's nor the model's values apply and
        // the defaults do: 5 × 6 + 0 + 5 = 35.
        QTest::newRow("unknown device") << 3 << 1000 << 7 << 50 << qint64(99) << 6 << 35;
    }
    void valueReadTimeoutComesFromTheDeviceElseItsModel() {
        QFETCH(int, deviceTimeout);
        QFETCH(int, deviceDelay);
        QFETCH(int, modelTimeout);
        QFETCH(int, modelDelay);
        QFETCH(qint64, deviceId);
        QFETCH(int, params);
        QFETCH(int, seconds);
        // Turns -1 into a JSON null, so the key stays in the record but holds no value.
        const auto value = [](int v) { return v < 0 ? Json(nullptr) : Json(v); };
        Json config = m_peer->control("GET", QStringLiteral("/_control/config"))["data"];
        // Copies of the peer's own first model and device are edited, which keeps their other
        // fields valid. They are then posted as the only entries of their sections.
        Json model = config["model"][0];
        Json device = config["device"][0];
        model["timeout"] = value(modelTimeout);
        model["delayScanInterval"] = value(modelDelay);
        device["timeout"] = value(deviceTimeout);
        device["delayScanInterval"] = value(deviceDelay);
        m_peer->control("POST", QStringLiteral("/_control/config"),
                        Json{{"changes", {{"model", Json::array({model})}, {"device", Json::array({device})}}}});
        // A new repository is filled from the peer before the read, so no time-out of an earlier
        // row can be used.
        destroyGlobalForTests(configRepository);
        configRepository.set(new ConfigRepository());
        awaitTask(reloadMainConfig());

        QTemporaryDir logs;
        initLogger(logs.path());
        m_peer->control("POST", QStringLiteral("/_control/faults"), Json{{"path", "/value/read"}, {"status", 500}});
        QStringList names;
        // Only the number of names matters: it is the count in the time-out sum, and the read is
        // made to fail anyway.
        for (int i = 0; i < params; ++i) names << QStringLiteral("p%1").arg(i);
        QVERIFY_THROWS_EXCEPTION(ApiError, awaitTask(readValues(deviceId, names)));
        resetLoggerForTests();
        const QString logText = testsupport::logFolderText(logs.path());
        const qsizetype read = logText.indexOf(QStringLiteral("/value/read?"));
        QVERIFY2(read >= 0, qPrintable(logText));
        const QString entry = logText.mid(read);
        // The line breaks on both sides keep 30 from matching a longer number such as 300.
        QVERIFY2(entry.contains(QStringLiteral("\nreceiveTimeout: %1\n").arg(seconds)), qPrintable(entry.left(600)));
        QVERIFY(entry.contains(QStringLiteral("\nconnectTimeout: %1\n").arg(seconds)));
    }

    void valuesAreReadAndWritten() {
        const LiveValueRecord record = awaitTask(readValues(1, QStringList{"kWh", "V"}));
        QCOMPARE(record.deviceId, qint64(1));
        QCOMPARE(record.data.size(), qsizetype(2));
        const Json read = m_peer->requests(QStringLiteral("main"))[0]["query"];
        QCOMPARE(read["param"], (Json{"kWh", "V"}));
        QVERIFY(!read.contains("version"));  // value queries carry only their own keys

        ParamItem item;
        item.deviceId = 1;
        item.param = QStringLiteral("V");
        QVERIFY(awaitTask(readControlValue(item)).has_value());
        // The reply is made to hold no data at all: a parameter the device does not report reads
        // as no value, not as an error.
        item.param = QStringLiteral("missing");
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", "/value/read"}, {"status", 200}, {"body", {{"time", 1}, {"deviceId", 1}, {"data", Json::object()}}}});
        QCOMPARE(awaitTask(readControlValue(item)), std::optional<double>());
        awaitTask(writeControlValue(item, 42));
        const Json writes = m_peer->control("GET", QStringLiteral("/_control/writes"))["valueWrites"];
        // Only the latest write is compared, so writes made by earlier tests do not matter.
        QCOMPARE(writes.back(), (Json{{"deviceId", 1}, {"param", "missing"}, {"value", 42}}));
    }

    void interpolations() {
        const InterpolatedValues at = awaitTask(interpolateValuesAt(1, kStart, QStringList{"kWh", "V"}, 1.5));
        QCOMPARE(at.size(), qsizetype(2));
        QCOMPARE(at[0].first, QStringLiteral("kWh"));
        QCOMPARE(at[0].second->time, kStart);
        // The tolerance is given in seconds and sent in milliseconds: 1.5 becomes 1500.
        QCOMPARE(m_peer->requests(QStringLiteral("main"))[0]["query"]["tolerance"][0], Json("1500"));
        const InterpolatedSeries series =
            awaitTask(interpolateValueSeries({kStart, kStart + 1000, kStart + 2000}, 1, QStringList{"kWh"}, 60));
        QCOMPARE(series.size(), qsizetype(1));
        // There is one series for each parameter, holding one record for each moment asked for, in
        // the same order.
        QCOMPARE(series[0].second->size(), qsizetype(3));
        QCOMPARE(series[0].second->at(2)->time, kStart + 2000);
    }

    void serialScanGivesEmptyListOnFailure() {
        QCOMPARE(awaitTask(scanSerialPorts()).size(), qsizetype(2));
        QVERIFY(!m_peer->requests(QStringLiteral("main"))[0]["query"].contains("version"));
        // A failed scan is not thrown to the caller; it looks the same as a scan that found no
        // ports.
        m_peer->control("POST", QStringLiteral("/_control/faults"), Json{{"path", "/scan/serial"}, {"status", 500}});
        QCOMPARE(awaitTask(scanSerialPorts()).size(), qsizetype(0));
    }

    // A backup made by each service decodes to what the service holds and restores what the
    // options name.
    void backupRoundTrip() {
        ServiceBackupRestoreOption options;
        options.isDevice = true;
        options.isModel = true;
        const QString mainText = awaitTask(exportMainBackup(options));
        const Json sent = m_peer->requests(QStringLiteral("main")).back()["payload"];
        // All nine flags are sent, also those left false, so the service never has to assume a
        // section.
        QCOMPARE(sent, (Json{{"device", true}, {"model", true}, {"dashboard", false}, {"diagram", false}, {"control", false},
                             {"trend", false}, {"alarm", false}, {"report", false}, {"account", false}}));
        const ServiceBackup backup = awaitTask(decodeMainBackup(mainText));
        QCOMPARE(backup.device->size(), qsizetype(1));
        QCOMPARE(backup.device->first().name, QStringLiteral("Main feeder"));
        QVERIFY(!backup.account);

        // The devices are emptied after the backup, so the one found further down can only have
        // come from the restore.
        m_peer->control("POST", QStringLiteral("/_control/config"), Json{{"changes", {{"device", Json::array()}}}});
        const ConfigEnvelope restored = awaitTask(requestConfigEnvelope(std::make_unique<RestoreRequest>(mainText, options.toJson())));
        QCOMPARE(restored.version, m_peer->control("GET", QStringLiteral("/_control/config"))["version"].get<QString>());
        QCOMPARE(m_peer->control("GET", QStringLiteral("/_control/config"))["data"]["device"].size(), size_t(1));

        const QString gatewayText = awaitTask(exportGatewayBackup(GatewayBackupRestoreOption{true}));
        const RemoteUsersBackup users = awaitTask(decodeGatewayBackup(gatewayText));
        QVERIFY(users.user.has_value());
        QVERIFY(users.version.has_value());
    }

    // A page image goes up as the multipart field "image" of a signed request; the snapshot it
    // is answered with is applied.
    void imageUploadAppliesTheSnapshot() {
        // Starting from a fresh repository shows that the version and the image list checked below
        // come from the upload's answer and not from an earlier load.
        destroyGlobalForTests(configRepository);
        configRepository.set(new ConfigRepository());
        const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
        awaitTask(uploadImage(png, QStringLiteral("0123abcd")));
        const Json upload = m_peer->requests(QStringLiteral("main")).back();
        QCOMPARE(upload["path"], Json("/image"));
        QVERIFY(upload["query"].contains("signature"));
        QCOMPARE(m_peer->control("GET", QStringLiteral("/_control/writes"))["images"], (Json{"0123abcd"}));
        QCOMPARE(configRepository->version(), m_peer->control("GET", QStringLiteral("/_control/config"))["version"].get<QString>());
        QCOMPARE(configRepository->pageImageFiles()->list.size(), qsizetype(1));
    }

    void remoteConfigurationIsAppliedAndChanged() {
        // This test does not log in to the gateway itself; it relies on the session made when the
        // peer client was started.
        QVERIFY(hasGatewaySession());
        awaitTask(fetchAndApplyRemoteConfig());
        QCOMPARE(remoteConfigStore->version(), m_peer->control("GET", QStringLiteral("/_control/remote"))["version"].get<QString>());
        QCOMPARE(remoteConfigStore->setting()->localPort, qint64(8080));

        const Json user{{"id", ""}, {"name", "Lan"}, {"email", "lan@example.com"}, {"inviteCode", nullptr},
                        {"confirmCode", nullptr}, {"company", nullptr}, {"phone", nullptr}, {"otherInfo", nullptr},
                        {"appConfig", {{"devices", Json::array()}, {"dashboards", Json::array()}, {"diagrams", Json::array()},
                                       {"controls", Json::array()}, {"trends", Json::array()}, {"alarms", Json::array()},
                                       {"reports", Json::array()}}}};
        const RemoteConfigEnvelope created = awaitTask(sendRemoteConfigRequest(std::make_unique<RemoteUserCreateRequest>(user)));
        const auto session = sessionCredentials(ServiceKind::gateway);
        // Sending a change only returns the service's answer. The store changes when that envelope
        // is applied, which needs the secret of the gateway session.
        remoteConfigStore->apply(created, session->secret);
        QCOMPARE(remoteConfigStore->users()->size(), qsizetype(1));
        // The id is taken from the store because the service assigns it; the invitation and the
        // deletion below both need it.
        const QString id = remoteConfigStore->users()->first().id;
        QVERIFY(!id.isEmpty());
        // The invite code was sent as null, so a value here was made by the service.
        QVERIFY(remoteConfigStore->users()->first().inviteCode.has_value());
        awaitTask(sendInviteEmail(id));
        QCOMPARE(m_peer->control("GET", QStringLiteral("/_control/writes"))["invites"], (Json{id}));
        // Deleting the user checks the second kind of change and leaves the peer without the user
        // this test added.
        remoteConfigStore->apply(awaitTask(sendRemoteConfigRequest(std::make_unique<RemoteUserDeleteRequest>(id))), session->secret);
        QCOMPARE(remoteConfigStore->users()->size(), qsizetype(0));
    }
};

KORVANA_TEST(BackendOperationsTest)
#include "BackendOperationsTest.moc"
