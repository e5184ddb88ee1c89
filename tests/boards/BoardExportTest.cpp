/*
 * Tests that write board histories to real .xlsx files, read them back cell by cell, and run the
 * interactive export through its dialog, file picker, toasts and log. Helpers build items and
 * records, which the tests group into series; chooseExportLayout picks the sheet form and
 * writeBoardWorkbook produces the file that the XLSX reader opens. Dates are compared as
 * spreadsheet serials in local time, so the time zone is fixed before the first test and released
 * after the last. The bench is new for each test and data row, while the temporary folders are
 * shared, so a file name used twice is overwritten.
 */
#include "boards/BoardExport.h"
#include "boards/DashboardPage.h"
#include "core/app/Log.h"
#include "core/app/SpreadsheetWriter.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/Toast.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/boards/EditorDriver.h"
#include "tests/core/model/LocalTimeZone.h"
#include "tests/support/LogFolder.h"
#include "tests/support/ScopedLanguage.h"
#include "tests/support/ScratchDisk.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XlsxReader.h"

#include <QTest>

#include <algorithm>

using namespace boardtests;

// addColumn and QFETCH find a column's type through Qt's meta-type system, so the custom types of
// the _data tables are declared here. A QList of a declared type needs no line of its own.
Q_DECLARE_METATYPE(BoardExportLayout)
Q_DECLARE_METATYPE(BoardExportSeries)
Q_DECLARE_METATYPE(TimeMode)
Q_DECLARE_METATYPE(testsupport::ScratchDisk::Kind)

namespace {
// Builds an enabled item. The name is read as UTF-8 because some tests pass Chinese titles; id and
// param are plain Latin-1. Device 1, the default, shows up in headings as "Main feeder", while 99
// matches no device and leaves that part out.
ParamItem item(const char* id, const char* name, const char* param, qint64 deviceId = 1) {
    ParamItem i;
    i.id = QString::fromLatin1(id);
    i.name = QString::fromUtf8(name);
    i.param = QString::fromLatin1(param);
    i.deviceId = deviceId;
    i.enabled = true;
    return i;
}

// The time is kept in epoch milliseconds, so offsets below a second reach the exporter, which has
// to merge them. A record can carry several parameters, or none that the sheet asks for.
LiveValueRecord live(const QDateTime& t, QList<std::pair<QString, double>> values) {
    LiveValueRecord r;
    r.time = t.toMSecsSinceEpoch();
    r.deviceId = 1;
    for (const auto& [name, value] : values) r.data.append({name, value});
    return r;
}

// Unlike live(), the time here is not epoch milliseconds but a key packed for the mode, and the
// same mode is stored beside it so that the key can be read back. The minimum and maximum get a
// value only; their other fields keep their defaults.
AggregatedValueRecord aggregate(const QDateTime& t, TimeMode mode, const QString& param, double min, double avg,
                                double max) {
    AggregatedValueRecord r;
    r.time = packTimeKey(t, mode);
    r.deviceId = 1;
    r.mode = mode;
    ParamAggregate a;
    a.minData.value = min;
    a.maxData.value = max;
    a.avg = avg;
    r.data = {{param, a}};
    return r;
}

// With std::nullopt the board has no decimals setting and the exporter uses its default; with a
// number the values are rounded to it.
LineBoard lineBoard(std::optional<qint64> digits) {
    LineBoard board;
    board.name = QStringLiteral("Load");
    board.fractionDigits = digits;
    return board;
}

// The spreadsheet serial of a local date-time (days since 1899-12-30).
double serialOf(const QDateTime& t) {
    // Whole days come from the date and the fraction from the time of day: 08:00 on 1 March 2026
    // is 46082 + 28800000 / 86400000, about 46082.3333.
    const QDateTime local = t.toLocalTime();
    return double(QDate(1899, 12, 30).daysTo(local.date())) + local.time().msecsSinceStartOfDay() / 86400000.0;
}

// value(0) returns a default sheet when the book has none, so a failed read shows up as a failed
// comparison and not as an index out of range.
testsupport::XlsxSheet firstSheet(const QString& path) { return testsupport::readXlsx(path).sheets.value(0); }

// The tolerance of 1e-6 day is about 86 ms: enough for rounding in the written text, yet small
// enough to tell a time from one 100 ms later. Empty or non-numeric text converts to 0 and so does
// not match.
bool sameSerial(const QString& written, const QDateTime& t) { return std::fabs(written.toDouble() - serialOf(t)) < 1e-6; }

// The 1-based column and row of a reference such as "AB12".
std::pair<int, int> columnRowOf(const QString& ref) {
    // Letters are read as base-26 digits from 1 to 26. In "AB12" the A gives 1, the B gives 1 * 26
    // + 2 = 28, and the remaining "12" is the row.
    int column = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) column = column * 26 + (ref[i].unicode() - u'A' + 1);
    return {column, ref.mid(i).toInt()};
}

