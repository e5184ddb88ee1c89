#include "boards/LineChartBoard.h"
#include "charts/ParamSeriesLoader.h"
#include "core/app/AppGlobals.h"
#include "core/model/ConfigRepository.h"
#include "core/service/ApiClient.h"
#include "core/service/ApiError.h"
#include "core/service/RequestKinds.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>

using testsupport::awaitTask;

Q_DECLARE_METATYPE(MonitorType)

namespace {
constexpr qint64 kStart = 1'700'000'000'000;  // 14 Nov 2023, 22:13:20 UTC
constexpr qint64 kStep = 60'000;

// A window with fixed bounds.
class FixedRange final : public TimeRange {
public:
    FixedRange(std::optional<qint64> start, std::optional<qint64> end) : m_start(start), m_end(end) {}
    std::optional<QDateTime> start() const override {
        return m_start ? std::optional(QDateTime::fromMSecsSinceEpoch(*m_start)) : std::nullopt;
    }
    std::optional<QDateTime> end() const override {
        return m_end ? std::optional(QDateTime::fromMSecsSinceEpoch(*m_end)) : std::nullopt;
    }
    QString label(const KVLocalizations&) const override { return QStringLiteral("fixed"); }

private:
    std::optional<qint64> m_start, m_end;
};

ParamItem feederItem(qint64 deviceId = 1) {
    ParamItem item;
    item.id = QStringLiteral("item-kwh");
    item.param = QStringLiteral("kWh");
    item.deviceId = deviceId;
    item.enabled = true;
    return item;
}

// The time and value of each point ("time=value", "nan" for a missing value).
QStringList pointTexts(const QList<ChartPoint>& points) {
    QStringList texts;
    for (const ChartPoint& p : points)
        texts << QString::number(p.rawTime) + u'=' + (std::isnan(p.value) ? QStringLiteral("nan") : QString::number(p.value, 'g', 17));
    return texts;
}

QList<qint64> times(const QList<LiveValueRecord>& records) {
    QList<qint64> out;
    for (const LiveValueRecord& r : records) out << r.time;
    return out;
}
}  // namespace

// Loaders of a parameter's history against the peer of the main service, whose sample
// installation has device 1 with the parameter "kWh".
class SeriesLoaderPeerTest : public QObject {
    Q_OBJECT

    testsupport::PeerClient m_peer;

