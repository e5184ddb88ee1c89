// A control page of 20 boards × 10 value tiles reading every second against a device that
// answers after 20 ms: reads per second (should equal the tile count) and the longest stall of
// the UI thread, measured by a 5 ms ticker. The baseline is the same ticker on an idle page.
//
// And the export of a board of 4 series × 50,000 aggregated rows (the comparison layout and the
// plain aggregated one): seconds and the peak memory of the process.

#include "boards/BoardExport.h"
#include "boards/ControlPage.h"
#include "boards/ControlTiles.h"
#include "boards/PageImages.h"
#include "core/service/BackupArchive.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/TestRegistry.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <qcoro/qcorotimer.h>

using namespace boardtests;

namespace {
// The longest gap between the ticks of a 5 ms timer while the event loop runs for the time.
qint64 longestStallMs(int runMs) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    // A gap counts once the tick that closes it arrives: ticks at 5, 10 and 48 ms give a longest
    // gap of 38. The lambda holds references to the locals above, which is sound because the
    // ticker is declared after them and so is destroyed first.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    // The wait has to run the event loop, since a plain sleep would keep the ticker from firing at
    // all.
    QTest::qWait(runMs);
    return longest;
}

// The ids stay unique over the whole page, such as "v3-7" for tile 7 of board 3, while all tiles
// share one device and parameter. The 0 to 500 range covers every value the bench's reader hands
// out.
Json valueItemJson(int board, int k) {
    const std::string id = "v" + std::to_string(board) + "-" + std::to_string(k);
    return Json{{"id", id},      {"name", "Set " + std::to_string(k)}, {"style", nullptr},   {"showUnit", true},
                {"param", "V"},  {"deviceId", 1},                      {"enabled", true},    {"icon", nullptr},
                {"maxValue", 500}, {"minValue", 0},                    {"step", nullptr},    {"type", "value"}};
}
}  // namespace

// Each slot builds its own fixture and data, so neither depends on what the other left behind.
class ControlPageBench : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoHundredTilesEverySecond() {
        BoardsFixture fixture;
        QTemporaryDir images;
        // 1600 × 1000 matches both the aspect ratio of 1.6 in the page's content and the size of
        // the window.
        QImage picture(1600, 1000, QImage::Format_RGB32);
        picture.fill(QColor(230, 240, 250));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // The name is computed from the encoded bytes, so the picture is encoded in memory before
        // the file can be named. The same name then has to appear in the file list and in the
        // page's content.
        const QString name = backuparchive::pageImageName(bytes);
        QFile file(images.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        Json boards = Json::array();
        for (int b = 0; b < 20; ++b) {
            Json items = Json::array();
            for (int k = 0; k < 10; ++k) items.push_back(valueItemJson(b, k));
            // Boards fill a grid of 5 columns and 4 rows in steps of 20 and 25: board 7 lands at x
            // 40, y 25, and the last one, 19, at x 80, y 75.
            boards.push_back(Json{{"params", items}, {"name", "Board " + std::to_string(b)}, {"style", nullptr},
                                  {"id", "b" + std::to_string(b)}, {"layoutData", nullptr}, {"x", (b % 5) * 20.0},
                                  {"y", (b / 5) * 25.0}, {"interval", 1}, {"fractionDigits", nullptr}});
        }
        fixture.service->config["file"] = Json{{"dir", images.path().toStdString()}, {"sub", Json::array()},
                                               {"list", Json::array({Json{{"rootRelativePath", name.toStdString()}, {"hash", ""}}})}};
        fixture.service->config["control"] = Json::array({Json{{"id", "page"}, {"parentId", nullptr}, {"name", "Page"},
                                                               {"editable", true}, {"icon", nullptr},
                                                               {"content", {{"imageName", name.toStdString()},
                                                                            {"imageAspectRatio", 1.6},
                                                                            {"boards", boards}}},
                                                               {"type", "control"}}});
        ++fixture.service->version;
        configRepository->applySnapshot(fixture.service->envelope());
        // The page is the only control item in the config. With an empty list value(0) gives a
        // null pointer, the cast stays null and the check below ends the test.
        auto node = std::dynamic_pointer_cast<ControlItemNode>(configRepository->nodesOf(FeatureType::control).value(0));
        QVERIFY(node);

        int reads = 0;
        qint64 counter = 0;
        // Installed before the page exists, so that no tile reads through the default access. A
        // read is counted when it starts, not when it answers. After the suspension the coroutine
        // uses only its own local value, not the captured references. The modulo keeps values
        // within 0 to 499.
        tileValueAccess() = TileValueAccess{[&reads, &counter](ParamItem) -> QCoro::Task<std::optional<double>> {
                                                ++reads;
                                                const double value = double(++counter % 500);
                                                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                                                co_return value;
                                            },
                                            [](ParamItem, qint64) -> QCoro::Task<void> { co_return; }};

        QWidget window;
        window.resize(1600, 1000);
        window.show();
        // Measured with the window already shown but without a page, so the difference from the
        // later figure comes from the page.
        const qint64 idleStall = longestStallMs(1000);

        QElapsedTimer build;
        build.start();
        auto* page = new ControlPage(node, false, &window);
        page->setGeometry(window.rect());
        page->show();
        // Polls through the event loop until all 20 × 10 tiles exist, so the build time includes
        // the turns of the loop needed to make them.
        QTRY_COMPARE_WITH_TIMEOUT(page->findChildren<ValueControlTile*>().size(), 200, 5000);
        const qint64 buildMs = build.elapsed();
        QTest::qWait(1500);  // first reads and the settled scale
        const int tiles = int(page->findChildren<ValueControlTile*>().size());
        // Reads made while the page was settling are left out. The divisor below is the 5000 ms of
        // the measurement in seconds: 1000 reads give 200 per second.
        const int before = reads;
        const qint64 stall = longestStallMs(5000);
        const double perSecond = (reads - before) / 5.0;
        qInfo().noquote() << QStringLiteral("control page, %1 tiles at 1 s: %2 reads/s (tiles %1, ratio %3), longest UI stall "
                                            "%4 ms (limit 50 ms; idle baseline %5 ms, ratio %6), page built in %7 ms")
                                 .arg(tiles)
                                 .arg(perSecond, 0, 'f', 1)
                                 .arg(perSecond / tiles, 0, 'f', 3)
                                 .arg(stall)
                                 .arg(idleStall)
                                 .arg(double(stall) / double(std::max<qint64>(idleStall, 1)), 0, 'f', 2)
                                 .arg(buildMs);
        // For 200 tiles this accepts 180 to 204 reads per second: the lower bound catches tiles
        // that fall behind, the upper one tiles that read more than once a second.
        QVERIFY2(perSecond >= tiles * 0.9 && perSecond <= tiles * 1.02, qPrintable(QString::number(perSecond)));
        QVERIFY2(stall <= 50, qPrintable(QString::number(stall)));
        // The page goes first, so no tile is left to start a read once the access is reset. The
        // reset then drops the lambda that refers to this function's counters.
        delete page;
        resetTileValueAccess();
    }

