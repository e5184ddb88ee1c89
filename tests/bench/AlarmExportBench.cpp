// The alarm export of 50,000 alarms in 20 rule groups (10 range and 10 usage-limit rules,
// interleaved): sheets built against the configuration (levels, devices, rounding) and written,
// with the peak memory of the process (limit 2000 ms). The baseline writes the same cells
// without the alarm layer: the numbers and dates as they stand, in one plain sheet per group.

#include "alarms/AlarmExport.h"
#include "tests/alarms/AlarmFixture.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace alarmfixture;

class AlarmExportBench : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Deals the alarms evenly over the 20 rules, times building and writing the sheets as two
    // phases, then writes the same cells again as the baseline.
    void fiftyThousandAlarmsInTwentyGroups() {
        Json rules = Json::array();
        for (int g = 0; g < 10; ++g) {
            const std::string r = "r" + std::to_string(g), u = "u" + std::to_string(g);
            rules.push_back(rangeRule(r.c_str(), band(0, 100 + g), band(10, 90), nullptr, band(20, 80), 1, "V", 2));
            rules.push_back(usageRule(u.c_str(), "Daily 08:00-17:00", 100, 50, 20, 10, 1, "kWh", 1));
        }
        ShellFixture fixture(meterConfig(Json::array({alarmPage("p1", "Plant", rules)})));
        useDefaultAppConfig();

        constexpr int kAlarms = 50'000;
        const qint64 start = 1'760'000'000'000;
        QList<ActiveAlarm> alarms;
        alarms.reserve(kAlarms);
        for (int i = 0; i < kAlarms; ++i) {
            // Alarms come in blocks of ten that switch between the two kinds: 0 to 9 go to r0 to
            // r9, 10 to 19 to u0 to u9, 20 to r0 again. Each rule ends up with 2,500.
            const int g = i % 10;
            const qint64 t = start - qint64(i) * 30'000;
            if ((i / 10) % 2 == 0) {
                const std::string r = "r" + std::to_string(g), id = "a" + std::to_string(i);
                // The value stays between -20 and 129.9, so it falls inside the rule's bands for
                // some alarms and beyond either end for others.
                alarms << rangeAlarm(r.c_str(), id.c_str(), double((i * 37) % 1500) / 10 - 20, t);
            } else {
                const std::string u = "u" + std::to_string(g), id = "b" + std::to_string(i);
                // The reading grows by i % 40 over 15 minutes: alarm 10 goes from 1002.5 to
                // 1012.5, a usage of 10.
                alarms << usageAlarm(u.c_str(), id.c_str(), t - 900'000, 1000 + i * 0.25, t, 1000 + i * 0.25 + (i % 40));
            }
        }
        QTemporaryDir dir;
        QElapsedTimer timer;
        timer.start();
        const QList<SpreadsheetSheet> sheets = buildAlarmSheets(alarms, KVLocalizations());
        // restart() returns the time so far and begins again from zero, so the write is timed
        // without the build.
        const qint64 buildMs = timer.restart();
        writeSpreadsheet(dir.filePath(QStringLiteral("alarms.xlsx")), sheets, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const qint64 writeMs = timer.restart();
        QCOMPARE(sheets.size(), 20);
        qsizetype rows = 0;
        // Two rows of each sheet hold no alarm: 2,500 alarms make 2,502 rows. A dropped or doubled
        // alarm would break the sum below.
        for (const SpreadsheetSheet& sheet : sheets) rows += sheet.rows.size() - 2;
        QCOMPARE(rows, qsizetype(kAlarms));

        // The copies leave out empty cells, so later cells of a row move left; only the amount of
        // data written matters here.
        QList<SpreadsheetSheet> plain;
        for (const SpreadsheetSheet& sheet : sheets) {
            SpreadsheetSheet copy;
            for (const SpreadsheetRow& row : sheet.rows) {
                SpreadsheetRow cells;
                for (const SpreadsheetCell& cell : row)
                    if (!std::holds_alternative<std::monostate>(cell)) cells << cell;
                copy.rows << cells;
            }
            plain << copy;
        }
        // Starts again so that making the copies does not count towards the baseline.
        timer.restart();
        writeSpreadsheet(dir.filePath(QStringLiteral("plain.xlsx")), plain, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const qint64 baselineMs = timer.elapsed();
        const qint64 total = buildMs + writeMs;
        qInfo().noquote() << QStringLiteral("%1 alarms in %2 sheets: build %3 ms, write %4 ms, together %5 ms (limit 2000 ms); "
                                            "baseline (plain sheets) %6 ms, ratio %7; peak memory %8 MiB")
                                 .arg(kAlarms).arg(sheets.size()).arg(buildMs).arg(writeMs).arg(total).arg(baselineMs)
                                 .arg(double(total) / double(std::max<qint64>(baselineMs, 1)), 0, 'f', 2)
                                 .arg(double(testsupport::peakMemoryKb()) / 1024, 0, 'f', 1);
        // Only the time decides the result; the baseline, the ratio and the memory are printed for
        // comparison.
        QVERIFY2(total <= 2000, qPrintable(QString::number(total)));
    }
};

KORVANA_TEST(AlarmExportBench)
#include "AlarmExportBench.moc"
