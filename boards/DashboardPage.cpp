/*
 * Builds the dashboard page from a node's boards and turns user actions into new stored nodes.
 * rebuildLayout derives the positions from m_node, and redraw then builds the grid from them, so
 * the two run in that order. Board operations go through runOperation, which applies the saved
 * node and redraws; drags and resizes go through a queue that saves without a redraw. Both paths
 * start from storedNode and write through DashboardBoardList. The coroutines hold a QPointer to
 * the page and check it after each wait before touching members, because the page can be destroyed
 * meanwhile.
 */
#include "boards/DashboardPage.h"

#include "boards/BoardCard.h"
#include "boards/BoardEditors.h"
#include "boards/BoardStyles.h"
#include "boards/BoardTexts.h"
#include "boards/ColumnChartBoard.h"
#include "boards/LineChartBoard.h"
#include "boards/TextBoard.h"
#include "core/app/AppGlobals.h"
#include "core/app/JsonValue.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/ConfigRepository.h"
#include "core/model/RecordIds.h"
#include "core/model/RecordText.h"
#include "shell/GateController.h"
#include "shell/PlaceholderPages.h"
#include "shell/WindowTitleBar.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/Toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The strings are given in a fixed order: Traditional Chinese, Vietnamese, English.
LocalText setupFirstText() {
    return LocalText(QStringLiteral("使用前請先設定"), QStringLiteral("Vui lòng thiết lập trước khi sử dụng"),
                     QStringLiteral("Please setup before use"));
}
LocalText organizeText() {
    return LocalText(QStringLiteral("整理看板"), QStringLiteral("Sắp xếp bảng"), QStringLiteral("Organize board"));
}
LocalText addBoardText() {
    return LocalText(QStringLiteral("新增看板"), QStringLiteral("Thêm bảng"), QStringLiteral("Add Board"));
}

// The result is a reference into the board's own fields, so copy it if it has to outlive the
// board.
const QString& boardIdOf(const ChartBoard& board) { return chartBoardFields(board).id; }

// A function-local static is created at its first use, so a handler can be installed at any point
// of start-up. The one slot is shared by all pages of the process.
BoardExportHandler& exportHandlerSlot() {
    static BoardExportHandler handler;
    return handler;
}
}  // namespace

// ---- board list ------------------------------------------------------------------------------

QString DashboardBoardList::newBoardId(const QList<ChartBoard>& boards) {
    // The predicate tells whether a candidate id is already taken. It sees just the list passed
    // in, so the caller gives the complete list the board will join.
    return newUniqueId([&boards](const QString& id) {
        return std::any_of(boards.cbegin(), boards.cend(), [&id](const ChartBoard& b) { return boardIdOf(b) == id; });
    });
}

// Builds a new node around the list and leaves m_node as it was. A second operation on the same
// object would therefore start from the old boards again; make a new DashboardBoardList from the
// stored node for each change.
QCoro::Task<std::shared_ptr<DashboardItemNode>> DashboardBoardList::save(QList<ChartBoard> boards) {
    const std::shared_ptr<DashboardItemNode> node =
        std::static_pointer_cast<DashboardItemNode>(m_node->copyWith(m_node->content.copyWith(boards)));
    // If storing throws, the exception leaves here and the caller gets no node.
    const PageNodePtr stored = co_await configRepository->updateNode(node);
    (void)stored;
    co_return node;
}

// The boards come by value because a coroutine keeps its parameters in its own frame, while a
// reference could dangle once the task is suspended.
QCoro::Task<std::shared_ptr<DashboardItemNode>> DashboardBoardList::updateAll(QList<ChartBoard> boards) {
    QList<ChartBoard> list = m_node->content.boards;
    for (const ChartBoard& board : std::as_const(boards)) {
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const ChartBoard& b) { return boardIdOf(b) == boardIdOf(board); });
        // The replacements go into a local copy, so when the second of two ids is missing, the
        // first replacement is dropped with the copy.
        if (found == list.end()) throw BoardNotFound();
        *found = board;
    }
    co_return co_await save(std::move(list));
}

