/*
 * Turns the optional style settings of boards and items into what gets drawn: colours from packed
 * ARGB integers, text styles laid over a theme base, box decorations, tinted icons and labels with
 * units. Item and board text styles both go through applyTo, which ends in scaleTextStyle, and the
 * icon builder takes its size from that same path. Numbers are clamped or dropped on the way, so
 * the painting code can use them directly. The overloads without a repository argument read the
 * shared configRepository and fall back to a plain result while it is not set.
 */
#include "boards/BoardStyles.h"

#include "core/app/AppGlobals.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

std::optional<QColor> argbToColor(std::optional<qint64> argb) {
    if (!argb) return std::nullopt;
    // Only the low 32 bits count, so -1 gives opaque white just as 0xFFFFFFFF does. fromRgba keeps
    // the alpha byte, which the QColor constructor taking a QRgb would ignore.
    return QColor::fromRgba(QRgb(quint32(quint64(*argb) & 0xFFFFFFFFu)));
}

std::optional<qint64> colorToArgb(const std::optional<QColor>& color) {
    if (!color || !color->isValid()) return std::nullopt;
    const QColor rgb = color->toRgb();
    const auto channel = [](float fraction) { return quint32(std::lround(std::clamp(fraction, 0.0f, 1.0f) * 255)) & 0xFF; };
    // The channels are unsigned, so an alpha of 255 shifted by 24 stays positive when widened:
    // opaque black gives 4278190080, not a negative number.
    return qint64(channel(rgb.alphaF()) << 24 | channel(rgb.redF()) << 16 | channel(rgb.greenF()) << 8 |
                  channel(rgb.blueF()));
}

std::optional<QColor> toColor(const TextStyleSetting& setting) { return argbToColor(setting.color); }

namespace {
double atLeastOne(double size) { return std::isfinite(size) ? std::max(size, 1.0) : 1.0; }
}  // namespace

AppTextStyle scaleTextStyle(const AppTextStyle& style, std::optional<double> scale) {
    // A missing, zero, negative or non-finite scale counts as no scaling.
    if (!scale || *scale == 1 || !std::isfinite(*scale) || *scale <= 0) return style;
    AppTextStyle scaled = style;
    scaled.size = atLeastOne(style.size * *scale);
    // A line height of 0 stands for the font's own and stays 0. Unlike the size, a scaled line
    // height has no lower limit.
    if (scaled.lineHeight > 0) scaled.lineHeight = style.lineHeight * *scale;
    return scaled;
}

AppTextStyle applyTo(const TextStyleSetting& setting, const AppTextStyle& base, std::optional<double> scale) {
    // A setting with no field set keeps the whole base, its line height included; a single set
    // field leads to the fresh style below.
    if (!setting.color && !setting.fontSize && !setting.fontStyle && !setting.fontWeight)
        return scaleTextStyle(base, scale);
    AppTextStyle style;
    style.color = toColor(setting).value_or(base.color);
    // The floor applies before scaling: a size of 0.5 at scale 3 becomes 1, then 3, not 1.5.
    style.size = setting.fontSize ? atLeastOne(*setting.fontSize) : base.size;
    style.lineHeight = 0;  // the font's own: the base's line height is not carried over
    style.weight = base.weight;
    if (setting.fontWeight) {
        switch (*setting.fontWeight) {
        case FontWeightEnum::normal: style.weight = 400; break;
        case FontWeightEnum::medium: style.weight = 500; break;
        case FontWeightEnum::bold: style.weight = 700; break;
        }
    }
    style.italic = setting.fontStyle ? *setting.fontStyle == FontStyle::italic : base.italic;
    return scaleTextStyle(style, scale);
}

AppTextStyle scaledItemTextStyle(const ParamItem& item, const AppTextStyle& base, std::optional<double> scale) {
    return item.style ? applyTo(*item.style, base, scale) : scaleTextStyle(base, scale);
}

AppTextStyle scaledBoardTextStyle(const std::optional<TextStyleSetting>& boardStyle, const AppTextStyle& base) {
    return boardStyle ? applyTo(*boardStyle, base) : base;
}

QSizeF measureText(const QString& text, const AppTextStyle& style) {
    const QFontMetricsF metrics(style.font());
    return {metrics.horizontalAdvance(text), metrics.height()};
}

