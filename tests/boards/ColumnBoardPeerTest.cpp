// Column chart boards against the peer of the main service (device 1 "Main feeder" with kWh and
// V, hourly aggregates since yesterday): the comparison of one parameter with yesterday's
// columns moved onto today's hours, the range chart of several parameters, consumption and
// value plots, the refresh waits, one chain after quick choice changes, a board dropped during
// its load, a refresh drawn in place, a missing or mode-less format as a configuration error logged once, aggregates
// whose time key names no date left out, Shift zoom, and pictures in the three languages.
#include "boards/BoardCard.h"
#include "boards/ColumnChartBoard.h"
#include "charts/TimeRanges.h"
#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/Log.h"
#include "core/app/NotificationCenter.h"
#include "core/model/ConfigRepository.h"
#include "shell/ui/LocalTexts.h"
#include "tests/boards/PeerItems.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/LogFolder.h"
#include "tests/support/PeerClient.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

using testsupport::awaitTask;

// The data tables below use these two enums as columns, which Qt Test handles through their
// metatypes. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(KVLocalizations::Kind)
Q_DECLARE_METATYPE(MonitorType)

namespace {
ParamItem item(const char* id, qint64 deviceId, const char* param) { return boardtests::peerItem(id, deviceId, param); }
// The number of parameters decides what the view becomes: with one it compares two periods, with
// several it shows a range with a series for each.
ColumnBoard columnBoard(QList<ParamItem> params, MonitorType type = MonitorType::value) {
    ColumnBoard board;
    board.id = QStringLiteral("column");
    board.name = QStringLiteral("Energy");
    board.width = 50;
    board.height = 50;
    board.monitorType = type;
    board.params = std::move(params);
    return board;
}
// The form of the key follows the mode: 20250131 is a day, 2025061003 the hour 03:00 of 10 June. A
// value plot shows the average and a consumption plot the difference, so begin 1 and end 5 give 3
// or 4. The record is fixed to device 1 and kWh, so an item must name both to find its value.
AggregatedValueRecord aggregate(qint64 key, TimeMode mode, double begin, double end) {
    AggregatedValueRecord r;
    r.time = key;
    r.mode = mode;
    r.deviceId = 1;
    ParamAggregate a;
    a.beginData.value = begin;
    a.endData.value = end;
    a.avg = (begin + end) / 2;
    r.data.append({QStringLiteral("kWh"), a});
    return r;
}

// A loader whose fetch answers with the given records.
class CannedLoader final : public ParamSeriesLoader {
public:
    // The range and mode given to the base are fixed to this year by days, so a test has to set
    // the clock to the year of its records.
    CannedLoader(QList<AggregatedValueRecord> canned, ParamItem item)
        : ParamSeriesLoader(std::make_shared<PresetTimeRange>(AllFilterEnum::thisYear), TimeMode::day, std::move(item)),
          m_canned(std::move(canned)) {}

protected:
    // The asked bounds are ignored and the records come back unfiltered, so whatever is missing
    // after load() was left out by the base class.
    QCoro::Task<BoardHistory> fetch(std::optional<qint64>, std::optional<qint64>) override {
        co_return BoardHistory(m_canned);
    }

private:
    QList<AggregatedValueRecord> m_canned;
};

// The tops of the columns a chart draws (its scene's visible, coloured bars), in scene
// coordinates, rounded to half pixels and sorted.
QList<double> drawnColumnTops(ColumnChart* chart) {
    // Read from the scene and not from the bar sets, so a chart whose data changed but whose
    // drawing did not is caught.
    QList<double> tops;
    QChart* drawn = chart->chartView()->chart();
    const QRectF plot = drawn->mapToScene(drawn->plotArea()).boundingRect();
    for (QGraphicsItem* item : chart->chartView()->scene()->items()) {
        // The cast gives null for items of other kinds, such as texts and lines, which the next
        // line skips.
        auto* bar = qgraphicsitem_cast<QGraphicsRectItem*>(item);
        // Slots without a value still have a bar in their set, but it is transparent or has no
        // height.
        if (!bar || !bar->isVisible() || bar->brush().color().alpha() == 0 || bar->rect().height() <= 0) continue;
        if (bar->sceneBoundingRect().contains(plot)) continue;  // the chart's background
        // Half-pixel steps absorb small rounding differences: 101.3 doubles to 202.6, rounds to
        // 203 and gives 101.5.
        tops << std::round(bar->sceneBoundingRect().top() * 2) / 2;
    }
    // The scene lists its items in stacking order, not by slot; sorting makes the list comparable
    // with the expected one.
    std::sort(tops.begin(), tops.end());
    return tops;
}
// Where the tops of the chart's columns belong: each slot's value of each set, mapped onto the
// plot as drawnColumnTops gives them (a bar's pen stands half a pixel out of its rectangle).
QList<double> expectedColumnTops(ColumnChart* chart) {
    // Goes through the chart's own values and axis mapping. Values of zero or less are skipped to
    // match the filter in drawnColumnTops, otherwise the two lists would differ in length.
    QList<double> tops;
    QChart* plot = chart->chartView()->chart();
    for (qsizetype s = 0; s < chart->series().size(); ++s)
        for (int slot = 0; slot < chart->slotTimes().size(); ++slot)
            if (const std::optional<double> value = chart->valueAt(int(s), slot); value && *value > 0) {
                // Columns of one slot stand side by side but share the value axis, so the slot
                // alone serves as the x position and just y is used.
                const QPointF at = plot->mapToScene(plot->mapToPosition(QPointF(slot, *value), chart->barSeries()));
                tops << std::round((at.y() - 0.5) * 2) / 2;
            }
    std::sort(tops.begin(), tops.end());
    return tops;
}

// Counts the widgets inside a view that are polished while it lives (a new widget is
// polished before it first shows, a restyled one again).
class PolishCount : public QObject {
public:
    // The filter sits on the application because a widget made during the count could not have
    // been given one beforehand. The view is held by a plain pointer and must outlive the counter.
    explicit PolishCount(QWidget* view) : m_view(view) { qApp->installEventFilter(this); }
    ~PolishCount() override { qApp->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // isWidgetType makes the cast valid. isAncestorOf is false for the view itself, so its own
        // polishing is not counted.
        if (event->type() == QEvent::Polish && watched->isWidgetType() && m_view->isAncestorOf(static_cast<QWidget*>(watched)))
            ++m_count;
        // Returning false lets the event go on to its receiver; the counter watches without
        // changing anything.
        return false;
    }

private:
    QWidget* m_view;
    int m_count = 0;
};
}  // namespace

