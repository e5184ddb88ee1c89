#pragma once
// The page of a diagram or control item: the page image with framed boards placed on it in
// percent of the image, so a board stays on the same spot of the picture whatever the window
// size. Boards and their text are drawn at the scale W / 1592 of the image's drawn width W. An
// editable page also adds (from its frame's button or a tap on the image), edits, duplicates,
// deletes and drags boards and sets the image; each change is stored as a new node.

#include "boards/ImageBoardList.h"
#include "core/app/Localization.h"
#include "core/model/BoardRecords.h"
#include "core/model/DeviceRecords.h"
#include "shell/GateController.h"
#include "shell/PlaceholderPages.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

// An image drawn this wide shows its boards at their natural size.
constexpr double kNaturalImageWidth = 1592;

// The point's position in percent of the widget's box; none unless both lie within 0..100.
std::optional<QPointF> boardPositionAt(const QWidget* box, QPoint globalPoint);

// The image with the boards over it. Board views are its children, placed at W·x/100, H·y/100
// and kept inside the image (so their menus stay reachable).
class ImagePageCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ImagePageCanvas(QWidget* parent = nullptr);
    // Lets go of its picture's images in the store: a page left holds no picture.
    ~ImagePageCanvas() override;
    void setImage(std::optional<QString> name);
    // The board views in list order with their positions in percent.
    void setBoards(QList<std::pair<QWidget*, QPointF>> boards);
    void placeBoards();
    QList<QWidget*> boardViews() const;
    // Where the board view's top-left corner is drawn.
    static QPoint boardOrigin(QSize canvas, QPointF percent, QSize board);
    // A tap on the picture; with one set, the picture is also a stop of the keyboard's way, and
    // Enter or Space there taps its centre.
    void setOnTap(std::function<void(QPoint globalPoint)> onTap);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QPoint globalPoint)> m_onTap;
    std::optional<QString> m_image;
    QList<std::pair<QPointer<QWidget>, QPointF>> m_boards;
};

// One board over the image: its frame (padding 4 px left, right and bottom, the board's box
// style) holding the name and the rows, then, 4 px to the right on white, the action menu. With
// callbacks it can be dragged: a copy follows the pointer and the drop calls onMoved with the
// global position of the copy's top-left corner.
class ImageBoardView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(QPoint globalTopLeft)> onMoved;
        std::function<void()> onEdit;
        std::function<void()> onDelete;
        std::function<void()> onDuplicate;
        bool any() const { return onMoved || onEdit || onDelete || onDuplicate; }
    };
    ImageBoardView(std::optional<QString> name, const std::optional<TextStyleSetting>& nameStyle,
                   const std::optional<BoxStyle>& frame, QWidget* rows, Callbacks callbacks, QWidget* parent = nullptr);
    QWidget* frameView() const { return m_frame; }
    QWidget* menu() const { return m_menu; }
    bool dragging() const { return m_ghost != nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Callbacks m_callbacks;
    QWidget* m_frame;
    QWidget* m_menu = nullptr;
    std::optional<QPoint> m_pressAt;  // where the board was grabbed, in its own coordinates
    QPointer<QLabel> m_ghost;
};

// The page, independent of the board kind.
class ImageBoardPage : public QWidget {
    Q_OBJECT
public:
    ~ImageBoardPage() override;

    bool editable() const { return m_editable; }
    ImagePageCanvas* canvas() const { return m_canvas; }
    // The scale the boards are drawn at now (0 without an image).
    double scale() const { return m_scale; }
    // The tap menu ("Add Board", "Cancel"); Escape closes it.
    QCoro::Task<> onImageTap(QPoint globalPoint);
    // Picks, confirms, uploads and stores a new image.
    QCoro::Task<> updateImage();
    // Opens the board editor for a new board at the position (percent).
    QCoro::Task<> addBoardAt(QPointF percent);

protected:
    ImageBoardPage(bool editable, QWidget* parent);
    // Builds the view for what the node holds now.
    void rebuild();

