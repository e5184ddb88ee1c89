/*
 * Turns boards, the items on them and their styles into records and back into JSON. Reading starts
 * at a fromJson, which first requires an object, then fills the fields the kinds share through a
 * helper in the unnamed namespace and adds those of its own kind. Writing mirrors this: the shared
 * keys come first, then the kind's own and, where several kinds share a list, its "type". Chart
 * boards and control items are variants, so free functions pick the kind by the "type" text when
 * reading and by the held alternative when writing.
 */
#include "core/model/BoardRecords.h"

#include "core/model/JsonReadValue.h"
#include "core/model/RecordText.h"

namespace {
// Without a style object the record simply has no style. One that is present is read in full, so
// an error inside it fails the record around it.
std::optional<TextStyleSetting> readStyle(const Json& j) {
    const Json* style = readOptionalObject(j, "style");
    if (!style) return std::nullopt;
    return TextStyleSetting::fromJson(*style);
}

// Writes an explicit null for an unset record, so its key is still present in the output.
template <typename R>
Json optionalRecordJson(const std::optional<R>& record) {
    return record ? record->toJson() : Json(nullptr);
}

Json paramItemsJson(const QList<ParamItem>& items) {
    return listJson(items, [](const ParamItem& i) { return i.toJson(); });
}

// Fills the ParamItem part of an item through a base reference, so plain items and both control
// items read it the same way. A key added here also needs a line in ParamItem::toJson, or it is
// lost on the next save.
void readParamItemFields(ParamItem& item, const Json& j) {
    item.id = readString(j, "id");
    item.name = readOptionalString(j, "name");
    item.style = readStyle(j);
    item.showUnit = readOptionalBool(j, "showUnit");
    item.param = readString(j, "param");
    item.deviceId = readInt(j, "deviceId");
    item.enabled = readBool(j, "enabled");
    item.icon = readOptionalString(j, "icon");
}

// Serves the text, line and column boards. The place is optional here, while the size is read as
// required; "type" is left to chartBoardFromJson, which has chosen the kind by then.
void readChartBoardFields(ChartBoardFields& board, const Json& j) {
    board.params = readList<ParamItem>(j, "params", &ParamItem::fromJson);
    board.name = readString(j, "name");
    board.style = readStyle(j);
    board.id = readString(j, "id");
    board.width = readDouble(j, "width");
    board.height = readDouble(j, "height");
    board.x = readOptionalDouble(j, "x");
    board.y = readOptionalDouble(j, "y");
    board.fractionDigits = readOptionalInt(j, "fractionDigits");
}

// Leaves out "type" and the keys of one kind, which each board's toJson adds to the returned
// object.
Json chartBoardFieldsJson(const ChartBoardFields& board) {
    Json j = Json::object();
    j["params"] = paramItemsJson(board.params);
    j["name"] = board.name;
    j["style"] = optionalRecordJson(board.style);
    j["id"] = board.id;
    j["width"] = board.width;
    j["height"] = board.height;
    j["x"] = optionalJson(board.x);
    j["y"] = optionalJson(board.y);
    j["fractionDigits"] = optionalJson(board.fractionDigits);
    return j;
}

// The item reader is passed in because the two boards hold different items: ParamItem::fromJson
// for a diagram, controlItemFromJson for a control board. Unlike on a chart board, the name is
// optional and the place is required.
template <typename Item, typename ReadItem>
void readImageBoardFields(ImageBoard<Item>& board, const Json& j, ReadItem readItem) {
    board.params = readList<Item>(j, "params", readItem);
    board.name = readOptionalString(j, "name");
    board.style = readStyle(j);
    board.id = readString(j, "id");
    if (const Json* layout = readOptionalObject(j, "layoutData")) board.layoutData = BoxStyle::fromJson(*layout);
    board.x = readDouble(j, "x");
    board.y = readDouble(j, "y");
    board.interval = readInt(j, "interval");
    board.fractionDigits = readOptionalInt(j, "fractionDigits");
}

// Takes the item writer as an argument because a ControlItem is a variant and has no toJson of its
// own to call.
template <typename Item, typename ItemJson>
Json imageBoardJson(const ImageBoard<Item>& board, ItemJson itemJson) {
    Json j = Json::object();
    j["params"] = listJson(board.params, itemJson);
    j["name"] = optionalJson(board.name);
    j["style"] = optionalRecordJson(board.style);
    j["id"] = board.id;
    j["layoutData"] = optionalRecordJson(board.layoutData);
    j["x"] = board.x;
    j["y"] = board.y;
    j["interval"] = board.interval;
    j["fractionDigits"] = optionalJson(board.fractionDigits);
    return j;
}
}  // namespace