// One peer process serves the whole class and its history is written by the tests that need it.
// Request log, faults and column formats are put back around each test function and data row, so a
// test may change them without undoing it. Other peer state, such as the value shape, is restored
// by the test that changes it.
class ColumnBoardPeerTest : public QObject {
    Q_OBJECT
    testsupport::PeerClient m_peer;

    // Holds the requests since the last clear, in the order of the peer's log. The list is a copy,
    // so call it again after a further load.
    QList<Json> valueRequests() {
        QList<Json> list;
        for (const Json& entry : m_peer->requests(QStringLiteral("main")))
            if (entry["path"] == "/value/list") list.append(entry);
        return list;
    }
    // Hourly aggregates from the start of yesterday up to now.
    void hourlySinceYesterday() {
        // One second past midnight puts each record inside its hour instead of on the boundary.
        const qint64 start = presetWindow(AllFilterEnum::yesterday).start->toMSecsSinceEpoch() + 1000;
        // Whole hours passed, plus one for the record at the start. At 10:30 today 34 whole hours
        // have passed since 00:00:01 yesterday, which gives 35 records: 24 for yesterday and 11
        // for today, the last at 10:00:01.
        const qint64 count = (timeRangeNow().toMSecsSinceEpoch() - start) / 3'600'000 + 1;
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "aggregated"}, {"count", count}, {"start", start}, {"step", 3'600'000}});
    }
    // A configuration whose column formats are the given lists, in the user file and the default.
    // (The user file of the peer's start is kept: it points the client at the peer.)
    void installColumnFormats(QList<ChartFormat> range, QList<ChartFormat> compare) {
        // An empty list stands for a missing format, since it then has no entry for the chosen
        // range or comparison.
        AppConfig defaults = m_installed->defaults();
        defaults.columnChartConfig = range;
        defaults.columnChartCompareConfig = compare;
        std::optional<AppConfig> user = m_installed->user();
        if (user) {
            // Cleared so that lists of the user file cannot take the place of the ones under test.
            user->columnChartConfig.reset();
            user->columnChartCompareConfig.reset();
        }
        destroyGlobalForTests(appConfigHolder);
        appConfigHolder.set(new AppConfigHolder(user, defaults));
    }
    void installDefaultFormats() {
        destroyGlobalForTests(appConfigHolder);
        // Installs a copy, so the saved configuration stays whole for the next test.
        appConfigHolder.set(new AppConfigHolder(*m_installed));
    }
    // A copy by value, because the global holder it was taken from is destroyed whenever the
    // formats are swapped.
    std::optional<AppConfigHolder> m_installed;

