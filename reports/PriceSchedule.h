#pragma once
// The time-of-use schedule of a cost report: the default price over the whole report window,
// overridden by the daily and weekly windows of the price expressions, the later expression
// winning where windows overlap. A window that straddles the start or end of the report is
// clipped to it, so the hours inside the report keep their time-of-use price.
//
// Windows are placed with calendar days in local time: a daylight-saving day keeps the
// wall-clock boundaries of its windows (and is simply an hour shorter or longer).

#include "core/model/ReportRecords.h"

#include <QDateTime>
#include <QList>

#include <optional>

struct PriceBucket {
    QDateTime start;
    QDateTime end;
    double price = 0;

    // This bucket with the span of `other` taken out: zero, one or two pieces at this price.
    QList<PriceBucket> minus(const PriceBucket& other) const;
    bool operator==(const PriceBucket& o) const {
        return start.toMSecsSinceEpoch() == o.start.toMSecsSinceEpoch() &&
               end.toMSecsSinceEpoch() == o.end.toMSecsSinceEpoch() && price == o.price;
    }
};

// from, then every `stepDays` calendar days later at the same wall-clock time, up to and
// including the first date-time at or after `to`.
QList<QDateTime> referenceDays(const QDateTime& from, const QDateTime& to, int stepDays);

// The expression's window whose start lies on the reference's day (daily) or in its
// Monday-based week (weekly); none for "None" and for a text that does not parse.
std::optional<QDateTime> windowStart(const PriceExpression& expression, const QDateTime& reference);
std::optional<QDateTime> windowEnd(const PriceExpression& expression, const QDateTime& reference);

// The expression's window at the reference, clipped to [from, to]; none when it has no price,
// is "None", or lies wholly outside the report window.
std::optional<PriceBucket> windowFor(const PriceExpression& expression, const QDateTime& from, const QDateTime& to,
                                     const QDateTime& reference);

// Every window of the expressions inside [from, to], expression by expression in list order;
// empty when there are none or some expression is "None". Throws std::invalid_argument for an
// hourly or unreadable expression.
QList<PriceBucket> priceWindows(const QDateTime& from, const QList<PriceExpression>& expressions, const QDateTime& to);

// The buckets that cover [from, to] exactly, without overlap, sorted by start; each carries
// the price of the last expression covering it, else the default price.
QList<PriceBucket> buildPriceBuckets(const QDateTime& from, const QList<PriceExpression>& expressions,
                                     const QDateTime& to, double defaultPrice);

// True when windows of two different expressions overlap anywhere in the weekly cycle (touching
// windows do not); false when some expression is "None". Throws like priceWindows.
bool pricesOverlap(const QList<PriceExpression>& expressions);
