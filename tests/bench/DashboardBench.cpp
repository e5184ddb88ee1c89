// A dashboard of 12 chart boards of 4 parameters each (6 line boards, 6 column range boards) and
// 4 text boards of 8 rows, against the peer of the main service, which serves a live history of
// a value every 10 s and an aggregate every hour for each of 16 devices:
// - the time from opening the page until every board has drawn (each chart board's first load
//   done, every text row holding a value, the window painted); the baseline is one line board
//   of 4 parameters alone, measured in the same run;
// - the UI thread's longest own work between two ticks of a 16 ms heartbeat timer (its
//   processor time in a gap; a loaded machine stretches the gaps, not the work) while the page
//   is made and its boards load, while every chart board takes 5 quick range changes, and over
//   140 s of steady state with two refresh waves of all chart boards: each phase within
//   30 ms on a quiet machine, 50 ms on a busy one; and the longest gaps themselves (printed);
//   the baseline is the heartbeat with no dashboard;
// - the history and value requests per minute at steady state after the 5 range changes,
//   against what the waits imply (two waves of chart loads in the window, one request per
//   parameter each; a row read 10 s after the last), and the check that each chart parameter was asked exactly
//   once per wave (one refresh chain per board);
// - what one line board's and one column board's card costs the UI thread to build, beside a
//   bare chart view (printed, without a limit: for comparing two builds of the cards).

#include "boards/BoardCard.h"
#include "boards/ChartBoardParts.h"
#include "boards/ColumnChartBoard.h"
#include "boards/DashboardPage.h"
#include "boards/LineChartBoard.h"
#include "boards/TextBoard.h"
#include "core/app/AppGlobals.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "shell/ui/AppTheme.h"
#include "tests/boards/PeerItems.h"
#include "tests/support/PeerClient.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTest>
#include <QThread>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <ctime>
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace {
constexpr int kChartBoards = 12;
constexpr int kChartParams = 4;
constexpr int kTextBoards = 4;
constexpr int kTextRows = 8;
constexpr qint64 kFirstChartDevice = 101;                          // 101..112: one per chart board
constexpr qint64 kFirstTextDevice = kFirstChartDevice + kChartBoards;  // 113..116: one per text board
constexpr qint64 kValueStepMs = 10'000;
constexpr qint64 kHourMs = 3'600'000;
constexpr int kHeartbeatMs = 16;
// Two refresh waves: the boards wait 60 s less or more a tenth (54 to 66 s) before each, so the
// second wave of every board falls between 108 and 132 s after the range changes settled.
constexpr qint64 kSteadyWindowMs = 140'000;
constexpr double kQuietLoad = 1.5;  // a load average below it is a quiet machine

QString paramName(int k) { return QStringLiteral("p%1").arg(k); }

// The UI thread's own processor time, in milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The part of the UI thread's processor time spent in the kernel (page faults, system calls),
// in milliseconds; 0 where the system does not tell it per thread.
double threadKernelMs() {
#if defined(RUSAGE_THREAD)
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return double(usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_stime.tv_usec) / 1e3;
#else
    return 0;
#endif
}

using testsupport::loadAverage;

// The events the UI thread delivered between two ticks of the heartbeat, each with the
// processor time until the next one began (a nested event, such as a widget's paint inside its
// window's, takes its own share out of its parent's).
class EventTrace : public QObject {
public:
    struct Entry {
        const char* className = nullptr;  // the receiver's
        QString objectName;
        int type = 0;  // the event's
        double cpuMs = 0;
        QString what() const { return QStringLiteral("%1 \"%2\" %3").arg(QString::fromLatin1(className), objectName).arg(type); }
    };
    EventTrace() { QCoreApplication::instance()->installEventFilter(this); }
    ~EventTrace() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Starts a new stretch (at a tick); the stretch before it is handed back.
    QList<Entry> restart(double cpuNow) {
        close(cpuNow);
        return std::exchange(m_entries, {});
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (QThread::currentThread() != thread()) return false;
        const double now = threadCpuMs();
        close(now);
        m_open = Entry{watched->metaObject()->className(), watched->objectName(), int(event->type()), now};
        return false;
    }

private:
    // Ends the open event's share at now (its cpuMs held its start until then).
    void close(double now) {
        if (!m_open) return;
        m_open->cpuMs = now - m_open->cpuMs;
        m_entries.append(std::move(*m_open));
        m_open.reset();
    }
    QList<Entry> m_entries;
    std::optional<Entry> m_open;
};

// The longest gap between the ticks of a 16 ms heartbeat, from start() until read; and the
// longest stretch the UI thread spent working between two ticks (its processor time in a
// gap): a gap also grows while other processes hold the processors, the work does not. What
// the longest stretch was made of is kept: the events that took most of it.
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kHeartbeatMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuMs();
        m_longest = 0;
        m_longestBusy = 0;
        m_lastKernel = threadKernelMs();
        m_longestKernel = 0;
        m_longestEvents.clear();
        m_trace.restart(m_lastCpu);
        m_timer.start();
    }
    // Of the longest stretch, the milliseconds spent in the kernel.
    double longestBusyInKernel() const { return m_longestKernel; }
    // What the longest stretch was made of: the kinds of event (receiver's class and name, event
    // type) that took most of it, with their number ("12.5 ms 40x QChartView \"\" 12"), at most
    // count, and the rest summed.
    QStringList longestBusyEvents(int count) const {
        QHash<QString, std::pair<double, int>> byKind;
        for (const EventTrace::Entry& entry : m_longestEvents) {
            auto& [ms, n] = byKind[entry.what()];
            ms += entry.cpuMs;
            ++n;
        }
        QList<std::pair<QString, std::pair<double, int>>> sorted;
        for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) sorted.append({it.key(), it.value()});
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
        QStringList out;
        double rest = 0;
        int restCount = 0;
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            if (i < count) {
                out << QStringLiteral("%1 ms %2x %3").arg(sorted[i].second.first, 0, 'f', 1).arg(sorted[i].second.second).arg(sorted[i].first);
            } else {
                rest += sorted[i].second.first;
                restCount += sorted[i].second.second;
            }
        }
        if (restCount > 0) out << QStringLiteral("%1 ms in %2 other events").arg(rest, 0, 'f', 1).arg(restCount);
        return out;
    }
    qint64 longest() {
        tick();
        return m_longest;
    }
    qint64 longestBusy() {
        tick();
        return qint64(std::ceil(m_longestBusy));
    }

