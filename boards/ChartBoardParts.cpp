/*
 * Makes the parts around a chart board's plot and paces the boards' work. newBoardChart builds
 * chart, axes, view and note; ChartLegend builds the row below, which an event filter on their
 * common body hides when height runs short. A board's series load one after another, and drawing
 * goes through one queue for the whole process: takeBoardDrawTurn joins it, and destroying the
 * object it returns passes the turn on. That queue and the set of logged errors are static and
 * have no lock, so they must be used from one thread.
 */
#include "boards/ChartBoardParts.h"

#include "boards/BoardCard.h"
#include "boards/BoardStyles.h"
#include "charts/ParamSeriesLoader.h"
#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/LocalTexts.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTimer>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>

#include <qcoro/qcorofuture.h>

namespace {
// The configuration errors already logged, by board and choice: one line each per run.
std::set<QString>& loggedFormatErrors() {
    static std::set<QString> logged;
    return logged;
}
}  // namespace

// Both parameters are taken by value so that the coroutine frame owns them while it is suspended.
// Only an exception counts as a failed load: an empty history goes on to the next loader. An empty
// list gives true without asking stillWanted.
QCoro::Task<bool> loadSeriesInOrder(QList<std::shared_ptr<ParamSeriesLoader>> loaders, std::function<bool()> stillWanted) {
    for (const auto& loader : loaders) {
        bool ok = true;
        try {
            const std::optional<BoardHistory> fetched = co_await loader->load();
            (void)fetched;
        } catch (...) {
            ok = false;
        }
        // Asked after each load, because the board may have gone or changed during the wait; a
        // true result therefore means that the round was still wanted at its end.
        if (!ok || !stillWanted()) co_return false;
    }
    co_return true;
}

// For 60000 ms the spread is 6000, the random number lies in 0..12000 and the wait in
// 54000..66000. The + 1 is there because bounded() excludes its upper limit; the 64-bit products
// keep a long period from overflowing int.
int chartWaitMs(int periodMs) {
    const int spread = int(qint64(periodMs) * kChartWaitSpreadPercent / 100);
    return periodMs + int(QRandomGenerator::global()->bounded(qint64(2) * spread + 1)) - spread;
}

std::optional<ChartFormat> chartFormatOrLog(const std::function<ChartFormat()>& lookup, const QString& boardId,
                                            const QString& choiceName, bool requireMode) {
    QString failure;
    try {
        // Without a configuration there is nothing to blame yet: no format, and no log line that
        // would use up the one allowed for this choice.
        if (!appConfigHolder.isSet()) return std::nullopt;
        ChartFormat format = lookup();
        if (!requireMode || format.mode) return format;
        failure = QStringLiteral("the format of ") + choiceName + QStringLiteral(" has no time mode");
    } catch (const std::exception&) {
        failure = failureText(std::current_exception());
    }
    // insert() reports whether the key is new, so a later failure of the same board and choice is
    // silent even if its reason differs.
    if (loggedFormatErrors().insert(boardId + u'/' + choiceName).second)
        writeLog(QStringLiteral("chart format error: ") + failure);
    return std::nullopt;
}

// The chart takes ownership of the time axis and the view that of the chart, so deleting the view
// deletes all the parts. The view itself has no parent yet: the caller has to put it in a layout
// or own it.
BoardChartParts newBoardChart(QAbstractAxis* timeAxis, const QString& prefix, QObject* filter) {
    BoardChartParts parts;
    parts.chart = new QChart;
    parts.chart->legend()->hide();
    parts.chart->setMargins(QMargins(0, 4, 4, 0));
    parts.chart->setBackgroundRoundness(0);
    parts.chart->setBackgroundBrush(Qt::white);
    // The axes take the chart's whole area within its own margins.
    parts.chart->layout()->setContentsMargins(0, 0, 0, 0);
    QFont labels(QStringLiteral("Roboto"));
    labels.setPixelSize(12);
    timeAxis->setLabelsFont(labels);
    parts.valueAxis = new QValueAxis(parts.chart);
    parts.valueAxis->setLabelsFont(labels);
    parts.chart->addAxis(timeAxis, Qt::AlignBottom);
    parts.chart->addAxis(parts.valueAxis, Qt::AlignLeft);
    parts.view = new QChartView(parts.chart);
    parts.view->setObjectName(prefix + QStringLiteral("Chart"));
    // Never lower than a plot that can be read with two value labels beside it.
    parts.view->setMinimumHeight(minimumChartHeight(labels, chartAreaMargins(*parts.chart)));
    parts.view->setBackgroundBrush(Qt::white);
    // A scroll area's mouse events arrive at its viewport, not at the view, so the filter has to
    // sit there. The filter must be a QObject of the same thread.
    parts.view->viewport()->installEventFilter(filter);
    parts.note = new QLabel(parts.view);
    parts.note->setObjectName(prefix + QStringLiteral("Note"));
    parts.note->setAlignment(Qt::AlignCenter);
    // The note lies over the plot; without this it would swallow the mouse events meant for the
    // viewport below.
    parts.note->setAttribute(Qt::WA_TransparentForMouseEvents);
    return parts;
}

