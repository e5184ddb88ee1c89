#include "charts/ChartAxes.h"
#include "core/model/RecordBounds.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <limits>

// The value ticks and time-label patterns every chart shares.
class ChartAxesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Round steps covering the data, as many ticks as the view's height takes (labels 20 px
    // apart over the view less 56 px), the label digits following the step.
    void valueTicks_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("viewHeight");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("format");
        // A board a quarter of the page high: a plot of about 45 px.
        QTest::newRow("0-100 on a 45 px plot") << 0.0 << 100.0 << 101.0 << 0.0 << 100.0 << 3 << "%.0f";
        QTest::newRow("0-100 on a 100 px plot") << 0.0 << 100.0 << 156.0 << 0.0 << 100.0 << 6 << "%.0f";
        QTest::newRow("0-100 on a tiny plot") << 0.0 << 100.0 << 60.0 << 0.0 << 100.0 << 2 << "%.0f";
        QTest::newRow("0-60 in four") << 0.0 << 60.0 << 116.0 << 0.0 << 60.0 << 4 << "%.0f";
        QTest::newRow("0-60 in three") << 0.0 << 60.0 << 108.0 << 0.0 << 100.0 << 3 << "%.0f";
        QTest::newRow("-4.7 to 105.1 rounds out") << -4.7 << 105.1 << 256.0 << -20.0 << 120.0 << 8 << "%.0f";
        QTest::newRow("quarters") << 0.0 << 1.0 << 136.0 << 0.0 << 1.0 << 5 << "%.2f";
        QTest::newRow("tenths") << 0.12 << 0.57 << 156.0 << 0.1 << 0.6 << 6 << "%.1f";
        QTest::newRow("2.5 steps") << 0.0 << 9.0 << 136.0 << 0.0 << 10.0 << 5 << "%.1f";
        QTest::newRow("negative") << -3.7 << 12.2 << 156.0 << -5.0 << 15.0 << 5 << "%.0f";
        QTest::newRow("one value") << 5.0 << 5.0 << 136.0 << 4.5 << 5.5 << 5 << "%.2f";
        QTest::newRow("zero alone") << 0.0 << 0.0 << 136.0 << 0.0 << 1.0 << 5 << "%.2f";
        QTest::newRow("large readings") << 1234567.0 << 1299999.0 << 156.0 << 1220000.0 << 1300000.0 << 5 << "%.0f";
        QTest::newRow("beyond 15 digits: %g") << 0.0 << 3e15 << 136.0 << 0.0 << 3e15 << 4 << "%.1g";
    }
    void valueTicks() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, viewHeight);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, count);
        QFETCH(QString, format);
        const ValueTicks ticks = niceValueTicks(low, high, valueTickCapacity(viewHeight));
        QCOMPARE(ticks.min, min);
        QCOMPARE(ticks.max, max);
        QCOMPARE(ticks.count, count);
        QCOMPARE(ticks.labelFormat, format);
        // The ticks are one step apart, and the step is 1, 2, 2.5 or 5 times a power of ten.
        QVERIFY(qFuzzyCompare(ticks.min + (ticks.count - 1) * ticks.step, ticks.max));
        const double mantissa = ticks.step / std::pow(10.0, std::floor(std::log10(ticks.step)));
        QVERIFY2(qFuzzyCompare(mantissa, 1) || qFuzzyCompare(mantissa, 2) || qFuzzyCompare(mantissa, 2.5) ||
                     qFuzzyCompare(mantissa, 5),
                 qPrintable(QString::number(ticks.step)));
    }

    // Whatever the readings, the axis gets finite bounds around them and at most the ticks that
    // fit, without any overflow on the way.
    void extremeValues_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        const double most = std::numeric_limits<double>::max();
        QTest::newRow("1.7e308") << 0.0 << 1.7e308;
        QTest::newRow("both extremes") << -most << most;
        QTest::newRow("the largest alone") << most << most;
        QTest::newRow("the smallest step") << 1.0 << std::nextafter(1.0, 2.0);
        QTest::newRow("denormals") << 0.0 << std::numeric_limits<double>::denorm_min();
        QTest::newRow("not a number") << std::nan("") << 1.0;
        QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << 0.0;
    }
    void extremeValues() {
        QFETCH(double, low);
        QFETCH(double, high);
        const int capacity = valueTickCapacity(300);
        const ValueTicks ticks = niceValueTicks(low, high, capacity);
        QVERIFY(std::isfinite(ticks.min) && std::isfinite(ticks.max) && std::isfinite(ticks.step));
        QVERIFY(ticks.min < ticks.max);
        QVERIFY(ticks.count >= 2 && ticks.count <= capacity);
        if (std::isfinite(low) && std::isfinite(high)) QVERIFY(ticks.min <= low && ticks.max >= high);
        // A label never runs to hundreds of digits.
        const QString label = QString::asprintf(qPrintable(ticks.labelFormat), ticks.max);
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
        QTest::newRow("days on a month pattern") << "MM/yyyy" << IntervalType::days << "dd/MM/yyyy";
        QTest::newRow("minutes on a month pattern") << "MM/yyyy" << IntervalType::minutes << "dd/MM/yyyy HH:mm";
        QTest::newRow("a full pattern stays") << "yyyy-MM-dd HH:mm:ss" << IntervalType::seconds << "yyyy-MM-dd HH:mm:ss";
        QTest::newRow("coarser units take it as it is") << "HH:mm" << IntervalType::months << "HH:mm";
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
        QTest::newRow("the whole 64-bit span") << least << most;
        QTest::newRow("before 1970 to now") << least << qint64(1'750'000'000'000);
        QTest::newRow("now to the end") << qint64(1'750'000'000'000) << most;
        QTest::newRow("both past the end") << most - 10 << most;
    }
    void extremeTimeSpans() {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        for (IntervalType type : {IntervalType::auto_, IntervalType::hours, IntervalType::years}) {
            const QList<qint64> times = timeAxisLabelTimes(from, to, type, 600, 60);
            QVERIFY(times.size() <= 10'000);
            for (qint64 t : times) QVERIFY(isRecordTimeInBounds(t) && t >= from && t <= to);
        }
    }
};

KORVANA_TEST(ChartAxesTest)
#include "ChartAxesTest.moc"
