#pragma once
// Reading a whole time window through a paged query. Each page is asked with the window's
// current bounds; a full page moves the bound to the time of the last record kept (from in
// ascending order, to in descending order) and asks again. The record at the boundary comes
// again and is dropped by its key, as is any record seen before. Reading stops at a page shorter
// than the page size, or at a page that adds nothing new: a full page of records that all share
// one time would otherwise be asked for again and again. Records at that time beyond one page
// cannot be reached by moving the bound, so that stop leaves a warning in the log.
//
// Where the key itself holds the record's time (a value record's (deviceId, time)), the keys
// seen need not all be kept: records come in the order of the read, so a record past the
// latest time kept so far cannot have been seen, and only the keys at that time are held. A
// record that comes out of order makes the reader fall back to a set of every key kept, so the
// result is the same whatever order the service answers in.

#include "core/app/Log.h"
#include "core/model/Enums.h"

#include <QList>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <type_traits>

namespace backend {

template <typename Record>
using PageFetch =
    std::function<QCoro::Task<QList<Record>>(OrderType order, std::optional<qint64> from, std::optional<qint64> to, int limit)>;

// A page as read: the records kept, and how many records the service sent. A reader that
// leaves out a record it cannot read still counts it, so a full page moves the window on.
template <typename Record>
struct ReadPage {
    QList<Record> records;
    qsizetype received = 0;
};
template <typename Record>
using CountedPageFetch =
    std::function<QCoro::Task<ReadPage<Record>>(OrderType order, std::optional<qint64> from, std::optional<qint64> to, int limit)>;

namespace detail {
// The keys kept so far. With an order (the time a key holds, read ascending or descending),
// only the keys at the latest time are held until a key comes out of order; then, and without
// an order, every key is.
template <typename Key>
class SeenKeys {
public:
    // ascending: whether later records have greater times; ordered: whether keys carry a time.
    SeenKeys(bool ordered, bool ascending) : m_ordered(ordered), m_ascending(ascending) {}

    // Whether key is new, noting it as seen. time is the key's time (unused without an order);
    // the keys of the records kept are read once if the order breaks.
    template <typename Record, typename KeyOf>
    bool insert(Key key, qint64 time, const QList<Record>& kept, const KeyOf& keyOf) {
        if (m_ordered) {
            if (!m_started || (m_ascending ? time > m_edge : time < m_edge)) {
                m_started = true;
                m_edge = time;
                m_edgeKeys.clear();
                if (!m_edgeSet.isEmpty()) m_edgeSet.clear();
                m_edgeKeys.push_back(std::move(key));
                return true;
            }
            if (time == m_edge) return insertAtEdge(std::move(key));
            m_ordered = false;
            m_all.reserve(kept.size());
            for (const Record& r : kept) m_all.insert(keyOf(r));
        }
        if (m_all.contains(key)) return false;
        m_all.insert(std::move(key));
        return true;
    }

private:
    // Few records share a time: a short list is searched; many (a page at one time) go to a set.
    static constexpr qsizetype kShortList = 16;
    bool insertAtEdge(Key key) {
        if (!m_edgeSet.isEmpty()) {
            if (m_edgeSet.contains(key)) return false;
            m_edgeSet.insert(std::move(key));
            return true;
        }
        if (m_edgeKeys.contains(key)) return false;
        m_edgeKeys.push_back(std::move(key));
        if (m_edgeKeys.size() > kShortList) {
            for (Key& k : m_edgeKeys) m_edgeSet.insert(std::move(k));
            m_edgeKeys.clear();
        }
        return true;
    }

    bool m_ordered;
    bool m_ascending;
    bool m_started = false;
    qint64 m_edge = 0;
    QList<Key> m_edgeKeys;
    QSet<Key> m_edgeSet;
    QSet<Key> m_all;
};

struct NoTimeOfKey {};

template <typename Record>
ReadPage<Record> asReadPage(QList<Record> page) {
    const qsizetype received = page.size();
    return {std::move(page), received};
}
template <typename Record>
ReadPage<Record> asReadPage(ReadPage<Record> page) { return page; }

template <typename Record, typename Fetch, typename KeyOf, typename TimeOf, typename TimeOfKey>
QCoro::Task<QList<Record>> getList(std::optional<qint64> from, std::optional<qint64> to, int limitPerQuery, OrderType order,
                                   Fetch fetch, KeyOf keyOf, TimeOf timeOf, TimeOfKey timeOfKey) {
    using Key = std::decay_t<std::invoke_result_t<KeyOf, const Record&>>;
    constexpr bool ordered = !std::is_same_v<TimeOfKey, NoTimeOfKey>;
    QList<Record> result;
    SeenKeys<Key> seen(ordered, order == OrderType::asc);
    while (true) {
        auto fetched = co_await fetch(order, from, to, limitPerQuery);
        ReadPage<Record> page = asReadPage<Record>(std::move(fetched));
        const qsizetype before = result.size();
        for (Record& record : page.records) {
            Key key = keyOf(record);
            qint64 time = 0;
            if constexpr (ordered) time = timeOfKey(key);
            if (!seen.insert(std::move(key), time, result, keyOf)) continue;
            result.push_back(std::move(record));
        }
        if (page.received < limitPerQuery) co_return result;
        if (result.size() == before) {
            writeLog(QStringLiteral("Paged read stopped at %1: a full page of %2 records added nothing new; records "
                                    "sharing that time beyond one page cannot be fetched")
                         .arg(page.records.isEmpty() ? QStringLiteral("-") : QString::number(timeOf(page.records.back())))
                         .arg(limitPerQuery));
            co_return result;
        }
        const qint64 last = timeOf(result.back());
        if (order == OrderType::asc) {
            from = last;
        } else {
            to = last;
        }
    }
}
}  // namespace detail

// keyOf(record) → identity (any hashable value: a QString, or a pair of integers, which is far
// cheaper to build and hash); timeOf(record) → epoch milliseconds used to move the window.
// timeOfKey(key), where given, is the time a key holds, in the unit and order the service sorts
// by: only the keys at the latest time are then held (see above).
template <typename Record, typename KeyOf, typename TimeOf, typename TimeOfKey = detail::NoTimeOfKey>
QCoro::Task<QList<Record>> _getList(std::optional<qint64> from, std::optional<qint64> to, int limitPerQuery,
                                          OrderType order, PageFetch<Record> fetch, KeyOf keyOf, TimeOf timeOf,
                                          TimeOfKey timeOfKey = {}) {
    return detail::getList<Record>(from, to, limitPerQuery, order, std::move(fetch), std::move(keyOf), std::move(timeOf),
                                   std::move(timeOfKey));
}
template <typename Record, typename KeyOf, typename TimeOf, typename TimeOfKey = detail::NoTimeOfKey>
QCoro::Task<QList<Record>> _getList(std::optional<qint64> from, std::optional<qint64> to, int limitPerQuery,
                                          OrderType order, CountedPageFetch<Record> fetch, KeyOf keyOf, TimeOf timeOf,
                                          TimeOfKey timeOfKey = {}) {
    return detail::getList<Record>(from, to, limitPerQuery, order, std::move(fetch), std::move(keyOf), std::move(timeOf),
                                   std::move(timeOfKey));
}

}  // namespace backend