    void exportOfFourSeriesOf50000Rows() {
        BoardsFixture fixture;
        const ParamItem energy = [] {
            ParamItem item;
            item.id = QStringLiteral("e");
            item.name = QStringLiteral("Energy");
            item.param = QStringLiteral("kWh");
            item.deviceId = 1;
            return item;
        }();
        QList<BoardExportSeries> series;
        const QDateTime start(QDate(2020, 1, 1), QTime(0, 0));
        for (int s = 0; s < 4; ++s) {
            QList<AggregatedValueRecord> records;
            records.reserve(50'000);
            for (int i = 0; i < 50'000; ++i) {
                AggregatedValueRecord r;
                r.mode = TimeMode::fiveMin;
                // Rows are 300 s apart, so 50,000 of them span about 173.6 days. Each series
                // starts 200 days after the one before, hence no two share a time.
                r.time = packTimeKey(start.addSecs(qint64(i) * 300 + qint64(s) * 86400 * 200), TimeMode::fiveMin);
                r.deviceId = 1;
                ParamAggregate a;
                // The minimum is at most 96 and the maximum at least 100, so they never cross.
                // Dividing by 3 gives most averages a long fraction to write.
                a.minData.value = i % 97;
                a.maxData.value = i % 89 + 100;
                a.avg = (i % 101) / 3.0;
                r.data = {{QStringLiteral("kWh"), a}};
                records.append(std::move(r));
            }
            series.append({energy, TimeMode::fiveMin, std::move(records)});
        }
        QTemporaryDir dir;
        LineBoard board;
        board.name = QStringLiteral("Energy");
        // Taken once the records exist, so the input is already in this figure and a higher peak
        // at the end comes from the writing.
        const qint64 memoryBefore = testsupport::peakMemoryKb();
        QElapsedTimer timer;
        timer.start();
        writeBoardWorkbook(board, dir.filePath(QStringLiteral("aligned.xlsx")), series);  // one item: aligned
        const qint64 alignedMs = timer.restart();
        // Turns the shared id "e" into "e0" to "e3". This changes the series in place, so the
        // comparison layout, which needs equal ids, has to be written before it.
        for (qsizetype s = 0; s < series.size(); ++s) series[s].item.id += QString::number(s);  // four items
        writeBoardWorkbook(board, dir.filePath(QStringLiteral("aggregated.xlsx")), series);
        const qint64 aggregatedMs = timer.restart();
        // Baseline: the same count of plain numbers through the shared writer.
        SpreadsheetSheet plain;
        for (int i = 0; i < 50'000; ++i) {
            SpreadsheetRow row{double(i)};
            // 16 numbers after the row's first make the 17 columns named in the printed line.
            for (int c = 0; c < 16; ++c) row << double(c + i);
            plain.rows << row;
        }
        // Restarted so that filling the plain rows is not counted as writing time.
        timer.restart();
        writeSpreadsheet(dir.filePath(QStringLiteral("plain.xlsx")), {plain}, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const qint64 baselineMs = timer.elapsed();
        qInfo().noquote() << QStringLiteral("board export, 4 series x 50,000 aggregated rows: comparison layout %1 s, "
                                            "aggregated layout %2 s (limit 1.5 s); baseline (plain 50,000 x 17 numbers) %3 s, "
                                            "ratio %4; peak memory %5 MiB (before %6 MiB)")
                                 .arg(alignedMs / 1000.0, 0, 'f', 2)
                                 .arg(aggregatedMs / 1000.0, 0, 'f', 2)
                                 .arg(baselineMs / 1000.0, 0, 'f', 2)
                                 .arg(double(std::max(alignedMs, aggregatedMs)) / double(std::max<qint64>(baselineMs, 1)), 0, 'f', 2)
                                 .arg(testsupport::peakMemoryKb() / 1024)
                                 .arg(memoryBefore / 1024);
        // The limits are checked after the figures are printed, so a run that misses one still
        // shows them all.
        QVERIFY2(alignedMs <= 1500, qPrintable(QString::number(alignedMs)));
        QVERIFY2(aggregatedMs <= 1500, qPrintable(QString::number(aggregatedMs)));
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in this source file
// rather than in a header.
KORVANA_TEST(ControlPageBench)
#include "ControlPageBench.moc"
