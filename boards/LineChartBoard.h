#pragma once
// The line chart board of a dashboard: one line per parameter item over a chart range preset,
// loaded through one series loader per item in the aggregation the range's chart format names,
// refreshed about 60 s after a successful load and 10 s after a failed one. A tap shows a trackball
// with the values of every line at that time; while Shift is held, the wheel zooms and a drag
// pans along the time axis. Lines are fed through the thinning model (SeriesThinning.h).
// The card and the refresh chain are the chart boards' own (ChartBoardView.h).

#include "boards/BoardViewCallbacks.h"
#include "boards/ChartBoardParts.h"
#include "boards/ChartBoardView.h"
#include "charts/ChartPoints.h"
#include "charts/ChartTooltipContent.h"
#include "charts/ParamSeriesLoader.h"
#include "charts/SeriesThinning.h"
#include "charts/TimeChartInteraction.h"
#include "core/model/AppConfig.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

class BoardCard;
class ChartLegend;
class QChart;
class QChartView;
class QCategoryAxis;
class QDateTimeAxis;
class QHBoxLayout;
class QLabel;
class QTimer;
class QValueAxis;

// The chart format of a chart board's choice, or none when the configuration has none; a
// missing format is logged once per board and choice.
std::optional<ChartFormat> lineChartFormatOf(AllFilterEnum preset, MonitorType monitorType, const QString& boardId);

// The plotted points of a loader's records for its item (x: epoch milliseconds of the record's
// time, value NaN where the record has none).
QList<ChartPoint> boardChartPoints(const BoardHistory& records, MonitorType monitorType, const ParamItem& item);

class LineBoardView : public ChartBoardView {
    Q_OBJECT
public:
    LineBoardView(LineBoard board, BoardViewCallbacks callbacks, QWidget* parent = nullptr);
    ~LineBoardView() override;

    const LineBoard& board() const { return m_board; }
    AllFilterEnum range() const { return m_range; }
    const QList<std::shared_ptr<ParamSeriesLoader>>& loaders() const { return m_loaders; }
    bool hasData() const;
    bool zoomEnabled() const { return m_plot->zoomEnabled(); }
    // The runs of values each line draws (one series each; spare series left out), for tests.
    QList<int> runCounts() const;
    // The time labels under the plot: their times (epoch milliseconds) and texts.
    QList<qint64> timeLabelTimes() const { return m_timeLabels->times(); }
    QStringList timeLabelTexts() const { return m_timeLabels->texts(); }
    QChartView* chartView() const { return m_chartView; }
    // The "configuration error" note, when the configuration has no format for the range.
    bool showsConfigurationError() const;
    QStringList legendTexts() const;
    std::pair<qint64, qint64> visibleRange() const;
    ChartTooltipContent* tooltip() const { return m_plot->tooltip(); }

    void selectRange(AllFilterEnum preset);
    void setShiftPressed(bool pressed);
    void showTrackballAt(qint64 timeMs);
    void zoomAround(qint64 timeMs, double factor);
    void panBy(qint64 deltaMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A line's data as a round leaves it: the loader's records and points, and the runs of its
    // values (valuedRuns), worked out off the UI thread.
    struct LineData {
        ParamItem item;
        BoardHistory records;
        QList<ChartPoint> points;
        QList<QList<ChartPoint>> runs;
    };
    struct PreparedLines {
        quint64 generation = 0;
        std::vector<LineData> lines;
    };
    struct Line {
        ParamItem item;
        BoardHistory records;
        QList<ChartPoint> points;  // one per record, NaN where the record lacks the value
        // One series per run of values; those from runsShown on are spares an earlier round
        // needed, kept empty for a later one (a round that changes the number of runs makes no
        // chart objects while it has spares enough).
        std::vector<std::unique_ptr<ThinnedLineSeries>> runs;
        size_t runsShown = 0;
    };
    QList<std::shared_ptr<ParamSeriesLoader>> roundLoaders() const override { return m_loaders; }
    QList<std::shared_ptr<ParamSeriesLoader>> exportLoaders() const override { return m_loaders; }
    QCoro::Task<> prepareSeries(quint64 generation) override;
    void seriesLoaded(bool) override;
    // The board's lines with what the loaders hold now (runs not split yet).
    std::vector<LineData> loadedLines() const;
    static std::vector<LineData> splitIntoRuns(std::vector<LineData> lines);
    // Hands each line its runs, reusing its series in order; only a run beyond every series the
    // line has gets a new one.
    void fillRuns(Line& line, QList<QList<ChartPoint>> runs);
    // Swaps in the lines: in place while the board draws the same lines (a refresh or a range
    // change: the series stay, whatever the number of runs, and take the new points), else
    // through rebuildSeries.
    void showLines(std::vector<LineData> lines);
    // Removes every series and draws the lines anew, one series a run.
    void rebuildSeries(std::vector<LineData> lines);
    void rebuildLegend();
    void updateEmptyState();
    void applyTimeLabels();

    LineBoard m_board;
    AllFilterEnum m_range = AllFilterEnum::today;
    std::optional<ChartFormat> m_format;
    QList<std::shared_ptr<ParamSeriesLoader>> m_loaders;
    std::vector<Line> m_lines;
    std::optional<PreparedLines> m_prepared;

    QChart* m_chart = nullptr;
    QChartView* m_chartView = nullptr;
    QDateTimeAxis* m_xAxis = nullptr;      // maps the lines; not drawn
    std::unique_ptr<TimeAxisLabels> m_timeLabels;  // the drawn time axis: labels at the format's intervals
    QValueAxis* m_yAxis = nullptr;
    QLabel* m_note = nullptr;
    std::unique_ptr<ChartLegend> m_legend;
    std::unique_ptr<TimeChartInteraction> m_plot;
};