QCoro::Task<std::shared_ptr<DashboardItemNode>> DashboardBoardList::add(ChartBoard board) {
    QList<ChartBoard> list = m_node->content.boards;
    // The incoming id is replaced whatever it was, and the new one is chosen against the list
    // before the board joins it.
    list.append(chartBoardCopyWith(board, newBoardId(list)));
    co_return co_await save(std::move(list));
}

QCoro::Task<std::shared_ptr<DashboardItemNode>> DashboardBoardList::duplicate(ChartBoard board) {
    // add already gives a new id, so nothing else is needed. The copy has the start of its source,
    // which comes earlier in the list; when the grid next starts, the source keeps the slot, the
    // copy is given another, and redraw saves that move.
    co_return co_await add(std::move(board));
}

QCoro::Task<std::shared_ptr<DashboardItemNode>> DashboardBoardList::remove(ChartBoard board) {
    QList<ChartBoard> list = m_node->content.boards;
    const QString id = boardIdOf(board);
    // An id that is not in the list removes nothing and is no error; the unchanged list is still
    // stored.
    list.removeIf([&id](const ChartBoard& b) { return boardIdOf(b) == id; });
    co_return co_await save(std::move(list));
}

// ---- board views -----------------------------------------------------------------------------

void setBoardExportHandler(BoardExportHandler handler) { exportHandlerSlot() = std::move(handler); }
const BoardExportHandler& boardExportHandler() { return exportHandlerSlot(); }

QWidget* createBoardView(const ChartBoard& board, const BoardViewCallbacks& callbacks, QWidget* parent) {
    // The three editing callbacks without the export, for the text board. Callbacks the page left
    // unset are passed on empty.
    BoardActions actions{callbacks.onEdit, callbacks.onDuplicate, callbacks.onDelete};
    if (const auto* text = std::get_if<TextBoard>(&board)) return new TextBoardView(*text, actions, parent);
    if (const auto* line = std::get_if<LineBoard>(&board)) return new LineBoardView(*line, callbacks, parent);
    if (const auto* column = std::get_if<ColumnBoard>(&board)) return new ColumnBoardView(*column, callbacks, parent);
    // The last kind is taken with std::get, which throws std::bad_variant_access for any other. A
    // new kind in the variant needs its own branch above this line.
    return unknownBoardCard(std::get<UnknownBoard>(board), callbacks.onDelete, parent);
}

QWidget* unknownBoardCard(const UnknownBoard& board, const std::function<void()>& onDelete, QWidget* parent) {
    // A board of a kind this client does not know: an error card in its place (it can only be
    // deleted), and the page goes on.
    const QString failure = QStringLiteral("Unsupported model ") + recordText(board.stored ? *board.stored : Json());
    writeLog(failure);
    auto* body = new QLabel;
    body->setObjectName(QStringLiteral("unknownBoardError"));
    // The text contains stored data, so markup in it is shown literally and not rendered.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    body->setText(failure);
    // The label has no parent yet, so the theme is looked up through the widget the card will
    // belong to.
    applyTextStyle(body, appThemeOf(parent).darkBodyStyle().withColor(kBoardDanger));
    BoardCardSettings settings;
    settings.stripColour = boardStripColour(false);
    settings.title = LocalText(board.name);
    settings.onDelete = onDelete;
    return new BoardCard(std::move(settings), body, parent);
}

// ---- page ------------------------------------------------------------------------------------