TextStyleSetting TextStyleSetting::fromJson(const Json& j) {
    requireObject(j, "TextStyleSetting");
    // The values are matched to the members by position, so this list must follow the declaration
    // order in the struct.
    return TextStyleSetting{readOptionalInt(j, "color"), readOptionalDouble(j, "fontSize"),
                            readOptionalEnum<FontStyle>(j, "fontStyle"),
                            readOptionalEnum<FontWeightEnum>(j, "fontWeight")};
}

Json TextStyleSetting::toJson() const {
    Json j = Json::object();
    j["color"] = optionalJson(color);
    j["fontSize"] = optionalJson(fontSize);
    j["fontStyle"] = optionalEnumJson(fontStyle);
    j["fontWeight"] = optionalEnumJson(fontWeight);
    return j;
}

BoxStyle BoxStyle::fromJson(const Json& j) {
    requireObject(j, "BoxStyle");
    // Both colours have one type and both border measures another, so swapping two neighbours here
    // or in the struct would still compile and silently exchange their values.
    return BoxStyle{readOptionalInt(j, "backgroundColor"), readOptionalInt(j, "borderColor"),
                    readOptionalDouble(j, "borderWidth"), readOptionalDouble(j, "borderRadius")};
}

Json BoxStyle::toJson() const {
    Json j = Json::object();
    j["backgroundColor"] = optionalJson(backgroundColor);
    j["borderColor"] = optionalJson(borderColor);
    j["borderWidth"] = optionalJson(borderWidth);
    j["borderRadius"] = optionalJson(borderRadius);
    return j;
}

MarkerConfig MarkerConfig::fromJson(const Json& j) {
    requireObject(j, "MarkerConfig");
    return MarkerConfig{readBool(j, "isVisible"), readDouble(j, "width"), readDouble(j, "height"),
                        readDouble(j, "borderWidth")};
}

Json MarkerConfig::toJson() const {
    Json j = Json::object();
    j["isVisible"] = isVisible;
    j["width"] = width;
    j["height"] = height;
    j["borderWidth"] = borderWidth;
    return j;
}

ParamItem ParamItem::fromJson(const Json& j) {
    requireObject(j, "ParamItem");
    ParamItem item;
    readParamItemFields(item, j);
    return item;
}

// Not virtual: the control items call it for the shared keys and then add their own. Called on a
// control item through a ParamItem reference, it would write the shared keys alone.
Json ParamItem::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = optionalJson(name);
    j["style"] = optionalRecordJson(style);
    j["showUnit"] = optionalJson(showUnit);
    j["param"] = param;
    j["deviceId"] = deviceId;
    j["enabled"] = enabled;
    j["icon"] = optionalJson(icon);
    return j;
}

// An unset newEnabled gives a plain copy, so false has to be passed explicitly to disable an item.
ParamItem ParamItem::copyWith(std::optional<bool> newEnabled) const {
    ParamItem copy = *this;
    if (newEnabled) copy.enabled = *newEnabled;
    return copy;
}

BinaryControlItem BinaryControlItem::fromJson(const Json& j) {
    requireObject(j, "BinaryControlItem");
    BinaryControlItem item;
    readParamItemFields(item, j);
    // Both values are read as required; the defaults 1 and 0 in the struct serve items built in
    // code.
    item.onValue = readInt(j, "onValue");
    item.offValue = readInt(j, "offValue");
    return item;
}

Json BinaryControlItem::toJson() const {
    // The qualified name matters: a bare toJson() would call this same function again without end.
    Json j = ParamItem::toJson();
    j["onValue"] = onValue;
    j["offValue"] = offValue;
    j["type"] = enumToJson(ControlType::binary);
    return j;
}

// Repeats the body of ParamItem::copyWith because the inherited one returns a ParamItem, which
// would drop onValue and offValue.
BinaryControlItem BinaryControlItem::copyWith(std::optional<bool> newEnabled) const {
    BinaryControlItem copy = *this;
    if (newEnabled) copy.enabled = *newEnabled;
    return copy;
}

ValueControlItem ValueControlItem::fromJson(const Json& j) {
    requireObject(j, "ValueControlItem");
    ValueControlItem item;
    readParamItemFields(item, j);
    item.maxValue = readInt(j, "maxValue");
    item.minValue = readInt(j, "minValue");
    // The step is the one optional number of this item; unset, it is written back as null by
    // toJson.
    item.step = readOptionalInt(j, "step");
    return item;
}

