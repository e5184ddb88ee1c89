// A monitoring detail report over 31 days of 10 parameters: the grid's model build, a sort on
// one column and the spreadsheet export, network excluded; at one value a minute (44,640 rows)
// and at one value every 10 s (267,840 rows), with the peak memory of the process. The baseline
// is the same export of the records without the grid (their numbers written as they stand). The
// export is also written with its rows held in memory, against the rows streamed as it is.

#include "core/app/AppConfig.h"
#include "core/app/GlobalReset.h"
#include "core/app/SpreadsheetWriter.h"
#include "reports/ReportGrid.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

namespace {
QList<LiveValueRecord> records(qsizetype count, qint64 stepMs, const QStringList& params) {
    QList<LiveValueRecord> out;
    out.reserve(count);
    const qint64 start = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    for (qsizetype i = 0; i < count; ++i) {
        LiveValueRecord r;
        r.time = start + i * stepMs;
        r.deviceId = 1;
        for (qsizetype k = 0; k < params.size(); ++k) r.data.append({params[k], double((i * 37 + k * 11) % 1000) / 10 + 0.25});
        out.append(std::move(r));
    }
    return out;
}
}  // namespace

namespace {
// The peak resident memory since the last reset, in MiB; memory freed before is handed back first
// so that one phase's peak does not count the heap another one left behind.
void startPeak() {
    malloc_trim(0);
    testsupport::resetPeakMemory();
}
double peakMiB() { return double(testsupport::peakMemoryKb()) / 1024; }
}  // namespace

class ReportGridBench : public QObject {
    Q_OBJECT
    void run(qsizetype rows, qint64 stepMs) {
        QStringList params;
        for (int k = 0; k < 10; ++k) params << QStringLiteral("P%1").arg(k);
        const QList<LiveValueRecord> fetched = records(rows, stepMs, params);
        QTemporaryDir dir;
        const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        startPeak();
        QElapsedTimer timer;
        timer.start();
        ReportGridModel model(monitoringDetailGrid(fetched, params, 2));
        const qint64 buildMs = timer.restart();
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setSortRole(ReportGridModel::SortRole);
        proxy.sort(2, Qt::DescendingOrder);
        const qint64 sortMs = timer.restart();
        // As the export writes it: streamed, as the workbook has more rows than kSpreadsheetStreamedRows.
        writeSpreadsheet(dir.filePath(QStringLiteral("grid.xlsx")), {reportSheetOf(model.grid(), QStringLiteral("Report"))}, pattern);
        const qint64 exportMs = timer.restart();
        const double peak = peakMiB();
        QCOMPARE(model.rowCount(), int(rows));
        QVERIFY(proxy.index(0, 2).data(ReportGridModel::SortRole).toDouble() >=
                proxy.index(1, 2).data(ReportGridModel::SortRole).toDouble());

        // The same export with every row held in memory until the workbook is closed.
        startPeak();
        timer.restart();
        writeSpreadsheet(dir.filePath(QStringLiteral("held.xlsx")), {reportSheetOf(model.grid(), QStringLiteral("Report"))}, pattern,
                         SpreadsheetRowMemory::held);
        const qint64 heldMs = timer.elapsed();
        const double heldPeak = peakMiB();
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("held.xlsx"))).exists(), true);

        SpreadsheetSheet plain;
        plain.name = QStringLiteral("Plain");
        for (const LiveValueRecord& r : fetched) {
            SpreadsheetRow row{double(r.time)};
            for (const auto& [name, value] : r.data) row << value;
            plain.rows << row;
        }
        timer.restart();
        writeSpreadsheet(dir.filePath(QStringLiteral("plain.xlsx")), {plain}, pattern);
        const qint64 baselineMs = timer.elapsed();
        const qint64 total = buildMs + sortMs + exportMs;
        const double ratio = double(total) / double(std::max<qint64>(baselineMs, 1));
        qInfo().noquote() << QStringLiteral("%1 rows x 10 parameters: model %2 ms, sort %3 ms, export %4 ms, together %5 ms%6; "
                                            "baseline (plain export) %7 ms, ratio %8; peak memory %9 MiB")
                                 .arg(rows).arg(buildMs).arg(sortMs).arg(exportMs).arg(total)
                                 .arg(rows == 44'640 ? QStringLiteral(" (limit 2000 ms)") : QString())
                                 .arg(baselineMs).arg(ratio, 0, 'f', 2).arg(peak, 0, 'f', 1);
        qInfo().noquote() << QStringLiteral("%1 rows export: rows streamed %2 ms, peak %3 MiB; rows held in memory %4 ms, peak %5 MiB "
                                            "(time ratio %6, peak ratio %7)")
                                 .arg(rows).arg(exportMs).arg(peak, 0, 'f', 1).arg(heldMs).arg(heldPeak, 0, 'f', 1)
                                 .arg(double(exportMs) / double(std::max<qint64>(heldMs, 1)), 0, 'f', 2)
                                 .arg(peak / std::max(heldPeak, 1.0), 0, 'f', 2);
    }

private Q_SLOTS:
    void monitoringDetails() {
        ShellFixture fixture;
        destroyGlobalForTests(appConfigHolder);
        appConfigHolder.set(new AppConfigHolder(std::nullopt, loadDefaultAppConfig()));
        run(44'640, 60'000);
        run(267'840, 10'000);
        destroyGlobalForTests(appConfigHolder);
    }
};

KORVANA_TEST(ReportGridBench)
#include "ReportGridBench.moc"
