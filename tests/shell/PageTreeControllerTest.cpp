/*
 * Drives PageTreeController against an in-memory tree and checks the exact sequence of states it
 * reports. FakeTree supplies the callbacks through which the controller reads and changes nodes,
 * and Recorder turns each stateChanged signal into a short text, so a test compares one list of
 * strings. The fake's coroutines await nothing, so the tests compare states right after a call
 * without running an event loop. The callbacks point into the FakeTree, which therefore has to
 * outlive the controller.
 */
#include "shell/PageTreeController.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <utility>

#include <stdexcept>

namespace {
PageNodePtr folder(const QString& id, std::optional<QString> parent = std::nullopt) {
    return std::make_shared<FolderNode>(id, parent, id + QStringLiteral(" name"), FeatureType::dashboard);
}
PageNodePtr item(const QString& id, std::optional<QString> parent = std::nullopt) {
    return std::make_shared<DashboardItemNode>(id, parent, id + QStringLiteral(" name"), true, std::nullopt,
                                               DashboardContent{});
}

// The repository as the controller sees it: each change replaces the whole list, as an applied
// snapshot does, and may be refused.
struct FakeTree {
    QList<PageNodePtr> nodes;
    // While set, each change callback throws after noting its request and before making the
    // requested change.
    bool refuse = false;
    // Another client's node the service hands out with the next refusal, as a snapshot fetched
    // before a change that then failed.
    PageNodePtr arrivesWithRefusal;
    // Raised when the lists are replaced from outside. A successful add, update, duplicate or
    // delete leaves it alone, so the reload seen after those does not come from a new revision.
    quint64 revision = 0;
    int nextId = 1;
    QStringList requests;

    PageTreeSource source() {
        // Filled by position, so the order must match the members of PageTreeSource. Add and
        // update share one signature, as do duplicate and delete, so swapping either pair would
        // still compile.
        return PageTreeSource{
            [this](FeatureType) { return nodes; },
            [this](PageNodePtr node) -> QCoro::Task<PageNodePtr> {
                requests << QStringLiteral("add ") + node->name;
                // Thrown inside a coroutine, so the caller meets the exception when it awaits the
                // task, not at the call itself.
                if (refuse) throw std::runtime_error("DbErrorCode.notPrivileged");
                // The cast is unchecked, so only dashboard items may be added through this fake,
                // not folders.
                auto copy = std::static_pointer_cast<DashboardItemNode>(node)->copyWith(
                    std::nullopt, QStringLiteral("new%1").arg(nextId++));
                nodes.append(copy);
                co_return copy;
            },
            [this](PageNodePtr node) -> QCoro::Task<PageNodePtr> {
                requests << QStringLiteral("update ") + node->id;
                // Runs before the refusal, so the list and the revision have already moved on when
                // the update fails. The exchange empties the field, so the node arrives only once.
                if (arrivesWithRefusal) {
                    nodes.append(std::exchange(arrivesWithRefusal, nullptr));
                    ++revision;
                }
                if (refuse) throw std::runtime_error("DbErrorCode.conflict");
                for (auto& n : nodes)
                    if (n->id == node->id) n = node;
                co_return node;
            },
            [this](QString id, FeatureType) -> QCoro::Task<PageNodePtr> {
                requests << QStringLiteral("duplicate ") + id;
                if (refuse) throw std::runtime_error("DbErrorCode.notPrivileged");
                // Returning straight after the append matters: the append may move the list's
                // storage, which would leave n and the loop's iterators dangling.
                for (const auto& n : nodes) {
                    if (n->id == id) {
                        auto copy = std::static_pointer_cast<DashboardItemNode>(n)->copyWith(
                            std::nullopt, QStringLiteral("copy%1").arg(nextId++));
                        nodes.append(copy);
                        co_return copy;
                    }
                }
                throw std::runtime_error("DbErrorCode.notFound");
            },
            [this](QString id, FeatureType) -> QCoro::Task<PageNodePtr> {
                requests << QStringLiteral("delete ") + id;
                if (refuse) throw std::runtime_error("DbErrorCode.notPrivileged");
                // Holds a share of the node, so it can still be returned once the list has dropped
                // it.
                PageNodePtr removed;
                for (const auto& n : nodes)
                    if (n->id == id) removed = n;
                if (!removed) throw std::runtime_error("DbErrorCode.notFound");
                removeSubtree(id);
                co_return removed;
            },
            [this] { return revision; },
        };
    }
    // Removes children before their parent. For F1 that takes b, then c, then F2, and last F1
    // itself.
    void removeSubtree(const QString& id) {
        // Walks a copy, because the recursive calls remove entries from nodes. The copy also keeps
        // each child alive while its id is passed down by reference.
        for (const auto& n : QList<PageNodePtr>(nodes))
            if (n->parentId == id) removeSubtree(n->id);
        nodes.removeIf([&](const PageNodePtr& n) { return n->id == id; });
    }
};

// Gives each state as one line, such as "loaded F1: b,F2" or "busy 1"; a loaded state without a
// folder is written as root.
QString describe(const PageTreeState& state) {
    if (const auto* loaded = std::get_if<PageTreeLoaded>(&state)) {
        QStringList ids;
        for (const auto& n : loaded->nodes) ids << n->id;
        return QStringLiteral("loaded %1: %2").arg(loaded->folder ? loaded->folder->id : QStringLiteral("root"),
                                                    ids.join(u','));
    }
    if (const auto* busy = std::get_if<PageTreeBusy>(&state)) return QStringLiteral("busy %1").arg(busy->busy);
    const auto& changed = std::get<NodeChanged>(state);
    // Indexed by the numeric value of the change's kind, so the order must follow that enum.
    static const char* names[] = {"added",   "add failed",       "updated", "update failed",
                                  "duplicated", "duplicate failed", "deleted", "delete failed"};
    return QString::fromLatin1(names[int(changed.kind)]) + u' ' + changed.node->id;
}

struct Recorder {
    QStringList states;
    // The connection ends with the controller, but the lambda also uses this recorder, which must
    // be alive whenever the controller emits.
    void follow(PageTreeController& controller) {
        QObject::connect(&controller, &PageTreeController::stateChanged, &controller,
                         [this, &controller] { states << describe(controller.state()); });
    }
};
}  // namespace

