/*
 * Runs the chart series functions on small hand-written series and compares whole results, so one
 * point wrongly kept, dropped or reordered fails a case. The merge, diff and gap-mark tables hold
 * series as text such as "1:5,2:6": helpers turn it into records or chart points, the function
 * under test runs, and its result goes back to text for comparison with the row. Qt Test calls a
 * slot ending in _data first, and each of its rows then feeds the slot of the same name through
 * QFETCH. Slots share only the constant parameter name, so none depends on another having run.
 */
#include "charts/ChartPoints.h"
#include "charts/SeriesThinning.h"
#include "charts/ValueHistory.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestRegistry.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>
#include <stdexcept>

// The value-history cache of the trend charts: merging a fetched tail, the difference between
// two versions of a series, and the thinning of a series to the plot's pixel columns.
class ValueHistoryTest : public QObject {
    Q_OBJECT

    static const inline QString kParam = QStringLiteral("kWh");

    // "1:5,2:6" → records at those times with those values ("n" for no value).
    static QList<LiveValueRecord> records(const QString& spec) {
        QList<LiveValueRecord> list;
        // Skipping empty parts makes "" an empty list; otherwise it would yield one part, read as
        // a record at time 0.
        for (const QString& part : spec.split(u',', Qt::SkipEmptyParts)) {
            const QStringList pair = part.split(u':');
            LiveValueRecord r;
            r.time = pair[0].toLongLong();
            r.deviceId = 7;
            // A record without a value keeps its time but has no entry for the parameter, so
            // valueOf() finds nothing; a part without a colon ends up the same way.
            if (pair.size() > 1 && pair[1] != u"n") r.data.append({kParam, pair[1].toDouble()});
            list.append(r);
        }
        return list;
    }
    // Inverse of records(): a missing value comes out as "n" again. QString::number keeps six
    // significant digits by default, enough for the short values in the tables.
    static QString describe(const QList<LiveValueRecord>& list) {
        QStringList parts;
        for (const LiveValueRecord& r : list) {
            const auto v = r.valueOf(kParam);
            parts << QString::number(r.time) + u':' + (v ? QString::number(*v) : QStringLiteral("n"));
        }
        return parts.join(u',');
    }
    // The parameter must be kParam, the one records() fills in; for one the records lack, such as
    // "V" in plottedValuesOfRecords(), there is no value to plot.
    static ParamItem item() {
        ParamItem p;
        p.id = QStringLiteral("p1");
        p.param = kParam;
        p.deviceId = 7;
        return p;
    }
    static QList<ChartPoint> points(const QString& spec) { return chartPointsOf(records(spec), item()); }
    // Joined text lets the diff table state index lists as plain strings, with "" for an empty
    // list.
    static QString indexes(const QList<qsizetype>& list) {
        QStringList parts;
        for (qsizetype i : list) parts << QString::number(i);
        return parts.join(u',');
    }

private Q_SLOTS:
    // The value a chart plots: a live record's reading for the value kind and none for
    // consumption; an aggregate's average, or its last less its first reading; none for a
    // parameter the record lacks.
    void plottedValuesOfRecords() {
        ParamItem volts = item();
        volts.param = QStringLiteral("V");
        LiveValueRecord live;
        live.data = {{kParam, 12.5}};
        QCOMPARE(boardValueOf(live, MonitorType::value, item()), std::optional<double>(12.5));
        QCOMPARE(boardValueOf(live, MonitorType::consumption, item()), std::optional<double>());
        QCOMPARE(boardValueOf(live, MonitorType::value, volts), std::optional<double>());
        AggregatedValueRecord aggregated;
        ParamAggregate a;
        a.beginData.value = 100;
        a.endData.value = 142.5;
        a.avg = 120;
        aggregated.data = {{kParam, a}};
        QCOMPARE(boardValueOf(aggregated, MonitorType::value, item()), std::optional<double>(120));
        // 142.5 - 100 = 42.5; the average of 120 plays no part in consumption.
        QCOMPARE(boardValueOf(aggregated, MonitorType::consumption, item()), std::optional<double>(42.5));
        QCOMPARE(boardValueOf(aggregated, MonitorType::consumption, volts), std::optional<double>());
    }

