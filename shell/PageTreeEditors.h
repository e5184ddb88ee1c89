#pragma once

#include "core/app/Localization.h"
// The page-tree editors (folder and item dialogs), the forms that turn their input into nodes,
// and the small action menu at the end of a node's entry.

#include "core/model/PageNodes.h"

#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppTextField;
class ImagePickerField;
class PageTreePanel;
class ShowErrors;

enum class PageTreeText { AddFolder, AddItem, UpdateFolder, UpdateItem, Item, Folder };
Tr3Text pageTreeText(PageTreeText text);

struct FolderForm {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> icon;
    FeatureType type = FeatureType::dashboard;
    std::optional<QString> parentId;

    static FolderForm forNew(FeatureType type, std::optional<QString> parentId);
    static FolderForm of(const PageNode& folder);
    bool isNameValid() const;
    // A folder (empty id when new, editable), or none while the name is not valid.
    std::shared_ptr<FolderNode> toFolder() const;
};

// The content an item form carries: the one of the page kind.
using ItemContent = std::variant<std::monostate, DashboardContent, DiagramContent, ControlContent, TrendContent,
                                 AlarmContent, ReportContent>;

struct TreeItemForm {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> icon;
    std::optional<QString> parentId;
    ItemContent content;

    static TreeItemForm forNew(std::optional<QString> parentId, ItemContent content);
    void fillFromNode(const PageNode& node);
    bool isNameValid() const;
    // An item node of the content's kind (empty id when new, editable), or none while the name
    // is not valid or there is no content.
    PageNodePtr toNode() const;
};

// The empty content of a new item of the kind (none for trend and report, whose items are made
// by their own editors).
ItemContent emptyContentOf(FeatureType kind);
// The content of an item node.
ItemContent contentOf(const PageNode& node);

// The "Name" field of the page-tree editors: edits write the text into *name; its length
// message shows once showErrors is on (marked required when asked).
AppTextField* editorNameField(std::optional<QString>* name, ShowErrors* showErrors, bool required,
                              QWidget* parent = nullptr);
// The "Icon" field of the page-tree editors: an image of the item group, written into *icon.
ImagePickerField* editorIconField(std::optional<QString>* icon, QWidget* parent = nullptr);

QCoro::Task<std::optional<PageNodePtr>> runFolderEditor(QWidget* context, LocalText title, FeatureType kind,
                                                        std::optional<QString> parentId, PageNodePtr folder);
QCoro::Task<std::optional<PageNodePtr>> runItemEditor(QWidget* context, LocalText title, FeatureType kind,
                                                      std::optional<QString> parentId, PageNodePtr node);

// The editor of one page kind's items, opened by both "Add Item" (node null) and "Update Item"
// (the node): (context, title, parentId, node) → the item node to store, or none when cancelled.
using PageItemEditor = std::function<QCoro::Task<std::optional<PageNodePtr>>(
    QWidget* context, LocalText title, std::optional<QString> parentId, PageNodePtr node)>;
// Installs the item editor of a page kind, replacing the one it had. The trend and report
// screens install theirs (their items carry a board or a report configuration that the
// name-and-icon editor cannot make).
void setPageItemEditor(FeatureType kind, PageItemEditor editor);
// The item editor of the kind: the installed one; else the name-and-icon editor for dashboard,
// diagram, control and alarm items; else (trend and report items while nothing is installed)
// none, and their items open no editor.
PageItemEditor pageItemEditorOf(FeatureType kind);

enum class ItemMenuChoice { Edit, Delete, Duplicate };

// The action menu: a button that opens Edit, Delete and Duplicate (those given); Delete and
// Duplicate ask for confirmation first.
class ItemActionMenu : public QToolButton {
    Q_OBJECT
public:
    ItemActionMenu(LocalText title, std::function<void()> edit, std::function<void()> remove,
                   std::function<void()> duplicate, QWidget* parent = nullptr);
private:
    // Runs the chosen entry; Delete and Duplicate run only when the confirmation answers yes.
    QCoro::Task<> choose(ItemMenuChoice choice);

    LocalText m_title;
    std::function<void()> m_edit;
    std::function<void()> m_remove;
    std::function<void()> m_duplicate;
};

// The menu of a node in a panel: "Item" or "Folder", a space and the quoted display name.
QWidget* createNodeActionMenu(PageTreePanel* panel, const PageNodePtr& node);
