// Reading value histories and text from outside. Each figure is printed with its ratio to
// today's reader measured in the same run (the library's ordered parse of the whole page, the
// reply rendered back to text for the request log, the record readers, and a de-duplication
// keyed on a built text):
//   - from bytes in memory: value, aggregated, monitor and active alarm pages (records/s, MB/s);
//   - the time the UI thread is held by one page of 2000 and of 20000 records;
//   - over HTTP from a responder on its own thread that serves pre-rendered pages (so it is not
//     what is measured): 200,000 value records and 200,000 monitor records through the paged
//     reader (parse, build, de-duplicate, merge); the value history also against the floor of
//     this machine, measured in the same run: the same pages fetched from the same responder
//     over plain sockets, the next page asked as soon as a page is in, each page parsed with
//     the on-demand parser while the next one travels (printed); and what Qt's HTTP client,
//     which the client sends through, takes alone for the same pages (limit: the client at
//     90 % of it or better);
//   - outside text of about 1 MB in several shapes, read (or, lists nested 200 deep, refused)
//     by the bounded reader within 50 ms.
// The end-to-end figure against the Python peer is GetListBench's.

#include "core/service/ApiClient.h"
#include "core/app/Json.h"
#include "core/service/BackendOperations.h"
#include "core/service/HistoryPages.h"
#include "core/service/PagedList.h"
#include "core/service/RequestKinds.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ClientSetup.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QFloat16>
#include <QMutex>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrlQuery>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <simdjson.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

using testsupport::awaitTask;

namespace {
constexpr qint64 kStart = 1'700'000'000'000;
constexpr qint64 kStep = 1000;
constexpr int kRecords = 200'000;

QByteArray valueRecordText(qint64 index) {
    return "{\"time\":" + QByteArray::number(kStart + index * kStep) + ",\"deviceId\":1,\"data\":{\"kWh\":" +
           QByteArray::number(double(index % 100000) * 0.25 + 0.1, 'g', 17) + "}}";
}

QByteArray aggregatedRecordText(qint64 index) {
    const QByteArray v = QByteArray::number(double(index % 1000) + 0.5, 'g', 17);
    const QByteArray t = QByteArray::number(kStart + index * 3600000);
    const QByteArray point = "{\"time\":" + t + ",\"value\":" + v + "}";
    return "{\"time\":" + QByteArray::number(2023000000 + index) + ",\"deviceId\":1,\"mode\":\"hour\",\"data\":{\"kWh\":{" +
           "\"beginData\":" + point + ",\"endData\":" + point + ",\"minData\":" + point + ",\"maxData\":" + point +
           ",\"avg\":" + v + "}}}";
}

// Active alarms of the three kinds in turn, newest first.
QByteArray alarmRecordText(qint64 index) {
    const QByteArray time = QByteArray::number(kStart - index * kStep);
    switch (index % 3) {
    case 0:
        return "{\"id\":" + QByteArray::number(index) + ",\"time\":" + time + ",\"deviceId\":1,\"message\":\"Connection lost\"}";
    case 1:
        return "{\"configId\":\"rule-1\",\"id\":\"r" + QByteArray::number(index) + "\",\"time\":" + time +
               ",\"deviceId\":1,\"param\":\"V\",\"value\":" + QByteArray::number(230.5 + double(index % 7)) + "}";
    default:
        return "{\"configId\":\"rule-2\",\"id\":\"u" + QByteArray::number(index) + "\",\"deviceId\":1,\"param\":\"kWh\",\"to\":" + time +
               ",\"valueTo\":" + QByteArray::number(double(index) * 0.5) + ",\"from\":" + QByteArray::number(kStart - index * kStep - 3600000) +
               ",\"valueFrom\":1.5}";
    }
}

// Records [first, first + count) of a series as a page's text.
QByteArray pageText(qint64 first, qint64 count, QByteArray (*record)(qint64)) {
    QByteArray text = "[";
    for (qint64 i = first; i < first + count; ++i) {
        if (i > first) text += ',';
        text += record(i);
    }
    return text + ']';
}

// The pages a full read of n records in pages of size asks for: each page starts at the last
// record of the one before.
QList<QByteArray> readPages(int n, int size, QByteArray (*record)(qint64)) {
    QList<QByteArray> pages;
    for (qint64 first = 0;; first += size - 1) {
        pages << pageText(first, std::min<qint64>(size, n - first), record);
        if (first + size >= n) break;
    }
    return pages;
}

// Today's reader of one page: the library's parse into the ordered document, the reply
// rendered back for the request log, the record reader.
template <typename Record>
QList<Record> todaysPage(const QByteArray& text) {
    const Json list = Json::parse(text.begin(), text.end());
    const QString logged = jsonText(list);
    Q_UNUSED(logged);
    QList<Record> records;
    records.reserve(qsizetype(list.size()));
    for (const Json& j : list) records.push_back(Record::fromJson(j));
    return records;
}

template <typename Record>
qsizetype todaysMerge(const QList<QByteArray>& pages) {
    QSet<QString> seen;
    QList<Record> all;
    for (const QByteArray& page : pages) {
        for (Record& r : todaysPage<Record>(page)) {
            QString key = r.key();
            if (seen.contains(key)) continue;
            seen.insert(std::move(key));
            all.push_back(std::move(r));
        }
    }
    return all.size();
}

template <typename Record>
qsizetype directMerge(const QList<QByteArray>& pages, QList<Record> (*read)(const QByteArray&)) {
    QSet<std::pair<qint64, qint64>> seen;
    QList<Record> all;
    for (const QByteArray& page : pages) {
        for (Record& r : read(page)) {
            if (seen.contains({r.deviceId, r.time})) continue;
            seen.insert({r.deviceId, r.time});
            all.push_back(std::move(r));
        }
    }
    return all.size();
}

// Active alarm pages read by read(page) → alarms, merged on their text keys.
template <typename Read>
qsizetype alarmMerge(const QList<QByteArray>& pages, Read read) {
    QSet<QString> seen;
    QList<ActiveAlarm> all;
    for (const QByteArray& page : pages) {
        for (ActiveAlarm& alarm : read(page)) {
            QString key = activeAlarmKey(alarm);
            if (seen.contains(key)) continue;
            seen.insert(std::move(key));
            all.push_back(std::move(alarm));
        }
    }
    return all.size();
}

// Today's reader of an active alarm page.
QList<ActiveAlarm> todaysAlarmPage(const QByteArray& page) {
    const Json list = Json::parse(page.begin(), page.end());
    const QString logged = jsonText(list);
    Q_UNUSED(logged);
    QList<ActiveAlarm> alarms;
    for (const Json& j : list) alarms.push_back(activeAlarmFromJson(j));
    return alarms;
}

QList<ActiveAlarm> directAlarmPage(const QByteArray& page) { return readActiveAlarmPage(page).records; }

template <typename F>
qint64 bestOf(int runs, F run) {
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        run();
        best = std::min(best, clock.nsecsElapsed());
    }
    return best;
}

