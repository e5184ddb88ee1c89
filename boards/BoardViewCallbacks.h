#pragma once
// What a board view asks of the page that holds it: the card menu's edit, duplicate and delete,
// and the export of a chart board with the loaders its view holds.

#include <QList>

#include <functional>
#include <memory>

class ParamSeriesLoader;

struct BoardViewCallbacks {
    std::function<void()> onEdit;
    std::function<void()> onDuplicate;
    std::function<void()> onDelete;
    std::function<void(const QList<std::shared_ptr<ParamSeriesLoader>>&)> onExport;
};
