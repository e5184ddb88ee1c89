/*
 * Shows a page image with boards laid over it at percent positions, and lets an editable page add,
 * move, edit, duplicate and delete them. rebuild() makes the panel, the first resize of its
 * viewport leads to layoutCanvas(), and that has buildBoards() create the views which the canvas
 * places. Gestures on the canvas or a board come back through callbacks to coroutines of the page.
 * These store the change through ImageBoardList inside runChange(), and replaceNode() then takes
 * over the saved node and rebuilds. As the page may be destroyed during an await, the coroutines
 * hold it by QPointer and test that afterwards.
 */
#include "boards/ImageBoardPage.h"

#include "boards/BoardEditors.h"
#include "boards/BoardStyles.h"
#include "boards/PageImages.h"
#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/service/ApiError.h"
#include "shell/PageTreeEditors.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/Toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace imagePageText {
// tr3 takes its texts in the order Chinese, Vietnamese, English, here and in the functions below.
LocalText addBoard() { return tr3(QStringLiteral("新增看板"), QStringLiteral("Thêm bảng"), QStringLiteral("Add Board")); }
LocalText updateBoard() {
    return tr3(QStringLiteral("更新看板"), QStringLiteral("Cập nhật bảng"), QStringLiteral("Update Board"));
}
LocalText updateImage() {
    return tr3(QStringLiteral("更新圖片"), QStringLiteral("Cập nhật ảnh"), QStringLiteral("Update Image"));
}
LocalText addImage() {
    return tr3(QStringLiteral("新增圖表圖片"), QStringLiteral("Thêm ảnh sơ đồ"), QStringLiteral("Add a diagram image"));
}
LocalText setupFirst() {
    return tr3(QStringLiteral("請先設定再使用"), QStringLiteral("Vui lòng thiết lập trước khi sử dụng"),
               QStringLiteral("Please setup before use"));
}
LocalText board() { return tr3(QStringLiteral("看板"), QStringLiteral("Bảng"), QStringLiteral("Board")); }
LocalText cancel() { return tr3(QStringLiteral("取消"), QStringLiteral("Hủy"), QStringLiteral("Cancel")); }
}  // namespace imagePageText

// Turns a screen point into percent of the box, or nothing when the point lies outside or the box
// has no area. In a box of 400 by 200, the local point (100, 50) gives (25, 25). Both edges count
// as inside.
std::optional<QPointF> boardPositionAt(const QWidget* box, QPoint globalPoint) {
    if (!box || box->width() <= 0 || box->height() <= 0) return std::nullopt;
    const QPointF local = box->mapFromGlobal(QPointF(globalPoint));
    const double x = local.x() / box->width() * 100;
    const double y = local.y() / box->height() * 100;
    if (!(x >= 0 && x <= 100 && y >= 0 && y <= 100)) return std::nullopt;
    return QPointF(x, y);
}

// ---- Canvas ----