Json ValueControlItem::toJson() const {
    Json j = ParamItem::toJson();
    j["maxValue"] = maxValue;
    j["minValue"] = minValue;
    j["step"] = optionalJson(step);
    j["type"] = enumToJson(ControlType::value);
    return j;
}

ValueControlItem ValueControlItem::copyWith(std::optional<bool> newEnabled) const {
    ValueControlItem copy = *this;
    if (newEnabled) copy.enabled = *newEnabled;
    return copy;
}

ControlItem controlItemFromJson(const Json& j) {
    requireObject(j, "ControlItem");
    const QString type = readString(j, "type");
    // These texts have to match what the two toJson functions write under "type", otherwise saved
    // controls can no longer be read.
    if (type == u"binary") return BinaryControlItem::fromJson(j);
    if (type == u"value") return ValueControlItem::fromJson(j);
    throw JsonReadError(QStringLiteral("Unsupported control ") + recordText(j));
}

// The visit calls toJson on the concrete type, which keeps the keys of that kind and its "type".
Json controlItemToJson(const ControlItem& item) {
    return std::visit([](const auto& i) { return i.toJson(); }, item);
}

// Everything that is not binary counts as a value control, so a third alternative in ControlItem
// would need its own case here.
ControlType controlTypeOf(const ControlItem& item) {
    return std::holds_alternative<BinaryControlItem>(item) ? ControlType::binary : ControlType::value;
}

// The spelled-out return type makes both branches yield a reference to the shared base part
// instead of copies of two different types, which std::visit would reject. The reference points
// into item and must not outlive it.
const ParamItem& paramItemOf(const ControlItem& item) {
    return std::visit([](const auto& i) -> const ParamItem& { return i; }, item);
}

// Each branch wraps its copy in a ControlItem so that both return the same type; the kind of the
// item stays as it was.
ControlItem controlItemCopyWith(const ControlItem& item, std::optional<bool> newEnabled) {
    return std::visit([&](const auto& i) { return ControlItem(i.copyWith(newEnabled)); }, item);
}

TextBoard TextBoard::fromJson(const Json& j) {
    requireObject(j, "TextBoard");
    TextBoard board;
    readChartBoardFields(board, j);
    return board;
}

Json TextBoard::toJson() const {
    Json j = chartBoardFieldsJson(*this);
    j["type"] = enumToJson(BoardType::text);
    return j;
}

LineBoard LineBoard::fromJson(const Json& j) {
    requireObject(j, "LineBoard");
    LineBoard board;
    readChartBoardFields(board, j);
    board.monitorType = readEnum<MonitorType>(j, "monitorType");
    // Without a marker object markerConfig stays unset, which is distinct from a MarkerConfig
    // whose isVisible is false.
    if (const Json* marker = readOptionalObject(j, "markerConfig")) board.markerConfig = MarkerConfig::fromJson(*marker);
    return board;
}

Json LineBoard::toJson() const {
    Json j = chartBoardFieldsJson(*this);
    j["monitorType"] = enumToJson(monitorType);
    j["markerConfig"] = optionalRecordJson(markerConfig);
    j["type"] = enumToJson(BoardType::line);
    return j;
}

ColumnBoard ColumnBoard::fromJson(const Json& j) {
    requireObject(j, "ColumnBoard");
    ColumnBoard board;
    readChartBoardFields(board, j);
    board.monitorType = readEnum<MonitorType>(j, "monitorType");
    return board;
}

Json ColumnBoard::toJson() const {
    Json j = chartBoardFieldsJson(*this);
    j["monitorType"] = enumToJson(monitorType);
    j["type"] = enumToJson(BoardType::column);
    return j;
}

ChartBoard chartBoardFromJson(const Json& j) {
    requireObject(j, "ChartBoard");
    const QString type = readString(j, "type");
    if (type == u"text") return TextBoard::fromJson(j);
    if (type == u"line") return LineBoard::fromJson(j);
    if (type == u"column") return ColumnBoard::fromJson(j);
    // An unfamiliar kind does not throw, unlike in controlItemFromJson, so one such board does not
    // stop the rest of its dashboard from loading.
    return UnknownBoard::fromJson(j);
}

