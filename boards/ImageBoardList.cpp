/*
 * Changes the board list or the image of a page node by writing a whole new node. A change takes
 * the node from current(), copies its content with the new part and hands it to store(), which
 * awaits the repository. duplicate() goes through add() and so gets a fresh id too. Errors thrown
 * on the way reach the awaiting caller.
 */
#include "boards/ImageBoardList.h"

#include "boards/PageImages.h"
#include "core/app/AppGlobals.h"
#include "core/model/ConfigRepository.h"
#include "core/model/RecordIds.h"

#include <stdexcept>

// Positions from 0 to 100 stay in that range: 50 gives 51, 100 gives 99 and 0 gives 1.
double duplicateOffset(double position) { return position > 50 ? position - 1 : position + 1; }

template <typename Node>
QString ImageBoardList<Node>::newBoardId(const QList<Board>& boards) {
    return newUniqueId([&boards](const QString& id) {
        for (const Board& board : boards)
            if (board.id == id) return true;
        return false;
    });
}

// A held node with the same id but another type is passed over, and m_node is given back instead.
template <typename Node>
std::shared_ptr<Node> ImageBoardList<Node>::current() const {
    if (configRepository.isSet()) {
        for (const PageNodePtr& held : configRepository->nodesOf(Node::kind))
            if (held->id == m_node->id)
                if (auto node = std::dynamic_pointer_cast<Node>(held)) return node;
    }
    return m_node;
}

template <typename Node>
QCoro::Task<std::shared_ptr<Node>> ImageBoardList<Node>::store(std::shared_ptr<Node> node) {
    PageNodePtr asPage = node;
    co_await configRepository->updateNode(asPage);
    co_return node;
}

template <typename Node>
QCoro::Task<std::shared_ptr<Node>> ImageBoardList<Node>::add(Board board) {
    const std::shared_ptr<Node> held = current();
    QList<Board> boards = held->content.boards;
    // The id of the given board is replaced, so a caller may pass a copy of an existing board.
    boards.append(board.copyWith(newBoardId(boards)));
    std::shared_ptr<Node> next = held->copyWith(held->content.copyWith(std::nullopt, std::nullopt, boards));
    std::shared_ptr<Node> saved = co_await store(next);
    co_return saved;
}

template <typename Node>
QCoro::Task<std::shared_ptr<Node>> ImageBoardList<Node>::duplicate(Board board) {
    const Board moved = board.copyWith(std::nullopt, duplicateOffset(board.x), duplicateOffset(board.y));
    std::shared_ptr<Node> saved = co_await add(moved);
    co_return saved;
}

template <typename Node>
QCoro::Task<std::shared_ptr<Node>> ImageBoardList<Node>::remove(Board board) {
    const std::shared_ptr<Node> held = current();
    QList<Board> boards = held->content.boards;
    // An id that is not in the list removes nothing and raises no error; the node is stored all
    // the same.
    boards.removeIf([&board](const Board& b) { return b.id == board.id; });
    std::shared_ptr<Node> next = held->copyWith(held->content.copyWith(std::nullopt, std::nullopt, boards));
    std::shared_ptr<Node> saved = co_await store(next);
    co_return saved;
}

template <typename Node>
QCoro::Task<std::shared_ptr<Node>> ImageBoardList<Node>::update(Board board) {
    const std::shared_ptr<Node> held = current();
    QList<Board> boards = held->content.boards;
    bool found = false;
    for (Board& b : boards) {
        if (b.id == board.id) {
            // Replaced in place, so the order of the boards stays the same.
            b = board;
            found = true;
            break;
        }
    }
    if (!found) throw std::runtime_error("board not found");
    std::shared_ptr<Node> next = held->copyWith(held->content.copyWith(std::nullopt, std::nullopt, boards));
    std::shared_ptr<Node> saved = co_await store(next);
    co_return saved;
}

template <typename Node>
QCoro::Task<std::shared_ptr<Node>> ImageBoardList<Node>::setImage(QByteArray bytes) {
    const PageImage image = co_await uploadPageImage(std::move(bytes));
    // The node as held after the upload's snapshot was applied.
    const std::shared_ptr<Node> held = current();
    std::optional<QString> name = image.name;
    std::optional<double> ratio = image.aspectRatio;
    std::shared_ptr<Node> next = held->copyWith(held->content.copyWith(name, ratio));
    std::shared_ptr<Node> saved = co_await store(next);
    co_return saved;
}

// The templates are defined in this source file, so a further node type needs its own line here to
// link.
template class ImageBoardList<ControlItemNode>;
template class ImageBoardList<DiagramItemNode>;
