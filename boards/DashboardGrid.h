#pragma once
// The dashboard's grid of cards: each card is built in a board's turn of its own (the turns
// chart boards draw in, a frame apart: takeBoardDrawTurn), those in sight first, so a page of
// many boards never holds the UI thread for more than one board's work and paints between them
// (cardOf builds a card still waiting at once). Twelve slots a
// row, slots as tall as the visible height allows for twelve rows (slot aspect = visible width
// / visible height), 20 px padding left and right, 8 px at the bottom and 8 px between slots. In edit mode every card can be dragged by its body
// and resized by its lower right corner; on release it snaps to the nearest slots with a 200 ms
// ease-out animation, the cards it now overlaps move down, and the changed items are reported.

#include "boards/DashboardLayout.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QPropertyAnimation;
class QTimer;

class DashboardGrid : public QWidget {
    Q_OBJECT
public:
    using ItemBuilder = std::function<QWidget*(const QString& id, QWidget* parent)>;
    using ItemsChanged = std::function<void(const QList<PlacedGridItem>& changed)>;

    // Places the items (placeGridItems) and builds a card for each, one per event-loop turn; the
    // items placed away from their own start are reported through startMoves().
    DashboardGrid(const QList<GridItem>& items, ItemBuilder build, ItemsChanged onItemsChanged,
                  QWidget* parent = nullptr);

    const QList<PlacedGridItem>& items() const { return m_items; }
    const QList<PlacedGridItem>& startMoves() const { return m_startMoves; }
    // The card of an item, built now if it is still waiting.
    QWidget* cardOf(const QString& id);
    // Cards still waiting for their turn.
    qsizetype unbuiltCards() const { return m_built.count(false); }

    bool editMode() const { return m_editMode; }
    void setEditMode(bool on);

    // The size the grid is shown in (the scroll area's viewport); zero sizes divide nothing.
    void setVisibleSize(const QSize& size);
    QSizeF slotSize() const;
    // Where an item is drawn.
    QRect rectOf(const PlacedGridItem& item) const;
    // The slot nearest to a point of the grid (for drops).
    QPoint slotAt(const QPointF& topLeft) const;

    QSize sizeHint() const override;

    static constexpr int kPadLeft = 20;
    static constexpr int kPadTop = 0;
    static constexpr int kPadRight = 20;
    static constexpr int kPadBottom = 8;
    static constexpr int kSpacing = 8;
    // The least slot height: a chart board three slots high (the least the board editor offers)
    // holds its header and a chart whose plot can be read beside two value labels. A page too
    // low for twelve such rows scrolls.
    static constexpr int kLeastSlotHeight = 40;
    static constexpr int kSnapMs = 200;
    static constexpr int kResizeGrip = 18;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Cell;
    // Builds the waiting cards, each in a turn of its own, until none is left or the grid goes.
    QCoro::Task<> buildCardsInTurns();
    // The unbuilt card to build next (-1 for none): those in sight first, then from the top.
    qsizetype nextCard() const;
    void buildCard(qsizetype index);
    void layoutCards(bool animate);
    void drop(qsizetype index, const QRect& shownRect, bool resized);
    int contentHeight() const;

    ItemBuilder m_build;
    QList<PlacedGridItem> m_items;
    QList<PlacedGridItem> m_startMoves;
    QList<bool> m_built;
    QList<QWidget*> m_frames;    // one per item, holding the card
    QList<QWidget*> m_handles;   // the edit-mode cover of each frame
    ItemsChanged m_onItemsChanged;
    bool m_editMode = false;
    QSize m_visible;

    // The gesture in progress.
    qsizetype m_dragging = -1;
    bool m_resizing = false;
    QPoint m_pressAt;
    QRect m_startRect;
};
