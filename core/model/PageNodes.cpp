/*
 * Turns page trees into JSON and back. Reading starts in pageNodesFromJson, which hands each
 * element to PageNode::fromJson; that builds a folder or, through readItem, an item node whose
 * content type reads its own part. Writing runs the other way through the virtual toJson of each
 * node. The template bodies are defined here and instantiated for a fixed set of boards and page
 * kinds, which must stay in step with the extern declarations in the header.
 */
#include "core/model/PageNodes.h"

#include "core/model/JsonReadValue.h"
#include "core/model/RecordText.h"

#include <stdexcept>

DashboardContent DashboardContent::fromJson(const Json& j) {
    requireObject(j, "DashboardContent");
    return DashboardContent{readList<ChartBoard>(j, "boards", &chartBoardFromJson)};
}

Json DashboardContent::toJson() const {
    Json j = Json::object();
    j["boards"] = listJson(boards, &chartBoardToJson);
    return j;
}

// An absent argument keeps the current boards, while a present but empty list clears them.
DashboardContent DashboardContent::copyWith(const std::optional<QList<ChartBoard>>& newBoards) const {
    return DashboardContent{newBoards ? *newBoards : boards};
}

TrendContent TrendContent::fromJson(const Json& j) {
    requireObject(j, "TrendContent");
    return TrendContent{TrendBoard::fromJson(readObject(j, "board"))};
}

Json TrendContent::toJson() const {
    Json j = Json::object();
    j["board"] = board.toJson();
    return j;
}

template <typename Board>
ImagePageContent<Board> ImagePageContent<Board>::fromJson(const Json& j) {
    requireObject(j, "ImagePageContent");
    ImagePageContent c;
    c.imageName = readOptionalString(j, "imageName");
    c.imageAspectRatio = readOptionalDouble(j, "imageAspectRatio");
    c.boards = readList<Board>(j, "boards", &Board::fromJson);
    return c;
}

template <typename Board>
Json ImagePageContent<Board>::toJson() const {
    Json j = Json::object();
    j["imageName"] = optionalJson(imageName);
    j["imageAspectRatio"] = optionalJson(imageAspectRatio);
    j["boards"] = listJson(boards, [](const Board& b) { return b.toJson(); });
    return j;
}

// The header's extern template declarations stop other units from generating these members, so a
// further board type needs a line here as well as one there.
template struct ImagePageContent<DiagramBoard>;
template struct ImagePageContent<ControlBoard>;

template <typename Content, FeatureType Kind>
Json ItemNodeOf<Content, Kind>::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["parentId"] = optionalJson(parentId);
    j["name"] = name;
    j["editable"] = editable;
    j["icon"] = optionalJson(icon);
    j["content"] = content.toJson();
    // Written from the template argument rather than the type field, so the text always matches
    // the content class that readItem will pick on the way back.
    j["type"] = enumToJson(Kind);
    return j;
}

template class ItemNodeOf<DashboardContent, FeatureType::dashboard>;
template class ItemNodeOf<DiagramContent, FeatureType::diagram>;
template class ItemNodeOf<ControlContent, FeatureType::control>;
template class ItemNodeOf<TrendContent, FeatureType::trend>;
template class ItemNodeOf<AlarmContent, FeatureType::alarm>;
template class ItemNodeOf<ReportContent, FeatureType::report>;

TrendContent TrendContent::copyWith(const std::optional<TrendBoard>& newBoard) const {
    return TrendContent{newBoard ? *newBoard : board};
}

// Goes through the virtual toJson, so a node kind whose toJson throws has to override toText too,
// as AlarmSystemNode does.
QString PageNode::toText() const { return recordText(toJson()); }

QString PageNode::displayName(const KVLocalizations&) const { return name; }

// Compares only the fields every node has. The callers check the class, and for items the content,
// themselves.
bool PageNode::sameFields(const PageNode& other) const {
    return id == other.id && parentId == other.parentId && name == other.name && type == other.type &&
           editable == other.editable && icon == other.icon;
}

FolderNode::FolderNode(QString id_, std::optional<QString> parentId_, QString name_, FeatureType type_, bool editable_,
                       std::optional<QString> icon_) {
    id = std::move(id_);
    parentId = std::move(parentId_);
    name = std::move(name_);
    type = type_;
    editable = editable_;
    icon = std::move(icon_);
}

Json FolderNode::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["parentId"] = optionalJson(parentId);
    j["name"] = name;
    j["type"] = enumToJson(type);
    j["editable"] = editable;
    j["icon"] = optionalJson(icon);
    return j;
}

