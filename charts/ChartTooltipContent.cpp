/*
 * Builds the tooltip's widget once, in its constructor: the first pair gives the header, then each
 * pair gives a line of text in its own label. Values pass through chartValueOf, which hands the
 * record to the matching boardValueOf, so a tooltip and a chart using that function agree. Units
 * come from the global configuration. The texts are not stored apart; they are read back from the
 * child labels.
 */
#include "charts/ChartTooltipContent.h"

#include "charts/ChartPoints.h"

#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/app/Localization.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
const QColor kAccent(54, 146, 84);

std::optional<QString> unitOf(const ParamItem& item) {
    // Without a configuration the lines simply go without units; the repository must not be
    // dereferenced before it is set.
    if (!configRepository.isSet()) return std::nullopt;
    return paramUnitOfItem(*configRepository, item);
}

QString timeText(qint64 ms, const QString& pattern) {
    return formatWithPattern(QDateTime::fromMSecsSinceEpoch(ms), pattern);
}

QString headerOf(const ChartTooltipPair& first, const ChartTooltipContent::Options& options) {
    if (options.kind == MonitorType::value) {
        // The time comes from the first pair alone, so the caller's order of pairs decides which
        // time the header shows.
        const qint64 ms = std::visit([](const auto& r) { return r.epochMillis(); }, first.record);
        return timeText(ms, options.dateTimePattern);
    }
    // A live record gives a null pointer here rather than an exception, and the header then has
    // both labels with empty times.
    const auto* aggregated = std::get_if<AggregatedValueRecord>(&first.record);
    const ParamAggregate* aggregate = aggregated ? aggregated->aggregateOf(first.item.param) : nullptr;
    // Composed afresh each time the tooltip shows.
    const QString from = tr3(QStringLiteral("來自"), QStringLiteral("Từ"), QStringLiteral("From")).text();
    const QString to = tr3(QStringLiteral("至"), QStringLiteral("Đến"), QStringLiteral("To")).text();
    // Without the parameter's aggregate the interval's times are unknown: the labels stay.
    const QString begin = aggregate ? timeText(aggregate->beginData.time, options.dateTimePattern) : QString();
    const QString end = aggregate ? timeText(aggregate->endData.time, options.dateTimePattern) : QString();
    return from + QStringLiteral(": ") + begin + u'\n' + to + QStringLiteral(": ") + end;
}
}  // namespace

std::optional<double> chartValueOf(const ChartRecord& record, MonitorType kind, const ParamItem& item) {
    // The overload is chosen at compile time for each record type, so a type added to ChartRecord
    // needs its own boardValueOf.
    return std::visit([&](const auto& r) { return boardValueOf(r, kind, item); }, record);
}

QString ChartTooltipContent::row(const ChartTooltipPair& pair, MonitorType kind, int decimals) {
    const std::optional<double> value = chartValueOf(pair.record, kind, pair.item);
    // The parameter stands in only for a name that is not set. The unit follows a missing value
    // too: an item named Flow with unit L and no value reads "Flow: - L".
    QString text = pair.item.name.value_or(pair.item.param) + QStringLiteral(": ") +
                   (value ? boardValueText(*value, decimals) : QStringLiteral("-"));
    if (const auto unit = unitOf(pair.item); unit && !unit->isEmpty()) text += u' ' + *unit;
    return text;
}

ChartTooltipContent::ChartTooltipContent(const QList<ChartTooltipPair>& pairs, const Options& options, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("chartTooltip"));
    // The selector needs the object name set above. It keeps the border off the children, since
    // labels and the rule are frames as well.
    setStyleSheet(QStringLiteral("#chartTooltip { background: white; border: 1px solid %1; }").arg(kAccent.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(0);
    // No pairs leave an empty frame; the header below needs a first pair.
    if (pairs.isEmpty()) return;
    auto* header = new QLabel(headerOf(pairs.first(), options), this);
    header->setObjectName(QStringLiteral("tooltipHeader"));
    header->setAlignment(Qt::AlignCenter);
    applyTextStyle(header, options.headerStyle);
    column->addWidget(header);
    column->addSpacing(4);
    auto* rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(kAccent.name()));
    column->addWidget(rule);
    column->addSpacing(4);
    for (const ChartTooltipPair& pair : pairs) {
        auto* line = new QLabel(row(pair, options.kind, options.decimals), this);
        line->setObjectName(QStringLiteral("tooltipLine"));
        // Names and units are shown as written; by default a label would render text that looks
        // like markup.
        line->setTextFormat(Qt::PlainText);
        // A fresh copy for each line, so that one item's color does not carry over to the next.
        AppTextStyle style = options.lineStyle;
        // The number is read with its alpha: 0x80FF0000 gives a half-transparent red.
        if (pair.item.style && pair.item.style->color) style.color = QColor::fromRgba(QRgb(*pair.item.style->color));
        applyTextStyle(line, style);
        column->addWidget(line);
    }
}

QStringList ChartTooltipContent::texts() const {
    QStringList out;
    // The rule is a plain frame, not a label, so it adds no entry; the order is that in which the
    // constructor created the labels.
    for (const QLabel* label : findChildren<QLabel*>()) out << label->text();
    return out;
}
