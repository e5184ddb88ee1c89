#pragma once
// The time axis of a line chart fed through the thinning model, shared by the dashboard's line
// boards and the trend cards: the full and the visible time range, Shift + wheel zoom and
// Shift + drag pan along the time axis, the redraw that thins every line for the plot's pixel
// columns and fits the value axis, and the trackball line with its tooltip. The owning view
// keeps its lines and says through the hooks what they hold.

#include "charts/ChartAxes.h"
#include "charts/ChartPoints.h"
#include "charts/ChartTooltipContent.h"
#include "core/model/Enums.h"

#include <QPen>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QChart;
class QChartView;
class QDateTimeAxis;
class QEvent;
class QGraphicsLineItem;
class QValueAxis;
class QWidget;
class ThinnedLineSeries;

class TimeChartInteraction {
public:
    struct Hooks {
        // The preset range the chart shows.
        std::function<AllFilterEnum()> range;
        // The full points of every line (ascending by time), for the full range.
        std::function<std::vector<const QList<ChartPoint>*>()> pointLists;
        // The thinned lines to redraw.
        std::function<std::vector<ThinnedLineSeries*>()> lines;
        // Whether any line has enough points to draw.
        std::function<bool()> hasData;
        // Shows the trackball at a time (a click there).
        std::function<void(qint64)> showTrackballAt;
        // Called after every redraw (the empty state follows the lines).
        std::function<void()> redrawn;
        // The narrowest span a zoom may reach within the full range.
        std::function<qint64(qint64 fullFrom, qint64 fullTo)> minimumZoomSpan;
    };

    // Adds the trackball line (hidden, drawn with trackPen) to the chart. owner outlives this
    // object and is the context of its deferred redraws.
    TimeChartInteraction(QWidget* owner, QChart* chart, QChartView* view, QDateTimeAxis* xAxis, QValueAxis* yAxis,
                         const QPen& trackPen, Hooks hooks);

    std::pair<qint64, qint64> fullRange() const;
    std::pair<qint64, qint64> visibleRange() const;
    void resetZoom() { m_zoom.reset(); }
    bool shiftPressed() const { return m_shiftPressed; }
    bool zoomEnabled() const { return m_hooks.hasData() && m_shiftPressed; }
    ChartTooltipContent* tooltip() const { return m_tooltip; }

    void setShiftPressed(bool pressed);
    void zoomAround(qint64 timeMs, double factor);
    void panBy(qint64 deltaMs);
    // Thins every line for the visible range and the plot's width and fits the value axis.
    void redraw();
    void hideTrackball();
    // Draws the trackball line at a time and a tooltip of the pairs beside it.
    void showTrackball(qint64 atMs, const QList<ChartTooltipPair>& pairs, const ChartTooltipContent::Options& options);
    qint64 timeAtViewX(int x) const;
    // Handles an event of the chart view's viewport (press, drag, release, resize, wheel);
    // true when the event is consumed.
    bool viewportEvent(QEvent* event);

    // The index of the point nearest to a time in a non-empty list ascending by time (the
    // earlier one on a tie).
    static qsizetype nearestPointIndex(const QList<ChartPoint>& points, qint64 timeMs);

private:
    int plotColumns() const;

    QWidget* m_owner;
    QChart* m_chart;
    QChartView* m_view;
    QDateTimeAxis* m_xAxis;
    QValueAxis* m_yAxis;
    QGraphicsLineItem* m_trackLine;
    Hooks m_hooks;
    bool m_shiftPressed = false;
    std::optional<std::pair<qint64, qint64>> m_zoom;
    std::optional<qint64> m_dragFrom;
    // What the value axis was last fitted to (the visible lines' least and greatest values) and
    // the ticks it got.
    std::optional<std::pair<double, double>> m_fitted;
    ValueTicks m_ticks;
    QPointer<ChartTooltipContent> m_tooltip;
};
