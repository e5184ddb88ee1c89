/*
 * Holds the forms and dialogs that edit one tree node, the registry of item editors by page kind,
 * and the button offering a node's edit, delete and duplicate actions. An editor copies the node
 * into a form; the fields write into that form as the user changes them, and the save action
 * builds a new node from it, or nothing while the form is not valid. The node passed in is left as
 * it was. The button asks before deleting or duplicating, then calls functions that lead to the
 * panel or its controller.
 */
#include "shell/PageTreeEditors.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/model/ConfigRepository.h"
#include "shell/CollapsiblePanel.h"
#include "shell/PageTreePanel.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FormFieldFrame.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Validators.h"

#include <QMenu>
#include <map>
#include <QPointer>
#include <QVBoxLayout>

namespace {
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}
}  // namespace

Tr3Text pageTreeText(PageTreeText text) {
    switch (text) {
    case PageTreeText::AddFolder: return t("新增資料夾", "Thêm thư mục", "Add Folder");
    case PageTreeText::AddItem: return t("新增項目", "Thêm mục", "Add Item");
    case PageTreeText::UpdateFolder: return t("更新資料夾", "Cập nhật thư mục", "Update Folder");
    case PageTreeText::UpdateItem: return t("更新項目", "Cập nhật mục", "Update Item");
    case PageTreeText::Item: return t("項目", "Mục", "Item");
    case PageTreeText::Folder: return t("資料夾", "Thư mục", "Folder");
    }
    return Tr3Text(QString());
}

// The id stays unset, which marks the folder as not stored yet; toFolder then gives the node an
// empty id.
FolderForm FolderForm::forNew(FeatureType type, std::optional<QString> parentId) {
    FolderForm form;
    form.type = type;
    form.parentId = std::move(parentId);
    return form;
}

FolderForm FolderForm::of(const PageNode& folder) {
    FolderForm form;
    form.id = folder.id;
    form.name = folder.name;
    form.icon = folder.icon;
    form.type = folder.type;
    form.parentId = folder.parentId;
    return form;
}

bool FolderForm::isNameValid() const { return EditorForm::isValidName(name); }

std::shared_ptr<FolderNode> FolderForm::toFolder() const {
    // The name is dereferenced below, so the check has to come first.
    if (!isNameValid()) return nullptr;
    return std::make_shared<FolderNode>(id.value_or(QString()), parentId, *name, type, true, icon);
}

TreeItemForm TreeItemForm::forNew(std::optional<QString> parentId, ItemContent content) {
    TreeItemForm form;
    form.parentId = std::move(parentId);
    form.content = std::move(content);
    return form;
}

// Takes over every field, parentId and content included, so whatever forNew put in is replaced. A
// folder has no item content and leaves the form unable to build a node.
void TreeItemForm::fillFromNode(const PageNode& node) {
    id = node.id;
    name = node.name;
    icon = node.icon;
    parentId = node.parentId;
    content = contentOf(node);
}

bool TreeItemForm::isNameValid() const { return EditorForm::isValidName(name); }

PageNodePtr TreeItemForm::toNode() const {
    if (!isNameValid() || std::holds_alternative<std::monostate>(content)) return nullptr;
    const QString nodeId = id.value_or(QString());
    // Picks the node class from the content alone. The monostate branch is there because the
    // visitor must compile for every alternative, though the check above already returned for it.
    // The last branch takes whatever the others leave, so a new alternative of ItemContent needs a
    // branch of its own before it.
    return std::visit(
        [&](const auto& c) -> PageNodePtr {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, std::monostate>) return nullptr;
            else if constexpr (std::is_same_v<C, DashboardContent>)
                return std::make_shared<DashboardItemNode>(nodeId, parentId, *name, true, icon, c);
            else if constexpr (std::is_same_v<C, DiagramContent>)
                return std::make_shared<DiagramItemNode>(nodeId, parentId, *name, true, icon, c);
            else if constexpr (std::is_same_v<C, ControlContent>)
                return std::make_shared<ControlItemNode>(nodeId, parentId, *name, true, icon, c);
            else if constexpr (std::is_same_v<C, TrendContent>)
                return std::make_shared<TrendItemNode>(nodeId, parentId, *name, true, icon, c);
            else if constexpr (std::is_same_v<C, AlarmContent>)
                return std::make_shared<AlarmItemNode>(nodeId, parentId, *name, true, icon, c);
            else return std::make_shared<ReportItemNode>(nodeId, parentId, *name, true, icon, c);
        },
        content);
}

