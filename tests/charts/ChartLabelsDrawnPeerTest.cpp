// What the charts really draw, read from their scenes as the operator sees them: the axis label
// texts Qt Charts lays out and the plot's size. A dashboard with line, range column and
// comparison column boards (at the sample plant's sizes and at the smallest the grid offers) and
// a trend page are shown in the room the main shell leaves for a page at common window sizes,
// over values near 0.001, 1, 1000, 2,000,000 and a billion, negative values and a flat line,
// before and after a zoom, in the three languages. Wherever a plot is shown, no axis label is cut
// short, at least two value labels and two time labels stand beside it without overlapping, and
// the plot keeps a usable height.
#include "boards/BoardCard.h"
#include "boards/ColumnChartBoard.h"
#include "boards/DashboardGrid.h"
#include "boards/DashboardPage.h"
#include "boards/LineChartBoard.h"
#include "core/app/NotificationCenter.h"
#include "shell/CollapsiblePanel.h"
#include "shell/WindowTitleBar.h"
#include "shell/ui/LocalTexts.h"
#include "tests/boards/PeerItems.h"
#include "tests/charts/DrawnAxes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"
#include "trend/TrendChartCard.h"
#include "trend/TrendPage.h"

#include <QGraphicsScene>
#include <QVBoxLayout>
#include <QGraphicsTextItem>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

using chartstests::faultsOf;
using chartstests::settle;
using testsupport::awaitTask;

namespace {
// The main shell around a page: the window's title bar and the navigation bar above it, the
// page tree panel (expanded) beside it.
constexpr int kNavigationBarHeight = 56;
QSize pageRoomIn(const QSize& window) {
    return window - QSize(CollapsiblePanel::kExpandedWidth, WindowTitleBar::kHeight + kNavigationBarHeight);
}
ParamItem item(const char* id, const char* param) { return boardtests::peerItem(id, 1, param); }

// Line, range column and comparison column boards at the sample plant's sizes (8 x 3 and
// 6 x 4 slots) and at the smallest the grid offers them (4 x 3).
QList<ChartBoard> boards() {
    const auto place = [](auto board, const char* id, int x, int y, int width, int height) {
        board.id = QString::fromLatin1(id);
        board.name = QStringLiteral("Board ") + board.id;
        board.x = x * 100.0 / 12;
        board.y = y * 100.0 / 12;
        board.width = width * 100.0 / 12;
        board.height = height * 100.0 / 12;
        return board;
    };
    LineBoard line;
    line.monitorType = MonitorType::value;
    line.params = {item("k", "kWh"), item("v", "V")};
    ColumnBoard range;
    range.monitorType = MonitorType::value;
    range.params = {item("k", "kWh"), item("v", "V")};
    ColumnBoard compare = range;
    compare.params = {item("k", "kWh")};
    return {place(line, "line", 0, 0, 8, 3),     place(line, "line-small", 8, 0, 4, 3),
            place(range, "range", 0, 3, 6, 4),   place(compare, "compare", 6, 3, 6, 4),
            place(range, "range-small", 0, 7, 4, 3), place(compare, "compare-small", 4, 7, 4, 3)};
}

struct Magnitude {
    const char* name;
    double scale;
    double offset;
};
}  // namespace

Q_DECLARE_METATYPE(KVLocalizations::Kind)

class ChartLabelsDrawnPeerTest : public QObject {
    Q_OBJECT
    testsupport::PeerClient m_peer;

