// A monitoring detail report over 31 days of 10 parameters, network excluded: the grid made
// from the fetched records, shown in its view and sorted on a value column (limit 1.5 s at one
// value every 10 s, 267,840 rows; 0.25 s at one value a minute, 44,640 rows), then exported.
// The export's baseline is the spreadsheet library itself in its constant-memory mode writing
// the same cells from plain arrays in the same run: the export must keep at least 0.9 of its rows
// per second. Memory: the fetched records' bytes per value, and the peak resident memory of the
// whole process over the records' reading, the grid, its view and the export (limit 120 MiB).

#include "core/app/Formatting.h"
#include "core/app/GlobalReset.h"
#include "core/app/LocalTimeCache.h"
#include "core/model/AppConfig.h"
#include "core/service/HistoryPages.h"
#include "reports/ReportGrid.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/TestRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

#include <malloc.h>

namespace {
// The fetched records as the client holds them: pages of the service's text read by the page
// reader and added to one list as the paged reader adds them.
QList<LiveValueRecord> records(qsizetype count, qint64 stepMs, const QStringList& params) {
    QList<LiveValueRecord> out;
    const qint64 start = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    constexpr qsizetype kPage = 2000;
    for (qsizetype first = 0; first < count; first += kPage) {
        QByteArray page = "[";
        for (qsizetype i = first; i < std::min(count, first + kPage); ++i) {
            if (i > first) page += ',';
            page += "{\"time\":" + QByteArray::number(start + i * stepMs) + ",\"deviceId\":1,\"data\":{";
            for (qsizetype k = 0; k < params.size(); ++k)
                page += (k ? ",\"" : "\"") + params[k].toUtf8() + "\":" + QByteArray::number(double((i * 37 + k * 11) % 1000) / 10 + 0.25);
            page += "}}";
        }
        page += ']';
        for (LiveValueRecord& record : readLiveValuePage(page)) out.push_back(std::move(record));
    }
    out.squeeze();
    return out;
}

// The peak resident memory from now on starts at what the process holds now; memory freed
// before is handed back first, so that one phase's peak does not count the heap another left.
// Returns the resident memory then, in MiB; none when the peak cannot be reset.
std::optional<double> startPeak() {
    malloc_trim(0);
    if (!testsupport::resetPeakMemory()) return std::nullopt;
    return testsupport::residentMemoryMb();
}
double peakMiB() { return double(testsupport::peakMemoryKb()) / 1024; }

// The same cells written by the library alone, in its constant-memory mode: the header row in
// bold, then per row the index, the date cell and the ten numbers, from arrays made beforehand.
qint64 libraryBaselineMs(const QString& path, const ReportGridData& grid, const QString& pattern) {
    const qsizetype rows = grid.rowCount();
    std::vector<lxw_datetime> dates;
    dates.reserve(std::size_t(rows));
    LocalTimeCache clock;
    for (const qint64 t : grid.columns[1].times) {
        const auto [d, time] = wallClockOf(clock.wallClockMSecs(t));
        dates.push_back({d.year(), d.month(), d.day(), time.hour(), time.minute(), time.second() + time.msec() / 1000.0});
    }
    QList<QByteArray> labels;
    for (const ReportGridColumn& column : grid.columns) labels << column.label.text().toUtf8();
    const QByteArray file = QFile::encodeName(path);
    const QByteArray dateFormat = spreadsheetDateFormat(pattern).toUtf8();

    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(file.constData(), &options);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, dateFormat.constData());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Report");
    for (qsizetype c = 0; c < labels.size(); ++c) worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 10, nullptr);
    for (qsizetype c = 0; c < labels.size(); ++c) worksheet_write_string(sheet, 0, lxw_col_t(c), labels[c].constData(), bold);
    const qsizetype columns = grid.columns.size();
    for (qsizetype r = 0; r < rows; ++r) {
        const auto row = lxw_row_t(r + 1);
        worksheet_write_number(sheet, row, 0, grid.columns[0].numbers[std::size_t(r)], nullptr);
        worksheet_write_datetime(sheet, row, 1, &dates[std::size_t(r)], date);
        for (qsizetype c = 2; c < columns; ++c)
            worksheet_write_number(sheet, row, lxw_col_t(c), grid.columns[c].numbers[std::size_t(r)], nullptr);
    }
    const lxw_error closed = workbook_close(workbook);
    const qint64 ms = timer.elapsed();
    return closed == LXW_NO_ERROR ? ms : -1;
}
}  // namespace

class ReportGridBench : public QObject {
    Q_OBJECT

    static ReportGridView* showGrid(ReportGridData grid) { return showGrid(new ReportGridView(std::move(grid))); }
    static ReportGridView* showGrid(ReportGridView* view) {
        view->resize(1280, 800);
        view->show();
        view->grab();  // the rows in sight painted
        return view;
    }