// Monostate means that a page of this kind cannot start out empty: toNode refuses it, and
// pageItemEditorOf offers no default editor for trend and report.
ItemContent emptyContentOf(FeatureType kind) {
    switch (kind) {
    case FeatureType::dashboard: return DashboardContent{};
    case FeatureType::diagram: return DiagramContent{};
    case FeatureType::control: return ControlContent{};
    case FeatureType::alarm: return AlarmContent{};
    case FeatureType::trend:
    case FeatureType::report: return std::monostate{};
    }
    return std::monostate{};
}

// Goes by the node's class, not by its type field, so a folder of any kind ends at monostate.
ItemContent contentOf(const PageNode& node) {
    if (const auto* n = dynamic_cast<const DashboardItemNode*>(&node)) return n->content;
    if (const auto* n = dynamic_cast<const DiagramItemNode*>(&node)) return n->content;
    if (const auto* n = dynamic_cast<const ControlItemNode*>(&node)) return n->content;
    if (const auto* n = dynamic_cast<const TrendItemNode*>(&node)) return n->content;
    if (const auto* n = dynamic_cast<const AlarmItemNode*>(&node)) return n->content;
    if (const auto* n = dynamic_cast<const ReportItemNode*>(&node)) return n->content;
    return std::monostate{};
}

// The field writes straight into *name, so the string must outlive the field.
AppTextField* editorNameField(std::optional<QString>* name, ShowErrors* showErrors, bool required, QWidget* parent) {
    AppTextField::Options options;
    options.label = t("名稱", "Tên", "Name");
    options.initialText = name->value_or(QString());
    options.required = required;
    // The argument is ignored: the check reads the stored name, which the callback below keeps
    // equal to the typed text.
    options.check = [name](const QString&) { return EditorForm::isValidName(*name); };
    // The message follows the name: too short or too long.
    const auto messageOf = [name] { return EditorForm::nameLengthMessageOf(*name); };
    // The callback needs the field that is being constructed with it, so it gets a shared cell
    // that is filled afterwards. Until then the cell is null and a call only stores the text; the
    // setMessage after construction supplies the first message.
    auto field = std::make_shared<QPointer<AppTextField>>();
    auto* nameField = new AppTextField(
        [name, field, messageOf](const QString& text) {
            *name = text;
            if (*field) (*field)->setMessage(messageOf());
        },
        options, parent);
    *field = nameField;
    nameField->setObjectName(QStringLiteral("editorName"));
    nameField->setMessage(messageOf());
    nameField->attachShowErrors(showErrors);
    return nameField;
}

// As with the name, *icon must outlive the field; choosing no image stores an empty optional.
ImagePickerField* editorIconField(std::optional<QString>* icon, QWidget* parent) {
    auto* iconField = new ImagePickerField(t("圖標", "Biểu tượng", "Icon"), ImageDataType::item, *icon,
                                           [icon](std::optional<QString> chosen) { *icon = std::move(chosen); }, parent);
    iconField->setObjectName(QStringLiteral("editorIcon"));
    return iconField;
}

namespace {
// The name and icon fields of the folder editor and the name-and-icon item editor.
QWidget* nameAndIconFields(std::optional<QString>* name, std::optional<QString>* icon, ShowErrors* showErrors,
                           int gap) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);
    column->addWidget(editorNameField(name, showErrors, false, box));
    column->addWidget(editorIconField(icon, box));
    return box;
}
}  // namespace

