/*
 * Runs the repeating round behind a chart board: load the series, let the derived view prepare,
 * draw in a turn, then wait on a one-shot timer. A derived view builds the card first, since the
 * round uses it; for a choice it then calls beginChoice, puts its loaders in place and passes the
 * returned generation to startChain. After each suspension the coroutines check that the view
 * still exists and that their generation is the current one.
 */
#include "boards/ChartBoardView.h"

#include "boards/BoardStyles.h"
#include "boards/ChartBoardParts.h"
#include "core/app/AppGlobals.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "shell/ui/LocalTexts.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

ChartBoardView::ChartBoardView(BoardViewCallbacks callbacks, QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)) {
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { refreshSeries(false, m_generation); });
}

ChartBoardView::~ChartBoardView() {
    ++m_generation;  // loads still running find their generation gone
    m_timer->stop();
}

void ChartBoardView::buildCard(const ChartBoardFields& board, QWidget* body, QList<BoardCardOption> options,
                               int selected, std::function<void(int)> onChosen) {
    BoardCardSettings settings;
    settings.stripColour = boardStripColour(!configRepository.isSet() || hasValidParam(*configRepository, board.params));
    settings.title = LocalText(board.name);
    settings.titleStyle = scaledBoardTextStyle(board, appThemeOf(this).darkHeadlineStyle());
    settings.onEdit = m_callbacks.onEdit;
    settings.onDuplicate = m_callbacks.onDuplicate;
    settings.onDelete = m_callbacks.onDelete;
    settings.options = std::move(options);
    settings.selected = selected;
    settings.onOptionChanged = std::move(onChosen);
    if (m_callbacks.onExport)
        settings.onExport = [this] {
            if (m_callbacks.onExport) m_callbacks.onExport(exportLoaders());
        };
    m_card = new BoardCard(std::move(settings), body, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
}

std::optional<int> ChartBoardView::nextRefreshInMs() const {
    // The value is the full wait the timer was started with, not the time left of it; while a
    // round runs the timer is stopped and there is none.
    return m_timer->isActive() ? std::optional<int>(m_timer->interval()) : std::nullopt;
}

void ChartBoardView::refreshNow() {
    // The timer is inactive while a round runs, so a call then does nothing and cannot start a
    // second chain beside it.
    if (m_timer->isActive()) m_timer->start(0);
}

quint64 ChartBoardView::beginChoice() {
    m_timer->stop();
    return ++m_generation;
}

void ChartBoardView::startChain(quint64 generation, bool loadable) {
    if (!loadable) {
        // Nothing can be loaded for this choice: the board waits for another one.
        m_loading = false;
        // An ended chain returns before it clears its ring, so a first load cut short by this
        // choice would leave the card busy.
        m_card->setBusy(false);
        return;
    }
    refreshSeries(true, generation);
}

QCoro::Task<> ChartBoardView::refreshSeries(bool first, quint64 generation) {
    QPointer<ChartBoardView> self(this);
    m_timer->stop();
    const bool ok = co_await reloadSeries(first, generation);
    if (!self || generation != m_generation) co_return;
    ++m_roundsFinished;
    // The wait counts from the end of the round, so a slow load does not overlap the next one.
    m_timer->start(chartWaitMs(ok ? kChartRefreshMs : kChartRetryMs));
}

QCoro::Task<> ChartBoardView::prepareSeries(quint64) { co_return; }

QCoro::Task<bool> ChartBoardView::reloadSeries(bool first, quint64 generation) {
    QPointer<ChartBoardView> self(this);
    if (first) {
        m_loading = true;
        m_card->setBusy(true);
    }
    const std::function<bool()> wanted = [self, generation] { return self && generation == self->m_generation; };
    // The copied list keeps the loaders alive through the waits, even when a new choice clears the
    // view's own lists.
    const QList<std::shared_ptr<ParamSeriesLoader>> loaders = roundLoaders();
    const bool ok = co_await loadSeriesInOrder(loaders, wanted);
    if (!self || generation != m_generation) co_return false;
    co_await prepareSeries(generation);
    if (!self || generation != m_generation) co_return false;
    // Boards whose loads end together draw one after the other, each in a turn of its own.
    const std::unique_ptr<BoardDrawTurn> turn = co_await takeBoardDrawTurn();
    if (!self || generation != m_generation) co_return false;
    // A failed round draws too, from whatever the loaders hold; ok only selects the wait that
    // follows.
    seriesLoaded(first);
    if (first) {
        m_loading = false;
        m_card->setBusy(false);
    }
    co_return ok;
}
