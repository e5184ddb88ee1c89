#pragma once
// What board views draw from the styles boards and items carry: text styles of board titles and
// items, the tinted icon of an item, the label of a parameter with its unit, the validity that
// colours a board's strip, colours as 32-bit ARGB integers and the frame of a BoxStyle. Values
// from the configuration are clamped here, where they are used.

#include "core/model/BoardRecords.h"
#include "core/model/ValueRecords.h"
#include "shell/ui/AppTheme.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QSizeF>
#include <QString>

#include <optional>

class ConfigRepository;
class QPainter;
class QRectF;

// ---- Colours ----

// The colour of a 32-bit ARGB integer (alpha in bits 24–31); bits above 31 are ignored.
std::optional<QColor> argbToColor(std::optional<qint64> argb);
// The 32-bit ARGB integer of a colour (each channel rounded to 8 bits).
std::optional<qint64> colorToArgb(const std::optional<QColor>& color);

// ---- Text styles ----

// The style's colour, or none when it has none.
std::optional<QColor> toColor(const TextStyleSetting& setting);
// The style with the font size multiplied by the scale; unchanged without a scale, with a scale
// of exactly 1, or with a scale that is not a positive finite number. The size stays at least 1.
AppTextStyle scaleTextStyle(const AppTextStyle& style, std::optional<double> scale = std::nullopt);
// The base style with the parts the setting holds (colour, size, weight 400/500/700, italic),
// then scaled. With a part set, no other property of the base (line height) is carried over.
// Sizes below 1 (or not finite) count as 1.
AppTextStyle applyTo(const TextStyleSetting& setting, const AppTextStyle& base,
                     std::optional<double> scale = std::nullopt);
// The item's style over the base, scaled (the base scaled when the item has no style).
AppTextStyle scaledItemTextStyle(const ParamItem& item, const AppTextStyle& base,
                                 std::optional<double> scale = std::nullopt);
// The board's style over the base, never scaled (the base when the board has no style).
AppTextStyle scaledBoardTextStyle(const std::optional<TextStyleSetting>& boardStyle, const AppTextStyle& base);
template <typename Board>
AppTextStyle scaledBoardTextStyle(const Board& board, const AppTextStyle& base) {
    return scaledBoardTextStyle(board.style, base);
}

// The width and height of the text laid out on one line in the style.
QSizeF measureText(const QString& text, const AppTextStyle& style);

// ---- Icons, labels, validity ----

// The item's icon from the monitor image group at the item style's font size (18 without
// one). It keeps its own colours unless the item's style sets a colour: then every visible
// pixel is painted in that colour (the base style's text colour never tints it). None when the
// item has no icon or the image is not listed or not found.
std::optional<QPixmap> buildMonitorIcon(const ConfigRepository& repo, const ParamItem& item, const AppTextStyle& base,
                                        std::optional<double> scale = std::nullopt);
// The same over the application's repository (none while there is none).
std::optional<QPixmap> buildMonitorIcon(const ParamItem& item, const AppTextStyle& base,
                                        std::optional<double> scale = std::nullopt);

// The item's name, and "(unit)" after a space when its parameter has a unit; an unnamed item
// with unit V is "(V)".
QString labelWithUnit(const ConfigRepository& repo, const ParamItem& item);
QString labelWithUnit(const ParamItem& item);

// True when every item is valid (also for no items): one invalid item makes the board invalid.
bool hasValidParam(const ConfigRepository& repo, const QList<ParamItem>& params);
bool hasValidParam(const ConfigRepository& repo, const QList<ControlItem>& params);
template <typename Board>
bool hasValidParam(const ConfigRepository& repo, const Board& board) {
    return hasValidParam(repo, board.params);
}

// ---- Configured numbers as used ----

// Decimals shown: 2 when absent, within 0..15.
int boardFractionDigits(std::optional<qint64> fractionDigits);
// Seconds between reads: at least 1.
qint64 boardReadInterval(qint64 seconds);

// ---- Frames ----

// The frame of a board: a rectangle filled with the background (none: transparent), a solid
// border when both width and colour are set, and rounded corners when a radius is set.
struct BoardDecoration {
    std::optional<QColor> background;
    std::optional<QColor> borderColor;
    double borderWidth = 0;
    double borderRadius = 0;

    void paint(QPainter& painter, const QRectF& rect) const;
    bool operator==(const BoardDecoration&) const = default;
};

// Border widths within 0..64 and radii within 0..1024 logical pixels; not-finite values count as
// absent.
constexpr double kMaxBorderWidth = 64;
constexpr double kMaxBorderRadius = 1024;

// None when there is no background and either the border width or the border colour is absent.
std::optional<BoardDecoration> toDecoration(const BoxStyle& style);
std::optional<BoardDecoration> toDecoration(const std::optional<BoxStyle>& style);