class PageTreeControllerTest : public QObject {
    Q_OBJECT

    // root: a, F1 (b, F2 (c)), d
    static FakeTree sampleTree() {
        FakeTree tree;
        tree.nodes = {item("a"), folder("F1"), item("b", "F1"), folder("F2", "F1"), item("c", "F2"), item("d")};
        return tree;
    }

private Q_SLOTS:
    void navigatesFoldersInListOrder() {
        FakeTree tree = sampleTree();
        auto builtIn = item("BUILTIN");
        PageTreeController controller(FeatureType::dashboard, {builtIn}, tree.source(), PageTreeUiState{});
        // Built-in nodes stand before the repository's own at the root, which shifts the indexes
        // used below by one.
        QCOMPARE(describe(controller.state()), QStringLiteral("loaded root: BUILTIN,a,F1,d"));
        Recorder rec;
        rec.follow(controller);
        // Index 2 is F1, after BUILTIN and a. In the next call index 1 is F2, after b, as no
        // built-in is listed inside a folder.
        controller.openFolder(controller.loaded().nodes[2]);
        controller.openFolder(controller.loaded().nodes[1]);
        QCOMPARE(controller.loaded().folderPath, (QStringList{"F1", "F2"}));
        controller.parentFolder(controller.loaded().folder);
        controller.parentFolder(controller.loaded().folder);
        QCOMPARE(rec.states, (QStringList{"loaded F1: b,F2", "loaded F2: c", "loaded F1: b,F2", "loaded root: BUILTIN,a,F1,d"}));
        // The shown records are the repository's own, not copies.
        QCOMPARE(controller.loaded().nodes[1], tree.nodes[0]);
    }

