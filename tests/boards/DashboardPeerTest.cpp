// The sample plant's dashboards against the peer, opened from the page tree as a user opens
// them: the text, line, comparison and range column boards show values that keep moving with the
// peer's growing history; organise mode moves and resizes cards (snapping into place), each
// change reaches the service as the page node it stores, and the placement survives leaving and
// re-entering the page and a fresh client; add, duplicate and delete through the card menu and
// the board editor store what the page shows. Pictures of the sample dashboard with its data, in
// the three languages and in organise mode.
#include "boards/BoardCard.h"
#include "boards/ColumnChartBoard.h"
#include "boards/DashboardPage.h"
#include "boards/LineChartBoard.h"
#include "boards/TextBoard.h"
#include "charts/ParamSeriesLoader.h"
#include "charts/ValueHistory.h"
#include "core/app/Json.h"
#include "core/app/Log.h"
#include "shell/CollapsiblePanel.h"
#include "shell/PageTreePanel.h"
#include "shell/PageTreeUiState.h"
#include "shell/WindowTitleBar.h"
#include "shell/ui/LocalTexts.h"
#include "tests/boards/DrawnTextBoard.h"
#include "tests/boards/EditorDriver.h"
#include "tests/boards/GridDriver.h"
#include "tests/boards/PeerItems.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/PeerClient.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QFloat16>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace boardtests;
using testsupport::answerDialog;
using testsupport::answerNextMenu;

Q_DECLARE_METATYPE(KVLocalizations::Kind)

namespace {
// The value history of the line boards gains a record every two seconds.
constexpr int kValueStepMs = 2000;

qsizetype recordCount(const ParamSeriesLoader& loader) {
    return std::visit([](const auto& list) { return list.size(); }, loader.records());
}
qint64 lastRecordTime(const ParamSeriesLoader& loader) {
    return std::visit([](const auto& list) { return list.isEmpty() ? qint64(0) : valueRecordMillis(list.last()); },
                      loader.records());
}

// Runs the pending refresh of each chart board now instead of after its wait.
void hurryChartRefreshes(QWidget* page) {
    for (ChartBoardView* view : page->findChildren<ChartBoardView*>()) view->refreshNow();
}
}  // namespace

class DashboardPeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<PageTreeUiState> m_ui;
    QPointer<PageTreePanel> m_panel;
    std::vector<std::unique_ptr<ConfigRepository>> m_retired;

    // A client as after start-up: the configuration read from the peer, the dashboard tree's
    // panel in a window with the plant's folder open.
    void startClient() {
        closeClient();
        // The former client's repository may still be catching up with the service: it is
        // retired (dropped at the end) rather than destroyed under its running request.
        if (configRepository.isSet()) {
            m_retired.emplace_back(&configRepository.get());
            configRepository.resetForTests();
        }
        testsupport::installConfigRepository();
        m_ui = std::make_unique<PageTreeUiState>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1500, 900);
        m_panel = new PageTreePanel(FeatureType::dashboard, true, false, {}, *m_ui, PageTreeEnvironment::application(),
                                    m_window.get());
        m_panel->resize(m_window->size());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QWidget* folder = m_panel->pane()->findChild<QWidget*>(u"node:dash-folder"_qs);
        QVERIFY(folder);
        QTest::mouseClick(folder, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->pane()->findChild<QWidget*>(u"node:dash-energy"_qs), 3000);
    }
    void closeClient() {
        m_window.reset();
        m_ui.reset();
    }
    // Selects a dashboard item in the pane; its page once shown.
    DashboardPage* openPage(const QString& id) {
        QWidget* entry = m_panel->pane()->findChild<QWidget*>(u"node:"_qs + id);
        if (!entry) return nullptr;
        QTest::mouseClick(entry, Qt::LeftButton);
        DashboardPage* page = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            page = m_panel->findChild<DashboardPage*>();
            return page && page->node()->id == id && page->isVisible() && page->grid() &&
                   page->grid()->unbuiltCards() == 0;  // the grid builds a card per event-loop turn
        }, 3000);
        return shown ? page : nullptr;
    }
    template <typename View>
    View* boardView(DashboardPage* page, const char* id) {
        QWidget* card = page->grid()->cardOf(QString::fromLatin1(id));
        if (auto* view = qobject_cast<View*>(card)) return view;
        return card ? card->findChild<View*>() : nullptr;
    }
    // The boards of a dashboard as the peer stores them, by id.
    std::map<QString, Json> storedBoards(const char* pageId) {
        std::map<QString, Json> boards;
        const Json config = m_peer->control("GET", u"/_control/config"_qs);
        for (const Json& node : config["data"]["dashboard"])
            if (node.value("id", std::string()) == pageId)
                for (const Json& board : node["content"]["boards"]) boards[board["id"].get<QString>()] = board;
        return boards;
    }
    // The page node of each dashboard update the client sent, in order.
    QList<Json> sentPages(const char* pageId) {
        QList<Json> sent;
        for (const Json& entry : m_peer->requests(u"main"_qs))
            if (entry["path"] == "/config/dashboard")
                for (const Json& node : entry["payload"])
                    if (node.value("id", std::string()) == pageId) sent.append(node);
        return sent;
    }
    int valueRequests(const char* mode) {
        int count = 0;
        for (const Json& entry : m_peer->requests(u"main"_qs)) {
            if (entry["path"] != "/value/list") continue;
            const bool aggregated = entry["query"].contains("mode");
            if (mode ? aggregated && entry["query"]["mode"][0] == mode : !aggregated) ++count;
        }
        return count;
    }
    // The sample dashboard's boards have loaded (every text row shows a value).
    static bool energyLoaded(DashboardPage* page) {
        for (TextBoardValueRow* row : page->findChildren<TextBoardValueRow*>())
            if (!row->value()) return false;
        for (ChartBoardView* view : page->findChildren<ChartBoardView*>())
            if (view->isLoading() || view->roundsFinished() == 0) return false;
        return !page->findChildren<ChartBoardView*>().isEmpty();
    }

