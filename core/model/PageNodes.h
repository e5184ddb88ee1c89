#pragma once
// The page trees: per page kind (FeatureType) a flat list of nodes, each a folder or an item
// node that carries the content of one page of its kind. Nodes are held through PageNodePtr
// and shared between the tree's list and the page that shows a node; the content of an item
// node is the one field changed in place (after the page stored a changed node), everything
// else changes by building a new node with copyWith.
//
//     PageNodePtr node = PageNode::fromJson(json);
//     if (auto dashboard = std::dynamic_pointer_cast<DashboardItemNode>(node))
//         for (const ChartBoard& board : dashboard->content.boards) ...

#include "core/app/Localization.h"
#include "core/model/AlarmRecords.h"
#include "core/model/BoardRecords.h"
#include "core/model/Enums.h"
#include "core/model/ReportRecords.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <typeinfo>

// ---- Contents ----

struct DashboardContent {
    QList<ChartBoard> boards;

    static DashboardContent fromJson(const Json& j);
    Json toJson() const;
    DashboardContent copyWith(const std::optional<QList<ChartBoard>>& newBoards = std::nullopt) const;
    bool operator==(const DashboardContent&) const = default;
};

// Diagram and control pages: boards over a background image (its stored name and its width
// divided by its height; both absent until an image is chosen).
template <typename Board>
struct ImagePageContent {
    std::optional<QString> imageName;
    std::optional<double> imageAspectRatio;
    QList<Board> boards;

    // Defined for the diagram and control boards in PageNodes.cpp.
    static ImagePageContent fromJson(const Json& j);
    Json toJson() const;
    ImagePageContent copyWith(const std::optional<std::optional<QString>>& newImageName = std::nullopt,
                              const std::optional<std::optional<double>>& newAspectRatio = std::nullopt,
                              const std::optional<QList<Board>>& newBoards = std::nullopt) const {
        ImagePageContent c = *this;
        if (newImageName) c.imageName = *newImageName;
        if (newAspectRatio) c.imageAspectRatio = *newAspectRatio;
        if (newBoards) c.boards = *newBoards;
        return c;
    }
    bool operator==(const ImagePageContent&) const = default;
};

using DiagramContent = ImagePageContent<DiagramBoard>;
using ControlContent = ImagePageContent<ControlBoard>;

struct TrendContent {
    TrendBoard board;

    static TrendContent fromJson(const Json& j);
    Json toJson() const;
    TrendContent copyWith(const std::optional<TrendBoard>& newBoard = std::nullopt) const;
    bool operator==(const TrendContent&) const = default;
};

// ---- Nodes ----

class PageNode;
using PageNodePtr = std::shared_ptr<PageNode>;

class PageNode {
public:
    QString id;
    std::optional<QString> parentId;  // the containing folder; none at the root
    QString name;
    FeatureType type = FeatureType::dashboard;
    bool editable = true;
    std::optional<QString> icon;  // an image of the "item" group

    virtual ~PageNode() = default;

    // A folder when "content" is absent or null, else the item kind that "type" names
    // ("Unsupported type " + type for another text). Fails on missing keys and wrong types.
    static PageNodePtr fromJson(const Json& j);

    virtual bool isFolder() const = 0;
    virtual Json toJson() const = 0;
    // The JSON map in record text notation.
    virtual QString toText() const;
    // The name shown in the tree.
    virtual QString displayName(const KVLocalizations& language) const;
    // Same kind and equal fields and content.
    virtual bool equals(const PageNode& other) const = 0;
    // A node of the same kind under another id (and parent, when given), everything else kept:
    // the copyWith of the node's own kind, for callers that hold any node.
    virtual PageNodePtr copyNode(const QString& newId, const std::optional<QString>& newParentId = std::nullopt) const = 0;

protected:
    PageNode() = default;
    PageNode(const PageNode&) = default;
    PageNode& operator=(const PageNode&) = default;
    bool sameFields(const PageNode& other) const;
};

class FolderNode final : public PageNode {
public:
    FolderNode() = default;
    FolderNode(QString id, std::optional<QString> parentId, QString name, FeatureType type, bool editable = true,
               std::optional<QString> icon = std::nullopt);

