/*
 * Keeps the shown folder of one kind's page tree and publishes each step as a state followed by
 * stateChanged. Loading filters the built-in and stored nodes down to the folder's direct
 * children. A change publishes busy, awaits the source, reports success or failure, reloads if
 * needed and publishes not busy. Each state replaces the one before, so the last loaded folder is
 * kept apart in m_loaded.
 */
#include "shell/PageTreeController.h"

#include <QPointer>

#include <exception>

bool NodeChanged::succeeded() const {
    switch (kind) {
    case NodeChangeKind::Added:
    case NodeChangeKind::Updated:
    case NodeChangeKind::Duplicated:
    case NodeChangeKind::Deleted: return true;
    default: return false;
    }
}

PageTreeController::PageTreeController(FeatureType kind, QList<PageNodePtr> builtInNodes, PageTreeSource source,
                                       const PageTreeUiState& uiState, QObject* parent)
    : QObject(parent), m_kind(kind), m_builtIn(std::move(builtInNodes)), m_source(std::move(source)) {
    // This load emits before anyone can be connected, so the first state has to be read through
    // state().
    loadFolder(uiState.currentFolderId, uiState.currentFolderPath);
}

QList<PageNodePtr> PageTreeController::allNodes() const {
    QList<PageNodePtr> all = m_builtIn;
    if (m_source.nodesOf) all += m_source.nodesOf(m_kind);
    return all;
}

void PageTreeController::refreshIfStale() {
    // Without a revision function there is nothing to compare, so the lists count as unchanged.
    if (m_changing || !m_source.revision || m_loadedRevision == m_source.revision()) return;
    loadFolder(m_loaded.folder ? FolderKey(m_loaded.folder->id) : FolderKey(), m_loaded.folderPath);
}

void PageTreeController::loadFolder(const FolderKey& folderId, const QStringList& knownPath) {
    // Noted before the lists are read: should they be replaced in between, the next refreshIfStale
    // still sees a difference.
    if (m_source.revision) m_loadedRevision = m_source.revision();
    const QList<PageNodePtr> all = allNodes();
    const auto findFolder = [&](const QString& id) -> PageNodePtr {
        for (const PageNodePtr& node : all) {
            if (node && node->isFolder() && node->id == id) return node;
        }
        return nullptr;
    };
    PageNodePtr folder = folderId ? findFolder(*folderId) : nullptr;
    if (folderId && !folder) {
        // The folder is gone: fall back to the nearest ancestor that still exists.
        for (qsizetype i = knownPath.size() - 1; i >= 0 && !folder; --i) {
            if (knownPath[i] != *folderId) folder = findFolder(knownPath[i]);
        }
    }
    PageTreeLoaded loaded;
    loaded.folder = folder;
    // The size limit ends the walk when folders form a cycle through their parents.
    for (PageNodePtr at = folder; at && loaded.folderPath.size() <= all.size();) {
        loaded.folderPath.prepend(at->id);
        at = at->parentId ? findFolder(*at->parentId) : nullptr;
    }
    // At the root the key is empty and matches the nodes without a parentId.
    const FolderKey shownId = folder ? FolderKey(folder->id) : FolderKey();
    for (const PageNodePtr& node : all) {
        if (node && node->parentId == shownId) loaded.nodes.append(node);
    }
    m_loaded = loaded;
    emitState(std::move(loaded));
}

void PageTreeController::openFolder(const PageNodePtr& folder) {
    // The path goes along as the fallback: opening c from {a, b} passes {a, b, c}, so if c is gone
    // b is tried, then a, then the root.
    if (folder) loadFolder(folder->id, m_loaded.folderPath + QStringList{folder->id});
}

void PageTreeController::parentFolder(const PageNodePtr& folder) {
    if (folder) loadFolder(folder->parentId, m_loaded.folderPath);
}

QCoro::Task<> PageTreeController::addNode(PageNodePtr node) { return runChange(Change::Add, std::move(node)); }
QCoro::Task<> PageTreeController::updateNode(PageNodePtr node) { return runChange(Change::Update, std::move(node)); }
QCoro::Task<> PageTreeController::duplicateNode(PageNodePtr node) {
    return runChange(Change::Duplicate, std::move(node));
}
QCoro::Task<> PageTreeController::deleteNode(PageNodePtr node) { return runChange(Change::Delete, std::move(node)); }

QCoro::Task<> PageTreeController::runChange(Change change, PageNodePtr node) {
    QPointer<PageTreeController> self(this);
    m_changing = true;
    emitState(PageTreeBusy{true});
    PageNodePtr result;
    bool ok = false;
    try {
        switch (change) {
        case Change::Add: result = co_await m_source.addNode(node); break;
        case Change::Update: result = co_await m_source.updateNode(node); break;
        case Change::Duplicate: result = co_await m_source.duplicateNode(node->id, m_kind); break;
        case Change::Delete: result = co_await m_source.deleteNode(node->id, node->type); break;
        }
        ok = result != nullptr;
    } catch (...) {
        ok = false;
    }
    // The controller may be destroyed during the await; no member may be touched before this
    // check.
    if (!self) co_return;
    // Cleared before the reload below, since refreshIfStale returns at once while it is set.
    m_changing = false;
    static constexpr NodeChangeKind success[] = {NodeChangeKind::Added, NodeChangeKind::Updated,
                                                 NodeChangeKind::Duplicated, NodeChangeKind::Deleted};
    static constexpr NodeChangeKind failure[] = {NodeChangeKind::AddFailed, NodeChangeKind::UpdateFailed,
                                                 NodeChangeKind::DuplicateFailed, NodeChangeKind::DeleteFailed};
    // Both tables follow the order of Change: Duplicate is 2 and gives Duplicated or
    // DuplicateFailed.
    const int index = static_cast<int>(change);
    if (ok) {
        emitState(NodeChanged{success[index], result});
        // A slot of stateChanged may delete the controller, hence the check after each emit. The
        // folder loaded is the one holding the result, which need not be the one shown before.
        if (self) loadFolder(result->parentId, m_loaded.folderPath);
    } else {
        emitState(NodeChanged{failure[index], node});
        // A failed change may still have brought the service's newer lists (fetched before
        // it was built): show them.
        if (self) refreshIfStale();
    }
    if (self) emitState(PageTreeBusy{false});
}

void PageTreeController::emitState(PageTreeState state) {
    // Stored before the signal, so a slot that calls state() sees the new one.
    m_state = std::move(state);
    Q_EMIT stateChanged();
}
