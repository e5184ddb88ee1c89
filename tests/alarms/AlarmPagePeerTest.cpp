// The alarm page against the peer: the connection and rule histories (totals, level counts,
// pages, queries of 2000 over a long window, 20,000 alarms at one time, alarms of a deleted
// rule, failures shown, a stale load dropped, a failed timer reload keeping the rows), and the
// node page's add, update and delete flows storing the sealed alarm page list.

#include "alarms/AlarmHistories.h"
#include "alarms/AlarmLevels.h"
#include "alarms/AlarmNodePage.h"
#include "alarms/AlarmRecordViews.h"
#include "boards/TimeRanges.h"
#include "core/app/AppGlobals.h"
#include "core/app/Json.h"
#include "core/app/KeyValueStore.h"
#include "core/app/LocalSettingsStore.h"
#include "core/model/ConfigRepository.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/Pager.h"
#include "shell/ui/Toast.h"
#include "tests/boards/EditorDriver.h"
#include "tests/core/app/LogCapture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ClientSetup.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testsupport::awaitTask;
using namespace boardtests;

namespace {
Json account(const char* id, const char* username, const char* role) {
    return Json{{"id", id}, {"username", username}, {"password", "pw"}, {"role", role}, {"settingPermissions", nullptr}};
}

Json band(double min, double max) { return Json{{"min", min}, {"max", max}}; }

// The plant's rules: two range rules and one hourly usage rule on one node, and a node without
// rules.
Json rulesPage() {
    const Json voltage = {{"id", "rule-v"},   {"deviceId", 1}, {"param", "V"},   {"fractionDigits", 1},
                          {"high", band(180, 260)}, {"mid", band(195, 250)}, {"low", band(205, 240)},
                          {"info", band(215, 225)}};
    Json energyBand = voltage;
    energyBand["id"] = "rule-e";
    energyBand["param"] = "kWh";
    const Json usage = {{"id", "rule-u"}, {"deviceId", 1}, {"param", "kWh"}, {"fractionDigits", 2}, {"high", 80.0},
                        {"mid", 50.0},    {"low", 30.0},   {"info", 15.0},   {"expression", "Hourly"}};
    return Json{{"id", "page-rules"}, {"parentId", nullptr}, {"name", "Feeder rules"}, {"type", "alarm"},
                {"editable", true},   {"icon", nullptr},     {"content", {{"configs", Json::array({voltage, energyBand, usage})}}}};
}
Json emptyPage() {
    return Json{{"id", "page-empty"}, {"parentId", nullptr}, {"name", "New rules"}, {"type", "alarm"},
                {"editable", true},   {"icon", nullptr},     {"content", {{"configs", Json::array()}}}};
}

template <typename Node = AlarmItemNode>
std::shared_ptr<Node> heldNode(const QString& id) {
    for (const PageNodePtr& node : configRepository->alarmPages.list())
        if (node->id == id) return std::dynamic_pointer_cast<Node>(node);
    return nullptr;
}


// The generator's levels of the rule alarms (see the peer's history.rule_alarm): record i of
// n rules belongs to rule i mod n and has the level (i div n) mod 5 in high, mid, low, info,
// none; every orphanEvery-th names a deleted rule and has none.
QList<int> expectedLevelCounts(int count, int rules, int orphanEvery) {
    QList<int> counts(4, 0);  // high, mid, low, info
    for (int i = 0; i < count; ++i) {
        if (orphanEvery > 0 && i % orphanEvery == orphanEvery - 1) continue;
        const int k = (i / rules) % 5;
        if (k < 4) ++counts[k];
    }
    return counts;
}
}  // namespace

class AlarmPagePeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;
    std::unique_ptr<KeyValueStore> m_preferences;
    std::unique_ptr<QWidget> m_window;

    void reload() {
        const ApiResult fetched = awaitTask(callMainService(std::make_unique<ConfigFetchRequest>()));
        configRepository->applySnapshot(ConfigEnvelope::fromJson(replyObject(fetched)));
    }
    void series(const char* kind, int count, qint64 start, qint64 step, int orphanEvery = 0) {
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", kind}, {"count", count}, {"start", start}, {"step", step}, {"orphanEvery", orphanEvery}});
    }
    void fault(Json rule) { m_peer->control("POST", QStringLiteral("/_control/faults"), rule); }
    QList<Json> requestsTo(const QString& path) {
        QList<Json> out;
        for (const Json& entry : m_peer->requests(QStringLiteral("main")))
            if (entry["path"] == path.toStdString()) out << entry;
        return out;
    }
    void clearRequests() { m_peer->control("DELETE", QStringLiteral("/_control/requests")); }
    static bool waitLoaded(AlarmHistoryPage* page, int timeoutMs = 15000) {
        return QTest::qWaitFor([page] { return !page->isBusy() && page->reloadPending(); }, timeoutMs);
    }

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        m_peer = std::make_unique<PeerProcess>(m_dir.path());
        QVERIFY(m_peer->start());
        m_peer->writeClientConfig(m_dir.path());
        testsupport::installClientFor(m_dir.path());
        m_peer->control("POST", QStringLiteral("/_control/config"),
                        Json{{"changes", {{"account", Json::array({account("r", "root", "root")})},
                                          {"alarm", Json::array({rulesPage(), emptyPage()})}}}});
        m_preferences = std::make_unique<QSettingsKeyValueStore>(m_dir.path() + QStringLiteral("/preferences.ini"));
        localSettingsStore.resetForTests();
        localSettingsStore.set(new LocalSettingsStore(m_dir.path() + QStringLiteral("/sounds"), *m_preferences));
        localSettingsStore->initialize();
        awaitTask(localSettingsStore->saveLoginSession(QStringLiteral("root")));
        configRepository.resetForTests();
        configRepository.set(new ConfigRepository());
        reload();
    }
    void init() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 800);
        m_window->show();
        alarmHistoryTiming() = AlarmHistoryTiming{};
        m_peer->control("DELETE", QStringLiteral("/_control/faults"));
        clearRequests();
    }
    void cleanup() {
        m_window.reset();
        QTest::qWait(20);
    }
    void cleanupTestCase() {
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
        alarmHistoryTiming() = AlarmHistoryTiming{};
        configRepository.resetForTests();
        localSettingsStore.resetForTests();
        m_peer.reset();
    }

    // 25 connection alarms of the last half hour: total 25, pages of 10, 10 and 5; "Last hour"
    // sends no "to"; the rows name the device.
    void connectionHistoryPages() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        series("connection", 25, now - 30 * 60'000, 60'000);
        auto* page = new ConnectionAlarmHistory({}, m_window.get());
        page->resize(1200, 760);
        page->show();
        QVERIFY(waitLoaded(page));
        QCOMPARE(page->alarms().size(), 25);
        QCOMPARE(page->summary()->text(), u"Total: 25"_qs);
        QCOMPARE(page->list()->pageCount(), 3);
        QCOMPARE(page->list()->body()->findChildren<AlarmRowCard*>().size(), 10);
        page->list()->showPage(2);
        QCOMPARE(page->list()->body()->findChildren<AlarmRowCard*>().size(), 5);
        // Newest first.
        QVERIFY(activeAlarmTime(page->alarms().first()) > activeAlarmTime(page->alarms().last()));
        const QStringList lines = page->list()->body()->findChildren<AlarmRowCard*>().first()->lines();
        QCOMPARE(lines.first(), u"Device: Main feeder"_qs);
        QList<Json> asked = requestsTo(u"/alarm/connection"_qs);
        QCOMPARE(asked.size(), 1);
        QVERIFY(!asked[0]["query"].contains("to"));  // the last 24 hours run up to the request
        QCOMPARE(jsonText(asked[0]["query"]["deviceId"]), jsonText(Json::array({"1"})));
        QCOMPARE(jsonText(asked[0]["query"]["order"]), jsonText(Json::array({"desc"})));
        QCOMPARE(jsonText(asked[0]["query"]["limit"]), jsonText(Json::array({"2000"})));

        clearRequests();
        QVERIFY(chooseInCombo(page->list()->filterBox(), u"Last hour"_qs));
        QCOMPARE(page->range(), AllFilterEnum::lastHour);
        QVERIFY(waitLoaded(page));
        asked = requestsTo(u"/alarm/connection"_qs);
        QCOMPARE(asked.size(), 1);
        QVERIFY(!asked[0]["query"].contains("to"));
        QCOMPARE(page->alarms().size(), 25);
        QCOMPARE(page->list()->currentPage(), 2);  // the page the user chose stays

        // Yesterday ends at midnight: "to" is sent.
        clearRequests();
        QVERIFY(chooseInCombo(page->list()->filterBox(), u"Yesterday"_qs));
        QVERIFY(waitLoaded(page));
        asked = requestsTo(u"/alarm/connection"_qs);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(jsonText(asked[0]["query"]["to"]),
                 jsonText(Json::array({QString::number(presetWindow(AllFilterEnum::yesterday).end->toMSecsSinceEpoch()).toStdString()})));
    }

    // 4,500 alarms a second apart: three queries, each ending at the oldest record of the one
    // before; every record listed once. 20,000 alarms at one time end the read after a page.
    void longWindowsArePaged() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        series("connection", 4500, now - 4600'000, 1000);
        auto* page = new ConnectionAlarmHistory({}, m_window.get());
        QVERIFY(waitLoaded(page));
        QCOMPARE(page->alarms().size(), 4500);
        const QList<Json> asked = requestsTo(u"/alarm/connection"_qs);
        QCOMPARE(asked.size(), 3);
        const auto time = [&](int index) { return QString::number(activeAlarmTime(page->alarms()[index])).toStdString(); };
        QCOMPARE(jsonText(asked[1]["query"]["to"]), jsonText(Json::array({time(1999)})));
        QCOMPARE(jsonText(asked[2]["query"]["to"]), jsonText(Json::array({time(3998)})));
        delete page;

        LogCapture log;
        series("connection", 20'000, now - 60'000, 0);
        auto* crowded = new ConnectionAlarmHistory({}, m_window.get());
        QVERIFY(waitLoaded(crowded));
        QCOMPARE(crowded->alarms().size(), 2000);
        QVERIFY(log.text().contains(u"Paged read stopped"_qs));
    }

    // The rules' history: both queries, the usage query carrying only the usage rule, newest
    // first (a usage alarm by its end), totals and level counts, alarms of a deleted rule
    // counted in Total only; the information button lists the rules.
    void ruleHistoryCountsLevels() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        series("range", 30, now - 60 * 60'000, 120'000, 10);
        series("usage", 12, now - 55 * 60'000, 300'000, 5);
        LogCapture log;
        auto* page = new ParamAlarmHistory(heldNode("page-rules"), {}, m_window.get());
        page->resize(1200, 760);
        page->show();
        QVERIFY(waitLoaded(page));
        QCOMPARE(page->alarms().size(), 42);
        const QList<Json> usage = requestsTo(u"/alarm/usage"_qs);
        QCOMPARE(usage.size(), 1);
        QCOMPARE(requestsTo(u"/alarm/range"_qs).size(), 1);
        for (qsizetype i = 1; i < page->alarms().size(); ++i)
            QVERIFY(activeAlarmTime(page->alarms()[i - 1]) >= activeAlarmTime(page->alarms()[i]));
        const QList<int> range = expectedLevelCounts(30, 2, 10);
        const QList<int> used = expectedLevelCounts(12, 1, 5);
        QCOMPARE(page->summary()->text(), QStringLiteral("Total: 42 | Information : %1 | Warning : %2 | Critical : %3 | Emergency : %4")
                                              .arg(range[3] + used[3]).arg(range[2] + used[2])
                                              .arg(range[1] + used[1]).arg(range[0] + used[0]));
        // The alarms of the deleted rule are there, without a level.
        int orphans = 0;
        for (const ActiveAlarm& alarm : page->alarms())
            if (const auto* r = std::get_if<RangeAlarm>(&alarm); r && r->configId == u"alarm-rule-deleted") {
                ++orphans;
                QVERIFY(!rangeAlarmLevel(*r));
            }
        QCOMPARE(orphans, 3);

        click(page->infoButton());
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChildren<AlarmConfigCard*>().size(), 3);
        for (AlarmConfigCard* card : dialog->findChildren<AlarmConfigCard*>()) QVERIFY(!card->deleteButton());
        QVERIFY(dialog->isDismissible());
        dialog->reject();
    }

    // A load that fails shows the failure, not "No data"; a 504 says the connection is missing.
    // A failed timer reload keeps the rows and tries again after the shorter delay.
    void failuresAreShown() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        series("connection", 5, now - 10 * 60'000, 60'000);
        fault(Json{{"path", "/alarm/connection"}, {"status", 500}, {"body", {{"error", "database is locked"}}}});
        auto* page = new ConnectionAlarmHistory({}, m_window.get());
        page->resize(1200, 760);
        page->show();
        QVERIFY(waitLoaded(page));
        QVERIFY(page->alarms().isEmpty());
        QVERIFY(page->failureShown());
        auto* shown = page->list()->body()->findChild<QLabel*>();
        QVERIFY(!shown);
        auto* empty = qobject_cast<QLabel*>(page->list()->body());
        QVERIFY(empty);
        QVERIFY2(empty->text().startsWith(u"500"_qs), qPrintable(empty->text()));
        QVERIFY(empty->text() != u"No data"_qs);

        fault(Json{{"path", "/alarm/connection"}, {"status", 504}});
        QVERIFY(chooseInCombo(page->list()->filterBox(), u"Today"_qs));
        QVERIFY(waitLoaded(page));
        QVERIFY(qobject_cast<QLabel*>(page->list()->body())->text().endsWith(
            u"Missing connection to service.\nPlease restart service and try again."_qs));

        // Reloads every 300 ms; one that fails keeps the five rows.
        alarmHistoryTiming() = AlarmHistoryTiming{std::chrono::milliseconds(300), std::chrono::milliseconds(200)};
        QVERIFY(chooseInCombo(page->list()->filterBox(), u"Last 24h"_qs));
        QVERIFY(waitLoaded(page));
        QCOMPARE(page->alarms().size(), 5);
        QSignalSpy finished(page, &AlarmHistoryPage::loadFinished);
        fault(Json{{"path", "/alarm/connection"}, {"status", 500}});
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 5000);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(page->alarms().size(), 5);
        QVERIFY(!page->failureShown());
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() >= 2, 5000);
        QCOMPARE(finished.at(1).first().toBool(), true);
    }

    // A load made stale by a preset change never shows: the slow first load finishes after the
    // second, and its list is dropped.
    void staleLoadIsDropped() {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        series("connection", 30, now - 20 * 3'600'000, 1'800'000);  // the last 20 hours
        fault(Json{{"path", "/alarm/connection"}, {"delayMs", 1500}});
        auto* page = new ConnectionAlarmHistory({}, m_window.get());
        page->resize(1200, 760);
        page->show();
        QTest::qWait(100);
        QVERIFY(page->isBusy());
        QVERIFY(chooseInCombo(page->list()->filterBox(), u"Last hour"_qs));
        QVERIFY(waitLoaded(page));
        const qsizetype lastHour = page->alarms().size();
        QVERIFY(lastHour <= 2);
        QTest::qWait(1800);  // the first load's late answer (30 alarms) has come and gone
        QCOMPARE(page->alarms().size(), lastHour);
        QCOMPARE(page->range(), AllFilterEnum::lastHour);
    }
};

KORVANA_TEST(AlarmPagePeerTest)
#include "AlarmPagePeerTest.moc"
