// Reports generated against the peer of the main service, whose sample installation has device 1
// with "kWh" and "V". The expected figures are worked out here from the peer's generator, in
// whole hundredths (every value it serves has two decimals): the value of parameter p at record
// index i is ((37 i + 11 len(p)) mod 1000) / 10 + 0.25, and an interpolated value at time t is
// the value at index t div 1000.

#include "core/app/AppGlobals.h"
#include "core/model/ConfigRepository.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "reports/ReportCells.h"
#include "reports/ReportGeneration.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using testsupport::awaitTask;

namespace {
const QString kWh = QStringLiteral("kWh");
const QString kV = QStringLiteral("V");

// The peer's value in hundredths.
qint64 peerHundredths(qint64 index, const QString& param) {
    return ((index * 37 + param.size() * 11) % 1000) * 10 + 25;
}
qint64 interpolatedHundredths(qint64 timeMs, const QString& param) { return peerHundredths(timeMs / 1000, param); }
qint64 hundredths(double value) { return qRound64(value * 100); }
qint64 hundredths(const std::optional<double>& value) { return value ? hundredths(*value) : -999999; }

QDateTime local(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

ReportQuery query(ReportType kind, const QDateTime& from, const QDateTime& to, const QStringList& params) {
    ReportQuery q;
    q.kind = kind;
    q.deviceId = 1;
    q.params = params;
    q.from = from;
    q.to = to;
    q.accuracy = 3600;
    return q;
}
}  // namespace

class ReportGenerationPeerTest : public QObject {
    Q_OBJECT

    testsupport::PeerClient m_peer;

    void setHistory(const char* kind, qint64 count, qint64 start, qint64 step) {
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", kind}, {"count", count}, {"start", start}, {"step", step}});
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_peer.start()); }
    void cleanupTestCase() { m_peer.stop(); }

