// The report grids' arithmetic and the completeness of report parameters.

#include "core/app/Formatting.h"
#include "core/app/Localization.h"
#include "reports/ReportCells.h"
#include "reports/ReportParams.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

namespace {
const QString kWh = QStringLiteral("kWh");

// A record of one parameter, so a lookup of any other name in it finds nothing.
LiveValueRecord record(qint64 time, double value, const QString& param = kWh) {
    LiveValueRecord r;
    r.time = time;
    r.deviceId = 1;
    r.data.append({param, value});
    return r;
}

// A bucket of one hour, from 0 to 3,600,000 ms, with the readings exactly at its edges. A missing
// start or end leaves that edge without values, as when the device gave no answer there.
CostReportRow costRow(std::optional<double> start, std::optional<double> end, double price) {
    CostReportRow row{QDateTime::fromMSecsSinceEpoch(0), QDateTime::fromMSecsSinceEpoch(3'600'000), {}, {}, price};
    if (start) row.startValues = EdgeValues{{kWh, record(0, *start)}};
    if (end) row.endValues = EdgeValues{{kWh, record(3'600'000, *end)}};
    return row;
}

// The smallest configuration the report parameters can be checked against: one model with the
// registers kWh and V, and one device that uses both. Device 7 and parameter A, which the
// completeness cases ask for, are absent on purpose.
Json plant() {
    const Json reg = {{"param", "kWh"}, {"unit", "kWh"}, {"multiplier", nullptr}, {"address", "16"}, {"length", 2},
                      {"type", "holding"}, {"bufferType", "uint32BE"}, {"swap", nullptr}, {"min", nullptr},
                      {"max", nullptr}};
    Json voltage = reg;
    voltage["param"] = "V";
    const Json model = {{"id", "m1"}, {"isDefault", true}, {"protocol", "modbusTCP"}, {"name", "Meter"},
                        {"vendor", "Sample"}, {"type", "electricityMeter"}, {"isSwap", nullptr},
                        {"listRegisters", Json::array({reg, voltage})}, {"timeout", 3},
                        {"delayScanInterval", 100}, {"icon", nullptr}};
    // modelId has to match the id of the model above, as it is the link between the two.
    const Json device = {{"id", "d1"}, {"deviceId", 1}, {"name", "Feeder"}, {"address", 1}, {"modelId", "m1"},
                         {"isSwap", nullptr}, {"connectionType", "tcp"}, {"tcp", {{"port", 502}, {"ip", "127.0.0.1"}}},
                         {"serial", nullptr}, {"interval", 60}, {"params", {"kWh", "V"}}, {"timeout", nullptr},
                         {"delayScanInterval", nullptr}, {"icon", nullptr}};
    return Json{{"model", Json::array({model})}, {"device", Json::array({device})}};
}
}  // namespace

Q_DECLARE_METATYPE(std::optional<double>)

class ReportCellsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The column names and the "Total:" texts below are compared in English.
    void init() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    void shortDurations_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "";
        QTest::newRow("below a second") << qint64(999) << "";
        // A unit that is zero is left out, here the minutes between 2h and 5s.
        QTest::newRow("day, hours, seconds") << qint64((86400 + 7200 + 5) * 1000) << "1d 2h 5s";
        // The last 999 ms are cut off. Rounding them up would give 60 seconds and so a full hour.
        QTest::newRow("minutes") << qint64(59 * 60'000 + 59'999) << "59m 59s";
        // 40 days are 3,456,000,000 ms, more than a 32-bit int holds, so the first factor is
        // already a qint64. Days are the largest unit and do not turn into months.
        QTest::newRow("many days") << qint64(40) * 86'400'000 << "40d";
    }
    void shortDurations() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(formatDurationShort(ms), text);
    }

    // The amount is the rounded usage times the price as configured, then rounded; the total
    // adds the rounded amounts.
    void costAmounts_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("fd");
        QTest::addColumn<std::optional<double>>("usage");
        QTest::addColumn<std::optional<double>>("amount");
        // 10 times 0.15 is 1.5 and rounds to 2. Had the price been rounded to 0 digits as well, it
        // would be 0 and so would the amount.
        QTest::newRow("price below the display digits") << 0.0 << 10.0 << 0.15 << 0 << std::optional(10.0)
                                                       << std::optional(2.0);
        // 5.04 - 1 is 4.04, rounded to 4.0, and 4.0 times 2.02 is 8.08, shown as 8.1. Without
        // rounding the usage first, 4.04 times 2.02 is 8.1608 and would show 8.2.
        QTest::newRow("usage rounded first") << 1.0 << 5.04 << 2.02 << 1 << std::optional(4.0) << std::optional(8.1);
        // 12.25 times 1.5 is exactly 18.375, a tie in binary too, so this row pins that ties round
        // up.
        QTest::newRow("two digits") << 100.25 << 112.5 << 1.5 << 2 << std::optional(12.25) << std::optional(18.38);
    }
    void costAmounts() {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, price);
        QFETCH(int, fd);
        QFETCH(std::optional<double>, usage);
        QFETCH(std::optional<double>, amount);
        const QList<CostGridRow> rows = costGridRows({costRow(start, end, price)}, kWh, fd);
        QCOMPARE(rows[0].usage, usage);
        QCOMPARE(rows[0].amount, amount);
        // The price comes through as configured, even where the digits shown could not express it.
        QCOMPARE(rows[0].price, price);
    }

    void costTotalAddsRoundedAmountsOrShowsMissing() {
        const QList<CostGridRow> rows =
            costGridRows({costRow(0, 0.5, 1.01), costRow(0.5, 1.0, 1.01), costRow(1.0, 1.5, 1.01)}, kWh, 2);
        // Each amount 0.505 rounds to 0.51 (the exact binary product is above the tie or at it).
        QCOMPARE(costTotal(rows, 2), std::optional(roundToDigits(*rows[0].amount + *rows[1].amount + *rows[2].amount, 2)));
        // Only the first eight characters are compared, so the test covers the label and the
        // currency sign and not the number format.
        QCOMPARE(costTotalText(rows, Currency::usd, 2).left(8), QStringLiteral("Total: $"));

        // The second bucket has a start but no end. Its usage and amount stay empty and do not
        // become 0, which would look like an hour without consumption.
        const QList<CostGridRow> missing = costGridRows({costRow(0, 1, 2), costRow(1, std::nullopt, 2)}, kWh, 2);
        QCOMPARE(missing[1].toValue, std::optional<double>());
        QCOMPARE(missing[1].usage, std::optional<double>());
        QCOMPARE(missing[1].amount, std::optional<double>());
        QCOMPARE(missing[1].to, QDateTime::fromMSecsSinceEpoch(3'600'000));  // the bucket's end
        // One missing amount is enough to hide the total, though the first row has one. A sum of
        // the rest would pass for the full cost.
        QCOMPARE(costTotalText(missing, Currency::vnd, 2), QStringLiteral("Total: ..."));
        // With no value at either edge of any bucket, the parameter counts as having no data.
        QVERIFY(!costParamHasData({costRow(std::nullopt, std::nullopt, 1)}, kWh));
    }

    void usageRows() {
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(1'000'000);
        const QDateTime to = QDateTime::fromMSecsSinceEpoch(1'000'000 + 7'200'000);
        // The first row covers 7,200,000 ms, which is two hours, so a usage of 3 gives 1.5 per
        // hour. The second has one time at both ends, and the third has no reading at its start.
        const QList<UsageGridRow> rows = usageGridRows(
            {UsageReportRow{kWh, from, to, record(1'000'000, 10.0), record(1'000'000 + 7'200'000, 13.0)},
             UsageReportRow{kWh, from, to, record(5'000, 10.0), record(5'000, 12.0)},
             UsageReportRow{kWh, from, to, std::nullopt, record(8'200'000, 12.0)}},
            2);
        QCOMPARE(rows[0].usage, std::optional(3.0));
        QCOMPARE(rows[0].perHour, std::optional(1.5));
        // The same time at both ends: no duration, and no rate (never a non-finite number).
        QCOMPARE(rows[1].durationMs, qint64(0));
        QCOMPARE(formatDurationShort(rows[1].durationMs), QString());
        QCOMPARE(rows[1].perHour, std::optional<double>());
        // No answer at from: from is the query's, and nothing is computed from it.
        QCOMPARE(rows[2].fromTime, from);
        QCOMPARE(rows[2].fromValue, std::optional<double>());
        QCOMPARE(rows[2].usage, std::optional<double>());
        QCOMPARE(rows[2].perHour, std::optional<double>());
        // The index shown counts from 1, so the third row is 3.
        QCOMPARE(rows[2].index, 3);
    }

    void monitoringColumnNamesStayUnique() {
        // A parameter may be called "Time" like the fixed column. The line break in front keeps
        // the two names different while they look the same in the header.
        QCOMPARE(detailColumnNames({QStringLiteral("Time"), kWh}),
                 (QStringList{"Index", "Time", "\nTime", "kWh"}));
        // Here each parameter name is followed by Min, Avg or Max, which sets it apart from the
        // fixed columns.
        QCOMPARE(summaryColumnNames({kWh}), (QStringList{"Index", "Time", "kWh\nMin", "kWh\nAvg", "kWh\nMax"}));
        const QList<DetailGridRow> rows = detailGridRows({record(0, 12.345678)}, {kWh, QStringLiteral("V")}, 2);
        // The record has no V, so that cell is empty and keeps its place in the column order.
        QCOMPARE(rows[0].values, (QList<std::optional<double>>{12.35, std::nullopt}));
    }

    // complete tells whether the parameters make a valid configuration, and generate whether a
    // report can be made from them now. They differ in one row: without a range the configuration
    // is complete, but there is nothing to query.
    void completeness_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("generate");
        QTest::newRow("usage complete") << "usage" << "" << true << true;
        QTest::newRow("usage without range") << "usage" << "no range" << true << false;
        QTest::newRow("usage, running range") << "usage" << "running" << true << true;
        QTest::newRow("usage without accuracy") << "usage" << "no accuracy" << false << false;
        QTest::newRow("unknown device") << "usage" << "device 7" << false << false;
        QTest::newRow("parameter the device lacks") << "usage" << "param A" << false << false;
        QTest::newRow("no parameters") << "usage" << "no params" << false << false;
        // The range spans 40 days, and the custom range is made with a limit of 31.
        QTest::newRow("custom range too long") << "usage" << "long custom" << false << false;
        QTest::newRow("custom range without a start") << "usage" << "empty custom" << false << false;
        QTest::newRow("cost complete") << "cost" << "" << true << true;
        QTest::newRow("negative price") << "cost" << "price -1" << false << false;
        QTest::newRow("price not a number") << "cost" << "price nan" << false << false;
        QTest::newRow("no currency") << "cost" << "no currency" << false << false;
        QTest::newRow("monitoring complete") << "param" << "" << true << true;
        QTest::newRow("monitoring without type") << "param" << "no type" << false << false;
    }
    void completeness() {
        QFETCH(QString, kind);
        QFETCH(QString, change);
        QFETCH(bool, complete);
        QFETCH(bool, generate);
        ShellFixture fixture(plant());
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        // The clock and reportQueryOf get the same now, so today runs from 10 March 00:00 to noon
        // on whatever day the test is run.
        ScopedTimeRangeClock clock(now);
        ReportConfig config;
        if (kind == "usage") config = UsageReportConfig{1, 2, QStringList{kWh}, 3600};
        else if (kind == "cost")
            config = CostReportConfig{1, 2, QStringList{kWh}, Currency::usd, 0.5, QList<PriceExpression>{}, 3600};
        else config = MonitoringReportConfig{1, 2, QStringList{kWh, QStringLiteral("V")}, ReportDataType::details};
        auto p = ReportParams::fromConfig(config, configRepository->devicesWithParams(), false, false);
        // Each case starts from parameters that can generate, with yesterday as a range that is
        // already over. The lines below then apply the one change the data row names, so a false
        // result can come only from that.
        p->range = std::make_shared<PresetTimeRange>(AllFilterEnum::yesterday);
        if (change == "no range") p->range.reset();
        if (change == "running") p->range = std::make_shared<PresetTimeRange>(AllFilterEnum::today);
        if (change == "no accuracy") p->accuracy.reset();
        if (change == "device 7") p->deviceId = 7;
        if (change == "param A") p->params = {QStringLiteral("A")};
        if (change == "no params") p->params.clear();
        if (change == "long custom" || change == "empty custom") {
            // Without setFrom and setTo the range object exists but is empty, which differs from
            // "no range": here the parameters are not even complete.
            auto custom = std::make_shared<CustomTimeRange>(TimeMode::hour, 31 * kOneDayMs);
            if (change == "long custom") {
                custom->setFrom(now.addDays(-40));
                custom->setTo(now);
            }
            p->range = custom;
        }
        if (change == "price -1") p->price = -1;
        // Comparisons with NaN are false, so a test for a price below 0 alone would let it pass.
        // It therefore has a row of its own.
        if (change == "price nan") p->price = std::nan("");
        if (change == "no currency") p->currency.reset();
        if (change == "no type") p->dataType.reset();
        QCOMPARE(p->isComplete(*configRepository), complete);
        QCOMPARE(p->canGenerate(*configRepository), generate);
        const std::optional<ReportQuery> q = reportQueryOf(*p, *configRepository, now);
        // The query exists exactly when canGenerate says so, so a caller may rely on either.
        QCOMPARE(q.has_value(), generate);
        if (q && change == "running") {
            QCOMPARE(q->from, QDateTime(now.date(), QTime(0, 0)));
            QCOMPARE(q->to, now);  // a running range ends when Generate is pressed
        }
        // Unchanged parameters must give back the configuration they were made from, so setting a
        // range does not alter it. Changed rows are exempt from the comparison, but toConfig()
        // stands first and is called for them too, so it must also cope with incomplete
        // parameters.
        QVERIFY(p->toConfig() == config || !change.isEmpty());
    }
};

KORVANA_TEST(ReportCellsTest)
#include "ReportCellsTest.moc"