DashboardPage::DashboardPage(std::shared_ptr<DashboardItemNode> node, bool editable, QWidget* parent)
    : QWidget(parent), m_origin(node), m_node(std::move(node)), m_editable(editable) {
    // Both node members start on the same object: m_origin is declared before m_node, so it copies
    // the pointer before the move empties the parameter.
    setObjectName(QStringLiteral("dashboardPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rebuildLayout();
    redraw();
}

// Null entries and nodes of another type are passed over. Without a repository, or without a
// match, the page goes on with the node it has.
std::shared_ptr<DashboardItemNode> DashboardPage::storedNode() const {
    if (configRepository.isSet())
        for (const PageNodePtr& node : configRepository->nodesOf(FeatureType::dashboard))
            if (node && node->id == m_node->id)
                if (auto dashboard = std::dynamic_pointer_cast<DashboardItemNode>(node)) return dashboard;
    return m_node;
}

void DashboardPage::rebuildLayout() {
    m_positions.clear();
    for (const ChartBoard& board : m_node->content.boards) {
        const ChartBoardFields& f = chartBoardFields(board);
        m_positions.append(BoardPosition{f.id, f.x, f.y, f.width, f.height});
    }
    // This sets the flag alone. The switch and the grid take it over in redraw, which has to
    // follow, so a rebuild also ends the organise mode.
    m_organize = false;
    ++m_gridKeyCounter;
}

void DashboardPage::applySavedNode(const std::shared_ptr<DashboardItemNode>& saved) {
    // The node the page was created with is changed in place, so whoever shares that pointer sees
    // the new boards, while m_node moves on to the saved object.
    m_origin->content = saved->content;
    m_node = saved;
    rebuildLayout();
    redraw();
}

void DashboardPage::redraw() {
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        // The redraw can be started by a callback of a card inside the old content, so that widget
        // must outlive its own handler. Hiding it keeps it off the screen until the event loop
        // deletes it.
        m_content->deleteLater();
    }
    // These point into the old content. The branch for an empty dashboard returns without setting
    // them, and eventFilter and setOrganizeMode test them for null.
    m_grid = nullptr;
    m_scroll = nullptr;
    m_organizeSwitch = nullptr;
    m_addButton = nullptr;
    const AppTheme& theme = appThemeOf(this);
    // An editable dashboard without boards skips this branch, since its user needs the add button.
    if (!m_editable && m_node->content.boards.isEmpty()) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("dashboardSetupFirst"));
        label->setAlignment(Qt::AlignCenter);
        setLocalText(label, setupFirstText());
        applyTextStyle(label, theme.darkBodyStyle());
        m_content = label;
        layout()->addWidget(m_content);
        return;
    }
    auto* title = new QLabel;
    title->setObjectName(QStringLiteral("dashboardTitle"));
    title->setTextFormat(Qt::PlainText);
    bindLocalText(title, "dashboardTitle",
                  LocalText([node = m_node](const KVLocalizations& l) { return node->displayName(l); }),
                  [title](const QString& text) { title->setText(text); });
    applyTextStyle(title, theme.darkHeadlineStyle());
    QList<QWidget*> actions;
    if (m_editable) {
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        if (!m_node->content.boards.isEmpty()) {
            auto* toggle = new ToggleSwitch(row);
            toggle->setObjectName(QStringLiteral("dashboardOrganize"));
            toggle->setCheckable(true);
            toggle->setChecked(m_organize);
            // Connected after setChecked, so restoring the state does not call setOrganizeMode.
            connect(toggle, &QAbstractButton::toggled, this, [this](bool on) { setOrganizeMode(on); });
            m_organizeSwitch = toggle;
            rowLayout->addWidget(toggle);
            rowLayout->addSpacing(4);
            auto* label = new QLabel(row);
            setLocalText(label, organizeText());
            applyTextStyle(label, theme.darkLabelStyle());
            rowLayout->addWidget(label);
            rowLayout->addSpacing(20);
        }
        AppButton::Options options;
        options.style = theme.accentLabelStyle();
        options.icon = Glyph::add;
        options.height = 32;
        auto* add = new AppButton(addBoardText(), [this] { addBoard(); }, options, row);
        add->setObjectName(QStringLiteral("dashboardAddBoard"));
        m_addButton = add;
        rowLayout->addWidget(add);
        actions.append(row);
    }
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Positions go in as slots and come back as percent: x 25 becomes 25 × 12 / 100 = slot 3, and
    // a board dropped at slot 4 is written back as 33.33…, which rounds to slot 4 again. writeBack
    // also updates m_positions, so they follow the screen before the save has finished.
    m_grid = new DashboardGrid(
        gridItemsOf(m_positions), [this](const QString& id, QWidget* parent) { return buildBoard(id, parent); },
        [this](const QList<PlacedGridItem>& changed) { saveLayout(writeBack(m_positions, changed)); });
    m_grid->setEditMode(m_organize);
    m_scroll->setWidget(m_grid);
    m_scroll->viewport()->installEventFilter(this);
    // The event filter reports later resizes only, so the present size is handed over once here.
    m_grid->setVisibleSize(m_scroll->viewport()->size());
    m_content = new PageFrame(title, actions, m_scroll, this);
    layout()->addWidget(m_content);
    // Boards that could not stay at their own start keep the place they were given (not again
    // right after such a save failed: the grid shows the stored node as it is).
    if (!m_grid->startMoves().isEmpty() && !m_showingFailedLayout)
        saveLayout(writeBack(m_positions, m_grid->startMoves()));
    // Cleared once a grid has been built, so a later redraw may save start moves again.
    m_showingFailedLayout = false;
}

