// What a trend card draws after an in-place update is what it draws when its lines are made
// afresh from the same series: the lines take their new points quietly and the chart updates
// each line once, through whichever axis moved or directly when neither did.

#include "shell/ui/AppTheme.h"
#include "boards/TimeRanges.h"
#include "trend/TrendChartCard.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestRegistry.h"
#include "tests/trend/TrendFixture.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QValueAxis>

#include <cmath>

namespace {
using testsupport::kMinuteMs;
using testsupport::minutePoint;
using testsupport::trendItem;
constexpr qsizetype kDay = 1440;

// A day of one-minute points of a series ending at endMs.
QList<ChartPoint> day(int series, qint64 endMs) {
    return testsupport::wavePoints(series, endMs - (kDay - 1) * kMinuteMs, 0, kDay);
}

struct Axes {
    qint64 from, to;
    double low, high;
};

Axes axesOf(const TrendChartCard& card) {
    const auto* x = qobject_cast<QDateTimeAxis*>(card.chartView()->chart()->axes(Qt::Horizontal).first());
    const auto* y = qobject_cast<QValueAxis*>(card.chartView()->chart()->axes(Qt::Vertical).first());
    return Axes{x->min().toMSecsSinceEpoch(), x->max().toMSecsSinceEpoch(), y->min(), y->max()};
}
}  // namespace

class TrendChartDrawTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void updateDrawsWhatAFreshChartDraws_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<bool>("timeAxisMoves");
        QTest::addColumn<bool>("valueAxisMoves");
        QTest::newRow("new points: the time axis moves") << "append" << false << true << false;
        QTest::newRow("new points with a new peak: both axes move") << "append peak" << false << true << true;
        QTest::newRow("zoomed, a new peak inside: the value axis moves") << "peak" << true << false << true;
        QTest::newRow("zoomed, a changed point inside: no axis moves") << "bump" << true << false << false;
    }
    void updateDrawsWhatAFreshChartDraws() {
        QFETCH(QString, change);
        QFETCH(bool, zoomed);
        QFETCH(bool, timeAxisMoves);
        QFETCH(bool, valueAxisMoves);
        ShellFixture fixture;  // no devices: the card's own loads find nothing to fetch
        const QDateTime now(QDate(2026, 6, 30), QTime(12, 0));
        ScopedTimeRangeClock clock(now);
        const qint64 nowMs = now.toMSecsSinceEpoch();

        TrendChartCard card(testsupport::trendNodeOf(QStringLiteral("Two lines"), 2));
        card.resize(900, 420);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QTRY_VERIFY_WITH_TIMEOUT(card.loadsFinished() >= 1 && !card.isBusy(), 10000);
        QList<TrendSeries> before{TrendSeries{trendItem(0), day(0, nowMs)}, TrendSeries{trendItem(1), day(1, nowMs)}};
        card.showSeries(before);
        const qint64 centre = nowMs - 12 * 3'600'000;
        if (zoomed) card.zoomAround(centre, 0.5);
        const Axes axesBefore = axesOf(card);
        card.grab();

        QList<ChartPoint> changed = before[0].points;
        if (change.startsWith(QStringLiteral("append")))
            for (int i = 1; i <= 10; ++i)
                changed.append(minutePoint(nowMs + i * kMinuteMs, change == QStringLiteral("append peak") && i == 5 ? 500 : 10));
        // In the middle of the zoomed window, where the wave crosses zero: a value far above its
        // neighbours (the highest of all for a peak, under the wave's crest for a bump).
        const qsizetype inside = kDay / 2;
        if (change == QStringLiteral("peak")) changed[inside] = minutePoint(changed[inside].rawTime, 500);
        if (change == QStringLiteral("bump")) changed[inside] = minutePoint(changed[inside].rawTime, 30);
        card.updateSeriesPoints({{0, changed}});
        const Axes axesAfter = axesOf(card);
        QCOMPARE(axesAfter.from != axesBefore.from || axesAfter.to != axesBefore.to, timeAxisMoves);
        QCOMPARE(axesAfter.low != axesBefore.low || axesAfter.high != axesBefore.high, valueAxisMoves);
        const QImage updated = card.grab().toImage();

        // The same series drawn on lines made afresh, at the same zoom.
        card.showSeries(card.series());
        QCOMPARE(axesOf(card).from, axesAfter.from);
        QCOMPARE(axesOf(card).low, axesAfter.low);
        const QImage fresh = card.grab().toImage();
        QCOMPARE(updated.size(), fresh.size());
        QVERIFY2(updated == fresh, "the updated chart differs from a chart drawn afresh");

        // And the update changed what is drawn.
        card.showSeries(before);
        if (zoomed) QCOMPARE(axesOf(card).from, axesBefore.from);
        QVERIFY(card.grab().toImage() != updated);
    }
};

KORVANA_TEST(TrendChartDrawTest)
#include "TrendChartDrawTest.moc"
