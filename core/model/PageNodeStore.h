#pragma once
// The page tree of one page kind: a flat list of folder and item nodes, each naming its parent
// folder by id.

#include "core/model/ConfigValidation.h"
#include "core/model/ListStore.h"
#include "core/model/PageNodes.h"

#include <QSet>

template <>
struct StoreRecordTraits<PageNodePtr> {
    static constexpr bool kSharedRecords = true;
    static PageNodePtr copyOf(const PageNodePtr& node);
    static QString idOf(const PageNodePtr& node) { return node->id; }
    static PageNodePtr withId(const PageNodePtr& node, const QString& id);
    static Json jsonOf(const PageNodePtr& node);
};

// The store's members are instantiated once, in PageNodeStore.cpp.
extern template class ListStore<PageNodePtr>;

// Unique ids, parents that are folders of the list, no cycle of parents, and every alarm rule
// key at most once in the whole tree.
std::optional<DbErrorCode> validatePageNodes(const QList<PageNodePtr>& nodes);

// The ids of the node and of everything below it. A cycle of parent ids ends the walk instead
// of repeating it.
QSet<QString> subtreeIds(const QList<PageNodePtr>& nodes, const QString& rootId);

class PageNodeStore : public ListStore<PageNodePtr> {
public:
    PageNodeStore(ConfigChangeSender& sender, FeatureType kind);

    FeatureType kind() const { return m_kind; }
    std::optional<DbErrorCode> validate(const QList<PageNodePtr>& list) const override {
        return validatePageNodes(list);
    }

    // Removes the node and all its descendants in one request; returns the removed node.
    QCoro::Task<PageNodePtr> removeNode(QString id, ChangeCheck check = {});
    // Copies the node, and for a folder everything below it, under fresh ids next to the
    // original; returns the copy of the node.
    QCoro::Task<PageNodePtr> duplicateNode(QString id, ChangeCheck check = {});

protected:
    QString section() const override { return enumName(m_kind); }
    void checkRecordKind(const PageNodePtr& node) const override;

private:
    FeatureType m_kind;
};