bool DashboardPage::eventFilter(QObject* watched, QEvent* event) {
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_grid)
        m_grid->setVisibleSize(m_scroll->viewport()->size());
    // The event is only observed; the viewport still gets it.
    return QWidget::eventFilter(watched, event);
}

QWidget* DashboardPage::buildBoard(const QString& id, QWidget* parent) {
    const auto found = std::find_if(m_node->content.boards.cbegin(), m_node->content.boards.cend(),
                                    [&id](const ChartBoard& b) { return boardIdOf(b) == id; });
    if (found == m_node->content.boards.cend()) return nullptr;
    // The callbacks keep a copy, because a layout save replaces m_node without rebuilding the
    // cards, and a reference into the old list could dangle.
    const ChartBoard board = *found;
    BoardViewCallbacks callbacks;
    QPointer<DashboardPage> self(this);
    if (m_editable) {
        callbacks.onEdit = [self, board] {
            if (self) self->updateBoard(board);
        };
        callbacks.onDuplicate = [self, board] {
            if (self) self->duplicateBoard(board);
        };
        callbacks.onDelete = [self, board] {
            if (self) self->deleteBoard(board);
        };
    }
    // Export does not depend on m_editable. The handler is tested now to decide whether the card
    // gets the callback, and again on use, because it may have been replaced or cleared since.
    if (boardExportHandler())
        callbacks.onExport = [self, board](const QList<std::shared_ptr<ParamSeriesLoader>>& loaders) {
            if (self && boardExportHandler()) boardExportHandler()(self, board, loaders);
        };
    return createBoardView(board, callbacks, parent);
}

void DashboardPage::setOrganizeMode(bool on) {
    m_organize = on;
    if (m_organizeSwitch && m_organizeSwitch->isChecked() != on) {
        // Without the blocker, setChecked would emit toggled and enter this function a second
        // time.
        const QSignalBlocker blocker(m_organizeSwitch);
        m_organizeSwitch->setChecked(on);
    }
    if (m_grid && m_grid->editMode() != on) m_grid->setEditMode(on);
}

QCoro::Task<> DashboardPage::addBoard() { return runOperation(Operation::Add, std::nullopt); }
QCoro::Task<> DashboardPage::updateBoard(ChartBoard board) { return runOperation(Operation::Update, std::move(board)); }
QCoro::Task<> DashboardPage::duplicateBoard(ChartBoard board) {
    return runOperation(Operation::Duplicate, std::move(board));
}
QCoro::Task<> DashboardPage::deleteBoard(ChartBoard board) { return runOperation(Operation::Delete, std::move(board)); }

