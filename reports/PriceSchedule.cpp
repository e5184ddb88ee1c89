/*
 * Turns price expressions into dated windows and price buckets. windowFor places an expression
 * around a reference moment and clips it to the report range, priceWindows repeats this for a
 * series of days or weeks, and buildPriceBuckets lays the windows over the default price, later
 * entries cutting into earlier ones. pricesOverlap works without dates, comparing the expressions
 * as minutes in a weekly cycle.
 */
#include "reports/PriceSchedule.h"

#include "core/model/PeriodExpression.h"
#include "core/model/ValueRecords.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {
qint64 ms(const QDateTime& t) { return t.toMSecsSinceEpoch(); }

std::optional<PeriodExpression> timedPeriod(const PriceExpression& expression) {
    const auto period = parsePeriodExpression(expression.expression);
    if (!period || (period->kind != TimeRangeMode::daily && period->kind != TimeRangeMode::weekly))
        return std::nullopt;
    return period;
}

constexpr int kMinutesPerDay = 24 * 60;
constexpr int kMinutesPerWeek = 7 * kMinutesPerDay;

// Minutes since Monday 00:00 of a boundary "HH:mm" (on day 0) or "Ddd|HH:mm".
int minuteOfWeek(const QString& boundary) {
    // Without a bar the whole text is the time: "08:30" gives 510. With a weekday numbered 3 in
    // front, the day is 2 and the result 2 * 1440 + 510 = 3390.
    const qsizetype bar = boundary.indexOf(u'|');
    const int day = bar < 0 ? 0 : weekdayNumber(boundary.left(bar)) - 1;
    const QTime time = QTime::fromString(boundary.mid(bar + 1), QStringLiteral("HH:mm"));
    return day * kMinutesPerDay + time.hour() * 60 + time.minute();
}

// The half-open spans of one expression's windows in the weekly cycle, in minutes since
// Monday 00:00; a span that wraps past Sunday midnight is split in two.
QList<std::pair<int, int>> weeklySpans(const PeriodExpression& period) {
    QList<std::pair<int, int>> spans;
    const int cycle = period.kind == TimeRangeMode::daily ? kMinutesPerDay : kMinutesPerWeek;
    const int start = minuteOfWeek(*period.start);
    int end = minuteOfWeek(*period.end);
    // An end at or before the start lies in the next cycle: daily 22:00 to 06:00 is 1320 to 360,
    // and the end becomes 1800. Equal ends cover a full cycle.
    if (end <= start) end += cycle;
    const int repeats = period.kind == TimeRangeMode::daily ? 7 : 1;
    for (int k = 0; k < repeats; ++k) {
        const int s = start + k * kMinutesPerDay;
        const int e = end + k * kMinutesPerDay;
        // For the same window on Sunday, k is 6 and the span 9960 to 10440. The week has 10080
        // minutes, so it becomes 9960 to 10080 and 0 to 360.
        if (e <= kMinutesPerWeek) {
            spans.append({s, e});
        } else {
            if (s < kMinutesPerWeek) spans.append({s, kMinutesPerWeek});
            spans.append({0, e - kMinutesPerWeek});
        }
    }
    return spans;
}
}  // namespace

QList<PriceBucket> PriceBucket::minus(const PriceBucket& w) const {
    // Ends are exclusive, so windows that merely touch cut nothing.
    if (ms(start) >= ms(w.end) || ms(end) <= ms(w.start)) return {*this};
    if (ms(start) >= ms(w.start) && ms(end) <= ms(w.end)) return {};
    // Cutting 3 to 5 out of 0 to 10 leaves 0 to 3 and 5 to 10; the pieces keep this bucket's
    // price.
    if (ms(start) < ms(w.start) && ms(end) > ms(w.end))
        return {PriceBucket{start, w.start, price}, PriceBucket{w.end, end, price}};
    if (ms(start) >= ms(w.start)) return {PriceBucket{w.end, end, price}};
    return {PriceBucket{start, w.start, price}};
}

// stepDays must be positive, or the loop would not reach `to`.
QList<QDateTime> referenceDays(const QDateTime& from, const QDateTime& to, int stepDays) {
    QList<QDateTime> days;
    const QDate firstDate = from.date();
    const QTime timeOfDay = from.time();
    QDateTime d = from;
    for (qint64 k = 1; ms(d) < ms(to); ++k) {
        days.append(d);
        // Calendar days at the same wall-clock time: a 23- or 25-hour day is neither skipped
        // nor visited twice.
        d = localDateTime(firstDate.addDays(k * stepDays), timeOfDay);
    }
    // The first day at or past `to` is included as well, since a window around it may have begun
    // before `to`.
    days.append(d);
    return days;
}