ImagePageCanvas::ImagePageCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("imagePageCanvas"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

ImagePageCanvas::~ImagePageCanvas() {
    if (m_image) pageImageStore().release(*m_image);
}

// An empty function switches off clicks and keys alike and takes the canvas out of the focus
// order. A page that is not editable leaves it that way.
void ImagePageCanvas::setOnTap(std::function<void(QPoint globalPoint)> onTap) {
    m_onTap = std::move(onTap);
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
}

void ImagePageCanvas::setImage(std::optional<QString> name) {
    // Setting the same name again keeps the hold on the picture; only another name, or none,
    // releases the old one.
    if (m_image && m_image != name) pageImageStore().release(*m_image);
    m_image = std::move(name);
    update();
}

// Replaces the boards and takes over the new views as children. The old views are deleted on
// return to the event loop, so one whose handler is still running stays valid until then.
void ImagePageCanvas::setBoards(QList<std::pair<QWidget*, QPointF>> boards) {
    for (const auto& [view, at] : std::as_const(m_boards))
        if (view) view->deleteLater();
    m_boards.clear();
    for (const auto& [view, at] : boards) {
        view->setParent(this);
        view->installEventFilter(this);  // a board that grows (its first values) is placed again
        m_boards.append({view, at});
        // setParent() hides a widget, so each view has to be shown again.
        view->show();
    }
    placeBoards();
}

QList<QWidget*> ImagePageCanvas::boardViews() const {
    QList<QWidget*> views;
    for (const auto& [view, at] : m_boards)
        if (view) views << view;
    return views;
}

// Gives the top left pixel of a board, moved back so that the board ends inside the canvas. On a
// canvas of 400 by 300, a board of 100 by 40 at (90, 50) percent would start at x 360; it is held
// at 300, with y at 150. A board larger than the canvas starts at 0, because the lower limit is
// applied last. A position that is not finite counts as 0.
QPoint ImagePageCanvas::boardOrigin(QSize canvas, QPointF percent, QSize board) {
    const auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    double left = canvas.width() * finite(percent.x()) / 100;
    double top = canvas.height() * finite(percent.y()) / 100;
    // Inside the image, so the board and its menu can be reached.
    left = std::max(0.0, std::min(left, double(canvas.width() - board.width())));
    top = std::max(0.0, std::min(top, double(canvas.height() - board.height())));
    return QPoint(int(std::floor(left)), int(std::floor(top)));
}

void ImagePageCanvas::placeBoards() {
    for (const auto& [view, at] : std::as_const(m_boards)) {
        if (!view) continue;
        // The limit in boardOrigin() depends on the board's size, so the size is settled before
        // the move.
        view->adjustSize();
        view->move(boardOrigin(size(), at, view->size()));
    }
}

// Only moves the board that has resized and does not size it, so handling a resize cannot cause
// another. The event still goes on to the board itself.
bool ImagePageCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize)
        for (const auto& [view, at] : std::as_const(m_boards))
            if (view == watched) view->move(boardOrigin(size(), at, view->size()));
    return QWidget::eventFilter(watched, event);
}

void ImagePageCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBoards();
}

void ImagePageCanvas::paintEvent(QPaintEvent*) {
    if (!m_image) return;
    QPainter p(this);
    const PageImageStore& store = pageImageStore();
    // Bytes that cannot be decoded are reported as text in place of the picture. A picture that is
    // null for now draws nothing, and the focus frame below can still appear.
    if (store.isUndecodable(*m_image)) {
        p.setPen(appThemeOf(this).palette().darkText());
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   store.invalidText(*m_image));
        return;
    }
    const QPixmap picture = store.picture(*m_image, size());
    if (!picture.isNull()) p.drawPixmap(0, 0, picture);
    if (hasFocus()) {
        // Where the keyboard is: Enter adds a board here.
        p.setPen(QPen(appThemeOf(this).palette().accent(), 2));
        // Drawn 1 px inwards, so that the 2 px pen, which is centred on its line, stays within the
        // canvas.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void ImagePageCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the canvas cancels the tap. A left click on an editable board does not
    // arrive here, because ImageBoardView accepts it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap(event->globalPosition().toPoint());
    QWidget::mouseReleaseEvent(event);
}

void ImagePageCanvas::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (m_onTap && event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        // The keyboard has no pointer position, so the centre stands in for it. On a canvas 800 px
        // wide that is x 399, which boardPositionAt() turns into 49.875 percent.
        m_onTap(mapToGlobal(rect().center()));
        return;
    }
    QWidget::keyPressEvent(event);
}

void ImagePageCanvas::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // paintEvent() draws the frame by hasFocus(), so gaining or losing focus asks for a repaint.
    update();
}

void ImagePageCanvas::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// ---- Board view ----

