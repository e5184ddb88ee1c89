// Paged history reading against the peer: 200,000 value records in pages of 2000, merged by
// _getList (key check, boundary drop, window moves). The baseline sends the same 100 pages with
// fixed windows and only reads them, so the ratio shows what the merge adds to the transport.

#include "core/service/ApiClient.h"
#include "core/service/BackendOperations.h"
#include "core/service/HistoryPages.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using testsupport::awaitTask;

namespace {
constexpr int kRecords = 200'000;
constexpr qint64 kStart = 1'700'000'000'000;
// Record i sits at kStart + i * kStep, so the last of the 200,000 is at 1'700'199'999'000. The
// peer's fill and the baseline's windows both rely on this spacing.
constexpr qint64 kStep = 1000;

QCoro::Task<qsizetype> readPagesWithoutMerge() {
    qsizetype total = 0;
    // The division drops a remainder, so kRecords must stay a multiple of kValuePageSize or the
    // tail goes unread and the baseline count check fails.
    for (int page = 0; page < kRecords / kValuePageSize; ++page) {
        auto query = std::make_unique<ValueListQuery>(1, QStringList{QStringLiteral("kWh")});
        query->from = kStart + qint64(page) * kValuePageSize * kStep;
        // The window ends on its own last record: page 0 spans kStart to kStart + 1'999'000 and
        // page 1 begins at kStart + 2'000'000, so neighbours share no record.
        query->to = *query->from + (kValuePageSize - 1) * kStep;
        query->limit = kValuePageSize;
        std::unique_ptr<ApiRequest> request = std::move(query);
        const ApiResult result = co_await callMainService(std::move(request));
        total += readLiveValuePageOrdered(result.raw).size();
    }
    co_return total;
}
}  // namespace

class GetListBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mergePagedHistory() {
        // Declared before the peer so that the directory is removed only after the peer handle is
        // gone.
        QTemporaryDir data;
        const auto peer = testsupport::startPeerClient(data.path());
        QVERIFY(peer);
        peer->control("POST", QStringLiteral("/_control/history"),
                     Json{{"kind", "value"}, {"count", kRecords}, {"start", kStart}, {"step", kStep}});

        QElapsedTimer baselineTimer;
        baselineTimer.start();
        const qsizetype baselineCount = awaitTask(readPagesWithoutMerge(), 300000);
        const qint64 baselineMs = baselineTimer.elapsed();
        QCOMPARE(baselineCount, qsizetype(kRecords));

        QElapsedTimer timer;
        timer.start();
        const QList<LiveValueRecord> records =
            awaitTask(fetchValueHistory(1, kStart, QStringList{QStringLiteral("kWh")}, std::nullopt), 300000);
        const qint64 mergedMs = timer.elapsed();
        QCOMPARE(records.size(), qsizetype(kRecords));
        // The count alone would not show a read that stopped short and made up the number with
        // repeats.
        QCOMPARE(records.last().time, kStart + (kRecords - 1) * kStep);

        const double perSecond = mergedMs > 0 ? kRecords * 1000.0 / mergedMs : 0;
        const double baselinePerSecond = baselineMs > 0 ? kRecords * 1000.0 / baselineMs : 0;
        // The page count is worked out, not measured: pages overlap by one record, so 100 pages
        // reach 1 + 100 * 1999 = 199'901 records and a 101st brings the rest.
        qInfo().noquote() << QStringLiteral("_getList: %1 records in %2 pages in %3 ms: %4 records/s")
                                 .arg(kRecords)
                                 .arg(kRecords / kValuePageSize + 1)
                                 .arg(mergedMs)
                                 .arg(perSecond, 0, 'f', 0);
        // A ratio of 1.25 means the merged read took a quarter longer; 0 stands for a baseline
        // under one millisecond.
        qInfo().noquote() << QStringLiteral("baseline (same pages, no merge): %1 ms: %2 records/s; merged/baseline time %3")
                                 .arg(baselineMs)
                                 .arg(baselinePerSecond, 0, 'f', 0)
                                 .arg(baselineMs > 0 ? double(mergedMs) / baselineMs : 0, 0, 'f', 2);
    }
};

KORVANA_TEST(GetListBench)
#include "GetListBench.moc"
