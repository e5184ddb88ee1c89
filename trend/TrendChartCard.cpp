/*
 * Draws a board's parameters as thinned lines over a chosen time range and keeps them fresh while
 * at least one is live. selectRange starts a new generation with one loader per parameter, refresh
 * runs loadSeries, and that either rebuilds the lines through showSeries or hands changed points
 * to updateSeriesPoints. After suspending, refresh and loadSeries compare their generation with
 * m_generation, so a load overtaken by a newer selection drops its result. Zoom, pan and trackball
 * go through m_plot, which reads the card's state by hooks. The constructor must create plot,
 * legend, frame and timer before its first rebuildSeries and selectRange, which use them.
 */
#include "trend/TrendChartCard.h"

#include "boards/BoardCard.h"
#include "boards/BoardStyles.h"
#include "boards/ChartBoardParts.h"
#include "charts/ChartAxes.h"
#include "charts/ChartTooltipContent.h"
#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/app/NotificationCenter.h"
#include "core/model/AppConfig.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/service/ApiError.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Toast.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const QColor kAccent(54, 146, 84);
const QColor kDarkText(33, 33, 33);

Tr3Text emptyText() { return tr3(QStringLiteral("空"), QStringLiteral("Trống"), QStringLiteral("Empty")); }
LocalText liveText() { return LocalText(QStringLiteral("即時"), QStringLiteral("Trực tiếp"), QStringLiteral("Live")); }

// The stored number is read as ARGB with its alpha kept: 0xFF1565C0 gives an opaque red 21, green
// 101, blue 192. An item without a style, or with a style that has no colour, is drawn in the dark
// text colour.
QColor itemColor(const ParamItem& item) {
    if (item.style && item.style->color) return QColor::fromRgba(QRgb(*item.style->color));
    return kDarkText;
}

// Falls back to a fixed pattern while no app config is set, so labels and tooltips can be
// formatted before then.
QString dateTimePattern() {
    return appConfigHolder.isSet() ? appConfigHolder->dateTimeFormat() : QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

}  // namespace

QList<AllFilterEnum> TrendChartCard::rangeChoices() {
    return {AllFilterEnum::lastHour, AllFilterEnum::today, AllFilterEnum::last24h, AllFilterEnum::yesterday,
            AllFilterEnum::last3d};
}