namespace {
// The frame: the box style painted behind the content.
class BoardFrame : public QWidget {
public:
    BoardFrame(std::optional<BoardDecoration> decoration, QWidget* parent)
        : QWidget(parent), m_decoration(std::move(decoration)) {
        setObjectName(QStringLiteral("imageBoardFrame"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A board without a decoration paints no frame; its rows show directly over the image.
        if (!m_decoration) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_decoration->paint(p, QRectF(rect()));
    }

private:
    std::optional<BoardDecoration> m_decoration;
};
}  // namespace

ImageBoardView::ImageBoardView(std::optional<QString> name, const std::optional<TextStyleSetting>& nameStyle,
                               const std::optional<BoxStyle>& frame, QWidget* rows, Callbacks callbacks,
                               QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("imageBoardView"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    // Keeps the view at the size its content asks for. When a row grows, the view gets a resize
    // event, and the event filter of the canvas places the board again.
    line->setSizeConstraint(QLayout::SetFixedSize);
    m_frame = new BoardFrame(toDecoration(frame), this);
    auto* column = new QVBoxLayout(m_frame);
    column->setContentsMargins(4, 0, 4, 4);
    column->setSpacing(0);
    if (name && !name->isEmpty()) {
        auto* title = new QLabel(*name, m_frame);
        title->setObjectName(QStringLiteral("imageBoardName"));
        applyTextStyle(title, scaledBoardTextStyle(nameStyle, appThemeOf(this).darkHeadlineStyle()));
        column->addWidget(title);
    }
    // The rows arrive without a parent; from here on the frame owns them.
    rows->setParent(m_frame);
    column->addWidget(rows);
    line->addWidget(m_frame, 0, Qt::AlignTop);
    // The menu appears when at least one of its actions is set. buildBoards() sets none on a page
    // that is not editable, so such a board has neither menu nor drag.
    if (m_callbacks.onEdit || m_callbacks.onDelete || m_callbacks.onDuplicate) {
        auto* holder = new QWidget(this);
        holder->setObjectName(QStringLiteral("imageBoardMenuHolder"));
        holder->setAutoFillBackground(true);
        QPalette white = holder->palette();
        white.setColor(QPalette::Window, appThemeOf(this).palette().white());
        holder->setPalette(white);
        auto* menuLine = new QHBoxLayout(holder);
        menuLine->setContentsMargins(0, 0, 0, 0);
        const LocalText title = name && !name->isEmpty() ? LocalText(*name) : imagePageText::board();
        m_menu = new ItemActionMenu(title, m_callbacks.onEdit, m_callbacks.onDelete, m_callbacks.onDuplicate, holder);
        menuLine->addWidget(m_menu);
        line->addWidget(holder, 0, Qt::AlignTop);
    }
    if (m_callbacks.onMoved) setCursor(Qt::OpenHandCursor);
}

void ImageBoardView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_callbacks.onMoved) {
        // The grabbed point is kept relative to the board, so that the copy hangs from the pointer
        // at the same spot. Accepting the press makes Qt send the following moves and the release
        // to this view.
        m_pressAt = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ImageBoardView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressAt) return QWidget::mouseMoveEvent(event);
    if (!m_ghost) {
        // Small movements below the platform's drag distance still count as a click, so a shaky
        // hand does not move the board.
        if ((event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance()) return;
        // A copy that follows the pointer; the board itself stays in place.
        m_ghost = new QLabel(parentWidget() ? parentWidget() : this);
        m_ghost->setObjectName(QStringLiteral("imageBoardDragCopy"));
        m_ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_ghost->setPixmap(grab());
        m_ghost->adjustSize();
        m_ghost->show();
        m_ghost->raise();
    }
    QWidget* host = m_ghost->parentWidget();
    // The pointer less the grabbed point is the top left corner on the screen. Grabbed at (10, 6)
    // with the pointer at (500, 300), the copy goes to (490, 294), mapped into the host.
    m_ghost->move(host->mapFromGlobal(event->globalPosition().toPoint() - *m_pressAt));
    event->accept();
}

void ImageBoardView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressAt) return QWidget::mouseReleaseEvent(event);
    const QPoint grabbedAt = *m_pressAt;
    // The drag state is cleared before onMoved runs, so the callback meets a view that is ready
    // for the next press.
    m_pressAt.reset();
    event->accept();
    if (!m_ghost) return;  // a click, no drag
    delete m_ghost.data();
    // The same sum that placed the copy, so the board is reported where the copy was last seen.
    // The corner may lie outside the image; updateBoardPosition() decides on that.
    const QPoint topLeft = event->globalPosition().toPoint() - grabbedAt;
    if (m_callbacks.onMoved) m_callbacks.onMoved(topLeft);
}

// ---- Page ----

