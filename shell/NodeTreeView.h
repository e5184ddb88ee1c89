#pragma once
// The tree of one page kind whose entries can be ticked: which pages a remote user may see.
// It nests the flat node list by parentId and writes the ids of the ticked entries into the
// scope list it is given.

#include "core/model/PageNodes.h"
#include "core/model/RemoteRecords.h"

#include <QTreeWidget>

struct NodeTreeEntry {
    PageNodePtr node;
    QList<NodeTreeEntry> children;
};

// The root entries, in list order at every level. A node whose parent is not in the list is
// left out, with its own children, and logged.
QList<NodeTreeEntry> buildNodeForest(const QList<PageNodePtr>& nodes);

class NodeTreeView : public QTreeWidget {
    Q_OBJECT
public:
    // The scopes are held by the caller and replaced whenever the ticked entries change.
    NodeTreeView(QList<PageRef>* scopes, const QList<PageNodePtr>& nodes, QWidget* parent = nullptr);

    // The ids of the ticked entries, depth first in tree order.
    QStringList tickedIds() const;

private:
    void onItemChanged(QTreeWidgetItem* item, int column);

    QList<PageRef>* m_scopes;
};
