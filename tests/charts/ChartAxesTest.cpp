/*
 * Calls the axis functions directly with plain numbers, so no chart or window is needed. Each
 * function ending in _data fills a table, and Qt Test runs the function of the same name without
 * that ending once for each row. Where the result can be worked out by hand the rows hold it
 * exactly; for narrow plots, extreme readings and extreme times the tests check properties that
 * must hold instead. The capacity functions limit how many labels fit, and the narrow plot test
 * holds the chosen time labels against that limit.
 */
#include "charts/ChartAxes.h"
#include "core/model/RecordBounds.h"
#include "tests/support/TestRegistry.h"

#include <QDateTime>
#include <QFont>
#include <QTest>

#include <cmath>
#include <limits>

// The value ticks and time-label patterns every chart shares.
class ChartAxesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Round steps covering the data with at most the ticks given, the label digits following
    // the step.
    void valueTicks_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("maxTicks");
        // From here on the columns are the expected result: the outer ticks, their number and the
        // printf format of the labels.
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("format");
        QTest::newRow("0-100 in three") << 0.0 << 100.0 << 3 << 0.0 << 100.0 << 3 << "%.0f";
        QTest::newRow("0-100 in six") << 0.0 << 100.0 << 6 << 0.0 << 100.0 << 6 << "%.0f";
        QTest::newRow("0-100 in two") << 0.0 << 100.0 << 2 << 0.0 << 100.0 << 2 << "%.0f";
        QTest::newRow("0-60 in four") << 0.0 << 60.0 << 4 << 0.0 << 60.0 << 4 << "%.0f";
        // A step of 20 or 25 would take four ticks to cover 60, so with three allowed the step
        // becomes 50 and the axis runs on to 100.
        QTest::newRow("0-60 in three") << 0.0 << 60.0 << 3 << 0.0 << 100.0 << 3 << "%.0f";
        // A step of 10 would need 13 ticks, from -10 to 110. A step of 20 gives -20 to 120, which
        // is eight.
        QTest::newRow("-4.7 to 105.1 rounds out") << -4.7 << 105.1 << 11 << -20.0 << 120.0 << 8 << "%.0f";
        QTest::newRow("quarters") << 0.0 << 1.0 << 5 << 0.0 << 1.0 << 5 << "%.2f";
        QTest::newRow("tenths") << 0.12 << 0.57 << 6 << 0.1 << 0.6 << 6 << "%.1f";
        // A step of 2 would take six ticks to reach 10. The step of 2.5 takes five, and its half
        // needs one decimal in the labels.
        QTest::newRow("2.5 steps") << 0.0 << 9.0 << 5 << 0.0 << 10.0 << 5 << "%.1f";
        QTest::newRow("negative") << -3.7 << 12.2 << 6 << -5.0 << 15.0 << 5 << "%.0f";
        // A single value has no range, so the axis is opened by 0.5 on each side, with steps of
        // 0.25. Zero alone, in the next row, gets 0 to 1 instead and so shows no negative ticks.
        QTest::newRow("one value") << 5.0 << 5.0 << 5 << 4.5 << 5.5 << 5 << "%.2f";
        QTest::newRow("zero alone") << 0.0 << 0.0 << 5 << 0.0 << 1.0 << 5 << "%.2f";
        QTest::newRow("large readings") << 1234567.0 << 1299999.0 << 6 << 1220000.0 << 1300000.0 << 5 << "%.0f";
        // The step is 1e15. The %g format writes the top label as 3e+15 instead of sixteen digits.
        QTest::newRow("beyond 15 digits: %g") << 0.0 << 3e15 << 5 << 0.0 << 3e15 << 4 << "%.1g";
    }
    void valueTicks() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, maxTicks);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, count);
        QFETCH(QString, format);
        const ValueTicks ticks = niceValueTicks(low, high, maxTicks);
        QCOMPARE(ticks.min, min);
        QCOMPARE(ticks.max, max);
        QCOMPARE(ticks.count, count);
        QCOMPARE(ticks.labelFormat, format);
        // The ticks are one step apart, and the step is 1, 2, 2.5 or 5 times a power of ten.
        QVERIFY(qFuzzyCompare(ticks.min + (ticks.count - 1) * ticks.step, ticks.max));
        // Dividing by the power of ten at or below the step leaves a number from 1 up to 10. The
        // floor also suits steps under 1: for 0.25 the logarithm is about -0.6, the floor -1, and
        // 0.25 / 0.1 gives 2.5.
        const double mantissa = ticks.step / std::pow(10.0, std::floor(std::log10(ticks.step)));
        QVERIFY2(qFuzzyCompare(mantissa, 1) || qFuzzyCompare(mantissa, 2) || qFuzzyCompare(mantissa, 2.5) ||
                     qFuzzyCompare(mantissa, 5),
                 qPrintable(QString::number(ticks.step)));
    }

    // The ticks a value axis takes: each label gets the axis' height over the count less 8 px,
    // and the ticks stand a label's height apart on the plot; never fewer than 2 nor more than 11.
    void valueTickCapacity_data() {
        QTest::addColumn<double>("axisHeight");
        QTest::addColumn<double>("plotHeight");
        QTest::addColumn<double>("labelHeight");
        QTest::addColumn<int>("capacity");
        // The smaller of two limits counts. The plot would take 200 / 18 + 1, cut to 12 ticks, but
        // the axis has room for only 4 labels.
        QTest::newRow("room decides") << 100.0 << 200.0 << 16.0 << 4;             // 100 / (16 + 9)
        QTest::newRow("spacing decides") << 400.0 << 50.0 << 16.0 << 3;           // 50 / 18 + 1
        QTest::newRow("just two") << 50.0 << 40.0 << 16.0 << 2;
        // Both limits fall below two here, 20 / 25 giving 0 and 10 / 18 + 1 giving 1, and the
        // result is raised to 2.
        QTest::newRow("too low: still two") << 20.0 << 10.0 << 16.0 << 2;
        QTest::newRow("tall: at most eleven") << 2000.0 << 1800.0 << 16.0 << 11;
        QTest::newRow("not laid out") << 0.0 << 0.0 << 16.0 << 2;
    }
    void valueTickCapacity() {
        QFETCH(double, axisHeight);
        QFETCH(double, plotHeight);
        QFETCH(double, labelHeight);
        // The leading :: is needed because this test function has the same name and would hide the
        // function under test.
        QTEST(::valueTickCapacity(axisHeight, plotHeight, labelHeight), "capacity");
    }

    // The time labels an axis holds whole: its width over one more than their count, less 8 px,
    // holds the widest.
    void timeLabelCapacity_data() {
        QTest::addColumn<double>("axisWidth");
        QTest::addColumn<double>("labelWidth");
        QTest::addColumn<int>("capacity");
        QTest::newRow("wide axis, short labels") << 800.0 << 35.0 << 17;   // 800 / 44 - 1
        QTest::newRow("long labels") << 800.0 << 130.0 << 4;               // 800 / 139 - 1
        // The edge case: 417 / 139 is exactly 3, less one is 2. Any narrower axis would hold only
        // one label.
        QTest::newRow("two just fit") << 3 * 139.0 << 130.0 << 2;
        // 100 / 139 is cut to 0, and less one would be negative, so the result stops at 0. Unlike
        // the value ticks there is no minimum of two.
        QTest::newRow("not one") << 100.0 << 130.0 << 0;
        QTest::newRow("not laid out") << 0.0 << 35.0 << 0;
    }
    void timeLabelCapacity() {
        QFETCH(double, axisWidth);
        QFETCH(double, labelWidth);
        QTEST(::timeLabelCapacity(axisWidth, labelWidth), "capacity");
    }

    // On a narrow or zoomed plot the time labels still number two at least, each within the
    // axis, and no more than the axis holds whole.
    void timeLabelsOnNarrowPlots_data() {
        QTest::addColumn<qint64>("span");
        QTest::addColumn<double>("plotWidth");
        QTest::addColumn<double>("leftRoom");
        QTest::addColumn<double>("axisWidth");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<IntervalType>("type");
        const qint64 hour = 3'600'000;
        // In every row the left room and the plot width add up to the axis width, so no room is
        // left on the right. A label near the end of the range would stick out and must not be
        // chosen.
        QTest::newRow("a day on a small board") << 24 * hour << 120.0 << 56.0 << 176.0 << "HH:mm" << IntervalType::hours;
        QTest::newRow("a zoom into 7.2 hours") << qint64(7.2 * hour) << 120.0 << 56.0 << 176.0 << "HH:mm" << IntervalType::hours;
        QTest::newRow("a zoom into 5 hours") << 5 * hour << 110.0 << 66.0 << 176.0 << "HH:mm" << IntervalType::hours;
        QTest::newRow("three days, dates and hours") << 72 * hour << 150.0 << 40.0 << 190.0 << "dd/MM HH:mm" << IntervalType::hours;
        QTest::newRow("a trend card, full pattern") << 24 * hour << 640.0 << 60.0 << 700.0 << "yyyy-MM-dd HH:mm:ss" << IntervalType::auto_;
    }
    void timeLabelsOnNarrowPlots() {
        QFETCH(qint64, span);
        QFETCH(double, plotWidth);
        QFETCH(double, leftRoom);
        QFETCH(double, axisWidth);
        QFETCH(QString, pattern);
        QFETCH(IntervalType, type);
        QFont font(QStringLiteral("Roboto"));
        font.setPixelSize(12);
        const double rightRoom = axisWidth - leftRoom - plotWidth;
        // Starts through a whole day, so that the labels' grid meets the range at many offsets.
        for (qint64 offset = 0; offset < 24 * 3'600'000; offset += 23 * 60'000) {
            // As 23 shares no factor with 60, the minutes of the starts keep changing: 0, 23, 46,
            // 9 and so on, 63 starts for each row.
            const qint64 from = QDateTime(QDate(2026, 12, 17), QTime(0, 0)).toMSecsSinceEpoch() + offset;
            const TimeAxisLabelTexts labels =
                timeAxisLabelTexts(from, from + span, plotWidth, leftRoom, rightRoom, axisWidth, pattern, type, font);
            QVERIFY2(labels.texts.size() >= 2, qPrintable(QStringLiteral("%1 labels from %2").arg(labels.texts.size()).arg(offset)));
            double widest = 0;
            for (qsizetype i = 0; i < labels.texts.size(); ++i) {
                const double width = axisLabelBox(font, labels.texts.at(i)).width();
                widest = std::max(widest, width);
                // Centred on its time, the label lies on the axis.
                const double x = leftRoom + plotWidth * double(labels.times.at(i) - from) / double(span);
                // Half a pixel is allowed for rounding. In the first row a label at the middle of
                // the range has x = 56 + 120 / 2 = 116, which leaves 60 px to the right end for
                // half its width.
                QVERIFY(x - width / 2 >= -0.5 && x + width / 2 <= axisWidth + 0.5);
            }
            // This has to wait for the loop, since the capacity depends on the widest label.
            // Together with the check for two labels it means that the texts chosen must be narrow
            // enough for at least two to fit.
            QVERIFY(labels.texts.size() <= ::timeLabelCapacity(axisWidth, widest));
        }
    }

    // Whatever the readings, the axis gets finite bounds around them and at most the ticks that
    // fit, without any overflow on the way.
    void extremeValues_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        const double most = std::numeric_limits<double>::max();
        QTest::newRow("1.7e308") << 0.0 << 1.7e308;
        // The difference of these two is beyond the largest double, so a plain high - low would be
        // infinite.
        QTest::newRow("both extremes") << -most << most;
        // At this size adding 0.5, as for a single small value, changes nothing, so the range has
        // to be opened in some other way and without passing the largest double.
        QTest::newRow("the largest alone") << most << most;
        QTest::newRow("the smallest step") << 1.0 << std::nextafter(1.0, 2.0);
        QTest::newRow("denormals") << 0.0 << std::numeric_limits<double>::denorm_min();
        QTest::newRow("not a number") << std::nan("") << 1.0;
        QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << 0.0;
    }
    void extremeValues() {
        QFETCH(double, low);
        QFETCH(double, high);
        // Eleven is the most that valueTickCapacity gives.
        const int capacity = 11;
        const ValueTicks ticks = niceValueTicks(low, high, capacity);
        QVERIFY(std::isfinite(ticks.min) && std::isfinite(ticks.max) && std::isfinite(ticks.step));
        QVERIFY(ticks.min < ticks.max);
        QVERIFY(ticks.count >= 2 && ticks.count <= capacity);
        // Only finite readings can be enclosed by finite bounds, and a comparison with NaN is
        // false whatever the bounds are.
        if (std::isfinite(low) && std::isfinite(high)) QVERIFY(ticks.min <= low && ticks.max >= high);
        // A label never runs to hundreds of digits.
        const QString label = QString::asprintf(qPrintable(ticks.labelFormat), ticks.max);
        // With %.0f a maximum of 1.7e308 would print 309 digits, so the format has to change for
        // such values.
        QVERIFY2(label.size() <= 24, qPrintable(label));
    }

    // A unit finer than the pattern shows gains the fields it needs.
    void patternForUnit_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<IntervalType>("unit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hours on an hour pattern") << "HH:mm" << IntervalType::hours << "HH:mm";
        QTest::newRow("seconds") << "HH:mm" << IntervalType::seconds << "HH:mm:ss";
        QTest::newRow("hours on a day pattern") << "dd/MM" << IntervalType::hours << "dd/MM HH:mm";
        QTest::newRow("weekday pattern") << "EEE dd/MM" << IntervalType::minutes << "EEE dd/MM HH:mm";
        // The day goes in front of the month, whereas hours and minutes are added at the end. The
        // next row needs both, as a minute without its day would be ambiguous.
        QTest::newRow("days on a month pattern") << "MM/yyyy" << IntervalType::days << "dd/MM/yyyy";
        QTest::newRow("minutes on a month pattern") << "MM/yyyy" << IntervalType::minutes << "dd/MM/yyyy HH:mm";
        QTest::newRow("a full pattern stays") << "yyyy-MM-dd HH:mm:ss" << IntervalType::seconds << "yyyy-MM-dd HH:mm:ss";
        QTest::newRow("coarser units take it as it is") << "HH:mm" << IntervalType::months << "HH:mm";
        // Quoted letters are literal text, so the h in 'hd' does not count as an hour field and
        // HH:mm is still added.
        QTest::newRow("a quoted letter is no field") << "dd/MM 'hd'" << IntervalType::hours << "dd/MM 'hd' HH:mm";
    }
    void patternForUnit() {
        QFETCH(QString, pattern);
        QFETCH(IntervalType, unit);
        QFETCH(QString, expected);
        QCOMPARE(timeAxisPatternFor(pattern, unit), expected);
    }

    // Times far outside the calendar (a corrupt record) give labels only within 1970-9999.
    void extremeTimeSpans_data() {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        const qint64 least = std::numeric_limits<qint64>::min(), most = std::numeric_limits<qint64>::max();
        // The length of this span does not fit in a signed 64-bit number, so to - from would
        // overflow.
        QTest::newRow("the whole 64-bit span") << least << most;
        QTest::newRow("before 1970 to now") << least << qint64(1'750'000'000'000);
        QTest::newRow("now to the end") << qint64(1'750'000'000'000) << most;
        // No time between these two lies within the calendar, so the list must come back empty.
        QTest::newRow("both past the end") << most - 10 << most;
    }
    void extremeTimeSpans() {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        for (IntervalType type : {IntervalType::auto_, IntervalType::hours, IntervalType::years}) {
            const QList<qint64> times = timeAxisLabelTimes(from, to, type, 600, 60);
            // The limit keeps the list small even for hours over the widest span. An empty list
            // passes, as the loop below then has nothing to check.
            QVERIFY(times.size() <= 10'000);
            for (qint64 t : times) QVERIFY(isRecordTimeInBounds(t) && t >= from && t <= to);
        }
    }
};

KORVANA_TEST(ChartAxesTest)
#include "ChartAxesTest.moc"
