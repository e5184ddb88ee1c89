#include "core/service/PagedList.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestRegistry.h"

#include <qcoro/qcorotimer.h>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
struct Row {
    qint64 time;
    QString key;
};

// A service holding rows, answering pages the way the real one does: rows inside [from, to],
// sorted by time in the asked order, at most limit of them. Refuses to answer more than 50
// pages so that a reader that never stops fails instead of hanging.
struct FakeService {
    QList<Row> rows;
    struct Call {
        OrderType order;
        std::optional<qint64> from, to;
    };
    std::vector<Call> calls;

    backend::PageFetch<Row> fetch() {
        return [this](OrderType order, std::optional<qint64> from, std::optional<qint64> to,
                      int limit) -> QCoro::Task<QList<Row>> {
            calls.push_back({order, from, to});
            if (calls.size() > 50) throw std::runtime_error("too many pages");
            QList<Row> inside;
            for (const Row& row : rows) {
                if ((!from || row.time >= *from) && (!to || row.time <= *to)) inside.push_back(row);
            }
            std::stable_sort(inside.begin(), inside.end(), [order](const Row& a, const Row& b) {
                return order == OrderType::asc ? a.time < b.time : a.time > b.time;
            });
            if (inside.size() > limit) inside.resize(limit);
            co_return inside;
        };
    }

    QList<Row> read(OrderType order, int limit, std::optional<qint64> from = {}, std::optional<qint64> to = {}) {
        return testsupport::awaitTask(backend::_getList<Row>(
            from, to, limit, order, fetch(), [](const Row& r) { return r.key; }, [](const Row& r) { return r.time; }));
    }
};

// The same service answering after a turn of the event loop, as a network reply does, and telling
// the lookahead of a full page before it reads the page. What it does is logged in order:
// "ask <n> from <from>" when a page is asked, "read <n>" when page n has been read. A page whose
// bounds are in failAt fails after its lookahead.
struct AheadService {
    FakeService rows;
    QStringList events;
    std::vector<std::optional<qint64>> failAt;
    int asked = 0;

    static QCoro::Task<QList<Row>> answer(AheadService* self, OrderType order, std::optional<qint64> from,
                                          std::optional<qint64> to, int limit, backend::PageLookahead<Row> lookahead) {
        const int n = ++self->asked;
        self->events << QStringLiteral("ask %1 from %2").arg(n).arg(from ? QString::number(*from) : QStringLiteral("-"));
        const backend::PageFetch<Row> fetch = self->rows.fetch();
        const QList<Row> page = co_await fetch(order, from, to, limit);
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        if (!page.isEmpty()) lookahead(page.size(), page.last());
        if (std::find(self->failAt.cbegin(), self->failAt.cend(), from) != self->failAt.cend())
            throw std::runtime_error("page failed");
        self->events << QStringLiteral("read %1").arg(n);
        co_return page;
    }
    backend::LookaheadPageFetch<Row> fetch() {
        return [this](OrderType order, std::optional<qint64> from, std::optional<qint64> to, int limit,
                      backend::PageLookahead<Row> lookahead) { return answer(this, order, from, to, limit, std::move(lookahead)); };
    }
    QList<Row> read(OrderType order, int limit) {
        return testsupport::awaitTask(backend::_getList<Row>(
            std::nullopt, std::nullopt, limit, order, fetch(), [](const Row& r) { return r.key; },
            [](const Row& r) { return r.time; }));
    }
};

QStringList keysOf(const QList<Row>& rows) {
    QStringList keys;
    for (const Row& r : rows) keys << r.key + u'@' + QString::number(r.time);
    return keys;
}

QStringList boundsOf(const FakeService& service) {
    QStringList bounds;
    for (const FakeService::Call& c : service.calls)
        bounds << (c.from ? QString::number(*c.from) : QStringLiteral("-")) + u'/' + (c.to ? QString::number(*c.to) : QStringLiteral("-"));
    return bounds;
}

QString logText(const QString& folder) {
    QString text;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
    }
    return text;
}

QList<Row> series(int count, qint64 start, qint64 step, const QString& prefix = QStringLiteral("k")) {
    QList<Row> rows;
    for (int i = 0; i < count; ++i) rows.push_back({start + i * step, prefix + QString::number(i)});
    return rows;
}
}  // namespace

class PagedListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsWholeWindow_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("pages");
        QTest::newRow("shorter than a page") << 7 << 10 << 1;
        QTest::newRow("exactly one page") << 10 << 10 << 2;  // the second page repeats the last record only
        QTest::newRow("several pages") << 25 << 10 << 3;
        QTest::newRow("empty") << 0 << 10 << 1;
    }
    void readsWholeWindow() {
        QFETCH(int, count);
        QFETCH(int, limit);
        QFETCH(int, pages);
        for (const OrderType order : {OrderType::asc, OrderType::desc}) {
            FakeService service;
            service.rows = series(count, 1000, 10);
            const QList<Row> result = service.read(order, limit);
            QCOMPARE(int(result.size()), count);
            QCOMPARE(int(service.calls.size()), pages);
            for (qsizetype i = 1; i < result.size(); ++i) {
                QVERIFY(order == OrderType::asc ? result[i - 1].time < result[i].time : result[i - 1].time > result[i].time);
            }
        }
    }

    void movesTheBoundOfItsOrder() {
        FakeService service;
        service.rows = series(25, 1000, 10);
        service.read(OrderType::asc, 10, 500, 5000);
        QCOMPARE(service.calls.size(), size_t(3));
        QCOMPARE(service.calls[1].from, std::optional<qint64>(1090));  // time of the 10th record
        QCOMPARE(service.calls[1].to, std::optional<qint64>(5000));
        QCOMPARE(service.calls[2].from, std::optional<qint64>(1180));

        FakeService backwards;
        backwards.rows = series(25, 1000, 10);
        backwards.read(OrderType::desc, 10, 500, 5000);
        QCOMPARE(backwards.calls[1].to, std::optional<qint64>(1150));  // 25th, 24th, ... 16th record
        QCOMPARE(backwards.calls[1].from, std::optional<qint64>(500));
    }

    // A full page whose records share one time never moves the window: the reader must stop
    // once a page brings nothing new, instead of asking for that page for ever.
    void stopsWhenAPageAddsNothing_data() {
        QTest::addColumn<bool>("distinctKeys");
        QTest::addColumn<int>("expected");
        QTest::newRow("one key") << false << 1;        // value records of one device at one time
        QTest::newRow("distinct keys") << true << 10;  // alarms raised at one time
    }
    void stopsWhenAPageAddsNothing() {
        QFETCH(bool, distinctKeys);
        QFETCH(int, expected);
        QTemporaryDir logs;
        initLogger(logs.path());
        FakeService service;
        for (int i = 0; i < 30; ++i) service.rows.push_back({5000, distinctKeys ? QString::number(i) : QStringLiteral("same")});
        const QList<Row> result = service.read(OrderType::asc, 10);
        QCOMPARE(int(result.size()), expected);
        QCOMPARE(int(service.calls.size()), 2);
        // Nothing is dropped silently: the stop is in the log.
        QVERIFY(logText(logs.path()).contains(QStringLiteral("Paged read stopped at 5000: a full page of 10 records added nothing new")));
        resetLoggerForTests();
    }

    void aCompleteReadLeavesNoWarning() {
        QTemporaryDir logs;
        initLogger(logs.path());
        FakeService service;
        service.rows = series(25, 1000, 10);
        QCOMPARE(int(service.read(OrderType::asc, 10).size()), 25);
        QVERIFY(!logText(logs.path()).contains(QStringLiteral("Paged read stopped")));
        resetLoggerForTests();
    }

    void keepsFirstOccurrenceOfAKey() {
        FakeService service;
        service.rows = {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}, {3, QStringLiteral("a")}, {4, QStringLiteral("c")}};
        const QList<Row> result = service.read(OrderType::asc, 10);
        QCOMPARE(int(result.size()), 3);
        QCOMPARE(result[0].time, qint64(1));
        QCOMPARE(result[2].key, QStringLiteral("c"));
    }

    // Keys that hold their time: only the keys at the latest time are held while the pages come
    // in order. A service that answers out of order (a record repeated from an earlier page, or
    // one older than the bound) must leave the same result as the set of every key.
    void keysHoldingTheirTimeDropTheSameRecords_data() {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<int>("limit");
        QList<Row> several = series(45, 1000, 10);
        QTest::newRow("in order") << several << true << 10;
        QList<Row> sameTimes;
        for (int i = 0; i < 40; ++i) sameTimes.push_back({1000 + (i / 3) * 10, QString::number(i % 3)});
        QTest::newRow("three records a time across page ends") << sameTimes << true << 10;
        QList<Row> crowd;  // more records at one time than the short list holds
        for (int i = 0; i < 9; ++i) crowd.push_back({1000, QString::number(i)});
        for (int i = 0; i < 30; ++i) crowd.push_back({2000, QString::number(i)});
        crowd.push_back({3000, QStringLiteral("0")});
        QTest::newRow("a crowd at one time") << crowd << true << 25;
        QList<Row> shuffled = several;
        std::swap(shuffled[3], shuffled[30]);
        shuffled.insert(20, shuffled[5]);  // a repeat of an earlier record
        QTest::newRow("out of order with a repeat") << shuffled << false << 10;
    }
    void keysHoldingTheirTimeDropTheSameRecords() {
        QFETCH(QList<Row>, rows);
        QFETCH(bool, sorted);
        QFETCH(int, limit);
        using Key = std::pair<qint64, QString>;
        for (const OrderType order : {OrderType::asc, OrderType::desc}) {
            // Answers pages of the rows as they stand (sorted by the read's order when sorted),
            // from the bound on.
            const auto fetchOf = [&rows, sorted](std::vector<int>& calls) -> backend::PageFetch<Row> {
                return [&rows, sorted, &calls](OrderType order, std::optional<qint64> from, std::optional<qint64> to,
                                               int limit) -> QCoro::Task<QList<Row>> {
                    calls.push_back(0);
                    if (calls.size() > 50) throw std::runtime_error("too many pages");
                    QList<Row> all = rows;
                    if (sorted)
                        std::stable_sort(all.begin(), all.end(), [order](const Row& a, const Row& b) {
                            return order == OrderType::asc ? a.time < b.time : a.time > b.time;
                        });
                    else if (order == OrderType::desc)
                        std::reverse(all.begin(), all.end());
                    QList<Row> page;
                    for (const Row& row : all) {
                        const bool inside = order == OrderType::asc ? (!from || row.time >= *from) : (!to || row.time <= *to);
                        if (inside && page.size() < limit) page.push_back(row);
                    }
                    co_return page;
                };
            };
            const auto keyOf = [](const Row& r) { return Key(r.time, r.key); };
            const auto timeOf = [](const Row& r) { return r.time; };
            std::vector<int> plainCalls, orderedCalls;
            const QList<Row> plain = testsupport::awaitTask(
                backend::_getList<Row>(std::nullopt, std::nullopt, limit, order, fetchOf(plainCalls), keyOf, timeOf));
            const QList<Row> ordered = testsupport::awaitTask(backend::_getList<Row>(
                std::nullopt, std::nullopt, limit, order, fetchOf(orderedCalls), keyOf, timeOf, [](const Key& k) { return k.first; }));
            QCOMPARE(orderedCalls.size(), plainCalls.size());
            QCOMPARE(ordered.size(), plain.size());
            QSet<Key> distinct;
            for (qsizetype i = 0; i < plain.size(); ++i) {
                QCOMPARE(ordered[i].time, plain[i].time);
                QCOMPARE(ordered[i].key, plain[i].key);
                distinct.insert(keyOf(ordered[i]));
            }
            QCOMPARE(distinct.size(), ordered.size());
        }
    }

    // A reader that leaves out records it cannot read still counts them: a full page with one
    // left out moves the window on instead of ending the read.
    void leftOutRecordsStillFillAPage() {
        FakeService service;
        service.rows = series(25, 1000, 10);
        backend::PageFetch<Row> all = service.fetch();
        backend::CountedPageFetch<Row> fetch = [&all](OrderType order, std::optional<qint64> from,
                                                      std::optional<qint64> to, int limit) -> QCoro::Task<backend::ReadPage<Row>> {
            QList<Row> page = co_await all(order, from, to, limit);
            backend::ReadPage<Row> read;
            read.received = page.size();
            for (const Row& row : page)
                if (!row.key.endsWith(u'3')) read.records.push_back(row);
            co_return read;
        };
        const QList<Row> result = testsupport::awaitTask(backend::_getList<Row>(
            std::nullopt, std::nullopt, 10, OrderType::asc, fetch, [](const Row& r) { return r.key; },
            [](const Row& r) { return r.time; }));
        QCOMPARE(int(result.size()), 22);
        QCOMPARE(result.last().key, QStringLiteral("k24"));
    }

    // A full page asks for the next one before it is read, with the bounds the reading then
    // takes: the same pages are asked as one at a time, and the result is the same.
    void fullPagesAskTheNextBeforeTheyAreRead_data() {
        QTest::addColumn<int>("order");
        QTest::newRow("ascending") << int(OrderType::asc);
        QTest::newRow("descending") << int(OrderType::desc);
    }
    void fullPagesAskTheNextBeforeTheyAreRead() {
        QFETCH(int, order);
        FakeService plain;
        plain.rows = series(25, 1000, 10);
        AheadService ahead;
        ahead.rows.rows = plain.rows;
        const QList<Row> expected = plain.read(OrderType(order), 10);
        const QList<Row> result = ahead.read(OrderType(order), 10);
        QCOMPARE(keysOf(result), keysOf(expected));
        QCOMPARE(boundsOf(ahead.rows), boundsOf(plain));
        QCOMPARE(ahead.asked, 3);
        // Page 2 is asked before page 1 is read, page 3 before page 2 is read.
        QCOMPARE(ahead.events.size(), 6);
        QVERIFY(ahead.events.indexOf(QRegularExpression(QStringLiteral("^ask 2 "))) < ahead.events.indexOf(QStringLiteral("read 1")));
        QVERIFY(ahead.events.indexOf(QRegularExpression(QStringLiteral("^ask 3 "))) < ahead.events.indexOf(QStringLiteral("read 2")));
    }

    // A page whose last record repeats an earlier one at another time: the record kept last
    // bounds the next page, so the page asked ahead with the repeat's time is left unread.
    void pageAskedAheadWithOtherBoundsIsLeftUnread() {
        FakeService plain;
        plain.rows = {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}, {3, QStringLiteral("c")}, {4, QStringLiteral("a")},
                      {5, QStringLiteral("d")}, {6, QStringLiteral("e")}};
        AheadService ahead;
        ahead.rows.rows = plain.rows;
        const QList<Row> expected = plain.read(OrderType::asc, 4);
        const QList<Row> result = ahead.read(OrderType::asc, 4);
        QCOMPARE(keysOf(result), keysOf(expected));
        QCOMPARE(keysOf(result), QStringList({QStringLiteral("a@1"), QStringLiteral("b@2"), QStringLiteral("c@3"), QStringLiteral("d@5"),
                                              QStringLiteral("e@6")}));
        QCOMPARE(boundsOf(plain), QStringList({QStringLiteral("-/-"), QStringLiteral("3/-"), QStringLiteral("6/-")}));
        // Asked ahead from 4 (the repeat's time), then the right page from 3, which asks the
        // last one ahead.
        QCOMPARE(boundsOf(ahead.rows),
                 QStringList({QStringLiteral("-/-"), QStringLiteral("4/-"), QStringLiteral("3/-"), QStringLiteral("6/-")}));
        QTest::qWait(20);  // the page asked ahead ends by itself, unread
        QCOMPARE(ahead.asked, 4);
    }

    // A page that fails while the next one is already asked: the read fails, and the page asked
    // ahead ends unread without asking further.
    void failureWithAPageAskedAhead() {
        AheadService ahead;
        ahead.rows.rows = series(35, 1000, 10);
        ahead.failAt = {std::optional<qint64>(1090)};
        auto read = backend::_getList<Row>(std::nullopt, std::nullopt, 10, OrderType::asc, ahead.fetch(),
                                           [](const Row& r) { return r.key; }, [](const Row& r) { return r.time; });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::awaitTask(std::move(read)));
        QTest::qWait(30);
        QCOMPARE(ahead.asked, 3);  // page 3 was asked ahead by page 2 before page 2 failed; nothing after it
        QVERIFY(ahead.events.contains(QStringLiteral("read 3")));
    }

    void failureEndsTheRead() {
        int calls = 0;
        backend::PageFetch<Row> fetch = [&calls](OrderType, std::optional<qint64>, std::optional<qint64>,
                                                 int limit) -> QCoro::Task<QList<Row>> {
            if (++calls == 2) throw std::runtime_error("page 2 failed");
            co_return series(limit, calls * 100, 1, QString::number(calls));
        };
        auto read = backend::_getList<Row>(
            std::nullopt, std::nullopt, 5, OrderType::asc, fetch, [](const Row& r) { return r.key; },
            [](const Row& r) { return r.time; });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::awaitTask(std::move(read)));
        QCOMPARE(calls, 2);
    }
};

KORVANA_TEST(PagedListTest)
#include "PagedListTest.moc"