    void successfulChangesReportThenReload() {
        FakeTree tree = sampleTree();
        PageTreeUiState ui;
        // Only the folder id is given, not its path, and the controller still starts inside F1.
        ui.currentFolderId = QStringLiteral("F1");
        PageTreeController controller(FeatureType::dashboard, {}, tree.source(), ui);
        Recorder rec;
        rec.follow(controller);
        controller.addNode(item(QString(), QStringLiteral("F1")));
        // Indexes 2 and 3 still mean b and F2 after the add, because the fake puts new nodes at
        // the end.
        controller.duplicateNode(tree.nodes[2]);  // b
        controller.deleteNode(tree.nodes[3]);     // F2 with c
        // Each change reports its result before the reloaded list, and both fall between the two
        // busy states. The fake numbers added and duplicated nodes from one counter, hence new1
        // and then copy2.
        QCOMPARE(rec.states, (QStringList{"busy 1", "added new1", "loaded F1: b,F2,new1", "busy 0",  //
                                          "busy 1", "duplicated copy2", "loaded F1: b,F2,new1,copy2", "busy 0",
                                          "busy 1", "deleted F2", "loaded F1: b,new1,copy2", "busy 0"}));
        // The two spaces after "add" are right: the helper builds the name from an empty id plus "
        // name".
        QCOMPARE(tree.requests, (QStringList{"add  name", "duplicate b", "delete F2"}));
        QVERIFY(std::none_of(tree.nodes.begin(), tree.nodes.end(), [](auto& n) { return n->id == u"c"; }));
    }

    void failedChangeKeepsTheTree() {
        FakeTree tree = sampleTree();
        tree.refuse = true;
        PageTreeController controller(FeatureType::dashboard, {}, tree.source(), PageTreeUiState{});
        Recorder rec;
        rec.follow(controller);
        controller.updateNode(tree.nodes[0]);
        controller.deleteNode(tree.nodes[5]);
        // No loaded state appears, since a refused change with an unchanged revision leaves
        // nothing new to show.
        QCOMPARE(rec.states,
                 (QStringList{"busy 1", "update failed a", "busy 0", "busy 1", "delete failed d", "busy 0"}));
        QCOMPARE(tree.nodes.size(), 6);
    }

    // Lists replaced from outside (another client's change applied) show at once in the folder
    // shown; an unchanged revision reloads nothing.
    void storedListsReplacedElsewhereAreShown() {
        FakeTree tree = sampleTree();
        PageTreeUiState ui;
        ui.currentFolderId = QStringLiteral("F1");
        PageTreeController controller(FeatureType::dashboard, {}, tree.source(), ui);
        Recorder rec;
        rec.follow(controller);
        controller.refreshIfStale();
        QCOMPARE(rec.states, QStringList{});

        // The list is changed directly here, so the revision has to be raised by hand for the
        // controller to notice.
        tree.nodes.append(item("e", "F1"));
        ++tree.revision;
        controller.refreshIfStale();
        QCOMPARE(rec.states, QStringList{"loaded F1: b,F2,e"});

        // A change that failed after the newer lists were fetched still shows them.
        tree.refuse = true;
        tree.arrivesWithRefusal = item("f", "F1");
        controller.updateNode(tree.nodes[2]);
        // The failure is reported first, then the newer list with f, and only then does busy fall
        // back to 0.
        QCOMPARE(rec.states, (QStringList{"loaded F1: b,F2,e", "busy 1", "update failed b", "loaded F1: b,F2,e,f",
                                          "busy 0"}));
    }

    void vanishedFolderReturnsToNearestParent_data() {
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open folder gone") << QStringList{"F2"} << "loaded F1: b";
        QTest::newRow("parent gone too") << QStringList{"F1"} << "loaded root: a,d";
        QTest::newRow("still there") << QStringList{} << "loaded F2: c";
    }
    void vanishedFolderReturnsToNearestParent() {
        QFETCH(QStringList, deleted);
        QFETCH(QString, expected);
        FakeTree tree = sampleTree();
        PageTreeUiState ui;
        {
            // This controller lives in its own block, so the second one starts from the saved id
            // and path alone.
            PageTreeController first(FeatureType::dashboard, {}, tree.source(), ui);
            // Index 1 is F1 among a, F1, d, and in the next call F2 among b, F2.
            first.openFolder(first.loaded().nodes[1]);
            first.openFolder(first.loaded().nodes[1]);
            // Valid only because a folder is open; at the root there is no folder to take an id
            // from.
            ui.currentFolderId = first.loaded().folder->id;
            ui.currentFolderPath = first.loaded().folderPath;
        }
        // With F2 removed, the saved path F1, F2 still leads to F1, which lists b. Removing F1
        // takes F2 as well, so only the root with a and d is left.
        for (const QString& id : deleted) tree.removeSubtree(id);  // deleted elsewhere
        PageTreeController again(FeatureType::dashboard, {}, tree.source(), ui);
        QCOMPARE(describe(again.state()), expected);
    }
};

KORVANA_TEST(PageTreeControllerTest)
#include "PageTreeControllerTest.moc"
