#pragma once
// What the dashboard's line and column boards share: the chart format of a choice (a missing or
// unusable one is a configuration error, logged once per board and choice), the notes shown
// over an empty or misconfigured plot, the colour of an item's series, and the legend row under
// the chart.

#include "charts/ChartAxes.h"
#include "core/app/Localization.h"
#include "core/model/AppConfig.h"
#include "core/model/BoardRecords.h"

#include <QColor>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ParamSeriesLoader;
class QAbstractAxis;
class QCategoryAxis;
class QChart;
class QChartView;
class QHBoxLayout;
class QValueAxis;
class QLabel;
class QScrollArea;
class QWidget;

// Chart boards load again this long after a successful and after a failed load, on average:
// each wait is drawn evenly from its period less or more a tenth (chartWaitMs), so boards loaded
// together drift apart and their replies do not come back in one wave.
constexpr int kChartRefreshMs = 60'000;
constexpr int kChartRetryMs = 10'000;
constexpr int kChartWaitSpreadPercent = 10;
// A wait around periodMs: drawn evenly from periodMs ± kChartWaitSpreadPercent % of it.
int chartWaitMs(int periodMs);

// Loads each loader in turn; the first failure ends the round with false. Once stillWanted()
// is false (the board went, or a newer choice started) the round stops with false.
QCoro::Task<bool> loadSeriesInOrder(QList<std::shared_ptr<ParamSeriesLoader>> loaders, std::function<bool()> stillWanted);

// Boards take turns for their work on the UI thread: a dashboard's card is built, and a chart
// board draws what it loaded, each in a turn of its own, and a frame (kBoardTurnGapMs) passes
// between the end of one turn and the start of the next: when many boards are built or their
// loads end together (a dashboard opening, a refresh wave), the UI thread still paints and
// answers between two boards' work. The turn is held until the object goes.
constexpr int kBoardTurnGapMs = 16;
class BoardDrawTurn {
public:
    BoardDrawTurn() = default;
    BoardDrawTurn(const BoardDrawTurn&) = delete;
    BoardDrawTurn& operator=(const BoardDrawTurn&) = delete;
    ~BoardDrawTurn();
};
// Resolves when the boards that asked before are done and a frame has passed since the last
// turn ended (at once, in a later pass of the event loop, after a quiet frame).
QCoro::Task<std::unique_ptr<BoardDrawTurn>> takeBoardDrawTurn();

// The format the lookup gives, or none when it fails; the failure is logged once per board and
// choice ("chart format error: " and what failed). With requireMode, a format without a time
// mode fails the same way (a column chart cannot show raw values).
std::optional<ChartFormat> chartFormatOrLog(const std::function<ChartFormat()>& lookup, const QString& boardId,
                                            const QString& choiceName, bool requireMode = false);

// The chart of a board: white, without a legend of its own (a ChartLegend stands under it), the
// given time axis at the bottom and a value axis at the left, both labelled in Roboto 12 px; its
// view (white, at least 60 px high, the viewport's events going to filter first; named prefix +
// "Chart"), and the note label over the view (prefix + "Note").
struct BoardChartParts {
    QChart* chart;
    QChartView* view;
    QValueAxis* valueAxis;
    QLabel* note;
};
BoardChartParts newBoardChart(QAbstractAxis* timeAxis, const QString& prefix, QObject* filter);

LocalText chartEmptyText();
LocalText chartConfigurationErrorText();

// Shows the note over the plot: "configuration error" in red when the format is missing,
// "Empty" when there is nothing to draw, nothing otherwise.
void showChartNote(QLabel* note, bool configurationError, bool hasData);

// The series colour of an item: its style's colour, else the title colour of the theme.
QColor chartSeriesColour(const ParamItem& item, const QWidget* themeContext);
// Whether the item can be read now.
bool chartItemUsable(const ParamItem& item);
// The date-time pattern of chart tooltips.
QString chartTooltipPattern();

class ChartLegend;
// Hides the legend while body, which holds chart above it, is too short for the chart's least
// height and the legend: the plot keeps a usable height, the legend gives way first.
void legendGivesWay(QWidget* body, QWidget* chart, ChartLegend& legend);

struct ChartLegendEntry {
    ParamItem item;
    QString name;
    QColor colour;        // the bar shown where the item has no icon
    bool faded = false;   // a previous period: the name's colour at half alpha

    bool operator==(const ChartLegendEntry&) const = default;
};

// The legend under a chart: one row of entries whose names are cut short (whole in their
// tooltips) where the row is short of room.
class ChartLegend {
public:
    // Builds the row inside a scroll area, to be added under the chart; the entries start at the
    // left, or stand in the middle when centred.
    explicit ChartLegend(const QString& objectNamePrefix, bool centred = false);

    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* row() const { return m_legend; }
    // Each entry: the item's icon (iconSize px high), its name in the item's style, and "!!!"
    // in red when the item cannot be read.
    void setEntries(const QList<ChartLegendEntry>& entries, int iconSize, const QWidget* themeContext);
    QStringList texts() const;

private:
    QString m_prefix;
    // What the row shows now: a refresh that brings the same entries builds nothing again.
    QList<ChartLegendEntry> m_shown;
    QList<bool> m_shownUsable;
    int m_shownIconSize = -1;
    QScrollArea* m_scroll;
    QWidget* m_legend;
    QHBoxLayout* m_row;
    int m_first = 0;  // the layout index of the first entry (after the leading stretch when centred)
};
