// A trend page over a parameter with a year of one-minute values on the peer (525,600 records):
// the year read through the trend loader in pages, merged and drawn thinned, Shift and the wheel
// zooming in with the detail thinned again from the full series, and the live switch bringing
// the values recorded since.

#include "charts/ParamSeriesLoader.h"
#include "charts/SeriesThinning.h"
#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/NotificationCenter.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "shell/ui/AppTheme.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"
#include "trend/TrendChartCard.h"
#include "trend/TrendPage.h"

#include <QApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTest>
#include <QWheelEvent>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

using testsupport::account;
using testsupport::awaitTask;

namespace {
constexpr qint64 kYear = 525'600;
constexpr qint64 kMinute = 60'000;

// A window from a fixed start, without an end.
class SinceRange final : public TimeRange {
public:
    explicit SinceRange(qint64 startMs) : m_start(startMs) {}
    std::optional<QDateTime> start() const override { return QDateTime::fromMSecsSinceEpoch(m_start); }
    std::optional<QDateTime> end() const override { return std::nullopt; }
    QString label(const KVLocalizations&) const override { return QStringLiteral("year"); }

private:
    qint64 m_start;
};

Json yearNode(bool live) {
    const Json item{{"id", "kwh"},       {"name", "Energy"}, {"style", {{"color", 0xFF1565C0}}}, {"showUnit", true},
                    {"param", "kWh"},    {"deviceId", 1},    {"enabled", live},                 {"icon", nullptr}};
    return Json{{"id", "year"},
                {"parentId", nullptr},
                {"name", "A year of minutes"},
                {"editable", true},
                {"icon", nullptr},
                {"content", {{"board", {{"params", Json::array({item})}, {"name", "A year of minutes"}, {"style", nullptr},
                                        {"interval", 1}, {"fractionDigits", 1}}}}},
                {"type", "trend"}};
}

QLineSeries* lineOf(const TrendChartCard& card) {
    const auto series = card.chartView()->chart()->series();
    return series.isEmpty() ? nullptr : qobject_cast<QLineSeries*>(series.first());
}

int thinningColumnsOfCard(const TrendChartCard& card) {
    return thinningColumnsOf(int(card.chartView()->chart()->plotArea().width()));
}
}  // namespace

class TrendYearPeerTest : public QObject {
    Q_OBJECT

    testsupport::PeerClient m_peer;
    QTemporaryDir m_dir;
    qint64 m_yearStart = 0;

