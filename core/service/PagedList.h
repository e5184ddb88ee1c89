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
//
// A fetch that looks ahead is told, before it reads a page, how many records the page holds and
// its last record. When the page is full, the next page's bounds are already known (the last
// record's time), so that page is asked for at once and travels while this one is read. The
// rule above still decides: the next page is asked with the time of the last record kept once
// this page is read, and a page asked ahead with other bounds (the last record repeated an
// earlier one at another time) is left unread and the right one is asked for.

#include "core/app/Log.h"
#include "core/model/Enums.h"

#include <QList>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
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

// Told, before a page's records are read, how many records the page holds and its last record.
template <typename Record>
using PageLookahead = std::function<void(qsizetype received, const Record& last)>;
template <typename Record>
using LookaheadPageFetch = std::function<QCoro::Task<QList<Record>>(OrderType order, std::optional<qint64> from,
                                                                    std::optional<qint64> to, int limit,
                                                                    PageLookahead<Record> lookahead)>;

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

// Pages asked one at a time.
template <typename Fetch>
class PlainPages {
public:
    explicit PlainPages(Fetch fetch) : m_fetch(std::move(fetch)) {}
    auto page(OrderType order, std::optional<qint64> from, std::optional<qint64> to, int limit) {
        return m_fetch(order, from, to, limit);
    }

private:
    Fetch m_fetch;
};

// Pages asked ahead: a full page asks for the next one, bounded by its last record's time,
// before it is read. Each page asked has a number; only the page being awaited may ask ahead,
// and only one page is ahead at a time.
template <typename Record, typename TimeOf>
class PagesAhead {
public:
    PagesAhead(LookaheadPageFetch<Record> fetch, TimeOf timeOf, OrderType order, std::optional<qint64> from,
               std::optional<qint64> to, int limit)
        : m_state(std::make_shared<State>()) {
        m_state->fetch = std::move(fetch);
        m_state->timeOf = std::move(timeOf);
        m_state->order = order;
        m_state->from = from;
        m_state->to = to;
        m_state->limit = limit;
    }
    // Leaves a page asked ahead and not taken to finish unread.
    ~PagesAhead() { m_state->ahead.reset(); }
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    QCoro::Task<QList<Record>> page(OrderType, std::optional<qint64> from, std::optional<qint64> to, int) {
        State& s = *m_state;
        if (s.ahead && s.ahead->from == from && s.ahead->to == to) {
            QCoro::Task<QList<Record>> reply = std::move(s.ahead->reply);
            s.awaited = s.ahead->number;
            s.ahead.reset();
            return reply;
        }
        s.ahead.reset();
        s.awaited = ++s.asked;
        return s.fetch(s.order, from, to, s.limit, lookaheadOf(m_state, s.awaited));
    }

private:
    struct Ahead {
        std::optional<qint64> from;
        std::optional<qint64> to;
        int number = 0;
        QCoro::Task<QList<Record>> reply;
    };
    struct State {
        LookaheadPageFetch<Record> fetch;
        TimeOf timeOf;
        OrderType order = OrderType::asc;
        std::optional<qint64> from;  // the bound that does not move
        std::optional<qint64> to;
        int limit = 0;
        int asked = 0;    // pages asked so far
        int awaited = 0;  // the number of the page being read
        std::optional<Ahead> ahead;
    };

    static PageLookahead<Record> lookaheadOf(const std::shared_ptr<State>& state, int number) {
        return [weak = std::weak_ptr<State>(state), number](qsizetype received, const Record& last) {
            const std::shared_ptr<State> s = weak.lock();
            if (!s || s->awaited != number || s->ahead || received < s->limit) return;
            std::optional<qint64> from = s->from;
            std::optional<qint64> to = s->to;
            try {
                (s->order == OrderType::asc ? from : to) = s->timeOf(last);
            } catch (...) {
                return;  // the page's own reading meets the failure
            }
            const int next = ++s->asked;
            s->ahead.emplace(Ahead{from, to, next, s->fetch(s->order, from, to, s->limit, lookaheadOf(s, next))});
        };
    }