private:
    void tick() {
        const qint64 now = m_clock.elapsed();
        const double cpu = threadCpuMs();
        const double kernel = threadKernelMs();
        QList<EventTrace::Entry> events = m_trace.restart(cpu);
        m_longest = std::max(m_longest, now - m_last);
        if (cpu - m_lastCpu > m_longestBusy) {
            m_longestBusy = cpu - m_lastCpu;
            m_longestKernel = kernel - m_lastKernel;
            m_longestEvents = std::move(events);
        }
        m_last = now;
        m_lastCpu = cpu;
        m_lastKernel = kernel;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_lastCpu = 0;
    qint64 m_longest = 0;
    double m_longestBusy = 0;
    double m_lastKernel = 0;
    double m_longestKernel = 0;
    EventTrace m_trace;
    QList<EventTrace::Entry> m_longestEvents;
};

// Runs the event loop until done() holds (false after timeoutMs).
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(2);
    }
    return true;
}

template <typename View>
bool chartsSettled(const QList<View*>& views, int rounds) {
    return std::all_of(views.cbegin(), views.cend(),
                       [rounds](const View* v) { return !v->isLoading() && v->roundsFinished() >= rounds; });
}

Json benchModel(const Json& sampleModel) {
    Json model = sampleModel;
    model["id"] = "model-bench";
    model["isDefault"] = false;
    model["name"] = "Bench meter";
    model["delayScanInterval"] = 0;
    Json registers = Json::array();
    for (int k = 0; k < kTextRows; ++k) {
        Json r = sampleModel["listRegisters"][0];
        r["param"] = paramName(k).toStdString();
        r["unit"] = "kW";
        r["address"] = std::to_string(100 + 2 * k);
        registers.push_back(r);
    }
    model["listRegisters"] = registers;
    return model;
}

Json benchDevice(const Json& sampleDevice, qint64 deviceId, int params) {
    Json device = sampleDevice;
    device["id"] = "device-bench-" + std::to_string(deviceId);
    device["deviceId"] = deviceId;
    device["name"] = "Bench " + std::to_string(deviceId);
    device["address"] = deviceId;
    device["modelId"] = "model-bench";
    Json names = Json::array();
    for (int k = 0; k < params; ++k) names.push_back(paramName(k).toStdString());
    device["params"] = names;
    return device;
}

