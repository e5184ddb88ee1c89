/*
 * Runs trend chart cards against a separate peer process and checks what they load, draw and
 * store. A test posts trend nodes to the peer, reloads the global configRepository and builds a
 * card or a page on the nodes it gets back; the card then loads monitor values on its own. Loads
 * are asynchronous, so the tests poll loadsFinished() and isBusy() before they read series, legend
 * or axes. The peer, the repository, the login session and the current language are shared by the
 * tests, and init() restores the session, the faults and the history before the next one starts.
 */
#include "boards/BoardCard.h"
#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/Localization.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "shell/PlaceholderPages.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/LocalTexts.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PeerClient.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"
#include "trend/TrendChartCard.h"
#include "trend/TrendPage.h"

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

#include <cmath>

using testsupport::account;
using testsupport::awaitTask;

namespace {
// The colour is ARGB in a qint64: with alpha FF the value lies above the signed 32-bit range,
// 0xFF1565C0 being 4279592384. The enabled flag carries the live state: an item made with true
// gives a card with an armed timer, and the live switch test reads the same flag back.
Json paramItem(const char* id, const char* name, const char* param, qint64 deviceId, bool enabled, qint64 color) {
    return Json{{"id", id},   {"name", name},         {"style", {{"color", color}}}, {"showUnit", true},
                {"param", param}, {"deviceId", deviceId}, {"enabled", enabled},         {"icon", nullptr}};
}

// The name goes into both the node and its board. The interval is in seconds, 60 for minute data
// and 1 in the live test, and fractionDigits 1 is why the tooltip test expects one decimal.
Json trendNode(const char* id, const char* name, Json params, qint64 interval) {
    return Json{{"id", id},
                {"parentId", nullptr},
                {"name", name},
                {"editable", true},
                {"icon", nullptr},
                {"content", {{"board", {{"params", std::move(params)}, {"name", name}, {"style", nullptr},
                                        {"interval", interval}, {"fractionDigits", 1}}}}},
                {"type", "trend"}};
}

}  // namespace

// Needed for Kind to serve as a test data column in addColumn and QFETCH. The macro has to stand
// outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(KVLocalizations::Kind)

// Trend chart cards against the peer: the sample installation's device 1 has "kWh" and "V",
// whose monitor values the peer keeps recording.
class TrendCardPeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the directory outlives the process
    // working in it.
    std::unique_ptr<PeerProcess> m_peer;

    void reload() { testsupport::reloadConfig(*configRepository); }
    // Stores trend pages on the peer and gives the repository's nodes.
    QList<std::shared_ptr<TrendItemNode>> storeTrends(Json nodes) {
        // The post changes the peer's copy alone; without the reload after it configRepository
        // would still hold the nodes of the test before.
        m_peer->control("POST", QStringLiteral("/_control/config"), Json{{"changes", {{"trend", std::move(nodes)}}}});
        reload();
        QList<std::shared_ptr<TrendItemNode>> out;
        // Nodes that are not trend items are left out, so an index into the result counts trend
        // items only.
        for (const PageNodePtr& node : configRepository->nodesOf(FeatureType::trend))
            if (auto trend = std::dynamic_pointer_cast<TrendItemNode>(node)) out << trend;
        return out;
    }
    // Places the history so that it ends about now: 1440 values 60,000 ms apart start 86,400,000
    // ms, one day, before now. With live set the peer goes on recording after that.
    void setMonitor(qint64 count, qint64 step, bool live) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "monitor"}, {"count", count}, {"start", now - count * step}, {"step", step}, {"live", live}});
    }

