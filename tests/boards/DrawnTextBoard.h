#pragma once
// What a text board really draws in its card, and what is wrong with it for an operator: a
// scroll bar, a line not whole in the card, a value cut short, a name cut without its tooltip.

#include "boards/BoardCard.h"
#include "boards/TextBoard.h"
#include "shell/ui/SmallViews.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>

namespace boardtests {

// The faults of a text board on screen; mayScroll allows a list too tall for its card to scroll
// (never sideways).
inline QStringList textBoardFaults(TextBoardView* board, bool mayScroll) {
    QStringList faults;
    const QString where = board->card()->titleLabel()->text() + QStringLiteral(": ");
    auto* list = board->findChild<QScrollArea*>(QStringLiteral("textBoardList"));
    if (!list) return {where + QStringLiteral("no list")};
    if (list->horizontalScrollBar()->isVisible()) faults << where + QStringLiteral("a horizontal scroll bar");
    if (list->verticalScrollBar()->isVisible() && !mayScroll) faults << where + QStringLiteral("a vertical scroll bar");
    const QRect room = list->viewport()->rect();
    for (TextBoardValueRow* row : board->rows()) {
        auto* name = row->findChild<QLabel*>(QStringLiteral("textBoardName"));
        auto* value = row->findChild<QLabel*>(QStringLiteral("textBoardValue"));
        const QRect at(row->mapTo(list->viewport(), QPoint()), row->size());
        if (!mayScroll && !room.contains(at))
            faults << where + QStringLiteral("\"%1\" at %2,%3 %4x%5 outside its card's %6x%7")
                                  .arg(name->text())
                                  .arg(at.x())
                                  .arg(at.y())
                                  .arg(at.width())
                                  .arg(at.height())
                                  .arg(room.width())
                                  .arg(room.height());
        if (at.right() > room.right()) faults << where + QStringLiteral("\"%1\" wider than its card").arg(name->text());
        // The value whole; the name whole, or cut with "…" and the whole name as its tooltip.
        if (!value->isHidden() && value->contentsRect().width() < value->fontMetrics().horizontalAdvance(value->text()))
            faults << where + QStringLiteral("value \"%1\" cut to %2 px").arg(value->text()).arg(value->contentsRect().width());
        auto* elided = qobject_cast<ElidedLabel*>(name);
        const bool whole = name->contentsRect().width() >= name->fontMetrics().horizontalAdvance(name->text());
        if (!whole && (!elided || !elided->shownText().endsWith(QChar(0x2026)) || name->toolTip() != name->text()))
            faults << where + QStringLiteral("name \"%1\" cut to %2 px without its tooltip").arg(name->text()).arg(name->contentsRect().width());
    }
    return faults;
}

}  // namespace boardtests
