#pragma once
// The model layer between a long series and the chart: the chart never receives more points
// than its plot has pixel columns. The visible time range is cut into columns of four pixels;
// each column hands the chart its first, lowest, highest and last point, in time order, so the
// line keeps every peak and dip of the full series. Zooming and panning thin again from the
// full series.

#include "boards/ChartPoints.h"

#include <QList>
#include <QPointF>

class QLineSeries;

// The thinned points (x = epoch milliseconds, y = value) of the points between fromMs and toMs
// (ascending by time), with the nearest point outside each edge so the line reaches the edges.
// Points without a value are left out.
QList<QPointF> thinToColumns(const QList<ChartPoint>& points, qint64 fromMs, qint64 toMs, int columns);

// The thinning columns of a plot of that many pixel columns: four points a column and the two
// edge points stay within the pixel columns (at least one column).
int thinningColumnsOf(int pixelColumns);

// One line of a chart fed from a full series: keeps the points and hands the line series the
// thinned points of the visible range (TimeChartInteraction::redraw thins them).
class ThinnedLineSeries {
public:
    explicit ThinnedLineSeries(QLineSeries* series) : m_series(series) {}

    QLineSeries* series() const { return m_series; }
    const QList<ChartPoint>& points() const { return m_points; }
    qsizetype shownCount() const { return m_shown; }

    // Replaces the full series (as after a diff: the points are the diff's resulting list).
    void setPoints(QList<ChartPoint> points) { m_points = std::move(points); }
    // Hands the line series already thinned points without telling the chart: the chart item
    // keeps its geometry (a stroke of the whole line) until an axis change updates every line,
    // or until refresh().
    void replaceShownQuietly(QList<QPointF> thinned);
    // Tells the chart the line's points changed (after a quiet replace no axis change followed).
    void refresh();

private:
    QLineSeries* m_series;
    QList<ChartPoint> m_points;
    qsizetype m_shown = 0;
};
