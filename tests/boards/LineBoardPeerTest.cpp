// Line chart boards against the peer of the main service (device 1 "Main feeder" with kWh and
// V): the first load under the card's busy ring, the refresh waits after success and failure,
// one chain after quick range changes, "Empty" while no line has two points, the legend with
// "!!!" for an item that cannot be read, Shift turning wheel zoom on, the trackball, and a
// configuration without a format for the range.
#include "boards/BoardCard.h"
#include "boards/LineChartBoard.h"
#include "charts/ChartTooltipContent.h"
#include "charts/TimeRanges.h"
#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/app/GlobalReset.h"
#include "core/app/NotificationCenter.h"
#include "core/model/ConfigRepository.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "shell/ui/LocalTexts.h"
#include "tests/boards/PeerItems.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PeerClient.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

#include <limits>

using testsupport::awaitTask;

Q_DECLARE_METATYPE(KVLocalizations::Kind)

namespace {
ParamItem item(const char* id, qint64 deviceId, const char* param) { return boardtests::peerItem(id, deviceId, param); }
LineBoard lineBoard(QList<ParamItem> params, MonitorType type = MonitorType::value) {
    LineBoard board;
    board.id = QStringLiteral("line");
    board.name = QStringLiteral("Feeder");
    board.width = 50;
    board.height = 50;
    board.monitorType = type;
    board.params = std::move(params);
    return board;
}
}  // namespace

class LineBoardPeerTest : public QObject {
    Q_OBJECT
    testsupport::PeerClient m_peer;