QList<ParamItem> itemsOf(qint64 deviceId, int count) {
    QList<ParamItem> items;
    for (int k = 0; k < count; ++k) {
        const QByteArray id = QStringLiteral("d%1-%2").arg(deviceId).arg(k).toLatin1();
        items << boardtests::peerItem(id.constData(), deviceId, paramName(k).toLatin1().constData());
    }
    return items;
}

LineBoard lineBoardOf(int index, qint64 deviceId) {
    LineBoard board;
    board.id = QStringLiteral("line-%1").arg(index);
    board.name = QStringLiteral("Line %1").arg(index);
    board.params = itemsOf(deviceId, kChartParams);
    return board;
}

// 12 chart boards on a 3 × 4 grid of 3-slot squares (line and column boards alternating), the
// text boards in the last three slot columns.
QList<ChartBoard> dashboardBoards() {
    QList<ChartBoard> boards;
    for (int b = 0; b < kChartBoards; ++b) {
        const qint64 device = kFirstChartDevice + b;
        const double x = (b % 3) * 3 * 100.0 / 12;
        const double y = (b / 3) * 3 * 100.0 / 12;
        if (b % 2 == 0) {
            LineBoard line = lineBoardOf(b, device);
            line.x = x;
            line.y = y;
            line.width = 25;
            line.height = 25;
            boards << line;
        } else {
            ColumnBoard column;
            column.id = QStringLiteral("column-%1").arg(b);
            column.name = QStringLiteral("Column %1").arg(b);
            column.params = itemsOf(device, kChartParams);
            column.x = x;
            column.y = y;
            column.width = 25;
            column.height = 25;
            boards << column;
        }
    }
    for (int t = 0; t < kTextBoards; ++t) {
        TextBoard text;
        text.id = QStringLiteral("text-%1").arg(t);
        text.name = QStringLiteral("Meters %1").arg(t);
        text.params = itemsOf(kFirstTextDevice + t, kTextRows);
        text.x = 75;
        text.y = t * 25;
        text.width = 25;
        text.height = 25;
        boards << text;
    }
    return boards;
}

// Every chart board of the page moves one step along its range list (+1 down, -1 up) through
// its card's selector, one board after the other, each choice its own event as a user's would
// be. The choice is made while the board may still load its previous one (which the card's busy
// backdrop keeps a pointer from doing), so loads of older choices are still running when the
// next choice starts.
void stepEveryRange(QWidget* page, int step) {
    for (BoardCard* card : page->findChildren<BoardCard*>()) {
        QComboBox* selector = card->selector();
        if (!selector) continue;
        const int index = selector->currentIndex() + step;
        selector->setCurrentIndex(index);
        emit selector->activated(index);
        QTest::qWait(kHeartbeatMs);
    }
}

QString ms(qint64 v) { return QString::number(v); }
QString ratio(double a, double b) { return QString::number(a / std::max(b, 1e-9), 'f', 2); }
}  // namespace