ImageBoardPage::ImageBoardPage(bool editable, QWidget* parent) : QWidget(parent), m_editable(editable) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Each resize starts the timer anew, so during a long drag of the window edge the boards are
    // built once, 80 ms after the last change. rebuild() is left to the constructor of the derived
    // page.
    m_rescale.setSingleShot(true);
    m_rescale.setInterval(80);
    connect(&m_rescale, &QTimer::timeout, this, [this] { layoutCanvas(); });
}

ImageBoardPage::~ImageBoardPage() = default;

bool ImageBoardPage::hasPageImage() const {
    const std::optional<QString> name = imageName();
    const std::optional<double> ratio = imageAspectRatio();
    // The ratio must be finite and above zero because the canvas height is the width divided by
    // it.
    return name && ratio && std::isfinite(*ratio) && *ratio > 0 && pageImageStore().imageExists(*name);
}

// Throws away the whole panel and makes it new from the present node. It is run by the derived
// constructor and after each stored change.
void ImageBoardPage::rebuild() {
    if (m_body) {
        // The old body is hidden at once, so it takes no room beside the new one, but deleted
        // later, so its widgets outlive a call that is still running in them.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = nullptr;
    m_scroll = nullptr;
    m_canvas = nullptr;
    // Zero marks that no boards are built yet; the next resize of the viewport then lays them out
    // without waiting for the timer.
    m_scale = 0;
    if (!hasPageImage()) {
        auto* holder = new QWidget(this);
        auto* center = new QVBoxLayout(holder);
        if (m_editable) {
            auto* add = new AppButton(imagePageText::addImage(), [this] { updateImage(); },
                                      AppButton::Options{.icon = Glyph::add, .bordered = true, .height = 32}, holder);
            add->setObjectName(QStringLiteral("addPageImage"));
            center->addWidget(add, 0, Qt::AlignCenter);
        } else {
            auto* text = new QLabel(holder);
            text->setObjectName(QStringLiteral("setupFirst"));
            setLocalText(text, imagePageText::setupFirst());
            applyTextStyle(text, appThemeOf(this).darkLabelStyle());
            center->addWidget(text, 0, Qt::AlignCenter);
        }
        m_body = holder;
        m_column->addWidget(m_body);
        return;
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("imagePageContent"));
    m_canvas = new ImagePageCanvas(content);
    m_canvas->setImage(imageName());
    if (m_editable) {
        QPointer<ImageBoardPage> self(this);
        // The task that onImageTap() returns is dropped here; a QCoro coroutine starts at once and
        // runs to its end without being awaited.
        m_canvas->setOnTap([self](QPoint global) {
            if (self) self->onImageTap(global);
        });
    }
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("imagePageScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always there, the viewport width does not depend on the content height.
    // Otherwise a taller image could bring up the bar, narrow the viewport and so change the
    // image's height again.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setWidget(content);
    // layoutCanvas() and eventFilter() set the content size themselves; the scroll area must not
    // stretch it.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->installEventFilter(this);
    if (m_editable) {
        auto* title = new QWidget;
        QPointer<ImageBoardPage> self(this);
        auto* add = new AppButton(imagePageText::addBoard(), [self] { if (self) self->addBoardAt(QPointF(0, 0)); },
                                  AppButton::Options{.icon = Glyph::add, .bordered = true, .height = 32});
        add->setObjectName(QStringLiteral("addBoard"));
        auto* image = new AppButton(imagePageText::updateImage(), [self] { if (self) self->updateImage(); },
                                    AppButton::Options{.icon = Glyph::edit, .bordered = true, .height = 32});
        image->setObjectName(QStringLiteral("updateImage"));
        m_body = new PageFrame(title, {add, image}, m_scroll, this);
    } else {
        m_body = m_scroll;
        m_scroll->setParent(this);
    }
    m_column->addWidget(m_body);
    // The boards are built when the new panel is shown and its viewport has its real width (its
    // first resize), so that they are not built, and read, at a guessed width first.
}

// Fits the canvas to the viewport width and brings the boards to the matching scale. A viewport
// 808 px wide with a ratio of 1.6 gives a canvas of 800 by 500 in a content widget of 808 by 508.
void ImageBoardPage::layoutCanvas() {
    if (!m_canvas || !m_scroll) return;
    const std::optional<double> ratio = imageAspectRatio();
    if (!ratio || !(*ratio > 0)) return;
    // The width the scroll panel offers, less 4 px of padding on each side.
    const int width = std::max(1, m_scroll->viewport()->width() - 8);
    const int height = std::max(1, int(std::lround(width / *ratio)));
    QWidget* content = m_scroll->widget();
    content->setFixedSize(width + 8, height + 8);
    m_canvas->setGeometry(4, 4, width, height);
    const double scale = width / kNaturalImageWidth;
    if (std::fabs(scale - m_scale) > 1e-9) {
        m_scale = scale;
        // The new boards are built before setBoards() drops the old ones. DiagramPage::buildRows()
        // relies on this order to carry over the values on show.
        m_canvas->setBoards(buildBoards(scale, m_canvas));
    } else {
        m_canvas->placeBoards();
    }
}

bool ImageBoardPage::eventFilter(QObject* watched, QEvent* event) {
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        // Positions follow at once; the boards are built again at the new scale once the size
        // settles.
        if (m_canvas) {
            const std::optional<double> ratio = imageAspectRatio();
            const int width = std::max(1, m_scroll->viewport()->width() - 8);
            if (ratio && *ratio > 0) {
                m_scroll->widget()->setFixedSize(width + 8, std::max(1, int(std::lround(width / *ratio))) + 8);
                // Uses the same sums as layoutCanvas(), and the two must stay alike, or the image
                // would jump when the timer fires. The canvas places its boards again in its own
                // resizeEvent().
                m_canvas->setGeometry(4, 4, width, std::max(1, int(std::lround(width / *ratio))));
            }
        }
        // The first size builds the boards at once; later ones once the size settles.
        if (m_scale == 0) layoutCanvas();
        else m_rescale.start();
    }
    return QWidget::eventFilter(watched, event);
}

// Runs one change with the page marked busy and ends its errors here: they are logged and shown as
// a toast, and do not reach the caller. The function is taken by value, so what its lambda
// captured lives in this coroutine's frame until the change is done. A change that gives false
// ends without a toast.
QCoro::Task<> ImageBoardPage::runChange(QString logPrefix, bool toast, std::function<QCoro::Task<bool>()> change) {
    QPointer<ImageBoardPage> self(this);
    std::exception_ptr failure;
    m_busy.hold();
    try {
        const bool stored = co_await change();
        if (self && stored && toast) showSuccessToast(this);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The log is written even when the page is gone; the toast and m_busy need the page.
        writeLog(logPrefix + failureText(failure));
        if (self) showFailureToast(this);
    }
    if (self) m_busy.release();
}

QCoro::Task<> ImageBoardPage::onImageTap(QPoint globalPoint) {
    QPointer<ImageBoardPage> self(this);
    QPointer<ContentDialog> dialog = new ContentDialog(this);
    dialog->setObjectName(QStringLiteral("imageTapMenu"));
    dialog->setDismissible(false);
    dialog->setEscapeCloses(true);
    dialog->setTitle(tapMenuTitle());
    const AppTheme& theme = appThemeOf(dialog);
    // Shared by the button's handler and this coroutine, so the choice can still be read when the
    // dialog no longer exists.
    auto chosen = std::make_shared<bool>(false);
    auto* add = new QPushButton(dialog->card());
    add->setObjectName(QStringLiteral("tapAddBoard"));
    setLocalText(add, imagePageText::addBoard());
    auto* cancel = new QPushButton(dialog->card());
    cancel->setObjectName(QStringLiteral("tapCancel"));
    setLocalText(cancel, imagePageText::cancel());
    for (QPushButton* b : {add, cancel}) {
        b->setFont(theme.darkLabelStyle().font());
        b->setMinimumWidth(96);
        dialog->actions()->addWidget(b);
    }
    QObject::connect(add, &QPushButton::clicked, dialog, [d = dialog.data(), chosen] {
        *chosen = true;
        d->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] { d->reject(); });
    dialog->setPrimaryButton(add);
    co_await execDialog(dialog);
    // The dialog is a child of the page and may have been destroyed with it during the wait.
    if (dialog && !dialog->isBeingDestroyed()) dialog->deleteLater();
    if (!self || !*chosen || !m_canvas) co_return;
    // Worked out after the dialog has closed, against the canvas of that moment. If the tapped
    // point no longer lies on it, the board starts at (0, 0).
    const std::optional<QPointF> at = boardPositionAt(m_canvas, globalPoint);
    const QPointF percent = at.value_or(QPointF(0, 0));
    co_await addBoardAt(percent);
}

// Drops the result of runAddBoard(), so the tap and the button can share one plain task.
QCoro::Task<> ImageBoardPage::addBoardAt(QPointF percent) {
    const bool added = co_await runAddBoard(percent);
    Q_UNUSED(added);
}

QCoro::Task<> ImageBoardPage::updateImage() {
    QPointer<ImageBoardPage> self(this);
    std::optional<QByteArray> bytes = co_await pickPageImage(this);
    // Nothing is uploaded when no picture was picked, or when the page was hidden or destroyed in
    // the meantime.
    if (!self || !bytes || !isVisible()) co_return;
    const QByteArray picked = *bytes;
    std::function<QCoro::Task<bool>()> change = [self, picked]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        const bool stored = co_await self->runSetImage(picked);
        co_return stored;
    };
    co_await runChange(QStringLiteral("updateImage error: "), true, change);
}

