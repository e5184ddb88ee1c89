/*
 * Draws column charts on a shared row of time slots and runs the board that feeds them. A choice
 * picks a format, makes one loader per parameter (two when periods are compared) and starts the
 * base class's chain; a finished round comes back through seriesLoaded into rebuildSeries, which
 * hands the records to ColumnChart::setSeries. There m_times holds the slot times, m_recordAt maps
 * series and slot to a record, and m_first to m_last is the visible part that labels, value axis,
 * zoom and pan work from, so these must change together.
 */
#include "boards/ColumnChartBoard.h"

#include "boards/BoardCard.h"
#include "boards/BoardStyles.h"
#include "boards/ChartBoardParts.h"
#include "charts/ChartPoints.h"
#include "charts/TimeRanges.h"
#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/app/NotificationCenter.h"
#include "core/model/ConfigRepository.h"
#include "core/model/RecordBounds.h"
#include "core/model/ValueRecords.h"
#include "shell/ui/LocalTexts.h"

#include <QEasingCurve>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

namespace {
constexpr int kGrowInMs = 1500;
constexpr int kTooltipMs = 3000;
// The width counts in axis units, one per slot, and is shared by the columns of a slot: two series
// get 0.35 each, and 0.3 stays free between neighbouring groups.
constexpr qreal kColumnWidth = 0.7;

// Slots are filled in between records up to this many; past it only the records' times stand.
constexpr qsizetype kMostFilledSlots = 20'000;

// The start of the step after the one starting at t.
QDateTime nextStep(const QDateTime& t, TimeMode mode) {
    switch (mode) {
    // Months and days are added on the calendar, so a day step may last 23 or 25 hours where the
    // clocks change; the shorter steps add a fixed number of seconds.
    case TimeMode::month: return t.addMonths(1);
    case TimeMode::day: return t.addDays(1);
    case TimeMode::hour: return t.addSecs(3600);
    case TimeMode::halfHour: return t.addSecs(1800);
    case TimeMode::quarter: return t.addSecs(900);
    case TimeMode::tenMin: return t.addSecs(600);
    case TimeMode::fiveMin: return t.addSecs(300);
    }
    return t.addSecs(3600);
}

// Every step start of the mode from the step holding first to last (ascending, both included),
// merged with the given times; the times alone when the steps would be too many.
std::vector<qint64> slotsWithGaps(std::vector<qint64> times, std::optional<TimeMode> mode) {
    if (times.size() < 2 || !mode) return times;
    std::vector<qint64> steps;
    QDateTime t = startOfStep(QDateTime::fromMSecsSinceEpoch(times.front()), *mode);
    for (; t.isValid() && t.toMSecsSinceEpoch() <= times.back(); t = nextStep(t, *mode)) {
        if (qsizetype(steps.size()) >= kMostFilledSlots) return times;
        steps.push_back(t.toMSecsSinceEpoch());
    }
    std::vector<qint64> merged;
    merged.reserve(steps.size() + times.size());
    // Both inputs must be ascending. Record times at 10:00 and 12:00 in hour mode give the steps
    // 10:00, 11:00 and 12:00, and the union keeps each time once; a record time that lies off the
    // steps keeps a slot of its own.
    std::set_union(steps.begin(), steps.end(), times.begin(), times.end(), std::back_inserter(merged));
    return merged;
}
}  // namespace

// ---- chart -----------------------------------------------------------------------------------

