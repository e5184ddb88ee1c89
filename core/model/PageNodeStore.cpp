/*
 * Keeps the page tree of one kind as a flat list and carries out the changes that touch whole
 * subtrees. Removing and duplicating follow the same path: wait for a turn, catch up, run the
 * caller's check, find the node, edit a copy of the held list and persist it. Validation reduces
 * the nodes to plain shapes and passes those on to the shared tree check.
 */
#include "core/model/PageNodeStore.h"

#include "core/model/ListStoreJson.h"

#include <QHash>

template class ListStore<PageNodePtr>;

PageNodePtr StoreRecordTraits<PageNodePtr>::copyOf(const PageNodePtr& node) {
    return node->copyNode(node->id, node->parentId);
}

PageNodePtr StoreRecordTraits<PageNodePtr>::withId(const PageNodePtr& node, const QString& id) {
    return node->copyNode(id);
}

Json StoreRecordTraits<PageNodePtr>::jsonOf(const PageNodePtr& node) { return node->toJson(); }

std::optional<DbErrorCode> validatePageNodes(const QList<PageNodePtr>& nodes) {
    QList<PageNodeShape> shapes;
    shapes.reserve(nodes.size());
    for (const PageNodePtr& node : nodes) {
        PageNodeShape shape{node->id, node->parentId, node->isFolder(), {}};
        // Only alarm items contribute rule keys; other nodes keep an empty list and cannot clash
        // over them.
        if (const auto* alarm = dynamic_cast<const AlarmItemNode*>(node.get())) shape.contentKeys = alarm->content.configKeys();
        shapes.push_back(std::move(shape));
    }
    return validatePageNodeShapes(shapes);
}

QSet<QString> subtreeIds(const QList<PageNodePtr>& nodes, const QString& rootId) {
    // The root id is in the result even if no node has it. For A holding B and B holding C, the
    // walk takes A, B, C in turn and returns all three.
    QSet<QString> found{rootId};
    QList<QString> pending{rootId};
    while (!pending.isEmpty()) {
        const QString parent = pending.takeLast();
        for (const PageNodePtr& node : nodes) {
            if (node->parentId == parent && !found.contains(node->id)) {
                found.insert(node->id);
                pending.push_back(node->id);
            }
        }
    }
    return found;
}

PageNodeStore::PageNodeStore(ConfigChangeSender& sender, FeatureType kind)
    : ListStore(sender, QStringLiteral("PageNode")), m_kind(kind) {}

// Null is tested first because the type is read through the pointer.
void PageNodeStore::checkRecordKind(const PageNodePtr& node) const {
    if (!node || node->type != m_kind) throw DbErrorCode::invalidData;
}

QCoro::Task<PageNodePtr> PageNodeStore::removeNode(QString id, ChangeCheck check) {
    // The turn is held to the end of the coroutine. The list is read only after catching up, so
    // the index is not taken from an outdated list.
    auto turn = co_await changes().next();
    co_await sender().catchUp();
    if (check) check();
    const qsizetype at = indexOf(heldList(), id);
    if (at < 0) throw DbErrorCode::notFound;
    const PageNodePtr removed = heldList()[at];
    // Includes the node's own id, so one pass removes it along with its descendants.
    const QSet<QString> gone = subtreeIds(heldList(), id);
    QList<PageNodePtr> next = heldList();
    next.removeIf([&gone](const PageNodePtr& node) { return gone.contains(node->id); });
    // Removing a subtree keeps a valid list valid; from a list the service sent invalid, only a
    // removal that ends the fault goes out.
    if (invalidReason()) {
        co_await validateAndPersist(std::move(next));
    } else {
        co_await persist(std::move(next));
    }
    co_return removed;
}

QCoro::Task<PageNodePtr> PageNodeStore::duplicateNode(QString id, ChangeCheck check) {
    auto turn = co_await changes().next();
    co_await sender().catchUp();
    if (check) check();
    const qsizetype at = indexOf(heldList(), id);
    if (at < 0) throw DbErrorCode::notFound;
    // Children are read from this unchanged list while copies go into the other; appending to the
    // list being iterated could invalidate its iterators and would offer the copies as children.
    const QList<PageNodePtr> original = heldList();
    QList<PageNodePtr> working = original;
    QSet<QString> copied;  // originals already copied: a cycle of parents ends here

    // Checks against the working list, so an id cannot repeat one given to an earlier copy either.
    const auto freshId = [&working] {
        return newUniqueId([&working](const QString& candidate) { return containsId(working, candidate); });
    };
    // Depth first, children in list order, each copy under the copy of its parent.
    std::function<PageNodePtr(const PageNodePtr&, const std::optional<QString>&)> duplicate =
        [&](const PageNodePtr& node, const std::optional<QString>& parent) -> PageNodePtr {
        copied.insert(node->id);
        PageNodePtr copy = node->copyNode(freshId(), parent);
        // Added before the children are visited, so their fresh ids are checked against this one
        // too.
        working.push_back(copy);
        if (node->isFolder()) {
            for (const PageNodePtr& child : original)
                if (child->parentId == node->id && !copied.contains(child->id)) duplicate(child, copy->id);
        }
        return copy;
    };
    const PageNodePtr copy = duplicate(original[at], std::nullopt);
    // The whole copied subtree goes out as one change, after validation of the complete list.
    co_await validateAndPersist(std::move(working));
    co_return copy;
}