    // A year of one-minute values for the monitored parameter, ending a few seconds before the
    // next minute's value is recorded (the series keeps growing, a value a minute).
    void storeYear(qint64 secondsToNext) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_yearStart = now + secondsToNext * 1000 - kYear * kMinute;
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "monitor"}, {"count", kYear}, {"start", m_yearStart}, {"step", kMinute}, {"live", true}});
    }
    QList<Json> monitorRequests() {
        QList<Json> out;
        for (const Json& entry : m_peer->requests(QStringLiteral("main")))
            if (entry["path"] == "/monitor/value/list") out << entry;
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        QVERIFY(m_peer.start());
        testsupport::storeAccounts(*m_peer.operator->(), Json::array({account("r", "root", "root")}));
        testsupport::installLocalSettings(m_dir.path(), nullptr, QStringLiteral("root"));
        m_peer->control("POST", QStringLiteral("/_control/config"), Json{{"changes", {{"trend", Json::array({yearNode(false)})}}}});
        testsupport::reloadConfig(*configRepository);
    }
    void init() { m_peer.clearRequestsAndFaults(); }
    void cleanupTestCase() {
        destroyGlobalForTests(localSettingsStore);
        m_peer.stop();
    }

    void yearIsLoadedPagedDrawnThinnedAndZoomed() {
        storeYear(30);
        const QList<PageNodePtr> nodes = configRepository->nodesOf(FeatureType::trend);
        QCOMPARE(nodes.size(), 1);
        std::unique_ptr<TrendPage> page(trendPageOf(nodes));
        page->resize(1400, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QCOMPARE(page->cards().size(), 1);
        TrendChartCard* card = page->cards().first();
        QTRY_VERIFY_WITH_TIMEOUT(card->loadsFinished() >= 1 && !card->isBusy(), 30000);
        // The card's own window, the last 24 hours: one page of the year's newest values.
        const qsizetype day = card->series().first().points.size();
        QVERIFY2(day == 1440 || day == 1441, qPrintable(QString::number(day)));
        QVERIFY(card->shownPointCount(QStringLiteral("kwh")) <= card->chartView()->width());

        // The whole year through the card's loader, from the year's first value on.
        m_peer.clearRequestsAndFaults();
        const ParamItem item = card->series().first().item;
        const auto loader = std::make_shared<TrendSeriesLoader>(std::make_shared<SinceRange>(m_yearStart), item);
        QElapsedTimer timer;
        timer.start();
        const std::optional<BoardHistory> fetched = awaitTask(loader->load(), 120000);
        const qint64 loadMs = timer.elapsed();
        QVERIFY(fetched);
        const QList<ChartPoint>& points = loader->points();
        QCOMPARE(points.size(), kYear);
        for (qsizetype i = 0; i < points.size(); ++i)
            if (points[i].rawTime != m_yearStart + i * kMinute) QFAIL(qPrintable(QStringLiteral("value %1 out of place").arg(i)));
        // Paged in ascending order, 20,000 values a page, each page from the last one's end.
        const QList<Json> pages = monitorRequests();
        QVERIFY2(pages.size() >= (kYear + 19'999) / 20'000, qPrintable(QString::number(pages.size())));
        qint64 previousFrom = -1;
        for (const Json& request : pages) {
            QCOMPARE(request["query"]["limit"][0].get<std::string>(), std::string("20000"));
            QCOMPARE(request["query"]["order"][0].get<std::string>(), std::string("asc"));
            const qint64 from = std::stoll(request["query"]["from"][0].get<std::string>());
            QVERIFY(from > previousFrom);
            previousFrom = from;
        }
        qInfo().noquote() << QStringLiteral("a year of one-minute values (%1 records) loaded in %2 pages: %3 ms")
                                 .arg(points.size())
                                 .arg(pages.size())
                                 .arg(loadMs);

        // Drawn as a rebuild draws the loaders' caches: never more points than pixel columns.
        card->showSeries({TrendSeries{item, points}});
        QLineSeries* line = lineOf(*card);
        QVERIFY(line);
        const auto [from, to] = card->visibleRange();
        QCOMPARE(line->points(), thinToColumns(points, from, to, thinningColumnsOfCard(*card)));
        QVERIFY(line->count() <= card->chartView()->width());
        QVERIFY(line->count() > 100);

        // Shift and the wheel zoom in around the middle; the line is thinned again from the full
        // year, down to every minute once the window is narrow enough.
        awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, true));
        QVERIFY(card->zoomPanEnabled());
        QWidget* viewport = card->chartView()->viewport();
        const QPointF middle = viewport->rect().center();
        for (int step = 0; step < 8; ++step) {
            QWheelEvent wheel(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ShiftModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        const auto [zoomFrom, zoomTo] = card->visibleRange();
        QVERIFY(zoomTo - zoomFrom < (to - from) / 5);
        QCOMPARE(line->points(), thinToColumns(points, zoomFrom, zoomTo, thinningColumnsOfCard(*card)));
        QVERIFY(line->count() <= card->chartView()->width());
        const qsizetype inside = (zoomTo - zoomFrom) / kMinute;
        QVERIFY2(line->count() >= inside, qPrintable(QStringLiteral("%1 of %2").arg(line->count()).arg(inside)));
        for (qsizetype i = 2; i + 1 < line->count(); ++i) QCOMPARE(line->at(i).x() - line->at(i - 1).x(), double(kMinute));
        awaitTask(NotificationCenter::instance().pushNotification(notifications::kShiftPress, false));
    }

    // The live switch: stored through the repository, then each refresh appends the values
    // recorded since, here the next minute's.
    void liveSwitchAppendsNewValues() {
        storeYear(8);
        const QList<PageNodePtr> nodes = configRepository->nodesOf(FeatureType::trend);
        std::unique_ptr<TrendPage> page(trendPageOf(nodes));
        page->resize(1400, 900);
        page->show();
        TrendChartCard* card = page->cards().first();
        QTRY_VERIFY_WITH_TIMEOUT(card->loadsFinished() >= 1 && !card->isBusy(), 30000);
        QVERIFY(!card->isLive());
        QVERIFY(!card->isTimerArmed());

        auto* live = card->findChild<QAbstractButton*>(QStringLiteral("boardCardToggle"));
        QTest::mouseClick(live, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(card->isLive() && card->loadsFinished() >= 2 && !card->isBusy(), 30000);
        const auto stored = std::dynamic_pointer_cast<TrendItemNode>(configRepository->nodesOf(FeatureType::trend)[0]);
        QVERIFY(stored->content.board.params[0].enabled);
        QVERIFY(card->isTimerArmed());

        const qint64 last = card->series().first().points.last().rawTime;
        const qsizetype count = card->series().first().points.size();
        const qint64 waitMs = last + kMinute - QDateTime::currentMSecsSinceEpoch() + 15'000;
        QTRY_VERIFY_WITH_TIMEOUT(card->series().first().points.last().rawTime > last, int(std::max<qint64>(waitMs, 15'000)));
        const QList<ChartPoint>& points = card->series().first().points;
        QCOMPARE(points.last().rawTime, last + kMinute);
        // Appended; the oldest minute leaves the running 24 hours about when the new one comes.
        QVERIFY(points.size() == count || points.size() == count + 1);
        for (qsizetype i = 1; i < points.size(); ++i) QCOMPARE(points[i].rawTime - points[i - 1].rawTime, kMinute);
        QCOMPARE(lineOf(*card)->points().last().x(), double(last + kMinute));
        QVERIFY(card->isTimerArmed());

        // Switched off again, through the repository, before the next test class reads the tree.
        QTest::mouseClick(live, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!card->isLive() && !card->isBusy(), 30000);
        QVERIFY(!card->isTimerArmed());
    }
};

KORVANA_TEST(TrendYearPeerTest)
#include "TrendYearPeerTest.moc"
