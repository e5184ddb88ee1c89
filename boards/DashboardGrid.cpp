/*
 * Shows a set of cards on a twelve-column grid and lets the user drag and resize them. The
 * constructor turns the items into slots and makes an empty frame and a hidden cover for each; the
 * cards come later, through a coroutine or on demand. One index names the same card in m_items,
 * m_frames, m_handles and m_built, so these lists must keep the same order. Slots become pixels
 * through slotSize and rectOf, which layoutCards applies to the frames. In edit mode the covers'
 * mouse events reach eventFilter, which moves the frame freely, and drop then converts its
 * geometry back to slots.
 */
#include "boards/DashboardGrid.h"

#include "boards/ChartBoardParts.h"
#include "shell/ui/AppTheme.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// The cover of a card in edit mode: takes the pointer, shows a dashed outline and a grip.
class EditCover : public QWidget {
public:
    explicit EditCover(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("dashboardEditCover"));
        setCursor(Qt::SizeAllCursor);
        // Without tracking, move events come only while a button is held, and the cursor could not
        // change over the grip before a press.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = appThemeOf(this).palette().accent();
        QPen outline(accent, 1.5, Qt::DashLine);
        p.setPen(outline);
        p.setBrush(QColor(accent.red(), accent.green(), accent.blue(), 18));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        // The resize grip: three short diagonals in the lower right corner.
        p.setPen(QPen(accent, 2));
        // The diagonals start 5, 10 and 15 px from this point, so the longest begins 19 px from
        // the card's edge, about the reach of kResizeGrip.
        const QPointF corner(width() - 4, height() - 4);
        for (int i = 1; i <= 3; ++i) p.drawLine(corner - QPointF(i * 5, 0), corner - QPointF(0, i * 5));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        const bool grip = at.x() >= width() - DashboardGrid::kResizeGrip && at.y() >= height() - DashboardGrid::kResizeGrip;
        if (!(event->buttons() & Qt::LeftButton)) setCursor(grip ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
        event->ignore();
    }
};

QEasingCurve snapCurve() {
    // Ease-out: cubic (0, 0, 0.58, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The start (0, 0) is implied by QEasingCurve; the last point has to be (1, 1), or the curve
    // would not end at the target.
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}
}  // namespace

DashboardGrid::DashboardGrid(const QList<GridItem>& items, ItemBuilder build, ItemsChanged onItemsChanged,
                             QWidget* parent)
    : QWidget(parent), m_build(std::move(build)), m_onItemsChanged(std::move(onItemsChanged)) {
    setObjectName(QStringLiteral("dashboardGrid"));
    const GridPlacement placement = placeGridItems(items);
    m_items = placement.items;
    m_startMoves = placement.moved;
    for (const PlacedGridItem& item : std::as_const(m_items)) {
        auto* frame = new QWidget(this);
        frame->setObjectName(QStringLiteral("dashboardCell:") + item.id);
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* cover = new EditCover(frame);
        cover->hide();
        // The filter on the cover catches the gestures, the one on the frame its resizes, so that
        // the cover keeps the frame's size.
        cover->installEventFilter(this);
        frame->installEventFilter(this);
        m_frames.append(frame);
        m_handles.append(cover);
        m_built.append(false);
    }
    // The frames need their places before the first turn, because nextCard compares their geometry
    // with the visible region.
    layoutCards(false);
    if (!m_items.isEmpty()) buildCardsInTurns();
}

QCoro::Task<> DashboardGrid::buildCardsInTurns() {
    QPointer<DashboardGrid> self(this);
    while (true) {
        const std::unique_ptr<BoardDrawTurn> turn = co_await takeBoardDrawTurn();
        // The grid may have been deleted during the wait, so no member may be touched before this
        // check.
        if (!self) co_return;
        // Chosen after the wait, so scrolling and cards built by cardOf in the meantime count. The
        // turn is held until the end of the loop body and given back before the next one is
        // requested.
        const qsizetype next = nextCard();
        if (next < 0) co_return;
        buildCard(next);
    }
}

qsizetype DashboardGrid::nextCard() const {
    // What the user sees first: the cards in sight, then the others from the top down (each
    // set from the top left).
    const QRect sight = visibleRegion().boundingRect();
    qsizetype next = -1;
    std::tuple<bool, int, int> nextKey;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_built.at(i)) continue;
        const PlacedGridItem& item = m_items.at(i);
        const bool inSight = !sight.isEmpty() && sight.intersects(m_frames.at(i)->geometry());
        // Tuples compare from the left and false sorts before true: a card in sight at row 6 has
        // (false, 6, 0) and goes before one out of sight at row 0 with (true, 0, 0). While the
        // grid is hidden the region is empty, and row and column alone decide.
        const std::tuple<bool, int, int> key{!inSight, item.y, item.x};
        if (next < 0 || key < nextKey) {
            next = i;
            nextKey = key;
        }
    }
    return next;
}

