// The dashboard page in the three languages, and in organise mode, written to
// <build>/screenshots for a look. The checks: every card lies inside the grid's width, no two
// cards overlap, and no header text is cut.
#include "boards/BoardCard.h"
#include "boards/DashboardPage.h"
#include "core/app/Localization.h"
#include "shell/ui/LocalTexts.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QLabel>
#include <QTest>

using namespace boardtests;

// Takes a fixed set of four boards through one dashboard page, once for each language and once
// more in English organise mode. The boards go into a node held in memory, the page built on it
// places them as cards, and the test reads the rectangles back from the page's grid. The language
// is set before the page is built and returns to English after each row.
Q_DECLARE_METATYPE(KVLocalizations::Kind)

namespace {
// The name is decoded as UTF-8 because the samples hold Chinese text; id and param must stay
// Latin-1. Without a colour the style keeps its default.
ParamItem item(const char* id, const char* name, qint64 deviceId, const char* param, std::optional<qint64> color = {}) {
    ParamItem p;
    p.id = QString::fromLatin1(id);
    p.name = QString::fromUtf8(name);
    p.param = QString::fromLatin1(param);
    p.deviceId = deviceId;
    p.enabled = true;
    if (color) p.style = TextStyleSetting{*color, std::nullopt, std::nullopt, std::nullopt};
    return p;
}

// Places are percentages on twelve columns: Meters takes 4/12 (0 to 33.3) and Pumps the other
// 8/12, ending at 100. The two column boards fill the lower half, 50 wide each, so the input
// itself has no overlap.
QList<ChartBoard> sampleBoards() {
    TextBoard meters;
    meters.id = QStringLiteral("t1");
    meters.name = QStringLiteral("Meters 電錶 Đồng hồ");
    meters.x = 0;
    meters.y = 0;
    meters.width = 4 * 100.0 / 12;
    meters.height = 50;
    meters.params = {item("i1", "Volts 電壓", 3, "V", 0xFF1565C0), item("i2", "Energy", 1, "kWh"),
                     item("i3", "Gone", 5, "kWh")};
    // The copy keeps y = 0, which puts Pumps in the same row as Meters; a field not set again
    // below carries over.
    TextBoard pumps = meters;
    pumps.id = QStringLiteral("t2");
    pumps.name = QStringLiteral("Pumps");
    pumps.x = 100.0 * 4 / 12;
    pumps.width = 100.0 * 8 / 12;
    pumps.height = 25;
    pumps.params = {item("p1", "Flow", 2, "flow")};
    pumps.style = TextStyleSetting{0xFF2E7D32, 18.0, std::nullopt, FontWeightEnum::bold};
    // Column boards (the fake service has no history: they show their cards with "Empty").
    ColumnBoard compare;
    compare.id = QStringLiteral("c1");
    compare.name = QStringLiteral("Energy 電能");
    compare.x = 0;
    compare.y = 50;
    compare.width = 50;
    compare.height = 50;
    compare.monitorType = MonitorType::consumption;
    compare.params = {item("e1", "Energy", 1, "kWh", 0xFF1565C0)};
    ColumnBoard range = compare;
    range.id = QStringLiteral("c2");
    range.name = QStringLiteral("Điện áp");
    range.x = 50;
    range.monitorType = MonitorType::value;
    range.params = {item("v1", "Volts", 3, "V"), item("v2", "Chiller", 3, "kWh")};
    return {meters, pumps, compare, range};
}
}  // namespace

class DashboardScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs even when a check has ended the row early, so the language can't leak into the next
    // one.
    void cleanup() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    void page_data() {
        QTest::addColumn<KVLocalizations::Kind>("language");
        QTest::addColumn<bool>("organize");
        QTest::newRow("en") << KVLocalizations::Kind::En << false;
        QTest::newRow("vi") << KVLocalizations::Kind::Vi << false;
        QTest::newRow("zh") << KVLocalizations::Kind::ZhHant << false;
        QTest::newRow("en-organize") << KVLocalizations::Kind::En << true;
    }
    void page() {
        QFETCH(KVLocalizations::Kind, language);
        QFETCH(bool, organize);
        BoardsFixture fixture;
        Json list = Json::array();
        for (const ChartBoard& b : sampleBoards()) list.push_back(chartBoardToJson(b));
        auto node = std::make_shared<DashboardItemNode>(QStringLiteral("dash"), std::nullopt, QStringLiteral("Plant 工廠"),
                                                        true, std::nullopt, DashboardContent{sampleBoards()});
        switchLanguage(KVLocalizations(language));
        // Owns the page as its parent, so a check that returns early still frees it.
        QWidget window;
        window.resize(1300, 760);
        auto* page = new DashboardPage(node, true, &window);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (organize) page->setOrganizeMode(true);
        // Lets the event loop run, so pending layout work can finish before the rectangles are
        // read.
        QTest::qWait(100);
        const QRect gridRect = page->grid()->rect();
        QList<QRect> cards;
        for (const PlacedGridItem& placed : page->grid()->items()) {
            const QRect r = page->grid()->rectOf(placed);
            QVERIFY(gridRect.contains(r));
            // Comparing with the earlier cards covers each pair once: four cards give 0+1+2+3 = 6
            // checks. Cards that only touch share no pixel and pass.
            for (const QRect& other : std::as_const(cards)) QVERIFY(!other.intersects(r));
            cards << r;
        }
        for (BoardCard* card : page->findChildren<BoardCard*>()) {
            QLabel* title = card->titleLabel();
            QVERIFY2(title->width() >= title->sizeHint().width(), qPrintable(title->text()));
        }
        // Comes after the checks, so a row that fails them writes no picture. The row's tag keeps
        // the names apart, as in "dashboard-en-organize".
        QVERIFY(testsupport::saveScreenshot(&window, QStringLiteral("dashboard-") + QString::fromLatin1(QTest::currentDataTag())));
    }
};

KORVANA_TEST(DashboardScreensTest)
#include "DashboardScreensTest.moc"