    // What differs between the kinds.
    virtual std::optional<QString> imageName() const = 0;
    virtual std::optional<double> imageAspectRatio() const = 0;
    virtual LocalText tapMenuTitle() const = 0;
    // The board views of the node's boards, in list order, for the scale.
    virtual QList<std::pair<QWidget*, QPointF>> buildBoards(double scale, QWidget* parent) = 0;
    virtual QCoro::Task<bool> runAddBoard(QPointF percent) = 0;
    virtual QCoro::Task<bool> runSetImage(QByteArray bytes) = 0;

    // Runs a stored change around the busy overlay: "Successfully" (when toast) or "Failed" and
    // the log line prefix + the error's text. The change answers whether it stored anything.
    QCoro::Task<> runChange(QString logPrefix, bool toast, std::function<QCoro::Task<bool>()> change);
    bool hasPageImage() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutCanvas();

    bool m_editable;
    BusyOverlayHold m_busy{this};
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    QScrollArea* m_scroll = nullptr;
    ImagePageCanvas* m_canvas = nullptr;
    double m_scale = 0;
    QTimer m_rescale;
};

// The kind-specific page over one node type.
template <typename Node>
class ImageBoardPageOf : public ImageBoardPage {
public:
    using NodeType = Node;
    using Board = typename ImageBoardList<Node>::Board;

    std::shared_ptr<Node> node() const { return m_node; }
    // The node record the page was created with takes the saved node's content; then the page
    // shows the saved node.
    void replaceNode(std::shared_ptr<Node> saved);

    QCoro::Task<> updateBoard(Board board);
    QCoro::Task<> duplicateBoard(Board board);
    QCoro::Task<> deleteBoard(Board board);
    QCoro::Task<> updateBoardPosition(Board board, QPoint globalTopLeft);

protected:
    ImageBoardPageOf(std::shared_ptr<Node> node, bool editable, QWidget* parent)
        : ImageBoardPage(editable, parent), m_origin(node), m_node(std::move(node)) {}

    std::optional<QString> imageName() const override { return m_node->content.imageName; }
    std::optional<double> imageAspectRatio() const override { return m_node->content.imageAspectRatio; }
    QList<std::pair<QWidget*, QPointF>> buildBoards(double scale, QWidget* parent) override;
    QCoro::Task<bool> runAddBoard(QPointF percent) override;
    QCoro::Task<bool> runSetImage(QByteArray bytes) override;

    // Adds the board's rows (name excluded) at the scale to the column (of a widget of its own).
    virtual void buildRows(const Board& board, double scale, QVBoxLayout* column) = 0;
    // The kind's board editor over the devices with parameters: a new board at x, y, or the
    // given board.
    virtual QCoro::Task<std::optional<Board>> editBoard(LocalText title, double x, double y, std::optional<Board> board);

private:
    std::shared_ptr<Node> m_origin;
    std::shared_ptr<Node> m_node;
};

// Registers the page kind for the tree: the page of the first node of its type among those
// given (an empty widget without one).
template <typename Page>
bool registerImageBoardPage(FeatureType kind) {
    return registerNodePageFactory(kind, [](const QList<PageNodePtr>& nodes, bool editable, QWidget* parent) -> QWidget* {
        for (const PageNodePtr& node : nodes)
            if (auto item = std::dynamic_pointer_cast<typename Page::NodeType>(node)) return new Page(item, editable, parent);
        return new QWidget(parent);
    });
}

// "Add Board", "Update Board" and the other texts of these pages, in the current language.
namespace imagePageText {
LocalText addBoard();
LocalText updateBoard();
LocalText updateImage();
LocalText addImage();       // "Add a diagram image"
LocalText setupFirst();     // "Please setup before use"
LocalText board();          // the menu title of a board without a name
LocalText cancel();
}  // namespace imagePageText
