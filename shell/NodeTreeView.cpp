/*
 * Turns a flat list of page nodes into a nested forest and shows it as a tree of check boxes,
 * ticked from the caller's scope list. The tree is filled once, in the constructor; after that a
 * change to an item makes the view walk the whole tree and overwrite the scope list. The node id
 * kept under Qt::UserRole in column 0 leads from an item back to its node.
 */
#include "shell/NodeTreeView.h"

#include "core/app/Log.h"
#include "shell/PageNodeIcon.h"
#include "shell/ui/AppTheme.h"

#include <QHash>
#include <QHeaderView>

QList<NodeTreeEntry> buildNodeForest(const QList<PageNodePtr>& nodes) {
    // Entries are built by index first, then nested; a later node with the same id wins the index.
    QHash<QString, int> indexById;
    for (int i = 0; i < nodes.size(); ++i) indexById.insert(nodes[i]->id, i);
    // Children are appended in list order, so siblings keep it: for a (root), b and c (both under
    // a), childrenOf[0] becomes {1, 2}.
    QList<QList<int>> childrenOf(nodes.size());
    QList<int> roots;
    for (int i = 0; i < nodes.size(); ++i) {
        const PageNodePtr& node = nodes[i];
        if (!node->parentId) {
            roots.append(i);
        } else if (const auto parent = indexById.constFind(*node->parentId); parent != indexById.constEnd()) {
            childrenOf[*parent].append(i);
        } else {
            writeLog(QStringLiteral("Node with id ") + node->id + QStringLiteral(" has parentId ") + *node->parentId +
                     QStringLiteral(", but parent node not found."));
        }
    }
    // Nest depth first; a node met again on its own path (a cycle) is not nested twice.
    std::function<NodeTreeEntry(int, QList<int>&)> build = [&](int index, QList<int>& path) {
        NodeTreeEntry entry{nodes[index], {}};
        path.append(index);
        for (int child : childrenOf[index]) {
            if (!path.contains(child)) entry.children.append(build(child, path));
        }
        // The path is shared by the whole recursion, so the index comes off again before the next
        // sibling is built.
        path.removeLast();
        return entry;
    };
    QList<NodeTreeEntry> forest;
    QList<int> path;
    // Only what hangs below a root gets in: two nodes naming each other as parent are in no root's
    // subtree.
    for (int root : roots) forest.append(build(root, path));
    return forest;
}

namespace {
void addEntries(QTreeWidget* tree, QTreeWidgetItem* parent, const QList<NodeTreeEntry>& entries,
                const QSet<QString>& ticked, const AppTextStyle& style) {
    for (const NodeTreeEntry& entry : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, entry.node->displayName(currentLanguage()));
        item->setData(0, Qt::UserRole, entry.node->id);
        item->setIcon(0, QIcon(pageNodeIcon(*entry.node, 16)));
        item->setFont(0, style.font());
        item->setForeground(0, style.color);
        // Without the auto-tristate flag each box stands alone: ticking a folder does not tick its
        // children.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, ticked.contains(entry.node->id) ? Qt::Checked : Qt::Unchecked);
        addEntries(tree, item, entry.children, ticked, style);
    }
}

void collectTicked(const QTreeWidgetItem* item, QStringList& ids) {
    if (item->checkState(0) == Qt::Checked) ids.append(item->data(0, Qt::UserRole).toString());
    for (int i = 0; i < item->childCount(); ++i) collectTicked(item->child(i), ids);
}
}  // namespace

NodeTreeView::NodeTreeView(QList<PageRef>* scopes, const QList<PageNodePtr>& nodes, QWidget* parent)
    : QTreeWidget(parent), m_scopes(scopes) {
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(16, 16));
    QSet<QString> ticked;
    if (m_scopes) {
        for (const PageRef& ref : *m_scopes) ticked.insert(ref.id);
    }
    addEntries(this, nullptr, buildNodeForest(nodes), ticked, appThemeOf(this).darkLabelStyle());
    expandAll();
    // Connected only after the tree is filled; earlier, the setters in addEntries would fire
    // itemChanged and overwrite the scopes from a half-built tree.
    connect(this, &QTreeWidget::itemChanged, this, &NodeTreeView::onItemChanged);
}

QStringList NodeTreeView::tickedIds() const {
    QStringList ids;
    for (int i = 0; i < topLevelItemCount(); ++i) collectTicked(topLevelItem(i), ids);
    return ids;
}

// Without a scope list the ticks are still readable through tickedIds.
void NodeTreeView::onItemChanged(QTreeWidgetItem*, int) {
    if (!m_scopes) return;
    QList<PageRef> refs;
    for (const QString& id : tickedIds()) refs.append(PageRef{id});
    *m_scopes = refs;
}