ColumnChart::ColumnChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("columnChart"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    // Columns stand at their slot's index; the time labels sit on the slots they name.
    m_xAxis = new QCategoryAxis;
    m_xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_xAxis->setGridLineVisible(false);
    const BoardChartParts parts = newBoardChart(m_xAxis, QStringLiteral("columnBoard"), this);
    m_chart = parts.chart;
    m_view = parts.view;
    m_yAxis = parts.valueAxis;
    m_note = parts.note;
    // Labels and value ticks follow the plot: once the chart is laid out anew, they are fitted
    // again, after the layout (each only when what it depends on changed).
    connect(m_chart, &QChart::plotAreaChanged, this, [this] {
        QTimer::singleShot(0, this, [this] {
            applyLabels();
            fitValueAxis();
        });
    });
    m_chart->setAnimationDuration(kGrowInMs);
    m_chart->setAnimationEasingCurve(QEasingCurve::OutCubic);
    m_view->setRenderHint(QPainter::Antialiasing);
    column->addWidget(m_view, 1);
    m_legend = std::make_unique<ChartLegend>(QStringLiteral("columnBoard"));
    column->addWidget(m_legend->scrollArea());
    legendGivesWay(this, m_view, *m_legend);

    showChartNote(m_note, false, false);
    whenLanguageChanges(this, [this] { showChartNote(m_note, m_configurationError, hasData()); });
    // The callback holds this, so the destructor has to remove the observer.
    NotificationCenter::instance().addObserver(notifications::kShiftPress, this, QByteArrayLiteral("columnChartShift"),
                                               [this](QVariant payload) { setShiftPressed(payload.toBool()); });
}

ColumnChart::~ColumnChart() { NotificationCenter::instance().removeObservers(this); }

bool ColumnChart::hasData() const {
    // Counts records, not values: a slot whose record yields no finite value still makes this
    // true. The axis labels, the note and zooming depend on it.
    return std::any_of(m_recordAt.cbegin(), m_recordAt.cend(),
                       [](const QList<int>& at) { return std::any_of(at.cbegin(), at.cend(), [](int i) { return i >= 0; }); });
}

void ColumnChart::setShiftPressed(bool pressed) {
    m_shiftPressed = pressed;
    // Otherwise a drag still held down would go on from its old point when Shift is pressed again,
    // and the chart would jump.
    if (!pressed) m_dragFromX.reset();
}

std::optional<double> ColumnChart::valueAt(int series, int slot) const {
    if (series < 0 || series >= m_recordAt.size() || slot < 0 || slot >= m_times.size()) return std::nullopt;
    // The checks above cover both lookups, as a row of m_recordAt has one entry per slot and the
    // rows follow the order of m_series.
    const int index = m_recordAt.at(series).at(slot);
    if (index < 0) return std::nullopt;
    const ColumnSeriesData& data = m_series.at(series);
    return boardValueOf(data.records.at(index), m_monitorType, data.item);
}

