#pragma once
// The editor of a report page-tree item: its name, icon and report type. A new item starts with
// an empty configuration of the chosen type; the report page's configuration form fills it in.
// The report page tree opens it for "Add Item" and "Update Item".

#include "core/model/PageNodes.h"
#include "shell/PageTreeEditors.h"

#include <qcoro/qcorotask.h>

#include <optional>

// The report type of a report item's configuration; throws std::invalid_argument("Unknown report
// type") for any other node.
ReportType reportTypeOf(const PageNode& node);

struct ReportItemForm {
    TreeItemForm item;  // id, parentId, name, icon; content: the configuration, or none
    std::shared_ptr<ReportItemNode> node;  // the item being edited, none for a new one

    static ReportItemForm forNew(std::optional<QString> parentId);
    static ReportItemForm of(std::shared_ptr<ReportItemNode> node);

    std::optional<ReportConfig> config() const;
    std::optional<ReportType> type() const;
    // None clears the configuration; the edited node's own type brings back its saved
    // configuration; another type starts an empty configuration of that type.
    void setType(std::optional<ReportType> type);
    // The report item of the form (empty id when new), or none while the name is not valid or no
    // type is chosen.
    PageNodePtr toNode() const { return item.toNode(); }
};

// The dialog (at most 368 × 756, titled with the title): "Name", "Icon", "Type", "Cancel" and
// "Save". Gives the item to store, or none when cancelled.
QCoro::Task<std::optional<PageNodePtr>> runReportItemEditor(QWidget* context, LocalText title,
                                                            std::optional<QString> parentId, PageNodePtr node);

// Installs the report item editor that the page tree opens to add or edit a report item.
void installReportItemEditor();