    // Both window bounds are inclusive: a record at exactly minTime or maxTime stays, as 20:2 and
    // 30:3 do in the rows with those limits.
    void merge_data() {
        QTest::addColumn<QString>("existed");
        QTest::addColumn<QString>("fetched");
        QTest::addColumn<qint64>("minTime");  // -1: none
        QTest::addColumn<qint64>("maxTime");  // -1: none
        QTest::addColumn<qint64>("maxSize");  // -1: none
        QTest::addColumn<QString>("expected");
        QTest::newRow("first load keeps every record inside") << "" << "10:1,20:2,30:3" << 10LL << -1LL << -1LL
                                                              << "10:1,20:2,30:3";
        QTest::newRow("newest cached record fetched again is held once")
            << "10:1,20:2,30:3" << "30:9,40:4" << 0LL << -1LL << -1LL << "10:1,20:2,30:9,40:4";
        // The first fetched time, 20, cuts the cache there: 30 and 40 go too although no fetched
        // record has those times, because the fetched tail stands for everything from its start
        // on.
        QTest::newRow("fetched records replace every cached one from their first time")
            << "10:1,20:2,30:3,40:4" << "20:8,25:9" << -1LL << -1LL << -1LL << "10:1,20:8,25:9";
        QTest::newRow("running window drops what left it") << "10:1,20:2,30:3" << "50:5" << 20LL << -1LL << -1LL
                                                           << "20:2,30:3,50:5";
        QTest::newRow("records after the window end are left out")
            << "10:1" << "20:2,30:3,40:4" << -1LL << 30LL << -1LL << "10:1,20:2,30:3";
        QTest::newRow("nothing fetched keeps the cache inside the window") << "10:1,20:2,30:3" << "" << 15LL << -1LL
                                                                           << -1LL << "20:2,30:3";
        // The window has to be applied to the fetched records before the cut. If 5:0 still counted
        // as the first fetched record, the cut at time 5 would drop both cached ones.
        QTest::newRow("fetched records outside the window only trim the cache")
            << "10:1,20:2" << "5:0" << 10LL << -1LL << -1LL << "10:1,20:2";
        // The size limit applies to the merged list, not to the cache alone: five records come
        // together and the oldest two go.
        QTest::newRow("max size keeps the newest") << "10:1,20:2,30:3" << "40:4,50:5" << -1LL << -1LL << 3LL
                                                   << "30:3,40:4,50:5";
        QTest::newRow("max size below the fetched count") << "10:1,20:2" << "30:3,40:4,50:5" << -1LL << -1LL << 2LL
                                                          << "40:4,50:5";
    }
    void merge() {
        QFETCH(QString, existed);
        QFETCH(QString, fetched);
        QFETCH(qint64, minTime);
        QFETCH(qint64, maxTime);
        QFETCH(qint64, maxSize);
        // Turns the table's -1 into "no limit". Zero stays a real bound, which the row with
        // minTime 0 uses.
        const auto opt = [](qint64 v) { return v < 0 ? std::nullopt : std::optional<qint64>(v); };
        const QList<LiveValueRecord> merged =
            mergeValueHistory(records(existed), records(fetched), opt(minTime), opt(maxTime), opt(maxSize));
        QTEST(describe(merged), "expected");
    }

    // Aggregates merge by the same rule, with time keys in place of the small times above: the
    // fetched key ending in 09 replaces the cached one, so its average goes from 2 to 5 and the
    // list has three entries, not four.
    void mergeAggregatedRefetchesTheNewestStep() {
        const auto hour = [](qint64 key, double avg) {
            AggregatedValueRecord r;
            r.time = key;
            r.mode = TimeMode::hour;
            ParamAggregate a;
            a.avg = avg;
            r.data.append({kParam, a});
            return r;
        };
        const QList<AggregatedValueRecord> cached{hour(2025050508, 1), hour(2025050509, 2)};
        const QList<AggregatedValueRecord> fetched{hour(2025050509, 5), hour(2025050510, 6)};
        const QList<AggregatedValueRecord> merged = mergeValueHistory(cached, fetched, {}, {}, {});
        QCOMPARE(merged.size(), 3);
        QCOMPARE(merged[1].avgOf(kParam), std::optional<double>(5));
        QCOMPARE(merged[2].time, 2025050510);
        // A time key that does not unpack fails the merge.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 mergeValueHistory(cached, QList<AggregatedValueRecord>{hour(2025133099, 1)}, {}, {}, {}));
    }

