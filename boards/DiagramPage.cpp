/*
 * Fills the boards of an image page with rows of live parameter values; the base classes supply
 * the image, the board frames and the change handling, and call buildRows() for each board they
 * build.
 */
#include "boards/DiagramPage.h"

#include "boards/BoardStyles.h"
#include "boards/ControlTiles.h"

#include <QHash>
#include <QVBoxLayout>

DiagramPage::DiagramPage(std::shared_ptr<DiagramItemNode> node, bool editable, QWidget* parent)
    : ImageBoardPageOf(std::move(node), editable, parent) {
    setObjectName(QStringLiteral("diagramPage"));
    // The base parts are complete by now, so virtual calls made from rebuild() reach their
    // overrides.
    rebuild();
}

LocalText DiagramPage::tapMenuTitle() const {
    return tr3(QStringLiteral("圖表"), QStringLiteral("Sơ đồ"), QStringLiteral("Diagram"));
}

void DiagramPage::buildRows(const DiagramBoard& board, double scale, QVBoxLayout* column) {
    QWidget* rows = column->parentWidget();
    const int digits = boardFractionDigits(board.fractionDigits);
    // Built again at a new scale: each row shows at once what its former row showed, and reads again.
    QHash<QString, double> shown;
    // The former boards are still children of the canvas here, since layoutCanvas() builds the new
    // ones before setBoards() drops the old.
    if (canvas())
        for (const DiagramValueRow* row : canvas()->findChildren<DiagramValueRow*>())
            if (row->row()->value() && row->property("boardId").toString() == board.id)
                shown.insert(row->property("itemId").toString(), *row->row()->value());
    for (const ParamItem& item : board.params) {
        const std::optional<double> before = shown.contains(item.id) ? std::optional(shown.value(item.id)) : std::nullopt;
        auto* row = new DiagramValueRow(item, board.interval, digits, scale, rows, before);
        // The next build finds the value of this row by these two ids.
        row->setProperty("itemId", item.id);
        row->setProperty("boardId", board.id);
        column->addWidget(row);
    }
}

void registerDiagramPage() {
    registerImageBoardPage<DiagramPage>(FeatureType::diagram);
}