// Whether a merged range such as "B1:I1" covers the cell.
bool underMerge(const QStringList& merges, int column, int row) {
    // Both corners count as covered. "B1:I1" becomes columns 2 to 9 of row 1, so E1 (5, 1) is
    // inside and B2 (2, 2) is not. An empty list covers nothing.
    for (const QString& merge : merges) {
        const auto [firstColumn, firstRow] = columnRowOf(merge.section(u':', 0, 0));
        const auto [lastColumn, lastRow] = columnRowOf(merge.section(u':', 1, 1));
        if (column >= firstColumn && column <= lastColumn && row >= firstRow && row <= lastRow) return true;
    }
    return false;
}
}  // namespace

// Board export read back from the written file: headers, merged titles, rows and values of the
// three layouts, and how the layout is chosen.
class BoardExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalTimeZone> m_zone;
    // Created in init() and dropped in cleanup(), which Qt Test calls around each data row as well
    // as each plain test. Its context() is what the exports report to and where the toasts are
    // looked up.
    std::unique_ptr<EditorBench> m_bench;
    // Receives the workbooks. Both temporary folders are removed when the test object is
    // destroyed, which is after cleanupTestCase().
    QTemporaryDir m_dir;
    QTemporaryDir m_logs;

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void initTestCase() {
        // Records hold absolute times but the sheet shows local ones, so the zone must not depend
        // on the machine. This zone has no daylight saving, so steps of 3600 seconds also move the
        // wall clock by exactly one hour.
        m_zone = std::make_unique<LocalTimeZone>("Asia/Ho_Chi_Minh");
        initLogger(m_logs.path());
    }
    void cleanupTestCase() {
        // The logger is reset while its folder still exists.
        resetLoggerForTests();
        m_zone.reset();
    }
    void init() { m_bench = std::make_unique<EditorBench>(); }
    void cleanup() {
        m_bench.reset();
        // The replaced pickers are shared state, and their lambdas capture this object or a test's
        // path. Without the reset they would still answer in the next test.
        fileDialogs() = FileDialogs{};
    }

    // Raw values: Index, Time and one column per parameter; readings within one second share a
    // row (the later one wins); values are rounded to the board's decimals.
    void liveLayout() {
        // Energy is read at .100 and .500 and Volts at .300 of the same second, so all three land
        // in row 2, where 3.5 replaces 3.14159.
        const QDateTime t0(QDate(2026, 3, 1), QTime(8, 0, 0, 100));
        const QList<BoardExportSeries> series{
            {item("a", "Energy", "kWh"), std::nullopt,
             QList<LiveValueRecord>{live(t0, {{u"kWh"_qs, 3.14159}}), live(t0.addMSecs(400), {{u"kWh"_qs, 3.5}}),
                                    live(t0.addSecs(60), {{u"kWh"_qs, 4.0}})}},
            {item("b", "Volts", "V"), std::nullopt,
             QList<LiveValueRecord>{live(t0.addMSecs(200), {{u"V"_qs, 229.994}}), live(t0.addSecs(120), {{u"A"_qs, 1.0}})}},
        };
        QCOMPARE(chooseExportLayout(series), BoardExportLayout::live);
        writeBoardWorkbook(lineBoard(2), path("live.xlsx"), series);
        const testsupport::XlsxSheet sheet = firstSheet(path("live.xlsx"));
        QCOMPARE(sheet.text(u"A1"_qs), u"Index"_qs);
        QCOMPARE(sheet.text(u"B1"_qs), u"Time"_qs);
        QCOMPARE(sheet.text(u"C1"_qs), u"Energy (Main feeder | kWh)"_qs);
        QCOMPARE(sheet.text(u"D1"_qs), u"Volts (Main feeder | V)"_qs);
        // Row 1 is the heading; the other two rows are the seconds 08:00:00 and 08:01:00.
        QCOMPARE(sheet.lastRow, 3);  // the record without "V" makes no row
        QCOMPARE(sheet.text(u"A2"_qs), u"1"_qs);
        // The expected time lacks the 100 ms of t0. That difference is about 1.16e-6 day, just
        // above the tolerance, so this also checks that the row shows the start of its second.
        QVERIFY(sameSerial(sheet.text(u"B2"_qs), QDateTime(QDate(2026, 3, 1), QTime(8, 0))));
        QCOMPARE(sheet.text(u"C2"_qs), u"3.5"_qs);
        QCOMPARE(sheet.text(u"D2"_qs), u"229.99"_qs);
        QCOMPARE(sheet.text(u"A3"_qs), u"2"_qs);
        QCOMPARE(sheet.text(u"C3"_qs), u"4"_qs);
        // This layout has a single heading row, so there is nothing to merge.
        QVERIFY(sheet.merges.isEmpty());
    }

    // A comparison of today with yesterday in hourly steps: 14:00 of both days in one row,
    // Time/Min/Avg/Max per period under the merged parameter title.
    void comparisonLayout() {
        const QDate today(2026, 3, 2);
        QList<AggregatedValueRecord> current, previous;
        // The two days get values far apart, so a swapped column is noticed: at 14:00 today has
        // 14, 14.5 and 15, yesterday 114, 114.123 and 115.
        for (int h : {13, 14}) {
            current << aggregate(QDateTime(today, QTime(h, 0)), TimeMode::hour, u"kWh"_qs, h, h + 0.5, h + 1);
            previous << aggregate(QDateTime(today.addDays(-1), QTime(h, 0)), TimeMode::hour, u"kWh"_qs, 100 + h, 100.123 + h, 101 + h);
        }
        // An hour that only yesterday has. It must still produce a row, because the rows are the
        // union of the steps in both periods.
        previous << aggregate(QDateTime(today.addDays(-1), QTime(15, 0)), TimeMode::hour, u"kWh"_qs, 1, 2, 3);
        const ParamItem energy = item("c", "Energy", "kWh");
        const QList<BoardExportSeries> series{{energy, TimeMode::hour, current}, {energy, TimeMode::hour, previous}};
        QCOMPARE(chooseExportLayout(series), BoardExportLayout::aligned);
        ColumnBoard board;
        board.name = QStringLiteral("Energy vs yesterday");
        writeBoardWorkbook(board, path("compare.xlsx"), series);
        const testsupport::XlsxSheet sheet = firstSheet(path("compare.xlsx"));
        // The Index title spans both heading rows. The parameter title spans B to I: two periods
        // of four columns each.
        QCOMPARE(sheet.merges, (QStringList{u"A1:A2"_qs, u"B1:I1"_qs}));
        QCOMPARE(sheet.text(u"A1"_qs), u"Index"_qs);
        QCOMPARE(sheet.text(u"B1"_qs), u"Energy (Main feeder | kWh)"_qs);
        const QStringList titles{u"Time"_qs, u"Min"_qs, u"Avg"_qs, u"Max"_qs};
        // The four titles repeat per period. For c = 5 the cell is G2 and titles[1] is Min, the
        // minimum of the second period.
        for (int c = 0; c < 8; ++c) QCOMPARE(sheet.text(QChar(u'B' + c) + u"2"_qs), titles[c % 4]);
        QCOMPARE(sheet.lastRow, 5);  // 13:00, 14:00, 15:00
        QVERIFY(sameSerial(sheet.text(u"B4"_qs), QDateTime(today, QTime(14, 0))));
        QCOMPARE(sheet.text(u"D4"_qs), u"14.5"_qs);
        QVERIFY(sameSerial(sheet.text(u"F4"_qs), QDateTime(today.addDays(-1), QTime(14, 0))));
        // H is the second period's average, 100.123 + 14 = 114.123. The board sets no decimals, so
        // it is written with two.
        QCOMPARE(sheet.text(u"H4"_qs), u"114.12"_qs);
        QCOMPARE(sheet.text(u"B5"_qs), QString());  // today has no 15:00 yet
        QCOMPARE(sheet.text(u"G5"_qs), u"1"_qs);
    }

    // Several parameters in aggregates: Min, Avg, Max under each merged title.
    void aggregatedLayout() {
        const QDateTime t(QDate(2026, 3, 2), QTime(9, 0));
        QList<BoardExportSeries> series;
        // Each name serves as id, title and parameter, giving three different items with one
        // record each at the same hour, and therefore one data row.
        for (const char* p : {"kWh", "V", "A"})
            series << BoardExportSeries{item(p, p, p), TimeMode::hour,
                                        QList<AggregatedValueRecord>{aggregate(t, TimeMode::hour, QString::fromLatin1(p), 1, 2, 3)}};
        QCOMPARE(chooseExportLayout(series), BoardExportLayout::aggregated);
        writeBoardWorkbook(lineBoard(std::nullopt), path("aggregated.xlsx"), series);
        const testsupport::XlsxSheet sheet = firstSheet(path("aggregated.xlsx"));
        // Index and Time are shared by the parameters and span both heading rows, and each
        // parameter then takes three columns. K3 is thus the maximum of the third one, "A".
        QCOMPARE(sheet.merges, (QStringList{u"A1:A2"_qs, u"B1:B2"_qs, u"C1:E1"_qs, u"F1:H1"_qs, u"I1:K1"_qs}));
        QCOMPARE(sheet.text(u"F1"_qs), u"V (Main feeder | V)"_qs);
        QCOMPARE(sheet.text(u"I2"_qs), u"Min"_qs);
        QCOMPARE(sheet.text(u"K3"_qs), u"3"_qs);
        QVERIFY(sameSerial(sheet.text(u"B3"_qs), t));
    }

    // One parameter over a range longer than the period the aligned sheet lines up: every
    // record keeps its row (the aggregated sheet, in time order), none replaced by a later one.
    void seriesLongerThanThePeriodKeepEveryRecord_data() {
        QTest::addColumn<TimeMode>("mode");
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("stepSeconds");  // 0: one month
        // "Last 7 days" hourly: 168 rows, not 24 of the latest day.
        QTest::newRow("hourly over 7 days") << TimeMode::hour << QDateTime(QDate(2026, 3, 1), QTime(0, 0)) << 168 << 3600;
        // "Last 12 months" touching March of two years: both Marches.
        QTest::newRow("monthly over 13 months") << TimeMode::month << QDateTime(QDate(2025, 3, 1), QTime(0, 0)) << 13 << 0;
        // Daily over 90 days: 90 rows, not 31 days of the month.
        QTest::newRow("daily over 90 days") << TimeMode::day << QDateTime(QDate(2026, 1, 1), QTime(0, 0)) << 90 << 86400;
    }
    void seriesLongerThanThePeriodKeepEveryRecord() {
        QFETCH(TimeMode, mode);
        QFETCH(QDateTime, first);
        QFETCH(int, steps);
        QFETCH(int, stepSeconds);
        // Months differ in length, so they are stepped by calendar and not by seconds. From March
        // 2025, i = 12 gives March 2026, which has the same month number as i = 0 and must still
        // get its own row.
        const auto stepTime = [&](int i) { return stepSeconds ? first.addSecs(qint64(i) * stepSeconds) : first.addMonths(i); };
        QList<AggregatedValueRecord> records;
        // The values are derived from the step number, so a cell shows which record filled its
        // row. A fraction of .25 passes through rounding to two decimals unchanged.
        for (int i = 0; i < steps; ++i) records << aggregate(stepTime(i), mode, u"kWh"_qs, i, i + 0.25, i + 0.5);
        std::reverse(records.begin(), records.end());  // whatever order the series holds them in
        const QList<BoardExportSeries> series{{item("m", "Energy", "kWh", 99), mode, records}};
        QCOMPARE(chooseExportLayout(series), BoardExportLayout::aggregated);
        writeBoardWorkbook(lineBoard(2), path("long.xlsx"), series);
        const testsupport::XlsxSheet sheet = firstSheet(path("long.xlsx"));
        // Two heading rows come before the data, so 168 hourly steps end at row 170.
        QCOMPARE(sheet.lastRow, 2 + steps);
        QCOMPARE(sheet.text(u"C1"_qs), u"Energy (kWh)"_qs);  // no device 99
        // Row by row in time order, each with its own record's values.
        for (int i = 0; i < steps; ++i) {
            // Step 0 is in row 3 with index 1. Column C holds the minimum and D the average, which
            // is why D is compared with i + 0.25.
            const QString row = QString::number(3 + i);
            QCOMPARE(sheet.text(u"A"_qs + row), QString::number(i + 1));
            QVERIFY2(sameSerial(sheet.text(u"B"_qs + row), stepTime(i)), qPrintable(row));
            QCOMPARE(sheet.text(u"D"_qs + row), QString::number(i + 0.25));
        }
    }

    // Within one period the single series keeps the aligned sheet: a day of hours.
    void oneDayOfHoursStaysAligned() {
        QList<AggregatedValueRecord> hours;
        // Hours 0 to 23 of one date give 24 different alignment keys, so no record hides another
        // and the aligned form loses nothing.
        for (int h = 0; h < 24; ++h) hours << aggregate(QDateTime(QDate(2026, 3, 1), QTime(h, 0)), TimeMode::hour, u"kWh"_qs, h, h, h);
        hours << hours.last();  // the same step twice is one row
        const QList<BoardExportSeries> series{{item("m", "Energy", "kWh"), TimeMode::hour, hours}};
        QCOMPARE(chooseExportLayout(series), BoardExportLayout::aligned);
        writeBoardWorkbook(lineBoard(0), path("day.xlsx"), series);
        QCOMPARE(firstSheet(path("day.xlsx")).lastRow, 2 + 24);
    }

    // The layout follows what the series hold, whatever the board.
    void layoutChoice_data() {
        QTest::addColumn<QList<BoardExportSeries>>("series");
        QTest::addColumn<BoardExportLayout>("layout");
        const QDateTime t(QDate(2026, 3, 2), QTime(9, 0));
        const ParamItem energy = item("e", "Energy", "kWh");
        const ParamItem volts = item("v", "Volts", "V");
        // A BoardHistory holds either aggregates or raw values. Even an empty list has one of the
        // two types, and the rows below check when that type counts and when it does not.
        const BoardHistory days = QList<AggregatedValueRecord>{aggregate(t, TimeMode::day, u"kWh"_qs, 1, 2, 3)};
        const BoardHistory raw = QList<LiveValueRecord>{live(t, {{u"kWh"_qs, 1}})};
        const BoardHistory noAggregates = QList<AggregatedValueRecord>{};
        const BoardHistory noValues = QList<LiveValueRecord>{};
        QTest::newRow("one item in aggregates") << QList<BoardExportSeries>{{energy, TimeMode::day, days}}
                                                << BoardExportLayout::aligned;
        QTest::newRow("two periods of one item") << QList<BoardExportSeries>{{energy, TimeMode::day, days}, {energy, TimeMode::day, days}}
                                                 << BoardExportLayout::aligned;
        QTest::newRow("two items") << QList<BoardExportSeries>{{energy, TimeMode::day, days}, {volts, TimeMode::day, days}}
                                   << BoardExportLayout::aggregated;
        // The second series is empty, yet its different mode is enough to rule out lining the two
        // up.
        QTest::newRow("one item in two modes")
            << QList<BoardExportSeries>{{energy, TimeMode::day, days}, {energy, TimeMode::hour, noAggregates}}
            << BoardExportLayout::aggregated;
        QTest::newRow("an empty first series of aggregates")
            << QList<BoardExportSeries>{{energy, TimeMode::day, noAggregates}, {volts, TimeMode::day, days}}
            << BoardExportLayout::aggregated;
        QTest::newRow("raw values of one item") << QList<BoardExportSeries>{{energy, std::nullopt, raw}}
                                                << BoardExportLayout::live;
        // The empty first series does not decide; the one that has raw values does.
        QTest::newRow("raw values after an empty series")
            << QList<BoardExportSeries>{{energy, std::nullopt, noValues}, {volts, std::nullopt, raw}}
            << BoardExportLayout::live;
        // Without a single record, even lists typed as raw values give the aggregated layout.
        QTest::newRow("no records at all") << QList<BoardExportSeries>{{energy, std::nullopt, noValues}, {volts, std::nullopt, noValues}}
                                           << BoardExportLayout::aggregated;
    }
    void layoutChoice() {
        QFETCH(QList<BoardExportSeries>, series);
        QTEST(chooseExportLayout(series), "layout");
        // Whatever the layout, the sheet is written: an empty series adds nothing of either kind.
        writeBoardWorkbook(lineBoard(2), path("choice.xlsx"), series);
        // At least the heading row must be there, also when no series has a record.
        QVERIFY(firstSheet(path("choice.xlsx")).lastRow >= 1);
    }

    // Every column is as wide as the widest cell it shows (two more, within 8 to 80), merged
    // titles aside, whichever layout, and also where the rows are streamed (over 20,000): the
    // widths are declared before the first row is written.
    void columnsFitTheirWidestCell_data() {
        QTest::addColumn<QList<BoardExportSeries>>("series");
        QTest::addColumn<int>("digits");
        const QDateTime t0(QDate(2026, 3, 29), QTime(0, 0));
        QList<LiveValueRecord> energy, volts;
        for (int i = 0; i < 30; ++i) {
            // One long negative number at i = 7, away from the first row, so a width taken from
            // the first rows alone would be too small.
            energy << live(t0.addSecs(i), {{u"kWh"_qs, i == 7 ? -123456.789 : i / 3.0}});
            // Every fourth reading is left out, which gives empty cells in the Volts column. The
            // 300 ms offset keeps the others in the same second, and so in the same row, as
            // Energy.
            if (i % 4) volts << live(t0.addSecs(i).addMSecs(300), {{u"V"_qs, 230 + i / 7.0}});
        }
        QTest::newRow("live") << QList<BoardExportSeries>{{item("a", "電能", "kWh"), std::nullopt, energy},
                                                         {item("b", "Volts of the long feeder name", "V"), std::nullopt, volts}}
                              << 3;
        QList<AggregatedValueRecord> hours, amps, again;
        for (int h = 0; h < 48; ++h) {
            // The wide values sit in different columns: 9876543.21 in this item's maximum, and
            // 123456 in the minimum of the series named "again".
            hours << aggregate(t0.addSecs(h * 3600), TimeMode::hour, u"kWh"_qs, -h, h / 3.0, h == 5 ? 9876543.21 : h);
            if (h % 5 == 0) amps << aggregate(t0.addSecs(h * 3600), TimeMode::hour, u"A"_qs, 0.5, 1, 1.5);
            if (h % 7 == 0) again << aggregate(t0.addSecs(h * 3600), TimeMode::hour, u"kWh"_qs, 123456, 0, 0);
        }
        QTest::newRow("aggregated, one item twice")
            << QList<BoardExportSeries>{{item("e", "Energy", "kWh"), TimeMode::hour, hours},
                                        {item("c", "A", "A"), TimeMode::hour, amps},
                                        {item("e", "Energy again", "kWh"), TimeMode::hour, again}}
            << 2;
        QTest::newRow("aligned") << QList<BoardExportSeries>{{item("e", "能源", "kWh"), TimeMode::hour, hours},
                                                            {item("e", "能源", "kWh"), TimeMode::hour, amps}}
                                 << 1;
        QList<LiveValueRecord> many;
        // The widest value is record 20,500, past the 20,000 rows where streaming starts, so the
        // widths must be known from all the records before any row goes out.
        for (int i = 0; i < 21'000; ++i) many << live(t0.addSecs(i), {{u"kWh"_qs, i == 20'500 ? 1e12 + 0.5 : i % 100}});
        QTest::newRow("live, streamed") << QList<BoardExportSeries>{{item("a", "E", "kWh"), std::nullopt, many}} << 2;
    }
    void columnsFitTheirWidestCell() {
        QFETCH(QList<BoardExportSeries>, series);
        QFETCH(int, digits);
        writeBoardWorkbook(lineBoard(digits), path("widths.xlsx"), series);
        const testsupport::XlsxBook book = testsupport::readXlsx(path("widths.xlsx"));
        const testsupport::XlsxSheet& sheet = book.sheets.value(0);
        QHash<int, int> widest;
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it) {
            const auto [column, row] = columnRowOf(it.key());
            // A merged title spreads over several cells, so its length says nothing about the
            // width of one column.
            if (underMerge(sheet.merges, column, row)) continue;
            const QString format = book.cellFormats.value(it->style);
            // A date shows its pattern's digits (fixed width); a number its shortest text.
            const int width = !it->number ? spreadsheetTextWidth(it->value)
                                          : !format.isEmpty() ? int(format.size()) : spreadsheetNumberWidth(it->value.toDouble());
            widest[column] = std::max(widest.value(column), width);
        }
        // Guards against an empty sheet passing the loop below without a check; index, time and
        // one value column are the least a sheet here has.
        QVERIFY(widest.size() >= 3);
        for (auto it = widest.cbegin(); it != widest.cend(); ++it) {
            // A widest cell of 11 gives 13, one of 3 gives 5 and is raised to 8, and one of 90 is
            // cut to 80. The written width may exceed this by less than one.
            const double expected = std::clamp(it.value() + 2, 8, 80);
            const double width = sheet.columnWidths.value(it.key());
            QVERIFY2(width >= expected && width < expected + 1, qPrintable(QStringLiteral("column %1: %2, expected %3")
                                                                                 .arg(it.key()).arg(width).arg(expected)));
        }
    }

    void alignmentKeys_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("key");
        // A key keeps the fields below the period and drops the larger ones. For 2 March,
        // 14:05:06, month gives 3|02|14|05|06, day drops the month to give 2|14|05|06, and hour
        // and quarter keep 14|05|06. Equal times in different periods thus share a key, which is
        // how two days line up in one row.
        QTest::newRow("month") << int(TimeMode::month) << qint64(3021405'06);
        QTest::newRow("day") << int(TimeMode::day) << qint64(21405'06);
        QTest::newRow("hour") << int(TimeMode::hour) << qint64(1405'06);
        QTest::newRow("quarter") << int(TimeMode::quarter) << qint64(1405'06);
    }
    void alignmentKeys() {
        QFETCH(int, mode);
        QFETCH(qint64, key);
        QCOMPARE(alignmentKeyOf(QDateTime(QDate(2026, 3, 2), QTime(14, 5, 6)), TimeMode(mode)), key);
    }

    // Records of the other kind than the sheet's fail the export.
    void mixedKindsFail() {
        const QDateTime t(QDate(2026, 3, 2), QTime(9, 0));
        const QList<BoardExportSeries> series{
            {item("a", "Energy", "kWh"), std::nullopt, QList<LiveValueRecord>{live(t, {{u"kWh"_qs, 1}})}},
            {item("b", "Volts", "V"), TimeMode::hour, QList<AggregatedValueRecord>{aggregate(t, TimeMode::hour, u"V"_qs, 1, 2, 3)}}};
        // The first series holds raw values and the second aggregates, so no single sheet form
        // fits both and the writer throws.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, writeBoardWorkbook(lineBoard(2), path("mixed.xlsx"), series));
    }

    // The export button: nothing to export, a cancelled dialog, a failure (toast and log) and
    // a success toast.
    void exportButton() {
        exportBoardToSpreadsheet(m_bench->context(), lineBoard(2), {});
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), u"Nothing to export!!!"_qs);
        // The QPointer turns null when the dialog is destroyed, so the wait below sees it really
        // go away without touching a dangling pointer.
        QPointer<ContentDialog> open = dialog;
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!open, 1000);

        const QList<BoardExportSeries> series{
            {item("a", "Energy", "kWh"), std::nullopt, QList<LiveValueRecord>{live(QDateTime::currentDateTime(), {{u"kWh"_qs, 1}})}}};
        fileDialogs().saveFile = [](const QString&) { return std::optional<QString>(); };
        auto cancelled = exportBoardToSpreadsheet(m_bench->context(), lineBoard(2), series);
        // A cancelled picker completes the future before the call returns, so no waiting is
        // needed, and it is reported neither as success nor as an error.
        QVERIFY(cancelled.isReady());
        QVERIFY(visibleToasts(m_bench->context()).isEmpty());

        // The folders in this path do not exist, so the file cannot be created. The future must
        // still become ready, with the failure shown in a toast.
        fileDialogs().saveFile = [this](const QString&) { return std::optional(m_dir.filePath(u"no/such/folder/x"_qs)); };
        auto failed = exportBoardToSpreadsheet(m_bench->context(), lineBoard(2), series);
        QTRY_VERIFY_WITH_TIMEOUT(failed.isReady(), 2000);
        QCOMPARE(visibleToasts(m_bench->context()).last()->kind(), MessageType::error);
        // The log text is polled for, as it may reach the file later than the toast appears.
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logFolderText(m_logs.path()).contains(u"Export dashboard excel error: "_qs), 2000);

        // The picker returns a name without an extension, and the file is then read as board.xlsx,
        // so the export has to append it.
        fileDialogs().saveFile = [this](const QString&) { return std::optional(m_dir.filePath(u"board"_qs)); };
        auto written = exportBoardToSpreadsheet(m_bench->context(), lineBoard(2), series);
        QTRY_VERIFY_WITH_TIMEOUT(written.isReady(), 2000);
        // The earlier error toast may still be visible, so the newest one, at the end of the list,
        // is checked.
        QCOMPARE(visibleToasts(m_bench->context()).last()->title(), u"Successfully"_qs);
        QCOMPARE(firstSheet(m_dir.filePath(u"board.xlsx"_qs)).text(u"C2"_qs), u"1"_qs);
    }

    // An export to a full or read-only disk, with the Vietnamese interface: the toast says what
    // happened to which file, in Vietnamese; the library's words are in the log only.
    void exportToAFailingDisk_data() {
        QTest::addColumn<testsupport::ScratchDisk::Kind>("disk");
        QTest::addColumn<QString>("message");  // %1: the file
        QTest::newRow("full") << testsupport::ScratchDisk::Kind::full << u"Không đủ dung lượng trống để ghi %1."_qs;
        QTest::newRow("read-only") << testsupport::ScratchDisk::Kind::readOnly << u"Thư mục chỉ cho phép đọc, không thể ghi %1."_qs;
    }
    void exportToAFailingDisk() {
        QFETCH(testsupport::ScratchDisk::Kind, disk);
        QFETCH(QString, message);
        testsupport::ScratchDisk scratch(disk);
        // Where such a disk cannot be set up, reason() explains why and the test is skipped
        // instead of failing.
        if (!scratch.reason().isEmpty()) QSKIP(qPrintable(scratch.reason()));
        // The language applies as long as this object lives, so it has to be kept in a named
        // variable until the toast has been checked.
        testsupport::ScopedLanguage vietnamese(KVLocalizations::Kind::Vi);
        const QString path = scratch.filePath(u"board.xlsx"_qs);
        fileDialogs().saveFile = [path](const QString&) { return std::optional(path); };
        QList<LiveValueRecord> records;
        // 3,000 rows give the writer a real amount of data to put on the disk.
        for (int i = 0; i < 3000; ++i) records << live(QDateTime(QDate(2026, 3, 1), QTime(0, 0)).addSecs(i), {{u"kWh"_qs, i * 1.5}});
        const QList<BoardExportSeries> series{{item("a", "Energy", "kWh"), std::nullopt, records}};
        auto failed = exportBoardToSpreadsheet(m_bench->context(), lineBoard(2), series);
        QTRY_VERIFY_WITH_TIMEOUT(failed.isReady(), 5000);
        // Released only once the export has finished; earlier, the write could still succeed.
        scratch.release();
        ToastBar* toast = visibleToasts(m_bench->context()).last();
        QCOMPARE(toast->kind(), MessageType::error);
        // The sentence may be split between title and content, so the two are joined before
        // comparing with the message that has the full path filled in.
        QCOMPARE(toast->title() + toast->content(), message.arg(path));
        const QString log = testsupport::logFolderText(m_logs.path());
        if (!scratch.processWide())  // else the log could not be written either
            QVERIFY2(log.contains(u"Export dashboard excel error: cannot write "_qs + path), qPrintable(log.right(500)));
    }
};

// The .moc file is included because a Q_OBJECT class defined in a source file needs its
// meta-object code compiled in that same file.
KORVANA_TEST(BoardExportTest)
#include "BoardExportTest.moc"
