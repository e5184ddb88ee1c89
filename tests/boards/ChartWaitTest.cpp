// The waits of chart boards before they load again are spread: each is drawn within a tenth of
// its period either way and evenly, so boards opened together drift apart (their replies do not
// come in one wave) while each still refreshes at its period on average.
#include "boards/ChartBoardParts.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <algorithm>

class ChartWaitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void waitsSpreadEvenlyAroundThePeriod_data() {
        QTest::addColumn<int>("period");
        QTest::newRow("after a load") << kChartRefreshMs;
        QTest::newRow("after a failure") << kChartRetryMs;
    }
    void waitsSpreadEvenlyAroundThePeriod() {
        QFETCH(int, period);
        constexpr int kDraws = 20'000;
        const int tenth = period / 10;
        int lowest = period, highest = period;
        double sum = 0;
        int below = 0, above = 0;
        for (int i = 0; i < kDraws; ++i) {
            const int wait = chartWaitMs(period);
            lowest = std::min(lowest, wait);
            highest = std::max(highest, wait);
            sum += wait;
            below += wait < period - tenth / 2;
            above += wait > period + tenth / 2;
        }
        // Within a tenth either way, and reaching near both ends.
        QVERIFY2(lowest >= period - tenth && lowest < period - tenth * 9 / 10, qPrintable(QString::number(lowest)));
        QVERIFY2(highest <= period + tenth && highest > period + tenth * 9 / 10, qPrintable(QString::number(highest)));
        // The period on average (the mean of 20,000 even draws strays about 0.04 % of it).
        QVERIFY2(std::abs(sum / kDraws - period) < period * 0.002, qPrintable(QString::number(sum / kDraws)));
        // Evenly: a quarter of the draws in each outer half of the spread (about ±300).
        QVERIFY2(std::abs(below - kDraws / 4) < 600 && std::abs(above - kDraws / 4) < 600,
                 qPrintable(QStringLiteral("%1 below, %2 above").arg(below).arg(above)));
    }
};

KORVANA_TEST(ChartWaitTest)
#include "ChartWaitTest.moc"