QCoro::Task<std::optional<PageNodePtr>> runFolderEditor(QWidget* context, LocalText title, FeatureType kind,
                                                        std::optional<QString> parentId, PageNodePtr folder) {
    // The fields hold raw pointers into the form, so it lives on the heap, held by this coroutine
    // and by the save action. For an existing folder its own type and parent count, and kind and
    // parentId are not used.
    auto form = std::make_shared<FolderForm>(folder ? FolderForm::of(*folder) : FolderForm::forNew(kind, parentId));
    auto* showErrors = new ShowErrors;
    QWidget* content = nameAndIconFields(&form->name, &form->icon, showErrors, 0);
    // The fields need showErrors before the content widget exists, so it is made without a parent
    // and handed to the content here, to be deleted with it.
    showErrors->setParent(content);
    EditorDialog::Options options;
    options.title = std::move(title);
    // The save action is a named local: a capturing lambda temporary inside a co_await
    // expression is destroyed twice by our compiler.
    auto save = [form]() -> std::optional<std::shared_ptr<FolderNode>> {
        if (auto folder = form->toFolder()) return folder;
        return std::nullopt;
    };
    const std::optional<std::shared_ptr<FolderNode>> result =
        co_await runEditorDialog<std::shared_ptr<FolderNode>>(context, content, options, save, showErrors);
    // No result means that no folder was saved, and the caller gets nullopt rather than a null
    // node.
    if (!result) co_return std::nullopt;
    co_return PageNodePtr(*result);
}

QCoro::Task<std::optional<PageNodePtr>> runItemEditor(QWidget* context, LocalText title, FeatureType kind,
                                                      std::optional<QString> parentId, PageNodePtr node) {
    // An existing page overwrites these starting values, so its content passes through unchanged
    // while only name and icon are edited.
    auto form = std::make_shared<TreeItemForm>(TreeItemForm::forNew(parentId, emptyContentOf(kind)));
    if (node) form->fillFromNode(*node);
    auto* showErrors = new ShowErrors;
    QWidget* content = nameAndIconFields(&form->name, &form->icon, showErrors, 4);
    showErrors->setParent(content);
    EditorDialog::Options options;
    options.title = std::move(title);
    // A named local for the same reason as in runFolderEditor.
    auto save = [form]() -> std::optional<PageNodePtr> {
        if (PageNodePtr built = form->toNode()) return built;
        return std::nullopt;
    };
    co_return co_await runEditorDialog<PageNodePtr>(context, content, options, save, showErrors);
}

namespace {
std::map<FeatureType, PageItemEditor>& installedItemEditors() {
    // Created on first use, so an editor can be installed even while other static objects are
    // still being initialized.
    static std::map<FeatureType, PageItemEditor> editors;
    return editors;
}
}  // namespace

// A second editor for the same kind replaces the first; an empty one brings back the default,
// because pageItemEditorOf passes over empty entries.
void setPageItemEditor(FeatureType kind, PageItemEditor editor) { installedItemEditors()[kind] = std::move(editor); }

PageItemEditor pageItemEditorOf(FeatureType kind) {
    const auto& installed = installedItemEditors();
    if (const auto it = installed.find(kind); it != installed.end() && it->second) return it->second;
    // An empty function tells the caller that the kind has no editor: trend without an installed
    // one ends here, while dashboard goes on to the name-and-icon editor.
    if (std::holds_alternative<std::monostate>(emptyContentOf(kind))) return {};
    return [kind](QWidget* context, LocalText title, std::optional<QString> parentId, PageNodePtr node) {
        return runItemEditor(context, std::move(title), kind, std::move(parentId), std::move(node));
    };
}

ItemActionMenu::ItemActionMenu(LocalText title, std::function<void()> edit, std::function<void()> remove,
                               std::function<void()> duplicate, QWidget* parent)
    : QToolButton(parent), m_title(std::move(title)), m_edit(std::move(edit)), m_remove(std::move(remove)),
      m_duplicate(std::move(duplicate)) {
    setObjectName(QStringLiteral("itemActionMenu"));
    setAutoRaise(true);
    setIcon(iconOf(Glyph::more, 16, QColor(33, 33, 33)));
    setFixedSize(28, 28);
    // Hidden without actions; never shown here, since a menu made before its place (a pane
    // entry's) would show as a window of its own and take the activation from the application.
    if (!m_edit && !m_remove && !m_duplicate) hide();
    // An action that was not given has no menu entry and stays null. Since a dismissed menu
    // returns before the comparisons, a null entry can never match the choice.
    connect(this, &QToolButton::clicked, this, [this] {
        QMenu menu(this);
        QAction* edit = m_edit ? menu.addAction(iconOf(Glyph::edit, 16, QColor(33, 33, 33)), t("編輯", "Chỉnh sửa", "Edit").text()) : nullptr;
        QAction* remove =
            m_remove ? menu.addAction(iconOf(Glyph::remove, 16, QColor(33, 33, 33)), t("刪除", "Xóa", "Delete").text()) : nullptr;
        QAction* duplicate = m_duplicate ? menu.addAction(iconOf(Glyph::duplicate, 16, QColor(33, 33, 33)),
                                                          t("複製", "Nhân bản", "Duplicate").text())
                                         : nullptr;
        // Opens upwards: the menu's height is taken off the button's top edge, so with the top at
        // y 500 and a menu 90 high it starts at 410. Its left edge is at the middle of the button,
        // 14 px in.
        QAction* chosen = menu.exec(mapToGlobal(QPoint(width() / 2, 0)) - QPoint(0, menu.sizeHint().height()));
        if (!chosen) return;
        // The returned task is dropped; the coroutine carries on by itself when the confirmation
        // is answered.
        if (chosen == edit) choose(ItemMenuChoice::Edit);
        else if (chosen == remove) choose(ItemMenuChoice::Delete);
        else if (chosen == duplicate) choose(ItemMenuChoice::Duplicate);
    });
}