qint64 medianOf(int runs, const std::function<void()>& run) {
    std::vector<qint64> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        run();
        times.push_back(clock.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

qint64 bytesOf(const QList<QByteArray>& pages) {
    qint64 n = 0;
    for (const QByteArray& p : pages) n += p.size();
    return n;
}

// Serves value pages from its own thread: the page of `limit` records starting at `from`,
// rendered once and kept. Every connection gets one reply and is closed.
class PageResponder : public QObject {
public:
    PageResponder() {
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(this, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~PageResponder() override {
        QMetaObject::invokeMethod(this, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }

private:
    void listen() {
        m_server = new QTcpServer;
        m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    void serve(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
        m_buffers.remove(socket);
        const QUrl url(QString::fromLatin1(line.split(' ').value(1)));
        const QUrlQuery query(url);
        const qint64 from = query.queryItemValue(QStringLiteral("from")).toLongLong();
        const qint64 limit = query.queryItemValue(QStringLiteral("limit")).toLongLong();
        const qint64 first = (from - kStart) / kStep;
        const auto key = std::make_pair(first, limit);
        auto it = m_pages.find(key);
        if (it == m_pages.end())
            it = m_pages.emplace(key, pageText(first, std::max<qint64>(0, std::min<qint64>(limit, kRecords - first)), &valueRecordText)).first;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(it->second.size()) + "\r\n\r\n");
        socket->write(it->second);
        socket->disconnectFromHost();
    }

    QThread m_thread;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    std::map<std::pair<qint64, qint64>, QByteArray> m_pages;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// Today's paged read over HTTP: the same requests, each page read by today's reader and merged
// on a built text key.
QCoro::Task<QList<LiveValueRecord>> todaysPageFetch(std::unique_ptr<PagedQuery> query) {
    std::unique_ptr<ApiRequest> request = std::move(query);
    const ApiResult result = co_await callMainService(std::move(request));
    co_return todaysPage<LiveValueRecord>(result.raw);
}

QCoro::Task<QList<LiveValueRecord>> todaysHistory(bool monitor) {
    backend::PageFetch<LiveValueRecord> fetch = [monitor](OrderType order, std::optional<qint64> from, std::optional<qint64> to, int limit) {
        QStringList params(QStringLiteral("kWh"));
        std::unique_ptr<PagedQuery> query = monitor ? std::unique_ptr<PagedQuery>(std::make_unique<MonitorValueListQuery>(1, params))
                                                    : std::unique_ptr<PagedQuery>(std::make_unique<ValueListQuery>(1, params));
        query->order = order;
        query->from = from;
        query->to = to;
        query->limit = limit;
        return todaysPageFetch(std::move(query));
    };
    return backend::_getList<LiveValueRecord>(kStart, std::nullopt, monitor ? kMonitorPageSize : kValuePageSize, OrderType::asc,
                                              std::move(fetch), [](const LiveValueRecord& r) { return r.key(); },
                                              [](const LiveValueRecord& r) { return r.time; });
}

// The time of a value page's last record, found from the end of its text.
std::optional<qint64> lastTime(const QByteArray& body) {
    const qsizetype at = body.lastIndexOf("\"time\":");
    if (at < 0) return std::nullopt;
    qsizetype end = at + 7;
    while (end < body.size() && body[end] >= '0' && body[end] <= '9') ++end;
    bool ok = false;
    const qint64 time = body.mid(at + 7, end - at - 7).toLongLong(&ok);
    return ok ? std::optional<qint64>(time) : std::nullopt;
}

// The floor of a paged read over HTTP on this machine: plain blocking sockets, one connection a
// page as the responder closes each, the next page asked as soon as a page has arrived (its last
// time found from the end of its text), and the page parsed with the on-demand parser into flat
// (time, value) pairs while the next one travels; records at the boundary are dropped by time.
class FloorReader {
public:
    explicit FloorReader(quint16 port) : m_port(port) {}

    // Returns the records read, or -1 on a transport failure.
    qsizetype read(qint64 from, int limit) {
        m_records.clear();
        int socket = ask(from, limit);
        while (socket >= 0) {
            QByteArray body = replyOf(socket);
            if (body.isNull()) return -1;
            const std::optional<qint64> last = lastTime(body);
            // A page may be full: its successor goes out before this one is parsed.
            const int next = last ? ask(*last, limit) : -1;
            const qsizetype count = parse(body);
            if (count < limit) {
                if (next >= 0) ::close(next);
                return qsizetype(m_records.size());
            }
            socket = next;
        }
        return -1;
    }

private:
    int ask(qint64 from, int limit) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(s);
            return -1;
        }
        const QByteArray request = "GET /value/list?order=asc&include=true&limit=" + QByteArray::number(limit) +
                                   "&from=" + QByteArray::number(from) + "&deviceId=1&param=kWh HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                   "Connection: close\r\n\r\n";
        if (::send(s, request.constData(), size_t(request.size()), 0) != request.size()) {
            ::close(s);
            return -1;
        }
        return s;
    }
    static QByteArray replyOf(int s) {
        QByteArray reply;
        char chunk[1 << 16];
        for (ssize_t n; (n = ::recv(s, chunk, sizeof chunk, 0)) > 0;) reply.append(chunk, qsizetype(n));
        ::close(s);
        const qsizetype start = reply.indexOf("\r\n\r\n");
        return start < 0 ? QByteArray() : reply.mid(start + 4);
    }
    qsizetype parse(const QByteArray& body) {
        m_text.assign(body.constData(), body.constData() + body.size());
        m_text.resize(m_text.size() + simdjson::SIMDJSON_PADDING);
        simdjson::ondemand::document doc = m_parser.iterate(m_text.data(), size_t(body.size()), m_text.size());
        qsizetype count = 0;
        for (auto element : doc.get_array()) {
            qint64 time = 0;
            double value = 0;
            for (auto field : element.get_object()) {
                const std::string_view key = field.unescaped_key();
                if (key == "time") time = field.value().get_int64();
                else if (key == "data")
                    for (auto param : field.value().get_object()) value = param.value().get_double();
            }
            ++count;
            if (m_records.empty() || time > m_records.back().first) m_records.emplace_back(time, value);
        }
        return count;
    }

    quint16 m_port;
    simdjson::ondemand::parser m_parser;
    std::vector<char> m_text;
    std::vector<std::pair<qint64, double>> m_records;
};

// The same pages through Qt's HTTP client alone, as the client sends them (one connection a page,
// the next page asked once a page is in), with nothing read from them but their last time: what
// the transport the client is built on costs by itself.
class QtTransportReader {
public:
    explicit QtTransportReader(quint16 port) : m_port(port) {}

    // Returns the pages fetched, or -1 on a failure.
    int read(qint64 from, int limit) {
        int pages = 0;
        while (true) {
            QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/value/list?order=asc&include=true&limit=%2&from=%3"
                                                        "&deviceId=1&param=kWh")
                                             .arg(m_port)
                                             .arg(limit)
                                             .arg(from)));
            request.setRawHeader("Connection", "close");
            QNetworkReply* reply = networkAccess().get(request);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            const QByteArray body = reply->readAll();
            const bool failed = reply->error() != QNetworkReply::NoError;
            reply->deleteLater();
            if (failed) return -1;
            ++pages;
            const std::optional<qint64> last = lastTime(body);
            if (!last) return -1;
            if (body.count("\"time\":") < limit) return pages;
            from = *last;
        }
    }

private:
    quint16 m_port;
};

using testsupport::loadAverage;

void report(const QString& what, qint64 records, qint64 bytes, qint64 ns, qint64 baselineNs) {
    const double seconds = double(ns) / 1e9;
    qInfo().noquote() << QStringLiteral("%1: %2 records in %3 ms: %4 records/s, %5 MB/s; today's reader %6 ms; %7x faster")
                             .arg(what)
                             .arg(records)
                             .arg(double(ns) / 1e6, 0, 'f', 1)
                             .arg(double(records) / seconds, 0, 'f', 0)
                             .arg(double(bytes) / 1e6 / seconds, 0, 'f', 0)
                             .arg(double(baselineNs) / 1e6, 0, 'f', 1)
                             .arg(double(baselineNs) / double(ns), 0, 'f', 2);
}
}  // namespace

class HistoryReadBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromBytesInMemory() {
        const QList<QByteArray> values = readPages(kRecords, kValuePageSize, &valueRecordText);
        const QList<QByteArray> monitor = readPages(kRecords, kMonitorPageSize, &valueRecordText);
        const QList<QByteArray> aggregated = readPages(50'000, kValuePageSize, &aggregatedRecordText);
        const QList<QByteArray> alarms = readPages(50'000, kAlarmPageSize, &alarmRecordText);
        QCOMPARE(directMerge<LiveValueRecord>(values, &readLiveValuePage), qsizetype(kRecords));
        QCOMPARE(todaysMerge<LiveValueRecord>(values), qsizetype(kRecords));
        QCOMPARE(directMerge<AggregatedValueRecord>(aggregated, &readAggregatedValuePage), qsizetype(50'000));
        QCOMPARE(alarmMerge(alarms, &directAlarmPage), qsizetype(50'000));
        QCOMPARE(alarmMerge(alarms, &todaysAlarmPage), qsizetype(50'000));

        struct Case {
            QString name;
            const QList<QByteArray>* pages;
            int records;
            bool aggregated;
        };
        const Case cases[] = {{QStringLiteral("value pages of 2000 from bytes"), &values, kRecords, false},
                              {QStringLiteral("monitor pages of 20000 from bytes"), &monitor, kRecords, false},
                              {QStringLiteral("aggregated pages of 2000 from bytes"), &aggregated, 50'000, true}};
        for (const Case& c : cases) {
            const qint64 direct = bestOf(5, [&] {
                c.aggregated ? directMerge<AggregatedValueRecord>(*c.pages, &readAggregatedValuePage)
                             : directMerge<LiveValueRecord>(*c.pages, &readLiveValuePage);
            });
            const qint64 today = bestOf(2, [&] {
                c.aggregated ? todaysMerge<AggregatedValueRecord>(*c.pages) : todaysMerge<LiveValueRecord>(*c.pages);
            });
            report(c.name, c.records, bytesOf(*c.pages), direct, today);
            if (!c.aggregated) QVERIFY2(double(c.records) / (double(direct) / 1e9) >= 2'000'000, "below 2,000,000 records/s");
        }
        const qint64 alarmDirect = bestOf(5, [&] { alarmMerge(alarms, &directAlarmPage); });
        const qint64 alarmToday = bestOf(2, [&] { alarmMerge(alarms, &todaysAlarmPage); });
        report(QStringLiteral("active alarm pages of 2000 from bytes"), 50'000, bytesOf(alarms), alarmDirect, alarmToday);

        // What one page holds the UI thread for: reading it and checking its keys.
        for (const int size : {kValuePageSize, kMonitorPageSize}) {
            const QByteArray page = pageText(0, size, &valueRecordText);
            QSet<std::pair<qint64, qint64>> seen;
            const qint64 direct = medianOf(21, [&] {
                seen.clear();
                for (const LiveValueRecord& r : readLiveValuePage(page)) seen.insert({r.deviceId, r.time});
            });
            const qint64 today = medianOf(5, [&] {
                QSet<QString> keys;
                for (const LiveValueRecord& r : todaysPage<LiveValueRecord>(page)) keys.insert(r.key());
            });
            qInfo().noquote() << QStringLiteral("UI thread held by one page of %1 records: %2 ms (today's reader %3 ms)")
                                     .arg(size)
                                     .arg(double(direct) / 1e6, 0, 'f', 2)
                                     .arg(double(today) / 1e6, 0, 'f', 2);
            if (size == kMonitorPageSize) QVERIFY2(direct <= 20'000'000, "a 20000-record page holds the UI thread over 20 ms");
        }
    }

    void overHttpFromAResponder() {
        QTemporaryDir data;
        PeerProcess peer(data.path());  // only for the session files of a real installation
        QVERIFY(peer.start());
        PageResponder responder;
        Json config = peer.clientConfig();
        config["servicePort"] = responder.port();
        QFile file(data.path() + QStringLiteral("/config.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jsonText(config).toUtf8());
        file.close();
        testsupport::installClientFor(data.path());
        const QStringList params(QStringLiteral("kWh"));

        for (const bool monitor : {false, true}) {
            const auto direct = [&] {
                return monitor ? fetchMonitorHistory(1, kStart, params, std::nullopt) : fetchValueHistory(1, kStart, params, std::nullopt);
            };
            QCOMPARE(awaitTask(direct(), 120000).size(), qsizetype(kRecords));  // renders and keeps the pages
            QCOMPARE(awaitTask(todaysHistory(monitor), 120000).size(), qsizetype(kRecords));
            // The lists read are kept until the figures are taken: freeing them is no part of reading.
            std::vector<QList<LiveValueRecord>> read;
            read.reserve(8);
            const qint64 directNs = bestOf(5, [&] { read.push_back(awaitTask(direct(), 120000)); });
            const qint64 bytes = qint64(read.back().size()) * valueRecordText(kRecords / 2).size();
            const qint64 todayNs = bestOf(2, [&] { read.push_back(awaitTask(todaysHistory(monitor), 120000)); });
            read.clear();
            report(monitor ? QStringLiteral("monitor history over HTTP") : QStringLiteral("value history over HTTP"), kRecords, bytes,
                   directNs, todayNs);
            if (!monitor) {
                FloorReader floor(responder.port());
                QCOMPARE(floor.read(kStart, kValuePageSize), qsizetype(kRecords));
                QtTransportReader transport(responder.port());
                const int pages = transport.read(kStart, kValuePageSize);
                QCOMPARE(pages, int(readPages(kRecords, kValuePageSize, &valueRecordText).size()));
                // The client, the floor and the transport in turns, so all meet the same moments
                // of the machine.
                qint64 clientNs = std::numeric_limits<qint64>::max();
                qint64 floorNs = std::numeric_limits<qint64>::max();
                qint64 transportNs = std::numeric_limits<qint64>::max();
                for (int round = 0; round < 7; ++round) {
                    clientNs = std::min(clientNs, bestOf(1, [&] { read.push_back(awaitTask(direct(), 120000)); }));
                    read.clear();
                    floorNs = std::min(floorNs, bestOf(1, [&] { QCOMPARE(floor.read(kStart, kValuePageSize), qsizetype(kRecords)); }));
                    transportNs = std::min(transportNs, bestOf(1, [&] { QCOMPARE(transport.read(kStart, kValuePageSize), pages); }));
                }
                // The client sends through Qt's HTTP client, whose own cost per request is most
                // of the gap to the floor: the client is held to Qt's client alone.
                const double share = double(transportNs) / double(clientNs);
                qInfo().noquote() << QStringLiteral("value history over HTTP: client %1 ms; Qt's HTTP client alone, the same %2 pages "
                                                    "one connection each, nothing parsed: %3 ms: the client at %4 % of it (limit 90 %); "
                                                    "load average %5")
                                         .arg(double(clientNs) / 1e6, 0, 'f', 1)
                                         .arg(pages)
                                         .arg(double(transportNs) / 1e6, 0, 'f', 1)
                                         .arg(share * 100, 0, 'f', 0)
                                         .arg(loadAverage());
                qInfo().noquote() << QStringLiteral("    floor (plain sockets, next page asked on arrival, on-demand parse) %1 ms: "
                                                    "the client at %2 % of it, Qt's HTTP client alone at %3 %")
                                         .arg(double(floorNs) / 1e6, 0, 'f', 1)
                                         .arg(double(floorNs) / double(clientNs) * 100, 0, 'f', 0)
                                         .arg(double(floorNs) / double(transportNs) * 100, 0, 'f', 0);
                QVERIFY2(share >= 0.9, "the client below 90 % of Qt's HTTP client alone");
                QVERIFY2(double(kRecords) / (double(directNs) / 1e9) >= 1'000'000, "below 1,000,000 records/s over HTTP");
                QVERIFY2(double(todayNs) / double(directNs) >= 3.0, "less than 3x today's reader");
            }
        }
    }

    // Outside text of about 1 MB in several shapes: the bounded reader against the library's.
    void outsideTextOfOneMegabyte() {
        const int n = 1'000'000;
        QByteArray wide = "{", list = "[", records = "[", strings = "[", nested;
        for (int i = 0; wide.size() < n; ++i) wide += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
        wide += '}';
        for (int i = 0; list.size() < n; ++i) list += (i ? "," : "") + QByteArray::number(i * 1.5);
        list += ']';
        for (int i = 0; records.size() < n; ++i) records += (i ? "," : "") + valueRecordText(i);
        records += ']';
        for (int i = 0; strings.size() < n; ++i) strings += (i ? ",\"" : "\"") + QByteArray(1000, 'x') + '"';
        strings += ']';
        const QByteArray deep = QByteArray(200, '[') + QByteArray(200, ']');
        nested = "[";
        for (int i = 0; nested.size() < n; ++i) nested += (i ? "," : "") + deep;
        nested += ']';
        // Lists nested 200 deep pack two containers in every byte pair: no record is so dense,
        // and the reader refuses such text before it builds anything.
        struct Shape {
            const char* name;
            const QByteArray* text;
            bool refused;
        };
        const Shape shapes[] = {{"one object of many keys", &wide, false},
                                {"list of numbers", &list, false},
                                {"list of records", &records, false},
                                {"list of long texts", &strings, false},
                                {"many lists nested 200 deep", &nested, true}};
        for (const Shape& shape : shapes) {
            bool refused = false;
            const qint64 bounded = bestOf(5, [&] {
                try {
                    parseJson(*shape.text);
                } catch (const Json::parse_error&) {
                    refused = true;
                }
            });
            QCOMPARE(refused, shape.refused);
            const qint64 library = bestOf(1, [&] { (void)Json::parse(shape.text->begin(), shape.text->end()).size(); });
            qInfo().noquote() << QStringLiteral("1 MB, %1 (%2 bytes): %3 in %4 ms (limit 50 ms); the library's ordered parse %5 ms; "
                                                "%6x; load average %7")
                                     .arg(QString::fromLatin1(shape.name))
                                     .arg(shape.text->size())
                                     .arg(refused ? QStringLiteral("refused") : QStringLiteral("read"))
                                     .arg(double(bounded) / 1e6, 0, 'f', 1)
                                     .arg(double(library) / 1e6, 0, 'f', 1)
                                     .arg(double(library) / double(bounded), 0, 'f', 2)
                                     .arg(loadAverage());
            QVERIFY2(bounded <= 50'000'000, shape.name);
        }
    }
};

KORVANA_TEST(HistoryReadBench)
#include "HistoryReadBench.moc"
