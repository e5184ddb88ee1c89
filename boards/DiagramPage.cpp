#include "boards/DiagramPage.h"

#include "boards/BoardEditors.h"
#include "boards/BoardStyles.h"
#include "boards/ControlTiles.h"
#include "core/app/AppGlobals.h"
#include "core/model/ConfigRepository.h"
#include "shell/PlaceholderPages.h"

#include <QHash>
#include <QVBoxLayout>

DiagramPage::DiagramPage(std::shared_ptr<DiagramItemNode> node, bool editable, QWidget* parent)
    : ImageBoardPageOf(std::move(node), editable, parent) {
    setObjectName(QStringLiteral("diagramPage"));
    rebuild();
}

LocalText DiagramPage::tapMenuTitle() const {
    return tr3(QStringLiteral("圖表"), QStringLiteral("Sơ đồ"), QStringLiteral("Diagram"));
}

QWidget* DiagramPage::buildRows(const DiagramBoard& board, double scale, QWidget* parent) {
    auto* rows = new QWidget(parent);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const int digits = boardFractionDigits(board.fractionDigits);
    // Built again at a new scale: each row shows at once what its former row showed, and reads again.
    QHash<QString, double> shown;
    if (canvas())
        for (const DiagramValueRow* row : canvas()->findChildren<DiagramValueRow*>())
            if (row->row()->value() && row->property("boardId").toString() == board.id)
                shown.insert(row->property("itemId").toString(), *row->row()->value());
    for (const ParamItem& item : board.params) {
        const std::optional<double> before = shown.contains(item.id) ? std::optional(shown.value(item.id)) : std::nullopt;
        auto* row = new DiagramValueRow(item, board.interval, digits, scale, rows, before);
        row->setProperty("itemId", item.id);
        row->setProperty("boardId", board.id);
        column->addWidget(row);
    }
    return rows;
}

QCoro::Task<std::optional<DiagramBoard>> DiagramPage::editBoard(LocalText title, double x, double y,
                                                                std::optional<DiagramBoard> board) {
    const QList<Device> devices = configRepository->devicesWithParams();
    std::optional<DiagramBoard> edited = co_await showDiagramBoardEditor(this, devices, title, x, y, board);
    co_return edited;
}

namespace {
const bool kDiagramPageRegistered = registerNodePageFactory(
    FeatureType::diagram, [](const QList<PageNodePtr>& nodes, bool editable, QWidget* parent) -> QWidget* {
        for (const PageNodePtr& node : nodes)
            if (auto item = std::dynamic_pointer_cast<DiagramItemNode>(node)) return new DiagramPage(item, editable, parent);
        return new QWidget(parent);
    });
}  // namespace
