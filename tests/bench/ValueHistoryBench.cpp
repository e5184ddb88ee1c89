// The value-history merge and the chart-point difference at the sizes of a year of one-minute
// data. Each figure is the best of several runs (21 for the merge, five for the rest) and is
// printed with its ratio to a naive version measured in the same run: the merge against a merge
// through an ordered map keyed by time, the difference against one that indexes all three lists
// in hash tables.

#include "charts/ChartPoints.h"
#include "charts/ValueHistory.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTest>

#include <functional>
#include <map>
#include <vector>

namespace {
const QString kParam = QStringLiteral("kWh");
constexpr qint64 kStart = 1'700'000'000'000;
constexpr qint64 kStep = 60'000;

QList<LiveValueRecord> records(qsizetype first, qsizetype count, double offset = 0) {
    QList<LiveValueRecord> list;
    list.reserve(count);
    for (qsizetype i = first; i < first + count; ++i) {
        LiveValueRecord r;
        r.time = kStart + i * kStep;
        r.deviceId = 1;
        r.data.append({kParam, double(i % 1000) + offset});
        list.append(r);
    }
    return list;
}

double bestOfFive(const std::function<void()>& run) {
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed());
    }
    return double(best) / 1e6;
}

QList<LiveValueRecord> mergeThroughMap(const QList<LiveValueRecord>& existed, const QList<LiveValueRecord>& list,
                                       qint64 minTime) {
    std::map<qint64, LiveValueRecord> byTime;
    for (const LiveValueRecord& r : existed)
        if (r.time >= minTime) byTime.insert_or_assign(r.time, r);
    for (const LiveValueRecord& r : list)
        if (r.time >= minTime) byTime.insert_or_assign(r.time, r);
    QList<LiveValueRecord> out;
    out.reserve(qsizetype(byTime.size()));
    for (const auto& [t, r] : byTime) out.append(r);
    return out;
}

ChartPointDiff diffThroughHashes(const QList<ChartPoint>& existed, const QList<ChartPoint>& fetched,
                                 const QList<ChartPoint>& result) {
    QHash<qint64, qsizetype> e, n, r;
    for (qsizetype i = 0; i < existed.size(); ++i) e.insert(existed[i].rawTime, i);
    for (qsizetype i = 0; i < fetched.size(); ++i) n.insert(fetched[i].rawTime, i);
    for (qsizetype i = 0; i < result.size(); ++i) r.insert(result[i].rawTime, i);
    ChartPointDiff diff;
    for (qsizetype i = 0; i < existed.size(); ++i)
        if (!r.contains(existed[i].rawTime)) diff.removed.append(i);
    for (qsizetype i = 0; i < result.size(); ++i) {
        const auto old = e.constFind(result[i].rawTime);
        if (old == e.cend())
            diff.added.append(i);
        else if (n.contains(result[i].rawTime) && !(existed[*old].value == result[i].value))
            diff.updated.append(i);
    }
    return diff;
}
}  // namespace

class ValueHistoryBench : public QObject {
    Q_OBJECT

    // Held records, then fetched ones that overlap the newest 1 % of them.
    struct MergeCase {
        QList<LiveValueRecord> existed;
        QList<LiveValueRecord> fetched;
    };
    static MergeCase mergeCase(qsizetype held, qsizetype fetchedCount) {
        return MergeCase{records(0, held), records(held - held / 100, fetchedCount, 0.5)};
    }

    // One timed merge of a case, in milliseconds. The loader hands its cache over unshared, with
    // the spare room a list that grew by appending keeps, and the list it has just read: the
    // merge gets such copies, made untimed. Then the processor's caches are filled with other
    // data, so every merge starts from memory as a refresh does after the rest of the program
    // ran: the records a small merge touches would otherwise still sit in a cache that those of
    // a large one outgrow, and the ratio of the two would measure the caches. The list merged is
    // freed after the timing.
    static double mergeSampleMs(const MergeCase& c, QList<LiveValueRecord>* out = nullptr) {
        QList<LiveValueRecord> cache;
        cache.reserve(c.existed.size() + c.existed.size() / 2);
        cache.append(c.existed);
        // The spare room has been written before, as a cache's room is once it has grown and
        // shrunk: no merge pays for the first touch of fresh pages (a large list's room always
        // comes fresh from the system, a small one's mostly from memory freed before).
        cache.resize(cache.capacity());
        cache.resize(c.existed.size());
        QList<LiveValueRecord> incoming;
        incoming.reserve(c.fetched.size());
        incoming.append(c.fetched);
        evictCaches();
        QElapsedTimer timer;
        timer.start();
        QList<LiveValueRecord> merged = mergeValueHistory(std::move(cache), std::move(incoming), kStart, {}, {});
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (out) *out = std::move(merged);
        return ms;
    }

