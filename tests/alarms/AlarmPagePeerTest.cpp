// The alarm page against the peer: the connection and rule histories (totals, level counts,
// pages, queries of 2000 over a long window, 20,000 alarms at one time, alarms of a deleted
// rule, failures shown, a stale load dropped, a failed timer reload keeping the rows), and the
// node page's add, update and delete flows storing the sealed alarm page list.

#include "alarms/AlarmHistories.h"
#include "alarms/AlarmLevels.h"
#include "alarms/AlarmNodePage.h"
#include "alarms/AlarmRecordViews.h"
#include "charts/TimeRanges.h"
#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/app/KeyValueStore.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/model/Options.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/Pager.h"
#include "shell/ui/Toast.h"
#include "tests/alarms/AlarmEditorDriver.h"
#include "tests/core/app/LogCapture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/KeyboardDriver.h"
#include "tests/support/PeerClient.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XlsxReader.h"

#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testsupport::account;
using testsupport::awaitTask;
using namespace alarmtests;

Q_DECLARE_METATYPE(KVLocalizations::Kind)

namespace {
Json band(double min, double max) { return Json{{"min", min}, {"max", max}}; }

// The plant's rules: two range rules (the feeder's V, the pump's kWh) and one hourly usage rule
// (the feeder's kWh) on one node, and a node without rules.
Json rulesPage() {
    const Json voltage = {{"id", "rule-v"},   {"deviceId", 1}, {"param", "V"},   {"fractionDigits", 1},
                          {"high", band(180, 260)}, {"mid", band(195, 250)}, {"low", band(205, 240)},
                          {"info", band(215, 225)}};
    Json energyBand = voltage;
    energyBand["id"] = "rule-e";
    energyBand["deviceId"] = 2;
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

    void reload() { testsupport::reloadConfig(*configRepository); }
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
    // The rules the service stores on the empty page, and that page opened editable on a plant
    // holding the sample rules beside it (for the keyboard walks).
    Json storedEmptyPageRules() {
        const Json pages = m_peer->control("GET", QStringLiteral("/_control/config"))["data"]["alarm"];
        for (const Json& p : pages)
            if (p["id"] == "page-empty") return p["content"]["configs"];
        return Json();
    }
    AlarmNodePage* openEmptyRulePage() {
        m_peer->control("POST", QStringLiteral("/_control/config"),
                        Json{{"changes", {{"alarm", Json::array({rulesPage(), emptyPage()})}}}});
        reload();
        auto* page = new AlarmNodePage(heldNode("page-empty"), true, m_window.get());
        page->resize(1200, 760);
        page->show();
        return page;
    }
    static bool waitLoaded(AlarmHistoryPage* page, int timeoutMs = 15000) {
        return QTest::qWaitFor([page] { return !page->isBusy() && page->reloadPending(); }, timeoutMs);
    }

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        m_peer = testsupport::startPeerClient(m_dir.path());
        QVERIFY(m_peer);
        m_peer->control("POST", QStringLiteral("/_control/config"),
                        Json{{"changes", {{"account", Json::array({account("r", "root", "root")})},
                                          {"alarm", Json::array({rulesPage(), emptyPage()})}}}});
        // A second meter, the pump, reading the same registers.
        Json config = m_peer->control("GET", QStringLiteral("/_control/config"))["data"];
        Json pump = config["device"][0];
        pump["id"] = "device-pump";
        pump["deviceId"] = 2;
        pump["name"] = "Pump";
        config["device"].push_back(pump);
        m_peer->control("POST", QStringLiteral("/_control/config"), Json{{"changes", {{"device", config["device"]}}}});
        m_preferences = std::make_unique<QSettingsKeyValueStore>(m_dir.path() + QStringLiteral("/preferences.ini"));
        testsupport::installLocalSettings(m_dir.path(), m_preferences.get(), QStringLiteral("root"));
        testsupport::installConfigRepository();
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
        destroyGlobalForTests(configRepository);
        destroyGlobalForTests(localSettingsStore);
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
        QCOMPARE(jsonText(asked[0]["query"]["deviceId"]), jsonText(Json::array({"1", "2"})));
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

        // The export button writes what was loaded: one sheet per rule, every alarm a row.
        const QString path = m_dir.path() + QStringLiteral("/rules");
        fileDialogs().saveFile = [path](const QString&) { return std::optional<QString>(path); };
        fileDialogs().confirmOverwrite = [](const QString&) { return true; };
        auto* pageWithExport = new AlarmNodePage(heldNode("page-rules"), false, m_window.get());
        QVERIFY(waitLoaded(pageWithExport->history()));
        click(pageWithExport->history()->list()->exportButton());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path + QStringLiteral(".xlsx")), 5000);
        const testsupport::XlsxBook book = testsupport::readXlsx(path + QStringLiteral(".xlsx"));
        QCOMPARE(book.sheets.size(), 5);  // two range rules, the usage rule, and the deleted rule of each kind
        int rows = 0;
        for (const testsupport::XlsxSheet& sheet : book.sheets) rows += sheet.lastRow - 2;
        QCOMPARE(rows, 42);
        int rangeSheets = 0;
        for (const testsupport::XlsxSheet& sheet : book.sheets) rangeSheets += sheet.text(u"D2"_qs) == u"Value" ? 1 : 0;
        QCOMPARE(rangeSheets, 3);
        fileDialogs().saveFile = {};
        delete pageWithExport;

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

    // ---- the node page ----

    // View mode: a node without rules asks to set up; edit mode: an empty list and "Add Alarm".
    // Adding a range rule through the chooser and the editor stores the sealed alarm page list
    // with the rule under a new id, its keys in order, and shows its card; a rule added on
    // another workstation meanwhile is kept.
    void addRangeRule() {
        auto* view = new AlarmNodePage(heldNode("page-empty"), false, m_window.get());
        QVERIFY(view->findChild<QLabel*>(u"alarmPageSetup"_qs));
        QCOMPARE(view->findChild<QLabel*>(u"alarmPageSetup"_qs)->text(), u"Please setup before use"_qs);
        QVERIFY(!view->history());
        delete view;

        auto* page = new AlarmNodePage(heldNode("page-empty"), true, m_window.get());
        page->resize(1200, 760);
        page->show();
        QVERIFY(page->addButton());
        QCOMPARE(page->findChildren<AlarmConfigCard*>().size(), 0);

        // Meanwhile another workstation gives the node a usage rule.
        Json other = emptyPage();
        other["content"]["configs"] = Json::array({Json{{"id", "rule-other"}, {"deviceId", 1}, {"param", "kWh"},
                                                        {"fractionDigits", nullptr}, {"high", 500.0}, {"mid", nullptr},
                                                        {"low", nullptr}, {"info", nullptr}, {"expression", "Daily 08:00-17:00"}}});
        m_peer->control("POST", QStringLiteral("/_control/config"),
                        Json{{"changes", {{"alarm", Json::array({rulesPage(), other})}}}});
        reload();

        click(page->addButton());
        ContentDialog* chooser = dialogAbove();
        QVERIFY(chooser);
        QCOMPARE(chooser->title(), u"Add Alarm"_qs);
        QVERIFY(!chooser->isDismissible());
        QVERIFY(press(chooser, u"Add Range Alarm"_qs));
        ContentDialog* editor = dialogAbove(chooser);
        QVERIFY(editor);
        QCOMPARE(editor->title(), u"Add Range Alarm"_qs);
        QVERIFY(chooseIn(editor, u"alarmDevice"_qs, u"Main feeder (ID 1)"_qs));
        // The feeder's V has a range rule on the rules page; its kWh has none.
        QVERIFY(chooseIn(editor, u"alarmParam"_qs, u"kWh"_qs));
        QVERIFY(setBand(editor, "high", u"0"_qs, u"900"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(levelField(editor, "high")->shownText(), u"Min Value = 0 | Max Value = 900"_qs, 3000);
        clearRequests();
        pressSave(editor);
        QTRY_COMPARE_WITH_TIMEOUT(page->findChildren<AlarmConfigCard*>().size(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->overlay()->isBusy(), 3000);

        const QList<Json> stored = requestsTo(u"/config/alarm"_qs);
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored[0]["sealOk"] == true);
        const Json& pages = stored[0]["payload"];
        Json node;
        for (const Json& p : pages)
            if (p["id"] == "page-empty") node = p;
        QCOMPARE(node["content"]["configs"].size(), size_t(2));
        QCOMPARE(QString::fromStdString(node["content"]["configs"][0]["id"].get<std::string>()), u"rule-other"_qs);
        const Json& added = node["content"]["configs"][1];
        QStringList keys;
        for (auto it = added.begin(); it != added.end(); ++it) keys << QString::fromStdString(it.key());
        QCOMPARE(keys, (QStringList{"id", "deviceId", "param", "fractionDigits", "high", "mid", "low", "info"}));
        QCOMPARE(jsonText(added["high"]), u"{\"min\":0.0,\"max\":900.0}"_qs);
        QCOMPARE(QString::fromStdString(added["id"].get<std::string>()).size(), 36);
        QCOMPARE(page->node()->content.configs.size(), 2);
        QCOMPARE(heldNode("page-empty")->content.configs.size(), 2);
    }

    // A rule whose device and parameter another rule has already: "Alarm configuration
    // conflict", nothing stored. Cancelling the chooser stores nothing.
    void conflictingRuleIsRefused() {
        LogCapture log;
        auto* page = new AlarmNodePage(heldNode("page-empty"), true, m_window.get());
        page->resize(1200, 760);
        page->show();
        const qsizetype before = page->node()->content.configs.size();
        click(page->addButton());
        ContentDialog* chooser = dialogAbove();
        QVERIFY(chooser);
        QVERIFY(press(chooser, u"Cancel"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(!ContentDialog::topDialog(), 3000);
        QVERIFY(visibleToasts(m_window.get()).isEmpty());

        clearRequests();
        click(page->addButton());
        chooser = dialogAbove();
        QVERIFY(press(chooser, u"Add Range Alarm"_qs));
        ContentDialog* editor = dialogAbove(chooser);
        QVERIFY(editor);
        QVERIFY(chooseIn(editor, u"alarmDevice"_qs, u"Main feeder (ID 1)"_qs));
        QVERIFY(chooseIn(editor, u"alarmParam"_qs, u"V"_qs));  // the rules page has V already
        QVERIFY(setBand(editor, "info", u"1"_qs, u"2"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(levelField(editor, "info")->shownText(), u"Min Value = 1 | Max Value = 2"_qs, 3000);
        pressSave(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleToasts(m_window.get()).isEmpty(), 5000);
        QCOMPARE(visibleToasts(m_window.get()).first()->title(), u"Alarm configuration conflict"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->overlay()->isBusy(), 3000);
        QVERIFY(requestsTo(u"/config/alarm"_qs).isEmpty());
        QCOMPARE(page->node()->content.configs.size(), before);
        QVERIFY(log.text().contains(u"add config error: DbErrorCode.conflict"_qs));
    }

    // Updating a usage rule opens "Add Usage Limit Alarm" with the rule; a changed threshold is
    // stored under the same id. Deleting asks first: Cancel keeps the rule, Delete removes it.
    void updateAndDeleteRules() {
        auto* page = new AlarmNodePage(heldNode("page-rules"), true, m_window.get());
        page->resize(1200, 760);
        page->show();
        QList<AlarmConfigCard*> cards = page->findChildren<AlarmConfigCard*>();
        QCOMPARE(cards.size(), 3);
        click(cards[2]->titleButton());
        ContentDialog* editor = dialogAbove();
        QVERIFY(editor);
        QCOMPARE(editor->title(), u"Add Usage Limit Alarm"_qs);
        QCOMPARE(shown<AppTextField>(editor, u"level_high"_qs)->text(), u"80"_qs);
        QVERIFY(typeInto(editor, u"level_high"_qs, u"95.5"_qs));
        clearRequests();
        pressSave(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!requestsTo(u"/config/alarm"_qs).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->overlay()->isBusy(), 5000);
        const auto usage = std::get<UsageAlarmConfig>(page->node()->content.configs[2]);
        QCOMPARE(usage.id, u"rule-u"_qs);
        QCOMPARE(usage.high, std::optional<double>(95.5));
        QCOMPARE(usage.expression, u"Hourly"_qs);

        cards = page->findChildren<AlarmConfigCard*>();
        QTRY_COMPARE_WITH_TIMEOUT((cards = page->findChildren<AlarmConfigCard*>()).size(), 3, 3000);
        click(cards[0]->deleteButton());
        ContentDialog* confirm = dialogAbove();
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), u"Delete Alarm"_qs);
        clearRequests();
        QVERIFY(press(confirm, u"Cancel"_qs));
        QTest::qWait(200);
        QVERIFY(requestsTo(u"/config/alarm"_qs).isEmpty());
        QCOMPARE(page->node()->content.configs.size(), 3);
        click(page->findChildren<AlarmConfigCard*>()[0]->deleteButton());
        confirm = dialogAbove();
        QVERIFY(press(confirm, u"Delete"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(page->node()->content.configs.size(), 2, 10000);
        QCOMPARE(alarmConfigId(page->node()->content.configs[0]), u"rule-e"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(page->findChildren<AlarmConfigCard*>().size(), 2, 3000);
    }

    // The rule list from the keyboard alone. Add: the add button reached by Tab and pressed
    // with Space, the kind chosen in the chooser with Enter, device and parameter turned with
    // the arrow keys (each rebuilds the other and the keyboard stays on it), a level's band
    // typed in its own dialog opened with Space; Enter saves. Update: a card's title pressed
    // with Space, another band set, Enter saves. Delete: the card's delete button, Enter in the
    // confirmation. Each change is in what the service stores.
    void rulesFromTheKeyboard() {
        using namespace keyboard;
        auto* page = openEmptyRulePage();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

        const auto setBandByKeyboard = [](const char* level, const QString& min, const QString& max) {
            tabTo(QStringLiteral("level_") + QString::fromLatin1(level));
            press(Qt::Key_Space);
            QTRY_COMPARE(openCount(), 2);
            QVERIFY2(focusIn(QStringLiteral("levelMin")), qPrintable(focusPath()));
            type(min);
            tabTo(QStringLiteral("levelMax"));
            type(max);
            press(Qt::Key_Return);  // Done
            QTRY_COMPARE(openCount(), 1);
            QVERIFY2(focusIn(QStringLiteral("level_") + QString::fromLatin1(level)), qPrintable(focusPath()));
        };

        tabTo(page->addButton());
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 1);
        tabToButton(QStringLiteral("Add Range Alarm"));
        press(Qt::Key_Return);
        QTRY_COMPARE(ContentDialog::topDialog() ? ContentDialog::topDialog()->title() : QString(), QStringLiteral("Add Range Alarm"));
        QVERIFY2(focusIn(QStringLiteral("alarmDevice")), qPrintable(focusPath()));
        pick(QStringLiteral("Pump (ID 2)"));
        QTest::qWait(20);  // the parameter's choices are built again
        QVERIFY2(focusIn(QStringLiteral("alarmDevice")) && focused()->isVisible(), qPrintable(focusPath()));
        tabTo(QStringLiteral("alarmParam"));
        pick(QStringLiteral("V"));  // the rules page has the pump's kWh
        QTest::qWait(20);
        QVERIFY2(focusIn(QStringLiteral("alarmParam")) && focused()->isVisible(), qPrintable(focusPath()));
        setBandByKeyboard("high", QStringLiteral("0"), QStringLiteral("900"));
        press(Qt::Key_Return);  // Save
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(storedEmptyPageRules().size(), size_t(1), 10000);
        QVERIFY(storedEmptyPageRules()[0]["deviceId"] == 2);
        QVERIFY(storedEmptyPageRules()[0]["param"] == "V");
        QCOMPARE(jsonText(storedEmptyPageRules()[0]["high"]), u"{\"min\":0.0,\"max\":900.0}"_qs);

        AlarmConfigCard* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((card = page->findChild<AlarmConfigCard*>()) && !page->overlay()->isBusy(), 5000);
        tabTo(card->titleButton());
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 1);
        setBandByKeyboard("info", QStringLiteral("1"), QStringLiteral("2"));
        press(Qt::Key_Return);  // Save
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(storedEmptyPageRules().size() == 1 && storedEmptyPageRules()[0]["info"].is_object(), 10000);
        QCOMPARE(jsonText(storedEmptyPageRules()[0]["info"]), u"{\"min\":1.0,\"max\":2.0}"_qs);

        QTRY_VERIFY_WITH_TIMEOUT((card = page->findChild<AlarmConfigCard*>()) && !page->overlay()->isBusy(), 5000);
        tabTo(card->deleteButton());
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 1);
        press(Qt::Key_Return);  // Delete
        QTRY_COMPARE_WITH_TIMEOUT(storedEmptyPageRules().size(), size_t(0), 10000);
        delete page;
    }

    // A usage-limit rule from the keyboard alone: the kind chosen in the chooser, device and
    // parameter turned with the arrow keys, the period's type chosen (its From and To appear)
    // and both times typed into their pickers reached by Tab, a threshold typed; Enter saves
    // the rule, its period as the service reads it.
    void usageRuleFromTheKeyboard() {
        using namespace keyboard;
        auto* page = openEmptyRulePage();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        tabTo(page->addButton());
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 1);
        tabToButton(QStringLiteral("Add Usage Limit Alarm"));
        press(Qt::Key_Return);
        QTRY_COMPARE(ContentDialog::topDialog() ? ContentDialog::topDialog()->title() : QString(),
                     QStringLiteral("Add Usage Limit Alarm"));
        QVERIFY2(focusIn(QStringLiteral("alarmDevice")), qPrintable(focusPath()));
        pick(QStringLiteral("Pump (ID 2)"));
        QTest::qWait(20);
        tabTo(QStringLiteral("alarmParam"));
        pick(QStringLiteral("kWh"));
        QTest::qWait(20);
        tabTo(QStringLiteral("alarmType"));
        pick(QStringLiteral("Daily"));
        QTest::qWait(20);  // From and To are built
        QVERIFY2(focusIn(QStringLiteral("alarmType")) && focused()->isVisible(), qPrintable(focusPath()));
        for (const auto& [field, time] : {std::pair{"alarmFrom", "0800"}, std::pair{"alarmTo", "1700"}}) {
            tabTo(QString::fromLatin1(field));
            type(QString::fromLatin1(time));
        }
        tabTo(QStringLiteral("level_high"));
        type(QStringLiteral("100"));
        press(Qt::Key_Return);  // Save
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(storedEmptyPageRules().size(), size_t(1), 10000);
        const Json rule = storedEmptyPageRules()[0];
        QVERIFY2(rule["deviceId"] == 2 && rule["param"] == "kWh", rule.dump().c_str());
        QVERIFY2(rule["expression"] == "Daily 08:00-17:00", rule.dump().c_str());
        QVERIFY2(rule["high"] == 100.0, rule.dump().c_str());
        delete page;
    }

    // The built-in node shows the connection history in both modes; its list cannot change.
    void systemNodeShowsConnections() {
        auto system = heldNode<AlarmSystemNode>(QString::fromLatin1(AlarmSystemNode::kId));
        if (!system) system = std::make_shared<AlarmSystemNode>();
        auto* page = new AlarmNodePage(system, true, m_window.get());
        QVERIFY(qobject_cast<ConnectionAlarmHistory*>(page->history()));
        QVERIFY(!page->addButton());
        AlarmNodeConfigEditor editor(system);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(editor.save({})));
    }

    // ---- pictures ----

    void screenshots_data() {
        QTest::addColumn<KVLocalizations::Kind>("kind");
        QTest::newRow("en") << KVLocalizations::Kind::En;
        QTest::newRow("vi") << KVLocalizations::Kind::Vi;
        QTest::newRow("zh_Hant") << KVLocalizations::Kind::ZhHant;
    }
    // The connection and rule histories, the edit-mode rule list, both editors and the level
    // range dialog, drawn in each language into <build>/screenshots for a look.
    void screenshots() {
        QFETCH(KVLocalizations::Kind, kind);
        setCurrentLanguage(KVLocalizations(kind));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const auto save = [&](QWidget* widget, const QString& name) {
            QTest::qWait(100);  // a dialog grows to what it shows
            QVERIFY(testsupport::saveScreenshot(widget, QStringLiteral("alarm-") + name + u'-' + tag));
        };
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        series("connection", 37, now - 6 * 3'600'000, 540'000);
        series("range", 40, now - 20 * 3'600'000, 1'700'000, 9);
        series("usage", 16, now - 19 * 3'600'000, 4'000'000);
        const auto page = [&](AlarmNodePage* p) {
            p->resize(1200, 760);
            p->show();
            return p;
        };
        AlarmNodePage* connections = page(new AlarmNodePage(std::make_shared<AlarmSystemNode>(), false, m_window.get()));
        QVERIFY(waitLoaded(connections->history()));
        save(connections, u"connection-history"_qs);
        delete connections;
        AlarmNodePage* rules = page(new AlarmNodePage(heldNode("page-rules"), false, m_window.get()));
        QVERIFY(waitLoaded(rules->history()));
        rules->history()->list()->showPage(1);
        save(rules, u"rule-history"_qs);
        click(qobject_cast<ParamAlarmHistory*>(rules->history())->infoButton());
        ContentDialog* configs = dialogAbove();
        QVERIFY(configs);
        save(configs->card(), u"rule-history-configs"_qs);
        configs->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!ContentDialog::topDialog(), 3000);
        delete rules;

        AlarmNodePage* editing = page(new AlarmNodePage(heldNode("page-rules"), true, m_window.get()));
        save(editing, u"rule-list"_qs);
        QList<AlarmConfigCard*> cards = editing->findChildren<AlarmConfigCard*>();
        QVERIFY(cards.size() >= 2);
        click(cards[0]->titleButton());
        ContentDialog* range = dialogAbove();
        QVERIFY(range);
        save(range->card(), u"range-editor"_qs);
        click(levelField(range, "mid")->box());
        ContentDialog* band = dialogAbove(range);
        QVERIFY(band);
        QVERIFY(typeInto(band, u"levelMin"_qs, u"300"_qs));
        QVERIFY(typeInto(band, u"levelMax"_qs, u"200"_qs));
        pressSave(band);  // refused: the message shows
        save(band->card(), u"level-range-dialog"_qs);
        pressCancel(band);
        QTRY_COMPARE_WITH_TIMEOUT(dialogAbove(), range, 3000);
        pressCancel(range);
        QTRY_VERIFY_WITH_TIMEOUT(!ContentDialog::topDialog(), 3000);
        click(cards.last()->titleButton());
        ContentDialog* usage = dialogAbove();
        QVERIFY(usage);
        QVERIFY(chooseIn(usage, u"alarmType"_qs, alarmUsageModeLabel(AlarmUsageMode::weekly, currentLanguage())));
        QTRY_VERIFY_WITH_TIMEOUT(shown<DateTimeField>(usage, u"alarmFrom"_qs), 3000);
        save(usage->card(), u"usage-editor"_qs);
        pressCancel(usage);
        QTRY_VERIFY_WITH_TIMEOUT(!ContentDialog::topDialog(), 3000);
        delete editing;
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }
};

KORVANA_TEST(AlarmPagePeerTest)
#include "AlarmPagePeerTest.moc"
