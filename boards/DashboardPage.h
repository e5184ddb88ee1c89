#pragma once
// The dashboard page: the boards of one dashboard item as cards on the twelve-column grid, with
// the board operations of an entitled user (add, update, duplicate, delete) and the organise
// mode in which cards are dragged and resized. Every change is stored as a new node through the
// configuration repository, built from the node the repository holds now.
//
// Layout saves run one after another, each built from the latest stored node, so two quick
// drags are both kept; a failed save rebuilds the grid from the stored node, so the screen never
// shows a place that is not stored.

#include "boards/BoardViewCallbacks.h"
#include "boards/DashboardGrid.h"
#include "boards/DashboardLayout.h"
#include "charts/ParamSeriesLoader.h"
#include "core/model/PageNodes.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stdexcept>

class QAbstractButton;
class QScrollArea;

// The failure of changing a board that is no longer in the stored list.
struct BoardNotFound : std::runtime_error {
    BoardNotFound() : std::runtime_error("board not found") {}
};

// The board-list operations of one dashboard node; each stores the new node through the
// repository and gives the node it built.
class DashboardBoardList {
public:
    explicit DashboardBoardList(std::shared_ptr<DashboardItemNode> node) : m_node(std::move(node)) {}

    QList<ChartBoard> boards() const { return m_node->content.boards; }
    // Replaces each given board (by id, in order); an id not in the list fails with
    // BoardNotFound and nothing is stored.
    QCoro::Task<std::shared_ptr<DashboardItemNode>> updateAll(QList<ChartBoard> boards);
    // Appends the board under a new id.
    QCoro::Task<std::shared_ptr<DashboardItemNode>> add(ChartBoard board);
    // Appends a copy (same place and size) under a new id.
    QCoro::Task<std::shared_ptr<DashboardItemNode>> duplicate(ChartBoard board);
    // Drops every board with the board's id.
    QCoro::Task<std::shared_ptr<DashboardItemNode>> remove(ChartBoard board);
    QCoro::Task<std::shared_ptr<DashboardItemNode>> save(QList<ChartBoard> boards);

    // A random id that no board of the list has.
    static QString newBoardId(const QList<ChartBoard>& boards);

private:
    std::shared_ptr<DashboardItemNode> m_node;
};

// The export of a chart board with the loaders its view holds; installed by the export, none
// until then (chart boards then show no export button).
using BoardExportHandler =
    std::function<void(QWidget* context, const ChartBoard& board, const QList<std::shared_ptr<ParamSeriesLoader>>&)>;
void setBoardExportHandler(BoardExportHandler handler);
const BoardExportHandler& boardExportHandler();

// The view of a board by its kind; the text board takes no export.
QWidget* createBoardView(const ChartBoard& board, const BoardViewCallbacks& callbacks, QWidget* parent = nullptr);
// The card of a board of an unknown kind: "Unsupported model " and the board, in red (logged).
QWidget* unknownBoardCard(const UnknownBoard& board, const std::function<void()>& onDelete, QWidget* parent = nullptr);

class DashboardPage : public QWidget {
    Q_OBJECT
public:
    DashboardPage(std::shared_ptr<DashboardItemNode> node, bool editable, QWidget* parent = nullptr);

    const std::shared_ptr<DashboardItemNode>& node() const { return m_node; }
    bool isEditable() const { return m_editable; }
    bool organize() const { return m_organize; }
    int gridKeyCounter() const { return m_gridKeyCounter; }
    const QList<BoardPosition>& positions() const { return m_positions; }
    DashboardGrid* grid() const { return m_grid; }
    QAbstractButton* organizeSwitch() const { return m_organizeSwitch; }
    QAbstractButton* addButton() const { return m_addButton; }
    // Layout saves waiting or running.
    bool isSavingLayout() const { return m_savingLayout; }

    void setOrganizeMode(bool on);
    QCoro::Task<> addBoard();
    QCoro::Task<> updateBoard(ChartBoard board);
    QCoro::Task<> duplicateBoard(ChartBoard board);
    QCoro::Task<> deleteBoard(ChartBoard board);
    // Stores the changed places and sizes (queued behind a save that runs).
    void saveLayout(QList<BoardPosition> changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Operation { Add, Update, Duplicate, Delete };
    QCoro::Task<> runOperation(Operation operation, std::optional<ChartBoard> board);
    QCoro::Task<> drainLayoutSaves();
    void rebuildLayout();
    void applySavedNode(const std::shared_ptr<DashboardItemNode>& saved);
    void redraw();
    QWidget* buildBoard(const QString& id, QWidget* parent);
    // The node the repository holds now under this page's id (the page's own when none).
    std::shared_ptr<DashboardItemNode> storedNode() const;

    std::shared_ptr<DashboardItemNode> m_origin;
    std::shared_ptr<DashboardItemNode> m_node;
    bool m_editable;
    bool m_organize = false;
    int m_gridKeyCounter = 0;
    QList<BoardPosition> m_positions;
    QList<QList<BoardPosition>> m_layoutQueue;
    bool m_savingLayout = false;
    bool m_showingFailedLayout = false;

    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    DashboardGrid* m_grid = nullptr;
    QAbstractButton* m_organizeSwitch = nullptr;
    QAbstractButton* m_addButton = nullptr;
};

// Registers the dashboard page for dashboard items of the page tree.
void registerDashboardPage();