    // Writes and reads 64 MiB, more than any processor cache holds.
    static void evictCaches() {
        static std::vector<quint64> other(8u << 20);
        static quint64 round = 0;
        ++round;
        quint64 sum = 0;
        for (quint64& word : other) {
            word += round;
            sum += word;
        }
        volatile quint64 sink = sum;
        (void)sink;
    }

private Q_SLOTS:
    void merge() {
        // The two sizes are sampled in turn, so a busy spell of the machine meets both, and each
        // keeps its best of 21 samples.
        const MergeCase smallCase = mergeCase(100'000, 2'000);
        const MergeCase largeCase = mergeCase(1'000'000, 20'000);
        QList<LiveValueRecord> merged;
        double small = std::numeric_limits<double>::max();
        double large = std::numeric_limits<double>::max();
        for (int sample = 0; sample < 21; ++sample) {
            small = std::min(small, mergeSampleMs(smallCase));
            large = std::min(large, mergeSampleMs(largeCase, &merged));
        }
        QCOMPARE(merged.size(), qsizetype(1'000'000 - 10'000 + 20'000));
        QCOMPARE(merged[990'000].valueOf(kParam), std::optional<double>(0.5));

        const QList<LiveValueRecord> existed = records(0, 1'000'000);
        const QList<LiveValueRecord> fetched = records(990'000, 20'000, 0.5);
        QList<LiveValueRecord> naive;
        const double baseline = bestOfFive([&] { naive = mergeThroughMap(existed, fetched, kStart); });
        QCOMPARE(naive.size(), merged.size());

        qInfo().noquote() << QStringLiteral("mergeValueHistory 1,000,000 held + 20,000 fetched: %1 ms (limit 30 ms)").arg(large, 0, 'f', 3);
        qInfo().noquote() << QStringLiteral("mergeValueHistory 100,000 held + 2,000 fetched: %1 ms; 10x records take %2x the time (limit 12x)")
                                 .arg(small, 0, 'f', 3).arg(large / small, 0, 'f', 2);
        qInfo().noquote() << QStringLiteral("baseline (ordered-map merge) at 1,000,000 + 20,000: %1 ms; merge/baseline %2")
                                 .arg(baseline, 0, 'f', 2).arg(large / baseline, 0, 'g', 3);
        QVERIFY2(large <= 30, qPrintable(QStringLiteral("merge of 1,000,000 + 20,000 took %1 ms, over 30 ms").arg(large)));
        QVERIFY2(large / small <= 12, qPrintable(QStringLiteral("10x records took %1x the time, over 12x").arg(large / small)));
    }

    void diff() {
        // 200,000 points; the window moved on by 1,000 points and 1,000 points fetched again
        // with new values: 1 % of the points changed.
        constexpr qsizetype kPoints = 200'000;
        ParamItem item;
        item.param = kParam;
        const QList<ChartPoint> existed = chartPointsOf(records(0, kPoints), item);
        QList<LiveValueRecord> resultRecords = records(1'000, kPoints - 2'000);
        const QList<LiveValueRecord> fetched = records(kPoints - 1'000, 1'000, 0.5);
        resultRecords.append(fetched);
        const QList<ChartPoint> newList = chartPointsOf(fetched, item);
        const QList<ChartPoint> result = chartPointsOf(resultRecords, item);

        ChartPointDiff diff;
        const double ms = bestOfFive([&] { diff = diffChartPoints(existed, newList, result); });
        QCOMPARE(diff.removed.size(), 1'000);
        QCOMPARE(diff.updated.size(), 1'000);
        ChartPointDiff naive;
        const double baseline = bestOfFive([&] { naive = diffThroughHashes(existed, newList, result); });
        QCOMPARE(naive, diff);

        qInfo().noquote() << QStringLiteral("diffChartPoints of 200,000 points, 1 % changed: %1 ms (limit 20 ms)").arg(ms, 0, 'f', 2);
        qInfo().noquote() << QStringLiteral("baseline (hash-indexed diff): %1 ms; diff/baseline %2")
                                 .arg(baseline, 0, 'f', 2).arg(ms / baseline, 0, 'f', 3);
        QVERIFY2(ms <= 20, qPrintable(QStringLiteral("diff of 200,000 points took %1 ms, over 20 ms").arg(ms)));
    }
};

KORVANA_TEST(ValueHistoryBench)
#include "ValueHistoryBench.moc"
