#pragma once
// The state machine of one page-tree panel: loads folders of the kind's tree and runs the
// changes (add, update, duplicate, delete) through the configuration repository, telling the
// pane what to show. The repository is reached through small functions so the controller can
// be exercised with fakes.

#include "core/model/PageNodes.h"
#include "shell/PageTreeUiState.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

// What the controller needs of the configuration repository.
struct PageTreeSource {
    // The stored node list of the kind, in its order.
    std::function<QList<PageNodePtr>(FeatureType)> nodesOf;
    // The added node under its new id.
    std::function<QCoro::Task<PageNodePtr>(PageNodePtr)> addNode;
    // The stored node.
    std::function<QCoro::Task<PageNodePtr>(PageNodePtr)> updateNode;
    // The copy.
    std::function<QCoro::Task<PageNodePtr>(QString, FeatureType)> duplicateNode;
    // The removed node.
    std::function<QCoro::Task<PageNodePtr>(QString, FeatureType)> deleteNode;
    // Changes whenever the stored lists were replaced (none: the lists never change but
    // through this controller's own changes).
    std::function<quint64()> revision;
};

// The source backed by the application's configuration repository.
PageTreeSource repositoryPageTreeSource();

struct PageTreeLoaded {
    // The folder shown; none at the root.
    std::shared_ptr<PageNode> folder;
    QList<PageNodePtr> nodes;
    // The ids of the shown folder's ancestors and of the folder itself, outermost first.
    QStringList folderPath;
};

struct PageTreeBusy {
    bool busy = false;
};

enum class NodeChangeKind { Added, AddFailed, Updated, UpdateFailed, Duplicated, DuplicateFailed, Deleted, DeleteFailed };

struct NodeChanged {
    NodeChangeKind kind = NodeChangeKind::Added;
    PageNodePtr node;
    bool succeeded() const;
};

using PageTreeState = std::variant<PageTreeLoaded, PageTreeBusy, NodeChanged>;

class PageTreeController : public QObject {
    Q_OBJECT
public:
    // Starts with the folder remembered in the ui state (the root when none is). The ui state
    // is only read here; the panel stores what it shows.
    PageTreeController(FeatureType kind, QList<PageNodePtr> builtInNodes, PageTreeSource source,
                       const PageTreeUiState& uiState, QObject* parent = nullptr);

    FeatureType kind() const { return m_kind; }
    const PageTreeState& state() const { return m_state; }
    // The last loaded folder and nodes.
    const PageTreeLoaded& loaded() const { return m_loaded; }

    void openFolder(const PageNodePtr& folder);
    void parentFolder(const PageNodePtr& folder);
    QCoro::Task<> addNode(PageNodePtr node);
    QCoro::Task<> updateNode(PageNodePtr node);
    QCoro::Task<> duplicateNode(PageNodePtr node);
    QCoro::Task<> deleteNode(PageNodePtr node);

    // Loads the folder (none for the root). A folder that no longer exists gives its nearest
    // ancestor that still does, as last seen, or the root.
    void loadFolder(const FolderKey& folderId, const QStringList& knownPath = {});
    // Loads the shown folder again when the stored lists changed since it was loaded (another
    // client's change applied, or a snapshot fetched before a change of ours). Not while a
    // change runs: it reloads when it ends.
    void refreshIfStale();

Q_SIGNALS:
    void stateChanged();

private:
    enum class Change { Add, Update, Duplicate, Delete };
    QCoro::Task<> runChange(Change change, PageNodePtr node);
    QList<PageNodePtr> allNodes() const;
    void emitState(PageTreeState state);

    FeatureType m_kind;
    QList<PageNodePtr> m_builtIn;
    PageTreeSource m_source;
    PageTreeState m_state;
    PageTreeLoaded m_loaded;
    std::optional<quint64> m_loadedRevision;
    bool m_changing = false;
};
