#pragma once
// The in-memory value history of one plotted parameter: the cached records, oldest first, and
// the merge that adds a newly fetched tail to them.

#include "core/model/ValueRecords.h"

#include <QList>

#include <optional>
#include <vector>

// Epoch milliseconds of a record: its time for a live record, the start of its step for an
// aggregated one (throws std::invalid_argument for a time key that does not unpack).
inline qint64 valueRecordMillis(const LiveValueRecord& record) { return record.time; }
inline qint64 valueRecordMillis(const AggregatedValueRecord& record) { return record.epochMillis(); }

// The cached records older than the first fetched one, then the fetched ones, all inside
// [minTime, maxTime] (each bound when present), in one pass. The fetched records replace every
// cached record at or after the first fetched time, so a step fetched again never appears
// twice. With maxSize, at most that many records are kept, the newest ones.
template <typename Record>
QList<Record> mergeValueHistory(const QList<Record>& existed, const QList<Record>& list, std::optional<qint64> minTime,
                                std::optional<qint64> maxTime, std::optional<qsizetype> maxSize) {
    const auto inside = [&](qint64 t) { return (!minTime || *minTime <= t) && (!maxTime || t <= *maxTime); };

    std::vector<qsizetype> kept;  // indexes into list
    kept.reserve(size_t(list.size()));
    qint64 first = 0;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (inside(valueRecordMillis(list[i]))) kept.push_back(i);
    qsizetype take = qsizetype(kept.size());
    if (maxSize) take = std::min(take, *maxSize);
    const qsizetype keptFrom = qsizetype(kept.size()) - take;
    if (take > 0) first = valueRecordMillis(list[kept[size_t(keptFrom)]]);

    const qsizetype room = maxSize ? *maxSize - take : existed.size();
    // The cached records to keep, found walking back from the newest (indexes, newest first).
    std::vector<qsizetype> older;
    if (room > 0) {
        older.reserve(size_t(std::min(room, existed.size())));
        for (qsizetype i = existed.size() - 1; i >= 0 && qsizetype(older.size()) < room; --i) {
            const qint64 t = valueRecordMillis(existed[i]);
            if (!inside(t) || (take > 0 && t >= first)) continue;
            older.push_back(i);
        }
    }

    QList<Record> result;
    result.reserve(qsizetype(older.size()) + take);
    for (auto it = older.rbegin(); it != older.rend(); ++it) result.append(existed[*it]);
    for (qsizetype k = keptFrom; k < qsizetype(kept.size()); ++k) result.append(list[kept[size_t(k)]]);
    return result;
}
