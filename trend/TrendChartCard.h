#pragma once
// One trend chart: the parameters of a trend page's board over a preset window, refreshed at
// the board's read interval while the page is live. The chart is fed through the thinning model
// (SeriesThinning.h), so a year of one-minute data per series draws and zooms at once.
//
// Every load carries a generation: selecting a range or toggling the live switch starts a new
// one, and a load or timer of an older generation changes nothing and arms nothing. The busy
// state follows the newest first load only.

#include "charts/ChartTooltipContent.h"
#include "charts/ParamSeriesLoader.h"
#include "charts/SeriesThinning.h"
#include "charts/TimeChartInteraction.h"
#include "core/model/PageNodes.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

class BoardCard;
class ChartLegend;
class QAbstractButton;
class TimeAxisLabels;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QTimer;
class QValueAxis;


struct TrendSeries {
    ParamItem item;
    QList<ChartPoint> points;
};

class TrendChartCard : public QWidget {
    Q_OBJECT
public:
    explicit TrendChartCard(std::shared_ptr<TrendItemNode> node, QWidget* parent = nullptr);
    ~TrendChartCard() override;

    // The ranges the card offers.
    static QList<AllFilterEnum> rangeChoices();

    const std::shared_ptr<TrendItemNode>& node() const { return m_node; }
    AllFilterEnum range() const { return m_range; }
    const QList<TrendSeries>& series() const { return m_series; }
    bool isBusy() const { return m_busy; }
    bool isLive() const;
    bool hasPlottableSeries() const;
    bool zoomPanEnabled() const { return m_plot->zoomEnabled(); }
    bool isTimerArmed() const;
    // Loads finished since set-up (any generation), for tests.
    int loadsFinished() const { return m_loadsFinished; }
    // The shown time range of the chart, epoch milliseconds.
    std::pair<qint64, qint64> visibleRange() const;
    // Points handed to the chart's line of an item.
    qsizetype shownPointCount(const QString& itemId) const;
    QChartView* chartView() const { return m_chartView; }
    ChartTooltipContent* tooltip() const { return m_plot->tooltip(); }
    // What each legend entry reads (name with unit, "!!!" when the item cannot be read).
    QStringList legendTexts() const;
    // The time labels under the plot: their times and texts.
    QList<qint64> timeLabelTimes() const;
    QStringList timeLabelTexts() const;
    QValueAxis* valueAxis() const { return m_yAxis; }

    // Draws the given series in place of the current ones (what a rebuild draws from the
    // loaders' caches).
    void showSeries(QList<TrendSeries> series);
    // Replaces series' points (by series index) by newer versions and redraws the lines once.
    void updateSeriesPoints(QList<std::pair<qsizetype, QList<ChartPoint>>> updates);

    void selectRange(AllFilterEnum range);
    QCoro::Task<> setLiveEnabled(bool value);
    void setShiftPressed(bool pressed);
    // Shows the trackball and tooltip at a time (a click at that time).
    void showTrackballAt(qint64 timeMs);
    // Zooms the time axis by a factor around a time (wheel), or pans it by milliseconds (drag).
    void zoomAround(qint64 timeMs, double factor);
    void panBy(qint64 deltaMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> refresh(bool first, quint64 generation);
    QCoro::Task<> loadSeries(bool first, quint64 generation);
    void rebuildSeries();
    void rebuildLegend();
    void updateTitle();
    void updateEmptyState();
    void applyTimeLabels();
    void setBusy(bool busy);
    // Every parameter of the board can be read (true without parameters).
    bool boardValid() const;

    std::shared_ptr<TrendItemNode> m_node;
    AllFilterEnum m_range = AllFilterEnum::last24h;
    QList<std::shared_ptr<TrendSeriesLoader>> m_loaders;
    QList<TrendSeries> m_series;
    std::map<QString, std::unique_ptr<ThinnedLineSeries>> m_controllers;
    bool m_busy = false;
    quint64 m_generation = 0;
    int m_loadsFinished = 0;

    BoardCard* m_card = nullptr;
    QLabel* m_title = nullptr;
    QAbstractButton* m_liveSwitch = nullptr;
    QChartView* m_chartView = nullptr;
    QChart* m_chart = nullptr;
    QDateTimeAxis* m_xAxis = nullptr;  // maps the lines; not drawn
    std::unique_ptr<TimeAxisLabels> m_timeLabels;  // the drawn time axis
    QValueAxis* m_yAxis = nullptr;
    QLabel* m_empty = nullptr;
    std::unique_ptr<ChartLegend> m_legend;
    QTimer* m_timer = nullptr;
    std::unique_ptr<TimeChartInteraction> m_plot;
};
