#include "boards/ControlPage.h"

#include "boards/ControlTiles.h"

#include <QHash>
#include <QVBoxLayout>

ControlPage::ControlPage(std::shared_ptr<ControlItemNode> node, bool editable, QWidget* parent)
    : ImageBoardPageOf(std::move(node), editable, parent) {
    setObjectName(QStringLiteral("controlPage"));
    rebuild();
}

LocalText ControlPage::tapMenuTitle() const { return controlTitleText(); }

void ControlPage::buildRows(const ControlBoard& board, double scale, QVBoxLayout* column) {
    QWidget* rows = column->parentWidget();
    // Built again at a new scale (the canvas still holds the tiles drawn before): each tile of
    // an item takes over what its former tile had (the value shown, an open write dialog with
    // what was entered in it, a write still running) and reads again.
    QHash<QString, QList<ControlTile*>> former;
    if (canvas())
        for (ControlTile* tile : canvas()->findChildren<ControlTile*>())
            if (!tile->handedOver() && tile->property("boardId").toString() == board.id)
                former[tile->property("itemId").toString()].append(tile);
    for (const ControlItem& item : board.params) {
        const QString id = paramItemOf(item).id;
        ControlTileHandover handover;
        if (QList<ControlTile*>& tiles = former[id]; !tiles.isEmpty()) {
            ControlTile* before = tiles.takeFirst();
            // An item changed meanwhile keeps only its value: a dialog of the former limits closes
            // with its tile.
            if (before->controlItem() == item) handover = before->handOver();
            else handover.value = before->value();
        }
        ControlTile* tile = nullptr;
        if (const auto* binary = std::get_if<BinaryControlItem>(&item))
            tile = new BinaryControlTile(*binary, board.interval, scale, rows, std::move(handover));
        else if (const auto* value = std::get_if<ValueControlItem>(&item))
            tile = new ValueControlTile(*value, board.interval, scale, rows, std::move(handover));
        tile->setProperty("itemId", id);
        tile->setProperty("boardId", board.id);
        column->addWidget(tile);
    }
}

void registerControlPage() {
    registerImageBoardPage<ControlPage>(FeatureType::control);
}
