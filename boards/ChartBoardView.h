#pragma once
// What the dashboard's line and column boards share around their charts: the board card (strip,
// title, item menu, export and the choice selector), and the refresh chain. A chain loads the
// board's loaders in turn, lets the board prepare what it will draw on a worker, draws the
// board's series in a draw turn of its own and arms its one-shot timer again: about
// kChartRefreshMs after a load, about kChartRetryMs after a failure (chartWaitMs spreads them).
//
// Every chain carries a generation: a new choice starts a new one, and a load or timer of an
// older generation changes nothing and arms nothing, so after any number of choices one chain
// runs and the busy ring follows the newest first load.

#include "boards/BoardCard.h"
#include "boards/BoardViewCallbacks.h"
#include "core/model/BoardRecords.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ParamSeriesLoader;
class QTimer;

class ChartBoardView : public QWidget {
    Q_OBJECT
public:
    ~ChartBoardView() override;

    bool isLoading() const { return m_loading; }
    std::optional<int> nextRefreshInMs() const;
    // The refresh that waits runs now instead of after its wait (tests and benchmarks).
    void refreshNow();
    // Rounds finished in the current generation, for tests.
    int roundsFinished() const { return m_roundsFinished; }
    BoardCard* card() const { return m_card; }

protected:
    ChartBoardView(BoardViewCallbacks callbacks, QWidget* parent);

    // The card around body, filled from the board (strip, title and its style, the item menu of
    // the callbacks) with the board's choices; the export button hands over exportLoaders().
    void buildCard(const ChartBoardFields& board, QWidget* body, QList<BoardCardOption> options, int selected,
                   std::function<void(int)> onChosen);
    // A new choice: the running chain's generation ends and its timer stops.
    quint64 beginChoice();
    // Starts the new choice's chain with a first load (busy ring), or, when nothing can be
    // loaded for the choice, leaves the board idle.
    void startChain(quint64 generation, bool loadable);

    // The loaders of one round, in load order.
    virtual QList<std::shared_ptr<ParamSeriesLoader>> roundLoaders() const = 0;
    // What the export receives.
    virtual QList<std::shared_ptr<ParamSeriesLoader>> exportLoaders() const = 0;
    // Works out, off the UI thread, what the next seriesLoaded will draw from what the loaders
    // hold, after a round's loads and before the board takes its draw turn (nothing by
    // default). A view keeps what it prepared with the generation given, and draws it only
    // while that generation is current().
    virtual QCoro::Task<> prepareSeries(quint64 generation);
    // Draws the series from what the loaders hold; first: after the first load of a choice.
    virtual void seriesLoaded(bool first) = 0;
    // The generation of the current choice.
    quint64 currentGeneration() const { return m_generation; }

    BoardViewCallbacks m_callbacks;

private:
    QCoro::Task<> refreshSeries(bool first, quint64 generation);
    QCoro::Task<bool> reloadSeries(bool first, quint64 generation);

    bool m_loading = false;
    quint64 m_generation = 0;
    int m_roundsFinished = 0;
    BoardCard* m_card = nullptr;
    QTimer* m_timer = nullptr;
};
