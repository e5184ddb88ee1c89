#pragma once
// The column chart boards of a dashboard. A board of one parameter compares the current period
// with the previous one (a comparison chosen in the card; the previous period's columns are
// moved onto the matching time of the current one and drawn faded); a board of two or more
// parameters shows one column series per parameter over a chart range preset. History is
// loaded in the time mode of the choice's column chart format and refreshed about 60 s after a
// successful load and about 10 s after a failed one, like the line board.
//
// A choice whose format is missing from the configuration, or has no time mode (a column
// cannot show raw values), shows "configuration error" and loads nothing. Every refresh chain
// carries a generation: a load or timer of an older choice changes nothing and arms nothing.

#include "boards/BoardViewCallbacks.h"
#include "boards/ChartBoardParts.h"
#include "boards/ChartBoardView.h"
#include "charts/ChartTooltipContent.h"
#include "charts/ParamSeriesLoader.h"
#include "core/model/AppConfig.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class BoardCard;
class ChartLegend;
class QCategoryAxis;
class QBarSeries;
class QChart;
class QChartView;
class QLabel;
class QTimer;
class QValueAxis;

// One column series: a loader's aggregates, named by the series name or the item's label, and
// for a previous period, drawn faded at the times timeShift gives.
struct ColumnSeriesData {
    QString name;
    ParamItem item;
    bool isPrevious = false;
    QList<AggregatedValueRecord> records;
    std::function<QDateTime(const QDateTime&)> timeShift;
};

// The chart body shared by both column boards: a column per record and series on a time
// category axis (one slot per step time that any series has), columns of one time side by
// side, a 1500 ms grow-in on a new choice, a legend, a tap tooltip shown for 3 s, and
// Shift + wheel zoom and Shift + drag pan along the time axis.
class ColumnChart : public QWidget {
    Q_OBJECT
public:
    explicit ColumnChart(QWidget* parent = nullptr);
    ~ColumnChart() override;

    // Draws the series; the time labels use the format's pattern and are placed at the steps
    // where its interval type begins a new unit. animate plays the grow-in.
    void setSeries(QList<ColumnSeriesData> series, const ChartFormat& format, int fractionDigits,
                   MonitorType monitorType, bool animate);
    // No format: no columns, blank axes and the "configuration error" note.
    void showConfigurationError();

    bool hasData() const;
    bool showsConfigurationError() const { return m_configurationError; }
    bool zoomEnabled() const { return hasData() && m_shiftPressed; }
    void setShiftPressed(bool pressed);
    // The step times on the axis (epoch milliseconds), ascending; the visible slots [first, last].
    const QList<qint64>& slotTimes() const { return m_times; }
    std::pair<int, int> visibleSlots() const { return {m_first, m_last}; }
    // The label texts shown under the visible slots.
    QStringList visibleLabels() const;
    QStringList legendTexts() const;
    // The plotted value of series s at slot i, none where the series has no record there.
    std::optional<double> valueAt(int series, int slot) const;
    const QList<ColumnSeriesData>& series() const { return m_series; }
    QBarSeries* barSeries() const { return m_bars; }
    QChartView* chartView() const { return m_view; }
    QLabel* note() const { return m_note; }

    void zoomAround(int slot, double factor);
    void panBy(int steps);
    // The tooltip of one column (as a tap on it); nothing where the series has no record.
    void showTooltip(int series, int slot);
    ChartTooltipContent* tooltip() const { return m_tooltip; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLabels();
    void clearCategories();
    void applyVisibleRange();
    void fitValueAxis();
    int slotAtViewX(double x) const;

    QList<ColumnSeriesData> m_series;
    // Per series, the record index at each slot (-1: none).
    QList<QList<int>> m_recordAt;
    QList<qint64> m_times;
    QStringList m_labels;  // the label texts shown
    QString m_labelsKey;   // what the labels shown were made for
    ChartFormat m_format;
    int m_fractionDigits = 2;
    MonitorType m_monitorType = MonitorType::value;
    bool m_configurationError = false;
    bool m_shiftPressed = false;
    int m_first = 0;
    int m_last = -1;
    std::optional<double> m_dragFromX;

    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QBarSeries* m_bars = nullptr;
    QCategoryAxis* m_xAxis = nullptr;
    QValueAxis* m_yAxis = nullptr;
    QLabel* m_note = nullptr;
    std::unique_ptr<ChartLegend> m_legend;
    QPointer<ChartTooltipContent> m_tooltip;
};

class ColumnBoardView : public ChartBoardView {
    Q_OBJECT
public:
    ColumnBoardView(ColumnBoard board, BoardViewCallbacks callbacks, QWidget* parent = nullptr);
    ~ColumnBoardView() override;

    const ColumnBoard& board() const { return m_board; }
    // One parameter: the comparison chart; two or more: the range chart.
    bool isComparison() const { return m_comparison.has_value(); }
    std::optional<AllFilterEnum> range() const { return m_range; }
    std::optional<CompareFilter> comparison() const { return m_comparison; }
    // The range chart's loaders, or the comparison's current-period loaders.
    const QList<std::shared_ptr<ParamSeriesLoader>>& loaders() const { return m_loaders; }
    const QList<std::shared_ptr<ParamSeriesLoader>>& previousLoaders() const { return m_previousLoaders; }
    // What the export receives: the loaders, then the previous-period loaders.
    QList<std::shared_ptr<ParamSeriesLoader>> exportLoaders() const override;
    bool showsConfigurationError() const { return !m_format; }
    const std::optional<ChartFormat>& format() const { return m_format; }
    ColumnChart* chart() const { return m_chart; }

    void selectRange(AllFilterEnum preset);
    void selectComparison(CompareFilter comparison);

private:
    void startChoice();
    QList<std::shared_ptr<ParamSeriesLoader>> roundLoaders() const override { return m_loaders + m_previousLoaders; }
    void seriesLoaded(bool first) override { rebuildSeries(first); }
    void rebuildSeries(bool animate);

    ColumnBoard m_board;
    std::optional<AllFilterEnum> m_range;
    std::optional<CompareFilter> m_comparison;
    std::optional<ChartFormat> m_format;
    QList<std::shared_ptr<ParamSeriesLoader>> m_loaders;
    QList<std::shared_ptr<ParamSeriesLoader>> m_previousLoaders;

    ColumnChart* m_chart = nullptr;
};