void ColumnChart::setSeries(QList<ColumnSeriesData> series, const ChartFormat& format, int fractionDigits,
                            MonitorType monitorType, bool animate) {
    if (m_tooltip) m_tooltip->deleteLater();
    m_series = std::move(series);
    m_format = format;
    m_fractionDigits = fractionDigits;
    m_monitorType = monitorType;
    m_configurationError = false;

    // The slot of every record: its step's start (moved onto the current period for a previous
    // one). A record whose time key names no date, or a date outside 1970-9999, has no place
    // and is left out.
    std::vector<std::vector<std::pair<qint64, int>>> placed(m_series.size());
    std::vector<qint64> all;
    for (qsizetype s = 0; s < m_series.size(); ++s) {
        const ColumnSeriesData& data = m_series.at(s);
        for (qsizetype i = 0; i < data.records.size(); ++i) {
            const AggregatedValueRecord& record = data.records.at(i);
            std::optional<QDateTime> at = timeKeyToDateTime(record.time, record.mode);
            if (!at) continue;
            if (data.timeShift) at = data.timeShift(*at);
            if (!at->isValid() || !isRecordTimeInBounds(at->toMSecsSinceEpoch())) continue;
            placed[s].emplace_back(at->toMSecsSinceEpoch(), int(i));
            all.push_back(placed[s].back().first);
        }
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    // A step without any record keeps its slot (empty), so the time positions hold.
    all = slotsWithGaps(std::move(all), m_format.mode);
    m_times = QList<qint64>(all.begin(), all.end());
    m_recordAt.clear();
    for (const auto& list : placed) {
        QList<int> at(m_times.size(), -1);
        // The merge keeps each record time, so the search lands on it exactly. Of two records of
        // one series at the same time, the later in the list wins.
        for (const auto& [time, index] : list)
            at[std::lower_bound(all.begin(), all.end(), time) - all.begin()] = index;
        m_recordAt.append(at);
    }

    // What each set shows: its name, colour and a value per slot (0 where the slot has none;
    // such a slot's bar is selected, and selected bars are transparent, so it draws no column).
    struct SetShown {
        QString name;
        QColor colour;
        QList<qreal> values;
        QList<int> empty;
    };
    QList<SetShown> shown;
    QList<ChartLegendEntry> legend;
    for (qsizetype s = 0; s < m_series.size(); ++s) {
        const ColumnSeriesData& data = m_series.at(s);
        // A range board passes no name, so its series are named after the item; a comparison
        // passes the label of its period.
        SetShown set{data.name.isEmpty() ? labelWithUnit(data.item) : data.name, chartSeriesColour(data.item, this), {}, {}};
        if (data.isPrevious) set.colour.setAlphaF(0.5);
        set.values.reserve(m_times.size());
        for (qsizetype slot = 0; slot < m_times.size(); ++slot) {
            const std::optional<double> value = valueAt(int(s), int(slot));
            if (!value || !std::isfinite(*value)) set.empty.append(int(slot));
            set.values.append(value && std::isfinite(*value) ? *value : 0);
        }
        legend.append(ChartLegendEntry{data.item, set.name, set.colour, data.isPrevious});
        shown.append(std::move(set));
    }

    m_chart->setAnimationOptions(animate ? QChart::SeriesAnimations : QChart::NoAnimation);
    // A refresh that brings the same sets (names and colours) changes their values in place: the
    // chart keeps its series and sets, and only the values that moved are set.
    const QList<QBarSet*> sets = m_bars ? m_bars->barSets() : QList<QBarSet*>();
    // Count and order have to match too, because the click handlers hold the series index. A
    // language change that renames a set leads to the rebuild below.
    const bool inPlace = sets.size() == shown.size() && std::equal(sets.cbegin(), sets.cend(), shown.cbegin(),
                                                                   [](QBarSet* set, const SetShown& wanted) {
                                                                       return set->label() == wanted.name && set->color() == wanted.colour;
                                                                   });
    if (inPlace) {
        for (qsizetype s = 0; s < shown.size(); ++s) {
            QBarSet* set = sets.at(s);
            const QList<qreal>& values = shown.at(s).values;
            if (set->count() == values.size()) {
                for (int i = 0; i < set->count(); ++i)
                    if (set->at(i) != values.at(i)) set->replace(i, values.at(i));
            } else {
                if (set->count() > 0) set->remove(0, set->count());
                set->append(values);
            }
            // The old selection marks the slots that were empty before; kept, it would hide a
            // column whose slot has a value now. The new selection comes after the values because
            // it refers to their slots.
            set->deselectAllBars();
            set->selectBars(shown.at(s).empty);
        }
    } else {
        // The chart deletes the series it removes, along with their sets, so m_bars is replaced at
        // once.
        m_chart->removeAllSeries();
        m_bars = new QBarSeries;
        m_bars->setBarWidth(kColumnWidth);
        for (qsizetype s = 0; s < shown.size(); ++s) {
            auto* set = new QBarSet(shown.at(s).name);
            set->setColor(shown.at(s).colour);
            set->setBorderColor(Qt::transparent);
            set->append(shown.at(s).values);
            set->setSelectedColor(Qt::transparent);
            set->selectBars(shown.at(s).empty);
            const int seriesIndex = int(s);
            connect(set, &QBarSet::clicked, this, [this, seriesIndex](int slot) { showTooltip(seriesIndex, slot); });
            m_bars->append(set);
        }
        m_chart->addSeries(m_bars);
        // Axes can be attached only once the series is in the chart.
        m_bars->attachAxis(m_xAxis);
        m_bars->attachAxis(m_yAxis);
    }
    // Each draw, a refresh included, goes back to showing all slots. Without slots m_last becomes
    // -1, which the loops and checks read as an empty range.
    m_first = 0;
    m_last = int(m_times.size()) - 1;
    applyVisibleRange();
    m_legend->setEntries(legend, 8, this);
    const bool data = hasData();
    m_xAxis->setLabelsVisible(data);
    m_yAxis->setLabelsVisible(data);
    showChartNote(m_note, false, data);
    m_note->setGeometry(m_view->rect());
}

void ColumnChart::showConfigurationError() {
    if (m_tooltip) m_tooltip->deleteLater();
    m_series.clear();
    m_recordAt.clear();
    m_times.clear();
    m_first = 0;
    m_last = -1;
    m_chart->removeAllSeries();
    // The bars were deleted by removeAllSeries. With the pointer null, the next setSeries builds
    // new ones instead of reading the old sets.
    m_bars = nullptr;
    clearCategories();
    m_legend->setEntries({}, 8, this);
    m_configurationError = true;
    m_xAxis->setLabelsVisible(false);
    m_yAxis->setLabelsVisible(false);
    showChartNote(m_note, true, false);
    m_note->setGeometry(m_view->rect());
}

void ColumnChart::clearCategories() {
    for (const QString& label : m_xAxis->categoriesLabels()) m_xAxis->remove(label);
    m_labels.clear();
    m_labelsKey.clear();
}

void ColumnChart::applyLabels() {
    // Labels at the starts of whole units of the visible slots' times, every n-th where they
    // would crowd; each stands on the slot of its time (between two slots where it falls inside
    // a step). They are made again only when what they depend on changed.
    const QRectF plotNow = m_chart->plotArea();
    // Holds what the labels below are worked out from, so a new input there belongs here too. New
    // labels can shift the plot area, which calls this method again; once the key stays the same,
    // that stops.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                            .arg(m_first).arg(m_last).arg(m_times.size())
                            .arg(int(plotNow.left())).arg(int(plotNow.right())).arg(int(m_chart->size().width()))
                            .arg(int(currentLanguage().kind())).arg(hasData()) +
                        m_format.format + enumName(m_format.intervalType) + QString::number(m_times.value(m_first));
    if (key == m_labelsKey && !m_labelsKey.isEmpty()) return;
    clearCategories();
    // Stored after clearCategories, which empties it, and before the return below, so an empty
    // chart is not cleared again for the same key.
    m_labelsKey = key;
    if (!hasData() || m_last < m_first) return;
    const qint64 from = m_times.at(m_first), to = m_times.at(m_last);
    QList<std::pair<QString, double>> shown;
    if (to <= from) {
        const QString text = QDateTime::fromMSecsSinceEpoch(from).toString(qtDateTimeFormat(m_format.format));
        shown.append({text, double(m_first)});
        m_labels.append(text);
        setCategoryLabels(m_xAxis, shown);
        return;
    }
    const int slotCount = m_last - m_first + 1;
    const QRectF plot = m_chart->plotArea();
    const QSizeF area = chartAxisArea(*m_chart);
    const double axisLeft = chartAreaMargins(*m_chart).left(), axisRight = axisLeft + area.width();
    // The labels span from the first visible column's middle to the last one's; half a slot
    // and the axis beside the plot lie beyond each.
    const double span = plot.width() * (slotCount - 1) / slotCount;
    // For a plot 600 wide with 6 slots, span is 600 * 5 / 6 = 500 and halfSlot is 600 / 6 / 2 =
    // 50, so 50 + 500 + 50 fill the plot again.
    const double halfSlot = plot.width() / slotCount / 2;
    const TimeAxisLabelTexts labels =
        timeAxisLabelTexts(from, to, span, halfSlot + plot.left() - axisLeft, halfSlot + axisRight - plot.right(), area.width(),
                           m_format.format, m_format.intervalType, m_xAxis->labelsFont());
    for (qsizetype i = 0; i < labels.times.size(); ++i) {
        const qint64 t = labels.times.at(i);
        // Finds the first visible slot later than t; the one before it is at or before t. With
        // 10:00 at slot 4 and 11:00 at slot 5, a label for 10:30 gets slot 4 and the position 4 +
        // 30 / 60 = 4.5.
        const auto next = std::upper_bound(m_times.cbegin() + m_first, m_times.cbegin() + m_last + 1, t);
        const int slot = int(next - m_times.cbegin()) - 1;
        double position = slot;
        if (m_times.at(slot) != t && slot < m_last)
            position += double(t - m_times.at(slot)) / double(m_times.at(slot + 1) - m_times.at(slot));
        shown.append({labels.texts.at(i), position});
        m_labels.append(labels.texts.at(i));
    }
    setCategoryLabels(m_xAxis, shown);
}

QStringList ColumnChart::visibleLabels() const { return m_labels; }

QStringList ColumnChart::legendTexts() const { return m_legend->texts(); }

void ColumnChart::applyVisibleRange() {
    // Half a slot beyond each end leaves room for the whole first and last column: slots 0 to 23
    // give the range -0.5 to 23.5.
    if (m_last >= m_first) m_xAxis->setRange(m_first - 0.5, m_last + 0.5);
    else m_xAxis->setRange(-0.5, 0.5);
    applyLabels();
    fitValueAxis();
}

void ColumnChart::fitValueAxis() {
    // Starting both at 0 keeps the base of the columns on the axis: visible values 40 and 55 give
    // 0 to 55, and -3 and 5 give -3 to 5. Hidden slots do not count, so the scale follows zoom and
    // pan.
    double low = 0, high = 0;
    for (int s = 0; s < m_recordAt.size(); ++s)
        for (int slot = m_first; slot <= m_last; ++slot)
            if (const auto v = valueAt(s, slot); v && std::isfinite(*v)) {
                low = std::min(low, *v);
                high = std::max(high, *v);
            }
    applyValueTicks(m_yAxis, fittedValueTicks(low, high, *m_chart, m_yAxis->labelsFont()));
}

void ColumnChart::zoomAround(int slot, double factor) {
    const int count = int(m_times.size());
    if (count == 0 || !(factor > 0)) return;
    const int span = m_last - m_first + 1;
    const int narrowest = std::max(1, int(std::ceil(count / 100.0)));
    const int newSpan = std::clamp(int(std::lround(span * factor)), narrowest, count);
    slot = std::clamp(slot, m_first, m_last);
    // Keeps the slot at the same share of the view. With 100 slots all visible, factor 0.8 at slot
    // 50 gives newSpan 80, share 0.5 and first 50 - 40 = 10, so slots 10 to 89 remain.
    const double share = double(slot - m_first) / span;
    int first = slot - int(std::lround(share * newSpan));
    // newSpan is at most count, so the upper bound is not below 0; near an end the view is moved
    // inwards and keeps its width.
    first = std::clamp(first, 0, count - newSpan);
    m_first = first;
    m_last = first + newSpan - 1;
    applyVisibleRange();
}

void ColumnChart::panBy(int steps) {
    const int count = int(m_times.size());
    const int span = m_last - m_first + 1;
    if (count == 0 || span >= count) return;
    // Positive steps move to later slots, and the width holds at the ends: with 100 slots and 10
    // to 29 visible, 75 steps clamp 85 to 80 and show 80 to 99.
    const int first = std::clamp(m_first + steps, 0, count - span);
    m_first = first;
    m_last = first + span - 1;
    applyVisibleRange();
}

int ColumnChart::slotAtViewX(double x) const {
    const QRectF plot = m_chart->plotArea();
    const int span = m_last - m_first + 1;
    if (span <= 0 || plot.width() <= 0) return m_first;
    // With the plot starting at 50, 500 wide and showing 10 slots, x = 180 gives 130 * 10 / 500 =
    // 2.6, cut to 2 slots after m_first. An x outside the plot gets the nearest visible slot.
    return std::clamp(m_first + int((x - plot.left()) * span / plot.width()), m_first, m_last);
}

void ColumnChart::showTooltip(int series, int slot) {
    if (m_tooltip) m_tooltip->deleteLater();
    if (series < 0 || series >= m_recordAt.size() || slot < 0 || slot >= m_times.size()) return;
    const int index = m_recordAt.at(series).at(slot);
    if (index < 0) return;
    try {
        const ColumnSeriesData& data = m_series.at(series);
        ChartTooltipContent::Options options;
        options.kind = m_monitorType;
        options.headerStyle = appThemeOf(this).darkLabelStyle();
        options.lineStyle = appThemeOf(this).darkBodyStyle();
        options.decimals = m_fractionDigits;
        options.dateTimePattern = chartTooltipPattern();
        // The record goes in as it was loaded, so a previous period's column passes its own time
        // key, not the slot's shifted time.
        m_tooltip = new ChartTooltipContent({ChartTooltipPair{data.item, ChartRecord(data.records.at(index))}}, options,
                                            m_view);
        m_tooltip->adjustSize();
        const QPointF top = m_chart->mapToPosition(QPointF(slot, valueAt(series, slot).value_or(0)), m_bars);
        int x = int(top.x()) + 8;
        // Flips to the left of the column when the right side lacks room: in a view 400 wide, a
        // column at 300 and a tooltip 120 wide give 308 + 120 = 428, so x becomes 300 - 8 - 120 =
        // 172.
        if (x + m_tooltip->width() > m_view->width()) x = int(top.x()) - 8 - m_tooltip->width();
        // Centres the tooltip on the column's end. The inner max keeps the clamp's bounds in order
        // when the tooltip is taller than the view.
        const int y = std::clamp(int(top.y()) - m_tooltip->height() / 2, 0, std::max(0, m_view->height() - m_tooltip->height()));
        m_tooltip->move(std::max(0, x), y);
        m_tooltip->show();
        // The tooltip is the timer's context, so the timer ends with it and cannot touch a later
        // tooltip.
        QTimer::singleShot(kTooltipMs, m_tooltip.data(), &QObject::deleteLater);
    } catch (...) {
        if (m_tooltip) m_tooltip->deleteLater();  // nothing is shown when anything fails
    }
}

bool ColumnChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_view->viewport()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        m_note->setGeometry(m_view->rect());
        // The plot's width decides how many labels fit; it is known after the chart's layout.
        QTimer::singleShot(0, this, [this] {
            applyLabels();
            fitValueAxis();
        });
        break;
    case QEvent::Wheel:
        if (zoomEnabled()) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            // With Shift held, some platforms report the wheel as sideways scrolling, with the
            // turn in x and 0 in y.
            const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
            if (delta != 0) zoomAround(slotAtViewX(wheel->position().x()), delta > 0 ? 0.8 : 1.25);
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (zoomEnabled()) {
            m_dragFromX = static_cast<QMouseEvent*>(event)->position().x();
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (m_dragFromX && zoomEnabled()) {
            const double x = static_cast<QMouseEvent*>(event)->position().x();
            const double slotWidth = m_chart->plotArea().width() / std::max(1, m_last - m_first + 1);
            // Whole slots move, and the rest stays for the next move: with slots 20 wide, a drag
            // from 300 to 250 gives 2.5, cut to 2 steps, and the start moves by 40 to 260, leaving
            // 10. Dragging left brings later slots.
            const int steps = slotWidth > 0 ? int((*m_dragFromX - x) / slotWidth) : 0;
            if (steps != 0) {
                panBy(steps);
                *m_dragFromX -= steps * slotWidth;
            }
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragFromX) {
            m_dragFromX.reset();
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- board -----------------------------------------------------------------------------------

ColumnBoardView::ColumnBoardView(ColumnBoard board, BoardViewCallbacks callbacks, QWidget* parent)
    : ChartBoardView(std::move(callbacks), parent), m_board(std::move(board)) {
    setObjectName(QStringLiteral("columnBoardView"));
    const bool comparison = m_board.columnBoardType() == ColumnBoardType::single;
    m_chart = new ColumnChart;

    if (comparison)
        buildCard(m_board, m_chart, chartComparisonOptions(), int(CompareFilter::todayOverYesterday),
                  [this](int value) { selectComparison(CompareFilter(value)); });
    else
        buildCard(m_board, m_chart, chartRangeOptions(), int(AllFilterEnum::today),
                  [this](int value) { selectRange(AllFilterEnum(value)); });
    // Series of a comparison are named after its periods, in the language of the moment.
    whenLanguageChanges(this, [this] {
        if (m_format) rebuildSeries(false);
    });
    // Comes after buildCard, because selecting uses the card. The chain it starts calls the
    // virtual roundLoaders, which reaches this class's version here but would not from the base
    // constructor.
    if (comparison) selectComparison(CompareFilter::todayOverYesterday);
    else selectRange(AllFilterEnum::today);
}

ColumnBoardView::~ColumnBoardView() = default;

QList<std::shared_ptr<ParamSeriesLoader>> ColumnBoardView::exportLoaders() const { return m_loaders + m_previousLoaders; }

void ColumnBoardView::selectRange(AllFilterEnum preset) {
    m_range = preset;
    card()->setSelected(int(preset));
    const MonitorType monitorType = m_board.monitorType;
    m_format = chartFormatOrLog([=] { return appConfigHolder->columnChartFormatFor(preset, monitorType); }, m_board.id,
                                enumName(preset), true);
    // Cleared even when no format is found, so that neither a round nor the export gets loaders of
    // the former choice. A round still running holds its own copy.
    m_loaders.clear();
    m_previousLoaders.clear();
    if (m_format) {
        const auto range = std::make_shared<PresetTimeRange>(preset);
        for (const ParamItem& item : std::as_const(m_board.params))
            m_loaders.append(std::make_shared<ParamSeriesLoader>(range, m_format->mode, item));
    }
    startChoice();
}

void ColumnBoardView::selectComparison(CompareFilter comparison) {
    m_comparison = comparison;
    card()->setSelected(int(comparison));
    const MonitorType monitorType = m_board.monitorType;
    m_format = chartFormatOrLog([=] { return appConfigHolder->columnCompareFormatFor(comparison, monitorType); },
                                m_board.id, enumName(comparison), true);
    m_loaders.clear();
    m_previousLoaders.clear();
    if (m_format) {
        // Both periods are loaded in the same mode, so that their steps can line up in shared
        // slots.
        const auto current = std::make_shared<PresetTimeRange>(compareCurrent(comparison));
        const auto previous = std::make_shared<PresetTimeRange>(comparePrevious(comparison));
        for (const ParamItem& item : std::as_const(m_board.params)) {
            m_loaders.append(std::make_shared<ParamSeriesLoader>(current, m_format->mode, item));
            m_previousLoaders.append(std::make_shared<ParamSeriesLoader>(previous, m_format->mode, item));
        }
    }
    startChoice();
}

void ColumnBoardView::startChoice() {
    // The former chain ends first, so a load of it that finishes later cannot draw over the new
    // choice.
    const quint64 generation = beginChoice();
    // Draws from the new loaders at once, so the former choice's columns do not stay during the
    // load. The grow-in waits for the first load, when seriesLoaded passes true.
    if (m_format) rebuildSeries(false);
    else m_chart->showConfigurationError();  // nothing can be loaded for this choice
    startChain(generation, m_format.has_value());
}

void ColumnBoardView::rebuildSeries(bool animate) {
    if (!m_format) return;
    const auto aggregatesOf = [](const std::shared_ptr<ParamSeriesLoader>& loader) {
        // Records of another kind than aggregates give an empty list, hence no columns. The list
        // is returned by value, so the chart's record indices stay valid when a loader takes in
        // new records.
        const auto* list = std::get_if<QList<AggregatedValueRecord>>(&loader->records());
        return list ? *list : QList<AggregatedValueRecord>();
    };
    QList<ColumnSeriesData> series;
    const KVLocalizations language = currentLanguage();
    if (m_comparison) {
        const CompareFilter comparison = *m_comparison;
        // The previous period is added first, so at each slot its column stands before the current
        // one, and it leads in the legend as well.
        for (const auto& loader : std::as_const(m_previousLoaders))
            series.append(ColumnSeriesData{presetLabel(comparePrevious(comparison), language), loader->item(), true,
                                           aggregatesOf(loader),
                                           [comparison](const QDateTime& t) { return shiftForward(comparison, t); }});
        for (const auto& loader : std::as_const(m_loaders))
            series.append(ColumnSeriesData{presetLabel(compareCurrent(comparison), language), loader->item(), false,
                                           aggregatesOf(loader), {}});
    } else {
        for (const auto& loader : std::as_const(m_loaders))
            series.append(ColumnSeriesData{QString(), loader->item(), false, aggregatesOf(loader), {}});
    }
    m_chart->setSeries(std::move(series), *m_format, boardFractionDigits(m_board.fractionDigits), m_board.monitorType,
                       animate);
}