    int requestsTo(const char* path) {
        int count = 0;
        for (const Json& entry : m_peer->requests(QStringLiteral("main")))
            if (entry["path"] == path) ++count;
        return count;
    }
    void setHistory(const char* kind, qint64 count, qint64 step) {
        const qint64 start = presetWindow(AllFilterEnum::today).start->toMSecsSinceEpoch() + 1000;
        const qint64 span = timeRangeNow().toMSecsSinceEpoch() - start;
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", kind}, {"count", count}, {"start", start}, {"step", std::min(step, std::max<qint64>(1, span / (count + 1)))}});
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_peer.start()); }
    void init() { m_peer.clearRequestsAndFaults(); }
    void cleanupTestCase() { m_peer.stop(); }

    void firstLoadUnderTheBusyRingThenRefreshWaits() {
        setHistory("value", 30, 60'000);
        m_peer->control("POST", QStringLiteral("/_control/faults"), Json{{"path", "/value/list"}, {"delayMs", 300}});
        LineBoardView view(lineBoard({item("k", 1, "kWh"), item("v", 1, "V")}), {});
        view.resize(600, 360);
        view.show();
        QVERIFY(view.isLoading());
        QVERIFY(view.card()->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 5000);
        QVERIFY(!view.card()->isBusy());
        QVERIFY(boardtests::waitsAbout(view.nextRefreshInMs(), kChartRefreshMs));
        QVERIFY(view.hasData());
        QCOMPARE(view.runCounts(), QList<int>({1, 1}));  // no value missing: one series a line
        QVERIFY(!view.showsConfigurationError());
        QCOMPARE(view.legendTexts(), QStringList({"Item k (kWh)", "Item v (V)"}));
        QCOMPARE(view.card()->selector()->currentText(), u"Today"_qs);
        QCOMPARE(requestsTo("/value/list"), 2);  // today has no mode: raw values, one read per item

        // A tap shows one tooltip with both lines' values at that time.
        const qint64 middle = (view.visibleRange().first + view.visibleRange().second) / 2;
        view.showTrackballAt(middle);
        QVERIFY(view.tooltip());
        QCOMPARE(view.tooltip()->texts().size(), 3);

        // Shift turns wheel zoom on, down to a part of the range; releasing it turns it off.
        QVERIFY(!view.zoomEnabled());
        awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, true));
        QVERIFY(view.zoomEnabled());
        const auto before = view.visibleRange();
        view.zoomAround(middle, 0.5);
        QVERIFY(view.visibleRange().second - view.visibleRange().first < before.second - before.first);
        awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, false));
        QVERIFY(!view.zoomEnabled());
    }

    void screenshots_data() {
        QTest::addColumn<KVLocalizations::Kind>("language");
        QTest::newRow("en") << KVLocalizations::Kind::En;
        QTest::newRow("vi") << KVLocalizations::Kind::Vi;
        QTest::newRow("zh") << KVLocalizations::Kind::ZhHant;
    }
    void screenshots() {
        QFETCH(KVLocalizations::Kind, language);
        switchLanguage(KVLocalizations(language));
        ScopedTimeRangeClock clock(QDateTime(QDate::currentDate(), QTime(12, 0)));
        setHistory("value", 120, 60'000);
        ParamItem blue = item("k", 1, "kWh");
        blue.name = QStringLiteral("Energy 電能");
        blue.style = TextStyleSetting{0xFF1565C0, std::nullopt, std::nullopt, std::nullopt};
        ParamItem volts = item("v", 1, "V");
        volts.name = QStringLiteral("Điện áp");
        LineBoardView view(lineBoard({blue, volts}), {});
        view.resize(700, 380);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.nextRefreshInMs().has_value(), 5000);
        QVERIFY(view.hasData());
        QTest::qWait(50);
        QVERIFY(testsupport::saveScreenshot(&view, QStringLiteral("line-board-") + QString::fromLatin1(QTest::currentDataTag())));
        // Zoomed into the first data: labels on whole minutes.
        awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, true));
        const auto [from, to] = view.visibleRange();
        view.zoomAround(from + (to - from) / 12, 0.05);
        awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, false));
        QTRY_VERIFY(view.timeLabelTimes().size() >= 2);
        QTest::qWait(50);
        QVERIFY(testsupport::saveScreenshot(&view, QStringLiteral("line-board-zoomed-") + QString::fromLatin1(QTest::currentDataTag())));
        switchLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }

    void aFailedLoadRetriesSooner() {
        setHistory("value", 30, 60'000);
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", "/value/list"}, {"status", 500}, {"body", "broken"}});
        LineBoardView view(lineBoard({item("k", 1, "kWh"), item("v", 1, "V")}), {});
        QTRY_VERIFY_WITH_TIMEOUT(boardtests::waitsAbout(view.nextRefreshInMs(), kChartRetryMs), 5000);
        QCOMPARE(requestsTo("/value/list"), 1);  // the loaders after the failing one wait for the next round
        QVERIFY(!view.isLoading());
    }

    void quickRangeChangesLeaveOneChain() {
        setHistory("value", 30, 60'000);
        setHistory("aggregated", 30, 3'600'000);
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", "*"}, {"delayMs", 200}, {"count", 20}});
        LineBoardView view(lineBoard({item("k", 1, "kWh")}), {});
        view.show();
        for (AllFilterEnum preset : {AllFilterEnum::last24h, AllFilterEnum::thisWeek, AllFilterEnum::today,
                                     AllFilterEnum::last7d, AllFilterEnum::thisMonth})
            view.selectRange(preset);
        QVERIFY(view.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 5000);
        QTest::qWait(1200);  // every older round has ended meanwhile
        QCOMPARE(view.roundsFinished(), 1);
        QCOMPARE(view.range(), AllFilterEnum::thisMonth);
        QVERIFY(boardtests::waitsAbout(view.nextRefreshInMs(), kChartRefreshMs));
        QVERIFY(!view.card()->isBusy());
    }

    void oneRecordIsEmptyAndAnUnusableItemIsMarked() {
        setHistory("value", 1, 60'000);
        LineBoardView view(lineBoard({item("k", 1, "kWh"), item("gone", 42, "kWh")}), {});
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.nextRefreshInMs().has_value(), 5000);
        QVERIFY(!view.hasData());
        QVERIFY(!view.zoomEnabled());
        QCOMPARE(view.legendTexts(), QStringList({"Item k (kWh)", "Item gone !!!"}));
        QCOMPARE(view.card()->stripColour(), boardStripColour(false));
        QCOMPARE(view.findChild<QLabel*>(u"lineBoardNote"_qs)->text(), u"Empty"_qs);
        QVERIFY(view.timeLabelTexts().isEmpty());  // no label texts without data
    }

    // The time axis labels the starts of the units of the range format's interval type: whole
    // hours for today ("HH:mm", hours), midnights for the last 7 days ("dd/MM", days).
    void theTimeAxisFollowsTheFormatsInterval() {
        // Noon: today spans twelve hours whenever the test runs.
        ScopedTimeRangeClock clock(QDateTime(QDate::currentDate(), QTime(12, 0)));
        setHistory("value", 120, 60'000);
        const qint64 weekStart = presetWindow(AllFilterEnum::last7d).start->toMSecsSinceEpoch();
        const qint64 hours = (timeRangeNow().toMSecsSinceEpoch() - weekStart) / 3'600'000 + 1;
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "aggregated"}, {"count", hours}, {"start", weekStart}, {"step", 3'600'000}});
        LineBoardView view(lineBoard({item("k", 1, "kWh")}), {});
        view.resize(700, 360);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.nextRefreshInMs().has_value() && view.hasData(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(view.timeLabelTimes().size() >= 2, 2000);
        for (qint64 t : view.timeLabelTimes()) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(t);
            QVERIFY2(at.time().minute() == 0 && at.time().second() == 0 && at.time().msec() == 0, qPrintable(at.toString()));
            QVERIFY(t >= view.visibleRange().first && t <= view.visibleRange().second);
        }
        QCOMPARE(view.timeLabelTexts().first(), QDateTime::fromMSecsSinceEpoch(view.timeLabelTimes().first()).toString(u"HH:mm"_qs));
        // Labels keep whole steps apart, wide enough for their texts.
        const qint64 step = view.timeLabelTimes().at(1) - view.timeLabelTimes().at(0);
        QCOMPARE(step % 3'600'000, 0);

        view.selectRange(AllFilterEnum::last7d);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading() && view.hasData(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.timeLabelTimes().isEmpty(), 2000);
        for (qint64 t : view.timeLabelTimes())
            QCOMPARE(QDateTime::fromMSecsSinceEpoch(t).time(), QTime(0, 0));
        QCOMPARE(view.timeLabelTexts().first(),
                 QDateTime::fromMSecsSinceEpoch(view.timeLabelTimes().first()).toString(u"dd/MM"_qs));
    }

    // However deep the zoom, the time axis keeps at least two labels on whole units, each
    // reading differently.
    void aZoomedBoardKeepsTwoLabels_data() {
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("zooms");
        QTest::newRow("to an hour") << 0.1 << 1;
        QTest::newRow("to the narrowest") << 0.1 << 6;
    }
    void aZoomedBoardKeepsTwoLabels() {
        QFETCH(double, factor);
        QFETCH(int, zooms);
        ScopedTimeRangeClock clock(QDateTime(QDate::currentDate(), QTime(12, 0)));
        setHistory("value", 600, 60'000);
        LineBoardView view(lineBoard({item("k", 1, "kWh")}), {});
        view.resize(700, 300);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.nextRefreshInMs().has_value() && view.hasData(), 5000);
        awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, true));
        const auto [from, to] = view.visibleRange();
        for (int i = 0; i < zooms; ++i) view.zoomAround(from + (to - from) / 20, factor);
        awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, false));
        const auto [zoomFrom, zoomTo] = view.visibleRange();
        QVERIFY(zoomTo - zoomFrom < (to - from) / 5);
        QTRY_VERIFY2_WITH_TIMEOUT(view.timeLabelTimes().size() >= 2, qPrintable(view.timeLabelTexts().join(u' ')), 2000);
        const QStringList texts = view.timeLabelTexts();
        QCOMPARE(QSet<QString>(texts.cbegin(), texts.cend()).size(), texts.size());
        for (qint64 t : view.timeLabelTimes()) {
            QVERIFY(t >= zoomFrom && t <= zoomTo);
            QCOMPARE(QDateTime::fromMSecsSinceEpoch(t).time().msec(), 0);
        }
    }

    void missingValuesLeaveGaps_data() {
        QTest::addColumn<QString>("values");  // "-" for a missing value
        QTest::addColumn<int>("maxRuns");
        QTest::addColumn<QString>("runs");
        QTest::newRow("one run") << "1 2 3" << 100 << "1 2 3";
        QTest::newRow("a gap") << "1 2 - 4 5" << 100 << "1 2|4 5";
        QTest::newRow("edges and a long gap") << "- 1 - - - 2 -" << 100 << "1|2";
        QTest::newRow("nothing valued") << "- -" << 100 << "";
        QTest::newRow("beyond the cap, drawn through") << "1 - 2 - 3 - 4" << 2 << "1|2 3 4";
    }
    void missingValuesLeaveGaps() {
        QFETCH(QString, values);
        QFETCH(int, maxRuns);
        QFETCH(QString, runs);
        QList<ChartPoint> points;
        for (const QString& v : values.split(u' ')) {
            ChartPoint p;
            p.rawTime = points.size() * 1000;
            p.value = v == u"-" ? std::numeric_limits<double>::quiet_NaN() : v.toDouble();
            points.append(p);
        }
        QStringList shown;
        for (const QList<ChartPoint>& run : valuedRuns(points, maxRuns)) {
            QStringList texts;
            for (const ChartPoint& p : run) texts << QString::number(p.value);
            shown << texts.join(u' ');
        }
        QCOMPARE(shown.join(u'|'), runs);
    }

    // A refresh that brings new records to lines whose runs stay as they were keeps the series
    // and hands them the new points.
    void aRefreshKeepsTheSeriesAndDrawsTheNewRecords() {
        const qint64 now = timeRangeNow().toMSecsSinceEpoch();
        const qint64 start = std::max(presetWindow(AllFilterEnum::today).start->toMSecsSinceEpoch() + 1000, now - 40 * 60'000);
        const qint64 step = std::min<qint64>(60'000, (now - start) / 40);
        const auto history = [&](int count) {
            m_peer->control("POST", QStringLiteral("/_control/history"),
                            Json{{"kind", "value"}, {"count", count}, {"start", start}, {"step", step}});
        };
        history(30);
        LineBoardView view(lineBoard({item("k", 1, "kWh"), item("v", 1, "V")}), {});
        view.resize(600, 360);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.nextRefreshInMs().has_value(), 5000);
        const QList<QAbstractSeries*> series = view.chartView()->chart()->series();
        QCOMPARE(series.size(), 2);
        auto* first = qobject_cast<QLineSeries*>(series.first());
        QVERIFY(first);
        QCOMPARE(first->points().last().x(), double(start + 29 * step));

        history(36);
        view.refreshNow();
        QTRY_COMPARE_WITH_TIMEOUT(view.roundsFinished(), 2, 5000);
        QCOMPARE(view.chartView()->chart()->series(), series);
        QCOMPARE(view.runCounts(), QList<int>({1, 1}));
        for (QAbstractSeries* s : series)
            QCOMPARE(qobject_cast<QLineSeries*>(s)->points().last().x(), double(start + 35 * step));
        // The tooltip reads the new newest record.
        view.showTrackballAt(start + 35 * step);
        QVERIFY(view.tooltip());
        QVERIFY2(view.tooltip()->texts().first().contains(
                     QDateTime::fromMSecsSinceEpoch(start + 35 * step).toString(chartTooltipPattern())),
                 qPrintable(view.tooltip()->texts().join(u" | ")));
    }

    // Runs that come and go (a meter that did not answer, then did) reuse the line's series: a
    // range chosen again and a refresh that changes the number of runs keep the chart's objects,
    // a spare draws nothing, and the lines are cut where values are missing.
    void theRunsChangeAndTheSeriesStay() {
        const qint64 now = timeRangeNow().toMSecsSinceEpoch();
        const qint64 start = std::max(presetWindow(AllFilterEnum::today).start->toMSecsSinceEpoch() + 1000, now - 40 * 60'000);
        const qint64 step = std::min<qint64>(60'000, (now - start) / 40);
        const auto history = [&](int count, int blankEvery) {
            m_peer->control("POST", QStringLiteral("/_control/history"),
                            Json{{"kind", "value"}, {"count", count}, {"start", start}, {"step", step}, {"blankEvery", blankEvery}});
        };
        const auto drawnRuns = [](const QList<QAbstractSeries*>& series) {
            int drawn = 0;
            for (QAbstractSeries* s : series) drawn += qobject_cast<QLineSeries*>(s)->count() > 0 ? 1 : 0;
            return drawn;
        };
        // Every tenth record holds no values: three runs a line (the last record is one of them).
        history(30, 10);
        LineBoardView view(lineBoard({item("k", 1, "kWh"), item("v", 1, "V")}), {});
        view.resize(600, 360);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.nextRefreshInMs().has_value(), 5000);
        QCOMPARE(view.runCounts(), QList<int>({3, 3}));
        const QList<QAbstractSeries*> series = view.chartView()->chart()->series();
        QCOMPARE(series.size(), 6);
        QCOMPARE(drawnRuns(series), 6);

        // The range chosen again reads every value: one run a line, the other series stay empty.
        history(30, 0);
        view.selectRange(AllFilterEnum::today);
        QTRY_COMPARE_WITH_TIMEOUT(view.roundsFinished(), 2, 5000);
        QCOMPARE(view.runCounts(), QList<int>({1, 1}));
        QCOMPARE(view.chartView()->chart()->series(), series);
        QCOMPARE(drawnRuns(series), 2);

        // A refresh brings records 31 to 36, the 33rd without values: two runs a line, drawn by
        // series the chart already had.
        history(36, 33);
        view.refreshNow();
        QTRY_COMPARE_WITH_TIMEOUT(view.roundsFinished(), 3, 5000);
        QCOMPARE(view.runCounts(), QList<int>({2, 2}));
        QCOMPARE(view.chartView()->chart()->series(), series);
        QCOMPARE(drawnRuns(series), 4);
        for (const qsizetype s : {0, 3}) {  // each line's second run ends at the newest record
            const auto* run = qobject_cast<QLineSeries*>(series.at(s + 1));
            QCOMPARE(run->points().first().x(), double(start + 33 * step));
            QCOMPARE(run->points().last().x(), double(start + 35 * step));
        }
    }

    void aMissingFormatIsAConfigurationError() {
        // A user file whose formats for "today" all lack a mode, for a consumption board, with a
        // default file that has none for consumption either.
        AppConfig defaults = loadDefaultAppConfig();
        defaults.lineChartConsumptionConfig = QList<ChartFormat>{};
        QList<ChartFormat> plain;
        for (ChartFormat f : *defaults.lineChartConfig) {
            f.mode.reset();
            plain.append(f);
        }
        defaults.lineChartConfig = plain;
        const AppConfigHolder installed = *appConfigHolder;
        destroyGlobalForTests(appConfigHolder);
        std::optional<AppConfig> user = installed.user();
        if (user) {
            user->lineChartConfig.reset();
            user->lineChartConsumptionConfig.reset();
        }
        appConfigHolder.set(new AppConfigHolder(user, defaults));
        LineBoardView view(lineBoard({item("k", 1, "kWh")}, MonitorType::consumption), {});
        view.show();
        QVERIFY(view.showsConfigurationError());
        QCOMPARE(view.findChild<QLabel*>(u"lineBoardNote"_qs)->text(), u"configuration error"_qs);
        QVERIFY(!view.nextRefreshInMs());
        QCOMPARE(requestsTo("/value/list"), 0);
        destroyGlobalForTests(appConfigHolder);
        appConfigHolder.set(new AppConfigHolder(installed));
    }
};

KORVANA_TEST(LineBoardPeerTest)
#include "LineBoardPeerTest.moc"
