#pragma once
// The model layer between a long series and the chart: the chart never receives more points
// than its plot has pixel columns. The visible time range is cut into columns of four pixels;
// each column hands the chart its first, lowest, highest and last point, in time order, so the
// line keeps every peak and dip of the full series. Zooming and panning thin again from the
// full series.

#include "charts/ChartPoints.h"

#include <QList>
#include <QPointF>

class QLineSeries;

// The thinned points (x = epoch milliseconds, y = value) of the points between fromMs and toMs
// (ascending by time), with the nearest point outside each edge so the line reaches the edges.
// Points without a value are left out; with markGaps, a point of NaN value (at the time of the
// next thinned point) stands between two thinned points wherever a missing value lay between
// them, so the line can be cut there (valuedRuns).
QList<QPointF> thinToColumns(const QList<ChartPoint>& points, qint64 fromMs, qint64 toMs, int columns,
                             bool markGaps = false);

// The runs of valued points between missing values (NaN values): a line is drawn as one series
// per run, so a missing value leaves a gap instead of being drawn through. Beyond maxRuns, the
// remaining runs join the last one (drawn through), so a series missing every other value stays
// one line.
QList<QList<ChartPoint>> valuedRuns(const QList<ChartPoint>& points, int maxRuns);
QList<QList<QPointF>> valuedRuns(const QList<QPointF>& points, int maxRuns);
constexpr int kMaxLineRuns = 100;

// The thinning columns of a plot of that many pixel columns: four points a column and the two
// edge points stay within the pixel columns (at least one column).
int thinningColumnsOf(int pixelColumns);

// One line of a chart fed from a full series: keeps the points and hands the line series the
// thinned points of the visible range (TimeChartInteraction::redraw thins them). Where the
// thinned points mark a gap, the line is cut: each run of the visible range is drawn by a series
// of its own, the first being the one the line was made with and the others made alike (same
// pen, markers, name and axes) on the same chart when first needed (at most kMaxLineRuns).
class ThinnedLineSeries {
public:
    explicit ThinnedLineSeries(QLineSeries* series) : m_segments{series} {}

    QLineSeries* series() const { return m_segments.first(); }
    // Every series the line draws with, the first runs first; those beyond the runs shown are
    // empty.
    const QList<QLineSeries*>& segments() const { return m_segments; }
    const QList<ChartPoint>& points() const { return m_points; }
    // The thinned points last handed over, gap marks included.
    const QList<QPointF>& shown() const { return m_thinned; }
    // The points handed to the chart (gap marks left out).
    qsizetype shownCount() const { return m_shown; }

    // Replaces the full series (as after a diff: the points are the diff's resulting list).
    void setPoints(QList<ChartPoint> points) { m_points = std::move(points); }
    // Hands the line series already thinned points without telling the chart: the chart items
    // keep their geometry (a stroke of the whole line) until an axis change updates every line,
    // or until refresh().
    void replaceShownQuietly(QList<QPointF> thinned);
    // Tells the chart the line's points changed (after a quiet replace no axis change followed).
    void refresh();

private:
    QLineSeries* segment(qsizetype index);

    QList<QLineSeries*> m_segments;
    QList<ChartPoint> m_points;
    QList<QPointF> m_thinned;
    qsizetype m_shown = 0;
};
