// The peer's sample plant (what `scripts/run --with-peer` shows) read by the client: every page
// kind holds boards of every kind over devices whose models define their parameters, with
// distinct names, each register reading a shape of its own; each board goes through its editor
// and back unchanged; its reports of every kind run over yesterday, their figures worked out
// here from what the plant's meters read at each time (asked of the peer's control channel).

#include "boards/BoardEditors.h"
#include "boards/BoardStyles.h"
#include "core/app/AppGlobals.h"
#include "core/model/ConfigLookups.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "reports/ReportConfigForm.h"
#include "reports/ReportController.h"
#include "reports/ReportGrid.h"
#include "reports/ReportPage.h"
#include "reports/ReportResultView.h"
#include "shell/ui/AppTheme.h"
#include "tests/boards/EditorDriver.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QFloat16>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <numeric>
#include <set>

using testsupport::awaitTask;

namespace {
QVariant rawValue(ReportGridView* grid, int row, int column) {
    return grid->model()->index(row, column).data(ReportGridModel::SortRole);
}

template <typename Node>
QList<std::shared_ptr<Node>> itemsOf(FeatureType kind) {
    QList<std::shared_ptr<Node>> items;
    for (const PageNodePtr& node : configRepository->nodesOf(kind))
        if (auto item = std::dynamic_pointer_cast<Node>(node)) items << item;
    return items;
}
}  // namespace

class SamplePlantPeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;
    std::unique_ptr<QWidget> m_window;
    Json m_stored;

    // What the plant's meter reads for a device's parameter at each time (NaN where the meter
    // does not read it).
    QList<double> readings(int deviceId, const QString& param, const QList<qint64>& times) {
        Json list = Json::array();
        for (qint64 t : times) list.push_back(t);
        const Json read = m_peer->control("POST", QStringLiteral("/_control/readings"),
                                          Json{{"deviceId", deviceId}, {"param", param}, {"times", list}});
        QList<double> values;
        for (const Json& value : read) values.append(value.is_null() ? std::nan("") : value.get<double>());
        return values;
    }
    // A counter's reading in hundredths, as it is stored.
    qint64 reading(int deviceId, const QString& param, const QDateTime& at) {
        return qRound64(readings(deviceId, param, {at.toMSecsSinceEpoch()}).value(0, std::nan("")) * 100);
    }

