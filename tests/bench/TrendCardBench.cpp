// A trend card holding a year of one-minute data in each of four series (525,600 points each):
// the first paint of the loaded series, a live refresh that appends 10 points to every series,
// and a wheel zoom from the whole window, each painted offscreen and timed as the best of nine
// runs. The baseline is
// the same chart fed every point of every series (no thinning), measured in the same run.
// Two figures complete the picture: the point difference of a refresh, which runs on a worker,
// and the thinning of a whole year into the plot's columns, the widest view the model layer
// could be asked for.

#include "charts/TimeRanges.h"
#include "shell/ui/AppTheme.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestRegistry.h"
#include "tests/trend/TrendFixture.h"
#include "trend/TrendChartCard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>
#include <functional>

namespace {
constexpr qsizetype kYear = 525'600;
constexpr qint64 kMinute = testsupport::kMinuteMs;
constexpr int kSeries = 4;

// Paints a widget into a canvas kept between paints, as a window paints into its backing store
// (a fresh pixmap per paint would add the allocation and first touch of its pages to every figure).
void paint(QWidget& widget) {
    static QPixmap canvas;
    if (canvas.size() != widget.size()) canvas = QPixmap(widget.size());
    widget.render(&canvas);
}

double bestOf(int runs, const std::function<void()>& prepare, const std::function<void()>& run) {
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed());
    }
    return double(best) / 1e6;
}

// A chart view of four lines on a time and a value axis.
struct BareChart {
    QChartView view;
    QChart* chart = new QChart;
    QDateTimeAxis* x = new QDateTimeAxis(chart);
    QValueAxis* y = new QValueAxis(chart);
    QList<QLineSeries*> lines;

    explicit BareChart(QSize size) {
        chart->legend()->hide();
        view.setChart(chart);
        view.setRenderHint(QPainter::Antialiasing, false);
        view.resize(size);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        for (int k = 0; k < kSeries; ++k) {
            auto* line = new QLineSeries;
            line->setPen(QPen(QColor(33, 33, 33), 2));
            chart->addSeries(line);
            line->attachAxis(x);
            line->attachAxis(y);
            lines.append(line);
        }
    }
};

QString ms(double v) { return QString::number(v, 'f', 2); }
}  // namespace

class TrendCardBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void yearOfMinutesInFourSeries() {
        applyAppTheme(*qApp);
        ShellFixture fixture;  // no devices: the card's own loads find nothing to fetch
        const QDateTime now(QDate(2026, 6, 30), QTime(12, 0));
        ScopedTimeRangeClock clock(now);
        const qint64 startMs = now.toMSecsSinceEpoch() - (kYear - 1) * kMinute;

        QList<TrendSeries> year;
        QList<TrendSeries> grown;  // the same after a refresh that brought 10 new points each
        for (int k = 0; k < kSeries; ++k) {
            year.append(TrendSeries{testsupport::trendItem(k), testsupport::wavePoints(k, startMs, 0, kYear)});
            QList<ChartPoint> more = year.last().points;
            more.append(testsupport::wavePoints(k, startMs, kYear, 10));
            grown.append(TrendSeries{testsupport::trendItem(k), std::move(more)});
        }

        TrendChartCard card(testsupport::trendNodeOf(QStringLiteral("Year of minutes"), kSeries));
        card.resize(1400, 520);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        card.selectRange(AllFilterEnum::last3d);  // the widest window the card offers
        QTRY_VERIFY_WITH_TIMEOUT(card.loadsFinished() >= 2 && !card.isBusy(), 10000);
        QCoreApplication::processEvents();

        const double firstPaint = bestOf(9, {}, [&] {
            card.showSeries(year);
            paint(card);
        });
        for (const TrendSeries& s : card.series())
            QVERIFY(card.shownPointCount(s.item.id) <= card.chartView()->width());
        const qsizetype shownPerSeries = card.shownPointCount(QStringLiteral("s0"));

        QList<std::pair<qsizetype, QList<ChartPoint>>> updates;
        const double refresh = bestOf(
            9,
            [&] {
                card.showSeries(year);
                paint(card);  // the card as it stood before the refresh, painted
                updates.clear();
                for (int k = 0; k < kSeries; ++k) updates.append({k, grown[k].points});
            },
            [&] {
                card.updateSeriesPoints(std::move(updates));
                paint(card);
            });
        QCOMPARE(card.series()[0].points.size(), kYear + 10);

        const double repaint = bestOf(9, {}, [&] { paint(card); });

        ChartPointDiff diff;
        const QList<ChartPoint> fetched = testsupport::wavePoints(0, startMs, kYear - 1, 11);
        const double diffMs = bestOf(9, {}, [&] { diff = diffChartPoints(year[0].points, fetched, grown[0].points); });
        QCOMPARE(diff.added.size(), 10);

        const qint64 centre = now.toMSecsSinceEpoch() - 36 * 3'600'000;
        const double zoom = bestOf(
            9,
            [&] {
                card.zoomAround(centre, 1e6);  // back to the whole window
                card.showSeries(year);
                paint(card);
            },
            [&] {
                card.zoomAround(centre, 0.8);
                paint(card);
            });
        QVERIFY(card.visibleRange().second - card.visibleRange().first < 3 * 86'400'000LL);

