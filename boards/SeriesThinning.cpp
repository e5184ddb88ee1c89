/*
 * Reduces a long series to what a plot can show: two binary searches find the time range, one pass
 * cuts it into equal columns, and each column gives at most four points. The searches need the
 * points in ascending time. The chart's line then takes such a list with its signals blocked, and
 * a later call sends the signal.
 */
#include "boards/SeriesThinning.h"

#include <QSignalBlocker>
#include <QtCharts/QLineSeries>

#include <algorithm>
#include <array>
#include <cmath>

QList<QPointF> thinToColumns(const QList<ChartPoint>& points, qint64 fromMs, qint64 toMs, int columns) {
    QList<QPointF> out;
    if (points.isEmpty() || toMs < fromMs || columns <= 0) return out;
    const auto byTime = [](const ChartPoint& p, qint64 t) { return p.rawTime < t; };
    const auto lo = qsizetype(std::lower_bound(points.cbegin(), points.cend(), fromMs, byTime) - points.cbegin());
    const auto hi = qsizetype(std::lower_bound(points.cbegin() + lo, points.cend(), toMs + 1, byTime) - points.cbegin());
    out.reserve(4 * qsizetype(std::min<qint64>(columns, hi - lo)) + 2);

    const auto put = [&](qsizetype i) { out.append(QPointF(double(points[i].rawTime), points[i].value)); };
    for (qsizetype i = lo - 1; i >= 0; --i)  // the nearest valued point before the range
        if (!std::isnan(points[i].value)) {
            put(i);
            break;
        }

    // The 1 added keeps the last millisecond inside the last column: from 0 to 999 with 10 columns
    // the span is 1000, so time 999 falls in column 9, not 10.
    const double span = double(toMs - fromMs) + 1;
    qint64 column = -1;
    qsizetype first = -1, last = -1, low = -1, high = -1;
    const auto flush = [&] {
        if (first < 0) return;
        // Ascending indexes are time order; equal ones follow each other and are put once, so 5,
        // 5, 8, 8 gives two points.
        std::array<qsizetype, 4> picks{first, low, high, last};
        std::sort(picks.begin(), picks.end());
        for (size_t k = 0; k < picks.size(); ++k)
            if (k == 0 || picks[k] != picks[k - 1]) put(picks[k]);
    };
    for (qsizetype i = lo; i < hi; ++i) {
        const double v = points[i].value;
        if (std::isnan(v)) continue;
        const auto c = qint64(double(points[i].rawTime - fromMs) * columns / span);
        if (c != column) {
            flush();
            column = c;
            first = last = low = high = i;
            continue;
        }
        last = i;
        if (v < points[low].value) low = i;
        if (v > points[high].value) high = i;
    }
    flush();

    for (qsizetype i = hi; i < points.size(); ++i)  // the nearest valued point after the range
        if (!std::isnan(points[i].value)) {
            put(i);
            break;
        }
    return out;
}

// 800 pixel columns give 199 columns, so at most 798 points.
int thinningColumnsOf(int pixelColumns) { return std::max(1, (pixelColumns - 2) / 4); }

void ThinnedLineSeries::replaceShownQuietly(QList<QPointF> thinned) {
    m_shown = thinned.size();
    const QSignalBlocker blocker(m_series);
    m_series->replace(thinned);
}

void ThinnedLineSeries::refresh() { m_series->replace(m_series->points()); }
