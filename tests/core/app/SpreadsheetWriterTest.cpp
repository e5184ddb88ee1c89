#include "core/app/SpreadsheetWriter.h"
#include "tests/core/model/LocalTimeZone.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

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
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError,
                                 writeSpreadsheet(folder.filePath(QStringLiteral("no/such/x.xlsx")), {}, QStringLiteral("yyyy")));
    }

    void textWidths() {
        QCOMPARE(spreadsheetTextWidth(QStringLiteral("abc")), 3);
        QCOMPARE(spreadsheetTextWidth(QStringLiteral("Tiếng")), 5);
        QCOMPARE(spreadsheetTextWidth(QStringLiteral("警報")), 4);
    }
};

KORVANA_TEST(SpreadsheetWriterTest)
#include "SpreadsheetWriterTest.moc"