TrendChartCard::TrendChartCard(std::shared_ptr<TrendItemNode> node, QWidget* parent)
    : QWidget(parent), m_node(std::move(node)) {
    setObjectName(QStringLiteral("trendChartCard"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->setBackgroundRoundness(0);
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    // The lines are mapped by a date-time axis that is not drawn; the time axis shown is a
    // category axis whose labels stand at the starts of whole units of the visible span.
    m_timeLabels = std::make_unique<TimeAxisLabels>(new QCategoryAxis(m_chart));
    m_xAxis = new QDateTimeAxis(m_chart);
    m_yAxis = new QValueAxis(m_chart);
    m_chart->addAxis(m_timeLabels->axis(), Qt::AlignBottom);
    m_chart->addAxis(m_xAxis, Qt::AlignBottom);
    m_chart->addAxis(m_yAxis, Qt::AlignLeft);
    // Hidden but still in use: the lines are attached to this axis, and its range is what
    // applyTimeLabels turns into the visible labels.
    m_xAxis->setVisible(false);
    // Label positions depend on both the visible span and the plot's size, so a change of either
    // one recomputes them.
    connect(m_xAxis, &QDateTimeAxis::rangeChanged, this, [this] { applyTimeLabels(); });
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { applyTimeLabels(); });
    m_chartView = new QChartView(m_chart);
    m_chartView->setObjectName(QStringLiteral("trendChartView"));
    m_chartView->setRenderHint(QPainter::Antialiasing, false);
    m_chartView->setMinimumHeight(160);
    // A graphics view receives its wheel and mouse events on the viewport, so the filter has to
    // sit there and not on the view itself.
    m_chartView->viewport()->installEventFilter(this);
    m_empty = new QLabel(m_chartView);
    m_empty->setObjectName(QStringLiteral("trendEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    // The label covers the whole chart view, so it must let the mouse through to the chart
    // beneath.
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyTextStyle(m_empty, appThemeOf(this).darkBodyStyle());
    TimeChartInteraction::Hooks hooks;
    hooks.range = [this] { return m_range; };
    // Hands out pointers into m_series, which are valid only until that list is replaced or
    // changed; they must not be kept across a rebuild.
    hooks.pointLists = [this] {
        std::vector<const QList<ChartPoint>*> lists;
        for (const TrendSeries& s : std::as_const(m_series)) lists.push_back(&s.points);
        return lists;
    };
    hooks.lines = [this] {
        std::vector<ThinnedLineSeries*> lines;
        for (auto& [id, controller] : m_controllers) lines.push_back(controller.get());
        return lines;
    };
    hooks.hasData = [this] { return hasPlottableSeries(); };
    hooks.showTrackballAt = [this](qint64 timeMs) { showTrackballAt(timeMs); };
    hooks.redrawn = [this] { updateEmptyState(); };
    // Zooms reach down to one second.
    hooks.minimumZoomSpan = [](qint64, qint64) { return qint64(1000); };
    m_plot = std::make_unique<TimeChartInteraction>(this, m_chart, m_chartView, m_xAxis, m_yAxis, QPen(kAccent, 1),
                                                    std::move(hooks));
    column->addWidget(m_chartView, 1);
    m_legend = std::make_unique<ChartLegend>(QStringLiteral("trend"), true);
    column->addWidget(m_legend->scrollArea());
    legendGivesWay(body, m_chartView, *m_legend);

    // The board card frame: the title, the live switch, the range selector and the busy state.
    BoardCardSettings settings;
    settings.stripColour = boardStripColour(boardValid());
    settings.title = LocalText(m_node->content.board.name);
    // The enum's integer value serves as the option id; onOptionChanged casts it back. The label
    // lambda captures choice by value because it outlives the loop.
    for (AllFilterEnum choice : rangeChoices())
        settings.options.append({int(choice), LocalText([choice](const KVLocalizations& l) { return presetLabel(choice, l); })});
    settings.selected = int(m_range);
    settings.onOptionChanged = [this](int value) {
        // Choosing the current range again does not reload. selectRange sets m_range before it
        // calls setSelected, so a callback raised by that call would also compare equal and stop
        // here.
        if (AllFilterEnum(value) != m_range) selectRange(AllFilterEnum(value));
    };
    settings.toggleValue = isLive();
    settings.onToggle = [this](bool checked) { setLiveEnabled(checked); };
    settings.toggleLabel = liveText();
    m_card = new BoardCard(std::move(settings), body, this);
    frame->addWidget(m_card);
    m_title = m_card->titleLabel();
    m_liveSwitch = m_card->toggle();

    m_timer = new QTimer(this);
    // Single shot, because refresh arms it again after a load has ended. Timed loads therefore
    // don't overlap, and a slow load pushes the next one back.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(false, m_generation); });

    NotificationCenter::instance().addObserver(notifications::kShiftPress, this, QByteArrayLiteral("trendCardShift"),
                                               [this](QVariant payload) { setShiftPressed(payload.toBool()); });
    updateTitle();
    // There are no loaders yet, so this shows one empty line per parameter, with legend and empty
    // state, until the first load begun below delivers.
    rebuildSeries();
    selectRange(AllFilterEnum::last24h);
}

// The controllers wrap lines that belong to the chart, so they are cleared here, before the base
// class destructor deletes the child widgets.
TrendChartCard::~TrendChartCard() {
    ++m_generation;  // loads still running find their generation gone
    m_timer->stop();
    NotificationCenter::instance().removeObservers(this);
    m_controllers.clear();
    m_series.clear();
}

// One enabled parameter is enough to make the whole card live; a board without parameters is not
// live.
bool TrendChartCard::isLive() const {
    const auto& params = m_node->content.board.params;
    return std::any_of(params.cbegin(), params.cend(), [](const ParamItem& p) { return p.enabled; });
}

// A line needs two points to be visible, so a series with a single value counts as nothing to
// plot.
bool TrendChartCard::hasPlottableSeries() const {
    return std::any_of(m_series.cbegin(), m_series.cend(), [](const TrendSeries& s) { return s.points.size() >= 2; });
}

// Also false on a live card while a refresh is running, since refresh stops the timer first and
// starts it again at its end.
bool TrendChartCard::isTimerArmed() const { return m_timer->isActive(); }

qsizetype TrendChartCard::shownPointCount(const QString& itemId) const {
    const auto it = m_controllers.find(itemId);
    return it == m_controllers.end() ? 0 : it->second->shownCount();
}

// Raising the generation makes loads still under way give up at their next check. Calling this
// with the range already selected is a valid way to force a full reload, as setLiveEnabled does;
// the zoom is lost either way.
void TrendChartCard::selectRange(AllFilterEnum range) {
    m_range = range;
    m_card->setSelected(int(range));
    const quint64 generation = ++m_generation;
    m_plot->resetZoom();
    m_plot->hideTrackball();
    m_loaders.clear();
    const auto timeRange = std::make_shared<PresetTimeRange>(range);
    for (const ParamItem& item : m_node->content.board.params)
        m_loaders.append(std::make_shared<TrendSeriesLoader>(timeRange, item));
    // The task is dropped, not awaited: a QCoro task starts at once and runs on by itself, which
    // is why refresh guards against the card's deletion.
    refresh(true, generation);
}

// Runs one load and then arms the timer for the next. The generation is passed in so that a run
// can tell whether it still belongs to the current selection.
QCoro::Task<> TrendChartCard::refresh(bool first, quint64 generation) {
    QPointer<TrendChartCard> self(this);
    m_timer->stop();
    co_await loadSeries(first, generation);
    // self must be tested first, since m_generation may not be read once the card is deleted. An
    // overtaken run must not arm the timer, as the newer run does that.
    if (!self || generation != m_generation) co_return;
    // loadSeries catches load failures itself, so a live card tries again after an error too. The
    // interval is in seconds with a floor of one: 0 gives 1000 ms, 5 gives 5000 ms.
    if (isLive()) m_timer->start(int(std::max<qint64>(1, m_node->content.board.interval) * 1000));
}

// Loads the series one after another, then picks the cheaper way to show them: replacing the
// points of changed lines, or a full rebuild on a first load or when the set of drawable lines has
// changed.
QCoro::Task<> TrendChartCard::loadSeries(bool first, quint64 generation) {
    QPointer<TrendChartCard> self(this);
    const auto current = [&] { return self && generation == m_generation; };
    if (first) setBusy(true);
    // A copy, because selectRange may clear m_loaders while this coroutine is suspended; it keeps
    // both the iteration and the loaders valid.
    const QList<std::shared_ptr<TrendSeriesLoader>> loaders = m_loaders;
    struct Update {
        qsizetype series;
        QList<ChartPoint> existing;
        QList<ChartPoint> newList;
        QList<ChartPoint> result;
    };
    try {
        bool rebuild = first;
        QList<Update> updates;
        for (const auto& loader : loaders) {
            const std::optional<BoardHistory> fetched = co_await loader->load();
            // Leaves the busy state alone: the selection that overtook this load has set it for
            // its own first load and will clear it.
            if (!current()) co_return;
            // Once a rebuild is due there is nothing to compare, yet the loop goes on, because
            // rebuildSeries reads the points of every loader and each must be loaded first. A
            // fetch that brought no records leaves its line as it is.
            if (rebuild || !fetched || std::get<QList<LiveValueRecord>>(*fetched).isEmpty()) continue;
            const auto found = std::find_if(m_series.cbegin(), m_series.cend(),
                                            [&](const TrendSeries& s) { return s.item.id == loader->item().id; });
            // A parameter that has values but no line yet can't be updated in place.
            if (found == m_series.cend() || !m_controllers.count(loader->item().id)) {
                rebuild = true;
                continue;
            }
            const QList<ChartPoint>& existing = found->points;
            const QList<ChartPoint>& result = loader->points();
            // In-place updates are for series that stay on the same side of the two-point limit
            // used by hasPlottableSeries. Going from 1440 to 1441 points is an update; going from
            // 1 to 2 is a rebuild. Update holds its own copies of the lists, so they outlive the
            // suspensions that follow.
            if ((existing.size() >= 2) == (result.size() >= 2))
                updates.append(Update{found - m_series.cbegin(), existing,
                                      chartPointsOf(std::get<QList<LiveValueRecord>>(*fetched), loader->item()), result});
            else
                rebuild = true;
        }
        if (rebuild) {
            rebuildSeries();
        } else {
            QList<std::pair<qsizetype, QList<ChartPoint>>> changed;
            for (Update& update : updates) {
                const ChartPointDiff diff =
                    co_await diffChartPointsMaybeInBackground(update.existing, update.newList, update.result);
                if (!current()) co_return;
                // An empty diff means the shown points are already right. If no series changed,
                // updateSeriesPoints returns without redrawing.
                if (!diff.isEmpty()) changed.append({update.series, update.result});
            }
            updateSeriesPoints(std::move(changed));
        }
    } catch (...) {
        writeLog(QStringLiteral("trend load error: ") + failureText(std::current_exception()));
        // Shows whatever the loaders hold so far. This also ends the busy state through
        // showSeries, which a failed first load would otherwise leave on.
        if (current()) rebuildSeries();
    }
    // Failed loads count as finished too; loads that returned early because they were overtaken do
    // not.
    if (self) ++m_loadsFinished;
}

void TrendChartCard::rebuildSeries() {
    QList<TrendSeries> series;
    for (const auto& loader : m_loaders) series.append(TrendSeries{loader->item(), loader->points()});
    // Before the first selectRange there are no loaders, so the parameters themselves supply empty
    // series and the legend is complete from the start.
    if (m_loaders.isEmpty())
        for (const ParamItem& item : m_node->content.board.params) series.append(TrendSeries{item, {}});
    showSeries(std::move(series));
}

// Replaces the lines, legend and title and ends the busy state. Item ids must be unique within the
// list, since the controllers are keyed by them.
void TrendChartCard::showSeries(QList<TrendSeries> series) {
    m_series = std::move(series);
    // Must come before removeAllSeries, which deletes the lines the controllers point to.
    m_controllers.clear();
    m_chart->removeAllSeries();
    for (const TrendSeries& s : std::as_const(m_series)) {
        auto* line = new QLineSeries;
        line->setName(labelWithUnit(s.item));
        QPen pen(itemColor(s.item));
        pen.setWidthF(2);
        line->setPen(pen);
        line->setPointsVisible(false);
        // The chart takes ownership of the line here, and a series must be in a chart before axes
        // can be attached to it.
        m_chart->addSeries(line);
        line->attachAxis(m_xAxis);
        line->attachAxis(m_yAxis);
        auto controller = std::make_unique<ThinnedLineSeries>(line);
        controller->setPoints(s.points);
        m_controllers[s.item.id] = std::move(controller);
    }
    setBusy(false);
    m_plot->redraw();
    rebuildLegend();
    updateTitle();
}

// Swaps in new points while keeping lines, legend and title. Each index must refer to the current
// m_series and its item must have a controller, or at() throws; called from loadSeries, that ends
// in the catch block and a rebuild.
void TrendChartCard::updateSeriesPoints(QList<std::pair<qsizetype, QList<ChartPoint>>> updates) {
    if (updates.isEmpty()) return;
    for (auto& [index, points] : updates) {
        TrendSeries& series = m_series[index];
        series.points = std::move(points);
        m_controllers.at(series.item.id)->setPoints(series.points);
    }
    m_plot->redraw();
}

std::pair<qint64, qint64> TrendChartCard::visibleRange() const { return m_plot->visibleRange(); }

// Must run after m_series has changed: value labels, time labels and the empty text all follow
// from whether a series can be plotted.
void TrendChartCard::updateEmptyState() {
    const bool plottable = hasPlottableSeries();
    m_yAxis->setLabelsVisible(plottable);
    applyTimeLabels();
    m_empty->setText(emptyText().text());
    m_empty->setVisible(!plottable);
    m_empty->setGeometry(m_chartView->rect());
}

void TrendChartCard::rebuildLegend() {
    QList<ChartLegendEntry> entries;
    for (const TrendSeries& s : std::as_const(m_series))
        entries.append(ChartLegendEntry{s.item, labelWithUnit(s.item), itemColor(s.item), false});
    m_legend->setEntries(entries, 0, this);
}

QStringList TrendChartCard::legendTexts() const { return m_legend->texts(); }

void TrendChartCard::applyTimeLabels() {
    // Blank while nothing can be plotted.
    m_timeLabels->apply(m_xAxis->min().toMSecsSinceEpoch(), m_xAxis->max().toMSecsSinceEpoch(), *m_chart, dateTimePattern(),
                        IntervalType::auto_, hasPlottableSeries());
}

QList<qint64> TrendChartCard::timeLabelTimes() const { return m_timeLabels->times(); }

QStringList TrendChartCard::timeLabelTexts() const { return m_timeLabels->texts(); }

void TrendChartCard::updateTitle() {
    const bool valid = boardValid();
    m_title->setText(m_node->content.board.name);
    const AppTextStyle style = scaledBoardTextStyle(m_node->content.board, appThemeOf(this).darkHeadlineStyle());
    m_card->setTitleStyle(style.withColor(valid ? kAccent : kBoardDanger));
    m_card->setStripColour(boardStripColour(valid));
    // Without the blocker, setting the switch from code would look like a click and start another
    // setLiveEnabled.
    const QSignalBlocker blocker(m_liveSwitch);
    m_liveSwitch->setChecked(isLive());
}

void TrendChartCard::setBusy(bool busy) {
    m_busy = busy;
    m_card->setBusy(busy);
}

// With no repository to check against, the board counts as valid and keeps its normal colours.
bool TrendChartCard::boardValid() const {
    return !configRepository.isSet() || hasValidParam(*configRepository, m_node->content.board.params);
}

// Stores the switch for the board's parameters, then reloads from the node that comes back. m_node
// is replaced only after the store succeeded, so on failure it still holds the old state.
QCoro::Task<> TrendChartCard::setLiveEnabled(bool value) {
    QPointer<TrendChartCard> self(this);
    setBusy(true);
    try {
        // A local owner keeps the node alive while the call is suspended, even if the card is
        // deleted meanwhile.
        const std::shared_ptr<TrendItemNode> current = m_node;
        const std::shared_ptr<TrendItemNode> stored = co_await configRepository->setTrendParamsEnabled(current, value);
        if (!self) co_return;
        m_node = stored;
        updateTitle();
        // The loaders were built from the old node's items, so new ones are needed; the refresh
        // this starts then arms the timer if the card is now live.
        selectRange(m_range);  // a fresh first load: it owns the busy state from here on
        showSuccessToast(this);
        co_return;
    } catch (...) {
        writeLog(QStringLiteral("trend live switch error: ") + failureText(std::current_exception()));
    }
    if (!self) co_return;
    showFailureToast(this);
    // The user's click has already moved the switch; this puts it back to what the unchanged
    // m_node says.
    updateTitle();
    setBusy(false);
}

void TrendChartCard::setShiftPressed(bool pressed) { m_plot->setShiftPressed(pressed); }

// Gathers from each series the record nearest to timeMs, so the values in one tooltip may come
// from slightly different moments. The old trackball is hidden first, so none is left standing
// when no series has points.
void TrendChartCard::showTrackballAt(qint64 timeMs) {
    m_plot->hideTrackball();
    QList<ChartTooltipPair> pairs;
    for (const TrendSeries& s : m_series) {
        // An empty series has no nearest point, and at() needs a valid index.
        if (s.points.isEmpty()) continue;
        pairs.append(ChartTooltipPair{s.item, s.points.at(TimeChartInteraction::nearestPointIndex(s.points, timeMs)).record});
    }
    if (pairs.isEmpty()) return;
    ChartTooltipContent::Options options;
    options.kind = MonitorType::value;
    options.headerStyle = appThemeOf(this).darkLabelStyle();
    options.lineStyle = appThemeOf(this).darkBodyStyle();
    options.decimals = int(m_node->content.board.fractionDigits.value_or(2));
    options.dateTimePattern = dateTimePattern();
    m_plot->showTrackball(timeMs, pairs, options);
}

void TrendChartCard::zoomAround(qint64 timeMs, double factor) { m_plot->zoomAround(timeMs, factor); }

void TrendChartCard::panBy(qint64 deltaMs) { m_plot->panBy(deltaMs); }

bool TrendChartCard::eventFilter(QObject* watched, QEvent* event) {
    // The filter is installed in the constructor before m_plot exists, so events arriving in
    // between must pass through untouched.
    if (m_plot && watched == m_chartView->viewport()) {
        if (event->type() == QEvent::Resize) m_empty->setGeometry(m_chartView->rect());
        // True means the plot has consumed the event, and the chart view then doesn't see it.
        if (m_plot->viewportEvent(event)) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The empty text and the legend are set as plain strings, so they have to be filled in again when
// the language changes.
void TrendChartCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        m_empty->setText(emptyText().text());
        rebuildLegend();
    }
    QWidget::changeEvent(event);
}

void TrendChartCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_empty->setGeometry(m_chartView->rect());
}