    // Indexes in "added" and "updated" count in the result list, those in "removed" in the
    // existing list. The unordered row shows the difference: time 2 is third in the existing text
    // but is reported as updated at 1, its place in the result.
    void diff_data() {
        QTest::addColumn<QString>("existed");
        QTest::addColumn<QString>("fetched");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("updated");
        QTest::newRow("tail fetched again with a new value") << "1:5,2:6" << "2:7,3:8" << "1:5,2:7,3:8" << "2" << "" << "1";
        QTest::newRow("oldest point left the window") << "1:1,2:2,3:3" << "4:4" << "2:2,3:3,4:4" << "2" << "0" << "";
        QTest::newRow("same value fetched again is no update") << "1:1,2:2" << "2:2" << "1:1,2:2" << "" << "" << "";
        // Two missing values never count as equal, so a point fetched again without a value is
        // reported each time.
        QTest::newRow("a missing value counts as changed") << "1:1,2:n" << "2:n" << "1:1,2:n" << "" << "" << "1";
        // Updates are looked for only among fetched times: time 1 goes from 1 to 9 here, yet is
        // not reported because it was not fetched.
        QTest::newRow("a point not fetched again is left alone") << "1:1,2:2" << "3:3" << "1:9,2:2,3:3" << "2" << "" << "";
        QTest::newRow("empty existing list") << "" << "1:1,2:2" << "1:1,2:2" << "0,1" << "" << "";
        QTest::newRow("everything replaced") << "1:1,2:2" << "5:5" << "5:5" << "0" << "0,1" << "";
        QTest::newRow("unordered lists") << "3:3,1:1,2:2" << "2:9,4:4" << "1:1,2:9,3:3,4:4" << "3" << "" << "1";
        // Comparison is with the later 6, so nothing is updated, and the earlier 5 is not reported
        // as removed since its time is still in the result.
        QTest::newRow("repeated time: the later point stands") << "1:5,1:6" << "1:6" << "1:6" << "" << "" << "";
    }
    void diff() {
        QFETCH(QString, existed);
        QFETCH(QString, fetched);
        QFETCH(QString, result);
        const ChartPointDiff d = diffChartPoints(points(existed), points(fetched), points(result));
        QTEST(indexes(d.added), "added");
        QTEST(indexes(d.removed), "removed");
        QTEST(indexes(d.updated), "updated");
    }

