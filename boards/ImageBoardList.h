#pragma once
// The board-list rules of diagram and control pages: boards are added with a fresh id at the end,
// duplicated one percent towards the middle, deleted and replaced by id, and the page image is
// set; each change is stored as a new node through the configuration repository. A change starts
// from the node the repository holds now (by the page's node id), never from a page's copy, so a
// board another window added meanwhile is kept.

#include "core/model/PageNodes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

template <typename Node>
class ImageBoardList {
public:
    using Board = typename std::remove_cvref_t<decltype(std::declval<Node>().content.boards)>::value_type;

    explicit ImageBoardList(std::shared_ptr<Node> node) : m_node(std::move(node)) {}

    // Copies of the node's boards.
    QList<Board> boards() const { return m_node->content.boards; }
    // A random UUID that no board of the list has.
    static QString newBoardId(const QList<Board>& boards);

    // Each gives the saved node.
    QCoro::Task<std::shared_ptr<Node>> add(Board board);
    // The copy moved by one percent on each axis: −1 above 50, +1 otherwise.
    QCoro::Task<std::shared_ptr<Node>> duplicate(Board board);
    QCoro::Task<std::shared_ptr<Node>> remove(Board board);
    // Fails with "board not found" (nothing saved) when no board has the board's id.
    QCoro::Task<std::shared_ptr<Node>> update(Board board);
    // Uploads the picture, then stores its name and aspect ratio; the boards are kept.
    QCoro::Task<std::shared_ptr<Node>> setImage(QByteArray bytes);

private:
    // The node as the repository holds it now (the page's copy when the repository has none).
    std::shared_ptr<Node> current() const;
    QCoro::Task<std::shared_ptr<Node>> store(std::shared_ptr<Node> node);

    std::shared_ptr<Node> m_node;
};

using ControlBoardList = ImageBoardList<ControlItemNode>;
using DiagramBoardList = ImageBoardList<DiagramItemNode>;

// The board at the position of the duplicate: one percent towards the middle on each axis.
double duplicateOffset(double position);