    std::shared_ptr<State> m_state;
};

template <typename Record>
ReadPage<Record> asReadPage(QList<Record> page) {
    const qsizetype received = page.size();
    return {std::move(page), received};
}
template <typename Record>
ReadPage<Record> asReadPage(ReadPage<Record> page) { return page; }

template <typename Record, typename Pages, typename KeyOf, typename TimeOf, typename TimeOfKey>
QCoro::Task<QList<Record>> getList(std::optional<qint64> from, std::optional<qint64> to, int limitPerQuery, OrderType order,
                                   std::unique_ptr<Pages> pages, KeyOf keyOf, TimeOf timeOf, TimeOfKey timeOfKey) {
    using Key = std::decay_t<std::invoke_result_t<KeyOf, const Record&>>;
    constexpr bool ordered = !std::is_same_v<TimeOfKey, NoTimeOfKey>;
    QList<Record> result;
    SeenKeys<Key> seen(ordered, order == OrderType::asc);
    while (true) {
        auto fetched = co_await pages->page(order, from, to, limitPerQuery);
        ReadPage<Record> page = asReadPage<Record>(std::move(fetched));
        const qsizetype before = result.size();
        for (Record& record : page.records) {
            Key key = keyOf(record);
            qint64 time = 0;
            if constexpr (ordered) time = timeOfKey(key);
            if (!seen.insert(std::move(key), time, result, keyOf)) continue;
            result.push_back(std::move(record));
        }
        if (page.received < limitPerQuery) {
            // The list lives as long as what shows it: the room it grew into and did not fill
            // goes back.
            result.squeeze();
            co_return result;
        }
        if (result.size() == before) {
            writeLog(QStringLiteral("Paged read stopped at %1: a full page of %2 records added nothing new; records "
                                    "sharing that time beyond one page cannot be fetched")
                         .arg(page.records.isEmpty() ? QStringLiteral("-") : QString::number(timeOf(page.records.back())))
                         .arg(limitPerQuery));
            result.squeeze();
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
    return detail::getList<Record>(from, to, limitPerQuery, order,
                                   std::make_unique<detail::PlainPages<PageFetch<Record>>>(std::move(fetch)), std::move(keyOf),
                                   std::move(timeOf), std::move(timeOfKey));
}
template <typename Record, typename KeyOf, typename TimeOf, typename TimeOfKey = detail::NoTimeOfKey>
QCoro::Task<QList<Record>> _getList(std::optional<qint64> from, std::optional<qint64> to, int limitPerQuery,
                                          OrderType order, CountedPageFetch<Record> fetch, KeyOf keyOf, TimeOf timeOf,
                                          TimeOfKey timeOfKey = {}) {
    return detail::getList<Record>(from, to, limitPerQuery, order,
                                   std::make_unique<detail::PlainPages<CountedPageFetch<Record>>>(std::move(fetch)),
                                   std::move(keyOf), std::move(timeOf), std::move(timeOfKey));
}
template <typename Record, typename KeyOf, typename TimeOf, typename TimeOfKey = detail::NoTimeOfKey>
QCoro::Task<QList<Record>> _getList(std::optional<qint64> from, std::optional<qint64> to, int limitPerQuery,
                                          OrderType order, LookaheadPageFetch<Record> fetch, KeyOf keyOf, TimeOf timeOf,
                                          TimeOfKey timeOfKey = {}) {
    auto pages = std::make_unique<detail::PagesAhead<Record, TimeOf>>(std::move(fetch), timeOf, order, from, to, limitPerQuery);
    return detail::getList<Record>(from, to, limitPerQuery, order, std::move(pages), std::move(keyOf), std::move(timeOf),
                                   std::move(timeOfKey));
}

}  // namespace backend
