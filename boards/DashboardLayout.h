#pragma once
// The dashboard's twelve-column grid without pixels: board positions in percent of the grid and
// their conversion to grid slots and back, the placement of a grid's items when it starts, and
// how a drag or a resize makes room. Positions read from the configuration are clamped before
// anything is placed (a width or height of 1–12 slots, a column of 0–11, a row of 0 or more).

#include <QList>
#include <QString>

#include <optional>

constexpr int kGridColumns = 12;

// One board's place: x and width in percent of the grid's width, y and height in percent of its
// visible height.
struct BoardPosition {
    QString id;
    std::optional<double> x;
    std::optional<double> y;
    double width = 0;
    double height = 0;

    // "id: " + id + " x: " + x + " y: " + y + " width: " + width + " height: " + height; reals in
    // their shortest form that reads back the same (25.0 keeps its zero), absent ones "null".
    QString toString() const;
    bool operator==(const BoardPosition&) const = default;
};

// An item of the grid, in slots; an item without a start is placed by the grid.
struct GridItem {
    QString id;
    std::optional<int> startX;
    std::optional<int> startY;
    int width = 1;
    int height = 1;
    bool operator==(const GridItem&) const = default;
};

// An item where the grid shows it.
struct PlacedGridItem {
    QString id;
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool overlaps(const PlacedGridItem& other) const {
        return x < other.right() && other.x < right() && y < other.bottom() && other.y < bottom();
    }
    bool operator==(const PlacedGridItem&) const = default;
};

// Rounds to the nearest whole number, halves away from zero; not-finite values give 0.
int roundHalfAway(double value);

// The grid items of the positions, one each in order: each value × 12 / 100 rounded; with both
// x and y absent no start, with one absent that one is slot 0. Clamped as said above.
QList<GridItem> gridItemsOf(const QList<BoardPosition>& positions);

struct GridPlacement {
    QList<PlacedGridItem> items;  // in the order of the given items
    QList<PlacedGridItem> moved;  // the items that could not stay at their own start, in order
};

// Places the items when a grid starts: first the items with a start, then those without (tried
// at slot 0), each at its own start, narrowed to the row and to the largest free rectangle that
// begins there within its size; an item whose start slot is taken goes afterwards to the first
// slot (row by row) where it fits that way. Free space is never filled by pulling items up.
GridPlacement placeGridItems(const QList<GridItem>& items);

// Writes placed items back into the positions with the same ids (slot × 100 / 12, unrounded);
// gives the changed positions in the order of the items.
QList<BoardPosition> writeBack(QList<BoardPosition>& positions, const QList<PlacedGridItem>& changed);

// The layout after the user dropped an item at a new place or size: the item takes it (kept
// within the twelve columns, at least one slot), and every item it now overlaps moves down,
// below what it collides with, as often as needed. Gives the new layout (same order) and the
// items whose place or size changed, the dropped one first.
struct GridMove {
    QList<PlacedGridItem> items;
    QList<PlacedGridItem> changed;
};
GridMove moveGridItem(const QList<PlacedGridItem>& items, const PlacedGridItem& dropped);
