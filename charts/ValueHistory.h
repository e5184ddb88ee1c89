#pragma once
// The in-memory value history of one plotted parameter: the cached records, oldest first, and
// the merge that adds a newly fetched tail to them.

#include "charts/ChartPoints.h"
#include "core/model/ValueRecords.h"

#include <QList>

#include <algorithm>
#include <optional>

// Epoch milliseconds of a record: its time for a live record, the start of its step for an
// aggregated one (throws std::invalid_argument for a time key that does not unpack).
inline qint64 valueRecordMillis(const LiveValueRecord& record) { return record.time; }
inline qint64 valueRecordMillis(const AggregatedValueRecord& record) { return record.epochMillis(); }
// A chart point stands for its record.
inline qint64 valueRecordMillis(const ChartPoint& point) { return point.rawTime; }

// The cached records older than the first fetched one, then the fetched ones, all inside
// [minTime, maxTime] (each bound when present). The fetched records replace every cached record
// at or after the first fetched time, so a step fetched again never appears twice. With
// maxSize, at most that many records are kept, the newest ones.
//
// `existed` is the cache, in ascending time order: the window is found by binary search and
// spliced in place, so a cache handed over unshared (moved in) costs only what changes, not
// its length. Fetched records handed over unshared are moved, not copied: a copy of a record
// touches its values' shared block, a cache miss each on a cache of millions.
template <typename Record>
QList<Record> mergeValueHistory(QList<Record> existed, QList<Record> list, std::optional<qint64> minTime,
                                std::optional<qint64> maxTime, std::optional<qsizetype> maxSize) {
    const auto inside = [&](qint64 t) { return (!minTime || *minTime <= t) && (!maxTime || t <= *maxTime); };

    QList<Record> kept;
    if (std::all_of(list.cbegin(), list.cend(), [&](const Record& r) { return inside(valueRecordMillis(r)); })) {
        kept = std::move(list);
    } else {
        kept.reserve(list.size());
        for (const Record& record : std::as_const(list))
            if (inside(valueRecordMillis(record))) kept.append(record);
    }
    const qsizetype take = maxSize ? std::min(kept.size(), std::max<qsizetype>(*maxSize, 0)) : kept.size();
    if (take < kept.size()) kept.remove(0, kept.size() - take);

    const qsizetype room = maxSize ? *maxSize - take : existed.size();
    if (room <= 0) return kept;
    const bool hasFirst = !kept.isEmpty();
    const qint64 first = hasFirst ? valueRecordMillis(kept.first()) : 0;

    // [lo, hi): the cached records inside the window and older than the first fetched one.
    const auto hiIt = std::partition_point(existed.cbegin(), existed.cend(), [&](const Record& r) {
        const qint64 t = valueRecordMillis(r);
        return (!maxTime || t <= *maxTime) && (!hasFirst || t < first);
    });
    const auto loIt = std::partition_point(existed.cbegin(), hiIt, [&](const Record& r) {
        return minTime && valueRecordMillis(r) < *minTime;
    });
    const qsizetype hi = hiIt - existed.cbegin();
    const qsizetype lo = std::max(loIt - existed.cbegin(), hi - room);

    existed.remove(hi, existed.size() - hi);
    existed.remove(0, lo);
    existed.append(std::move(kept));
    return existed;
}