QCoro::Task<> DashboardPage::runOperation(Operation operation, std::optional<ChartBoard> board) {
    QPointer<DashboardPage> self(this);
    // Indexed by the value of Operation, so the order must match the enum.
    static const char* const kLogPrefix[] = {"addBoard error: ", "updateBoard error: ", "duplicateBoard error: ",
                                             "deleteBoard error: "};
    std::optional<ChartBoard> edited;
    if (operation == Operation::Add || operation == Operation::Update) {
        const QList<Device> devices = configRepository.isSet() ? configRepository->devicesWithParams() : QList<Device>();
        const LocalText title = operation == Operation::Add ? boardText::addBoard() : boardText::updateBoard();
        edited = co_await showDashboardBoardEditor(this, devices, title, board);
        // Ends before the busy overlay is shown, so there is nothing to undo when the editor gives
        // no board.
        if (!self || !edited) co_return;
    }
    showBusyOverlay(this);
    try {
        // Every change starts from the list the repository holds now.
        DashboardBoardList list(storedNode());
        std::shared_ptr<DashboardItemNode> saved;
        switch (operation) {
        case Operation::Add: saved = co_await list.add(*edited); break;
        case Operation::Update: {
            // boards() returns a new list on each call, so one copy is kept for both iterators to
            // belong to the same list.
            const QList<ChartBoard> stored = list.boards();
            const auto found = std::find_if(stored.cbegin(), stored.cend(),
                                            [&](const ChartBoard& b) { return boardIdOf(b) == boardIdOf(*board); });
            // The board can disappear from the repository while the editor is open. The throw
            // lands in the handler below, like a failed save.
            if (found == stored.cend()) throw BoardNotFound();
            // What the editor does not show (place, size, markers) is kept from the stored board.
            const QList<ChartBoard> merged{mergeEditedBoard(*found, *edited)};
            saved = co_await list.updateAll(merged);
            break;
        }
        case Operation::Duplicate: saved = co_await list.duplicate(*board); break;
        case Operation::Delete: saved = co_await list.remove(*board); break;
        }
        if (self) {
            applySavedNode(saved);
            showSuccessToast(this);
        }
    } catch (...) {
        // Uses no member of the page, so the failure is logged even when the page is gone.
        writeLog(QString::fromLatin1(kLogPrefix[int(operation)]) + failureText(std::current_exception()));
        if (self) showFailureToast(this);
    }
    if (self) hideBusyOverlay(this);
}

void DashboardPage::saveLayout(QList<BoardPosition> changed) {
    if (changed.isEmpty()) return;
    m_layoutQueue.append(std::move(changed));
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped. It sets m_savingLayout before its first wait, so a second drag during a save just
    // joins the queue.
    if (!m_savingLayout) drainLayoutSaves();
}

QCoro::Task<> DashboardPage::drainLayoutSaves() {
    QPointer<DashboardPage> self(this);
    m_savingLayout = true;
    while (!m_layoutQueue.isEmpty()) {
        const QList<BoardPosition> changed = m_layoutQueue.takeFirst();
        // Built from the node stored now, so a save never undoes the one before it.
        const std::shared_ptr<DashboardItemNode> stored = storedNode();
        QList<ChartBoard> copies;
        for (const BoardPosition& p : changed) {
            for (const ChartBoard& board : stored->content.boards) {
                // A board deleted since the drag matches nothing and is left out; passing it on
                // would make updateAll throw and lose the other changes of this entry.
                if (boardIdOf(board) != p.id) continue;
                // No id is given, so the copy keeps its own and updateAll can find the board to
                // replace.
                copies.append(chartBoardCopyWith(board, std::nullopt, p.width, p.height, p.x, p.y));
                break;
            }
        }
        if (copies.isEmpty()) continue;
        try {
            DashboardBoardList list(stored);
            const std::shared_ptr<DashboardItemNode> saved = co_await list.updateAll(copies);
            if (!self) co_return;
            // No redraw here: the grid already shows these places, and a rebuild would end the
            // organise mode in the middle of the user's work.
            m_node = saved;
            m_origin->content = saved->content;
        } catch (...) {
            writeLog(QStringLiteral("updateBoard error: ") + failureText(std::current_exception()));
            if (!self) co_return;
            showFailureToast(this);
            // Show what is stored: the places still waiting were moves from a place that is gone.
            m_layoutQueue.clear();
            m_node = storedNode();
            m_origin->content = m_node->content;
            rebuildLayout();
            // Has to be set before redraw. Otherwise a grid whose start moves could not be saved
            // would queue the same save again, and this loop would repeat it for as long as saving
            // fails.
            m_showingFailedLayout = true;
            redraw();
        }
    }
    // Nothing is awaited between the last test of the queue and this line, so no change can be
    // queued in between and left behind.
    m_savingLayout = false;
}

// ---- registration ----------------------------------------------------------------------------

void registerDashboardPage() {
    // The page shows the first dashboard item among the nodes; a list without one gives no page.
    registerNodePageFactory(
        FeatureType::dashboard, [](const QList<PageNodePtr>& nodes, bool editable, QWidget* parent) -> QWidget* {
            for (const PageNodePtr& node : nodes)
                if (auto dashboard = std::dynamic_pointer_cast<DashboardItemNode>(node))
                    return new DashboardPage(dashboard, editable, parent);
            return nullptr;
        });
}
