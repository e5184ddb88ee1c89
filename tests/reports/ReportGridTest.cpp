// The report grid as a model and as a sheet: sorting by raw value through the model's row
// index (absent values, ties, columns that do not sort), headers that follow the language, and
// the workbook written straight from the columns (header rows, cells by kind, widths, the total).

#include "core/app/Localization.h"
#include "reports/ReportGrid.h"
#include "tests/core/model/LocalTimeZone.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XlsxReader.h"

#include <QPersistentModelIndex>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
const QString kWh = QStringLiteral("kWh");
const QDateTime kFrom(QDate(2026, 3, 28), QTime(22, 0));

LiveValueRecord record(qint64 time, const QString& param, double value) {
    LiveValueRecord r;
    r.time = time;
    r.deviceId = 1;
    r.data.append({param, value});
    return r;
}

// Five usage rows: Data, Usage (two absent, two equal) and Usage per hour by row.
//   row  Data  Usage   per hour
//   1    b     5       2.5
//   2    a     ...     ...
//   3    c     -1.5    -0.75
//   4    B     5       2.5
//   5    a2    ...     ...
QList<UsageReportRow> usageRows() {
    const QDateTime to = kFrom.addSecs(7200);
    const auto row = [&](const char* param, std::optional<double> usage) {
        const QString p = QString::fromLatin1(param);
        return UsageReportRow{p, kFrom, to, usage ? std::optional(record(kFrom.toMSecsSinceEpoch(), p, 10)) : std::nullopt,
                              record(to.toMSecsSinceEpoch(), p, 10 + usage.value_or(0))};
    };
    return {row("b", 5), row("a", std::nullopt), row("c", -1.5), row("B", 5), row("a2", std::nullopt)};
}

QList<int> indexOrder(const QAbstractItemModel& model) {
    QList<int> order;
    for (int r = 0; r < model.rowCount(); ++r) order << model.index(r, 0).data().toInt();
    return order;
}

QString cellRef(int column, int row) { return QChar(u'A' + column) + QString::number(row); }

using Sorts = QList<std::pair<int, Qt::SortOrder>>;
}  // namespace

Q_DECLARE_METATYPE(SpreadsheetRowMemory)

class ReportGridTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalTimeZone> m_zone;

