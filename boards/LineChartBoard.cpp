/*
 * Draws one line per parameter item and keeps the lines fed from their loaders. Choosing a range
 * begins a new generation, makes the loaders if the configuration has a format for it, draws what
 * they hold and starts the load chain. In a round, prepareSeries splits the points into runs on a
 * worker and seriesLoaded puts them on the chart; results of an older generation are dropped. The
 * drawn lines in m_lines are shared with the zoom and trackball helper, which reads them through
 * hooks.
 */
#include "boards/LineChartBoard.h"

#include "boards/BoardCard.h"
#include "boards/BoardStyles.h"
#include "boards/ChartBoardParts.h"
#include "charts/ChartTooltipContent.h"
#include "charts/TimeRanges.h"
#include "charts/ValueHistory.h"
#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/app/Log.h"
#include "core/app/NotificationCenter.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "shell/ui/LocalTexts.h"

#include <QEvent>
#include <QFuture>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>
#include <limits>
#include <set>

std::optional<ChartFormat> lineChartFormatOf(AllFilterEnum preset, MonitorType monitorType, const QString& boardId) {
    return chartFormatOrLog([=] { return appConfigHolder->lineChartFormatFor(preset, monitorType); }, boardId,
                            enumName(preset));
}

QList<ChartPoint> boardChartPoints(const BoardHistory& records, MonitorType monitorType, const ParamItem& item) {
    QList<ChartPoint> points;
    std::visit(
        [&](const auto& list) {
            points.reserve(list.size());
            for (const auto& record : list) {
                ChartPoint point;
                point.rawTime = valueRecordMillis(record);
                // NaN keeps a point for a record without a value, so point i always belongs to
                // record i. showTrackballAt relies on this when it uses a point's index to find
                // the record.
                point.value = boardValueOf(record, monitorType, item).value_or(std::numeric_limits<double>::quiet_NaN());
                points.append(point);
            }
        },
        records);
    return points;
}

QList<int> LineBoardView::runCounts() const {
    QList<int> counts;
    for (const Line& line : m_lines) counts.append(int(line.runsShown));
    return counts;
}