    // Checks every chart of the page at every window size, in every language, before and after
    // a zoom into the middle of each chart's range.
    void checkAtEverySize(QWidget* window, const std::function<QList<QChartView*>()>& charts,
                          const std::function<void(bool)>& zoom, const QString& what) {
        const QList<QSize> windows{{1024, 640}, {1100, 700}, {1600, 900}, {1920, 1080}};
        const QList<KVLocalizations::Kind> languages{KVLocalizations::Kind::En, KVLocalizations::Kind::Vi,
                                                     KVLocalizations::Kind::ZhHant};
        QStringList faults;
        for (const QSize& size : windows)
            for (KVLocalizations::Kind language : languages)
                for (bool zoomed : {false, true}) {
                    switchLanguage(KVLocalizations(language));
                    window->resize(pageRoomIn(size));
                    zoom(zoomed);
                    const QList<QChartView*> views = charts();
                    settle(views);
                    for (QChartView* view : views) {
                        const QString fault = faultsOf(view);
                        if (!fault.isEmpty())
                            faults << QStringLiteral("%1 %2x%3 %4%5 %6: %7")
                                          .arg(what)
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(KVLocalizations(language).localeName(), zoomed ? QStringLiteral(" zoomed") : QString(),
                                               view->objectName() + u'@' + view->parentWidget()->objectName(), fault);
                    }
                    zoom(false);
                }
        switchLanguage(KVLocalizations(KVLocalizations::Kind::En));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 12).join(u'\n') +
                                              QStringLiteral("\n(%1 faults)").arg(faults.size())));
    }

    void setMagnitude(double scale, double offset) {
        m_peer->control("POST", QStringLiteral("/_control/value-shape"), Json{{"scale", scale}, {"offset", offset}});
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_peer.start());
        // A day of one-minute values (line boards, trend cards) and of hourly aggregates (column
        // boards), growing.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "value"}, {"count", 1440}, {"step", 60'000}, {"live", true}});
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "aggregated"}, {"start", now - 50 * 3'600'000LL}, {"step", 3'600'000}, {"live", true}});
    }
    void cleanupTestCase() {
        setMagnitude(1, 0);
        m_peer.stop();
    }

    void magnitudes_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offset");
        // The generator's values run from 0.25 to 100.15.
        QTest::newRow("near 0.001") << 1e-5 << 0.0;
        QTest::newRow("near 1") << 0.01 << 0.0;
        QTest::newRow("near 1000") << 10.0 << 0.0;
        QTest::newRow("near 2,000,000") << 10.0 << 2e6;
        QTest::newRow("near a billion") << 1000.0 << 1e9;
        QTest::newRow("negative") << 1.0 << -500.0;
        QTest::newRow("flat") << 0.0 << 230.0;
    }

    void dashboardBoards_data() { magnitudes_data(); }
    void dashboardBoards() {
        QFETCH(double, scale);
        QFETCH(double, offset);
        setMagnitude(scale, offset);
        auto node = std::make_shared<DashboardItemNode>(QStringLiteral("dash"), std::nullopt, QStringLiteral("Energy"), false,
                                                        std::nullopt, DashboardContent{boards()});
        QWidget window;
        window.resize(pageRoomIn({1600, 900}));
        auto* page = new DashboardPage(node, false, &window);
        auto* fill = new QVBoxLayout(&window);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto lines = [page] { return page->findChildren<LineBoardView*>(); };
        const auto columns = [page] { return page->findChildren<ColumnBoardView*>(); };
        QTRY_COMPARE_WITH_TIMEOUT(lines().size() + columns().size(), 6, 10000);
        // The ranges of the last 24 hours: every time of day has data on both sides.
        for (ColumnBoardView* board : columns()) {
            if (board->isComparison()) board->selectComparison(CompareFilter::last24hOverPrevious24h);
            else board->selectRange(AllFilterEnum::last24h);
        }
        for (LineBoardView* board : lines()) board->selectRange(AllFilterEnum::last24h);
        const auto loaded = [&] {
            const QList<LineBoardView*> lineBoards = lines();
            const QList<ColumnBoardView*> columnBoards = columns();
            return std::all_of(lineBoards.cbegin(), lineBoards.cend(), [](auto* b) { return !b->isLoading() && b->hasData(); }) &&
                   std::all_of(columnBoards.cbegin(), columnBoards.cend(),
                               [](auto* b) { return !b->isLoading() && b->chart()->hasData(); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 15000);
        for (LineBoardView* board : lines()) board->chartView()->parentWidget()->setObjectName(board->board().id);
        for (ColumnBoardView* board : columns()) board->chart()->chartView()->parentWidget()->setObjectName(board->board().id);
        const auto charts = [&] {
            QList<QChartView*> views;
            for (LineBoardView* board : lines()) views << board->chartView();
            for (ColumnBoardView* board : columns()) views << board->chart()->chartView();
            return views;
        };
        const auto zoom = [&](bool in) {
            awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, in));
            for (LineBoardView* board : lines()) {
                const auto [from, to] = board->visibleRange();
                board->zoomAround((from + to) / 2, in ? 0.3 : 100.0);
            }
            for (ColumnBoardView* board : columns()) {
                const int slotCount = int(board->chart()->slotTimes().size());
                board->chart()->zoomAround(slotCount / 2, in ? 0.3 : 100.0);
            }
        };
        checkAtEverySize(&window, charts, zoom, QStringLiteral("dashboard"));
        awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, false));
    }

    void trendCard_data() { magnitudes_data(); }
    void trendCard() {
        QFETCH(double, scale);
        QFETCH(double, offset);
        setMagnitude(scale, offset);
        TrendContent content;
        content.board.name = QStringLiteral("Feeder");
        content.board.interval = 60;
        content.board.params = {item("k", "kWh"), item("v", "V")};
        for (ParamItem& p : content.board.params) p.enabled = false;  // loads once, no refresh
        auto node = std::make_shared<TrendItemNode>(QStringLiteral("trend"), std::nullopt, QStringLiteral("Feeder"), false,
                                                    std::nullopt, content);
        QWidget window;
        window.resize(pageRoomIn({1600, 900}));
        auto* page = new TrendPage({node}, &window);
        auto* fill = new QVBoxLayout(&window);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(page->cards().size(), 1);
        TrendChartCard* card = page->cards().first();
        QTRY_VERIFY_WITH_TIMEOUT(!card->isBusy() && card->hasPlottableSeries(), 15000);
        card->chartView()->parentWidget()->setObjectName(QStringLiteral("trend"));
        const auto zoom = [card](bool in) {
            awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, in));
            const auto [from, to] = card->visibleRange();
            card->zoomAround((from + to) / 2, in ? 0.3 : 100.0);
        };
        checkAtEverySize(&window, [card] { return QList<QChartView*>{card->chartView()}; }, zoom, QStringLiteral("trend"));
        awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, false));
    }
};

KORVANA_TEST(ChartLabelsDrawnPeerTest)
#include "ChartLabelsDrawnPeerTest.moc"
