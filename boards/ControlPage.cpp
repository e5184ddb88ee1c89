#include "boards/ControlPage.h"

#include "boards/BoardEditors.h"
#include "boards/ControlTiles.h"
#include "core/app/AppGlobals.h"
#include "core/model/ConfigRepository.h"
#include "shell/PlaceholderPages.h"

#include <QHash>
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
    // Built again at a new scale (the canvas still holds the tiles drawn before): each tile of
    // an item shows at once what its former tile showed, and reads again.
    QHash<QString, qint64> shown;
    if (canvas()) {
        const auto keep = [&shown, &board](const QWidget* tile, std::optional<qint64> value) {
            if (value && tile->property("boardId").toString() == board.id) shown.insert(tile->property("itemId").toString(), *value);
        };
        for (const BinaryControlTile* tile : canvas()->findChildren<BinaryControlTile*>()) keep(tile, tile->value());
        for (const ValueControlTile* tile : canvas()->findChildren<ValueControlTile*>()) keep(tile, tile->value());
    }
    for (const ControlItem& item : board.params) {
        const QString id = paramItemOf(item).id;
        const std::optional<qint64> before = shown.contains(id) ? std::optional(shown.value(id)) : std::nullopt;
        QWidget* tile = nullptr;
        if (const auto* binary = std::get_if<BinaryControlItem>(&item))
            tile = new BinaryControlTile(*binary, board.interval, scale, rows, before);
        else if (const auto* value = std::get_if<ValueControlItem>(&item))
            tile = new ValueControlTile(*value, board.interval, scale, rows, before);
        tile->setProperty("itemId", id);
        tile->setProperty("boardId", board.id);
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