    // Details: every raw value of the window, in time order, each parameter rounded.
    void monitoringDetails() {
        const QDateTime start = local(2026, 3, 2, 6);
        setHistory("value", 3000, start.toMSecsSinceEpoch(), 60'000);
        ReportQuery q = query(ReportType::param, start.addSecs(600), start.addSecs(600 + 2500 * 60), {kWh, kV});
        q.dataType = ReportDataType::details;
        const ReportRows result = awaitTask(generateReportRows(q));
        const auto& records = std::get<QList<LiveValueRecord>>(std::get<MonitoringRows>(result));
        QCOMPARE(records.size(), 2501);  // two pages of 2000 and more, both bounds included
        const QList<DetailGridRow> rows = detailGridRows(records, {kWh, kV}, 2);
        for (qsizetype i = 0; i < rows.size(); i += 97) {
            const qint64 index = 10 + i;
            QCOMPARE(rows[i].index, int(i + 1));
            QCOMPARE(rows[i].time, start.addSecs(index * 60).toMSecsSinceEpoch());
            QCOMPARE(hundredths(rows[i].values[0]), peerHundredths(index, kWh));
            QCOMPARE(hundredths(rows[i].values[1]), peerHundredths(index, kV));
        }
    }

    // Summary: one aggregate a day, min = value, avg = value + 0.5, max = value + 1.
    void monitoringSummary() {
        const QDateTime first = local(2026, 3, 1);
        setHistory("aggregated", 40, first.toMSecsSinceEpoch(), 86'400'000);
        ReportQuery q = query(ReportType::param, first.addDays(3), local(2026, 3, 10, 23, 59), {kWh});
        q.dataType = ReportDataType::summary;
        const ReportRows result = awaitTask(generateReportRows(q));
        const auto& records = std::get<QList<AggregatedValueRecord>>(std::get<MonitoringRows>(result));
        const QList<SummaryGridRow> rows = summaryGridRows(records, {kWh, kV}, 2);
        QCOMPARE(rows.size(), 7);  // 4 to 10 March
        for (int i = 0; i < rows.size(); ++i) {
            const qint64 v = peerHundredths(3 + i, kWh);
            QCOMPARE(rows[i].day, first.addDays(3 + i));
            QCOMPARE(hundredths(rows[i].values[0][0]), v);
            QCOMPARE(hundredths(rows[i].values[0][1]), v + 50);
            QCOMPARE(hundredths(rows[i].values[0][2]), v + 100);
            QVERIFY(!rows[i].values[1][0]);  // "V" was not asked for
        }
    }

    // Usage: the values at both ends of the window; one hour, so the rate equals the usage.
    void usage() {
        const QDateTime from = local(2026, 3, 2, 8, 0).addMSecs(123);
        const QDateTime to = from.addSecs(3600);
        const ReportRows result = awaitTask(generateReportRows(query(ReportType::usage, from, to, {kV, kWh})));
        const QList<UsageGridRow> rows = usageGridRows(std::get<QList<UsageReportRow>>(result), 2);
        QCOMPARE(rows.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString p = i == 0 ? kV : kWh;
            const qint64 a = interpolatedHundredths(from.toMSecsSinceEpoch(), p);
            const qint64 b = interpolatedHundredths(to.toMSecsSinceEpoch(), p);
            QCOMPARE(rows[i].param, p);
            QCOMPARE(hundredths(rows[i].fromValue), a);
            QCOMPARE(hundredths(rows[i].toValue), b);
            QCOMPARE(hundredths(rows[i].usage), b - a);
            QCOMPARE(hundredths(rows[i].perHour), b - a);
            QCOMPARE(rows[i].durationMs, qint64(3'600'000));
            QCOMPARE(formatDurationShort(rows[i].durationMs), QStringLiteral("1h"));
        }
    }

    // Cost over one day with a daily 08:00-17:00 price and a weekly Monday morning price laid
    // over it: the buckets, their edges' values and the amounts to the cent.
    void costWithDailyAndWeeklyPrices() {
        const QDateTime monday = local(2026, 3, 2);
        ReportQuery q = query(ReportType::cost, monday.addSecs(6 * 3600), monday.addSecs(36 * 3600), {kWh, kV});
        q.currency = Currency::eur;
        q.price = 2;
        q.priceExpressions = {PriceExpression{QStringLiteral("Daily 08:00-17:00"), 3.0},
                              PriceExpression{QStringLiteral("Weekly Mon|10:00-Mon|12:00"), 5.0}};
        const ReportRows result = awaitTask(generateReportRows(q));
        const auto& costRows = std::get<QList<CostReportRow>>(result);
        // Mon 06-08 @2, 08-10 @3, 10-12 @5, 12-17 @3, 17-Tue 08 @2, Tue 08-12 @3 (clipped at the end)
        const QList<std::tuple<int, int, qint64>> expected{{6, 8, 2}, {8, 10, 3}, {10, 12, 5},
                                                           {12, 17, 3}, {17, 32, 2}, {32, 36, 3}};
        QCOMPARE(costRows.size(), 6);
        const QList<CostGridRow> rows = costGridRows(costRows, kWh, 2);
        qint64 total = 0;
        for (int i = 0; i < 6; ++i) {
            const auto [fromHour, toHour, price] = expected[i];
            const QDateTime start = monday.addSecs(fromHour * 3600);
            const QDateTime end = monday.addSecs(toHour * 3600);
            QCOMPARE(rows[i].from, start);
            QCOMPARE(rows[i].to, end);
            QCOMPARE(rows[i].price, double(price));
            const qint64 a = interpolatedHundredths(start.toMSecsSinceEpoch(), kWh);
            const qint64 b = interpolatedHundredths(end.toMSecsSinceEpoch(), kWh);
            QCOMPARE(hundredths(rows[i].fromValue), a);
            QCOMPARE(hundredths(rows[i].toValue), b);
            QCOMPARE(hundredths(rows[i].usage), b - a);
            QCOMPARE(hundredths(rows[i].amount), (b - a) * price);
            total += (b - a) * price;
        }
        QCOMPARE(hundredths(costTotal(rows, 2)), total);
        QVERIFY(costParamHasData(costRows, kV));
    }
};

KORVANA_TEST(ReportGenerationPeerTest)
#include "ReportGenerationPeerTest.moc"
