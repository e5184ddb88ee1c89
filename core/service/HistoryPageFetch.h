#pragma once
// Fetching one page of a paged history query, for the history operations (values and alarms):
// the kind's query is sent with the window's current bounds and its reply's text is read
// straight into records.

#include "core/service/ApiClient.h"
#include "core/service/ApiRequest.h"
#include "core/service/PagedList.h"

#include <QByteArray>
#include <QList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace historypage {

// The query with the window's current bounds.
inline std::unique_ptr<PagedQuery> withBounds(std::unique_ptr<PagedQuery> query, OrderType order,
                                              std::optional<qint64> from, std::optional<qint64> to, int limit) {
    query->order = order;
    query->from = from;
    query->to = to;
    query->limit = limit;
    return query;
}

// One page: the page is read within the call, so a page that cannot be read is logged as the
// call's failure.
template <typename Record>
QCoro::Task<QList<Record>> fetchTextPage(std::unique_ptr<PagedQuery> query, QList<Record> (*readPage)(const QByteArray&)) {
    QList<Record> records;
    query->setRawReader([&records, readPage](const QByteArray& text) { records = readPage(text); });
    std::unique_ptr<ApiRequest> request = std::move(query);
    co_await callMainService(std::move(request));
    co_return records;
}

// The page reader of a paged query kind. (Plain lambdas that hand over to a coroutine: lambda
// coroutines with captures are not safe with the compiler we build with.)
template <typename Record, typename MakeQuery>
backend::PageFetch<Record> textPageFetch(MakeQuery makeQuery, QList<Record> (*readPage)(const QByteArray&)) {
    return [makeQuery, readPage](OrderType order, std::optional<qint64> from, std::optional<qint64> to, int limit) {
        return fetchTextPage<Record>(withBounds(makeQuery(), order, from, to, limit), readPage);
    };
}

// One page of a value history, told to the lookahead before it is read (see _getList).
template <typename Record>
using LookaheadPageReader = QList<Record> (*)(const QByteArray&, const backend::PageLookahead<Record>&);

template <typename Record>
QCoro::Task<QList<Record>> fetchTextPageAhead(std::unique_ptr<PagedQuery> query, LookaheadPageReader<Record> readPage,
                                              backend::PageLookahead<Record> lookahead) {
    QList<Record> records;
    query->setRawReader([&records, readPage, lookahead = std::move(lookahead)](const QByteArray& text) {
        records = readPage(text, lookahead);
    });
    std::unique_ptr<ApiRequest> request = std::move(query);
    co_await callMainService(std::move(request));
    co_return records;
}

template <typename Record, typename MakeQuery>
backend::LookaheadPageFetch<Record> textPageFetchAhead(MakeQuery makeQuery, LookaheadPageReader<Record> readPage) {
    return [makeQuery, readPage](OrderType order, std::optional<qint64> from, std::optional<qint64> to, int limit,
                                 backend::PageLookahead<Record> lookahead) {
        return fetchTextPageAhead<Record>(withBounds(makeQuery(), order, from, to, limit), readPage, std::move(lookahead));
    };
}

}  // namespace historypage