LocalText chartEmptyText() { return LocalText(QStringLiteral("空"), QStringLiteral("Trống"), QStringLiteral("Empty")); }
LocalText chartConfigurationErrorText() {
    return LocalText(QStringLiteral("設定錯誤"), QStringLiteral("Lỗi cấu hình"), QStringLiteral("configuration error"));
}

// A configuration error wins even when there is data. Text and style are set on each call, so a
// note that was red returns to the body colour once the format is found.
void showChartNote(QLabel* note, bool configurationError, bool hasData) {
    const AppTextStyle body = appThemeOf(note).darkBodyStyle();
    if (configurationError) {
        note->setText(chartConfigurationErrorText().text());
        applyTextStyle(note, body.withColor(kBoardDanger));
    } else {
        note->setText(chartEmptyText().text());
        applyTextStyle(note, body);
    }
    note->setVisible(configurationError || !hasData);
}

QColor chartSeriesColour(const ParamItem& item, const QWidget* themeContext) {
    if (item.style)
        if (const auto colour = toColor(*item.style)) return *colour;
    return appThemeOf(themeContext).darkTitleStyle().color;
}

// The order matters: the repository may be dereferenced only once isSet() has said yes.
bool chartItemUsable(const ParamItem& item) { return configRepository.isSet() && isParamItemValid(*configRepository, item); }

