// Records a service sends dated outside 1970-9999 or holding values that are not finite: the
// loaders leave them out (one log line per load), and what remains goes through the charts'
// time and value arithmetic without overflow (this test runs under the sanitizer build too).
#include "boards/ColumnChartBoard.h"
#include "charts/ChartAxes.h"
#include "charts/ParamSeriesLoader.h"
#include "core/model/RecordBounds.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/core/app/LogCapture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <limits>

using testsupport::awaitTask;

namespace {
constexpr qint64 kLeast = std::numeric_limits<qint64>::min();
constexpr qint64 kMost = std::numeric_limits<qint64>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A window without bounds: every record the fetch gives is in it.
class OpenRange final : public TimeRange {
public:
    std::optional<QDateTime> start() const override { return std::nullopt; }
    std::optional<QDateTime> end() const override { return std::nullopt; }
    QString label(const KVLocalizations&) const override { return QStringLiteral("open"); }
};

// A loader whose fetch answers with the given records.
class CannedLoader final : public ParamSeriesLoader {
public:
    CannedLoader(BoardHistory canned, std::optional<TimeMode> mode)
        : ParamSeriesLoader(std::make_shared<OpenRange>(), mode, item()), m_canned(std::move(canned)) {
        if (!mode)
            keepChartPoints([](const BoardHistory& records) { return chartPointsOf(std::get<QList<LiveValueRecord>>(records), item()); });
    }
    static ParamItem item() {
        ParamItem item;
        item.id = QStringLiteral("k");
        item.name = QStringLiteral("Energy");
        item.deviceId = 1;
        item.param = QStringLiteral("kWh");
        item.enabled = true;
        return item;
    }

protected:
    // A copy: the coroutine's return takes what it is given by move.
    QCoro::Task<BoardHistory> fetch(std::optional<qint64>, std::optional<qint64>) override { co_return BoardHistory(m_canned); }

private:
    BoardHistory m_canned;
};

LiveValueRecord live(qint64 time, double value) {
    LiveValueRecord r;
    r.time = time;
    r.deviceId = 1;
    r.data.append({QStringLiteral("kWh"), value});
    return r;
}

AggregatedValueRecord aggregate(qint64 key, double avg, qint64 beginTime = 1'750'000'000'000) {
    AggregatedValueRecord r;
    r.time = key;
    r.mode = TimeMode::hour;
    r.deviceId = 1;
    ParamAggregate a;
    a.beginData = ValuePoint{beginTime, 1};
    a.endData = ValuePoint{1'750'000'000'000, 2};
    a.minData = ValuePoint{1'750'000'000'000, 1};
    a.maxData = ValuePoint{1'750'000'000'000, 2};
    a.avg = avg;
    r.data.append({QStringLiteral("kWh"), a});
    return r;
}
}  // namespace

class OutsideRecordsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<boardtests::BoardsFixture> m_fixture;

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<boardtests::BoardsFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void liveRecordsOutsideAreLeftOut() {
        LogCapture log;
        const QList<LiveValueRecord> fetched{
            live(kLeast, 1),           live(-1, 1),       // before 1970
            live(0, 1),                                  // the first instant kept
            live(1'750'000'000'000, 1.7e308),            // huge but finite: kept
            live(1'750'000'001'000, kNaN), live(1'750'000'002'000, kInf), live(1'750'000'003'000, -kInf),
            live(kLatestRecordMs, 2),                    // the last instant kept
            live(kLatestRecordMs + 1, 2), live(kMost, 2)};
        const auto loader = std::make_shared<CannedLoader>(BoardHistory(fetched), std::nullopt);
        awaitTask(loader->load());
        QList<qint64> kept;
        for (const LiveValueRecord& r : std::get<QList<LiveValueRecord>>(loader->records())) kept << r.time;
        QCOMPARE(kept, (QList<qint64>{0, 1'750'000'000'000, kLatestRecordMs}));
        QCOMPARE(loader->points().size(), 3);
        QCOMPARE(log.text().count(u"Skipped 7 records of kWh dated outside 1970-9999"_qs), 1);
        // The next load meets them again and logs them once more.
        awaitTask(loader->load());
        QCOMPARE(log.text().count(u"Skipped 7 records of kWh"_qs), 2);


        // What is kept goes through the axes without overflow: labels within the data's span,
        // finite value ticks.
        const QList<ChartPoint>& points = loader->points();
        const QList<qint64> labels = timeAxisLabelTimes(points.first().rawTime, points.last().rawTime, IntervalType::auto_, 800, 60);
        QVERIFY(labels.size() >= 2);
        for (qint64 t : labels) QVERIFY(isRecordTimeInBounds(t));
        const ValueTicks ticks = niceValueTicks(1, 1.7e308, 11);
        QVERIFY(std::isfinite(ticks.max) && ticks.max >= 1.7e308);
    }

    void aggregatesOutsideAreLeftOutAndTheRestDraws() {
        LogCapture log;
        const QList<AggregatedValueRecord> fetched{
            aggregate(1969123123, 1),                          // before 1970
            aggregate(2025061000, 1),                          // kept
            aggregate(2025061001, kNaN),                       // a value that is not finite
            aggregate(2025061002, 2, kMost),                   // its first reading's time is beyond 9999
            aggregate(2025061003, 3),                          // kept
            aggregate(99999999999, 1),                         // no date
            aggregate(kMost, 1)};
        const auto loader = std::make_shared<CannedLoader>(BoardHistory(fetched), TimeMode::hour);
        awaitTask(loader->load());
        const auto& kept = std::get<QList<AggregatedValueRecord>>(loader->records());
        QList<qint64> keys;
        for (const AggregatedValueRecord& r : kept) keys << r.time;
        QCOMPARE(keys, (QList<qint64>{2025061000, 2025061003}));
        QCOMPARE(log.text().count(u"Skipped 5 records of kWh"_qs), 1);

        // A column chart of what is kept: the hours between stand empty. Records handed to the
        // chart directly, bypassing a loader, are placed only when dated within bounds.
        ColumnChart chart;
        chart.resize(600, 300);
        chart.show();
        ChartFormat format;
        format.format = QStringLiteral("HH:mm");
        format.mode = TimeMode::hour;
        format.intervalType = IntervalType::hours;
        chart.setSeries({ColumnSeriesData{QString(), CannedLoader::item(), false, kept, {}},
                         ColumnSeriesData{QString(), CannedLoader::item(), false, {aggregate(1969123123, 5)}, {}}},
                        format, 2, MonitorType::value, false);
        QCOMPARE(chart.slotTimes().size(), 4);
        QVERIFY(!chart.visibleLabels().isEmpty());
        QCOMPARE(chart.valueAt(0, 3), std::optional<double>(3));
        QVERIFY(!chart.valueAt(1, 0));
    }
};

KORVANA_TEST(OutsideRecordsTest)
#include "OutsideRecordsTest.moc"