    bool isFolder() const override { return true; }
    Json toJson() const override;
    bool equals(const PageNode& other) const override;
    // A folder under the given id, with the given parent (or the old one when none is given).
    std::shared_ptr<FolderNode> copyWith(const QString& newId,
                                         const std::optional<QString>& newParentId = std::nullopt) const;
    PageNodePtr copyNode(const QString& newId, const std::optional<QString>& newParentId = std::nullopt) const override {
        return copyWith(newId, newParentId);
    }
};

// An item node of one page kind with its content.
template <typename Content, FeatureType Kind>
class ItemNodeOf : public PageNode {
public:
    Content content;

    ItemNodeOf() { type = Kind; }
    ItemNodeOf(QString id_, std::optional<QString> parentId_, QString name_, bool editable_,
               std::optional<QString> icon_, Content content_)
        : content(std::move(content_)) {
        id = std::move(id_);
        parentId = std::move(parentId_);
        name = std::move(name_);
        type = Kind;
        editable = editable_;
        icon = std::move(icon_);
    }

    static constexpr FeatureType kind = Kind;

    bool isFolder() const override { return false; }

    // Defined for the six item kinds in PageNodes.cpp.
    Json toJson() const override;

    bool equals(const PageNode& other) const override {
        const auto* o = dynamic_cast<const ItemNodeOf*>(&other);
        return o && typeid(*this) == typeid(other) && sameFields(other) && content == o->content;
    }

    // A node of the same kind with the given fields replaced; name, icon and editable kept.
    virtual std::shared_ptr<ItemNodeOf> copyWith(const std::optional<Content>& newContent = std::nullopt,
                                                 const std::optional<QString>& newId = std::nullopt,
                                                 const std::optional<QString>& newParentId = std::nullopt) const {
        auto copy = std::make_shared<ItemNodeOf>(*this);
        if (newContent) copy->content = *newContent;
        if (newId) copy->id = *newId;
        if (newParentId) copy->parentId = *newParentId;
        return copy;
    }

    PageNodePtr copyNode(const QString& newId, const std::optional<QString>& newParentId = std::nullopt) const override {
        return copyWith(std::nullopt, newId, newParentId);
    }
};

using DashboardItemNode = ItemNodeOf<DashboardContent, FeatureType::dashboard>;
using DiagramItemNode = ItemNodeOf<DiagramContent, FeatureType::diagram>;
using ControlItemNode = ItemNodeOf<ControlContent, FeatureType::control>;
using TrendItemNode = ItemNodeOf<TrendContent, FeatureType::trend>;
using AlarmItemNode = ItemNodeOf<AlarmContent, FeatureType::alarm>;
using ReportItemNode = ItemNodeOf<ReportContent, FeatureType::report>;

// Instantiated once, in PageNodes.cpp.
extern template struct ImagePageContent<DiagramBoard>;
extern template struct ImagePageContent<ControlBoard>;
extern template class ItemNodeOf<DashboardContent, FeatureType::dashboard>;
extern template class ItemNodeOf<DiagramContent, FeatureType::diagram>;
extern template class ItemNodeOf<ControlContent, FeatureType::control>;
extern template class ItemNodeOf<TrendContent, FeatureType::trend>;
extern template class ItemNodeOf<AlarmContent, FeatureType::alarm>;
extern template class ItemNodeOf<ReportContent, FeatureType::report>;

// "Device connection error" in the current language: the name of the built-in alarm node.
QString connectionAlarmLabel(const KVLocalizations& language);

// The built-in node of the connection alarms of all devices, shown first in the alarm tree. It
// is never stored, sent or written: toJson and copyWith fail with "Do not call this method".
class AlarmSystemNode final : public AlarmItemNode {
public:
    static constexpr const char* kId = "ACN";

    AlarmSystemNode();

    Json toJson() const override;
    QString toText() const override { return QStringLiteral("AlarmSystemNode"); }
    QString displayName(const KVLocalizations& language) const override { return connectionAlarmLabel(language); }
    bool equals(const PageNode& other) const override { return dynamic_cast<const AlarmSystemNode*>(&other); }
    std::shared_ptr<AlarmItemNode> copyWith(const std::optional<AlarmContent>& newContent = std::nullopt,
                                            const std::optional<QString>& newId = std::nullopt,
                                            const std::optional<QString>& newParentId = std::nullopt) const override;
};

// A list of nodes as JSON, and back.
Json pageNodesToJson(const QList<PageNodePtr>& nodes);
QList<PageNodePtr> pageNodesFromJson(const Json& array);