private Q_SLOTS:
    void initTestCase() { m_zone = std::make_unique<LocalTimeZone>("Europe/Berlin"); }
    void cleanupTestCase() { m_zone.reset(); }
    void init() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }
    void cleanup() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    // Absent values come first ascending and last descending; equal values keep the order they
    // had; texts order by their characters; a column that does not sort leaves the rows as they
    // are; a column below 0 gives the grid's own order back.
    void sortsByRawValue_data() {
        QTest::addColumn<Sorts>("sorts");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("usage ascending") << Sorts{{2, Qt::AscendingOrder}} << QList<int>{2, 5, 3, 1, 4};
        QTest::newRow("usage descending") << Sorts{{2, Qt::DescendingOrder}} << QList<int>{1, 4, 3, 2, 5};
        QTest::newRow("per hour after data: ties keep the data order")
            << Sorts{{1, Qt::AscendingOrder}, {4, Qt::DescendingOrder}} << QList<int>{4, 1, 3, 2, 5};
        QTest::newRow("data by characters") << Sorts{{1, Qt::AscendingOrder}} << QList<int>{4, 2, 5, 1, 3};
        QTest::newRow("duration does not sort") << Sorts{{2, Qt::DescendingOrder}, {3, Qt::AscendingOrder}}
                                                << QList<int>{1, 4, 3, 2, 5};
        QTest::newRow("back to the grid's order") << Sorts{{1, Qt::DescendingOrder}, {-1, Qt::AscendingOrder}}
                                                  << QList<int>{1, 2, 3, 4, 5};
    }
    void sortsByRawValue() {
        QFETCH(Sorts, sorts);
        QFETCH(QList<int>, order);
        ReportGridModel model(usageGrid(usageRows(), 2));
        for (const auto& [column, direction] : sorts) model.sort(column, direction);
        QCOMPARE(indexOrder(model), order);
    }

    // What a view holds on to (its current cell) stays on the same grid row through a sort, and
    // the cells shown are those of that row.
    void sortKeepsPersistentCellsOnTheirRow() {
        ReportGridModel model(usageGrid(usageRows(), 2));
        const QPersistentModelIndex second(model.index(1, 2));
        model.sort(2, Qt::DescendingOrder);  // rows 1, 4, 3, 2, 5
        QCOMPARE(second.row(), 3);
        const QPersistentModelIndex first(model.index(0, 1));
        model.sort(2, Qt::AscendingOrder);  // rows 2, 5, 3, 1, 4
        QCOMPARE(second.row(), 0);
        QCOMPARE(first.row(), 3);
        QCOMPARE(first.data().toString(), QStringLiteral("b"));
        QCOMPARE(model.index(2, 2).data().toString(), QStringLiteral("-1.5"));
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("..."));
        QCOMPARE(model.index(0, 2).data(ReportGridModel::SortRole), QVariant());
    }

    // A value a record lacks is absent wherever it falls, the first row included: an empty cell
    // on screen and none in the sheet; the parameter's other values stay where they are.
    void detailGridKeepsAbsentValues() {
        const qint64 t = kFrom.toMSecsSinceEpoch();
        LiveValueRecord both = record(t + 60'000, kWh, 1.234);
        both.data.append({QStringLiteral("V"), 230});
        const QList<LiveValueRecord> records{record(t, QStringLiteral("V"), 229.5), both, record(t + 120'000, kWh, 2)};
        const ReportGridModel model(monitoringDetailGrid(records, {kWh, QStringLiteral("V")}, 2));
        const QStringList shown{model.index(0, 2).data().toString(), model.index(1, 2).data().toString(),
                                model.index(2, 2).data().toString(), model.index(0, 3).data().toString(),
                                model.index(1, 3).data().toString(), model.index(2, 3).data().toString()};
        QCOMPARE(shown, (QStringList{"", "1.23", "2", "229.5", "230", ""}));
        QCOMPARE(model.index(0, 2).data(ReportGridModel::SortRole), QVariant());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("detail.xlsx"));
        writeReportWorkbook(path, model.grid(), QStringLiteral("Report"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const testsupport::XlsxSheet sheet = testsupport::readXlsx(path).sheets.value(0);
        QVERIFY(!sheet.has(QStringLiteral("C2")));
        QCOMPARE(sheet.number(QStringLiteral("C3")), 1.23);
        QCOMPARE(sheet.number(QStringLiteral("D2")), 229.5);
        QVERIFY(!sheet.has(QStringLiteral("D4")));
    }

    // Header labels and groups are asked again in the language of the moment.
    void headersFollowTheLanguage() {
        ReportGridModel usage(usageGrid(usageRows(), 2));
        ReportGridModel cost(costGrid({}, kWh, Currency::eur, 2));
        QCOMPARE(usage.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Index"));
        QCOMPARE(usage.headerData(5, Qt::Horizontal, ReportGridModel::GroupRole).toString(), QStringLiteral("From"));
        QCOMPARE(cost.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Price\n(EUR)"));
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::Vi));
        QCOMPARE(usage.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Chỉ số"));
        QCOMPARE(usage.headerData(5, Qt::Horizontal, ReportGridModel::GroupRole).toString(), QStringLiteral("Từ"));
        QCOMPARE(usage.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Giá trị"));
        QCOMPARE(cost.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Giá\n(EUR)"));
    }

    // The sheet of a grouped grid, held in memory and streamed alike: the group row (a column
    // without a group repeats its label) and the label row in bold, one row a grid row in the
    // grid's own order whatever the view's sort, numbers as numbers, times as date cells, absent
    // values as "...", and each column as wide as its widest header or value.
    void usageSheet_data() {
        QTest::addColumn<SpreadsheetRowMemory>("memory");
        QTest::newRow("held") << SpreadsheetRowMemory::held;
        QTest::newRow("streamed") << SpreadsheetRowMemory::streamed;
    }
    void usageSheet() {
        QFETCH(SpreadsheetRowMemory, memory);
        ReportGridModel model(usageGrid(usageRows(), 2));
        model.sort(2, Qt::DescendingOrder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("usage.xlsx"));
        writeReportWorkbook(path, model.grid(), QStringLiteral("Report"), QStringLiteral("yyyy-MM-dd HH:mm:ss"), memory);
        const testsupport::XlsxBook book = testsupport::readXlsx(path);
        QCOMPARE(book.sheets.size(), 1);
        const testsupport::XlsxSheet& sheet = book.sheets[0];
        QCOMPARE(sheet.name, QStringLiteral("Report"));
        QCOMPARE(sheet.lastRow, 7);
        const QStringList groups{"Index", "Data", "Usage", "Duration", "Usage\nper hour", "From", "From", "To", "To"};
        const QStringList labels{"Index", "Data", "Usage", "Duration", "Usage\nper hour", "Time", "Value", "Time", "Value"};
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(sheet.text(cellRef(c, 1)), groups[c]);
            QCOMPARE(sheet.text(cellRef(c, 2)), labels[c]);
        }
        QVERIFY(sheet.merges.isEmpty());
        const auto row = [&](int gridRow) { return gridRow + 2; };
        for (int r = 1; r <= 5; ++r) QCOMPARE(sheet.text(cellRef(0, row(r))), QString::number(r));
        QVERIFY(sheet.cells.value(QStringLiteral("A3")).number);
        QCOMPARE(sheet.text(cellRef(1, row(4))), QStringLiteral("B"));
        QCOMPARE(sheet.number(cellRef(2, row(3))), -1.5);
        QVERIFY(sheet.cells.value(cellRef(2, row(3))).number);
        QCOMPARE(sheet.text(cellRef(2, row(2))), QStringLiteral("..."));
        QVERIFY(!sheet.cells.value(cellRef(2, row(2))).number);
        QCOMPARE(sheet.text(cellRef(3, row(1))), QStringLiteral("2h"));
        QCOMPARE(sheet.number(cellRef(4, row(3))), -0.75);
        QCOMPARE(sheet.text(cellRef(6, row(2))), QStringLiteral("..."));
        // 2026-03-28 22:00 Berlin: 46109 days after 1899-12-30, plus 22 hours.
        QVERIFY2(std::abs(sheet.number(cellRef(5, row(1))) - (46109 + 22.0 / 24)) < 1e-9, qPrintable(sheet.text(cellRef(5, row(1)))));
        QCOMPARE(book.cellFormats.value(sheet.cells.value(cellRef(7, row(1))).style), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
        QVERIFY(book.cellFormats.value(sheet.cells.value(cellRef(2, row(1))).style).isEmpty());
        // Widths: the text plus 2, at least 8: "Usage\nper hour" 14, a date 19, "Duration" 8; the
        // Index column holds nothing wider than "Index" and "5.0".
        const QList<std::pair<int, double>> widths{{1, 8}, {4, 10}, {5, 16}, {6, 21}, {8, 21}};
        for (const auto& [column, width] : widths)
            QVERIFY2(sheet.columnWidths.value(column) >= width && sheet.columnWidths.value(column) < width + 1,
                     qPrintable(QStringLiteral("%1: %2").arg(column).arg(sheet.columnWidths.value(column))));
    }

    // The cost sheet ends in the total line, in the first column, which widens that column; prices
    // and amounts are written as numbers; a grid of no rows still has its header.
    void costSheet() {
        const QDateTime end = kFrom.addSecs(3600);
        CostReportRow row{kFrom, end, EdgeValues{{kWh, record(kFrom.toMSecsSinceEpoch(), kWh, 100)}},
                          EdgeValues{{kWh, record(end.toMSecsSinceEpoch(), kWh, 112.5)}}, 1.5};
        const ReportGridData grid = costGrid({row, row}, kWh, Currency::usd, 2);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cost.xlsx"));
        writeReportWorkbook(path, grid, QStringLiteral("Report"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const testsupport::XlsxSheet sheet = testsupport::readXlsx(path).sheets.value(0);
        QCOMPARE(sheet.lastRow, 4);
        QCOMPARE(sheet.text(QStringLiteral("G1")), QStringLiteral("Price\n(USD)"));
        QCOMPARE(sheet.number(QStringLiteral("F2")), 12.5);
        QCOMPARE(sheet.number(QStringLiteral("G3")), 1.5);
        QCOMPARE(sheet.number(QStringLiteral("H3")), 18.75);
        QVERIFY(sheet.cells.value(QStringLiteral("H3")).number);
        QCOMPARE(sheet.text(QStringLiteral("A4")), *grid.summary);
        QCOMPARE(sheet.text(QStringLiteral("A4")), QStringLiteral("Total: $37.5"));
        const double width = spreadsheetTextWidth(*grid.summary) + 2;
        QVERIFY2(sheet.columnWidths.value(1) >= std::max(width, 21.0), qPrintable(QString::number(sheet.columnWidths.value(1))));

        const QString emptyPath = dir.filePath(QStringLiteral("empty.xlsx"));
        writeReportWorkbook(emptyPath, costGrid({}, kWh, Currency::usd, 2), QStringLiteral("Report"), QStringLiteral("yyyy"));
        const testsupport::XlsxSheet empty = testsupport::readXlsx(emptyPath).sheets.value(0);
        QCOMPARE(empty.lastRow, 2);
        QCOMPARE(empty.text(QStringLiteral("A1")), QStringLiteral("From"));
        QCOMPARE(empty.text(QStringLiteral("A2")), QStringLiteral("Total: $0.0"));
    }
};

KORVANA_TEST(ReportGridTest)
#include "ReportGridTest.moc"