private Q_SLOTS:
    void initTestCase() {
        // The peer must start before the configuration is saved, as its start installs the user
        // file that points the client at it.
        QVERIFY(m_peer.start());
        m_installed = *appConfigHolder;
    }
    void init() { m_peer.clearRequestsAndFaults(); }
    // Qt Test runs this after a failed test too, so replaced formats do not reach the next one.
    void cleanup() { installDefaultFormats(); }
    void cleanupTestCase() { m_peer.stop(); }

    // Follows a comparison board from its first load to the finished chart: loading state, next
    // wait, series, requests, slots and labels.
    void oneParameterComparesTodayWithYesterday() {
        hourlySinceYesterday();
        // Without the delay the answer might arrive before the loading state has been looked at.
        m_peer->control("POST", QStringLiteral("/_control/faults"), Json{{"path", "/value/list"}, {"delayMs", 300}});
        ColumnBoardView view(columnBoard({item("k", 1, "kWh")}), {});
        view.resize(600, 360);
        view.show();
        QVERIFY(view.isComparison());
        QVERIFY(view.isLoading());
        QVERIFY(view.card()->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 5000);
        QVERIFY(!view.card()->isBusy());
        // The wait is drawn at random around the period, so it is compared with a tolerance and
        // not exactly.
        QVERIFY(boardtests::waitsAbout(view.nextRefreshInMs(), kChartRefreshMs));
        QCOMPARE(view.card()->selector()->currentText(), u"Today over yesterday"_qs);

        // Yesterday first and faded, then today; both loaded hourly.
        const ColumnChart* chart = view.chart();
        QCOMPARE(chart->series().size(), 2);
        QCOMPARE(chart->series().at(0).name, u"Yesterday"_qs);
        QVERIFY(chart->series().at(0).isPrevious);
        QCOMPARE(chart->series().at(1).name, u"Today"_qs);
        // A colour stores its alpha as an integer, so one half is not exact and needs a tolerance;
        // full opacity is.
        QVERIFY(qAbs(chart->barSeries()->barSets().at(0)->color().alphaF() - 0.5) < 0.01);
        QCOMPARE(chart->barSeries()->barSets().at(1)->color().alphaF(), 1.0);
        QCOMPARE(chart->legendTexts(), QStringList({"Yesterday", "Today"}));
        const QList<Json> requests = valueRequests();
        // One request for each period. The mode is compared as a whole list, so a second mode in
        // the same request would fail too.
        QCOMPARE(requests.size(), 2);
        for (const Json& r : requests) QVERIFY(r["query"]["mode"] == Json::array({"hour"}));

        // Yesterday's 24 hours stand on today's hours: the columns of one hour side by side.
        QCOMPARE(chart->slotTimes().size(), 24);
        const qint64 todayStart = presetWindow(AllFilterEnum::today).start->toMSecsSinceEpoch();
        // The slots carry today's times even for yesterday's values, so 24 of them exist although
        // today is not over.
        QCOMPARE(chart->slotTimes().first(), todayStart);
        QVERIFY(chart->valueAt(0, 0).has_value());
        QVERIFY(chart->valueAt(1, 0).has_value());
        QVERIFY(chart->valueAt(0, 23).has_value());
        const int nowHour = timeRangeNow().time().hour();
        // Today has no record for 23:00 until that hour begins; during the last hour of the day
        // the check would not hold.
        if (nowHour < 23) QVERIFY(!chart->valueAt(1, 23).has_value());
        QCOMPARE(chart->visibleLabels().first(), u"00:00"_qs);
        // 24 hour labels do not fit 600 px: every few hours, evenly.
        const QStringList labels = chart->visibleLabels();
        QVERIFY2(labels.size() >= 4 && labels.size() < 24, qPrintable(labels.join(u' ')));
        // The second label tells the spacing, and the others must follow from it: with "03:00" the
        // expected labels are 00:00, 03:00, 06:00 and so on.
        const int every = labels.at(1).left(2).toInt();
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(labels.at(i), QStringLiteral("%1:00").arg(i * every, 2, 10, QChar(u'0')));
        QCOMPARE(view.exportLoaders().size(), 2);
        QCOMPARE(view.exportLoaders().at(0), view.loaders().at(0));
    }

    // Checks the range form of the board, first with its initial choice and then after another
    // range is picked in the selector.
    void severalParametersShowOneSeriesEach() {
        hourlySinceYesterday();
        // The same device and parameter as the first item under another id. It must still get its
        // own series and its own request, so three of each are expected.
        ParamItem other = item("k2", 1, "kWh");
        ColumnBoardView view(columnBoard({item("k", 1, "kWh"), item("v", 1, "V"), other}), {});
        view.show();
        QVERIFY(!view.isComparison());
        // The next wait is set when a round has ended, so its presence means that the data has
        // arrived.
        QTRY_VERIFY_WITH_TIMEOUT(view.nextRefreshInMs().has_value(), 5000);
        QCOMPARE(view.card()->selector()->currentText(), u"Today"_qs);
        QCOMPARE(view.chart()->legendTexts(), QStringList({"Item k (kWh)", "Item v (V)", "Item k2 (kWh)"}));
        QCOMPARE(valueRequests().size(), 3);
        // Without a previous period the slots end at the current hour: at 14:20 there are 15, from
        // 00:00 to 14:00.
        QCOMPARE(view.chart()->slotTimes().size(), timeRangeNow().time().hour() + 1);
        QVERIFY(view.previousLoaders().isEmpty());

        // Another range: new loaders in that range's mode.
        m_peer.clearRequestsAndFaults();
        QComboBox* selector = view.card()->selector();
        // findText gives -1 when the text is absent; the range check below would then fail.
        const int index = selector->findText(QStringLiteral("Last 7 days"));
        selector->setCurrentIndex(index);
        // Setting the index in code does not emit activated, which Qt keeps for a choice by the
        // user, so the test emits it.
        emit selector->activated(index);
        QCOMPARE(view.range(), std::optional<AllFilterEnum>(AllFilterEnum::last7d));
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 5000);
        QCOMPARE(valueRequests().size(), 3);
        // Seven days are read by the day, unlike the hourly request for today.
        QVERIFY(valueRequests().first()["query"]["mode"] == Json::array({"day"}));
    }

    // A refresh changes the columns' values in place: the chart keeps its series and sets, no
    // widget is made or polished again, and the columns drawn stand at the new values.
    void aRefreshDrawsTheNewValuesInPlace() {
        // The method compares the same chart before and after a second load: identities by
        // pointer, values by copies, and the drawing by the tops of the columns.
        hourlySinceYesterday();
        ColumnBoardView view(columnBoard({item("k", 1, "kWh"), item("v", 1, "V")}), {});
        view.resize(600, 360);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.nextRefreshInMs().has_value(), 5000);
        QBarSeries* bars = view.chart()->barSeries();
        QVERIFY(bars);
        // The pointers are kept to compare identity later: equal lists mean that the sets were
        // changed and not replaced.
        const QList<QBarSet*> sets = bars->barSets();
        const QList<QAbstractSeries*> series = view.chart()->chartView()->chart()->series();
        // Columns grow in when first drawn. Their tops match the expected ones when that has
        // ended, so waiting here keeps a half-grown state out of the later comparison.
        QTRY_COMPARE_WITH_TIMEOUT(drawnColumnTops(view.chart()), expectedColumnTops(view.chart()), 3000);
        const QList<double> before = drawnColumnTops(view.chart());
        QVERIFY(!before.isEmpty());
        // Counts children at every depth, so an object added anywhere below the view during the
        // refresh shows up.
        const qsizetype objects = view.findChildren<QObject*>().size();
        // The values are copied because the sets are changed in place; reading them after the
        // refresh would give the new ones.
        QList<QList<qreal>> valuesBefore;
        for (const QBarSet* set : sets) {
            valuesBefore << QList<qreal>();
            for (int slot = 0; slot < set->count(); ++slot) valuesBefore.last() << set->at(slot);
        }

        // The service's values double; the board loads again.
        m_peer->control("POST", QStringLiteral("/_control/value-shape"), Json{{"scale", 2.0}, {"offset", 0.0}});
        // A failed check returns from the test early; the guard still restores the shape, which
        // would otherwise double the values in later tests.
        const auto restoreShape = qScopeGuard([this] {
            m_peer->control("POST", QStringLiteral("/_control/value-shape"), Json{{"scale", 1.0}, {"offset", 0.0}});
        });
        // Made after the first drawing, so it counts the refresh alone, and declared after the
        // view, so it is destroyed before it.
        PolishCount polished(&view);
        view.refreshNow();
        // The first load was round one; the second round shows that the refresh has ended and not
        // merely begun.
        QTRY_COMPARE_WITH_TIMEOUT(view.roundsFinished(), 2, 5000);
        QCOMPARE(view.chart()->barSeries(), bars);
        QCOMPARE(bars->barSets(), sets);
        QCOMPARE(view.chart()->chartView()->chart()->series(), series);
        QCOMPARE(view.findChildren<QObject*>().size(), objects);
        QCOMPARE(polished.count(), 0);
        // The sets hold what the loaders hold now: the newest hour read again, at twice its value.
        for (qsizetype s = 0; s < sets.size(); ++s) {
            // A bar set needs a number in every slot, so a slot without a record holds 0.
            for (int slot = 0; slot < sets[s]->count(); ++slot)
                QCOMPARE(sets[s]->at(slot), view.chart()->valueAt(int(s), slot).value_or(0));
            // Just the last slot is expected to double, because the refresh reads the newest hour
            // again and keeps the earlier ones.
            QCOMPARE(sets[s]->at(sets[s]->count() - 1), 2 * valuesBefore[s].last());
        }
        QTRY_COMPARE_WITH_TIMEOUT(drawnColumnTops(view.chart()), expectedColumnTops(view.chart()), 3000);
        QVERIFY(drawnColumnTops(view.chart()) != before);
    }

    void valueAndConsumptionPlots_data() {
        QTest::addColumn<MonitorType>("type");
        QTest::addColumn<double>("offset");  // the plotted value minus the peer's sample value
        QTest::newRow("value: the average") << MonitorType::value << 0.5;
        // The sign alone matters here: a negative offset selects end minus begin in the test. For
        // a sample of 10 the average is 10 + 0.5 = 10.5, and the consumption 11 - 10 = 1.
        QTest::newRow("consumption: end - begin") << MonitorType::consumption << -1.0;
    }
    void valueAndConsumptionPlots() {
        QFETCH(MonitorType, type);
        QFETCH(double, offset);
        hourlySinceYesterday();
        // Two parameters make a range board, so series 0 belongs to the first item and its first
        // record stands in slot 0. The view is not shown, so the load must not depend on that.
        ColumnBoardView view(columnBoard({item("k", 1, "kWh"), item("v", 1, "V")}, type), {});
        QTRY_VERIFY_WITH_TIMEOUT(view.nextRefreshInMs().has_value(), 5000);
        const ColumnSeriesData& series = view.chart()->series().at(0);
        QVERIFY(!series.records.isEmpty());
        const ParamAggregate* a = series.records.first().aggregateOf(u"kWh"_qs);
        QVERIFY(a);
        // The peer's aggregates: begin v, end v + 1, avg v + 0.5.
        const double expected = offset < 0 ? a->endData.value - a->beginData.value : a->beginData.value + offset;
        QCOMPARE(*view.chart()->valueAt(0, 0), expected);
    }

    // A failed answer ends the round like a good one, except that the next wait is the shorter
    // one. It must not be taken for a configuration error, after which no wait is set.
    void aFailedLoadRetriesSooner() {
        hourlySinceYesterday();
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", "/value/list"}, {"status", 500}, {"body", "broken"}});
        ColumnBoardView view(columnBoard({item("k", 1, "kWh")}), {});
        QTRY_VERIFY_WITH_TIMEOUT(boardtests::waitsAbout(view.nextRefreshInMs(), kChartRetryMs), 5000);
        // A comparison that succeeds asks twice; the failure of the first request stops the round
        // before the second.
        QCOMPARE(valueRequests().size(), 1);  // the previous period waits for the next round
        QVERIFY(!view.isLoading());
        QVERIFY(!view.showsConfigurationError());
    }

    void quickChoiceChangesLeaveOneChain() {
        hourlySinceYesterday();
        // The delay applies to every path, so that each choice below is made while an earlier
        // round is still under way.
        m_peer->control("POST", QStringLiteral("/_control/faults"), Json{{"path", "*"}, {"delayMs", 200}, {"count", 30}});
        ColumnBoardView view(columnBoard({item("k", 1, "kWh")}), {});
        view.show();
        // The loop does not return to the event loop, so no answer can be handled between two
        // choices. The last choice is the one that must remain.
        for (CompareFilter c : {CompareFilter::thisWeekOverLastWeek, CompareFilter::last24hOverPrevious24h,
                                CompareFilter::thisYearOverLastYear, CompareFilter::todayOverSameDayLastWeek})
            view.selectComparison(c);
        QVERIFY(view.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 5000);
        QTest::qWait(1200);  // every older round has ended meanwhile
        // Rounds that were replaced do not count as finished. A total of 1 shows that just the
        // last choice went through to its end and set the next wait.
        QCOMPARE(view.roundsFinished(), 1);
        QCOMPARE(view.comparison(), std::optional<CompareFilter>(CompareFilter::todayOverSameDayLastWeek));
        QVERIFY(boardtests::waitsAbout(view.nextRefreshInMs(), kChartRefreshMs));
        QCOMPARE(view.chart()->series().at(0).name, u"Same day last week"_qs);
        QVERIFY(!view.card()->isBusy());
    }

    void aBoardDroppedDuringItsLoadChangesNothing() {
        hourlySinceYesterday();
        m_peer->control("POST", QStringLiteral("/_control/faults"), Json{{"path", "/value/list"}, {"delayMs", 300}});
        // Made with new so that the test can delete it in the middle of the load.
        auto* view = new ColumnBoardView(columnBoard({item("k", 1, "kWh")}), {});
        view->show();
        QVERIFY(view->isLoading());
        // A weak pointer watches the loader without keeping it alive. It expires when the running
        // load, the last to hold it, lets go.
        std::weak_ptr<ParamSeriesLoader> loader = view->loaders().first();
        delete view;
        // The load ends on its own loader, which then goes; nothing else is asked.
        QTRY_VERIFY_WITH_TIMEOUT(loader.expired(), 5000);
        // Longer than the delay of 300 ms, so a request for the previous period would have reached
        // the peer by now and made the count 2.
        QTest::qWait(400);
        QCOMPARE(valueRequests().size(), 1);
    }

    void aMissingOrModelessFormatIsAConfigurationError_data() {
        QTest::addColumn<bool>("withoutMode");
        QTest::addColumn<int>("parameters");
        // One parameter leads to the comparison formats and two to the range formats, so the rows
        // cover both lists, each once empty and once with its modes removed.
        QTest::newRow("comparison format missing") << false << 1;
        QTest::newRow("comparison format without mode") << true << 1;
        QTest::newRow("range format missing") << false << 2;
        QTest::newRow("range format without mode") << true << 2;
    }
    void aMissingOrModelessFormatIsAConfigurationError() {
        QFETCH(bool, withoutMode);
        QFETCH(int, parameters);
        QTemporaryDir logs;
        initLogger(logs.path());
        // Declared after the folder, so it is destroyed first and the logger is reset before its
        // folder is removed, even if a check fails.
        struct ResetLogger {
            ~ResetLogger() { resetLoggerForTests(); }
        } resetLogger;
        const AppConfig defaults = loadDefaultAppConfig();
        // Left empty, these lists are the case of the missing format.
        QList<ChartFormat> range, compare;
        if (withoutMode) {
            // The loop takes each format by value, so the mode is removed from a copy and the rest
            // of the format stays as it was.
            for (ChartFormat f : *defaults.columnChartConfig) {
                f.mode.reset();
                range.append(f);
            }
            for (ChartFormat f : *defaults.columnChartCompareConfig) {
                f.mode.reset();
                compare.append(f);
            }
        }
        installColumnFormats(range, compare);
        QList<ParamItem> params{item("k", 1, "kWh")};
        if (parameters > 1) params.append(item("v", 1, "V"));
        ColumnBoard board = columnBoard(params);
        board.id = QString::fromLatin1(QTest::currentDataTag());
        ColumnBoardView view(board, {});
        view.show();
        // Checked without waiting: the error is found while the view chooses its format, before
        // anything is asked of the peer.
        QVERIFY(view.showsConfigurationError());
        QVERIFY(view.chart()->showsConfigurationError());
        QVERIFY(view.chart()->note()->isVisible());
        QCOMPARE(view.chart()->note()->text(), u"configuration error"_qs);
        QVERIFY(!view.isLoading());
        // No next wait either, since loading again would meet the same configuration.
        QVERIFY(!view.nextRefreshInMs());
        // Choosing the same failing choice again logs nothing more.
        if (parameters > 1) view.selectRange(AllFilterEnum::today);
        else view.selectComparison(CompareFilter::todayOverYesterday);
        // Gives a wrongly started load time to show up in the peer's request log.
        QTest::qWait(100);
        QCOMPARE(valueRequests().size(), 0);
        QCOMPARE(testsupport::logFolderText(logs.path()).count(u"chart format error: "_qs), 1);
    }

    void previousPeriodsStandOnTheMatchingTime() {
        // 31 January compared with February stands at 3 March (2025 is not a leap year); a
        // key that names no date is left out, and one record is enough to count as data.
        ColumnChart chart;
        // One month after 31 January would be 31 February. With 28 days in that month the date
        // runs over by three, to 3 March, where the current period has its record. The keys
        // 20250230 and 0 name no day and must add no slot.
        ColumnSeriesData previous{u"Last month"_qs, item("k", 1, "kWh"), true,
                                  {aggregate(20250131, TimeMode::day, 1, 5), aggregate(20250230, TimeMode::day, 1, 2),
                                   aggregate(0, TimeMode::day, 1, 2)},
                                  [](const QDateTime& t) { return shiftForward(CompareFilter::thisMonthOverLastMonth, t); }};
        ColumnSeriesData current{u"This month"_qs, item("k", 1, "kWh"), false, {aggregate(20250303, TimeMode::day, 2, 4)}, {}};
        ChartFormat format;
        format.type = u"thisMonthOverLastMonth"_qs;
        format.format = u"dd"_qs;
        format.mode = TimeMode::day;
        format.intervalType = IntervalType::days;
        // The previous period comes first, as on a comparison board, so index 0 below is last
        // month and index 1 this month.
        chart.setSeries({previous, current}, format, 2, MonitorType::consumption, false);
        QVERIFY(chart.hasData());
        QCOMPARE(chart.slotTimes(), QList<qint64>({QDateTime(QDate(2025, 3, 3), QTime(0, 0)).toMSecsSinceEpoch()}));
        // Consumption is end minus begin: 5 - 1 = 4 for the record of January and 4 - 2 = 2 for
        // the one of March, both in the single slot.
        QCOMPARE(chart.valueAt(0, 0), std::optional<double>(4));
        QCOMPARE(chart.valueAt(1, 0), std::optional<double>(2));
        QCOMPARE(chart.visibleLabels(), QStringList({"03"}));
        QVERIFY(!chart.note()->isVisible());

        // The only record here has no valid date, so the chart has nothing to draw and must say so
        // instead of keeping the columns from before.
        chart.setSeries({ColumnSeriesData{QString(), item("k", 1, "kWh"), false, {aggregate(0, TimeMode::day, 1, 2)}, {}}},
                        format, 2, MonitorType::value, false);
        QVERIFY(!chart.hasData());
        QCOMPARE(chart.note()->text(), u"Empty"_qs);
    }

    // Uses the same records twice with another interval type, so a difference in the labels comes
    // from the format alone.
    void labelsFollowTheIntervalType() {
        // Columns every six hours over two days in hour mode: the hours between keep their
        // (empty) slots, and the labels stand where a day begins.
        ColumnChart chart;
        chart.resize(900, 300);
        chart.show();
        // The number of labels that fit depends on the real size of the plot, which is settled
        // once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QList<AggregatedValueRecord> records;
        // Day 1 and hour 6 give the key 2025050106. Four records a day make eight, whereas the
        // hour mode fills the gaps between them: 24 slots for the first day and 19 for the second,
        // up to 18:00.
        for (int day = 1; day <= 2; ++day)
            for (int hour = 0; hour < 24; hour += 6) records.append(aggregate(2025050000 + day * 100 + hour, TimeMode::hour, 1, 2));
        ChartFormat format;
        format.format = u"dd/MM"_qs;
        format.mode = TimeMode::hour;
        format.intervalType = IntervalType::days;
        chart.setSeries({ColumnSeriesData{QString(), item("k", 1, "kWh"), false, records, {}}}, format, 2,
                        MonitorType::value, false);
        QCOMPARE(chart.slotTimes().size(), 43);  // 01/05 00:00 to 02/05 18:00
        QCOMPARE(chart.visibleLabels(), QStringList({"01/05", "02/05"}));
        // Hours: every n-th hour from midnight, n the same throughout.
        format.intervalType = IntervalType::hours;
        format.format = u"HH"_qs;
        chart.setSeries({ColumnSeriesData{QString(), item("k", 1, "kWh"), false, records, {}}}, format, 2,
                        MonitorType::value, false);
        const QStringList labels = chart.visibleLabels();
        QVERIFY2(labels.size() >= 4, qPrintable(labels.join(u' ')));
        QCOMPARE(labels.first(), u"00"_qs);
        // The second label gives the step, as the first is midnight: "06" means a label every six
        // hours.
        const int step = labels.at(1).toInt();
        // The step must divide 24, otherwise the labels of the second day would fall on other
        // hours than those of the first.
        QVERIFY(step > 0 && 24 % step == 0);
        for (qsizetype i = 1; i < labels.size(); ++i)
            QCOMPARE(labels.at(i).toInt(), (labels.at(i - 1).toInt() + step) % 24);
    }

    // A period without a record keeps its slot, and a series without a record at a slot draws
    // no column there.
    void aMissingPeriodLeavesAnEmptySlot() {
        ColumnChart chart;
        chart.resize(600, 300);
        chart.show();
        ChartFormat format;
        format.format = u"HH:mm"_qs;
        format.mode = TimeMode::hour;
        format.intervalType = IntervalType::hours;
        // Hour 2 is missing in both series and hour 1 in the second one alone, so an empty slot
        // and a single missing column are both covered.
        const QList<AggregatedValueRecord> first{aggregate(2025061000, TimeMode::hour, 1, 5),
                                                 aggregate(2025061001, TimeMode::hour, 1, 6),
                                                 aggregate(2025061003, TimeMode::hour, 1, 7)};
        const QList<AggregatedValueRecord> second{aggregate(2025061000, TimeMode::hour, 1, 3),
                                                  aggregate(2025061003, TimeMode::hour, 1, 4)};
        chart.setSeries({ColumnSeriesData{QString(), item("k", 1, "kWh"), false, first, {}},
                         ColumnSeriesData{QString(), item("v", 1, "kWh"), false, second, {}}},
                        format, 2, MonitorType::value, false);
        QStringList slotTexts;
        for (qint64 t : chart.slotTimes()) slotTexts << QDateTime::fromMSecsSinceEpoch(t).toString(u"HH:mm"_qs);
        QCOMPARE(slotTexts, QStringList({"00:00", "01:00", "02:00", "03:00"}));
        const QList<QBarSet*> sets = chart.barSeries()->barSets();
        QCOMPARE(sets.size(), 2);
        // Drawn columns and empty slots, per series; and where the series has a value.
        const auto drawn = [&](int series) {
            QString out;
            for (int slot = 0; slot < 4; ++slot)
                out += sets.at(series)->isBarSelected(slot) && sets.at(series)->selectedColor().alpha() == 0 ? u'-' : u'#';
            return out;
        };
        // Built from the chart's values instead of its bars, so comparing both texts shows that
        // the drawing and the data agree.
        const auto valued = [&](int series) {
            QString out;
            for (int slot = 0; slot < 4; ++slot) out += chart.valueAt(series, slot) ? u'#' : u'-';
            return out;
        };
        QCOMPARE(drawn(0), u"##-#"_qs);
        QCOMPARE(drawn(1), u"#--#"_qs);
        QCOMPARE(valued(0), drawn(0));
        QCOMPARE(valued(1), drawn(1));
    }

    // The value axis takes round ticks covering the columns and zero; its ticks depend on the
    // data and the view's height only, not on the resizes and language changes before.
    void valueTicksAreRoundAndStay() {
        ColumnChart chart;
        chart.resize(600, 300);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        ChartFormat format;
        format.format = u"HH:mm"_qs;
        format.mode = TimeMode::hour;
        format.intervalType = IntervalType::hours;
        // The averages are half of the end values, so hour 9 gives 5.5 * 9 / 2 = 24.75, and the
        // axis must end at the next round number, 25.
        QList<AggregatedValueRecord> records;
        for (int hour = 0; hour < 10; ++hour)
            records.append(aggregate(2025061000 + hour, TimeMode::hour, 0, 5.5 * hour));  // avg up to 24.75
        chart.setSeries({ColumnSeriesData{QString(), item("k", 1, "kWh"), false, records, {}}}, format, 2,
                        MonitorType::value, false);
        auto* axis = qobject_cast<QValueAxis*>(chart.chartView()->chart()->axes(Qt::Vertical).first());
        QVERIFY(axis);
        const auto ticks = [axis] {
            return QStringLiteral("%1..%2 in %3 %4").arg(axis->min()).arg(axis->max()).arg(axis->tickCount()).arg(axis->labelFormat());
        };
        // The axis may settle after the chart has been laid out, so the range is waited for and
        // not checked at once.
        QTRY_VERIFY(axis->min() == 0 && axis->max() == 25);
        const QChart* drawn = chart.chartView()->chart();
        // The fitting depends on the chart's size and the label font, so it is computed again on
        // each try until both agree.
        QTRY_COMPARE(axis->tickCount(), fittedValueTicks(0, 24.75, *drawn, axis->labelsFont()).count);
        const ValueTicks expected = fittedValueTicks(0, 24.75, *drawn, axis->labelsFont());
        QCOMPARE(axis->tickCount(), expected.count);
        QCOMPARE(axis->labelFormat(), expected.labelFormat);
        const QString shown = ticks();
        // The heights 290, 297 and 304 lie on both sides of 300, and the language changes with
        // each round. Back at 300 the ticks must equal the first ones, whatever came between.
        for (int round = 0; round < 3; ++round) {
            chart.resize(600, 290 + round * 7);
            // Lets the chart lay itself out at the other height; two resizes in a row might
            // otherwise be handled as one.
            QTest::qWait(20);
            chart.resize(600, 300);
            switchLanguage(KVLocalizations(round % 2 ? KVLocalizations::Kind::En : KVLocalizations::Kind::ZhHant));
            QTRY_COMPARE(ticks(), shown);
        }
        // The last round ends in Chinese, while other tests compare English texts.
        switchLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }

    void aLoaderLeavesOutAggregatesWithoutADate() {
        // The first key is a date, the second has month 13, and the third is negative. One record
        // must remain.
        const auto loader = std::make_shared<CannedLoader>(
            QList<AggregatedValueRecord>{aggregate(20250101, TimeMode::day, 1, 2), aggregate(20251340, TimeMode::day, 1, 2),
                                         aggregate(-5, TimeMode::day, 1, 2)},
            item("k", 1, "kWh"));
        // The loader's range is this year, so the clock is set to 2025 for 1 January 2025 to lie
        // inside it.
        ScopedTimeRangeClock clock(QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
        const std::optional<BoardHistory> fetched = awaitTask(loader->load());
        QVERIFY(fetched.has_value());
        // The records are held as one of several types; std::get throws if they are not
        // aggregates.
        const auto& kept = std::get<QList<AggregatedValueRecord>>(loader->records());
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().time, 20250101);
    }

    void shiftZoomsAndPansTheColumns() {
        hourlySinceYesterday();
        // The comparison has 24 slots at any time of day because yesterday is complete, so the
        // zoom numbers below do not depend on when the test runs.
        ColumnBoardView view(columnBoard({item("k", 1, "kWh")}), {});
        view.resize(600, 360);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.nextRefreshInMs().has_value(), 5000);
        ColumnChart* chart = view.chart();
        QVERIFY(!chart->zoomEnabled());
        // The key state arrives as a notification, not as a key event to the view. Awaiting the
        // push lets its observers run before the check.
        awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, true));
        QVERIFY(chart->zoomEnabled());
        // Half of 24 slots leaves 12 in view, counted with both ends.
        chart->zoomAround(12, 0.5);
        const auto [first, last] = chart->visibleSlots();
        QCOMPARE(last - first + 1, 12);
        // Far more than there is room for: the view must stop at the last slot, 23, and keep its
        // width of 12, not shrink at the edge.
        chart->panBy(100);
        QCOMPARE(chart->visibleSlots().second, 23);
        QCOMPARE(chart->visibleSlots().second - chart->visibleSlots().first + 1, 12);
        // Zooming stops at one slot (1 % of 24 slots rounds up to one).
        for (int i = 0; i < 20; ++i) chart->zoomAround(20, 0.5);
        QCOMPARE(chart->visibleSlots().first, chart->visibleSlots().second);
        awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, false));
        QVERIFY(!chart->zoomEnabled());

        // A tap on a column shows its value for a while.
        chart->showTooltip(1, 0);
        QVERIFY(chart->tooltip());
        QCOMPARE(chart->tooltip()->texts().size(), 2);
        chart->showTooltip(1, 23);
        if (timeRangeNow().time().hour() < 23) QTRY_VERIFY_WITH_TIMEOUT(!chart->tooltip(), 1000);  // no record there
    }

    void screenshots_data() {
        QTest::addColumn<KVLocalizations::Kind>("language");
        QTest::newRow("en") << KVLocalizations::Kind::En;
        QTest::newRow("vi") << KVLocalizations::Kind::Vi;
        QTest::newRow("zh") << KVLocalizations::Kind::ZhHant;
    }
    // Draws a comparison and a range board side by side and saves one picture per language. The
    // checks cover loading and saving; how the boards look is left to whoever opens the pictures.
    void screenshots() {
        QFETCH(KVLocalizations::Kind, language);
        switchLanguage(KVLocalizations(language));
        hourlySinceYesterday();
        ParamItem blue = item("k", 1, "kWh");
        // Names in several scripts show whether the fonts and the legend cope with them, whatever
        // language is chosen.
        blue.name = QStringLiteral("Energy 電能");
        blue.style = TextStyleSetting{0xFF1565C0, std::nullopt, std::nullopt, std::nullopt};
        ParamItem volts = item("v", 1, "V");
        volts.name = QStringLiteral("Điện áp");
        ParamItem gone = item("g", 42, "kWh");
        gone.name = QStringLiteral("Gone");
        // The window lives on the stack and owns the layout and both boards, so they go with it at
        // the end of the test.
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* compare = new ColumnBoardView(columnBoard({blue}, MonitorType::consumption), {}, &window);
        auto* range = new ColumnBoardView(columnBoard({blue, volts, gone}), {}, &window);
        row->addWidget(compare);
        row->addWidget(range);
        window.resize(1300, 400);
        window.show();
        // Both boards must have ended their first round, or one of them would be pictured while
        // loading.
        QTRY_VERIFY_WITH_TIMEOUT(compare->nextRefreshInMs().has_value() && range->nextRefreshInMs().has_value(), 5000);
        QTest::qWait(1700);  // the grow-in has ended
        // The row's tag ends the file name, for example column-boards-en, so the languages do not
        // overwrite each other.
        QVERIFY(testsupport::saveScreenshot(&window, QStringLiteral("column-boards-") + QString::fromLatin1(QTest::currentDataTag())));
        // Back to English, which the texts expected in other tests are written in.
        switchLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }
};

KORVANA_TEST(ColumnBoardPeerTest)
#include "ColumnBoardPeerTest.moc"