private Q_SLOTS:
    // The order matters: the accounts are stored through the running peer, and the repository
    // comes last, on top of the local settings. A failed QVERIFY returns here, so a missing peer
    // is not dereferenced. The second account, a plain user, is there for the live switch test.
    void initTestCase() {
        applyAppTheme(*qApp);
        m_peer = testsupport::startPeerClient(m_dir.path());
        QVERIFY(m_peer);
        testsupport::storeAccounts(*m_peer, Json::array({account("r", "root", "root"), account("u", "viewer", "user")}));
        testsupport::installLocalSettings(m_dir.path());
        testsupport::installConfigRepository();
    }
    // Runs before each test function and data row. It undoes what a test may leave behind, also
    // after a failure halfway: a session of the viewer, a delay not yet used up, or a history in
    // steps of one second.
    void init() {
        awaitTask(localSettingsStore->saveLoginSession(QStringLiteral("root"), QStringLiteral("pw")));
        m_peer->control("DELETE", QStringLiteral("/_control/faults"));
        setMonitor(1440, 60'000, true);
    }
    // Takes things down in the reverse order of initTestCase, the peer last. The language goes
    // back to English because the last screenshot row leaves it at Chinese.
    void cleanupTestCase() {
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
        destroyGlobalForTests(configRepository);
        destroyGlobalForTests(localSettingsStore);
        m_peer.reset();
    }

    // The trend page of the tree: one card per trend item, each with its series drawn thinned.
    void pageShowsEveryItemsSeries() {
        const auto nodes = storeTrends(Json::array(
            {trendNode("t1", "Feeder", Json::array({paramItem("a", "Energy", "kWh", 1, false, 0xFF1565C0),
                                                    paramItem("b", "Voltage", "V", 1, false, 0xFFC62828)}),
                       60),
             trendNode("t2", "Voltage only", Json::array({paramItem("c", "Voltage", "V", 1, false, 0xFF2E7D32)}), 60)}));
        QCOMPARE(nodes.size(), 2);
        // A list of TrendItemNode pointers does not convert to a list of PageNodePtr, so the range
        // constructor converts the elements one by one.
        QList<PageNodePtr> selected(nodes.cbegin(), nodes.cend());
        // Made through the general page factory, so the cast below also checks that the trend
        // feature yields a TrendPage.
        std::unique_ptr<QWidget> page(createNodePage(FeatureType::trend, selected, false, nullptr));
        auto* trend = qobject_cast<TrendPage*>(page.get());
        QVERIFY(trend);
        page->resize(1200, 800);
        page->show();
        QCOMPARE(trend->cards().size(), 2);
        // The cards load independently, so the wait is per card. Both conditions are needed, as a
        // card that has finished one load may be busy with another.
        for (TrendChartCard* card : trend->cards()) QTRY_VERIFY_WITH_TIMEOUT(card->loadsFinished() >= 1 && !card->isBusy(), 15000);
        TrendChartCard* first = trend->cards()[0];
        QCOMPARE(first->series().size(), 2);
        for (const TrendSeries& s : first->series()) {
            // The day holds 1440 values, but time passes between posting the history and loading
            // it, so the oldest may have left the window. The check allows for 40 missing.
            QVERIFY2(s.points.size() >= 1400, qPrintable(QString::number(s.points.size())));
            QVERIFY(first->shownPointCount(s.item.id) > 0);
            // Thinning is measured against the width: the roughly 1440 loaded points may not
            // become more drawn points than the view has pixel columns.
            QVERIFY(first->shownPointCount(s.item.id) <= first->chartView()->width());
        }
        QCOMPARE(first->legendTexts().size(), 2);
        QVERIFY(first->legendTexts()[0].contains(QStringLiteral("Energy (kWh)")));
        QVERIFY(!first->legendTexts().join(u' ').contains(QStringLiteral("!!!")));
        QVERIFY(!first->findChild<QLabel*>(QStringLiteral("trendEmpty"))->isVisible());
        QCOMPARE(first->findChild<QLabel*>(QStringLiteral("boardCardTitle"))->text(), QStringLiteral("Feeder"));
        // Green is the strip of a usable board; the test with one unreadable item expects red in
        // the same place.
        QCOMPARE(first->findChild<BoardCard*>()->stripColour(), QColor(54, 146, 84));
        QVERIFY(!first->isTimerArmed());  // not live
        // The last 24 hours are labelled on whole hours, every n-th, n the same throughout, in the
        // configured pattern; the value axis on a round step.
        const QList<qint64> times = first->timeLabelTimes();
        // Guards the reads of first() below. With just two labels the spacing loop has nothing to
        // compare.
        QVERIFY2(times.size() >= 2, qPrintable(first->timeLabelTexts().join(u' ')));
        // The minute comes from local time and the rest from the epoch value, so zones offset by
        // half an hour work too. 14:30:05 gives 30 * 60,000 + 5,000 = 1,805,000, and 14:00:00
        // gives 0.
        for (qint64 t : times) QCOMPARE(QDateTime::fromMSecsSinceEpoch(t).time().minute() * 60'000 + t % 60'000, 0);
        for (qsizetype i = 2; i < times.size(); ++i) QCOMPARE(times.at(i) - times.at(i - 1), times.at(1) - times.at(0));
        QCOMPARE(first->timeLabelTexts().first(),
                 QDateTime::fromMSecsSinceEpoch(times.first()).toString(u"yyyy-MM-dd HH:mm:ss"_qs));
        // There is one interval fewer than there are ticks: an axis from 0 to 200 with 5 ticks has
        // a step of 200 / 4 = 50.
        const double step = (first->valueAxis()->max() - first->valueAxis()->min()) / (first->valueAxis()->tickCount() - 1);
        // Scales the step into the range from 1 up to 10. For 50 the logarithm is about 1.7, its
        // floor 1, and 50 / 10 = 5; for 0.25 the floor is -1, and 0.25 / 0.1 = 2.5.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
        QVERIFY2(qFuzzyCompare(mantissa, 1) || qFuzzyCompare(mantissa, 2) || qFuzzyCompare(mantissa, 2.5) ||
                     qFuzzyCompare(mantissa, 5),
                 qPrintable(QString::number(step)));
        // The axis has to begin on a multiple of its step, as 100 does with a step of 50, or the
        // tick labels would not be round although the step is.
        QCOMPARE(std::fmod(first->valueAxis()->min(), step), 0.0);
    }

    // Live: each refresh appends the points recorded since the last one, in place.
    void liveModeAppendsNewPoints() {
        // Replaces the minute history set in init() with two minutes of values one second apart.
        // Together with the item's interval of 1 this brings new points within the time the test
        // waits.
        setMonitor(120, 1000, true);
        const auto nodes = storeTrends(Json::array(
            {trendNode("t1", "Live", Json::array({paramItem("a", "Energy", "kWh", 1, true, 0xFF1565C0)}), 1)}));
        TrendChartCard card(nodes[0]);
        card.resize(900, 400);
        card.show();
        QTRY_VERIFY_WITH_TIMEOUT(card.loadsFinished() >= 1, 15000);
        QVERIFY(card.isTimerArmed());
        // Taken before the next wait, as the refreshes change the card's series in place.
        const qint64 lastBefore = card.series()[0].points.last().rawTime;
        const qsizetype countBefore = card.series()[0].points.size();
        // Refreshes count as finished loads too, so 3 stands for the first load and two refreshes.
        QTRY_VERIFY_WITH_TIMEOUT(card.loadsFinished() >= 3, 15000);
        QVERIFY(card.series()[0].points.last().rawTime > lastBefore);
        QVERIFY(card.series()[0].points.size() > countBefore);
        const auto& points = card.series()[0].points;
        // Strictly rising times show that a refresh neither repeats the last known point nor
        // inserts one out of order.
        for (qsizetype i = 1; i < points.size(); ++i) QVERIFY(points[i].rawTime > points[i - 1].rawTime);
        QVERIFY(card.isTimerArmed());
    }

    // The user picks "Last hour": the card shows that window only.
    void rangeChangeShowsTheNewWindow() {
        const auto nodes = storeTrends(Json::array(
            {trendNode("t1", "Feeder", Json::array({paramItem("a", "Energy", "kWh", 1, false, 0xFF1565C0)}), 60)}));
        TrendChartCard card(nodes[0]);
        card.resize(900, 400);
        card.show();
        QTRY_VERIFY_WITH_TIMEOUT(card.loadsFinished() >= 1, 15000);
        QVERIFY(card.series()[0].points.size() >= 1400);
        auto* box = card.findChild<QComboBox*>(QStringLiteral("boardCardSelector"));
        box->setFocus();
        // Goes through the selector as a user would, while olderLoadChangesNothing calls
        // selectRange() directly. The range is expected to change at once and the data later.
        QTest::keyClick(box, Qt::Key_Home);  // "Last hour", the first choice
        QCOMPARE(card.range(), AllFilterEnum::lastHour);
        QTRY_VERIFY_WITH_TIMEOUT(card.loadsFinished() >= 2 && !card.isBusy(), 15000);
        // The clock is read after the load, so the window began slightly more than an hour before
        // this moment; 5 s of slack cover the difference.
        const qint64 hourAgo = QDateTime::currentMSecsSinceEpoch() - 3'600'000 - 5'000;
        // An hour of minute values is 60 points, or 61 when a value falls on both edges. The lower
        // bound of 59 leaves room for one not there at either end.
        QVERIFY(card.series()[0].points.size() <= 61);
        QVERIFY(card.series()[0].points.size() >= 59);
        QVERIFY(card.series()[0].points.first().rawTime >= hourAgo);
        const auto [from, to] = card.visibleRange();
        QVERIFY(qAbs((to - from) - 3'600'000) < 10'000);
    }

    // A range change while a slow load runs: the old load changes nothing when it ends, and the
    // busy state follows the new one.
    void olderLoadChangesNothing() {
        const auto nodes = storeTrends(Json::array(
            {trendNode("t1", "Feeder", Json::array({paramItem("a", "Energy", "kWh", 1, true, 0xFF1565C0)}), 60)}));
        // With count 1 the delay hits a single request, the card's first load; the load after the
        // range change is answered at normal speed and overtakes it.
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", "/monitor/value/list"}, {"delayMs", 2000}, {"count", 1}});
        TrendChartCard card(nodes[0]);
        card.resize(900, 400);
        card.show();
        // The first load is already under way when show() returns, so the range change below does
        // interrupt it.
        QVERIFY(card.isBusy());
        card.selectRange(AllFilterEnum::lastHour);
        // Exactly 1: the load that was replaced must not be counted, or the card would look
        // finished with the wrong window.
        QTRY_VERIFY_WITH_TIMEOUT(card.loadsFinished() == 1 && !card.isBusy(), 15000);
        QVERIFY(card.series()[0].points.size() <= 61);
        // The slow last-24-hour load ends: the series stay those of the last hour.
        QTest::qWait(2500);
        // The wait of 2.5 s outlasts the delay of 2 s, so the old answer has come by now. The live
        // interval of 60 s is far longer, so no refresh can raise the count meanwhile.
        QCOMPARE(card.loadsFinished(), 1);
        QVERIFY(card.series()[0].points.size() <= 61);
        QVERIFY(!card.isBusy());
        QVERIFY(card.isTimerArmed());
    }

    // A click shows one tooltip with every series' value at that time.
    void tooltipListsEverySeries() {
        const auto nodes = storeTrends(Json::array(
            {trendNode("t1", "Feeder", Json::array({paramItem("a", "Energy", "kWh", 1, false, 0xFF1565C0),
                                                    paramItem("b", "Voltage", "V", 1, false, 0xFFC62828)}),
                       60)}));
        TrendChartCard card(nodes[0]);
        card.resize(900, 400);
        card.show();
        QTRY_VERIFY_WITH_TIMEOUT(card.loadsFinished() >= 1, 15000);
        QWidget* viewport = card.chartView()->viewport();
        // A graphics view gets its mouse events through its viewport, so the click is sent there
        // and not to the chart view.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
        QVERIFY(card.tooltip());
        const QStringList texts = card.tooltip()->texts();
        // Also guards the reads of texts[1] and texts[2]; the lines follow the order of the
        // parameters in the board.
        QCOMPARE(texts.size(), 3);  // the time, then one line per series
        QVERIFY(QRegularExpression(QStringLiteral("^Energy: \\d+\\.\\d kWh$")).match(texts[1]).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^Voltage: \\d+\\.\\d V$")).match(texts[2]).hasMatch());
    }

    // A deleted device: its legend entry is marked, the title turns red, the chart is empty.
    void invalidItemIsMarked() {
        const auto nodes = storeTrends(Json::array(
            {trendNode("t1", "Gone", Json::array({paramItem("a", "Old meter", "kWh", 99, false, 0xFF1565C0)}), 60)}));
        TrendChartCard card(nodes[0]);
        card.resize(900, 400);
        card.show();
        // The load has to finish even though no value can be fetched for device 99, or the card
        // would stay busy for good.
        QTRY_VERIFY_WITH_TIMEOUT(card.loadsFinished() >= 1, 15000);
        QVERIFY(card.series()[0].points.isEmpty());
        QVERIFY(card.legendTexts()[0].contains(QStringLiteral("!!!")));
        auto* empty = card.findChild<QLabel*>(QStringLiteral("trendEmpty"));
        // The card is shown, so isVisible() tells the label's own state here; under a hidden
        // parent it would be false in any case.
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("Empty"));
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("boardCardTitle"))->palette().color(QPalette::WindowText),
                 QColor(198, 40, 40));
    }

    // One unreadable item of two: the board is not usable, so title and strip turn red, while
    // the readable item's line is drawn.
    void oneUnreadableItemTurnsTheTitleRed() {
        const auto nodes = storeTrends(Json::array(
            {trendNode("t1", "Half gone", Json::array({paramItem("a", "Energy", "kWh", 1, false, 0xFF1565C0),
                                                       paramItem("b", "Old meter", "kWh", 99, false, 0xFF2E7D32)}),
                       60)}));
        TrendChartCard card(nodes[0]);
        card.resize(900, 400);
        card.show();
        QTRY_VERIFY_WITH_TIMEOUT(card.loadsFinished() >= 1, 15000);
        // One readable item is enough to plot, although the marks on title and strip judge the
        // board as a whole.
        QVERIFY(card.hasPlottableSeries());
        QVERIFY(!card.legendTexts()[0].contains(QStringLiteral("!!!")));
        QVERIFY(card.legendTexts()[1].contains(QStringLiteral("!!!")));
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("boardCardTitle"))->palette().color(QPalette::WindowText),
                 QColor(198, 40, 40));
        QCOMPARE(card.findChild<BoardCard*>()->stripColour(), QColor(198, 40, 40));
    }

    // The live switch stores through the repository; without the trend section it fails and
    // nothing changes.
    void liveSwitchStoresThroughTheRepository() {
        const auto nodes = storeTrends(Json::array(
            {trendNode("t1", "Feeder", Json::array({paramItem("a", "Energy", "kWh", 1, false, 0xFF1565C0)}), 60)}));
        TrendChartCard card(nodes[0]);
        card.resize(900, 400);
        card.show();
        QTRY_VERIFY_WITH_TIMEOUT(card.loadsFinished() >= 1, 15000);
        auto* live = card.findChild<QAbstractButton*>(QStringLiteral("boardCardToggle"));
        QVERIFY(!live->isChecked());
        // The switch is labelled, in the language of the moment.
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("boardCardToggleLabel"))->text(), u"Live"_qs);
        // The card already exists, so this checks that a label on screen follows a language
        // switch.
        switchLanguage(KVLocalizations(KVLocalizations::Kind::Vi));
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("boardCardToggleLabel"))->text(), u"Trực tiếp"_qs);
        switchLanguage(KVLocalizations(KVLocalizations::Kind::En));

        // The session changes while the card stays open: the right to store is judged when the
        // switch is used, not when the card was made.
        awaitTask(localSettingsStore->saveLoginSession(QStringLiteral("viewer"), QStringLiteral("pw")));
        QTest::mouseClick(live, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!card.isBusy(), 15000);
        QVERIFY(!card.isLive());
        // The click itself flips the button, so it has to be set back when storing fails; card and
        // button are checked apart for that reason.
        QVERIFY(!live->isChecked());

        awaitTask(localSettingsStore->saveLoginSession(QStringLiteral("root"), QStringLiteral("pw")));
        QTest::mouseClick(live, Qt::LeftButton);
        // Going live loads the values again, which makes at least the second finished load.
        QTRY_VERIFY_WITH_TIMEOUT(card.isLive() && card.loadsFinished() >= 2 && !card.isBusy(), 15000);
        QVERIFY(live->isChecked());
        QVERIFY(card.isTimerArmed());
        // Fetched anew from the repository, so the check does not lean on the node the card was
        // built with.
        const auto stored = std::dynamic_pointer_cast<TrendItemNode>(configRepository->nodesOf(FeatureType::trend)[0]);
        QVERIFY(stored->content.board.params[0].enabled);
    }

    void screenshots_data() {
        QTest::addColumn<KVLocalizations::Kind>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("en") << KVLocalizations::Kind::En << "en";
        QTest::newRow("vi") << KVLocalizations::Kind::Vi << "vi";
        QTest::newRow("zh_Hant") << KVLocalizations::Kind::ZhHant << "zh_Hant";
    }
    void screenshots() {
        QFETCH(KVLocalizations::Kind, kind);
        QFETCH(QString, suffix);
        // Set before the page is made, so its texts are built in that language.
        setCurrentLanguage(KVLocalizations(kind));
        const auto nodes = storeTrends(Json::array(
            {trendNode("t1", "Feeder 饋線 Điện", Json::array({paramItem("a", "Energy 電能", "kWh", 1, true, 0xFF1565C0),
                                                                paramItem("b", "Điện áp", "V", 1, true, 0xFFC62828)}),
                       60),
             trendNode("t2", "Old meter", Json::array({paramItem("c", "Gone", "kWh", 99, false, 0xFF2E7D32)}), 60)}));
        QList<PageNodePtr> selected(nodes.cbegin(), nodes.cend());
        std::unique_ptr<TrendPage> page(trendPageOf(selected));
        page->resize(1400, 900);
        page->show();
        // The first card is live and may start another load at any time, so the wait asks for one
        // finished load and not for an idle card.
        for (TrendChartCard* card : page->cards()) QTRY_VERIFY_WITH_TIMEOUT(card->loadsFinished() >= 1, 15000);
        QWidget* viewport = page->cards()[0]->chartView()->viewport();
        // Opens the tooltip so that the picture includes it.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
        QVERIFY(page->cards()[0]->tooltip());
        QVERIFY(testsupport::saveScreenshot(page.get(), QStringLiteral("trend-page-") + suffix));
        const QString emptyText = page->cards()[1]->findChild<QLabel*>(QStringLiteral("trendEmpty"))->text();
        // The second card plots device 99 and so shows the empty text. The comparison follows the
        // screenshot, which is therefore saved even when the text is wrong.
        QCOMPARE(emptyText, localText(KVLocalizations(kind), QStringLiteral("空"), QStringLiteral("Trống"), QStringLiteral("Empty")));
    }
};

// The include below brings in the meta-object code, needed here because the Q_OBJECT class is
// defined in a .cpp file.
KORVANA_TEST(TrendCardPeerTest)
#include "TrendCardPeerTest.moc"