// ---- Kind-specific page ----

template <typename Node>
void ImageBoardPageOf<Node>::replaceNode(std::shared_ptr<Node> saved) {
    if (!saved) return;
    m_origin->content = saved->content;
    m_node = std::move(saved);
    rebuild();
}

template <typename Node>
QList<std::pair<QWidget*, QPointF>> ImageBoardPageOf<Node>::buildBoards(double scale, QWidget* parent) {
    QList<std::pair<QWidget*, QPointF>> views;
    QPointer<ImageBoardPageOf> self(this);
    for (const Board& board : m_node->content.boards) {
        ImageBoardView::Callbacks callbacks;
        if (editable()) {
            // Each callback keeps its own copy of the board as it was when the view was built; the
            // id in it finds the board in the list at the time of the change.
            callbacks.onMoved = [self, board](QPoint topLeft) {
                if (self) self->updateBoardPosition(board, topLeft);
            };
            callbacks.onEdit = [self, board] {
                if (self) self->updateBoard(board);
            };
            callbacks.onDelete = [self, board] {
                if (self) self->deleteBoard(board);
            };
            callbacks.onDuplicate = [self, board] {
                if (self) self->duplicateBoard(board);
            };
        }
        auto* rows = new QWidget;
        // The layout is installed on the widget before buildRows() runs, because DiagramPage takes
        // the parent of its rows from column->parentWidget().
        auto* column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        buildRows(board, scale, column);
        auto* view = new ImageBoardView(board.name, board.style, board.layoutData, rows, callbacks, parent);
        view->setProperty("boardId", board.id);
        views.append({view, QPointF(board.x, board.y)});
    }
    return views;
}