private Q_SLOTS:
    void initTestCase() {
        m_peer = testsupport::startPeerClient(m_dir.path(), {u"--sample"_qs, u"plant"_qs});
        QVERIFY(m_peer);
        testsupport::storeAccounts(*m_peer, Json::array({testsupport::account("r", "root", "root")}));
        testsupport::installLocalSettings(m_dir.path(), nullptr, u"root"_qs);
        m_peer->control("POST", u"/_control/history"_qs,
                        Json{{"kind", "value"}, {"count", 6 * 1800}, {"step", kValueStepMs}, {"live", true}});
        initLogger(m_dir.filePath(u"logs"_qs));
    }
    void init() { m_peer->control("DELETE", u"/_control/requests"_qs); }
    void cleanup() {
        closeClient();
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }
    void cleanupTestCase() {
        closeClient();
        destroyGlobalForTests(configRepository);
        m_retired.clear();
        destroyGlobalForTests(localSettingsStore);
        resetLoggerForTests();
        m_peer.reset();
    }

    void theSampleDashboardShowsMovingValues() {
        startClient();
        DashboardPage* page = openPage(u"dash-energy"_qs);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(energyLoaded(page), 10000);

        // Text rows: every line reads its value ("= " and the value with two digits and the
        // register's unit).
        auto* now = boardView<TextBoardView>(page, "dash-now");
        QVERIFY(now);
        QCOMPARE(now->rows().size(), 3);
        QVERIFY2(now->rows().at(0)->valueText().startsWith(u"= "_qs) && now->rows().at(0)->valueText().endsWith(u" (kW)"_qs),
                 qPrintable(now->rows().at(0)->valueText()));
        // Line board: raw values of today, one line per item, both with points.
        auto* line = boardView<LineBoardView>(page, "dash-trend");
        QVERIFY(line && line->hasData());
        QCOMPARE(line->loaders().size(), 2);
        for (const auto& loader : line->loaders()) QVERIFY(recordCount(*loader) > 1);
        QCOMPARE(line->legendTexts(), (QStringList{u"Main (kW)"_qs, u"Chiller (kW)"_qs}));
        // One parameter: today over yesterday, hourly, yesterday's columns faded beside today's.
        auto* compare = boardView<ColumnBoardView>(page, "dash-compare");
        QVERIFY(compare && compare->isComparison());
        QVERIFY(compare->chart()->hasData());
        QCOMPARE(compare->chart()->series().size(), 2);
        QCOMPARE(compare->chart()->series().at(0).name, u"Yesterday"_qs);
        QVERIFY(compare->chart()->series().at(0).isPrevious);
        QCOMPARE(compare->chart()->series().at(1).name, u"Today"_qs);
        // Several parameters: a column series each over today.
        auto* split = boardView<ColumnBoardView>(page, "dash-split");
        QVERIFY(split && !split->isComparison());
        QCOMPARE(split->range(), std::optional(AllFilterEnum::today));
        QCOMPARE(split->chart()->series().size(), 3);
        QVERIFY(split->chart()->hasData());
        QVERIFY(!compare->showsConfigurationError() && !split->showsConfigurationError());

        // Time passes: the peer records new values; the boards' next refreshes bring them.
        const qsizetype points = recordCount(*line->loaders().first());
        const qint64 newest = lastRecordTime(*line->loaders().first());
        // The energy counter's line: it rises by a tenth of a kWh every few seconds, where the
        // plant's power may hold its hundredths for several.
        TextBoardValueRow* counter = now->rows().at(2);
        QCOMPARE(counter->item().param, u"kWh"_qs);
        const QString text = counter->valueText();
        const int hourlyLoads = valueRequests("hour");
        const int compareRounds = compare->roundsFinished(), splitRounds = split->roundsFinished();
        QTest::qWait(kValueStepMs + 200);
        hurryChartRefreshes(page);
        for (TextBoardValueRow* row : now->rows()) row->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(recordCount(*line->loaders().first()) > points, 5000);
        QVERIFY(lastRecordTime(*line->loaders().first()) > newest);
        QTRY_VERIFY_WITH_TIMEOUT(counter->valueText() != text, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(compare->roundsFinished() > compareRounds && split->roundsFinished() > splitRounds, 5000);
        // Two loaders of the comparison and three of the range chart asked again, in hours.
        QCOMPARE(valueRequests("hour") - hourlyLoads, 5);
        // After the refresh the chain waits a minute again.
        QTRY_VERIFY_WITH_TIMEOUT(boardtests::waitsAbout(line->nextRefreshInMs(), kChartRefreshMs), 5000);

        // The water page: its boards have no stored place; the text board takes the free top-left
        // slot (and keeps no place), the line board goes beside it and that place is stored.
        page = openPage(u"dash-water"_qs);
        QVERIFY(page);
        QCOMPARE(placedCard(page, u"dash-water"_qs), (PlacedGridItem{u"dash-water"_qs, 0, 0, 6, 3}));
        QCOMPARE(placedCard(page, u"dash-flow"_qs), (PlacedGridItem{u"dash-flow"_qs, 6, 0, 6, 3}));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSavingLayout() && storedBoards("dash-water")["dash-flow"]["x"] == 50.0, 5000);
        QCOMPARE(storedBoards("dash-water")["dash-flow"]["y"], Json(0.0));
        QVERIFY(storedBoards("dash-water")["dash-water"]["x"].is_null());
        auto* flow = boardView<LineBoardView>(page, "dash-flow");
        QTRY_VERIFY_WITH_TIMEOUT(flow && !flow->isLoading() && flow->hasData(), 10000);
        auto* water = boardView<TextBoardView>(page, "dash-water");
        QTRY_VERIFY_WITH_TIMEOUT(water->rows().at(0)->valueText().endsWith(u" (m3/h)"_qs), 5000);
        QVERIFY(QRegularExpression(u"^= \\d+\\.\\d (\\(m3/h\\))$"_qs).match(water->rows().at(0)->valueText()).hasMatch());
    }

    void pictures_data() {
        QTest::addColumn<KVLocalizations::Kind>("language");
        QTest::addColumn<bool>("organize");
        for (const auto& [tag, kind] : {std::pair{"en", KVLocalizations::Kind::En}, std::pair{"vi", KVLocalizations::Kind::Vi},
                                        std::pair{"zh", KVLocalizations::Kind::ZhHant}}) {
            QTest::newRow(tag) << kind << false;
            QTest::newRow((QByteArray(tag) + "-organize").constData()) << kind << true;
        }
    }
    // The sample dashboard with its data: nothing of a card outside the grid, no card over
    // another.
    void pictures() {
        QFETCH(KVLocalizations::Kind, language);
        QFETCH(bool, organize);
        switchLanguage(KVLocalizations(language));
        startClient();
        DashboardPage* page = openPage(u"dash-energy"_qs);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(energyLoaded(page), 10000);
        if (organize) QTest::mouseClick(page->organizeSwitch(), Qt::LeftButton);
        QTest::qWait(1700);  // the columns' grow-in
        QVERIFY(testsupport::saveScreenshot(m_window.get(), u"dashboard-sample-"_qs + QString::fromLatin1(QTest::currentDataTag())));
        QList<QRect> cards;
        for (const PlacedGridItem& placed : page->grid()->items()) {
            const QRect r = page->grid()->rectOf(placed);
            QVERIFY(page->grid()->rect().contains(r));
            for (const QRect& other : std::as_const(cards)) QVERIFY(!other.intersects(r));
            cards << r;
        }
        // The header's controls stand whole inside their card; a title that has to give way to
        // them (the comparison's selector is as wide as its longest choice) keeps its full text
        // as its tooltip.
        for (BoardCard* card : page->findChildren<BoardCard*>()) {
            for (QWidget* control : {static_cast<QWidget*>(card->selector()), card->exportButton(), card->itemMenu()})
                if (control) QVERIFY(card->rect().contains(QRect(control->mapTo(card, QPoint()), control->size())));
            QLabel* title = card->titleLabel();
            QVERIFY(title->width() > 0);
            if (title->width() < title->sizeHint().width()) QCOMPARE(title->toolTip(), title->text());
        }
    }

    // The text boards of the sample dashboards in the room the main shell leaves for a page at
    // common window sizes: every line stands whole in its card, its value and unit never cut, its
    // name cut short only with the whole name as tooltip; no scroll bar across a card, and from
    // 1100x700 on none at all.
    void textBoardsFitAtWindowSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("mayScroll");
        QTest::newRow("1024x640") << QSize(1024, 640) << true;
        QTest::newRow("1100x700") << QSize(1100, 700) << false;
        QTest::newRow("1366x768") << QSize(1366, 768) << false;
        QTest::newRow("1600x900") << QSize(1600, 900) << false;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << false;
    }
    void textBoardsFitAtWindowSizes() {
        QFETCH(QSize, size);
        QFETCH(bool, mayScroll);
        startClient();
        // The main shell's title bar and navigation bar (56 px) stand above the page tree panel.
        m_window->resize(size - QSize(0, WindowTitleBar::kHeight + 56));
        m_panel->resize(m_window->size());
        QStringList faults;
        for (const QString& id : {u"dash-energy"_qs, u"dash-water"_qs}) {
            DashboardPage* page = openPage(id);
            QVERIFY(page);
            QTRY_VERIFY_WITH_TIMEOUT(energyLoaded(page), 10000);
            QTest::qWait(50);  // the rows' new values laid out
            const QList<TextBoardView*> boards = page->findChildren<TextBoardView*>();
            QVERIFY(!boards.isEmpty());
            for (TextBoardView* board : boards) {
                for (TextBoardValueRow* row : board->rows()) QVERIFY(!row->valueText().isEmpty());
                for (const QString& fault : textBoardFaults(board, mayScroll)) faults << id + u' ' + fault;
            }
            QVERIFY(testsupport::saveScreenshot(m_window.get(), u"dashboard-text-"_qs + id + u'-' +
                                                                    QString::fromLatin1(QTest::currentDataTag())));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Organise mode: a card dragged down and another resized by its corner snap into place, each
    // change goes out as the page node and is what the service stores; leaving and re-entering
    // the page, and a fresh client, show the same places.
    void organiseModePlacementSurvivesPageChangesAndARestart() {
        startClient();
        DashboardPage* page = openPage(u"dash-energy"_qs);
        QVERIFY(page);
        QVERIFY(!editCover(page, u"dash-split"_qs)->isVisible());
        QTest::mouseClick(page->organizeSwitch(), Qt::LeftButton);
        QVERIFY(page->organize());
        QVERIFY(editCover(page, u"dash-split"_qs)->isVisible());
        QVERIFY(sentPages("dash-energy").isEmpty());  // toggling stores nothing

        const QPoint step = slotStep(page);
        // The range board from (6, 3) five rows down.
        dragCard(page, u"dash-split"_qs, QPoint(60, 60), QPoint(step.x() / 3, 5 * step.y() + step.y() / 3));
        QCOMPARE(placedCard(page, u"dash-split"_qs), (PlacedGridItem{u"dash-split"_qs, 6, 8, 6, 4}));
        QWidget* cell = page->grid()->findChild<QWidget*>(u"dashboardCell:dash-split"_qs);
        // The card glides to its slot.
        QVERIFY(cell->geometry() != page->grid()->rectOf(placedCard(page, u"dash-split"_qs)));
        QTRY_COMPARE_WITH_TIMEOUT(cell->geometry(), page->grid()->rectOf(placedCard(page, u"dash-split"_qs)), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSavingLayout(), 5000);
        // The text board one row shorter and two slots narrower, by its corner.
        QWidget* cover = editCover(page, u"dash-now"_qs);
        dragCard(page, u"dash-now"_qs, QPoint(cover->width() - 5, cover->height() - 5), QPoint(-2 * step.x(), -step.y()));
        QCOMPARE(placedCard(page, u"dash-now"_qs), (PlacedGridItem{u"dash-now"_qs, 0, 0, 2, 2}));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSavingLayout(), 5000);
        QVERIFY(page->organize());  // a layout save keeps organise mode on

        // Each change went out as the whole page node; the last one is what the service holds.
        const QList<Json> sent = sentPages("dash-energy");
        QCOMPARE(sent.size(), 2);
        std::map<QString, Json> stored = storedBoards("dash-energy");
        QCOMPARE(sent.last()["content"]["boards"].size(), stored.size());
        for (const Json& board : sent.last()["content"]["boards"])
            QCOMPARE(jsonText(board), jsonText(stored[board["id"].get<QString>()]));
        QCOMPARE(stored["dash-split"]["y"].get<double>(), inSlots(8));
        QCOMPARE(stored["dash-split"]["x"].get<double>(), 50.0);
        QCOMPARE(stored["dash-now"]["width"].get<double>(), inSlots(2));
        QCOMPARE(stored["dash-now"]["height"].get<double>(), inSlots(2));
        // The first save already held the drag (each save starts from the stored node).
        QCOMPARE(sent.first()["content"]["boards"][3]["y"].get<double>(), inSlots(8));
        QCOMPARE(sent.first()["content"]["boards"][0]["width"].get<double>(), inSlots(4));
        // Nothing else of the boards changed.
        QCOMPARE(stored["dash-trend"]["markerConfig"]["width"].get<double>(), 6.0);
        QCOMPARE(stored["dash-compare"]["monitorType"], Json("consumption"));

        const QList<PlacedGridItem> placed = page->grid()->items();
        const QString storedText = jsonText(sent.last()["content"]);
        const qsizetype sentBefore = sent.size();
        // Another page and back: the stored places, organise mode off.
        QVERIFY(openPage(u"dash-water"_qs));
        page = openPage(u"dash-energy"_qs);
        QVERIFY(page);
        QCOMPARE(page->grid()->items(), placed);
        QVERIFY(!page->organize());
        // A fresh client against the same service.
        startClient();
        page = openPage(u"dash-energy"_qs);
        QVERIFY(page);
        QCOMPARE(page->grid()->items(), placed);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSavingLayout(), 3000);
        // Opening stored nothing new for this page.
        for (const Json& node : sentPages("dash-energy").mid(sentBefore)) QCOMPARE(jsonText(node["content"]), storedText);
    }

    // Add, duplicate and delete on the water page: each stores the page node with the boards the
    // page then shows, at the places it shows them.
    void addDuplicateAndDeleteReachTheService() {
        startClient();
        DashboardPage* page = openPage(u"dash-water"_qs);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSavingLayout(), 5000);
        // A card takes the pointer once its first load is over (the busy ring covers it), and
        // every board operation builds the cards again.
        const auto menuOf = [&](const char* id) {
            [&] { QTRY_COMPARE_WITH_TIMEOUT(page->grid()->unbuiltCards(), qsizetype(0), 3000); }();
            const auto busy = page->findChildren<ChartBoardView*>();
            [&] { QTRY_VERIFY_WITH_TIMEOUT(std::none_of(busy.begin(), busy.end(), [](auto* v) { return v->isLoading(); }), 10000); }();
            return page->grid()->cardOf(QString::fromLatin1(id))->findChild<BoardCard*>()->itemMenu();
        };

        // Duplicate the line board: a new id, the same board, at the first free place.
        auto answer = answerNextMenu(u"Duplicate"_qs);
        QTest::mouseClick(menuOf("dash-flow"), Qt::LeftButton);
        answerDialog(u"Ok"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(storedBoards("dash-water").size(), size_t(3), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSavingLayout(), 5000);
        QString copyId;
        for (const auto& [id, board] : storedBoards("dash-water"))
            if (id != u"dash-water"_qs && id != u"dash-flow"_qs) copyId = id;
        QVERIFY(!copyId.isEmpty());
        Json copy = storedBoards("dash-water")[copyId];
        QCOMPARE(copy["name"], Json("Flow 流量"));
        QCOMPARE(copy["params"], storedBoards("dash-water")["dash-flow"]["params"]);
        QCOMPARE(copy["x"].get<double>(), 0.0);
        QCOMPARE(copy["y"].get<double>(), 25.0);
        QCOMPARE(placedCard(page, copyId), (PlacedGridItem{copyId, 0, 3, 6, 3}));
        QTRY_VERIFY_WITH_TIMEOUT(boardView<LineBoardView>(page, copyId.toLatin1().constData())->hasData(), 10000);

        // Add a column board of two parameters through the editor.
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        ContentDialog* dialog = dialogAbove();
        QVERIFY(dialog);
        QVERIFY(typeInto(dialog, u"boardName"_qs, u"Nước 水"_qs));
        QVERIFY(choose(dialog, u"graphType"_qs, u"Column"_qs));
        QVERIFY(choose(dialog, u"monitorType"_qs, u"Value"_qs));
        QVERIFY(choose(dialog, u"boardHeight"_qs, u"25"_qs));
        QVERIFY(choose(dialog, u"boardWidth"_qs, u"50"_qs));
        for (const char* param : {"Flow", "Pressure"}) {
            click(shown<QAbstractButton>(dialog, u"addItem"_qs));
            ContentDialog* itemDialog = dialogAbove(dialog);
            QVERIFY(itemDialog);
            QVERIFY(typeInto(itemDialog, u"itemName"_qs, QString::fromLatin1(param)));
            QVERIFY(choose(itemDialog, u"itemDevice"_qs, u"Đồng hồ nước tòa A (ID 21)"_qs));
            QVERIFY(choose(itemDialog, u"itemParam"_qs, QString::fromLatin1(param)));
            pressSave(itemDialog);
            QTRY_VERIFY_WITH_TIMEOUT(!dialogAbove(dialog), 3000);
        }
        pressSave(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(storedBoards("dash-water").size(), size_t(4), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSavingLayout(), 5000);
        QString addedId;
        for (const auto& [id, board] : storedBoards("dash-water"))
            if (board["name"] == "Nước 水") addedId = id;
        QVERIFY(!addedId.isEmpty());
        const Json added = storedBoards("dash-water")[addedId];
        QCOMPARE(added["type"], Json("column"));
        QCOMPARE(added["params"].size(), size_t(2));
        // Tried at the taken top-left slot, it went to the first place where it fits, stored so.
        QCOMPARE(added["x"].get<double>(), 50.0);
        QCOMPARE(added["y"].get<double>(), 25.0);
        QCOMPARE(placedCard(page, addedId), (PlacedGridItem{addedId, 6, 3, 6, 3}));
        auto* column = boardView<ColumnBoardView>(page, addedId.toLatin1().constData());
        QVERIFY(column && !column->isComparison());
        QTRY_VERIFY_WITH_TIMEOUT(!column->isLoading() && column->chart()->hasData(), 10000);

        // Delete the copy: the other boards keep their places.
        answer = answerNextMenu(u"Delete"_qs);
        QTest::mouseClick(menuOf(copyId.toLatin1().constData()), Qt::LeftButton);
        answerDialog(u"Ok"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(storedBoards("dash-water").size(), size_t(3), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(page->grid()->items().size(), 3, 3000);
        QVERIFY(!page->grid()->cardOf(copyId));
        QCOMPARE(placedCard(page, addedId), (PlacedGridItem{addedId, 6, 3, 6, 3}));
        QCOMPARE(storedBoards("dash-water").count(copyId), size_t(0));
    }

};

KORVANA_TEST(DashboardPeerTest)
#include "DashboardPeerTest.moc"