QCoro::Task<> ItemActionMenu::choose(ItemMenuChoice choice) {
    // The button can be deleted while the confirmation is open, for example when its pane is
    // rebuilt.
    QPointer<ItemActionMenu> self(this);
    if (choice == ItemMenuChoice::Edit) {
        if (m_edit) m_edit();
        co_return;
    }
    const bool remove = choice == ItemMenuChoice::Delete;
    // Copied into the coroutine, so the function stays alive while it runs even if deleting the
    // node takes this button with it.
    const std::function<void()> action = remove ? m_remove : m_duplicate;
    if (!action) co_return;
    const LocalText what = remove ? LocalText(t(" 將被刪除。要繼續嗎？", " sẽ bị xóa. Bạn có muốn tiếp tục không?",
                                                 " will be removed. Do you want to continue?"))
                                  : LocalText(t(" 將被複製。要繼續嗎？", " sẽ được nhân bản. Bạn có muốn tiếp tục không?",
                                                 " will be duplicated. Do you want to continue?"));
    // Joined per language when the text is asked for. The second part brings its own leading
    // space: Folder "Pumps" and " will be removed. Do you want to continue?" make one sentence.
    const LocalText question([title = m_title, what](const KVLocalizations& language) {
        return title.in(language) + what.in(language);
    });
    const LocalText cancel = t("取消", "Hủy", "Cancel");
    const LocalText ok = t("確定", "Ok", "Ok");
    const std::optional<bool> answer = co_await showConfirmDialog(this, cancel, ok, question);
    // A dismissed dialog gives no answer and counts as a refusal.
    if (self && answer.value_or(false)) action();
}

namespace {
// Of the 320 px a confirmation's title has, what a node's name may take.
constexpr int kConfirmNameWidth = 260;
}  // namespace

QWidget* createNodeActionMenu(PageTreePanel* panel, const PageNodePtr& node) {
    // A name too long for the confirmation (or holding line feeds) is cut to one line, so the
    // question after it always shows.
    const LocalText kind = pageTreeText(node->isFolder() ? PageTreeText::Folder : PageTreeText::Item);
    // The name is measured in this font, so it should match the one the confirmation's title is
    // drawn in.
    const QFont font = appThemeOf(panel).darkHeadlineStyle().font();
    const LocalText title([kind, node, font](const KVLocalizations& language) {
        const QString name = oneLineName(node->displayName(language), font, kConfirmNameWidth);
        return kind.in(language) + u' ' + u'"' + name + u'"';
    });
    // The actions may be called after the panel is gone; they then do nothing.
    QPointer<PageTreePanel> owner(panel);
    // Duplicating an alarm page repeats its rule keys, which the tree refuses: not offered there.
    std::function<void()> duplicate;
    // Left empty, the function makes ItemActionMenu leave out the entry.
    if (node->type != FeatureType::alarm) {
        duplicate = [owner, node] {
            if (owner) owner->controller()->duplicateNode(node);
        };
    }
    return new ItemActionMenu(
        title,
        [owner, node] {
            if (owner) owner->openEdit(node);
        },
        [owner, node] {
            if (owner) owner->controller()->deleteNode(node);
        },
        duplicate);
}
