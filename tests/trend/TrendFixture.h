#pragma once
// Trend cards built from series made in the test: the parameter items of a card, one-minute
// points of a daily wave, and the card's node.

#include "charts/ChartPoints.h"
#include "core/model/PageNodes.h"

#include <cmath>
#include <memory>

namespace testsupport {
constexpr qint64 kMinuteMs = 60'000;

// Item k of a card: "Series k" plotting "kWh" of device 1, in a colour of its own.
inline ParamItem trendItem(int k) {
    static const qint64 colors[] = {0xFF1565C0, 0xFFC62828, 0xFF2E7D32, 0xFF6A1B9A};
    ParamItem p;
    p.id = QStringLiteral("s%1").arg(k);
    p.name = QStringLiteral("Series %1").arg(k);
    p.param = QStringLiteral("kWh");
    p.deviceId = 1;
    TextStyleSetting style;
    style.color = colors[k % 4];
    p.style = style;
    return p;
}

inline ChartPoint minutePoint(qint64 timeMs, double value) {
    LiveValueRecord r;
    r.time = timeMs;
    r.deviceId = 1;
    r.data.append({QStringLiteral("kWh"), value});
    return ChartPoint{r, r.time, value};
}

// Points first to first + count - 1 of a series of one-minute points from startMs on: a daily
// wave between about -50 and 60, lifted by 100 per series.
inline QList<ChartPoint> wavePoints(int series, qint64 startMs, qsizetype first, qsizetype count) {
    QList<ChartPoint> out;
    out.reserve(count);
    for (qsizetype i = first; i < first + count; ++i)
        out.append(minutePoint(startMs + i * kMinuteMs,
                               100 * series + 50 * std::sin(double(i) * 2 * M_PI / 1440) + double((i * 7919) % 13)));
    return out;
}

// A trend item named name plotting items 0 to count - 1, read every minute.
inline std::shared_ptr<TrendItemNode> trendNodeOf(const QString& name, int count) {
    TrendContent content;
    content.board.name = name;
    content.board.interval = 60;
    for (int k = 0; k < count; ++k) content.board.params.append(trendItem(k));
    return std::make_shared<TrendItemNode>(QStringLiteral("t1"), std::nullopt, name, true, std::nullopt, content);
}
}  // namespace testsupport
