/*
 * Reduces a long series to the points a plot can show and cuts the result into gap-free runs for
 * drawing. thinToColumns finds the visible part by binary search, so its points must ascend by
 * time, and it marks missing values with NaN points. ThinnedLineSeries::replaceShownQuietly splits
 * such a list with valuedRuns and spreads the runs over line series that segment makes on demand.
 * It blocks their signals meanwhile, so the chart takes up the new points through a later axis
 * change or refresh.
 */
#include "charts/SeriesThinning.h"

#include <QSignalBlocker>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

namespace {
constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

bool missing(const ChartPoint& point) { return std::isnan(point.value); }
bool missing(const QPointF& point) { return std::isnan(point.y()); }

template <typename Point>
QList<QList<Point>> runsOf(const QList<Point>& points, int maxRuns) {
    const auto valued = [](const Point& p) { return !missing(p); };
    // Most lines miss no value: the line is one run, sharing the points.
    if (std::all_of(points.cbegin(), points.cend(), valued))
        return points.isEmpty() ? QList<QList<Point>>() : QList<QList<Point>>{points};
    QList<QList<Point>> runs;
    const int limit = std::max(1, maxRuns);
    auto at = points.cbegin();
    while (at != points.cend()) {
        const auto begin = std::find_if(at, points.cend(), valued);
        if (begin == points.cend()) break;
        const auto end = std::find_if(begin, points.cend(), [](const Point& p) { return missing(p); });
        // With maxRuns 2, the values 1, NaN, 2, NaN, 3 give the runs {1} and {2, 3}: one run is
        // stored when the second begins, so the second takes all that is left.
        if (runs.size() + 1 == limit) {
            // The last run takes every valued point left, drawn through the gaps.
            QList<Point> rest;
            rest.reserve(std::count_if(begin, points.cend(), valued));
            std::copy_if(begin, points.cend(), std::back_inserter(rest), valued);
            runs.append(std::move(rest));
            break;
        }
        runs.append(QList<Point>(begin, end));
        at = end;
    }
    return runs;
}
}  // namespace

QList<QList<ChartPoint>> valuedRuns(const QList<ChartPoint>& points, int maxRuns) { return runsOf(points, maxRuns); }

QList<QList<QPointF>> valuedRuns(const QList<QPointF>& points, int maxRuns) { return runsOf(points, maxRuns); }

