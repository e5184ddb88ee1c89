/*
 * Turns mouse and wheel input on a chart's viewport into a visible time range and redraws the
 * lines for it. Without a zoom the range is computed afresh from the hooks and the clock;
 * zoomAround and panBy store a fixed one in m_zoom, hide the trackball, whose position would no
 * longer fit, and call redraw. redraw thins the lines, fits the value axis and sets the time axis,
 * in an order that spares the lines repeated updates. Layout changes and resizes also lead to
 * redraw, but deferred to the event loop, with the owner checked first.
 */
#include "charts/TimeChartInteraction.h"

#include "charts/ChartAxes.h"
#include "charts/SeriesThinning.h"
#include "charts/TimeRanges.h"

#include <QEvent>
#include <QGraphicsLineItem>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Whether two thinned lines are the same, gap marks (NaN values) included.
bool sameShown(const QList<QPointF>& a, const QList<QPointF>& b) {
    // NaN is unequal to itself, so without the extra test two lines with the same gap marks would
    // count as different.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const QPointF& p, const QPointF& q) {
        return p.x() == q.x() && (p.y() == q.y() || (std::isnan(p.y()) && std::isnan(q.y())));
    });
}
}  // namespace

TimeChartInteraction::TimeChartInteraction(QWidget* owner, QChart* chart, QChartView* view, QDateTimeAxis* xAxis,
                                           QValueAxis* yAxis, const QPen& trackPen, Hooks hooks)
    : m_owner(owner), m_chart(chart), m_view(view), m_xAxis(xAxis), m_yAxis(yAxis), m_hooks(std::move(hooks)) {
    // As a child item of the chart, the line is deleted together with it.
    m_trackLine = new QGraphicsLineItem(m_chart);
    m_trackLine->setPen(trackPen);
    m_trackLine->setZValue(100);
    m_trackLine->hide();
    // The value ticks follow the plot's height and the chart's width: once the chart is laid out
    // anew, they are fitted again (after the layout, not inside it) when they would change.
    QObject::connect(m_chart, &QChart::plotAreaChanged, m_owner, [owner = QPointer<QWidget>(m_owner), this] {
        QTimer::singleShot(0, owner, [owner, this] {
            // m_fitted is empty until the first redraw. A redraw can itself change the plot area
            // through the width of the labels; comparing the ticks ends that cycle as soon as they
            // settle.
            if (owner && m_fitted && fittedValueTicks(m_fitted->first, m_fitted->second, *m_chart, m_yAxis->labelsFont()) != m_ticks)
                redraw();
        });
    });
}

std::pair<qint64, qint64> TimeChartInteraction::fullRange() const {
    const TimeWindow window = presetWindow(m_hooks.range());
    // The limits start crossed, so first <= last holds below only when some list had a point.
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    for (const QList<ChartPoint>* points : m_hooks.pointLists())
        if (!points->isEmpty()) {
            first = std::min(first, points->first().rawTime);
            last = std::max(last, points->last().rawTime);
        }
    const auto nowMs = [] { return timeRangeNow().toMSecsSinceEpoch(); };
    // A range without a start begins at the earliest point, or one hour before now when there are
    // no points. One without an end reaches to now, or to the last point if that is later.
    const qint64 start = window.start ? window.start->toMSecsSinceEpoch() : (first <= last ? first : nowMs() - 3'600'000);
    const qint64 end = window.end ? window.end->toMSecsSinceEpoch() : std::max(nowMs(), last);
    // Keeps the range at least 1 ms wide.
    return {start, std::max(end, start + 1)};
}

std::pair<qint64, qint64> TimeChartInteraction::visibleRange() const { return m_zoom ? *m_zoom : fullRange(); }

void TimeChartInteraction::setShiftPressed(bool pressed) {
    m_shiftPressed = pressed;
    // Releasing Shift ends the drag: pressing it again with the button still down does not resume
    // panning until the next mouse press.
    if (!pressed) m_dragFrom.reset();
}

int TimeChartInteraction::plotColumns() const {
    const int width = int(m_chart->plotArea().width());
    // Until the plot is laid out it has no width, and the view's width stands in for it.
    return std::max(width > 0 ? width : m_view->width(), 1);
}

