/*
 * Shows one folder of a page kind's tree as a collapsible pane and turns taps and dialog results
 * into controller calls. The controller signals each new state to onState, which rebuilds the pane
 * through rebuildPane unless showsSameAs finds it unchanged. The open folder, the expansion and
 * the selection live in the PageTreeUiState passed by reference, so that object must outlive the
 * panel. The pane speaks in body positions, which index m_shown, while the ui state remembers node
 * ids; storeSelection turns the one into the other. Dialogs run as coroutines that check the panel
 * still exists before they hand over a result.
 */
#include "shell/PageTreePanel.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "shell/CollapsiblePanel.h"
#include "shell/GateController.h"
#include "shell/PageNodeIcon.h"
#include "shell/PageTreeEditors.h"
#include "shell/PlaceholderPages.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>

#include <map>

PageTreeSource repositoryPageTreeSource() {
    // Each function looks up configRepository when it is called. The two reads answer with an
    // empty list or revision 0 while none is set; the four changes dereference it directly, so
    // they need one to be set.
    return PageTreeSource{
        [](FeatureType kind) { return configRepository.isSet() ? configRepository->nodesOf(kind) : QList<PageNodePtr>{}; },
        [](PageNodePtr node) { return configRepository->addNode(std::move(node)); },
        [](PageNodePtr node) { return configRepository->updateNode(std::move(node)); },
        [](QString id, FeatureType kind) { return configRepository->duplicateNode(std::move(id), kind); },
        [](QString id, FeatureType kind) { return configRepository->deleteNode(std::move(id), kind); },
        [] { return configRepository.isSet() ? configRepository->revision() : quint64(0); },
    };
}

PageTreeEnvironment PageTreeEnvironment::application() {
    PageTreeEnvironment env;
    env.source = repositoryPageTreeSource();
    env.mayEdit = [](FeatureType kind) {
        return configRepository.isSet() && configRepository->hasPermission(permissionOf(kind));
    };
    // Without a repository there is nothing to check against, so nodes count as valid and no title
    // turns red.
    env.isNodeValid = [](const PageNode& node) {
        return !configRepository.isSet() || isPageNodeValid(*configRepository, node);
    };
    env.pageBuilder = [](FeatureType kind, const QList<PageNodePtr>& nodes, bool editable, QWidget* parent) {
        return createNodePage(kind, nodes, editable, parent);
    };
    env.itemEditorOf = pageItemEditorOf;
    return env;
}

PageTreeUiState& pageTreeUiStateOf(FeatureType kind) {
    // References to std::map elements stay valid when other kinds are inserted, so a panel can
    // keep the one it was given. The first request for a kind creates its default state: expanded,
    // at the root, nothing selected.
    static std::map<FeatureType, PageTreeUiState> states;
    return states[kind];
}