// Opens the editor that fits the kind of page. Without a board it is for a new one at the given
// position; an empty result means there is nothing to store.
template <typename Node>
QCoro::Task<std::optional<typename ImageBoardPageOf<Node>::Board>> ImageBoardPageOf<Node>::editBoard(
    LocalText title, double x, double y, std::optional<Board> board) {
    const QList<Device> devices = configRepository->devicesWithParams();
    std::optional<Board> edited;
    // Chosen at compile time, since each editor works with its own board type and the other call
    // would not compile.
    if constexpr (std::is_same_v<Board, ControlBoard>)
        edited = co_await showControlBoardEditor(this, devices, title, x, y, board);
    else
        edited = co_await showDiagramBoardEditor(this, devices, title, x, y, board);
    co_return edited;
}

template <typename Node>
QCoro::Task<bool> ImageBoardPageOf<Node>::runAddBoard(QPointF percent) {
    QPointer<ImageBoardPageOf> self(this);
    const LocalText title = imagePageText::addBoard();
    std::optional<Board> edited = co_await editBoard(title, percent.x(), percent.y(), std::nullopt);
    // An edit that ends after the page was hidden is dropped, not stored.
    if (!self || !edited || !isVisible()) co_return false;
    const Board board = *edited;
    std::function<QCoro::Task<bool>()> change = [self, board]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        ImageBoardList<Node> list(self->m_node);
        std::shared_ptr<Node> saved = co_await list.add(board);
        // The page may have gone while the node was being stored; the change is kept, and only the
        // display is skipped.
        if (self) self->replaceNode(saved);
        co_return true;
    };
    co_await runChange(QStringLiteral("addBoard error: "), true, change);
    co_return true;
}

