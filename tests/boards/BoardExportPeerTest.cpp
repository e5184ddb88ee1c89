// Board export from a dashboard page against the peer, as a user runs it: the card's export
// button, the save dialog, the file. The sheet's layout follows what the board's loaders hold:
// one parameter in aggregates lines its records up by their time within the period (one month
// of two years keeps the later one); several parameters give Min, Avg and Max under each; raw
// values one column a parameter.
#include "boards/BoardCard.h"
#include "boards/DashboardPage.h"
#include "boards/LineChartBoard.h"
#include "charts/ParamSeriesLoader.h"
#include "charts/TimeRanges.h"
#include "shell/ui/FilePickers.h"
#include "tests/boards/PeerItems.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XlsxReader.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(MonitorType)
Q_DECLARE_METATYPE(AllFilterEnum)

namespace {
constexpr qint64 kDayMs = 86'400'000;

// The spreadsheet serial of a local date-time (days since 1899-12-30).
double serialOf(const QDateTime& t) {
    return double(QDate(1899, 12, 30).daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
}
}  // namespace

class BoardExportPeerTest : public QObject {
    Q_OBJECT
    testsupport::PeerClient m_peer;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_peer.start()); }
    void cleanupTestCase() { m_peer.stop(); }
    void cleanup() { fileDialogs() = FileDialogs{}; }

    void theLayoutFollowsTheLoaders_data() {
        QTest::addColumn<MonitorType>("monitor");
        QTest::addColumn<AllFilterEnum>("range");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QDateTime>("firstStep");  // of the aggregates the peer serves
        QTest::addColumn<qint64>("step");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QStringList>("merges");
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<QStringList>("timeCells");
        QTest::addColumn<QList<QDateTime>>("times");
        const QDate today(2026, 3, 20);
        // Daily aggregates of this month, one parameter: its days side by side with nothing, one
        // row a day under Time, Min, Avg, Max.
        QTest::newRow("one parameter by day") << MonitorType::consumption << AllFilterEnum::thisMonth << QStringList{u"kWh"_qs}
                                              << QDateTime(QDate(2026, 3, 1), QTime(12, 0)) << kDayMs << 20
                                              << QStringList{u"A1:A2"_qs, u"B1:E1"_qs} << 2 + 20
                                              << QStringList{u"B3"_qs, u"B22"_qs}
                                              << QList<QDateTime>{QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                                                                  QDateTime(today, QTime(0, 0))};
        // Hourly aggregates over two and a half days: every hour its own row, in time order
        // (the hours of the day repeat, so the days cannot stand side by side).
        QTest::newRow("one parameter by hour") << MonitorType::value << AllFilterEnum::thisMonth << QStringList{u"kWh"_qs}
                                               << QDateTime(QDate(2026, 3, 18), QTime(0, 0)) << kDayMs / 24 << 60
                                               << QStringList{u"A1:A2"_qs, u"B1:B2"_qs, u"C1:E1"_qs} << 2 + 60
                                               << QStringList{u"B3"_qs, u"B26"_qs, u"B27"_qs, u"B62"_qs}
                                               << QList<QDateTime>{QDateTime(QDate(2026, 3, 18), QTime(0, 0)),
                                                                   QDateTime(QDate(2026, 3, 18), QTime(23, 0)),
                                                                   QDateTime(QDate(2026, 3, 19), QTime(0, 0)),
                                                                   QDateTime(today, QTime(11, 0))};
        QTest::newRow("two parameters by day")
            << MonitorType::consumption << AllFilterEnum::thisMonth << QStringList{u"kWh"_qs, u"V"_qs}
            << QDateTime(QDate(2026, 3, 1), QTime(12, 0)) << kDayMs << 20
            << QStringList{u"A1:A2"_qs, u"B1:B2"_qs, u"C1:E1"_qs, u"F1:H1"_qs} << 2 + 20 << QStringList{u"B3"_qs}
            << QList<QDateTime>{QDateTime(QDate(2026, 3, 1), QTime(0, 0))};
        // Raw values of today, one a minute from 08:00.
        QTest::newRow("one parameter raw") << MonitorType::value << AllFilterEnum::today << QStringList{u"kWh"_qs}
                                           << QDateTime(QDate(2026, 3, 1), QTime(12, 0)) << kDayMs << 20 << QStringList()
                                           << 1 + 30 << QStringList{u"B2"_qs} << QList<QDateTime>{QDateTime(today, QTime(8, 0))};
    }
    void theLayoutFollowsTheLoaders() {
        QFETCH(MonitorType, monitor);
        QFETCH(AllFilterEnum, range);
        QFETCH(QStringList, params);
        QFETCH(QDateTime, firstStep);
        QFETCH(qint64, step);
        QFETCH(int, steps);
        QFETCH(QStringList, merges);
        QFETCH(int, lastRow);
        QFETCH(QStringList, timeCells);
        QFETCH(QList<QDateTime>, times);
        const QDateTime now(QDate(2026, 3, 20), QTime(12, 0));
        ScopedTimeRangeClock clock(now);
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "aggregated"}, {"count", steps}, {"start", firstStep.toMSecsSinceEpoch()}, {"step", step}});
        m_peer->control("POST", QStringLiteral("/_control/history"),
                        Json{{"kind", "value"},
                             {"count", 30},
                             {"start", QDateTime(now.date(), QTime(8, 0)).toMSecsSinceEpoch()},
                             {"step", 60'000}});

        LineBoard board;
        board.id = QStringLiteral("line");
        board.name = QStringLiteral("Feeder");
        board.width = 50;
        board.height = 50;
        board.monitorType = monitor;
        for (const QString& param : params)
            board.params << boardtests::peerItem(param.toLatin1().constData(), 1, param.toLatin1().constData());
        auto node = std::make_shared<DashboardItemNode>(QStringLiteral("dash"), std::nullopt, QStringLiteral("Plant"), false,
                                                        std::nullopt, DashboardContent{{board}});
        QWidget window;
        window.resize(1200, 800);
        auto* page = new DashboardPage(node, false, &window);
        page->resize(window.size());
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<LineBoardView*>(), 3000);
        auto* view = page->findChild<LineBoardView*>();
        view->selectRange(range);
        const auto loaded = [view, &params] {
            if (view->isLoading() || view->loaders().size() != params.size()) return false;
            for (const auto& loader : view->loaders())
                if (std::visit([](const auto& records) { return records.isEmpty(); }, loader->records())) return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 5000);

        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u".xlsx"_qs);
        fileDialogs().saveFile = [path](const QString&) { return std::optional(path); };
        QTest::mouseClick(view->card()->exportButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 5000);
        const testsupport::XlsxSheet sheet = testsupport::readXlsx(path).sheets.value(0);
        QCOMPARE(sheet.merges, merges);
        QCOMPARE(sheet.lastRow, lastRow);
        QCOMPARE(sheet.text(u"A1"_qs), u"Index"_qs);
        // Time under the merged title in the aligned sheet, beside Index in the others; Min under
        // each parameter's merged title, or the parameter's own column with raw values.
        const bool aligned = merges.size() == 2;
        QCOMPARE(sheet.text(aligned ? u"B2"_qs : u"B1"_qs), u"Time"_qs);
        if (merges.isEmpty())
            QCOMPARE(sheet.text(u"C1"_qs), u"Item kWh (Main feeder | kWh)"_qs);
        else
            QCOMPARE(sheet.text(u"C2"_qs), u"Min"_qs);
        for (qsizetype i = 0; i < timeCells.size(); ++i)
            QVERIFY2(std::fabs(sheet.number(timeCells[i]) - serialOf(times[i])) < 1e-6,
                     qPrintable(timeCells[i] + u' ' + sheet.text(timeCells[i])));
    }
};

KORVANA_TEST(BoardExportPeerTest)
#include "BoardExportPeerTest.moc"