    void setHistory(const char* kind, qint64 count, qint64 step) {
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", kind}, {"count", count}, {"start", kStart}, {"step", step}});
    }
    // The "from" of each request to a path, in order.
    QList<qint64> fromsAsked(const QString& path) {
        QList<qint64> froms;
        for (const Json& entry : m_peer->requests(QStringLiteral("main")))
            if (entry["path"] == path.toStdString()) froms << std::stoll(entry["query"]["from"][0].get<std::string>());
        return froms;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_peer.start()); }
    void init() { m_peer.clearRequestsAndFaults(); }
    void cleanupTestCase() { m_peer.stop(); }

    // The first load reads the window from its start; the next one from the newest cached
    // record, which comes again and is held once, then the new records after it.
    void trendLoaderFetchesOnlyTheTail() {
        setHistory("monitor", 100, kStep);
        const auto loader = std::make_shared<TrendSeriesLoader>(std::make_shared<FixedRange>(kStart + 10 * kStep, std::nullopt),
                                                                feederItem());
        const auto first = awaitTask(loader->load());
        QVERIFY(first);
        QCOMPARE(std::get<QList<LiveValueRecord>>(*first).size(), 90);
        QCOMPARE(loader->liveRecords().size(), 90);
        QCOMPARE(loader->points().size(), 90);

        setHistory("monitor", 105, kStep);
        const auto second = awaitTask(loader->load());
        QVERIFY(second);
        QCOMPARE(std::get<QList<LiveValueRecord>>(*second).size(), 6);
        QCOMPARE(fromsAsked(QStringLiteral("/monitor/value/list")),
                 (QList<qint64>{kStart + 10 * kStep, kStart + 99 * kStep}));
        QList<qint64> expected;
        for (int i = 10; i < 105; ++i) expected << kStart + i * kStep;
        QCOMPARE(times(loader->liveRecords()), expected);
        // The points follow the records one for one.
        QCOMPARE(loader->points().size(), loader->liveRecords().size());
        QCOMPARE(loader->points().last().rawTime, expected.last());
        QCOMPARE(loader->points().last().value, *loader->liveRecords().last().valueOf(QStringLiteral("kWh")));
    }

    // Records older than a running window's start leave the cache at the next merge.
    void runningWindowDropsOldRecords() {
        setHistory("monitor", 50, kStep);
        auto range = std::make_shared<FixedRange>(kStart, std::nullopt);
        const auto loader = std::make_shared<TrendSeriesLoader>(range, feederItem());
        awaitTask(loader->load());
        QCOMPARE(loader->liveRecords().size(), 50);
        *range = FixedRange(kStart + 20 * kStep, std::nullopt);
        setHistory("monitor", 52, kStep);
        awaitTask(loader->load());
        QCOMPARE(loader->liveRecords().size(), 32);
        QCOMPARE(loader->liveRecords().first().time, kStart + 20 * kStep);
        QCOMPARE(loader->points().first().rawTime, kStart + 20 * kStep);
    }

    void invalidItemEmptiesTheCache() {
        setHistory("monitor", 10, kStep);
        const auto range = std::make_shared<FixedRange>(kStart, std::nullopt);
        const auto deleted = std::make_shared<TrendSeriesLoader>(range, feederItem(99));
        QVERIFY(!awaitTask(deleted->load()));
        QVERIFY(deleted->liveRecords().isEmpty());
        QVERIFY(fromsAsked(QStringLiteral("/monitor/value/list")).isEmpty());
    }

    void failedFetchKeepsTheCache() {
        setHistory("monitor", 10, kStep);
        const auto loader = std::make_shared<TrendSeriesLoader>(std::make_shared<FixedRange>(kStart, std::nullopt), feederItem());
        awaitTask(loader->load());
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", "/monitor/value/list"}, {"status", 500}, {"body", "broken"}});
        setHistory("monitor", 20, kStep);
        bool failed = false;
        try {
            awaitTask(loader->load());
        } catch (const ApiError&) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(loader->liveRecords().size(), 10);
        QCOMPARE(loader->points().size(), 10);
    }

    // A loader that keeps chart points converts only the tail it fetched; after each load its
    // points are still those of its whole cache, one per record, so a tooltip that finds a
    // point by time reads the record of the same index: the newest aggregate fetched again
    // replaces its point, records that fall out of a running window take their points along.
    void keptPointsFollowTheRecords_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<bool>("hourly");
        QTest::addColumn<MonitorType>("monitorType");
        QTest::addColumn<qint64>("secondStart");  // the window's start at the second load, in steps
        QTest::newRow("raw values") << "value" << kStep << false << MonitorType::value << qint64(0);
        QTest::newRow("raw values, running window") << "value" << kStep << false << MonitorType::value << qint64(4);
        QTest::newRow("hourly averages") << "aggregated" << qint64(3'600'000) << true << MonitorType::value << qint64(0);
        QTest::newRow("hourly consumption, running window")
            << "aggregated" << qint64(3'600'000) << true << MonitorType::consumption << qint64(2);
    }
    void keptPointsFollowTheRecords() {
        QFETCH(QString, kind);
        QFETCH(qint64, step);
        QFETCH(bool, hourly);
        QFETCH(MonitorType, monitorType);
        QFETCH(qint64, secondStart);
        const QByteArray kindName = kind.toLatin1();
        setHistory(kindName.constData(), 8, step);
        const auto range = std::make_shared<FixedRange>(kStart - step, std::nullopt);
        const ParamItem item = feederItem();
        const auto loader = std::make_shared<ParamSeriesLoader>(range, hourly ? std::optional(TimeMode::hour) : std::nullopt, item);
        loader->keepChartPoints([monitorType, item](const BoardHistory& records) { return boardChartPoints(records, monitorType, item); });
        awaitTask(loader->load());
        QCOMPARE(pointTexts(loader->points()), pointTexts(boardChartPoints(loader->records(), monitorType, item)));
        QCOMPARE(loader->points().size(), 8);
        // An aggregate stands at the start of its hour.
        const qint64 first = loader->points().first().rawTime;

        *range = FixedRange(first + secondStart * step, std::nullopt);
        setHistory(kindName.constData(), 12, step);
        awaitTask(loader->load());
        const QList<ChartPoint> whole = boardChartPoints(loader->records(), monitorType, item);
        QCOMPARE(pointTexts(loader->points()), pointTexts(whole));
        QCOMPARE(loader->points().size(), 12 - secondStart);
        QCOMPARE(loader->points().first().rawTime, first + secondStart * step);
    }

    // A plain loader of hourly aggregates fetches the newest cached hour again and replaces it.
    void aggregatedLoaderRefetchesTheNewestStep() {
        setHistory("aggregated", 5, 3'600'000);
        const auto loader = std::make_shared<ParamSeriesLoader>(std::make_shared<FixedRange>(kStart - 3'600'000, std::nullopt),
                                                                TimeMode::hour, feederItem());
        awaitTask(loader->load());
        QCOMPARE(std::get<QList<AggregatedValueRecord>>(loader->records()).size(), 5);
        setHistory("aggregated", 7, 3'600'000);
        const auto fetched = awaitTask(loader->load());
        QVERIFY(fetched);
        const auto& records = std::get<QList<AggregatedValueRecord>>(loader->records());
        QCOMPARE(records.size(), 7);
        // The fetch starts at the start of the newest cached hour.
        const qint64 lastHourStart = records[4].dateTime().toMSecsSinceEpoch();
        QCOMPARE(fromsAsked(QStringLiteral("/value/list")).last(), lastHourStart);
        for (qsizetype i = 1; i < records.size(); ++i) QVERIFY(records[i].time > records[i - 1].time);
    }
};

KORVANA_TEST(SeriesLoaderPeerTest)
#include "SeriesLoaderPeerTest.moc"