// The cast comes first because an item node can hold the same id, name and type as a folder;
// sameFields alone would call them equal.
bool FolderNode::equals(const PageNode& other) const {
    return dynamic_cast<const FolderNode*>(&other) && sameFields(other);
}

// Without newParentId the copy stays under its old parent, so this call cannot move a folder to
// the root.
std::shared_ptr<FolderNode> FolderNode::copyWith(const QString& newId, const std::optional<QString>& newParentId) const {
    auto copy = std::make_shared<FolderNode>(*this);
    copy->id = newId;
    if (newParentId) copy->parentId = *newParentId;
    return copy;
}

namespace {
// The type field is not read here: the constructor of Node has already set it to its kind. The
// declared type of content selects which fromJson reads the "content" object.
template <typename Node>
PageNodePtr readItem(const Json& j, bool editableByDefault) {
    auto node = std::make_shared<Node>();
    node->id = readString(j, "id");
    node->name = readString(j, "name");
    node->icon = readOptionalString(j, "icon");
    node->parentId = readOptionalString(j, "parentId");
    // With editableByDefault a missing key counts as true; otherwise the key is required and its
    // absence fails the read.
    node->editable = editableByDefault ? readOptionalBool(j, "editable").value_or(true) : readBool(j, "editable");
    node->content = decltype(node->content)::fromJson(readObject(j, "content"));
    return node;
}
}  // namespace

PageNodePtr PageNode::fromJson(const Json& j) {
    requireObject(j, "PageNode");
    // Content decides before type does: an object with "type": "trend" and no content becomes a
    // folder in the trend tree, not an empty trend page.
    if (!jsonread::present(j, "content")) {
        auto folder = std::make_shared<FolderNode>();
        folder->id = readString(j, "id");
        folder->name = readString(j, "name");
        folder->type = readEnum<FeatureType>(j, "type");
        folder->icon = readOptionalString(j, "icon");
        folder->parentId = readOptionalString(j, "parentId");
        folder->editable = readOptionalBool(j, "editable").value_or(true);
        return folder;
    }
    // Each text must pair with the node class whose kind it names. Only trend pages pass true and
    // may leave out "editable".
    const QString type = readString(j, "type");
    if (type == u"dashboard") return readItem<DashboardItemNode>(j, false);
    if (type == u"diagram") return readItem<DiagramItemNode>(j, false);
    if (type == u"control") return readItem<ControlItemNode>(j, false);
    if (type == u"trend") return readItem<TrendItemNode>(j, true);
    if (type == u"alarm") return readItem<AlarmItemNode>(j, false);
    if (type == u"report") return readItem<ReportItemNode>(j, false);
    throw JsonReadError(QStringLiteral("Unsupported type ") + type);
}

QString connectionAlarmLabel(const KVLocalizations& language) {
    return localText(language, QStringLiteral("連接錯誤"), QStringLiteral("Lỗi kết nối thiết bị"),
                     QStringLiteral("Device connection error"));
}

// The base constructor has already set type to alarm. The name stays empty because displayName
// supplies the label in the language asked for at each call.
AlarmSystemNode::AlarmSystemNode() {
    id = QString::fromLatin1(kId);
    name = QString();
    editable = false;
    icon = QStringLiteral("Miscellaneous/alarm.png");
}

Json AlarmSystemNode::toJson() const { throw std::logic_error("Do not call this method"); }

// The inherited copyNode calls this override, so it throws as well. The base version would return
// a plain AlarmItemNode and lose the special class.
std::shared_ptr<AlarmItemNode> AlarmSystemNode::copyWith(const std::optional<AlarmContent>&,
                                                         const std::optional<QString>&,
                                                         const std::optional<QString>&) const {
    throw std::logic_error("Do not call this method");
}

// Pointers are dereferenced unchecked, so none may be null. A list holding the AlarmSystemNode
// throws, because its toJson does.
Json pageNodesToJson(const QList<PageNodePtr>& nodes) {
    return listJson(nodes, [](const PageNodePtr& n) { return n->toJson(); });
}

// Order is kept and an empty array gives an empty list. An error in one element leaves the
// function as an exception, so no partial list is returned.
QList<PageNodePtr> pageNodesFromJson(const Json& array) {
    if (!array.is_array()) throw JsonReadError(QStringLiteral("Expected a list, found %1").arg(jsonread::typeName(array)));
    QList<PageNodePtr> out;
    for (const Json& j : array) out.append(PageNode::fromJson(j));
    return out;
}