    void run(qsizetype rowCount, qint64 stepMs, qint64 limitMs) {
        QStringList params;
        for (int k = 0; k < 10; ++k) params << QStringLiteral("P%1").arg(k);
        const std::optional<double> empty = startPeak();
        const QList<LiveValueRecord> fetched = records(rowCount, stepMs, params);
        QTemporaryDir dir;
        const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        malloc_trim(0);
        const double before = testsupport::residentMemoryMb();
        QVERIFY(empty);

        // The application has shown windows before a report: the first show's set-up of the
        // platform and the fonts is not the report's.
        delete showGrid(monitoringDetailGrid(fetched.mid(0, 10), params, 2));

        QElapsedTimer timer;
        timer.start();
        auto* view = new ReportGridView(monitoringDetailGrid(fetched, params, 2));
        const qint64 buildMs = timer.restart();
        showGrid(view);
        view->sortByColumn(2, Qt::DescendingOrder);
        view->grab();  // the rows in sight painted again
        const qint64 shownMs = timer.restart();
        const qint64 together = buildMs + shownMs;

        const QAbstractItemModel* model = view->model();
        QCOMPARE(model->rowCount(), int(rowCount));
        for (int r = 1; r < model->rowCount(); r += 997)
            QVERIFY(model->index(r - 1, 2).data(ReportGridModel::SortRole).toDouble() >=
                    model->index(r, 2).data(ReportGridModel::SortRole).toDouble());

        // The export against the library, interleaved and each going first in turn, the best of
        // each (of five for the short grid, whose second or so is at the mercy of the machine's
        // other work).
        const ReportGridData& grid = view->gridModel()->grid();
        qint64 exportMs = std::numeric_limits<qint64>::max(), baselineMs = std::numeric_limits<qint64>::max();
        const int attempts = rowCount < 100'000 ? 5 : 4;
        for (int attempt = 0; attempt < 2 * attempts; ++attempt) {
            if ((attempt + attempt / 2) % 2 == 0) {
                const QString path = dir.filePath(QStringLiteral("grid%1.xlsx").arg(attempt));
                timer.restart();
                writeReportWorkbook(path, grid, QStringLiteral("Report"), pattern);
                exportMs = std::min(exportMs, timer.elapsed());
                QVERIFY(QFileInfo(path).size() > rowCount * 10);
                QFile::remove(path);
            } else {
                const QString path = dir.filePath(QStringLiteral("library%1.xlsx").arg(attempt));
                const qint64 library = libraryBaselineMs(path, grid, pattern);
                QVERIFY(library >= 0);
                baselineMs = std::min(baselineMs, library);
                QFile::remove(path);
            }
        }
        const double peak = peakMiB();
        const double added = peak - before;
        delete view;

        const double rowsPerSecond = double(rowCount) * 1000 / double(std::max<qint64>(exportMs, 1));
        const double libraryRowsPerSecond = double(rowCount) * 1000 / double(std::max<qint64>(baselineMs, 1));
        const double ratio = rowsPerSecond / libraryRowsPerSecond;
        qInfo().noquote() << QStringLiteral("%1 rows x 10 parameters: grid %2 ms, shown and sorted %3 ms, together %4 ms (limit %5 ms)")
                                 .arg(rowCount).arg(buildMs).arg(shownMs).arg(together).arg(limitMs);
        qInfo().noquote() << QStringLiteral("%1 rows export: %2 ms, %3 rows/s; library alone (constant memory) %4 ms, %5 rows/s; "
                                            "ratio %6 (limit 0.90)")
                                 .arg(rowCount).arg(exportMs).arg(rowsPerSecond, 0, 'f', 0).arg(baselineMs)
                                 .arg(libraryRowsPerSecond, 0, 'f', 0).arg(ratio, 0, 'f', 2);
        const double fetchedMiB = before - *empty;
        const double bytesPerValue = fetchedMiB * 1024 * 1024 / double(rowCount * params.size());
        qInfo().noquote() << QStringLiteral("%1 rows memory: the process %2 MiB before; the fetched records %3 MiB (%4 bytes a value, "
                                            "each a double of 8); the grid, its view and the export add %5 MiB at their peak; "
                                            "process peak %6 MiB (limit 120 MiB); load average %7")
                                 .arg(rowCount).arg(*empty, 0, 'f', 1).arg(fetchedMiB, 0, 'f', 1).arg(bytesPerValue, 0, 'f', 1)
                                 .arg(added, 0, 'f', 1).arg(peak, 0, 'f', 1).arg(testsupport::loadAverage());
        QVERIFY2(together <= limitMs, qPrintable(QString::number(together)));
        QVERIFY2(ratio >= 0.9, qPrintable(QString::number(ratio)));
        QVERIFY2(peak <= 120, qPrintable(QString::number(peak)));
    }

private Q_SLOTS:
    void monitoringDetails() {
        ShellFixture fixture;
        destroyGlobalForTests(appConfigHolder);
        appConfigHolder.set(new AppConfigHolder(std::nullopt, loadDefaultAppConfig()));
        run(267'840, 10'000, 1500);
        run(44'640, 60'000, 250);
        destroyGlobalForTests(appConfigHolder);
    }
};

KORVANA_TEST(ReportGridBench)
#include "ReportGridBench.moc"
