#include "core/app/DiskFailure.h"
#include "core/app/Formatting.h"
#include "core/app/SpreadsheetWriter.h"
#include "tests/core/model/LocalTimeZone.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <cmath>
#include <memory>

// The spreadsheet writer: what lands in the workbook (texts, numbers, date cells in the
// configured pattern, column widths), and that a failed write leaves the old file as it was.
class SpreadsheetWriterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalTimeZone> m_zone;

    // One part of the written package, as text; empty when it is missing.
    static QString entry(const QString& path, const char* name) {
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!archive) return {};
        QByteArray data;
        if (zip_file_t* file = zip_fopen(archive, name, 0)) {
            char buffer[4096];
            zip_int64_t n = 0;
            while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) data.append(buffer, qsizetype(n));
            zip_fclose(file);
        }
        zip_close(archive);
        return QString::fromUtf8(data);
    }

    static QStringList strayFiles(const QString& folder, const QString& keep) {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(keep);
        return names;
    }

private Q_SLOTS:
    void initTestCase() { m_zone = std::make_unique<LocalTimeZone>("Europe/Berlin"); }
    void cleanupTestCase() { m_zone.reset(); }

    void writesCellsOfEveryKind() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("alarms.xlsx"));
        SpreadsheetSheet sheet;
        sheet.name = QStringLiteral("Alarms: high/low");
        sheet.rows = {
            {QStringLiteral("Thiết bị"), QStringLiteral("時間"), QStringLiteral("Value")},
            {QStringLiteral("Đồng hồ điện tầng 1 — phòng máy"), QDateTime(QDate(2025, 3, 12), QTime(10, 30)), 12.5},
            {SpreadsheetCell(), QDateTime(QDate(2025, 7, 1), QTime(23, 59, 59)), std::nan("")},
        };
        writeSpreadsheet(path, {sheet}, QStringLiteral("yyyy-MM-dd HH:mm"));

        QVERIFY(QFile::exists(path));
        QCOMPARE(strayFiles(folder.path(), QStringLiteral("alarms.xlsx")), QStringList());
        const QString workbook = entry(path, "xl/workbook.xml");
        QVERIFY2(workbook.contains(QStringLiteral("name=\"Alarms_ high_low\"")), qPrintable(workbook));
        const QString strings = entry(path, "xl/sharedStrings.xml");
        QVERIFY(strings.contains(QStringLiteral("Thiết bị")));
        QVERIFY(strings.contains(QStringLiteral("時間")));
        QVERIFY(strings.contains(QStringLiteral("NaN")));
        const QString styles = entry(path, "xl/styles.xml");
        QVERIFY2(styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd hh:mm\"")), qPrintable(styles));
        const QString cells = entry(path, "xl/worksheets/sheet1.xml");
        // Local 2025-03-12 10:30 as a spreadsheet date: 45728 days since 1899-12-30, plus 10.5 hours.
        QVERIFY2(cells.contains(QStringLiteral("<v>45728.4375</v>")), qPrintable(cells));
        QVERIFY(cells.contains(QStringLiteral("<v>12.5</v>")));
        // Widths follow the longest content: the Vietnamese device name (31 characters + 2).
        const QRegularExpression firstColumn(QStringLiteral("<col min=\"1\" max=\"1\" width=\"([0-9.]+)\""));
        const auto match = firstColumn.match(cells);
        QVERIFY2(match.hasMatch(), qPrintable(cells));
        // (the file stores the width with the cell padding added: 33 characters are 33.71)
        const double width = match.captured(1).toDouble();
        QVERIFY2(width >= 33 && width < 34, qPrintable(match.captured(1)));
    }

    // A workbook of many rows is streamed row by row; a sheet in it comes out as it does in a small
    // workbook held in memory: texts, numbers, dates, formats, merged blocks (over several rows and
    // columns, in the head and further down), the row height of a wrapped block and the widths.
    void streamedSheetMatchesASheetHeldInMemory() {
        SpreadsheetSheet sheet;
        sheet.name = QStringLiteral("Board");
        sheet.headerRows = 2;
        sheet.centred = true;
        sheet.merges << SpreadsheetMerge{0, 0, 1, 0, QStringLiteral("Index")}
                     << SpreadsheetMerge{0, 2, 0, 4, QStringLiteral("電錶 1\nkWh")}
                     << SpreadsheetMerge{0, 1, 1, 1, QStringLiteral("Thời gian")}
                     << SpreadsheetMerge{5, 3, 7, 4, QStringLiteral("Gap")};
        sheet.rows << SpreadsheetRow(5) << SpreadsheetRow{{}, {}, QStringLiteral("Min"), QStringLiteral("Avg"), QStringLiteral("Max")};
        for (int i = 0; i < 40; ++i)
            sheet.rows << SpreadsheetRow{double(i + 1), QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i * 3600), 0.5 * i,
                                         i == 3 ? SpreadsheetCell(std::nan("")) : SpreadsheetCell(1e6 + i),
                                         i % 7 == 0 ? SpreadsheetCell(QStringLiteral("測試值 %1").arg(i)) : SpreadsheetCell()};
        SpreadsheetSheet filler;
        filler.name = QStringLiteral("Filler");
        filler.rows = QList<SpreadsheetRow>(kSpreadsheetStreamedRows, SpreadsheetRow{1.0});

        QTemporaryDir folder;
        const QString held = folder.filePath(QStringLiteral("held.xlsx"));
        const QString streamed = folder.filePath(QStringLiteral("streamed.xlsx"));
        writeSpreadsheet(held, {sheet}, QStringLiteral("yyyy-MM-dd HH:mm"));
        writeSpreadsheet(streamed, {sheet, filler}, QStringLiteral("yyyy-MM-dd HH:mm"));
        QVERIFY(!entry(held, "xl/worksheets/sheet1.xml").contains(QStringLiteral("inlineStr")));
        QVERIFY(entry(streamed, "xl/worksheets/sheet1.xml").contains(QStringLiteral("inlineStr")));

        const testsupport::XlsxBook a = testsupport::readXlsx(held);
        const testsupport::XlsxBook b = testsupport::readXlsx(streamed);
        QCOMPARE(b.sheets.size(), 2);
        QCOMPARE(b.sheets[1].lastRow, int(kSpreadsheetStreamedRows));
        const testsupport::XlsxSheet& x = a.sheets[0];
        const testsupport::XlsxSheet& y = b.sheets[0];
        QCOMPARE(y.merges, (QStringList{"A1:A2", "B1:B2", "C1:E1", "D6:E8"}));
        QCOMPARE(y.merges, x.merges);
        QCOMPARE(y.text(QStringLiteral("C1")), QStringLiteral("電錶 1\nkWh"));
        QCOMPARE(y.text(QStringLiteral("B1")), QStringLiteral("Thời gian"));
        QCOMPARE(y.text(QStringLiteral("D6")), QStringLiteral("Gap"));
        QCOMPARE(y.text(QStringLiteral("D9")), QStringLiteral("1000006"));  // the first row after the block
        QCOMPARE(y.text(QStringLiteral("E3")), QStringLiteral("測試值 0"));
        QCOMPARE(y.lastRow, 42);
        QCOMPARE(y.cells.size(), x.cells.size());
        for (auto it = x.cells.cbegin(); it != x.cells.cend(); ++it) {
            const testsupport::XlsxCell other = y.cells.value(it.key());
            QVERIFY2(other.value == it->value && other.number == it->number, qPrintable(it.key() + u' ' + other.value));
            QCOMPARE(b.cellFormats.value(other.style), a.cellFormats.value(it->style));
            QCOMPARE(b.cellAlignments.value(other.style), a.cellAlignments.value(it->style));
        }
        QCOMPARE(b.cellFormats.value(y.cells.value(QStringLiteral("B3")).style), QStringLiteral("yyyy-mm-dd hh:mm"));
        QCOMPARE(y.rowHeights.value(1), 30.0);  // the two lines of the block over C1:E1
        QCOMPARE(y.rowHeights, x.rowHeights);
        QCOMPARE(y.columnWidths, x.columnWidths);
        // "測試值 35" counts its wide characters twice: 9, plus 2 (the file adds the cell padding)
        QVERIFY2(y.columnWidths.value(5) >= 11 && y.columnWidths.value(5) < 12, qPrintable(QString::number(y.columnWidths.value(5))));
    }

    // A date cell shows the local wall clock of its instant whatever zone the date-time is held
    // in, across both of the year's transitions (every 10 minutes over the Berlin nights, at odd
    // seconds): the same serials for the local, UTC and fixed-offset forms, and the serials of
    // the local date and time QDateTime gives.
    void dateCellsShowTheLocalWallClock() {
        SpreadsheetSheet sheet;
        QList<QDateTime> instants;
        for (const QDateTime& night : {QDateTime(QDate(2025, 3, 29), QTime(22, 0), Qt::UTC), QDateTime(QDate(2025, 10, 25), QTime(22, 0), Qt::UTC)})
            for (int k = 0; k < 36; ++k) instants << night.addSecs(k * 600 + 17);
        for (const QDateTime& t : instants)
            sheet.rows << SpreadsheetRow{t.toLocalTime(), t, t.toOffsetFromUtc(-7 * 3600)};
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("dates.xlsx"));
        writeSpreadsheet(path, {sheet}, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const testsupport::XlsxBook book = testsupport::readXlsx(path);
        QCOMPARE(book.sheets.size(), 1);
        const testsupport::XlsxSheet& written = book.sheets[0];
        const QDate serialZero(1899, 12, 30);
        for (qsizetype i = 0; i < instants.size(); ++i) {
            const QDateTime local = instants[i].toLocalTime();
            const double serial = serialZero.daysTo(local.date()) + local.time().msecsSinceStartOfDay() / 86'400'000.0;
            const QString row = QString::number(i + 1);
            for (const char* column : {"A", "B", "C"}) {
                const QString ref = QString::fromLatin1(column) + row;
                QVERIFY2(std::fabs(written.number(ref) - serial) < 1e-9,
                         qPrintable(ref + u' ' + written.text(ref) + QStringLiteral(" for ") + local.toString(Qt::ISODate)));
            }
        }
        // The texts were measured in the pattern: "2025-03-30 03:00:17" is 19 wide, plus 2.
        QVERIFY2(written.columnWidths.value(2) >= 21 && written.columnWidths.value(2) < 22,
                 qPrintable(QString::number(written.columnWidths.value(2))));
    }

    void failureKeepsTheOldFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("report.xlsx"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        SpreadsheetSheet sheet;
        // More columns than a spreadsheet has.
        sheet.rows = {SpreadsheetRow(16385, SpreadsheetCell(1.0))};
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, writeSpreadsheet(path, {sheet}, QStringLiteral("yyyy")));
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old contents"));
        QCOMPARE(strayFiles(folder.path(), QStringLiteral("report.xlsx")), QStringList());
    }

    void replacesAnExistingFileAndNamesSheetsOnce() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.xlsx"));
        QFile::copy(QStringLiteral(":/nothing"), path);
        SpreadsheetSheet a{QStringLiteral("Usage"), {{QStringLiteral("x")}}, 1, {}, false};
        SpreadsheetSheet b{QStringLiteral("usage"), {{QStringLiteral("y")}}, 0, {}, false};
        SpreadsheetSheet c{QString(), {}, 0, {}, false};
        writeSpreadsheet(path, {a, b, c}, QStringLiteral("yyyy"));
        writeSpreadsheet(path, {a, b, c}, QStringLiteral("yyyy"));
        const QString workbook = entry(path, "xl/workbook.xml");
        QVERIFY(workbook.contains(QStringLiteral("name=\"Usage\"")));
        QVERIFY(workbook.contains(QStringLiteral("name=\"usage (2)\"")));
        QVERIFY(workbook.contains(QStringLiteral("name=\"Sheet3\"")));
        QCOMPARE(strayFiles(folder.path(), QStringLiteral("out.xlsx")), QStringList());
    }

    void missingFolderFails() {
        QTemporaryDir folder;
        QVERIFY_THROWS_EXCEPTION(DiskWriteError,
                                 writeSpreadsheet(folder.filePath(QStringLiteral("no/such/x.xlsx")), {}, QStringLiteral("yyyy")));
    }

    void textWidths() {
        QCOMPARE(spreadsheetTextWidth(QStringLiteral("abc")), 3);
        QCOMPARE(spreadsheetTextWidth(QStringLiteral("Tiếng")), 5);
        QCOMPARE(spreadsheetTextWidth(QStringLiteral("警報")), 4);
        // Characters beyond 16 bits count once as the one character they are: an ideograph of
        // the supplementary plane is wide, an emoji is not in the wide ranges.
        QCOMPARE(spreadsheetTextWidth(QString::fromUcs4(U"\U00020000x\U0001F600")), 4);
    }

    // A number's width is measured without its text: the width of what shortestRealText writes.
    void numberWidths_data() {
        QTest::addColumn<double>("value");
        for (const double v : {0.0, -0.0, 12.0, 12.5, -1234.25, 0.1 + 0.2, 123456789.125, 1e20, 1e21, -3e-7, 1e-6, 267840.0,
                               std::nan(""), HUGE_VAL, -HUGE_VAL})
            QTest::newRow(qPrintable(shortestRealText(v))) << v;
    }
    void numberWidths() {
        QFETCH(double, value);
        QCOMPARE(spreadsheetNumberWidth(value), spreadsheetTextWidth(shortestRealText(value)));
    }

    // A date's width is measured field by field in the workbook's pattern: the width of the text
    // formatWallClock writes for its local wall clock, over a year of instants at odd hours.
    void dateWidths_data() {
        QTest::addColumn<QString>("pattern");
        for (const char* pattern : {"yyyy-MM-dd HH:mm:ss", "d/M/yy h:mm a", "EEEE, MMMM d, yyyy", "EEE MMM d H:m:s.S",
                                    "yyyy年M月d日 H時", "dd.MM.yyyy HH:mm:ss.SSS", "'at' h 'o''clock' LLL"})
            QTest::newRow(pattern) << QString::fromUtf8(pattern);
    }
    void dateWidths() {
        QFETCH(QString, pattern);
        QTemporaryDir folder;
        SpreadsheetWriter writer(folder.filePath(QStringLiteral("w.xlsx")), pattern, 1);
        const QList<DatePatternToken> tokens = datePatternTokens(pattern);
        const QDateTime start(QDate(2025, 1, 1), QTime(0, 0, 0, 5), Qt::UTC);
        for (int k = 0; k < 400; ++k) {
            const QDateTime t = start.addSecs(qint64(k) * 79'213);
            const QDateTime local = t.toLocalTime();
            const int expected = spreadsheetTextWidth(formatWallClock(local.date(), local.time(), tokens));
            QVERIFY2(writer.dateTimeWidth(t) == expected, qPrintable(formatWallClock(local.date(), local.time(), tokens)));
        }
        QCOMPARE(writer.dateTimeWidth(QDateTime()), 0);
    }

    // Rows taken one by one with the widths given first; a writer dropped before it finishes
    // leaves the old file as it was and nothing beside it.
    void rowByRowWriterAndItsAbandon() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("rows.xlsx"));
        {
            SpreadsheetWriter writer(path, QStringLiteral("yyyy"), 3);
            QVERIFY(!writer.streamed());
            writer.startSheet({QStringLiteral("Rows"), 1, {}, true, {30, 0}});
            writer.startRow();
            writer.text(1, QStringLiteral("B"));
            writer.text(0, QStringLiteral("A"));
            writer.startRow();
            writer.number(0, 1.5);
            writer.dateTime(1, QDateTime(QDate(2025, 3, 12), QTime(10, 30)).toMSecsSinceEpoch());
            writer.finish();
        }
        const testsupport::XlsxBook book = testsupport::readXlsx(path);
        const testsupport::XlsxSheet& sheet = book.sheets.value(0);
        QCOMPARE(sheet.name, QStringLiteral("Rows"));
        QCOMPARE(sheet.text(QStringLiteral("A1")), QStringLiteral("A"));
        QCOMPARE(sheet.text(QStringLiteral("B1")), QStringLiteral("B"));
        QCOMPARE(sheet.number(QStringLiteral("A2")), 1.5);
        QCOMPARE(sheet.number(QStringLiteral("B2")), 45728.4375);
        QCOMPARE(book.cellAlignments.value(sheet.cells.value(QStringLiteral("A2")).style), QStringLiteral("center/center"));
        QVERIFY(sheet.columnWidths.value(1) >= 32 && sheet.columnWidths.value(1) < 33);
        QVERIFY(sheet.columnWidths.value(2) >= 8 && sheet.columnWidths.value(2) < 9);
        const QByteArray written = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        {
            SpreadsheetWriter writer(path, QStringLiteral("yyyy"), 50'000);
            QVERIFY(writer.streamed());
            writer.startSheet({});
            for (int r = 0; r < 1000; ++r) {
                writer.startRow();
                writer.number(0, r);
            }
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), written);
        QCOMPARE(strayFiles(folder.path(), QStringLiteral("rows.xlsx")), QStringList());
    }
};

KORVANA_TEST(SpreadsheetWriterTest)
#include "SpreadsheetWriterTest.moc"
