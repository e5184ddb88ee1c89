#pragma once
// The model layer between a long series and the chart: the chart never receives more points
// than its plot has pixel columns. For each column of the visible time range it gets the first,
// lowest, highest and last point of the column, in time order, which draws the same line as
// the full series at that width. Zooming and panning thin again from the full series.

#include "boards/ChartPoints.h"

#include <QList>
#include <QPointF>

class QLineSeries;

// The thinned points (x = epoch milliseconds, y = value) of the points between fromMs and toMs
// (ascending by time), with the nearest point outside each edge so the line reaches the edges.
// Points without a value are left out.
QList<QPointF> thinToColumns(const QList<ChartPoint>& points, qint64 fromMs, qint64 toMs, int columns);

// One line of a chart fed from a full series: keeps the points and hands the line series the
// thinned points of the visible range, with one replace() per change.
class ThinnedLineSeries {
public:
    explicit ThinnedLineSeries(QLineSeries* series) : m_series(series) {}

    QLineSeries* series() const { return m_series; }
    const QList<ChartPoint>& points() const { return m_points; }
    qsizetype shownCount() const { return m_shown; }

    // Replaces the full series (as after a diff: the points are the diff's resulting list).
    void setPoints(QList<ChartPoint> points) { m_points = std::move(points); }
    // Thins the full series for the visible range and replaces the line's points.
    void show(qint64 fromMs, qint64 toMs, int columns);

private:
    QLineSeries* m_series;
    QList<ChartPoint> m_points;
    qsizetype m_shown = 0;
};
