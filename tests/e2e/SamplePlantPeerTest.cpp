// The peer's sample plant (what `scripts/run --with-peer` shows) read by the client: every page
// kind holds boards of every kind over devices whose models define their parameters, and each
// board goes through its editor and back unchanged.

#include "boards/BoardEditors.h"
#include "boards/BoardStyles.h"
#include "core/app/AppGlobals.h"
#include "core/model/ConfigLookups.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "tests/boards/EditorDriver.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QTemporaryDir>
#include <QTest>

#include <set>

using testsupport::awaitTask;

namespace {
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
};

KORVANA_TEST(SamplePlantPeerTest)
#include "SamplePlantPeerTest.moc"