QList<QPointF> thinToColumns(const QList<ChartPoint>& points, qint64 fromMs, qint64 toMs, int columns, bool markGaps) {
    QList<QPointF> out;
    if (points.isEmpty() || toMs < fromMs || columns <= 0) return out;
    const auto byTime = [](const ChartPoint& p, qint64 t) { return p.rawTime < t; };
    const auto lo = qsizetype(std::lower_bound(points.cbegin(), points.cend(), fromMs, byTime) - points.cbegin());
    // toMs + 1 keeps a point exactly at toMs inside the half-open index range [lo, hi).
    const auto hi = qsizetype(std::lower_bound(points.cbegin() + lo, points.cend(), toMs + 1, byTime) - points.cbegin());
    out.reserve(4 * qsizetype(std::min<qint64>(columns, hi - lo)) + 2);

    // Each point put carries the count of missing values before it (counted from lo, negative
    // before lo): where two points put one after the other differ in it, a gap lies between.
    bool anyPut = false;
    qsizetype lastGaps = 0;
    const auto put = [&](qsizetype i, qsizetype gaps) {
        if (markGaps && anyPut && gaps != lastGaps) out.append(QPointF(double(points[i].rawTime), kGap));
        anyPut = true;
        lastGaps = gaps;
        out.append(QPointF(double(points[i].rawTime), points[i].value));
    };
    for (qsizetype i = lo - 1; i >= 0; --i)  // the nearest valued point before the range
        if (!missing(points[i])) {
            // With lo = 5, point 4 missing and point 3 valued, the count is -1. It differs from
            // the 0 of a valued point at lo, so put marks a gap between them.
            put(i, i - (lo - 1));
            break;
        }

    // The added 1 keeps toMs itself in the last column: from 0 to 99 with 10 columns, time 99
    // gives 99 * 10 / 100, column 9, not 10.
    const double span = double(toMs - fromMs) + 1;
    qint64 column = -1;
    qsizetype gaps = 0;  // missing values met so far in the range
    struct Pick {
        qsizetype index = -1, gaps = 0;
    };
    Pick first, last, low, high;
    // Puts out the finished column in time order, an index picked more than once just once: a
    // column with a single point has four equal picks and yields one point. Without a valued point
    // in the range, first.index is still -1 and nothing is put.
    const auto flush = [&] {
        if (first.index < 0) return;
        std::array<Pick, 4> picks{first, low, high, last};
        std::sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) { return a.index < b.index; });
        for (size_t k = 0; k < picks.size(); ++k)
            if (k == 0 || picks[k].index != picks[k - 1].index) put(picks[k].index, picks[k].gaps);
    };
    for (qsizetype i = lo; i < hi; ++i) {
        const double v = points[i].value;
        if (std::isnan(v)) {
            ++gaps;
            continue;
        }
        const Pick here{i, gaps};
        const auto c = qint64(double(points[i].rawTime - fromMs) * columns / span);
        // Times ascend, so a column that was left does not come back and can be put out at once.
        if (c != column) {
            flush();
            column = c;
            first = last = low = high = here;
            continue;
        }
        last = here;
        // Strict comparisons keep the earliest of equal extremes.
        if (v < points[low.index].value) low = here;
        if (v > points[high.index].value) high = here;
    }
    // No further point follows to close the last column, so it is put out here.
    flush();

    for (qsizetype i = hi; i < points.size(); ++i)  // the nearest valued point after the range
        if (!missing(points[i])) {
            put(i, gaps + (i - hi));
            break;
        }
    return out;
}

// 802 pixels give 200 columns, and 4 * 200 + 2 is 802 points again. Below 6 pixels the division
// gives 0, which is raised to 1.
int thinningColumnsOf(int pixelColumns) { return std::max(1, (pixelColumns - 2) / 4); }

QLineSeries* ThinnedLineSeries::segment(qsizetype index) {
    while (m_segments.size() <= index) {
        QLineSeries* model = m_segments.first();
        auto* made = new QLineSeries;
        made->setName(model->name());
        made->setPen(model->pen());
        made->setPointsVisible(model->pointsVisible());
        made->setMarkerSize(model->markerSize());
        // An axis can be attached only once the series is in the chart, hence addSeries first.
        if (QChart* chart = model->chart()) {
            chart->addSeries(made);
            for (QAbstractAxis* axis : model->attachedAxes()) made->attachAxis(axis);
        }
        m_segments.append(made);
    }
    return m_segments.at(index);
}

void ThinnedLineSeries::replaceShownQuietly(QList<QPointF> thinned) {
    QList<QList<QPointF>> runs;
    if (std::any_of(thinned.cbegin(), thinned.cend(), [](const QPointF& p) { return missing(p); }))
        runs = valuedRuns(thinned, kMaxLineRuns);
    else if (!thinned.isEmpty())
        runs.append(thinned);  // one run: handed over as it is, without a copy
    m_thinned = std::move(thinned);
    m_shown = 0;
    // Runs to the larger of both counts: missing series are made, and series left over from a
    // longer list are emptied so that old runs vanish.
    for (qsizetype i = 0; i < std::max(runs.size(), m_segments.size()); ++i) {
        QLineSeries* line = segment(i);
        if (i >= runs.size() && line->count() == 0) continue;
        const QSignalBlocker blocker(line);
        if (i < runs.size()) {
            m_shown += runs[i].size();
            line->replace(runs[i]);
        } else {
            line->replace(QList<QPointF>());
        }
    }
}

void ThinnedLineSeries::refresh() {
    // Sets the same points again, this time with signals unblocked, which makes the chart update
    // the line.
    for (QLineSeries* line : std::as_const(m_segments)) line->replace(line->points());
}