std::optional<QPixmap> buildMonitorIcon(const ConfigRepository& repo, const ParamItem& item, const AppTextStyle& base,
                                        std::optional<double> scale) {
    if (!item.icon) return std::nullopt;
    const AppTextStyle style = scaledItemTextStyle(item, base, scale);
    // Rounds to whole pixels, 14.5 to 15, and uses 18 when the style has no positive size.
    const int size = std::max(1, int(std::lround(style.size > 0 ? style.size : 18)));
    const std::optional<ResourceImage> found = repo.resourceImage(item.icon, ImageDataType::monitor, size, size);
    if (!found || !found->decoded()) return std::nullopt;
    QImage image = found->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Only a colour the item's own style sets tints the icon: every theme style carries a text
    // colour, which would turn any coloured icon into a silhouette.
    const std::optional<QColor> tint = item.style ? toColor(*item.style) : std::nullopt;
    if (tint) {
        // Every visible pixel takes the colour, keeping its own coverage.
        QPainter painter(&image);
        // SourceIn multiplies the two alphas, so a half-transparent tint on a half-transparent
        // pixel leaves about a quarter. It needs the alpha channel that the conversion above
        // ensures.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), *tint);
    }
    return QPixmap::fromImage(image);
}

std::optional<QPixmap> buildMonitorIcon(const ParamItem& item, const AppTextStyle& base, std::optional<double> scale) {
    if (!configRepository.isSet()) return std::nullopt;
    return buildMonitorIcon(*configRepository, item, base, scale);
}

QString labelWithUnit(const ConfigRepository& repo, const ParamItem& item) {
    // A register without a unit (an empty one) gives the name alone, never "()".
    const std::optional<QString> unit = paramUnitOfItem(repo, item);
    if (!unit || unit->isEmpty()) return item.name.value_or(QString());
    const QString withUnit = u'(' + *unit + u')';
    // Name "Flow" with unit "l/s" gives "Flow (l/s)"; without a name, "(l/s)" stands alone.
    return item.name ? *item.name + u' ' + withUnit : withUnit;
}

QString labelWithUnit(const ParamItem& item) {
    if (!configRepository.isSet()) return item.name.value_or(QString());
    return labelWithUnit(*configRepository, item);
}

bool hasValidParam(const ConfigRepository& repo, const QList<ParamItem>& params) {
    // An empty list passes, as all_of finds nothing to reject.
    return std::all_of(params.cbegin(), params.cend(),
                       [&repo](const ParamItem& item) { return isParamItemValid(repo, item); });
}

bool hasValidParam(const ConfigRepository& repo, const QList<ControlItem>& params) {
    return std::all_of(params.cbegin(), params.cend(),
                       [&repo](const ControlItem& item) { return isControlItemValid(repo, item); });
}

int boardFractionDigits(std::optional<qint64> fractionDigits) {
    // Missing gives 2, -1 gives 0 and 20 gives 15. Clamping comes before the narrowing to int, so
    // a huge value cannot wrap.
    return int(std::clamp<qint64>(fractionDigits.value_or(2), 0, 15));
}

qint64 boardReadInterval(qint64 seconds) { return std::max<qint64>(seconds, 1); }

namespace {
std::optional<double> within(std::optional<double> value, double maximum) {
    // NaN would pass through std::clamp unchanged, so non-finite values are dropped first;
    // infinity therefore counts as missing, not as the maximum.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return std::clamp(*value, 0.0, maximum);
}
}  // namespace

std::optional<BoardDecoration> toDecoration(const BoxStyle& style) {
    const std::optional<QColor> background = argbToColor(style.backgroundColor);
    const std::optional<QColor> borderColor = argbToColor(style.borderColor);
    const std::optional<double> borderWidth = within(style.borderWidth, kMaxBorderWidth);
    const std::optional<double> borderRadius = within(style.borderRadius, kMaxBorderRadius);
    // A border needs both width and colour, and a radius alone makes no decoration.
    if (!background && (!borderWidth || !borderColor)) return std::nullopt;
    BoardDecoration decoration;
    decoration.background = background;
    if (borderWidth && borderColor) {
        decoration.borderColor = borderColor;
        decoration.borderWidth = *borderWidth;
    }
    decoration.borderRadius = borderRadius.value_or(0);
    return decoration;
}

std::optional<BoardDecoration> toDecoration(const std::optional<BoxStyle>& style) {
    return style ? toDecoration(*style) : std::nullopt;
}

void BoardDecoration::paint(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the box shrinks by half the width to keep the border
    // inside rect. With width 4 and radius 8 the path moves in by 2 and the outer corner has a
    // radius of 10.
    const double inset = borderColor ? borderWidth / 2 : 0;
    const QRectF box = rect.adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    if (borderRadius > 0) path.addRoundedRect(box, borderRadius, borderRadius);
    else path.addRect(box);
    if (background) painter.fillPath(path, *background);
    if (borderColor && borderWidth > 0) {
        QPen pen(*borderColor, borderWidth);
        // QPen bevels its joins by default, which would cut the corners of a square box.
        pen.setJoinStyle(Qt::MiterJoin);
        painter.strokePath(path, pen);
    }
    painter.restore();
}