    // The two counts sit on either side of the size at which the work moves to a worker.
    void diffGivesTheSameResultOnAWorker_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("1999 points, in place") << 1999;
        QTest::newRow("2000 points, on a worker") << 2000;
    }
    void diffGivesTheSameResultOnAWorker() {
        QFETCH(int, count);
        QList<LiveValueRecord> existed, fetched, result;
        // Times are 0, 10, 20 and so on. The result then loses the first point, changes the last
        // and gains one: for 1999 points, index 0 is removed, 1997 updated and 1998 added.
        for (int i = 0; i < count; ++i) existed << records(QStringLiteral("%1:%2").arg(i * 10).arg(i))[0];
        result = existed.mid(1);
        // Has to come before the fetched list is built, which copies this record and must carry
        // the changed value.
        result[result.size() - 1].data.setValue(0, -1);
        fetched << result.last() << records(QStringLiteral("%1:1").arg(count * 10))[0];
        result << fetched.last();
        const ChartPointDiff expected = diffChartPoints(chartPointsOf(existed, item()), chartPointsOf(fetched, item()),
                                                        chartPointsOf(result, item()));
        // The direct diff is checked on its own first; otherwise two equally wrong or empty
        // results would pass the comparison below.
        QCOMPARE(indexes(expected.removed), QStringLiteral("0"));
        QCOMPARE(expected.updated, QList<qsizetype>{qsizetype(count - 2)});
        const ChartPointDiff got = testsupport::awaitTask(diffChartPointsMaybeInBackground(
            chartPointsOf(existed, item()), chartPointsOf(fetched, item()), chartPointsOf(result, item())));
        QCOMPARE(got, expected);
    }

    void thinningKeepsShortSeriesWhole() {
        const QList<ChartPoint> few = points(QStringLiteral("0:1,10:2,20:3,30:4"));
        const QList<QPointF> thinned = thinToColumns(few, 0, 30, 100);
        QCOMPARE(thinned, (QList<QPointF>{{0, 1}, {10, 2}, {20, 3}, {30, 4}}));
    }

    void thinningKeepsFirstLowHighLastOfAColumn() {
        // One column: first (0:5), lowest (2:1), highest (3:9), last (5:4), in time order.
        const QList<QPointF> thinned = thinToColumns(points(QStringLiteral("0:5,1:3,2:1,3:9,4:6,5:4")), 0, 5, 1);
        QCOMPARE(thinned, (QList<QPointF>{{0, 5}, {2, 1}, {3, 9}, {5, 4}}));
    }

    void thinningReachesTheEdgesAndSkipsMissingValues() {
        // The range 25 to 45 holds only 30 and 40. Going left, 20 has no value, so 10 is taken and
        // 0 is not needed; going right, 50 is passed over for 60. The line thus runs on past both
        // edges of the plot.
        const QList<QPointF> thinned = thinToColumns(points(QStringLiteral("0:0,10:1,20:n,30:3,40:4,50:n,60:6")), 25, 45, 10);
        // The nearest valued neighbours outside the range, the missing values left out.
        QCOMPARE(thinned, (QList<QPointF>{{10, 1}, {30, 3}, {40, 4}, {60, 6}}));
    }

    // With gap marks, "|" stands where a missing value lay between two thinned points; the
    // points are those thinned without marks, in the same order.
    void thinningMarksWhereValuesAreMissing_data() {
        QTest::addColumn<QString>("series");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing missing: one run") << "0:1,10:2,20:3" << 0LL << 20LL << 100 << "0:1 10:2 20:3";
        QTest::newRow("inside and beyond both edges")
            << "0:0,10:1,20:n,30:3,40:4,50:n,60:6" << 25LL << 45LL << 10 << "10:1|30:3 40:4|60:6";
        QTest::newRow("between two picks of one column") << "0:5,1:3,2:n,3:9,4:6,5:4" << 0LL << 5LL << 1 << "0:5 1:3|3:9 5:4";
        // The highest value, 6, occurs twice and the earlier point is picked. 3:6 is left out, but
        // the missing value before it must still break the line between 1:6 and 4:4.
        QTest::newRow("among points a column leaves out") << "0:5,1:6,2:n,3:6,4:4" << 0LL << 4LL << 1 << "0:5 1:6|4:4";
        QTest::newRow("missing only at the ends") << "0:n,10:1,20:2,30:n" << 0LL << 30LL << 10 << "10:1 20:2";
        QTest::newRow("the whole window missing") << "0:1,10:n,20:n,30:2" << 5LL << 25LL << 10 << "0:1|30:2";
        // Two missing values in a row give one mark, and the gap is found although it falls where
        // one column ends and the next begins.
        QTest::newRow("a gap between the columns") << "0:1,1:2,2:n,3:n,4:3,5:4" << 0LL << 5LL << 2 << "0:1 1:2|4:3 5:4";
    }
    void thinningMarksWhereValuesAreMissing() {
        QFETCH(QString, series);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(int, columns);
        QFETCH(QString, expected);
        const QList<ChartPoint> all = points(series);
        const QList<QPointF> marked = thinToColumns(all, from, to, columns, true);
        QString shown;
        QList<QPointF> valued;
        for (const QPointF& p : marked) {
            // A gap mark is a point whose y is NaN. Two marks in a row would show as "||" and fail
            // the comparison.
            if (std::isnan(p.y())) {
                shown += u'|';
                continue;
            }
            // A space goes only between two points of the same run, giving text like "10:1|30:3
            // 40:4|60:6".
            if (!shown.isEmpty() && !shown.endsWith(u'|')) shown += u' ';
            shown += QStringLiteral("%1:%2").arg(p.x()).arg(p.y());
            valued.append(p);
        }
        QCOMPARE(shown, expected);
        QCOMPARE(valued, thinToColumns(all, from, to, columns));
        // Cut at the marks, each run is a line of its own.
        QCOMPARE(valuedRuns(marked, kMaxLineRuns).size(), expected.count(u'|') + 1);
    }

    void thinnedLineHasTheSeriesExtremesInFewPoints() {
        // A fixed seed gives the same series on every run, so a failure can be repeated.
        QRandomGenerator random(42);
        QList<LiveValueRecord> list;
        for (int i = 0; i < 100'000; ++i) {
            LiveValueRecord r;
            // The LL suffix matters: 99,999 steps of 60,000 ms are about 6e9, too much for a
            // 32-bit int.
            r.time = 1'700'000'000'000LL + i * 60'000LL;
            r.data.append({kParam, random.bounded(1000.0)});
            list.append(r);
        }
        const QList<ChartPoint> all = chartPointsOf(list, item());
        const qint64 from = all[20'000].rawTime;
        const qint64 to = all[80'000].rawTime;
        const QList<QPointF> thinned = thinToColumns(all, from, to, thinningColumnsOf(800));
        QVERIFY(thinned.size() <= 800);
        double low = 1e9, high = -1e9;
        // Both ends belong to the window, 60,001 points in all, which thinning has to bring down
        // to 800 or fewer.
        for (qsizetype i = 20'000; i <= 80'000; ++i) {
            low = std::min(low, all[i].value);
            high = std::max(high, all[i].value);
        }
        double thinLow = 1e9, thinHigh = -1e9;
        // The first and last thinned points are the neighbours outside the window, checked below
        // as 19,999 and 80,001. Their values may lie beyond the window's extremes, so they are
        // left out here.
        for (qsizetype i = 1; i + 1 < thinned.size(); ++i) {
            thinLow = std::min(thinLow, thinned[i].y());
            thinHigh = std::max(thinHigh, thinned[i].y());
        }
        QCOMPARE(thinLow, low);
        QCOMPARE(thinHigh, high);
        QCOMPARE(thinned.first().x(), double(all[19'999].rawTime));
        QCOMPARE(thinned.last().x(), double(all[80'001].rawTime));
        // Strictly rising times also prove that a point picked for two roles, such as first and
        // lowest of its column, is output once.
        for (qsizetype i = 1; i < thinned.size(); ++i) QVERIFY(thinned[i].x() > thinned[i - 1].x());
    }
};

KORVANA_TEST(ValueHistoryTest)
#include "ValueHistoryTest.moc"