std::optional<QDateTime> windowStart(const PriceExpression& expression, const QDateTime& reference) {
    const auto period = timedPeriod(expression);
    return period ? period->currentPeriodStart(reference) : std::nullopt;
}

std::optional<QDateTime> windowEnd(const PriceExpression& expression, const QDateTime& reference) {
    const auto period = timedPeriod(expression);
    return period ? period->currentPeriodEnd(reference) : std::nullopt;
}

std::optional<PriceBucket> windowFor(const PriceExpression& expression, const QDateTime& from, const QDateTime& to,
                                     const QDateTime& reference) {
    if (!expression.price) return std::nullopt;
    const auto start = windowStart(expression, reference);
    const auto end = windowEnd(expression, reference);
    if (!start || !end) return std::nullopt;
    if (ms(*end) <= ms(from) || ms(*start) >= ms(to)) return std::nullopt;
    return PriceBucket{ms(*start) < ms(from) ? from : *start, ms(*end) > ms(to) ? to : *end, *expression.price};
}

// The windows come out in the order of the expressions, which buildPriceBuckets needs to let the
// last price win.
QList<PriceBucket> priceWindows(const QDateTime& from, const QList<PriceExpression>& expressions, const QDateTime& to) {
    if (expressions.isEmpty() || hasAllDayPrice(expressions)) return {};
    // One cycle before `from` too: its window may run into the report window.
    const QList<QDateTime> daily = referenceDays(localDateTime(from.date().addDays(-1), from.time()), to, 1);
    const QList<QDateTime> weekly = referenceDays(localDateTime(from.date().addDays(-7), from.time()), to, 7);
    QList<PriceBucket> windows;
    for (const PriceExpression& expression : expressions) {
        const PriceTimeMode mode = expression.timeMode();  // throws for hourly and unreadable texts
        for (const QDateTime& reference : mode == PriceTimeMode::daily ? daily : weekly)
            if (auto window = windowFor(expression, from, to, reference)) windows.append(*window);
    }
    return windows;
}

QList<PriceBucket> buildPriceBuckets(const QDateTime& from, const QList<PriceExpression>& expressions,
                                     const QDateTime& to, double defaultPrice) {
    QList<PriceBucket> list{PriceBucket{from, to, defaultPrice}};
    list.append(priceWindows(from, expressions, to));
    QList<PriceBucket> buckets;
    // Each entry is cut by all that follow it. With default 1 over 0 to 24, price 2 over 8 to 18
    // and price 3 over 12 to 20, the default keeps 0 to 8 and 20 to 24, price 2 keeps 8 to 12, and
    // price 3 stays whole. A window found twice survives only as its last copy.
    for (qsizetype j = 0; j < list.size(); ++j) {
        QList<PriceBucket> pieces{list[j]};
        for (qsizetype k = j + 1; k < list.size() && !pieces.isEmpty(); ++k) {
            QList<PriceBucket> next;
            for (const PriceBucket& piece : std::as_const(pieces)) next.append(piece.minus(list[k]));
            pieces = std::move(next);
        }
        buckets.append(pieces);
    }
    // The pieces were gathered by entry, not by time.
    std::stable_sort(buckets.begin(), buckets.end(),
                     [](const PriceBucket& a, const PriceBucket& b) { return ms(a.start) < ms(b.start); });
    return buckets;
}

bool pricesOverlap(const QList<PriceExpression>& expressions) {
    if (expressions.isEmpty() || hasAllDayPrice(expressions)) return false;
    QList<QList<std::pair<int, int>>> spans;
    for (const PriceExpression& expression : expressions) {
        expression.timeMode();  // throws for hourly and unreadable texts
        // The dereference relies on the lines above: all-day lists have returned and other
        // unusable texts have thrown, which leaves daily and weekly.
        spans.append(weeklySpans(*timedPeriod(expression)));
    }
    // Each pair of expressions is compared once. Spans 480 to 720 and 720 to 1080 do not overlap,
    // because 720 < 720 is false.
    for (qsizetype j = 0; j < spans.size(); ++j)
        for (qsizetype k = j + 1; k < spans.size(); ++k)
            for (const auto& a : spans[j])
                for (const auto& b : spans[k])
                    if (a.first < b.second && b.first < a.second) return true;
    return false;
}
