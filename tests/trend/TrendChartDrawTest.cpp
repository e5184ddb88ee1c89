// What a trend card draws after an in-place update is what it draws when its lines are made
// afresh from the same series: the lines take their new points quietly and the chart updates
// each line once, through whichever axis moved or directly when neither did.

#include "charts/TimeRanges.h"
#include "shell/ui/AppTheme.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestRegistry.h"
#include "tests/trend/TrendFixture.h"
#include "trend/TrendChartCard.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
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

// A point of a series whose record lacks the value.
ChartPoint missingPoint(qint64 timeMs) {
    LiveValueRecord r;
    r.time = timeMs;
    r.deviceId = 1;
    return ChartPoint{r, timeMs, std::nan("")};
}

QList<QLineSeries*> linesOf(const TrendChartCard& card) {
    QList<QLineSeries*> lines;
    for (QAbstractSeries* s : card.chartView()->chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(s)) lines.append(line);
    return lines;
}

// Whether any pixel of the column of the chart view at a time has the colour, between the top
// and the bottom of the plot.
bool columnHasColour(const TrendChartCard& card, const QImage& view, qint64 timeMs, QRgb colour) {
    QChart* chart = card.chartView()->chart();
    const QRectF plot = chart->plotArea();
    const QPointF at = chart->mapToPosition(QPointF(double(timeMs), 0), linesOf(card).first());
    const QPoint top = card.chartView()->mapFromScene(chart->mapToScene(QPointF(at.x(), plot.top()))) +
                       card.chartView()->viewport()->pos();
    for (int y = top.y(); y < top.y() + int(plot.height()); ++y)
        if (view.pixel(top.x(), y) == colour) return true;
    return false;
}

Axes axesOf(const TrendChartCard& card) {
    // The lines are mapped by the date-time axis (the drawn time axis only carries labels).
    const QDateTimeAxis* x = nullptr;
    for (QAbstractAxis* axis : card.chartView()->chart()->axes(Qt::Horizontal))
        if (auto* dates = qobject_cast<QDateTimeAxis*>(axis)) x = dates;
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

    // Where values are missing the line is cut, also after a live update added points past a
    // gap and after a zoom thinned the line again; each line still gets no more points than
    // the plot has pixel columns.
    void aMissingValueLeavesAGapInTheLine_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("shown") << "shown";
        QTest::newRow("points appended past a gap") << "appended";
        QTest::newRow("zoomed in") << "zoomed";
    }
    void aMissingValueLeavesAGapInTheLine() {
        QFETCH(QString, change);
        ShellFixture fixture;
        const QDateTime now(QDate(2026, 6, 30), QTime(12, 0));
        ScopedTimeRangeClock clock(now);
        const qint64 nowMs = now.toMSecsSinceEpoch();

        TrendChartCard card(testsupport::trendNodeOf(QStringLiteral("One line"), 1));
        card.resize(900, 420);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QTRY_VERIFY_WITH_TIMEOUT(card.loadsFinished() >= 1 && !card.isBusy(), 10000);

        // A day of minutes with an hour missing: in the middle, or at the end before ten new
        // minutes come in.
        QList<ChartPoint> points = day(0, change == u"appended" ? nowMs - 10 * kMinuteMs : nowMs);
        const qsizetype holeFrom = change == u"appended" ? points.size() - 60 : 700;
        for (qsizetype i = holeFrom; i < holeFrom + 60; ++i) points[i] = missingPoint(points[i].rawTime);
        const qint64 holeStart = points[holeFrom].rawTime;
        const qint64 holeEnd = points[holeFrom + 59].rawTime;
        card.showSeries({TrendSeries{trendItem(0), points}});
        if (change == u"appended") {
            for (int i = 1; i <= 10; ++i) points.append(minutePoint(points.last().rawTime + kMinuteMs, 20));
            card.updateSeriesPoints({{0, points}});
            QCOMPARE(card.series().first().points.size(), kDay + 10);
        }
        if (change == u"zoomed") card.zoomAround((holeStart + holeEnd) / 2, 0.2);
        const auto [from, to] = card.visibleRange();
        QVERIFY(from < holeStart - 5 * kMinuteMs && holeEnd + 5 * kMinuteMs < to);

        // No drawn segment crosses the hour; points on both sides of it are drawn.
        bool before = false, after = false;
        qsizetype drawn = 0;
        for (QLineSeries* line : linesOf(card)) {
            const QList<QPointF> shown = line->points();
            drawn += shown.size();
            for (qsizetype i = 0; i < shown.size(); ++i) {
                QVERIFY(!std::isnan(shown[i].y()));
                before = before || shown[i].x() < double(holeStart);
                after = after || shown[i].x() > double(holeEnd);
                if (i > 0)
                    QVERIFY2(!(shown[i - 1].x() < double(holeStart) && shown[i].x() > double(holeEnd)),
                             "a segment is drawn across the missing values");
            }
        }
        QVERIFY(before && after);
        QCOMPARE(card.shownPointCount(QStringLiteral("s0")), drawn);
        QVERIFY(drawn <= card.chartView()->width());

        // And on the screen: the line's colour in the plot beside the hour, not within it.
        const QImage view = card.chartView()->grab().toImage();
        const QRgb colour = QColor::fromRgba(QRgb(*trendItem(0).style->color)).rgb();
        QVERIFY(columnHasColour(card, view, holeStart - 5 * kMinuteMs, colour));
        QVERIFY(columnHasColour(card, view, holeEnd + 5 * kMinuteMs, colour));
        QVERIFY2(!columnHasColour(card, view, (holeStart + holeEnd) / 2, colour), "the line is drawn through the gap");
    }
};

KORVANA_TEST(TrendChartDrawTest)
#include "TrendChartDrawTest.moc"