class DashboardBench : public QObject {
    Q_OBJECT
    testsupport::PeerClient m_peer;

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        QVERIFY(m_peer.start());
        const Json config = m_peer->control("GET", QStringLiteral("/_control/config"))["data"];
        Json models = config["model"];
        models.push_back(benchModel(config["model"][0]));
        Json devices = config["device"];
        for (int b = 0; b < kChartBoards; ++b) devices.push_back(benchDevice(config["device"][0], kFirstChartDevice + b, kChartParams));
        for (int t = 0; t < kTextBoards; ++t) devices.push_back(benchDevice(config["device"][0], kFirstTextDevice + t, kTextRows));
        m_peer->control("POST", QStringLiteral("/_control/config"), Json{{"changes", {{"model", models}, {"device", devices}}}});
        testsupport::reloadConfig(*configRepository);
        QVERIFY(isParamItemValid(*configRepository, itemsOf(kFirstTextDevice, kTextRows).last()));
        // Live histories: the last 26 hours of a value every 10 s, the last 40 days of hourly
        // aggregates, both growing while the bench runs.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "value"}, {"start", now - 26 * kHourMs}, {"step", kValueStepMs}, {"live", true}});
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "aggregated"}, {"start", now - 40 * 24 * kHourMs}, {"step", kHourMs}, {"live", true}});
    }
    void cleanupTestCase() { m_peer.stop(); }

    void dashboardOfSixteenBoards() {
        QWidget window;
        window.resize(1920, 1080);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Baselines: the heartbeat with no dashboard, and one line board of 4 parameters alone.
        Heartbeat heartbeat;
        heartbeat.start();
        QTest::qWait(3000);
        const qint64 idleStall = heartbeat.longest();
        const qint64 idleBusy = heartbeat.longestBusy();

        qint64 oneBoardMs = 0;
        {
            QElapsedTimer clock;
            clock.start();
            auto* alone = new LineBoardView(lineBoardOf(99, kFirstChartDevice), {}, &window);
            alone->setGeometry(0, 0, 470, 260);
            alone->show();
            QVERIFY(runUntil([&] { return chartsSettled(QList<LineBoardView*>{alone}, 1); }, 60'000));
            window.repaint();
            oneBoardMs = clock.elapsed();
            QVERIFY(alone->hasData());
            delete alone;
        }
        m_peer.clearRequestsAndFaults();

        // The dashboard opens: every board loads at once.
        auto node = std::make_shared<DashboardItemNode>(QStringLiteral("dash-bench"), std::nullopt, QStringLiteral("Bench"),
                                                        true, std::nullopt, DashboardContent{dashboardBoards()});
        // The heartbeat runs from before the page is made: what its making holds the UI thread
        // for is part of the first load.
        const double openLoad = loadAverage().toDouble();
        heartbeat.start();
        QElapsedTimer open;
        open.start();
        auto* page = new DashboardPage(node, false, &window);
        page->setGeometry(window.rect());
        page->show();
        const qint64 buildMs = open.elapsed();
        QList<LineBoardView*> lines;
        QList<ColumnBoardView*> columns;
        QList<TextBoardValueRow*> rows;
        QVERIFY(runUntil([&] {
            lines = page->findChildren<LineBoardView*>();
            columns = page->findChildren<ColumnBoardView*>();
            rows = page->findChildren<TextBoardValueRow*>();
            return lines.size() + columns.size() == kChartBoards && rows.size() == kTextBoards * kTextRows &&
                   chartsSettled(lines, 1) && chartsSettled(columns, 1) &&
                   std::all_of(rows.cbegin(), rows.cend(), [](const TextBoardValueRow* r) { return r->value().has_value(); });
        }, 120'000));
        window.repaint();
        const qint64 openMs = open.elapsed();
        const qint64 openStall = heartbeat.longest();
        const qint64 openBusy = heartbeat.longestBusy();
        const QStringList openEvents = heartbeat.longestBusyEvents(8);
        const double openKernel = heartbeat.longestBusyInKernel();
        for (const LineBoardView* line : std::as_const(lines)) QVERIFY(line->hasData());
        for (const ColumnBoardView* column : std::as_const(columns)) QVERIFY(column->chart()->hasData());
        qsizetype records = 0;
        for (const LineBoardView* line : std::as_const(lines))
            for (const auto& loader : line->loaders()) records += std::visit([](const auto& l) { return l.size(); }, loader->records());
        const int openRequests = int(m_peer->requests(QStringLiteral("main")).size());

        // Five quick range changes on every chart board, 200 ms apart: today, last 24 h, this
        // week, last 24 h, this week, last 24 h.
        const double changeLoad = loadAverage().toDouble();
        heartbeat.start();
        QElapsedTimer changes;
        changes.start();
        for (int step : {1, 1, -1, 1, -1}) {
            stepEveryRange(page, step);
        }
        for (const LineBoardView* line : std::as_const(lines)) QCOMPARE(line->range(), AllFilterEnum::last24h);
        for (const ColumnBoardView* column : std::as_const(columns)) QCOMPARE(column->range(), std::optional(AllFilterEnum::last24h));
        QVERIFY(runUntil([&] { return chartsSettled(lines, 1) && chartsSettled(columns, 1); }, 120'000));
        window.repaint();
        const qint64 changesMs = changes.elapsed();
        const qint64 changeStall = heartbeat.longest();
        const qint64 changeBusy = heartbeat.longestBusy();
        const QStringList changeEvents = heartbeat.longestBusyEvents(6);
        const double changeKernel = heartbeat.longestBusyInKernel();

        // Steady state: 140 s, with two refresh waves of every chart board.
        QTest::qWait(5000);  // loads of older choices still in flight have ended
        const qint64 windowFrom = QDateTime::currentMSecsSinceEpoch();
        const double steadyLoad = loadAverage().toDouble();
        heartbeat.start();
        QTest::qWait(int(kSteadyWindowMs));
        const qint64 windowTo = QDateTime::currentMSecsSinceEpoch();
        const qint64 steadyStall = heartbeat.longest();
        const qint64 steadyBusy = heartbeat.longestBusy();
        const QStringList steadyEvents = heartbeat.longestBusyEvents(6);
        const double steadyKernel = heartbeat.longestBusyInKernel();

        std::map<std::pair<qint64, QString>, QList<qint64>> chartAsks;  // (device, param) → request times
        int rowReads = 0;
        int chartRequests = 0;
        for (const Json& entry : m_peer->requests(QStringLiteral("main"))) {
            const qint64 t = entry["time"].get<qint64>();
            if (t < windowFrom || t > windowTo) continue;
            const QString path = entry["path"].get<QString>();
            if (path == u"/value/read") {
                ++rowReads;
            } else if (path == u"/value/list") {
                ++chartRequests;
                const qint64 device = std::stoll(entry["query"]["deviceId"][0].get<std::string>());
                chartAsks[{device, entry["query"]["param"][0].get<QString>()}] << t;
            }
        }
        // One chain per board: each chart parameter asked once per wave, a minute apart (less or
        // more the wait's spread).
        QStringList extraChains;
        for (int b = 0; b < kChartBoards; ++b)
            for (int k = 0; k < kChartParams; ++k) {
                const QList<qint64> times = chartAsks[{kFirstChartDevice + b, paramName(k)}];
                const bool oneChain = times.size() == 2 && std::abs(times[1] - times[0] - kChartRefreshMs) < kChartRefreshMs * kChartWaitSpreadPercent / 100 + 2'000;
                if (!oneChain) extraChains << QStringLiteral("board %1 %2: %3 requests").arg(b).arg(paramName(k)).arg(times.size());
            }
        const double minutes = double(windowTo - windowFrom) / 60'000.0;
        const double chartPerMinute = chartRequests / minutes;
        const double rowsPerMinute = rowReads / minutes;
        // The window holds the two waves it was made for: one request per chart parameter each.
        const double expectedChart = 2.0 * kChartBoards * kChartParams / minutes;
        const double expectedRows = kTextBoards * kTextRows * 60'000.0 / 10'000.0;

        const qint64 worstStall = std::max({openStall, changeStall, steadyStall});
        // Each phase's limit on the UI thread's own work between two ticks: 30 ms on a quiet
        // machine, 50 ms on a busy one (its load average as the phase began). The gaps also hold
        // the time other processes took the processors; they are printed, not limited.
        struct Phase {
            const char* name;
            qint64 busy;
            double load;
            QStringList events;
            double kernelMs;
            qint64 limit() const { return load < kQuietLoad ? 30 : 50; }
        };
        const Phase phases[] = {{"first loads", openBusy, openLoad, openEvents, openKernel},
                                {"range changes", changeBusy, changeLoad, changeEvents, changeKernel},
                                {"steady state with two refresh waves", steadyBusy, steadyLoad, steadyEvents, steadyKernel}};
        qInfo().noquote() << QStringLiteral("dashboard, %1 chart boards x %2 parameters (%3 raw values loaded by the line boards) "
                                            "and %4 text boards x %5 rows, %6 requests to open")
                                 .arg(kChartBoards).arg(kChartParams).arg(records).arg(kTextBoards).arg(kTextRows).arg(openRequests);
        qInfo().noquote() << QStringLiteral("every board drawn after %1 ms (the page built in %2 ms of it); baseline (one line board "
                                            "of 4 parameters alone) %3 ms; ratio %4")
                                 .arg(ms(openMs), ms(buildMs), ms(oneBoardMs), ratio(openMs, oneBoardMs));
        qInfo().noquote() << QStringLiteral("5 range changes on every chart board settled after %1 ms").arg(ms(changesMs));
        qInfo().noquote() << QStringLiteral("longest UI thread's own work between two ticks of a 16 ms heartbeat, by phase "
                                            "(baseline, no dashboard: %1 ms; %2 processors):").arg(ms(idleBusy)).arg(QThread::idealThreadCount());
        QStringList over;
        for (const Phase& phase : phases) {
            qInfo().noquote() << QStringLiteral("    %1: %2 ms (limit %3 ms at a load average of %4); ratio to the baseline %5")
                                     .arg(QString::fromLatin1(phase.name)).arg(phase.busy).arg(phase.limit())
                                     .arg(phase.load, 0, 'f', 2).arg(ratio(phase.busy, idleBusy));
            qInfo().noquote() << QStringLiteral("        of it %1 ms in the kernel; its heaviest events (receiver, event type): %2")
                                     .arg(phase.kernelMs, 0, 'f', 1).arg(phase.events.join(u"; "));
            if (phase.busy > phase.limit()) over << QStringLiteral("%1 %2 ms").arg(QString::fromLatin1(phase.name)).arg(phase.busy);
        }
        qInfo().noquote() << QStringLiteral("longest gaps between two ticks (they also hold what other processes took): first loads "
                                            "%1 ms, range changes %2 ms, steady state %3 ms; baseline (no dashboard) %4 ms; ratio %5; "
                                            "load average now %6")
                                 .arg(ms(openStall), ms(changeStall), ms(steadyStall), ms(idleStall), ratio(worstStall, idleStall),
                                      loadAverage());
        qInfo().noquote() << QStringLiteral("steady state over %1 s: %2 history requests/min (its two waves imply %3, ratio %4), "
                                            "%5 row reads/min (the waits imply %6, ratio %7), %8 in all (ratio %9)")
                                 .arg(minutes * 60, 0, 'f', 1)
                                 .arg(chartPerMinute, 0, 'f', 1).arg(expectedChart, 0, 'f', 1).arg(ratio(chartPerMinute, expectedChart))
                                 .arg(rowsPerMinute, 0, 'f', 1).arg(expectedRows, 0, 'f', 1).arg(ratio(rowsPerMinute, expectedRows))
                                 .arg(chartPerMinute + rowsPerMinute, 0, 'f', 1)
                                 .arg(ratio(chartPerMinute + rowsPerMinute, expectedChart + expectedRows));
        delete page;

        QVERIFY2(extraChains.isEmpty(), qPrintable(extraChains.join(u"; ")));
        QVERIFY2(over.isEmpty(), qPrintable(over.join(u"; ")));
        // A row reads 10 s after its last read ended, so slightly less often than every 10 s.
        QVERIFY2(rowsPerMinute >= expectedRows * 0.95 && rowsPerMinute <= expectedRows * 1.01, qPrintable(QString::number(rowsPerMinute)));
    }

    // What building one card costs the UI thread: a line board's and a column board's card made,
    // shown and laid out (its first load asked for, not yet answered), the mean of kCards each;
    // the baseline is Qt Charts' own least: a bare chart view with two axes, made and laid out
    // the same way. Printed for comparing two builds of the cards, without a limit.
    void oneCardBuilt() {
        constexpr int kCards = 24;
        QWidget window;
        window.resize(1920, 1080);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The answers stay away until the cards are gone: only the building is measured.
        m_peer->control("POST", QStringLiteral("/_control/faults"), Json{{"path", "*"}, {"delayMs", 5000}});
        const auto built = [&window](const std::function<QWidget*(int)>& make) {
            double cpu = 0;
            QList<QWidget*> made;
            for (int i = 0; i < kCards; ++i) {
                const double from = threadCpuMs();
                QWidget* card = make(i);
                card->setGeometry((i % 4) * 480, (i / 4 % 4) * 270, 470, 260);
                card->show();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                cpu += threadCpuMs() - from;
                made << card;
                QTest::qWait(kHeartbeatMs);  // each card in a turn of its own, as the grid makes them
            }
            qDeleteAll(made);
            return cpu / kCards;
        };
        const double bare = built([&window](int) {
            auto* chart = new QChart;
            chart->addAxis(new QDateTimeAxis, Qt::AlignBottom);
            chart->addAxis(new QValueAxis, Qt::AlignLeft);
            auto* view = new QChartView(chart, &window);
            return view;
        });
        const double line = built([&window](int i) { return new LineBoardView(lineBoardOf(i, kFirstChartDevice), {}, &window); });
        const double column = built([&window](int i) {
            ColumnBoard board;
            board.id = QStringLiteral("column-%1").arg(i);
            board.name = QStringLiteral("Column %1").arg(i);
            board.params = itemsOf(kFirstChartDevice, kChartParams);
            return new ColumnBoardView(board, {}, &window);
        });
        m_peer.clearRequestsAndFaults();
        qInfo().noquote() << QStringLiteral("one card built (made, shown, laid out; UI thread's processor time, mean of %1): line board "
                                            "%2 ms (ratio %3), column board %4 ms (ratio %5); baseline (a bare chart view with two "
                                            "axes) %6 ms; load average %7")
                                 .arg(kCards)
                                 .arg(line, 0, 'f', 2).arg(ratio(line, bare))
                                 .arg(column, 0, 'f', 2).arg(ratio(column, bare))
                                 .arg(bare, 0, 'f', 2).arg(loadAverage());
        QTest::qWait(500);  // what the deleted cards left to the event loop
    }
};

KORVANA_TEST(DashboardBench)
#include "DashboardBench.moc"