PageTreePanel::PageTreePanel(FeatureType kind, bool editable, bool multiSelect, QList<PageNodePtr> builtInNodes,
                             PageTreeUiState& uiState, PageTreeEnvironment environment, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_editable(editable), m_multiSelect(multiSelect), m_ui(uiState),
      m_env(std::move(environment)) {
    setObjectName(QStringLiteral("node page: ") + enumName(kind));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_controller = new PageTreeController(kind, std::move(builtInNodes), m_env.source, m_ui, this);
    connect(m_controller, &PageTreeController::stateChanged, this, &PageTreePanel::onState);
    // A snapshot applied (another client's change, the poller's reload) shows at once.
    if (configRepository.isSet())
        connect(configRepository->events(), &ConfigRepositoryEvents::applied, m_controller,
                &PageTreeController::refreshIfStale, Qt::QueuedConnection);
    // Builds the first pane directly, without waiting for a signal; it reads m_controller and
    // m_env, so both must be set up before this.
    rebuildPane();
}

// Asked afresh on each call, since the permission can change while the panel is open. rebuildPane
// keeps the answer it used in m_shownEditing so that showsSameAs can notice the difference.
bool PageTreePanel::canEdit() const { return m_editable && m_env.mayEdit && m_env.mayEdit(m_kind); }

QList<PageNodePtr> PageTreePanel::storedNodes() const {
    return m_env.source.nodesOf ? m_env.source.nodesOf(m_kind) : QList<PageNodePtr>{};
}

void PageTreePanel::onState() {
    const PageTreeState& state = m_controller->state();
    if (std::holds_alternative<PageTreeLoaded>(state)) {
        if (!m_pane || !showsSameAs(m_controller->loaded())) rebuildPane();
    } else if (const auto* busy = std::get_if<PageTreeBusy>(&state)) {
        if (busy->busy) m_busy.hold();
        else m_busy.release();
    } else {
        const NodeChanged& changed = std::get<NodeChanged>(state);
        if (changed.succeeded()) showSuccessToast(this);
        else showFailureToast(this);
        const bool added = changed.kind == NodeChangeKind::Added || changed.kind == NodeChangeKind::Duplicated;
        // A new item becomes the open folder's only remembered selection, in multi-select mode
        // too, and the next rebuildPane starts from it. A new folder leaves the selection alone.
        if (added && changed.node && !changed.node->isFolder())
            m_ui.setFolderSelection({changed.node->id}, m_ui.currentFolderId);
    }
}

bool PageTreePanel::showsSameAs(const PageTreeLoaded& loaded) const {
    const FolderKey folder = loaded.folder ? FolderKey(loaded.folder->id) : FolderKey();
    if (folder != m_ui.currentFolderId || loaded.folderPath != m_ui.currentFolderPath) return false;
    if (canEdit() != m_shownEditing || loaded.nodes.size() != m_shown.size()) return false;
    // Compares position by position, so the same nodes in another order count as a change: the
    // pane's callbacks translate positions through m_shown.
    for (qsizetype i = 0; i < m_shown.size(); ++i) {
        const PageNodePtr& node = loaded.nodes.at(i);
        if (!node || !m_shown.at(i) || !node->equals(*m_shown.at(i))) return false;
        // Validity is computed again because an equal node can become valid or invalid when the
        // configuration it refers to changes, and its title colour would then be out of date.
        const bool valid = !m_env.isNodeValid || m_env.isNodeValid(*node);
        if (valid != m_shownValid.value(i)) return false;
    }
    return true;
}

void PageTreePanel::rebuildPane() {
    const PageTreeLoaded& loaded = m_controller->loaded();
    m_ui.currentFolderId = loaded.folder ? FolderKey(loaded.folder->id) : FolderKey();
    m_ui.currentFolderPath = loaded.folderPath;
    // The pane's callbacks index this list, so it must change together with the pane; replacing it
    // alone would make a tap on position 2 mean another node.
    m_shown = loaded.nodes;
    const bool editing = canEdit();
    m_shownEditing = editing;
    m_shownValid.clear();
    const QColor dark = appThemeOf(this).palette().darkText();

    CollapsiblePanel::Config config;
    PaneEntry header;
    if (loaded.folder) {
        header.icon = iconPixmap(Glyph::back, 18, dark);
        header.title = LocalText([folder = loaded.folder](const KVLocalizations& l) { return folder->displayName(l); });
        header.objectName = QStringLiteral("paneBack");
        // The guarded pointer makes a tap do nothing once the controller is gone.
        QPointer<PageTreeController> controller(m_controller);
        header.onTap = [controller, folder = loaded.folder] {
            if (controller) controller->parentFolder(folder);
        };
    } else {
        header.icon = iconPixmap(Glyph::home, 18, dark);
        header.objectName = QStringLiteral("paneHome");
    }
    config.header = {header};

    // A remembered item is selected again only while the source still holds it as an item, so ids
    // of deleted nodes, and shown nodes that are not stored, are passed over.
    const QList<PageNodePtr> stored = storedNodes();
    const auto isStoredItem = [&](const QString& id) {
        return std::any_of(stored.begin(), stored.end(), [&](const PageNodePtr& n) { return !n->isFolder() && n->id == id; });
    };
    const QStringList remembered = m_ui.folderSelection(m_ui.currentFolderId);
    for (int position = 0; position < m_shown.size(); ++position) {
        const PageNodePtr& node = m_shown[position];
        PaneEntry entry;
        entry.icon = pageNodeIcon(*node, 18);
        entry.title = LocalText([node](const KVLocalizations& l) { return node->displayName(l); });
        const bool valid = !m_env.isNodeValid || m_env.isNodeValid(*node);
        // One flag per shown node, in the same order, so m_shownValid stays parallel to m_shown.
        m_shownValid.append(valid);
        entry.titleColor = valid ? QColor(0x21, 0x21, 0x21) : QColor(0xC6, 0x28, 0x28);
        entry.objectName = QStringLiteral("node:") + node->id;
        if (editing && node->editable) entry.trailing = createNodeActionMenu(this, node);
        if (node->isFolder()) {
            QPointer<PageTreeController> controller(m_controller);
            entry.onTap = [controller, node] {
                if (controller) controller->openFolder(node);
            };
        } else {
            entry.selectable = true;
            if (remembered.contains(node->id) && isStoredItem(node->id)) config.initialSelection.append(position);
        }
        config.body.append(entry);
    }
    // Keep the remembered order of the selection.
    std::sort(config.initialSelection.begin(), config.initialSelection.end(), [&](int a, int b) {
        // Positions were collected in body order. With C and then A remembered and A, B, C shown,
        // they are 0, 2 and become 2, 0. The order matters because initialPaneSelection keeps it
        // and, in single-select mode, takes the first.
        return remembered.indexOf(m_shown[a]->id) < remembered.indexOf(m_shown[b]->id);
    });
    if (editing) {
        PaneEntry addItem;
        addItem.icon = iconPixmap(Glyph::addItem, 18, dark);
        addItem.title = LocalText(QStringLiteral("新增項目"), QStringLiteral("Thêm mục"), QStringLiteral("Add Item"));
        addItem.objectName = QStringLiteral("paneAddItem");
        addItem.onTap = [this] { openAddItem(); };
        PaneEntry addFolder;
        addFolder.icon = iconPixmap(Glyph::addFolder, 18, dark);
        addFolder.title = LocalText(QStringLiteral("新增資料夾"), QStringLiteral("Thêm thư mục"), QStringLiteral("Add Folder"));
        addFolder.objectName = QStringLiteral("paneAddFolder");
        addFolder.onTap = [this] { openAddFolder(); };
        // Items are made by the kind's item editor; a kind without one offers folders only.
        if (itemEditor()) config.footer = {addItem, addFolder};
        else config.footer = {addFolder};
    }
    config.multiSelect = m_multiSelect;
    config.expanded = m_ui.expanded;
    config.onExpansionChanged = [this](bool expanded) { m_ui.expanded = expanded; };
    config.onSelectionChanged = [this](std::optional<int> off, std::optional<int> on) { storeSelection(off, on); };
    config.pageBuilder = [this](const QList<int>& selection, QWidget* parent) { return buildPage(selection, parent); };

    // The keyboard stays on the entry it was on (the add button of a folder just added).
    m_focusKeeper.begin(this);
    // The old pane may be the sender of the tap that led here, so it is deleted later, once
    // control is back in the event loop. Until then it is taken out of the layout and hidden so
    // that two panes never show together.
    if (m_pane) {
        layout()->removeWidget(m_pane);
        m_pane->hide();
        m_pane->deleteLater();
    }
    m_pane = new CollapsiblePanel(config, this);
    layout()->addWidget(m_pane);
    // Entries are recognised by object name, which comes from the node id or a fixed word and so
    // is the same in the old and the new pane. The placeholder page, named nodePage without a
    // colon, does not match.
    for (QWidget* entry : m_pane->findChildren<QWidget*>())
        if (entry->objectName().startsWith(u"node:") || entry->objectName().startsWith(u"pane")) m_focusKeeper.add(entry);
    m_focusKeeper.end();
}

void PageTreePanel::storeSelection(std::optional<int> deselected, std::optional<int> selected) {
    // In single-select mode the new item replaces the remembered one; a change that only deselects
    // leaves the memory as it was.
    if (!m_multiSelect) {
        if (selected) m_ui.setFolderSelection({m_shown[*selected]->id}, m_ui.currentFolderId);
        return;
    }
    // The folder's previous selection among the stored items, without the deselected one and
    // with the newly selected one appended.
    const QList<PageNodePtr> stored = storedNodes();
    QStringList ids;
    // With A, B, C remembered, B deleted from the store and A deselected, the result is C alone.
    // Ids that are kept hold their order, and a newly selected one goes last.
    for (const QString& id : m_ui.folderSelection(m_ui.currentFolderId)) {
        const bool isStored = std::any_of(stored.begin(), stored.end(), [&](const PageNodePtr& n) { return n->id == id; });
        if (isStored) ids.append(id);
    }
    if (deselected) ids.removeAll(m_shown[*deselected]->id);
    if (selected && !ids.contains(m_shown[*selected]->id)) ids.append(m_shown[*selected]->id);
    m_ui.setFolderSelection(ids, m_ui.currentFolderId);
}

QWidget* PageTreePanel::buildPage(const QList<int>& selection, QWidget* parent) {
    QList<PageNodePtr> nodes;
    if (m_multiSelect) {
        const QList<PageNodePtr> stored = storedNodes();
        // In multi-select mode the positions are ignored: selectedIds spans all folders in the
        // order of selection, so the page also shows items chosen in folders that are not open.
        // The selection must therefore be stored before the page is built. Ids no longer stored as
        // items are skipped.
        for (const QString& id : m_ui.selectedIds) {
            for (const PageNodePtr& node : stored) {
                if (node->id == id && !node->isFolder()) {
                    nodes.append(node);
                    break;
                }
            }
        }
    } else {
        for (int position : selection) nodes.append(m_shown[position]);
        if (nodes.size() > 1) nodes = {nodes.first()};
    }
    // A null result means that there is no page to show.
    if (nodes.isEmpty() || !m_env.pageBuilder) return nullptr;
    return m_env.pageBuilder(m_kind, nodes, canEdit(), parent);
}

void PageTreePanel::openAddFolder() {
    QPointer<PageTreePanel> self(this);
    // The panel is passed as a parameter, not captured: parameters are copied into the coroutine
    // frame, while captures would die with the temporary lambda at the first suspension.
    [](QPointer<PageTreePanel> self) -> QCoro::Task<> {
        // Read before the dialog opens, so the new folder goes into the folder that was open at
        // that moment even if the pane moves on meanwhile.
        const FolderKey parentId = self->m_ui.currentFolderId;
        const std::optional<PageNodePtr> folder =
            co_await runFolderEditor(self.data(), pageTreeText(PageTreeText::AddFolder), self->m_kind, parentId, nullptr);
        // The panel can be destroyed while the dialog is open, so it is checked again; an empty
        // result means that nothing is added.
        if (self && folder) self->m_controller->addNode(*folder);
    }(self);
}

PageItemEditor PageTreePanel::itemEditor() const { return m_env.itemEditorOf ? m_env.itemEditorOf(m_kind) : PageItemEditor(); }

void PageTreePanel::openAddItem() {
    PageItemEditor editor = itemEditor();
    // The pane leaves out its add button for a kind without an editor, but this method is public
    // and can be called anyway.
    if (!editor) return;
    QPointer<PageTreePanel> self(this);
    [](QPointer<PageTreePanel> self, PageItemEditor editor) -> QCoro::Task<> {
        const FolderKey parentId = self->m_ui.currentFolderId;
        const LocalText title = pageTreeText(PageTreeText::AddItem);
        const std::optional<PageNodePtr> item = co_await editor(self.data(), title, parentId, PageNodePtr());
        if (self && item && *item) self->m_controller->addNode(*item);
    }(self, std::move(editor));
}

void PageTreePanel::openEdit(const PageNodePtr& node) {
    QPointer<PageTreePanel> self(this);
    // An item opens the item editor of its kind, never another kind's: without one it opens
    // nothing.
    PageItemEditor editor = node->isFolder() ? PageItemEditor() : itemEditor();
    if (!node->isFolder() && !editor) return;
    // The coroutine holds its own copy of the node pointer, as a rebuild during the dialog can
    // replace m_shown, where the caller's reference may point.
    [](QPointer<PageTreePanel> self, PageNodePtr node, PageItemEditor editor) -> QCoro::Task<> {
        std::optional<PageNodePtr> edited;
        if (node->isFolder()) {
            edited = co_await runFolderEditor(self.data(), pageTreeText(PageTreeText::UpdateFolder), self->m_kind,
                                              node->parentId, node);
        } else {
            const LocalText title = pageTreeText(PageTreeText::UpdateItem);
            edited = co_await editor(self.data(), title, node->parentId, node);
        }
        // Both a missing result and a null node mean that nothing is stored.
        if (self && edited && *edited) self->m_controller->updateNode(*edited);
    }(self, node, std::move(editor));
}
