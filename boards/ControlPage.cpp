#include "boards/ControlPage.h"

#include "boards/BoardEditors.h"
#include "boards/ControlTiles.h"
#include "core/app/AppGlobals.h"
#include "core/model/ConfigRepository.h"
#include "shell/PlaceholderPages.h"

#include <QVBoxLayout>

ControlPage::ControlPage(std::shared_ptr<ControlItemNode> node, bool editable, QWidget* parent)
    : ImageBoardPageOf(std::move(node), editable, parent) {
    setObjectName(QStringLiteral("controlPage"));
    rebuild();
}

LocalText ControlPage::tapMenuTitle() const { return controlTitleText(); }

QWidget* ControlPage::buildRows(const ControlBoard& board, double scale, QWidget* parent) {
    auto* rows = new QWidget(parent);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const ControlItem& item : board.params) {
        QWidget* tile = nullptr;
        if (const auto* binary = std::get_if<BinaryControlItem>(&item))
            tile = new BinaryControlTile(*binary, board.interval, scale, rows);
        else if (const auto* value = std::get_if<ValueControlItem>(&item))
            tile = new ValueControlTile(*value, board.interval, scale, rows);
        tile->setProperty("itemId", paramItemOf(item).id);
        column->addWidget(tile);
    }
    return rows;
}

QCoro::Task<std::optional<ControlBoard>> ControlPage::editBoard(LocalText title, double x, double y,
                                                                std::optional<ControlBoard> board) {
    const QList<Device> devices = configRepository->devicesWithParams();
    std::optional<ControlBoard> edited = co_await showControlBoardEditor(this, devices, title, x, y, board);
    co_return edited;
}

namespace {
const bool kControlPageRegistered = registerNodePageFactory(
    FeatureType::control, [](const QList<PageNodePtr>& nodes, bool editable, QWidget* parent) -> QWidget* {
        for (const PageNodePtr& node : nodes)
            if (auto item = std::dynamic_pointer_cast<ControlItemNode>(node)) return new ControlPage(item, editable, parent);
        return new QWidget(parent);
    });
}  // namespace