QString chartTooltipPattern() {
    return appConfigHolder.isSet() ? appConfigHolder->dateTimeFormat() : QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

namespace {
// Hides the legend while the body it shares with a chart is too short for both, so that the
// chart keeps its least height: the legend gives way first.
class LegendGivesWay : public QObject {
public:
    // The body is the parent, so the filter goes with it. Chart and legend are held as bare
    // pointers and must live as long as the body receives events.
    LegendGivesWay(QWidget* body, QWidget* chart, QWidget* legend) : QObject(body), m_chart(chart), m_legend(legend) {
        body->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto* body = static_cast<QWidget*>(watched);
            const int spacing = body->layout() ? body->layout()->spacing() : 0;
            const QMargins margins = body->contentsMargins();
            const int room = body->height() - margins.top() - margins.bottom();
            // Measured from the body, not from the chart, whose height changes as the legend comes
            // and goes. With a least chart height of 60, a legend of 28 and a spacing of 4, a room
            // of 92 shows the legend and 91 hides it.
            m_legend->setVisible(room >= m_chart->minimumHeight() + m_legend->height() + spacing);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_chart;
    QWidget* m_legend;
};
}  // namespace

void legendGivesWay(QWidget* body, QWidget* chart, ChartLegend& legend) { new LegendGivesWay(body, chart, legend.scrollArea()); }

// The scroll area is made without a parent and belongs to whoever adds it to a layout; it owns the
// row through setWidget.
ChartLegend::ChartLegend(const QString& objectNamePrefix, bool centred) : m_prefix(objectNamePrefix) {
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // One line: names are cut short (whole in their tooltips) before the row scrolls, which it
    // does with the wheel, without a bar.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_legend = new QWidget;
    m_legend->setObjectName(m_prefix + QStringLiteral("Legend"));
    m_row = new QHBoxLayout(m_legend);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(12);
    // Entries stand between the stretches: the trailing one keeps them left, and a leading one as
    // well centres them and moves the first entry to index 1.
    if (centred) {
        m_row->addStretch(1);
        m_first = 1;
    }
    m_row->addStretch(1);
    m_scroll->setWidget(m_legend);
    m_scroll->setFixedHeight(28);
}

void ChartLegend::setEntries(const QList<ChartLegendEntry>& entries, int iconSize, const QWidget* themeContext) {
    QList<bool> usable;
    // Whether an item can be read depends on the repository, so it can change while the entries
    // stay equal; it is compared separately for "!!!" to follow.
    for (const ChartLegendEntry& e : entries) usable.append(chartItemUsable(e.item));
    if (entries == m_shown && usable == m_shownUsable && iconSize == m_shownIconSize) return;
    m_shown = entries;
    m_shownUsable = usable;
    m_shownIconSize = iconSize;
    // Leaves just the stretches: centred with three entries, the count falls from 5 to 2. takeAt
    // hands over the layout item but not its widget, so both are deleted here.
    while (m_row->count() > m_first + 1) {
        QLayoutItem* item = m_row->takeAt(m_first);
        delete item->widget();
        delete item;
    }
    int at = m_first;
    const AppTextStyle base = appThemeOf(themeContext).darkTitleStyle();
    for (const ChartLegendEntry& e : entries) {
        auto* entry = new QWidget(m_legend);
        entry->setObjectName(m_prefix + QStringLiteral("LegendEntry"));
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        AppTextStyle style = scaledItemTextStyle(e.item, base);
        // Only a colour set by the item itself is faded; a name in the theme's title colour stays
        // as it is.
        if (e.faded && e.item.style && toColor(*e.item.style)) {
            QColor faded = style.color;
            faded.setAlphaF(0.5);
            style = style.withColor(faded);
        }
        auto* icon = new QLabel(entry);
        if (auto pixmap = buildMonitorIcon(e.item, base)) {
            if (iconSize > 0) *pixmap = pixmap->scaledToHeight(iconSize, Qt::SmoothTransformation);
            icon->setPixmap(*pixmap);
        } else {
            // A short bar in the series' colour where the item has no icon.
            QPixmap bar(12, iconSize > 0 ? iconSize : 4);
            bar.fill(e.colour);
            icon->setPixmap(bar);
        }
        row->addWidget(icon);
        // The name is cut short (whole in its tooltip) down to a few letters before the row has
        // to scroll.
        auto* name = new ElidedLabel(entry);
        name->setText(e.name);
        name->setLeastLetters(3);
        name->setObjectName(m_prefix + QStringLiteral("LegendName"));
        name->setTextFormat(Qt::PlainText);
        applyTextStyle(name, style);
        row->addWidget(name);
        // Turns the layout index back into an entry index: when centred, the first entry is at 1
        // and reads usable 0.
        if (!usable.at(at - m_first)) {
            auto* bad = new QLabel(QStringLiteral("!!!"), entry);
            applyTextStyle(bad, style.withColor(kBoardDanger));
            row->addWidget(bad);
        }
        m_row->insertWidget(at++, entry);
    }
}

QStringList ChartLegend::texts() const {
    QStringList texts;
    for (QWidget* entry : m_legend->findChildren<QWidget*>(m_prefix + QStringLiteral("LegendEntry"))) {
        QStringList parts;
        // Icon labels hold a pixmap and no text, so they are skipped.
        for (QLabel* label : entry->findChildren<QLabel*>())
            if (!label->text().isEmpty()) parts << label->text();
        texts << parts.join(u' ');
    }
    return texts;
}

namespace {
// The boards waiting for their turn, first come first served, whether a turn is given out
// (from the moment it is granted until its holder is done), and when the last turn ended.
struct DrawTurns {
    std::deque<std::shared_ptr<QPromise<void>>> waiting;
    bool granted = false;
    QElapsedTimer sinceLastTurn;  // started as a turn ends

    // The next waiter's turn comes a frame after the last turn ended: the timers, input and
    // painting due meanwhile run between two boards' work. At least 1 ms: a later pass of the
    // loop than the one that granted it.
    void grantNext() {
        if (waiting.empty()) {
            granted = false;
            return;
        }
        granted = true;
        std::shared_ptr<QPromise<void>> next = std::move(waiting.front());
        waiting.pop_front();
        const qint64 sinceLast = sinceLastTurn.isValid() ? sinceLastTurn.elapsed() : kBoardTurnGapMs;
        // Ended 5 ms ago: wait 11. Ended 40 ms ago, or no turn yet: wait 1.
        const int wait = int(std::clamp<qint64>(kBoardTurnGapMs - sinceLast, 1, kBoardTurnGapMs));
        // The lambda shares ownership of the promise, which has already left the queue and must
        // live until it is finished.
        QTimer::singleShot(wait, Qt::PreciseTimer, [next] { next->finish(); });
    }
};

DrawTurns& drawTurns() {
    static DrawTurns turns;
    return turns;
}
}  // namespace

// The clock restarts before the next grant, which reads it to measure the gap. Any BoardDrawTurn
// destroyed passes a turn on, so one made outside takeBoardDrawTurn would let two boards work at
// once.
BoardDrawTurn::~BoardDrawTurn() {
    DrawTurns& turns = drawTurns();
    turns.sinceLastTurn.start();
    turns.grantNext();
}

QCoro::Task<std::unique_ptr<BoardDrawTurn>> takeBoardDrawTurn() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> turn = promise->future();
    promise->start();
    DrawTurns& turns = drawTurns();
    turns.waiting.push_back(std::move(promise));
    // If no turn is out, the queue held nobody else and this caller is granted at once; otherwise
    // the holder's destructor gets to it in order.
    if (!turns.granted) turns.grantNext();
    co_await turn;
    // Made only after the wait, since its destructor ends the turn.
    co_return std::make_unique<BoardDrawTurn>();
}