void DashboardGrid::buildCard(qsizetype index) {
    if (m_built.at(index)) return;
    // Marked before the builder runs, so a nested call for the same card does not build it twice,
    // and a builder that returned null is not asked again.
    m_built[index] = true;
    QWidget* frame = m_frames.at(index);
    QWidget* card = m_build ? m_build(m_items.at(index).id, frame) : nullptr;
    if (!card) return;
    static_cast<QVBoxLayout*>(frame->layout())->addWidget(card);
    // Qt leaves a child hidden when it is added to a parent that is already visible.
    if (frame->isVisible()) card->show();
    // The card was created after the cover and so lies above it; left there, it would take the
    // clicks meant for the cover in edit mode.
    m_handles.at(index)->raise();
}

// Gives null for an unknown id, and also for an item whose builder made no card, since the frame's
// layout is then empty.
QWidget* DashboardGrid::cardOf(const QString& id) {
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id != id) continue;
        buildCard(i);
        QLayoutItem* item = m_frames.at(i)->layout()->itemAt(0);
        return item ? item->widget() : nullptr;
    }
    return nullptr;
}

void DashboardGrid::setEditMode(bool on) {
    if (m_editMode == on) return;
    m_editMode = on;
    m_dragging = -1;
    for (qsizetype i = 0; i < m_handles.size(); ++i) {
        m_handles.at(i)->setGeometry(m_frames.at(i)->rect());
        m_handles.at(i)->setVisible(on);
        if (on) m_handles.at(i)->raise();
    }
}

void DashboardGrid::setVisibleSize(const QSize& size) {
    if (m_visible == size) return;
    m_visible = size;
    updateGeometry();
    layoutCards(false);
}

QSizeF DashboardGrid::slotSize() const {
    const int width = m_visible.width() > 0 ? m_visible.width() : this->width();
    const qreal slotWidth =
        std::max<qreal>(1, (width - kPadLeft - kPadRight - (kGridColumns - 1) * kSpacing) / qreal(kGridColumns));
    // Slot aspect = visible width / visible height, so that twelve rows about fill the view, and
    // never lower than the least slot height. A view without a height (not laid out yet) gets
    // square slots.
    if (m_visible.width() <= 0 || m_visible.height() <= 0) return {slotWidth, slotWidth};
    const qreal aspect = qreal(m_visible.width()) / qreal(m_visible.height());
    return {slotWidth, std::max<qreal>(kLeastSlotHeight, slotWidth / aspect)};
}

// An item also covers the gaps between its own slots. With slots 72.67 wide, an item at column 2
// and 3 slots wide starts at 20 + 2 * 80.67 = 181.3 and is 3 * 72.67 + 2 * 8 = 234 wide.
QRect DashboardGrid::rectOf(const PlacedGridItem& item) const {
    const QSizeF slot = slotSize();
    const qreal x = kPadLeft + item.x * (slot.width() + kSpacing);
    const qreal y = kPadTop + item.y * (slot.height() + kSpacing);
    const qreal w = item.width * slot.width() + (item.width - 1) * kSpacing;
    const qreal h = item.height * slot.height() + (item.height - 1) * kSpacing;
    return QRectF(x, y, w, h).toRect();
}

QPoint DashboardGrid::slotAt(const QPointF& topLeft) const {
    const QSizeF slot = slotSize();
    const int column = int(std::lround((topLeft.x() - kPadLeft) / (slot.width() + kSpacing)));
    const int row = int(std::lround((topLeft.y() - kPadTop) / (slot.height() + kSpacing)));
    return {std::clamp(column, 0, kGridColumns - 1), std::max(row, 0)};
}

int DashboardGrid::contentHeight() const {
    int rows = 0;
    for (const PlacedGridItem& item : m_items) rows = std::max(rows, item.bottom());
    // Without rows the formula below would subtract a gap that does not exist.
    if (rows == 0) return kPadTop + kPadBottom;
    const QSizeF slot = slotSize();
    return int(std::ceil(kPadTop + rows * slot.height() + (rows - 1) * kSpacing + kPadBottom));
}

QSize DashboardGrid::sizeHint() const { return {m_visible.width(), contentHeight()}; }

void DashboardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Until a visible size is set, the slot width comes from the widget's own width, so a resize
    // changes every card's place.
    layoutCards(false);
}

void DashboardGrid::layoutCards(bool animate) {
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        QWidget* frame = m_frames.at(i);
        const QRect target = rectOf(m_items.at(i));
        // A card still gliding to its slot glides on to the new target (the grid grows taller
        // when a card is dropped lower down, and that resize must not cut the glide short).
        auto* gliding = frame->findChild<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly);
        // The state is checked because a finished animation is deleted through the event loop and
        // can still be found here for a moment. The search stops at direct children, so animations
        // inside the card are left alone.
        if (gliding && gliding->state() == QAbstractAnimation::Running) {
            gliding->setEndValue(target);
            continue;
        }
        if (animate && frame->geometry() != target) {
            // The frame is the parent, so the search above finds the animation and it goes away
            // with the frame.
            auto* animation = new QPropertyAnimation(frame, "geometry", frame);
            animation->setDuration(kSnapMs);
            animation->setEasingCurve(snapCurve());
            animation->setStartValue(frame->geometry());
            animation->setEndValue(target);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            frame->setGeometry(target);
        }
    }
    // Last: a taller grid is resized at once, which lays the cards out again.
    setMinimumHeight(contentHeight());
}

bool DashboardGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // The cover follows its frame, also through the snap animation.
        const qsizetype frameIndex = m_frames.indexOf(static_cast<QWidget*>(watched));
        if (frameIndex >= 0) m_handles.at(frameIndex)->setGeometry(m_frames.at(frameIndex)->rect());
        return QWidget::eventFilter(watched, event);
    }
    const qsizetype index = m_handles.indexOf(static_cast<QWidget*>(watched));
    if (index < 0) return QWidget::eventFilter(watched, event);
    QWidget* frame = m_frames.at(index);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_editMode || mouse->button() != Qt::LeftButton) break;
        const QPoint at = mouse->position().toPoint();
        m_dragging = index;
        m_resizing = at.x() >= frame->width() - kResizeGrip && at.y() >= frame->height() - kResizeGrip;
        // Kept in grid coordinates: the cover travels with its frame, so positions local to it
        // would shift during the drag.
        m_pressAt = mapFromGlobal(mouse->globalPosition().toPoint());
        m_startRect = frame->geometry();
        frame->raise();
        return true;
    }
    case QEvent::MouseMove: {
        if (m_dragging != index) break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint delta = mapFromGlobal(mouse->globalPosition().toPoint()) - m_pressAt;
        if (m_resizing) {
            // While resizing, the card follows the pointer freely but stays at least about one
            // slot large; whole slots are worked out on release.
            const QSizeF slot = slotSize();
            frame->resize(std::max(int(slot.width()), m_startRect.width() + delta.x()),
                          std::max(int(slot.height()), m_startRect.height() + delta.y()));
        } else {
            frame->move(m_startRect.topLeft() + delta);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (m_dragging != index) break;
        // Cleared first, because drop calls out to the owner's callback, which should find no
        // gesture in progress.
        m_dragging = -1;
        drop(index, frame->geometry(), m_resizing);
        return true;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void DashboardGrid::drop(qsizetype index, const QRect& shownRect, bool resized) {
    PlacedGridItem dropped = m_items.at(index);
    const QSizeF slot = slotSize();
    if (resized) {
        // A card of n slots is n * slot + (n - 1) * gap wide, so adding one gap and dividing by
        // slot plus gap gives n. A width of 200 with slots of 72.67 gives 208 / 80.67 = 2.58, so 3
        // slots.
        dropped.width = int(std::lround((shownRect.width() + kSpacing) / (slot.width() + kSpacing)));
        dropped.height = int(std::lround((shownRect.height() + kSpacing) / (slot.height() + kSpacing)));
        // Limited to the columns right of the card's start, at most 3 from column 9; a wider card
        // would be pushed left by moveGridItem.
        dropped.width = std::clamp(dropped.width, 1, kGridColumns - dropped.x);
    } else {
        const QPoint at = slotAt(shownRect.topLeft());
        dropped.x = at.x();
        dropped.y = at.y();
    }
    const GridMove move = moveGridItem(m_items, dropped);
    m_items = move.items;
    // Needed even when no item changed, since the dropped frame still lies where the pointer left
    // it and has to glide back to its slot.
    layoutCards(true);
    // Called last, so the callback sees the new items and their layout already under way.
    if (!move.changed.isEmpty() && m_onItemsChanged) m_onItemsChanged(move.changed);
}