LineBoardView::LineBoardView(LineBoard board, BoardViewCallbacks callbacks, QWidget* parent)
    : ChartBoardView(std::move(callbacks), parent), m_board(std::move(board)) {
    setObjectName(QStringLiteral("lineBoardView"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    // The lines are mapped by a date-time axis that is not drawn; the time axis shown is a
    // category axis whose labels stand at the starts of the format's interval units.
    m_timeLabels = std::make_unique<TimeAxisLabels>(new QCategoryAxis);
    const BoardChartParts parts = newBoardChart(m_timeLabels->axis(), QStringLiteral("lineBoard"), this);
    m_chart = parts.chart;
    m_chartView = parts.view;
    m_yAxis = parts.valueAxis;
    m_note = parts.note;
    m_xAxis = new QDateTimeAxis;
    m_chart->addAxis(m_xAxis, Qt::AlignBottom);
    m_xAxis->setVisible(false);
    // The labels are placed from the visible span and the chart's layout, so a change of either
    // places them again.
    connect(m_xAxis, &QDateTimeAxis::rangeChanged, this, [this] { applyTimeLabels(); });
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { applyTimeLabels(); });
    applyTextStyle(m_note, appThemeOf(this).darkBodyStyle());
    // The hooks read the view's members when called, so the helper sees new lines without being
    // told. The pointers they return lead into m_lines and must not be kept across a rebuild.
    TimeChartInteraction::Hooks hooks;
    hooks.range = [this] { return m_range; };
    hooks.pointLists = [this] {
        std::vector<const QList<ChartPoint>*> lists;
        for (const Line& line : m_lines) lists.push_back(&line.points);
        return lists;
    };
    // Spare series are handed over too, so that a redraw also empties what they drew in an earlier
    // round.
    hooks.lines = [this] {
        std::vector<ThinnedLineSeries*> lines;
        for (Line& line : m_lines)
            for (const auto& run : line.runs) lines.push_back(run.get());
        return lines;
    };
    hooks.hasData = [this] { return hasData(); };
    hooks.showTrackballAt = [this](qint64 timeMs) { showTrackballAt(timeMs); };
    hooks.redrawn = [this] { updateEmptyState(); };
    // Zooms reach down to 1 % of the range.
    hooks.minimumZoomSpan = [](qint64 fullFrom, qint64 fullTo) { return std::max<qint64>(1, (fullTo - fullFrom) / 100); };
    // Built only after the chart, the view and both axes exist, since it takes them all.
    m_plot = std::make_unique<TimeChartInteraction>(this, m_chart, m_chartView, m_xAxis, m_yAxis,
                                                    QPen(QColor(158, 158, 158), 0.75), std::move(hooks));
    column->addWidget(m_chartView, 1);

    m_legend = std::make_unique<ChartLegend>(QStringLiteral("lineBoard"));
    column->addWidget(m_legend->scrollArea());
    legendGivesWay(body, m_chartView, *m_legend);

    buildCard(m_board, body, chartRangeOptions(), int(m_range), [this](int value) { selectRange(AllFilterEnum(value)); });
    whenLanguageChanges(this, [this] {
        updateEmptyState();
        rebuildLegend();
    });
    NotificationCenter::instance().addObserver(notifications::kShiftPress, this, QByteArrayLiteral("lineBoardShift"),
                                               [this](QVariant payload) { setShiftPressed(payload.toBool()); });
    // Must stay last: it uses the card, the plot helper and the legend made above.
    selectRange(AllFilterEnum::today);
}

LineBoardView::~LineBoardView() {
    // The observer's callback captures this, so it has to be gone before the view is.
    NotificationCenter::instance().removeObservers(this);
    // Members are destroyed in reverse order of declaration, which would take m_plot before the
    // lines. Clearing here lets the series wrappers go while the helper still exists.
    m_lines.clear();
}

bool LineBoardView::hasData() const {
    return std::any_of(m_lines.cbegin(), m_lines.cend(), [](const Line& line) {
        // Counts records, not values: a single record makes no line, so at least one item needs
        // two or more.
        return std::visit([](const auto& list) { return list.size() > 1; }, line.records);
    });
}

bool LineBoardView::showsConfigurationError() const { return !m_format; }

void LineBoardView::selectRange(AllFilterEnum preset) {
    m_range = preset;
    card()->setSelected(int(preset));
    // Taken before the loaders are replaced. Rounds still running for the earlier range then carry
    // an outdated number, and prepareSeries drops their result.
    const quint64 generation = beginChoice();
    m_plot->resetZoom();
    m_plot->hideTrackball();
    m_format = lineChartFormatOf(preset, m_board.monitorType, m_board.id);
    m_loaders.clear();
    m_prepared.reset();
    if (m_format) {
        // One range object is shared by all the loaders of this choice, so the lines cover the
        // same span.
        const auto range = std::make_shared<PresetTimeRange>(preset);
        for (const ParamItem& item : std::as_const(m_board.params)) {
            auto loader = std::make_shared<ParamSeriesLoader>(range, m_format->mode, item);
            // The loader converts what it fetches to points on its worker, one tail at a time.
            loader->keepChartPoints([monitorType = m_board.monitorType, item](const BoardHistory& records) {
                // Uses the captured copies of the monitor type and the item, so the worker touches
                // no member of the view.
                return boardChartPoints(records, monitorType, item);
            });
            m_loaders.append(std::move(loader));
        }
    }
    // Without this call the lines of the earlier range would stay on the chart until the first
    // round of the new one ends.
    showLines(splitIntoRuns(loadedLines()));
    startChain(generation, m_format.has_value());
}

std::vector<LineBoardView::LineData> LineBoardView::loadedLines() const {
    std::vector<LineData> lines;
    lines.reserve(size_t(m_board.params.size()));
    for (qsizetype i = 0; i < m_board.params.size(); ++i) {
        LineData line;
        line.item = m_board.params.at(i);
        // Loader i belongs to item i because selectRange appends them in that order. Without a
        // format there are no loaders; the lines then stay empty but keep their items, so the
        // legend still names them.
        if (i < m_loaders.size()) {
            line.records = m_loaders.at(i)->records();
            line.points = m_loaders.at(i)->points();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Static and working on its own copy of the lines, so it can run on a worker while the view
// changes.
std::vector<LineBoardView::LineData> LineBoardView::splitIntoRuns(std::vector<LineData> lines) {
    for (LineData& line : lines) line.runs = valuedRuns(line.points, kMaxLineRuns);
    return lines;
}

QCoro::Task<> LineBoardView::prepareSeries(quint64 generation) {
    // Taken before the wait, because the view can be destroyed while the worker runs. Afterwards
    // self must be tested before any member is read.
    QPointer<LineBoardView> self(this);
    // Collected before the worker starts, so the loaders are not read from the other thread.
    std::vector<LineData> lines = loadedLines();
    QFuture<std::vector<LineData>> work = QtConcurrent::run(&LineBoardView::splitIntoRuns, std::move(lines));
    std::vector<LineData> prepared = co_await work;
    // A round of an older choice, or of a board that went, leaves nothing behind.
    if (!self || generation != currentGeneration()) co_return;
    m_prepared = PreparedLines{generation, std::move(prepared)};
}

void LineBoardView::seriesLoaded(bool) {
    // Takes the prepared lines out and leaves the member empty, so one preparation is drawn at
    // most once. If none fits the current generation, the runs are split right here instead.
    std::optional<PreparedLines> prepared = std::exchange(m_prepared, std::nullopt);
    // Every round prepares before it draws; what an older choice left is never drawn.
    showLines(prepared && prepared->generation == currentGeneration() ? std::move(prepared->lines)
                                                                      : splitIntoRuns(loadedLines()));
}

void LineBoardView::showLines(std::vector<LineData> lines) {
    // Compares the ids in order, so the same items in another order count as different lines. The
    // first call for a board with items finds m_lines empty and therefore goes through
    // rebuildSeries.
    const bool sameLines = lines.size() == m_lines.size() &&
                           std::equal(lines.cbegin(), lines.cend(), m_lines.cbegin(),
                                      [](const LineData& data, const Line& line) { return data.item.id == line.item.id; });
    if (!sameLines) {
        rebuildSeries(std::move(lines));
        return;
    }
    // The same lines: their series take the new runs in place, the chart keeps its objects.
    m_plot->hideTrackball();
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& line = m_lines[i];
        line.records = std::move(lines[i].records);
        line.points = std::move(lines[i].points);
        fillRuns(line, std::move(lines[i].runs));
    }
    // fillRuns only stores the points; the redraw brings them to the series, so it comes once
    // every line is filled.
    m_plot->redraw();
    rebuildLegend();
}

void LineBoardView::fillRuns(Line& line, QList<QList<ChartPoint>> runs) {
    // Makes only the series that are lacking. A line with 3 series that gets 5 runs makes two
    // more; if the next round brings 2 runs, none is made and the last three become spares.
    for (qsizetype r = qsizetype(line.runs.size()); r < runs.size(); ++r) {
        auto* series = new QLineSeries;
        if (line.runs.empty()) {
            // Without a marker configuration the markers stay hidden. Only a line's first series
            // reads the board's settings.
            const MarkerConfig markers = m_board.markerConfig.value_or(MarkerConfig{false, 8, 8, 2});
            QPen pen(chartSeriesColour(line.item, this));
            pen.setWidthF(2);
            series->setName(labelWithUnit(line.item));
            series->setPen(pen);
            series->setPointsVisible(markers.isVisible);
            series->setMarkerSize(std::max(markers.width, markers.height));
        } else {
            // Later runs copy the look of the first series, so that a line broken by gaps still
            // reads as one line.
            const QLineSeries* model = line.runs.front()->series();
            series->setName(model->name());
            series->setPen(model->pen());
            series->setPointsVisible(model->pointsVisible());
            series->setMarkerSize(model->markerSize());
        }
        // The chart takes ownership of the series. This has to come before attachAxis, which works
        // only for a series and an axis that are in the same chart.
        m_chart->addSeries(series);
        series->attachAxis(m_xAxis);
        series->attachAxis(m_yAxis);
        line.runs.push_back(std::make_unique<ThinnedLineSeries>(series));
    }
    line.runsShown = size_t(runs.size());
    // Spares keep no points: the next redraw hands their series nothing to draw.
    for (size_t r = 0; r < line.runs.size(); ++r)
        line.runs[r]->setPoints(r < line.runsShown ? std::move(runs[qsizetype(r)]) : QList<ChartPoint>());
}

void LineBoardView::rebuildSeries(std::vector<LineData> lines) {
    m_plot->hideTrackball();
    // This deletes the series objects that the wrappers in m_lines refer to, so the list is
    // cleared right after, before anything reads it again.
    m_chart->removeAllSeries();
    m_lines.clear();
    for (LineData& data : lines) {
        Line line;
        // The item must be in place before fillRuns, which takes the colour and the name of the
        // first series from it.
        line.item = std::move(data.item);
        line.records = std::move(data.records);
        line.points = std::move(data.points);
        fillRuns(line, std::move(data.runs));
        m_lines.push_back(std::move(line));
    }
    m_plot->redraw();
    rebuildLegend();
}

std::pair<qint64, qint64> LineBoardView::visibleRange() const { return m_plot->visibleRange(); }

void LineBoardView::updateEmptyState() {
    const bool data = hasData();
    m_yAxis->setLabelsVisible(data && m_format);
    applyTimeLabels();
    showChartNote(m_note, !m_format, data);
    // The note lies over the whole chart view, so it takes the view's rectangle; eventFilter does
    // the same on a resize.
    m_note->setGeometry(m_chartView->rect());
}

void LineBoardView::rebuildLegend() {
    QList<ChartLegendEntry> entries;
    for (const Line& line : m_lines)
        entries.append(ChartLegendEntry{line.item, labelWithUnit(line.item), chartSeriesColour(line.item, this), false});
    m_legend->setEntries(entries, 0, this);
}

QStringList LineBoardView::legendTexts() const { return m_legend->texts(); }

void LineBoardView::applyTimeLabels() {
    // Reads the axis rather than the preset, so the labels follow zooming and panning.
    const qint64 from = m_xAxis->min().toMSecsSinceEpoch(), to = m_xAxis->max().toMSecsSinceEpoch();
    // While there is nothing to show, the axis has no label texts.
    m_timeLabels->apply(from, to, *m_chart, m_format ? m_format->format : QString(),
                        m_format ? m_format->intervalType : IntervalType::auto_, m_format && hasData());
}

void LineBoardView::setShiftPressed(bool pressed) { m_plot->setShiftPressed(pressed); }

void LineBoardView::showTrackballAt(qint64 timeMs) {
    m_plot->hideTrackball();
    try {
        QList<ChartTooltipPair> pairs;
        qint64 shownAt = 0;
        for (const Line& line : m_lines) {
            const QList<ChartPoint>& points = line.points;
            if (points.isEmpty()) continue;
            // Each line picks its own nearest point. For a tap at 1400, a line with points at 1000
            // and 2000 gives 1000, while a line with a point at 1500 gives that one.
            const qsizetype index = TimeChartInteraction::nearestPointIndex(points, timeMs);
            // The time shown is that of the first line that adds a pair, even if the points of
            // later lines lie at slightly different times.
            if (pairs.isEmpty()) shownAt = points.at(index).rawTime;
            std::visit(
                [&](const auto& list) {
                    // The index comes from the points, so it is checked against the records before
                    // use; a line whose records are fewer is left out.
                    if (index < list.size()) pairs.append(ChartTooltipPair{line.item, ChartRecord(list.at(index))});
                },
                line.records);
        }
        if (pairs.isEmpty()) return;
        ChartTooltipContent::Options options;
        options.kind = m_board.monitorType;
        options.headerStyle = appThemeOf(this).darkLabelStyle();
        options.lineStyle = appThemeOf(this).darkBodyStyle();
        options.decimals = boardFractionDigits(m_board.fractionDigits);
        options.dateTimePattern = chartTooltipPattern();
        m_plot->showTrackball(shownAt, pairs, options);
    } catch (...) {
        m_plot->hideTrackball();  // nothing is shown when anything fails
    }
}

void LineBoardView::zoomAround(qint64 timeMs, double factor) { m_plot->zoomAround(timeMs, factor); }

void LineBoardView::panBy(qint64 deltaMs) { m_plot->panBy(deltaMs); }

bool LineBoardView::eventFilter(QObject* watched, QEvent* event) {
    // The test of m_plot comes first because events can arrive while the constructor has not made
    // it yet.
    if (m_plot && watched == m_chartView->viewport()) {
        // Does not return, so the plot helper still gets the resize event.
        if (event->type() == QEvent::Resize) m_note->setGeometry(m_chartView->rect());
        if (m_plot->viewportEvent(event)) return true;
    }
    return QWidget::eventFilter(watched, event);
}
