/*
 * Checks how a flat node list becomes a nested tree, and how ticks in the tree view are written
 * back to a list of page references. The forest tests compare one compact string, which covers
 * nesting and sibling order together. The view works on the caller's list through a pointer, so
 * that list has to outlive the view.
 */
#include "core/app/Log.h"
#include "shell/NodeTreeView.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
PageNodePtr folder(const QString& id, std::optional<QString> parent = std::nullopt) {
    return std::make_shared<FolderNode>(id, parent, id, FeatureType::dashboard);
}
PageNodePtr item(const QString& id, std::optional<QString> parent = std::nullopt) {
    return std::make_shared<DashboardItemNode>(id, parent, id, true, std::nullopt, DashboardContent{});
}
// Writes a node as its id with its children in brackets behind it, recursively: F holding b and a
// gives "F(b a)".
QString shape(const QList<NodeTreeEntry>& entries) {
    QStringList parts;
    for (const auto& e : entries)
        parts << (e.children.isEmpty() ? e.node->id : e.node->id + u'(' + shape(e.children) + u')');
    return parts.join(u' ');
}
}  // namespace

class NodeTreeViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nestsByParentInListOrder() {
        const QList<PageNodePtr> nodes{item("z"), folder("F"), item("b", "F"), folder("G", "F"), item("a", "F"),
                                       item("c", "G"), item("y")};
        // The item c stands after a in the list but is nested in G, which keeps its own place
        // between b and a.
        QCOMPARE(shape(buildNodeForest(nodes)), QStringLiteral("z F(b G(c) a) y"));
        QVERIFY(buildNodeForest({}).isEmpty());
    }

    void orphansAreLeftOutAndLogged() {
        QTemporaryDir dir;
        initLogger(dir.path());
        const QList<PageNodePtr> nodes{item("a"), folder("lost", "gone"), item("child", "lost")};
        QCOMPARE(shape(buildNodeForest(nodes)), QStringLiteral("a"));
        resetLoggerForTests();
        const QString logged = testsupport::logFolderText(dir.path());
        QVERIFY2(logged.contains(QStringLiteral("Node with id lost has parentId gone, but parent node not found.")),
                 qPrintable(logged));
        QVERIFY(!logged.contains(QStringLiteral("Node with id child")));  // its parent exists; the subtree just goes
    }

    void tickingReplacesTheScopes() {
        const QList<PageNodePtr> nodes{folder("F"), item("a", "F"), item("b")};
        QList<PageRef> scopes{{"b"}, {"unknown"}};
        NodeTreeView view(&scopes, nodes);
        QCOMPARE(view.tickedIds(), QStringList{"b"});
        QCOMPARE(scopes.size(), 2);  // untouched until something changes
        QTreeWidgetItem* folderItem = view.topLevelItem(0);
        folderItem->child(0)->setCheckState(0, Qt::Checked);
        // The result follows the tree and not the order of ticking: b was ticked first, yet a,
        // under F, comes before it.
        QCOMPARE(scopes, (QList<PageRef>{{"a"}, {"b"}}));  // the unknown id is dropped
        folderItem->setCheckState(0, Qt::Checked);
        QCOMPARE(scopes, (QList<PageRef>{{"F"}, {"a"}, {"b"}}));
    }
};

KORVANA_TEST(NodeTreeViewTest)
#include "NodeTreeViewTest.moc"