template <typename Node>
QCoro::Task<> ImageBoardPageOf<Node>::updateBoard(Board board) {
    QPointer<ImageBoardPageOf> self(this);
    const LocalText title = imagePageText::updateBoard();
    // The present board fills the editor. If it was deleted elsewhere by the time of saving,
    // list.update() throws and runChange() shows the failure.
    std::optional<Board> edited = co_await editBoard(title, board.x, board.y, board);
    if (!self || !edited || !isVisible()) co_return;
    const Board changed = *edited;
    std::function<QCoro::Task<bool>()> change = [self, changed]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        ImageBoardList<Node> list(self->m_node);
        std::shared_ptr<Node> saved = co_await list.update(changed);
        if (self) self->replaceNode(saved);
        co_return true;
    };
    co_await runChange(QStringLiteral("updateBoard error: "), true, change);
}

template <typename Node>
QCoro::Task<> ImageBoardPageOf<Node>::duplicateBoard(Board board) {
    // No editor opens: the copy is stored directly, one percent away from its source and with its
    // own id.
    QPointer<ImageBoardPageOf> self(this);
    std::function<QCoro::Task<bool>()> change = [self, board]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        ImageBoardList<Node> list(self->m_node);
        std::shared_ptr<Node> saved = co_await list.duplicate(board);
        if (self) self->replaceNode(saved);
        co_return true;
    };
    co_await runChange(QStringLiteral("duplicateBoard error: "), true, change);
}

template <typename Node>
QCoro::Task<> ImageBoardPageOf<Node>::deleteBoard(Board board) {
    QPointer<ImageBoardPageOf> self(this);
    std::function<QCoro::Task<bool>()> change = [self, board]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        ImageBoardList<Node> list(self->m_node);
        // A board that is already gone counts as deleted, since remove() raises no error for it.
        std::shared_ptr<Node> saved = co_await list.remove(board);
        if (self) self->replaceNode(saved);
        co_return true;
    };
    co_await runChange(QStringLiteral("deleteBoard error: "), true, change);
}

template <typename Node>
QCoro::Task<> ImageBoardPageOf<Node>::updateBoardPosition(Board board, QPoint globalTopLeft) {
    if (!canvas()) co_return;
    const std::optional<QPointF> at = boardPositionAt(canvas(), globalTopLeft);
    if (!at) co_return;  // dropped outside the image: the board stays
    QPointer<ImageBoardPageOf> self(this);
    // Only the position is replaced; nullopt keeps the id, by which update() finds the board.
    // Dropped at (200, 125) on a canvas of 800 by 500, the board is stored at (25, 25).
    const Board moved = board.copyWith(std::nullopt, at->x(), at->y());
    std::function<QCoro::Task<bool>()> change = [self, moved]() -> QCoro::Task<bool> {
        if (!self) co_return false;
        ImageBoardList<Node> list(self->m_node);
        std::shared_ptr<Node> saved = co_await list.update(moved);
        if (self) self->replaceNode(saved);
        co_return true;
    };
    // No toast on success, as the board in its new place shows it; a failure is still reported.
    co_await runChange(QStringLiteral("updateBoardPosition error: "), false, change);
}

// Catches nothing itself: a failed upload or store passes through to the runChange() call in
// updateImage().
template <typename Node>
QCoro::Task<bool> ImageBoardPageOf<Node>::runSetImage(QByteArray bytes) {
    QPointer<ImageBoardPageOf> self(this);
    ImageBoardList<Node> list(m_node);
    std::shared_ptr<Node> saved = co_await list.setImage(std::move(bytes));
    if (self) self->replaceNode(saved);
    co_return true;
}

// The member templates are defined in this source file, so the pages that derive from them in
// other files link against these two instances.
template class ImageBoardPageOf<ControlItemNode>;
template class ImageBoardPageOf<DiagramItemNode>;