void TimeChartInteraction::redraw() {
    const auto [from, to] = visibleRange();
    const int columns = thinningColumnsOf(plotColumns());
    const std::vector<ThinnedLineSeries*> lines = m_hooks.lines();
    std::vector<QList<QPointF>> thinned;
    thinned.reserve(lines.size());
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (ThinnedLineSeries* line : lines) {
        thinned.push_back(thinToColumns(line->points(), from, to, columns, true));
        for (const QPointF& p : std::as_const(thinned.back())) {
            // The edge points outside the range only carry the line to the border and must not
            // stretch the value axis. The thinned points suffice for the fit, as each column keeps
            // its lowest and highest value.
            if (p.x() < double(from) || p.x() > double(to) || std::isnan(p.y())) continue;
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
    }
    // Still crossed: no value is visible, so the axis gets 0 to 1.
    if (low > high) {
        low = 0;
        high = 1;
    }
    // Round ticks around what the visible lines hold, each label drawn whole beside the plot.
    const ValueTicks ticks = fittedValueTicks(low, high, *m_chart, m_yAxis->labelsFont());
    m_fitted = std::pair(low, high);
    m_ticks = ticks;
    // Every geometry update of a line strokes the whole line, and each axis change updates every
    // line: the lines change quietly and take one update each. They are empty while the value
    // axis moves, take their points, and are updated by the time axis when it moves, or else
    // told directly (all of them after a value axis move, else only those that changed).
    std::vector<QList<QPointF>> held;
    held.reserve(lines.size());
    for (ThinnedLineSeries* line : lines) {
        // Keeps the old points before the next call overwrites them, for the comparison below.
        held.push_back(line->shown());
        line->replaceShownQuietly({});
    }
    const auto yBefore = std::pair(m_yAxis->min(), m_yAxis->max());
    applyValueTicks(m_yAxis, ticks);
    const bool yMoved = std::pair(m_yAxis->min(), m_yAxis->max()) != yBefore;
    std::vector<ThinnedLineSeries*> changed;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Compared before the move, which gives thinned[i] away.
        if (!sameShown(thinned[i], held[i])) changed.push_back(lines[i]);
        lines[i]->replaceShownQuietly(std::move(thinned[i]));
    }
    const auto xBefore = std::pair(m_xAxis->min(), m_xAxis->max());
    m_xAxis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
    const bool xMoved = std::pair(m_xAxis->min(), m_xAxis->max()) != xBefore;
    // After a move of the value axis the chart has drawn every line empty, so all need a refresh.
    // If neither axis moved, as when a closed range gets new points, only the changed lines do.
    if (!xMoved)
        for (ThinnedLineSeries* line : yMoved ? lines : changed) line->refresh();
    m_hooks.redrawn();
}

// Scales both sides of timeMs, so it keeps its place in the plot: 0 to 1000 around 400 with factor
// 0.8 becomes 80 to 880, with 400 still at 40 percent. The full range bounds the result.
void TimeChartInteraction::zoomAround(qint64 timeMs, double factor) {
    const auto [from, to] = visibleRange();
    const auto [fullFrom, fullTo] = fullRange();
    const qint64 newFrom = std::max(timeMs - qint64(double(timeMs - from) * factor), fullFrom);
    const qint64 newTo = std::min(timeMs + qint64(double(to - timeMs) * factor), fullTo);
    if (newTo - newFrom < m_hooks.minimumZoomSpan(fullFrom, fullTo)) return;
    // Back at the full range the zoom is dropped, so the view follows that range again as it moves
    // on.
    if (newFrom <= fullFrom && newTo >= fullTo) m_zoom.reset();
    else m_zoom = std::pair(newFrom, newTo);
    hideTrackball();
    redraw();
}

void TimeChartInteraction::panBy(qint64 deltaMs) {
    const auto [from, to] = visibleRange();
    const auto [fullFrom, fullTo] = fullRange();
    const qint64 span = to - from;
    // Stops at the edges with the span kept: in a full range of 0 to 1000, moving 200 to 600 by
    // 700 gives 600 to 1000. The inner max keeps the bounds of clamp in order when the span is
    // wider than the full range.
    const qint64 newFrom = std::clamp(from + deltaMs, fullFrom, std::max(fullFrom, fullTo - span));
    m_zoom = std::pair(newFrom, newFrom + span);
    hideTrackball();
    redraw();
}