// Reads leniently, because the layout of an unfamiliar kind cannot be relied on: a key that is
// missing or of another type is passed over instead of failing. For example {"type": "pie", "id":
// "b1", "width": 50} gives id "b1", width 50, height 0, an empty name and no x or y.
UnknownBoard UnknownBoard::fromJson(const Json& j) {
    requireObject(j, "ChartBoard");
    UnknownBoard board;
    // Keeps the whole object, including params and style, which are not read into the fields, so
    // that toJson can write them back.
    board.stored = j;
    const auto text = [&j](const char* key) {
        const auto it = j.find(key);
        return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    const auto number = [&j](const char* key) -> std::optional<double> {
        const auto it = j.find(key);
        return it != j.end() && it->is_number() ? std::optional<double>(it->get<double>()) : std::nullopt;
    };
    board.id = text("id");
    board.name = text("name");
    board.width = number("width").value_or(0);
    board.height = number("height").value_or(0);
    board.x = number("x");
    board.y = number("y");
    return board;
}

// Starts from the stored object and lays the id, size and place over it; the name is not among
// them, so the stored one stands. With nothing stored, the null Json turns into an object at the
// first key assigned.
Json UnknownBoard::toJson() const {
    Json j = stored ? *stored : Json();
    j["id"] = id;
    j["width"] = width;
    j["height"] = height;
    // A place the board never had stays absent rather than written as null.
    if (x || j.contains("x")) j["x"] = optionalJson(x);
    if (y || j.contains("y")) j["y"] = optionalJson(y);
    return j;
}

Json chartBoardToJson(const ChartBoard& board) {
    return std::visit([](const auto& b) { return b.toJson(); }, board);
}

// The case numbers are the positions of the alternatives in ChartBoard, so inserting or reordering
// a kind there means renumbering here. UnknownBoard, at index 3, reaches the default.
BoardType boardTypeOf(const ChartBoard& board) {
    switch (board.index()) {
    case 0: return BoardType::text;
    case 1: return BoardType::line;
    case 2: return BoardType::column;
    default: return BoardType::text;
    }
}

// Returns a reference into board, valid only as long as board itself is.
const ChartBoardFields& chartBoardFields(const ChartBoard& board) {
    return std::visit([](const auto& b) -> const ChartBoardFields& { return b; }, board);
}

// Copies the concrete board, so what belongs to one kind, such as markerConfig or stored, comes
// along. An unset argument means keep, hence x and y can be moved but not cleared: a board of
// width 50 and x 10 given only width 30 ends with width 30 and x 10. For an UnknownBoard the new
// values sit in the fields until toJson writes them over the stored ones.
ChartBoard chartBoardCopyWith(const ChartBoard& board, const std::optional<QString>& id, std::optional<double> width,
                              std::optional<double> height, std::optional<double> x, std::optional<double> y) {
    return std::visit(
        [&](const auto& b) {
            auto copy = b;
            if (id) copy.id = *id;
            if (width) copy.width = *width;
            if (height) copy.height = *height;
            if (x) copy.x = *x;
            if (y) copy.y = *y;
            return ChartBoard(copy);
        },
        board);
}

DiagramBoard DiagramBoard::fromJson(const Json& j) {
    requireObject(j, "DiagramBoard");
    DiagramBoard board;
    readImageBoardFields(board, j, &ParamItem::fromJson);
    return board;
}

// No "type" is written, since a diagram board is not one of several kinds in a variant.
Json DiagramBoard::toJson() const {
    return imageBoardJson(*this, [](const ParamItem& i) { return i.toJson(); });
}

ControlBoard ControlBoard::fromJson(const Json& j) {
    requireObject(j, "ControlBoard");
    ControlBoard board;
    readImageBoardFields(board, j, &controlItemFromJson);
    return board;
}

// Each control in "params" carries its own "type", which controlItemFromJson needs to read it
// again.
Json ControlBoard::toJson() const { return imageBoardJson(*this, &controlItemToJson); }

// Reads its fields directly instead of through a shared helper, because a trend board has no id,
// size or place.
TrendBoard TrendBoard::fromJson(const Json& j) {
    requireObject(j, "TrendBoard");
    TrendBoard board;
    board.params = readList<ParamItem>(j, "params", &ParamItem::fromJson);
    board.name = readString(j, "name");
    board.style = readStyle(j);
    board.interval = readInt(j, "interval");
    board.fractionDigits = readOptionalInt(j, "fractionDigits");
    return board;
}

Json TrendBoard::toJson() const {
    Json j = Json::object();
    j["params"] = paramItemsJson(params);
    j["name"] = name;
    j["style"] = optionalRecordJson(style);
    j["interval"] = interval;
    j["fractionDigits"] = optionalJson(fractionDigits);
    return j;
}

// An empty list is still a value and removes all parameters; only an unset newParams keeps the
// present ones.
TrendBoard TrendBoard::copyWith(const std::optional<QList<ParamItem>>& newParams) const {
    TrendBoard copy = *this;
    if (newParams) copy.params = *newParams;
    return copy;
}
