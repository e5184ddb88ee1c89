#pragma once
// The editor of a trend page-tree item: the item's name and icon and its board (style, read
// interval, fraction digits and the monitored parameters). The trend page tree opens it for
// "Add Item" and "Update Item".

#include "core/model/PageNodes.h"
#include "shell/PageTreeEditors.h"

#include <qcoro/qcorotask.h>

#include <optional>

struct TrendItemForm {
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> name;
    std::optional<QString> icon;
    std::optional<TextStyleSetting> style;
    std::optional<qint64> interval;  // seconds
    QList<ParamItem> params;
    std::optional<qint64> fractionDigits;

    static TrendItemForm forNew(std::optional<QString> parentId);
    // The node's id, parent and icon; from its board the name (in place of the node's), style,
    // interval, parameters and fraction digits.
    static TrendItemForm of(const TrendItemNode& node);

    bool isNameValid() const;
    bool isIntervalValid() const { return interval && *interval >= 1; }
    // The board, present only with a valid name, an interval above 0 and at least one parameter.
    std::optional<TrendContent> toContent() const;
    // The trend item (empty id when new) whose node and board carry the name; none when the
    // board cannot be made.
    PageNodePtr toNode() const;

    // Replaces the parameter that has the item's id; throws std::invalid_argument ("!!!Bad
    // input--- invalid oldParamName") when there is none.
    void replaceParam(const ParamItem& item);
    // Removes every parameter with the id.
    void removeParam(const QString& itemId);
};

// The dialog (at most 540 px wide, titled with the title). Gives the item to store, or none when
// cancelled.
QCoro::Task<std::optional<PageNodePtr>> runTrendItemEditor(QWidget* context, LocalText title,
                                                           std::optional<QString> parentId, PageNodePtr node);

// Installs the trend item editor that the page tree opens to add or edit a trend item.
void installTrendItemEditor();