private Q_SLOTS:
    void initTestCase() {
        m_peer = testsupport::startPeerClient(m_dir.path(), {QStringLiteral("--sample"), QStringLiteral("plant")});
        QVERIFY(m_peer);
        testsupport::installConfigRepository();
        QVERIFY(configRepository->version());
        m_stored = m_peer->control("GET", QStringLiteral("/_control/config"))["data"];
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 900);
        m_window->show();
    }
    void cleanupTestCase() {
        m_window.reset();
        m_peer.reset();
    }

    void everyPageKindHoldsValidBoardsOfEveryKind() {
        const ConfigRepository& repo = *configRepository;
        QVERIFY(devicesWithParams(repo).size() >= 4);
        // Both kinds of connection, each usable: a serial device on the port the scan reports.
        bool serial = false, tcp = false;
        for (const Device& device : devicesWithParams(repo)) {
            serial = serial || (device.connectionType == ConnectionType::serial && device.serial &&
                                device.serial->port == QStringLiteral("/dev/ttyUSB0"));
            tcp = tcp || (device.connectionType == ConnectionType::tcp && device.tcp);
        }
        QVERIFY(serial && tcp);
        QVERIFY(!repo.devices.invalidReason());
        // Each device has a name of its own.
        QSet<QString> names;
        for (const Device& device : repo.devices.list()) names.insert(device.name);
        QCOMPARE(names.size(), repo.devices.list().size());
        std::set<BoardType> kinds;
        std::set<ColumnBoardType> columnKinds;
        int dashboards = 0;
        for (const auto& page : itemsOf<DashboardItemNode>(FeatureType::dashboard)) {
            ++dashboards;
            for (const ChartBoard& board : page->content.boards) {
                kinds.insert(boardTypeOf(board));
                if (const auto* column = std::get_if<ColumnBoard>(&board)) columnKinds.insert(column->columnBoardType());
                QVERIFY2(hasValidParam(repo, chartBoardFields(board)), qPrintable(chartBoardFields(board).name));
            }
        }
        QVERIFY(dashboards >= 2);
        QCOMPARE(kinds.size(), size_t(3));
        QCOMPARE(columnKinds.size(), size_t(2));
        int diagramBoards = 0;
        for (const auto& page : itemsOf<DiagramItemNode>(FeatureType::diagram))
            for (const DiagramBoard& board : page->content.boards) {
                ++diagramBoards;
                QVERIFY(hasValidParam(repo, board));
            }
        QVERIFY(diagramBoards >= 2);
        std::set<ControlType> controls;
        for (const auto& page : itemsOf<ControlItemNode>(FeatureType::control))
            for (const ControlBoard& board : page->content.boards) {
                QVERIFY(hasValidParam(repo, board));
                for (const ControlItem& item : board.params) controls.insert(controlTypeOf(item));
            }
        QCOMPARE(controls.size(), size_t(2));
        const auto trends = itemsOf<TrendItemNode>(FeatureType::trend);
        QVERIFY(!trends.isEmpty());
        QVERIFY(hasValidParam(repo, trends.first()->content.board));
    }

    // Over the last day each register reads within what such a meter reads, and moves: gauges
    // go up and down, counters only rise; no two registers read alike.
    void everyRegisterReadsAsAPlantDoes_data() {
        QTest::addColumn<int>("deviceId");
        QTest::addColumn<QString>("param");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("counter");
        QTest::newRow("feeder volts") << 11 << "V" << 220.0 << 240.0 << false;
        QTest::newRow("feeder amps") << 11 << "A" << 100.0 << 2500.0 << false;
        QTest::newRow("feeder power") << 11 << "kW" << 80.0 << 1000.0 << false;
        QTest::newRow("feeder power factor") << 11 << "PF" << 0.8 << 1.0 << false;
        QTest::newRow("feeder energy") << 11 << "kWh" << 1e6 << 1e9 << true;
        QTest::newRow("chiller power") << 12 << "kW" << 10.0 << 400.0 << false;
        QTest::newRow("boiler power") << 41 << "kW" << 20.0 << 200.0 << false;
        QTest::newRow("water flow") << 21 << "Flow" << 0.5 << 60.0 << false;
        QTest::newRow("water total") << 21 << "Total" << 1e4 << 1e9 << true;
        QTest::newRow("water pressure") << 21 << "Pressure" << 2.5 << 6.0 << false;
        QTest::newRow("pump speed") << 31 << "Speed" << 0.0 << 100.0 << false;
        QTest::newRow("pump energy") << 31 << "kWh" << 1e5 << 1e9 << true;
    }
    void everyRegisterReadsAsAPlantDoes() {
        QFETCH(int, deviceId);
        QFETCH(QString, param);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, counter);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QList<qint64> times;
        for (qint64 t = now - 86'400'000; t <= now; t += 600'000) times.append(t);
        const QList<double> read = readings(deviceId, param, times);
        QCOMPARE(read.size(), times.size());
        const auto [least, most] = std::minmax_element(read.cbegin(), read.cend());
        QVERIFY2(*least >= low && *most <= high, qPrintable(QStringLiteral("%1 to %2").arg(*least).arg(*most)));
        QVERIFY(*most > *least);
        if (counter) QVERIFY(std::is_sorted(read.cbegin(), read.cend()));
        else QVERIFY(!std::is_sorted(read.cbegin(), read.cend()) && !std::is_sorted(read.crbegin(), read.crend()));
        // The same register of another device, and another register of the same one, read otherwise.
        const int other = deviceId == 12 ? 11 : 12;
        if (param == u"kW" || param == u"kWh") QVERIFY(readings(other, param, times) != read);
        const QList<double> volts = readings(deviceId, param == u"V" ? QStringLiteral("A") : QStringLiteral("V"), times);
        if (!std::isnan(volts.first())) QVERIFY(volts != read);  // a device that reads a voltage
    }

    // Opened in its editor and saved without a change, every board comes back as the service
    // stored it.
    void everyBoardGoesThroughItsEditorUnchanged() {
        const QList<Device> devices = devicesWithParams(*configRepository);
        for (const Json& page : m_stored["dashboard"]) {
            if (!page.contains("content") || page["content"].is_null()) continue;
            for (const Json& stored : page["content"]["boards"]) {
                const ChartBoard board = chartBoardFromJson(stored);
                auto task = showDashboardBoardEditor(m_window.get(), devices, QStringLiteral("Update Board"), board);
                ContentDialog* dialog = boardtests::dialogAbove();
                QVERIFY(dialog);
                boardtests::pressSave(dialog);
                const std::optional<ChartBoard> edited = QCoro::waitFor(task);
                QVERIFY(edited);
                QCOMPARE(chartBoardToJson(mergeEditedBoard(board, *edited)), stored);
            }
        }
        for (const Json& page : m_stored["diagram"]) {
            if (!page.contains("content") || page["content"].is_null()) continue;
            for (const Json& stored : page["content"]["boards"]) {
                auto task = showDiagramBoardEditor(m_window.get(), devices, QStringLiteral("Update Board"), 0, 0,
                                                   DiagramBoard::fromJson(stored));
                ContentDialog* dialog = boardtests::dialogAbove();
                boardtests::pressSave(dialog);
                const std::optional<DiagramBoard> edited = QCoro::waitFor(task);
                QVERIFY(edited);
                QCOMPARE(edited->toJson(), stored);
            }
        }
        for (const Json& page : m_stored["control"]) {
            if (!page.contains("content") || page["content"].is_null()) continue;
            for (const Json& stored : page["content"]["boards"]) {
                auto task = showControlBoardEditor(m_window.get(), devices, QStringLiteral("Update Board"), 0, 0,
                                                   ControlBoard::fromJson(stored));
                ContentDialog* dialog = boardtests::dialogAbove();
                boardtests::pressSave(dialog);
                const std::optional<ControlBoard> edited = QCoro::waitFor(task);
                QVERIFY(edited);
                QCOMPARE(edited->toJson(), stored);
            }
        }
    }

    // Every report of the sample whose configuration is complete runs over yesterday with the
    // figures of the peer's generator; the one left open waits for the operator's choices.
    void everyReportOfTheSampleRuns() {
        applyAppTheme(*qApp);
        const auto reports = itemsOf<ReportItemNode>(FeatureType::report);
        std::set<QString> kinds;
        for (const auto& node : reports) {
            std::visit(
                [&](const auto& config) {
                    using Config = std::decay_t<decltype(config)>;
                    if constexpr (std::is_same_v<Config, MonitoringReportConfig>)
                        kinds.insert(config.dataType ? enumName(*config.dataType) : QStringLiteral("open"));
                    if constexpr (std::is_same_v<Config, UsageReportConfig>) kinds.insert(QStringLiteral("usage"));
                    if constexpr (std::is_same_v<Config, CostReportConfig>)
                        for (const PriceExpression& price : config.priceExpressions.value_or(QList<PriceExpression>{}))
                            kinds.insert(QStringLiteral("cost ") + price.expression.section(u' ', 0, 0));
                },
                node->content.config);
        }
        QCOMPARE(kinds, (std::set<QString>{"details", "summary", "open", "usage", "cost Daily", "cost Weekly"}));

        const Json peerState = m_peer->control("GET", QStringLiteral("/_control/state"));
        const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(0, 0));
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        const auto generate = [&](const QString& name) -> std::unique_ptr<ReportPage> {
            const auto found = std::find_if(reports.cbegin(), reports.cend(), [&](const auto& n) { return n->name == name; });
            if (found == reports.cend()) return nullptr;
            auto page = std::make_unique<ReportPage>(*found, false);
            page->resize(1200, 800);
            page->show();
            // The range is offered once the report's device and parameters are known.
            if (auto* range = page->form()->findChild<QComboBox*>(QStringLiteral("reportRange")))
                testsupport::chooseComboEntry(range, QStringLiteral("Yesterday"));
            if (!page->form()->generateButton()->isEnabled()) return page;
            QTest::mouseClick(page->form()->generateButton(), Qt::LeftButton);
            (void)QTest::qWaitFor([&page] { return page->result() != nullptr; }, 15000);
            return page;
        };

        // Readings of yesterday, one a minute, from the week of values the peer keeps.
        auto details = generate(QStringLiteral("Feeder readings"));
        QVERIFY(details && details->result());
        ReportGridView* grid = details->result()->grid();
        QCOMPARE(grid->model()->rowCount(), 1440);
        const qint64 valueStart = peerState["series"]["value"]["start"].get<qint64>();
        const qint64 firstIndex = (yesterday.toMSecsSinceEpoch() - valueStart + 59'999) / 60'000;
        QList<qint64> rowTimes;
        for (int row = 0; row < 1440; row += 97) rowTimes.append(valueStart + (firstIndex + row) * 60'000);
        const QList<double> volts = readings(11, QStringLiteral("V"), rowTimes);
        const QList<double> factors = readings(11, QStringLiteral("PF"), rowTimes);
        // The report holds two decimals: each reading to within half of the last.
        for (int i = 0, row = 0; row < 1440; ++i, row += 97) {
            QVERIFY(qAbs(rawValue(grid, row, 2).toDouble() - volts.at(i)) <= 0.005 + 1e-9);
            QVERIFY(qAbs(rawValue(grid, row, 5).toDouble() - factors.at(i)) <= 0.005 + 1e-9);
        }

        // The pump's day: one aggregate, at yesterday noon; its energy is the mean of the meter's
        // readings once a minute over the day.
        auto summary = generate(QStringLiteral("Pump by day 每日"));
        QVERIFY(summary && summary->result());
        grid = summary->result()->grid();
        QCOMPARE(grid->model()->rowCount(), 1);
        QList<qint64> minutes;
        for (qint64 t = yesterday.toMSecsSinceEpoch(); t < today.toMSecsSinceEpoch(); t += 60'000) minutes.append(t);
        const QList<double> pumpEnergy = readings(31, QStringLiteral("kWh"), minutes);
        const qint64 mean = qRound64(std::accumulate(pumpEnergy.cbegin(), pumpEnergy.cend(), 0.0) * 100 /
                                     double(pumpEnergy.size()));
        // The report shows one decimal: the mean to within half of it.
        QVERIFY(qAbs(qRound64(rawValue(grid, 0, 3).toDouble() * 100) - mean) <= 5);

        // Water used yesterday: the meter at its end against the one at midnight (one decimal).
        auto usage = generate(QStringLiteral("Nước tiêu thụ"));
        QVERIFY(usage && usage->result());
        const QDateTime end = std::get<ReportResultState>(usage->controller()->state()).query.to;
        QCOMPARE(end, today.addMSecs(-1));
        const qint64 used = reading(21, QStringLiteral("Total"), end) - reading(21, QStringLiteral("Total"), yesterday);
        QVERIFY(used > 0);
        QVERIFY(qAbs(qRound64(rawValue(usage->result()->grid(), 0, 2).toDouble() * 100) - used) <= 5);

        // The feeder's cost: default price until 08:00, day and evening prices, default again.
        auto cost = generate(QStringLiteral("Electricity cost"));
        QVERIFY(cost && cost->result());
        grid = cost->result()->grid();
        const QList<std::tuple<QDateTime, QDateTime, double>> buckets{
            {yesterday, yesterday.addSecs(8 * 3600), 0.12},
            {yesterday.addSecs(8 * 3600), yesterday.addSecs(17 * 3600), 0.18},
            {yesterday.addSecs(17 * 3600), yesterday.addSecs(22 * 3600), 0.24},
            {yesterday.addSecs(22 * 3600), end, 0.12}};
        QCOMPARE(grid->model()->rowCount(), int(buckets.size()));
        for (int i = 0; i < buckets.size(); ++i) {
            const auto [from, to, price] = buckets[i];
            const qint64 consumed = reading(11, QStringLiteral("kWh"), to) - reading(11, QStringLiteral("kWh"), from);
            QVERIFY(consumed > 0);
            QCOMPARE(qRound64(rawValue(grid, i, 5).toDouble() * 100), consumed);
            // The amount to the cent.
            QVERIFY(qAbs(rawValue(grid, i, 7).toDouble() - double(consumed) / 100 * price) <= 0.005 + 1e-9);
        }

        // Every field open: nothing to generate until the operator chooses.
        auto open = generate(QStringLiteral("Ad hoc"));
        QVERIFY(open && !open->result());
        QVERIFY(!open->form()->generateButton()->isEnabled());
    }
};

KORVANA_TEST(SamplePlantPeerTest)
#include "SamplePlantPeerTest.moc"
