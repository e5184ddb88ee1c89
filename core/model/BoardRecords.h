#pragma once
// Boards and the parameter items on them: dashboard chart boards (text, line, column), diagram
// and control boards placed over a page image, and the trend board of a trend card, with the
// text and frame styles they carry. Colours are 32-bit ARGB integers (alpha in the top byte).

#include "core/app/OptionalJson.h"
#include "core/model/Enums.h"
#include "core/model/JsonRead.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

struct TextStyleSetting {
    std::optional<qint64> color;
    std::optional<double> fontSize;
    std::optional<FontStyle> fontStyle;
    std::optional<FontWeightEnum> fontWeight;

    static TextStyleSetting fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const TextStyleSetting&) const = default;
};

struct BoxStyle {
    std::optional<qint64> backgroundColor;
    std::optional<qint64> borderColor;
    std::optional<double> borderWidth;
    std::optional<double> borderRadius;

    static BoxStyle fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const BoxStyle&) const = default;
};

// Point markers of a line board.
struct MarkerConfig {
    bool isVisible = false;
    double width = 0;
    double height = 0;
    double borderWidth = 0;

    static MarkerConfig fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const MarkerConfig&) const = default;
};

// One parameter of one device as a board shows it.
struct ParamItem {
    QString id;
    std::optional<QString> name;
    std::optional<TextStyleSetting> style;
    std::optional<bool> showUnit;
    QString param;
    qint64 deviceId = 0;
    bool enabled = false;
    std::optional<QString> icon;

    static ParamItem fromJson(const Json& j);
    Json toJson() const;
    ParamItem copyWith(std::optional<bool> newEnabled = std::nullopt) const;
    bool operator==(const ParamItem&) const = default;
};

// Control items write values; JSON "type" "binary" or "value" after their own keys.
struct BinaryControlItem : ParamItem {
    qint64 onValue = 1;
    qint64 offValue = 0;

    static BinaryControlItem fromJson(const Json& j);
    Json toJson() const;
    BinaryControlItem copyWith(std::optional<bool> newEnabled = std::nullopt) const;
    bool operator==(const BinaryControlItem&) const = default;
};

struct ValueControlItem : ParamItem {
    qint64 maxValue = 0;
    qint64 minValue = 0;
    std::optional<qint64> step;

    static ValueControlItem fromJson(const Json& j);
    Json toJson() const;
    ValueControlItem copyWith(std::optional<bool> newEnabled = std::nullopt) const;
    bool operator==(const ValueControlItem&) const = default;
};

using ControlItem = std::variant<BinaryControlItem, ValueControlItem>;

// "binary" or "value" by "type"; another text fails with "Unsupported control " + the item's text.
ControlItem controlItemFromJson(const Json& j);
Json controlItemToJson(const ControlItem& item);
ControlType controlTypeOf(const ControlItem& item);
const ParamItem& paramItemOf(const ControlItem& item);
ControlItem controlItemCopyWith(const ControlItem& item, std::optional<bool> newEnabled = std::nullopt);

// ---- Dashboard chart boards ----

// The fields every chart board has; size and position in percent of the dashboard grid.
struct ChartBoardFields {
    QList<ParamItem> params;
    QString name;
    std::optional<TextStyleSetting> style;
    QString id;
    double width = 0;
    double height = 0;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<qint64> fractionDigits;

    bool operator==(const ChartBoardFields&) const = default;
};

struct TextBoard : ChartBoardFields {
    static TextBoard fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const TextBoard&) const = default;
};

struct LineBoard : ChartBoardFields {
    MonitorType monitorType = MonitorType::value;
    std::optional<MarkerConfig> markerConfig;

    static LineBoard fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const LineBoard&) const = default;
};

struct ColumnBoard : ChartBoardFields {
    MonitorType monitorType = MonitorType::value;

    static ColumnBoard fromJson(const Json& j);
    Json toJson() const;
    // Derived from the params: single below 2 items, else multi.
    ColumnBoardType columnBoardType() const {
        return params.size() < 2 ? ColumnBoardType::single : ColumnBoardType::multi;
    }
    bool operator==(const ColumnBoard&) const = default;
};

// A board of a kind this client does not know: the common fields as far as they read (no
// parameters), and the board as stored, which is written back unchanged but for its id, place
// and size, so saving a dashboard keeps it. Its view is an error card.
struct UnknownBoard : ChartBoardFields {
    OptionalJson stored;  // none only in a board built empty

    static UnknownBoard fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const UnknownBoard&) const = default;
};

using ChartBoard = std::variant<TextBoard, LineBoard, ColumnBoard, UnknownBoard>;

// "text", "line" or "column" by "type"; an object of another "type" is an UnknownBoard; a
// board that is not an object or has no text "type" fails.
ChartBoard chartBoardFromJson(const Json& j);
Json chartBoardToJson(const ChartBoard& board);
// An unknown kind reads as text (its view offers no editor).
BoardType boardTypeOf(const ChartBoard& board);
const ChartBoardFields& chartBoardFields(const ChartBoard& board);
// The same kind with the given fields replaced.
ChartBoard chartBoardCopyWith(const ChartBoard& board, const std::optional<QString>& id = std::nullopt,
                              std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt,
                              std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt);

// ---- Boards over a page image ----

template <typename Item>
struct ImageBoard {
    QList<Item> params;
    std::optional<QString> name;
    std::optional<TextStyleSetting> style;
    QString id;
    std::optional<BoxStyle> layoutData;
    double x = 0;  // top-left corner, percent of the image's width and height
    double y = 0;
    qint64 interval = 0;  // seconds between value reads
    std::optional<qint64> fractionDigits;

    ImageBoard copyWith(const std::optional<QString>& newId = std::nullopt, std::optional<double> newX = std::nullopt,
                        std::optional<double> newY = std::nullopt) const {
        ImageBoard copy = *this;
        if (newId) copy.id = *newId;
        if (newX) copy.x = *newX;
        if (newY) copy.y = *newY;
        return copy;
    }
    bool operator==(const ImageBoard&) const = default;
};

struct DiagramBoard : ImageBoard<ParamItem> {
    static DiagramBoard fromJson(const Json& j);
    Json toJson() const;
    DiagramBoard copyWith(const std::optional<QString>& newId = std::nullopt, std::optional<double> newX = std::nullopt,
                          std::optional<double> newY = std::nullopt) const {
        return DiagramBoard{ImageBoard::copyWith(newId, newX, newY)};
    }
    bool operator==(const DiagramBoard&) const = default;
};

struct ControlBoard : ImageBoard<ControlItem> {
    static ControlBoard fromJson(const Json& j);
    Json toJson() const;
    ControlBoard copyWith(const std::optional<QString>& newId = std::nullopt, std::optional<double> newX = std::nullopt,
                          std::optional<double> newY = std::nullopt) const {
        return ControlBoard{ImageBoard::copyWith(newId, newX, newY)};
    }
    bool operator==(const ControlBoard&) const = default;
};

// The chart settings of a trend card.
struct TrendBoard {
    QList<ParamItem> params;
    QString name;
    std::optional<TextStyleSetting> style;
    qint64 interval = 0;  // seconds between refreshes
    std::optional<qint64> fractionDigits;

    static TrendBoard fromJson(const Json& j);
    Json toJson() const;
    TrendBoard copyWith(const std::optional<QList<ParamItem>>& newParams = std::nullopt) const;
    bool operator==(const TrendBoard&) const = default;
};
