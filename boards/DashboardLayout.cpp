/*
 * Converts board positions between percentages and grid slots, and decides which slots each item
 * takes. Stored positions pass through gridItemsOf into placeGridItems, which gives every item a
 * free rectangle; after a drop, moveGridItem pushes overlapping items down and writeBack stores
 * the changed ones as percentages again. The functions keep no state between calls. Both axes use
 * the same scale, 100 percent for twelve slots, so rows may go beyond 100.
 */
#include "boards/DashboardLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace {
QString realText(const std::optional<double>& value) {
    if (!value) return QStringLiteral("null");
    // The shortest form that reads back as the same number.
    char buffer[64];
    // std::to_chars writes no terminating zero, so the length has to come from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, *value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Whole numbers get a decimal part: 3 becomes "3.0", while 2.5, exponent forms, infinities and
    // NaN stay as written.
    if (std::isfinite(*value) && !text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

// 25 percent gives slot 3, 30 percent gives 3.6 and so 4, and 12.5 percent gives 1.5 and so 2.
int slotOf(double percent) { return roundHalfAway(percent * kGridColumns / 100.0); }

// The occupied slots of a grid that grows downwards.
class Occupancy {
public:
    bool taken(int x, int y) const { return m_cells.count({y, x}) > 0; }
    void take(const PlacedGridItem& item) {
        for (int row = item.y; row < item.bottom(); ++row)
            for (int col = item.x; col < item.right(); ++col) m_cells.insert({row, col});
    }
    int bottom() const { return m_cells.empty() ? 0 : m_cells.rbegin()->first + 1; }

    // The item at the slot, narrowed to the row and to the free rectangle of largest area that
    // begins at the slot within its own size; none when the slot itself is taken. Of rectangles
    // of the same area the widest wins.
    std::optional<PlacedGridItem> fitAt(const GridItem& item, int x, int y) const {
        if (taken(x, y)) return std::nullopt;
        const int maxWidth = std::min(item.width, kGridColumns - x);
        int freeWidth = 0;
        while (freeWidth < maxWidth && !taken(x + freeWidth, y)) ++freeWidth;
        PlacedGridItem best{item.id, x, y, 1, 1};
        int bestArea = 0;
        int height = item.height;  // the height free under every column so far
        // Widens column by column while the height shrinks to the shortest free column so far. For
        // a 4 x 3 item whose third column is free for one row only, the areas are 3, 6, 3 and 4,
        // so 2 x 3 wins. The height stays at least 1, because the first row is free over
        // freeWidth.
        for (int w = 1; w <= freeWidth; ++w) {
            int h = 0;
            while (h < height && !taken(x + w - 1, y + h)) ++h;
            height = h;
            if (w * height >= bestArea) {
                bestArea = w * height;
                best.width = w;
                best.height = height;
            }
        }
        return best;
    }

private:
    // The row comes first in the pair, so the last entry of the set is on the lowest taken row,
    // which bottom() reads.
    std::set<std::pair<int, int>> m_cells;  // (row, column)
};
}  // namespace

QString BoardPosition::toString() const {
    return QStringLiteral("id: ") + id + QStringLiteral(" x: ") + realText(x) + QStringLiteral(" y: ") + realText(y) +
           QStringLiteral(" width: ") + realText(width) + QStringLiteral(" height: ") + realText(height);
}

int roundHalfAway(double value) {
    if (!std::isfinite(value)) return 0;
    const double rounded = std::round(value);  // halves away from zero
    // Limited before the cast, because converting a double outside the range of int is undefined
    // behaviour.
    if (rounded > double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (rounded < double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(rounded);
}

QList<GridItem> gridItemsOf(const QList<BoardPosition>& positions) {
    QList<GridItem> items;
    items.reserve(positions.size());
    for (const BoardPosition& p : positions) {
        GridItem item;
        item.id = p.id;
        item.width = std::clamp(slotOf(p.width), 1, kGridColumns);
        item.height = std::clamp(slotOf(p.height), 1, kGridColumns);
        // One coordinate is enough for a start, the missing one counting as 0. Both start fields
        // are set together, which is why placeGridItems tests startX alone.
        if (p.x || p.y) {
            item.startX = std::clamp(p.x ? slotOf(*p.x) : 0, 0, kGridColumns - 1);
            item.startY = std::max(p.y ? slotOf(*p.y) : 0, 0);
        }
        items.append(item);
    }
    return items;
}

GridPlacement placeGridItems(const QList<GridItem>& items) {
    // Items with a start of their own go first, so that those without one cannot take their slots.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).startX) order.append(i);
    for (qsizetype i = 0; i < items.size(); ++i)
        if (!items.at(i).startX) order.append(i);

    Occupancy grid;
    std::map<qsizetype, PlacedGridItem> placed;
    QList<qsizetype> homeless;
    for (const qsizetype i : order) {
        const GridItem& item = items.at(i);
        // An item without a start tries the top left slot and, when that is taken, joins the
        // homeless ones.
        const int x = item.startX.value_or(0);
        const int y = item.startY.value_or(0);
        if (auto at = grid.fitAt(item, x, y)) {
            grid.take(*at);
            placed[i] = *at;
        } else {
            homeless.append(i);
        }
    }
    GridPlacement result;
    // Searched only after all the others have their slots, row by row from the top left: slot 14
    // is column 2 of row 1. The first free slot is used even if the item must shrink to fit there.
    for (const qsizetype i : homeless) {
        const GridItem& item = items.at(i);
        // Some slot of the row below the lowest taken one is always free.
        for (int slot = 0;; ++slot) {
            if (auto at = grid.fitAt(item, slot % kGridColumns, slot / kGridColumns)) {
                grid.take(*at);
                placed[i] = *at;
                result.moved.append(*at);
                break;
            }
        }
    }
    // Each index was placed in one of the two loops, so at() finds it, and the result has the
    // order of the input.
    for (qsizetype i = 0; i < items.size(); ++i) result.items.append(placed.at(i));
    return result;
}

// Updates the positions in place and returns copies of those it changed; an id without a position
// is skipped. Row 3 becomes 25 percent, which slotOf turns back into 3.
QList<BoardPosition> writeBack(QList<BoardPosition>& positions, const QList<PlacedGridItem>& changed) {
    QList<BoardPosition> written;
    for (const PlacedGridItem& item : changed) {
        for (BoardPosition& p : positions) {
            if (p.id != item.id) continue;
            p.x = item.x * 100.0 / kGridColumns;
            p.y = item.y * 100.0 / kGridColumns;
            p.width = item.width * 100.0 / kGridColumns;
            p.height = item.height * 100.0 / kGridColumns;
            written.append(p);
            break;
        }
    }
    return written;
}

GridMove moveGridItem(const QList<PlacedGridItem>& items, const PlacedGridItem& dropped) {
    PlacedGridItem target = dropped;
    target.width = std::clamp(target.width, 1, kGridColumns);
    target.height = std::max(target.height, 1);
    // Comes after the width is limited, since the bound depends on it: an item 4 wide dropped at
    // column 11 moves to column 8.
    target.x = std::clamp(target.x, 0, kGridColumns - target.width);
    target.y = std::max(target.y, 0);

    GridMove move;
    move.items = items;
    qsizetype self = -1;
    for (qsizetype i = 0; i < move.items.size(); ++i)
        if (move.items.at(i).id == target.id) self = i;
    // For an unknown id the items come back unchanged and nothing is reported as changed.
    if (self < 0) return move;
    const PlacedGridItem before = move.items.at(self);
    move.items[self] = target;

    // Settle the others top to bottom: an item that overlaps anything settled goes down to just
    // below the lowest settled item it overlaps, until it overlaps nothing.
    QList<qsizetype> rest;
    for (qsizetype i = 0; i < move.items.size(); ++i)
        if (i != self) rest.append(i);
    std::stable_sort(rest.begin(), rest.end(), [&](qsizetype a, qsizetype b) {
        const auto& l = move.items.at(a);
        const auto& r = move.items.at(b);
        return l.y != r.y ? l.y < r.y : l.x < r.x;
    });
    QList<qsizetype> settled{self};
    for (const qsizetype i : rest) {
        PlacedGridItem& item = move.items[i];
        bool collided = true;
        // Goes round again after a move, because the new row may overlap an item checked earlier
        // in the pass. Each move goes strictly down past a settled item, so the loop ends. With
        // the dropped item on rows 0 to 2, a two-row item at row 1 goes to 3, and one below it at
        // row 3 goes to 5.
        while (collided) {
            collided = false;
            for (const qsizetype s : settled) {
                const PlacedGridItem& other = move.items.at(s);
                if (item.overlaps(other)) {
                    item.y = other.bottom();
                    collided = true;
                }
            }
        }
        settled.append(i);
    }
    // The dropped item is reported first, and only if its slots differ from before.
    if (!(before == target)) move.changed.append(target);
    for (qsizetype i = 0; i < items.size(); ++i)
        if (i != self && !(items.at(i) == move.items.at(i))) move.changed.append(move.items.at(i));
    return move;
}