void TimeChartInteraction::hideTrackball() {
    m_trackLine->hide();
    if (m_tooltip) m_tooltip->deleteLater();
    m_tooltip = nullptr;
}

qsizetype TimeChartInteraction::nearestPointIndex(const QList<ChartPoint>& points, qint64 timeMs) {
    auto it = std::lower_bound(points.cbegin(), points.cend(), timeMs,
                               [](const ChartPoint& p, qint64 t) { return p.rawTime < t; });
    // lower_bound gives the first point at or after the time; past the end, the last point is
    // taken. With points at 100 and 200, time 140 gives index 0 and 160 gives index 1.
    if (it == points.cend() || (it != points.cbegin() && timeMs - (it - 1)->rawTime < it->rawTime - timeMs)) --it;
    return it - points.cbegin();
}

void TimeChartInteraction::showTrackball(qint64 atMs, const QList<ChartTooltipPair>& pairs,
                                         const ChartTooltipContent::Options& options) {
    // Only the x of the mapped point is used; the axis maximum just supplies some valid y.
    const QPointF top = m_chart->mapToPosition(QPointF(double(atMs), m_yAxis->max()));
    const QRectF plot = m_chart->plotArea();
    m_trackLine->setLine(top.x(), plot.top(), top.x(), plot.bottom());
    m_trackLine->setVisible(plot.left() <= top.x() && top.x() <= plot.right());
    m_tooltip = new ChartTooltipContent(pairs, options, m_view);
    // The size must be settled before the placement below reads width and height.
    m_tooltip->adjustSize();
    const QPoint at = m_view->mapFromScene(m_chart->mapToScene(QPointF(top.x(), plot.top())));
    int x = at.x() + 8;
    // Moves to the left of the line when the right side has no room: in a view 400 wide, a tooltip
    // of 150 at x 300 would end at 458, so it starts at 142.
    if (x + m_tooltip->width() > m_view->width()) x = at.x() - 8 - m_tooltip->width();
    // Inside the chart: a low card moves the tooltip up rather than cutting it at the bottom.
    const int lowest = std::max(0, m_view->height() - m_tooltip->height());
    m_tooltip->move(std::max(0, x), std::clamp(at.y(), 0, lowest));
    m_tooltip->show();
}

qint64 TimeChartInteraction::timeAtViewX(int x) const {
    const QPointF scene = m_view->mapToScene(QPoint(x, 0));
    // The y of the view point does not matter, since only the time is read from the result.
    return qint64(m_chart->mapToValue(m_chart->mapFromScene(scene)).x());
}

bool TimeChartInteraction::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        if (zoomEnabled()) m_dragFrom = timeAtViewX(mouse->position().toPoint().x());
        else if (m_hooks.hasData()) m_hooks.showTrackballAt(timeAtViewX(mouse->position().toPoint().x()));
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragFrom || !zoomEnabled()) break;
        const qint64 at = timeAtViewX(static_cast<QMouseEvent*>(event)->position().toPoint().x());
        // Keeps the grabbed time under the pointer: grabbed at 500 and now over 450, the range
        // moves by 50 and the pointer is over 500 again. So m_dragFrom stays unchanged during the
        // drag.
        panBy(*m_dragFrom - at);
        return true;
    }
    // The release is not consumed and goes on to the view.
    case QEvent::MouseButtonRelease: m_dragFrom.reset(); break;
    case QEvent::Resize:
        hideTrackball();
        // The plot has as many columns as pixels: thin again for the new width.
        QTimer::singleShot(0, m_owner, [owner = QPointer<QWidget>(m_owner), this] {
            if (owner) redraw();
        });
        break;
    case QEvent::Wheel: {
        if (!zoomEnabled()) break;
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int steps = wheel->angleDelta().y();
        if (steps == 0) break;
        // The factors are reciprocal, so one step in and one step out cancel, apart from rounding
        // and the range limits.
        zoomAround(timeAtViewX(wheel->position().toPoint().x()), steps > 0 ? 0.8 : 1.25);
        return true;
    }
    default: break;
    }
    return false;
}
