#pragma once
// Drives a dashboard page's grid as a user does in organise mode: a card's edit cover is pressed,
// moved and released (a press near the bottom-right corner resizes), and reads where the grid
// placed each card.

#include "boards/DashboardGrid.h"
#include "boards/DashboardPage.h"

#include <QTest>
#include <QWidget>

namespace boardtests {

// A size or place of n slots in percent, as the grid writes it.
inline double inSlots(int n) { return n * 100.0 / 12; }

// The edit cover of a card (shown in organise mode), which takes the drags.
inline QWidget* editCover(DashboardPage* page, const QString& id) {
    QWidget* cell = page->grid()->findChild<QWidget*>(QStringLiteral("dashboardCell:") + id);
    return cell ? cell->findChild<QWidget*>(QStringLiteral("dashboardEditCover")) : nullptr;
}

// Drags from a point of a card's cover by a distance, with a few moves in between (the pointer's
// path is fixed on the grid while the card follows it).
inline void dragCard(DashboardPage* page, const QString& id, QPoint from, QPoint by) {
    QWidget* handle = editCover(page, id);
    QWidget* grid = page->grid();
    const QPoint start = handle->mapTo(grid, from);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(handle, handle->mapFrom(grid, start + by * step / 4));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(grid, start + by));
}

// The distance from one slot to the next, across and down.
inline QPoint slotStep(DashboardPage* page) {
    const QSizeF slot = page->grid()->slotSize();
    return {int(slot.width() + DashboardGrid::kSpacing), int(slot.height() + DashboardGrid::kSpacing)};
}

// Where the grid placed a card (an empty item when it holds none of that id).
inline PlacedGridItem placedCard(DashboardPage* page, const QString& id) {
    for (const PlacedGridItem& item : page->grid()->items())
        if (item.id == id) return item;
    return {};
}

}  // namespace boardtests