        QList<QPointF> thinned;
        const int columns = card.chartView()->width();
        const double wholeYear = bestOf(9, {}, [&] {
            for (int k = 0; k < kSeries; ++k)
                thinned = thinToColumns(year[k].points, startMs, now.toMSecsSinceEpoch(), thinningColumnsOf(columns));
        });
        QVERIFY(thinned.size() <= columns);

        // The baseline: one chart of the same size fed every point.
        BareChart naive(card.chartView()->size());
        naive.y->setRange(-60, 100 * kSeries + 60);
        const auto feed = [&](const QList<TrendSeries>& series) {
            for (int k = 0; k < kSeries; ++k) {
                QList<QPointF> all;
                all.reserve(series[k].points.size());
                for (const ChartPoint& p : series[k].points) all.append(QPointF(double(p.rawTime), p.value));
                naive.lines[k]->replace(all);
            }
        };
        const QDateTime windowStart = now.addDays(-3);
        const double naiveFirst = bestOf(2, [&] { for (QLineSeries* l : naive.lines) l->clear(); }, [&] {
            feed(year);
            naive.x->setRange(windowStart, now);
            paint(naive.view);
        });
        const double naiveRefresh = bestOf(2, [&] { feed(year); }, [&] {
            feed(grown);
            paint(naive.view);
        });
        const double naiveZoom = bestOf(2, {}, [&] {
            naive.x->setRange(windowStart.addSecs(3600), now.addSecs(-3600));
            paint(naive.view);
        });

        // How the card drew before: four points for each pixel column, each line replaced with
        // the chart told at once, then both axes set (every line's geometry made again per
        // replace and per axis move).
        BareChart plain(card.chartView()->size());
        const auto feedThinned = [&](const QList<TrendSeries>& series, qint64 from, qint64 to) {
            const int pixels = std::max(1, int(plain.chart->plotArea().width()));
            double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
            for (int k = 0; k < kSeries; ++k) {
                const QList<QPointF> thinnedLine = thinToColumns(series[k].points, from, to, pixels);
                for (const QPointF& p : thinnedLine) {
                    low = std::min(low, p.y());
                    high = std::max(high, p.y());
                }
                plain.lines[k]->replace(thinnedLine);
            }
            plain.x->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
            plain.y->setRange(low - (high - low) * 0.05, high + (high - low) * 0.05);
        };
        const qint64 windowFrom = windowStart.toMSecsSinceEpoch();
        const qint64 windowTo = now.toMSecsSinceEpoch();
        const double plainRefresh = bestOf(9, [&] {
            feedThinned(year, windowFrom, windowTo);
            paint(plain.view);
        }, [&] {
            feedThinned(grown, windowFrom, windowTo + 10 * kMinute);
            paint(plain.view);
        });
        const qint64 zoomFrom = centre - qint64(double(centre - windowFrom) * 0.8);
        const qint64 zoomTo = centre + qint64(double(windowTo - centre) * 0.8);
        const double plainZoom = bestOf(9, [&] {
            feedThinned(year, windowFrom, windowTo);
            paint(plain.view);
        }, [&] {
            feedThinned(year, zoomFrom, zoomTo);
            paint(plain.view);
        });

        qInfo().noquote() << QStringLiteral("trend card, 4 series x 525,600 points, window of 3 days, %1 points shown per series")
                                 .arg(shownPerSeries);
        qInfo().noquote() << QStringLiteral("first paint: %1 ms (limit 150 ms); baseline (every point to the chart) %2 ms; ratio %3")
                                 .arg(ms(firstPaint), ms(naiveFirst), QString::number(firstPaint / naiveFirst, 'f', 3));
        qInfo().noquote() << QStringLiteral("10-point live refresh: %1 ms (limit 16 ms); baseline %2 ms; ratio %3")
                                 .arg(ms(refresh), ms(naiveRefresh), QString::number(refresh / naiveRefresh, 'f', 3));
        qInfo().noquote() << QStringLiteral("    drawn as before (four points a pixel column, lines updated per replace and per axis): %1 ms; ratio %2")
                                 .arg(ms(plainRefresh), QString::number(refresh / plainRefresh, 'f', 3));
        qInfo().noquote() << QStringLiteral("zoom: %1 ms (limit 50 ms); baseline %2 ms; ratio %3")
                                 .arg(ms(zoom), ms(naiveZoom), QString::number(zoom / naiveZoom, 'f', 3));
        qInfo().noquote() << QStringLiteral("    drawn as before: %1 ms; ratio %2").arg(ms(plainZoom), QString::number(zoom / plainZoom, 'f', 3));
        qInfo().noquote() << QStringLiteral("repaint of the card with nothing changed: %1 ms").arg(ms(repaint));
        qInfo().noquote() << QStringLiteral("point difference of one refreshed series (on a worker): %1 ms").arg(ms(diffMs));
        qInfo().noquote() << QStringLiteral("thinning a whole year of 4 series for a plot of %1 pixel columns: %2 ms").arg(columns).arg(ms(wholeYear));
        QVERIFY2(firstPaint <= 150, qPrintable(QStringLiteral("first paint %1 ms over 150 ms").arg(ms(firstPaint))));
        QVERIFY2(refresh <= 16, qPrintable(QStringLiteral("live refresh %1 ms over 16 ms").arg(ms(refresh))));
        QVERIFY2(zoom <= 50, qPrintable(QStringLiteral("zoom %1 ms over 50 ms").arg(ms(zoom))));
    }
};

KORVANA_TEST(TrendCardBench)
#include "TrendCardBench.moc"
