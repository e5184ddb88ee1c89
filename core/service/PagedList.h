#pragma once
// Reading a whole time window through a paged query. Each page is asked with the window's
// current bounds; a full page moves the bound to the time of the last record kept (from in
// ascending order, to in descending order) and asks again. The record at the boundary comes
// again and is dropped by its key, as is any record seen before. Reading stops at a page shorter
// than the page size, or at a page that adds nothing new: a full page of records that all share
// one time would otherwise be asked for again and again. Records at that time beyond one page
// cannot be reached by moving the bound, so that stop leaves a warning in the log.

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
template <typename Record>
ReadPage<Record> asReadPage(QList<Record> page) {
    const qsizetype received = page.size();
    return {std::move(page), received};
}
template <typename Record>
ReadPage<Record> asReadPage(ReadPage<Record> page) { return page; }

template <typename Record, typename Fetch, typename KeyOf, typename TimeOf>
QCoro::Task<QList<Record>> getList(std::optional<qint64> from, std::optional<qint64> to, int limitPerQuery, OrderType order,
                                   Fetch fetch, KeyOf keyOf, TimeOf timeOf) {
    using Key = std::decay_t<std::invoke_result_t<KeyOf, const Record&>>;
    QList<Record> result;
    QSet<Key> seen;
    while (true) {
        auto fetched = co_await fetch(order, from, to, limitPerQuery);
        ReadPage<Record> page = asReadPage<Record>(std::move(fetched));
        const qsizetype before = result.size();
        for (Record& record : page.records) {
            Key key = keyOf(record);
            if (seen.contains(key)) continue;
            seen.insert(std::move(key));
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
template <typename Record, typename KeyOf, typename TimeOf>
QCoro::Task<QList<Record>> _getList(std::optional<qint64> from, std::optional<qint64> to, int limitPerQuery,
                                          OrderType order, PageFetch<Record> fetch, KeyOf keyOf, TimeOf timeOf) {
    return detail::getList<Record>(from, to, limitPerQuery, order, std::move(fetch), std::move(keyOf), std::move(timeOf));
}
template <typename Record, typename KeyOf, typename TimeOf>
QCoro::Task<QList<Record>> _getList(std::optional<qint64> from, std::optional<qint64> to, int limitPerQuery,
                                          OrderType order, CountedPageFetch<Record> fetch, KeyOf keyOf, TimeOf timeOf) {
    return detail::getList<Record>(from, to, limitPerQuery, order, std::move(fetch), std::move(keyOf), std::move(timeOf));
}

}  // namespace backend
