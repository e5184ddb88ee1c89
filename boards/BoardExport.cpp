#include "boards/BoardExport.h"

#include "boards/BoardStyles.h"
#include "boards/DashboardPage.h"
#include "boards/ParamSeriesLoader.h"
#include "core/app/AppConfig.h"
#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/ConfigLookups.h"
#include "core/model/LocalTimeCache.h"
#include "core/service/ApiError.h"
#include "shell/GateController.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/Toast.h"

#include <QPointer>
#include <QSet>

#include <cmath>
#include <map>
#include <stdexcept>

BoardExportHeaders BoardExportHeaders::current() {
    return BoardExportHeaders{tr3(QStringLiteral("序號"), QStringLiteral("STT"), QStringLiteral("Index")),
                              tr3(QStringLiteral("時間"), QStringLiteral("Thời gian"), QStringLiteral("Time")),
                              tr3(QStringLiteral("最小"), QStringLiteral("Nhỏ nhất"), QStringLiteral("Min")),
                              tr3(QStringLiteral("平均"), QStringLiteral("Trung bình"), QStringLiteral("Avg")),
                              tr3(QStringLiteral("最大"), QStringLiteral("Lớn nhất"), QStringLiteral("Max"))};
}

QString exportColumnLabel(const ParamItem& item) {
    const QString name = item.name.value_or(QString());
    const std::optional<Device> device =
        configRepository.isSet() ? findDeviceOfItem(*configRepository, item) : std::nullopt;
    if (!device) return name + QStringLiteral(" (") + item.param + u')';
    return name + QStringLiteral(" (") + device->name + QStringLiteral(" | ") + item.param + u')';
}

bool allSameItem(const QList<BoardExportSeries>& series) {
    QSet<QString> ids;
    for (const BoardExportSeries& s : series) ids.insert(s.item.id);
    return ids.size() == 1;
}

bool allSameTimeMode(const QList<BoardExportSeries>& series) {
    QSet<int> modes;
    for (const BoardExportSeries& s : series) {
        if (!s.mode) return false;
        modes.insert(int(*s.mode));
    }
    return modes.size() == 1;
}

qint64 alignmentKeyOf(const QDateTime& dateTime, TimeMode mode) {
    return alignmentKeyOf(dateTime.date(), dateTime.time(), mode);
}

qint64 alignmentKeyOf(const QDate& d, const QTime& t, TimeMode mode) {
    QList<int> parts;
    if (mode == TimeMode::month) parts << d.month();
    if (mode == TimeMode::month || mode == TimeMode::day) parts << d.day();
    parts << t.hour() << t.minute() << t.second();
    qint64 key = 0;
    for (const int part : parts) key = key * 100 + part;
    return key;
}

BoardExportLayout chooseExportLayout(const QList<BoardExportSeries>& series) {
    // The first series with records tells raw values from aggregates; a series still empty
    // (its parameter has no history in the range) says nothing either way.
    for (const BoardExportSeries& s : series) {
        if (const auto* live = std::get_if<QList<LiveValueRecord>>(&s.records)) {
            if (live->isEmpty()) continue;
            return BoardExportLayout::live;
        }
        if (!std::get<QList<AggregatedValueRecord>>(s.records).isEmpty()) break;
    }
    if (allSameItem(series) && allSameTimeMode(series)) return BoardExportLayout::aligned;
    return BoardExportLayout::aggregated;
}

namespace {
double rounded(double value, int digits) { return roundToDigits(value, digits); }

// The records of a series in the kind of the sheet: a series without records adds nothing
// whatever its kind, records of the other kind fail the export.
const QList<LiveValueRecord>& liveRecordsOf(const BoardExportSeries& s) {
    static const QList<LiveValueRecord> none;
    if (const auto* live = std::get_if<QList<LiveValueRecord>>(&s.records)) return *live;
    if (std::get<QList<AggregatedValueRecord>>(s.records).isEmpty()) return none;
    throw std::runtime_error("Raw values expected for " + s.item.param.toStdString());
}

const QList<AggregatedValueRecord>& aggregatesOf(const BoardExportSeries& s) {
    static const QList<AggregatedValueRecord> none;
    if (const auto* aggregated = std::get_if<QList<AggregatedValueRecord>>(&s.records)) return *aggregated;
    if (std::get<QList<LiveValueRecord>>(s.records).isEmpty()) return none;
    throw std::runtime_error("Aggregated values expected for " + s.item.param.toStdString());
}

// The start of a record's step as an instant in UTC, which the writer shows in local time (a
// local date-time would convert as it is made, once for every row).
QDateTime stepTime(const AggregatedValueRecord& record, LocalTimeCache& clock) {
    const std::optional<std::pair<QDate, QTime>> wall = timeKeyWallClock(record.time, record.mode);
    const QDateTime t = wall ? clock.instant(wall->first, wall->second) : QDateTime();
    if (!t.isValid()) throw std::runtime_error("Invalid time key " + std::to_string(record.time));
    return t;  // whole minutes: a time key holds no seconds
}

SpreadsheetRow rowOf(qsizetype columns) { return SpreadsheetRow(columns, SpreadsheetCell()); }

// A data row holds its cells up to the last one it fills (an empty cell writes nothing): a row
// of one series among many stays short.
SpreadsheetCell& cellOf(SpreadsheetRow& row, qsizetype column) {
    if (row.size() <= column) row.resize(column + 1);
    return row[column];
}

SpreadsheetSheet liveSheet(const QList<BoardExportSeries>& series, int digits, const BoardExportHeaders& h) {
    SpreadsheetSheet sheet;
    const qsizetype columns = 2 + series.size();
    SpreadsheetRow header = rowOf(columns);
    header[0] = h.index;
    header[1] = h.time;
    for (qsizetype j = 0; j < series.size(); ++j) header[2 + j] = exportColumnLabel(series[j].item);
    // Seconds since the epoch → the row's values by column; items of one id share a column.
    std::map<qint64, SpreadsheetRow> rows;
    QHash<QString, qsizetype> columnOf;
    for (qsizetype j = 0; j < series.size(); ++j)
        if (!columnOf.contains(series[j].item.id)) columnOf.insert(series[j].item.id, 2 + j);
    for (const BoardExportSeries& s : series) {
        const qsizetype column = columnOf.value(s.item.id);
        for (const LiveValueRecord& record : liveRecordsOf(s)) {
            const std::optional<double> value = record.valueOf(s.item.param);
            if (!value) continue;
            auto [at, inserted] = rows.try_emplace(record.time / 1000, SpreadsheetRow());  // as QDateTime::toSecsSinceEpoch cuts
            cellOf(at->second, column) = rounded(*value, digits);
        }
    }
    sheet.rows.append(header);
    qint64 k = 0;
    for (auto& [seconds, row] : rows) {
        row[0] = double(++k);
        row[1] = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);  // shown in local time by the writer
        sheet.rows.append(std::move(row));
    }
    sheet.headerRows = 1;
    return sheet;
}

void putAggregate(SpreadsheetRow& row, qsizetype column, const ParamAggregate& a, int digits) {
    cellOf(row, column + 2);
    row[column] = rounded(a.minData.value, digits);
    row[column + 1] = rounded(a.avg, digits);
    row[column + 2] = rounded(a.maxData.value, digits);
}

SpreadsheetSheet aggregatedSheet(const QList<BoardExportSeries>& series, int digits, const BoardExportHeaders& h) {
    SpreadsheetSheet sheet;
    const qsizetype columns = 2 + 3 * series.size();
    SpreadsheetRow title = rowOf(columns);
    SpreadsheetRow names = rowOf(columns);
    // Merged titles are written by their blocks (their cells stay empty in the rows).
    sheet.merges << SpreadsheetMerge{0, 0, 1, 0, h.index} << SpreadsheetMerge{0, 1, 1, 1, h.time};
    QHash<QString, qsizetype> columnOf;
    for (qsizetype j = 0; j < series.size(); ++j) {
        const qsizetype c = 2 + 3 * j;
        names[c] = h.min;
        names[c + 1] = h.avg;
        names[c + 2] = h.max;
        sheet.merges << SpreadsheetMerge{0, int(c), 0, int(c + 2), exportColumnLabel(series[j].item)};
        if (!columnOf.contains(series[j].item.id)) columnOf.insert(series[j].item.id, c);
    }
    std::map<qint64, SpreadsheetRow> rows;
    LocalTimeCache clock;
    for (const BoardExportSeries& s : series) {
        const qsizetype column = columnOf.value(s.item.id);
        for (const AggregatedValueRecord& record : aggregatesOf(s)) {
            const ParamAggregate* aggregate = record.aggregateOf(s.item.param);
            if (!aggregate) continue;
            // Rows by their local time (a local time names one instant); the date-time of a row
            // is made once, as converting it is what costs.
            auto [at, inserted] = rows.try_emplace(minuteTimeKey(record.time, record.mode), SpreadsheetRow());
            if (inserted) {
                at->second.resize(column + 3);
                at->second[1] = stepTime(record, clock);
            }
            putAggregate(at->second, column, *aggregate, digits);
        }
    }
    sheet.rows << title << names;
    qint64 k = 0;
    for (auto& [seconds, row] : rows) {
        row[0] = double(++k);
        sheet.rows.append(std::move(row));
    }
    sheet.headerRows = 2;
    return sheet;
}

SpreadsheetSheet alignedSheet(const QList<BoardExportSeries>& series, int digits, const BoardExportHeaders& h) {
    SpreadsheetSheet sheet;
    const qsizetype n = series.size();
    const qsizetype columns = 1 + 4 * n;
    SpreadsheetRow title = rowOf(columns);
    SpreadsheetRow names = rowOf(columns);
    sheet.merges << SpreadsheetMerge{0, 0, 1, 0, h.index}
                 << SpreadsheetMerge{0, 1, 0, int(columns - 1), exportColumnLabel(series.first().item)};
    for (qsizetype j = 0; j < n; ++j) {
        const qsizetype c = 1 + 4 * j;
        names[c] = h.time;
        names[c + 1] = h.min;
        names[c + 2] = h.avg;
        names[c + 3] = h.max;
    }
    const TimeMode mode = *series.first().mode;
    // Time within the period → the row; each series fills its own columns of it.
    std::map<qint64, SpreadsheetRow> rows;
    LocalTimeCache clock;
    for (qsizetype j = 0; j < n; ++j) {
        const qsizetype c = 1 + 4 * j;
        // In time order, whatever order the loader holds them in, so that of two records with
        // the same time within the period (one month of two years) the later one stays.
        std::multimap<qint64, std::pair<QDateTime, const ParamAggregate*>> ordered;
        for (const AggregatedValueRecord& record : aggregatesOf(series[j])) {
            const ParamAggregate* aggregate = record.aggregateOf(series[j].item.param);
            if (!aggregate) continue;
            ordered.emplace(minuteTimeKey(record.time, record.mode), std::make_pair(stepTime(record, clock), aggregate));
        }
        for (const auto& [time, entry] : ordered) {
            const auto [date, wallTime] = clock.wallClock(entry.first);  // a time in a gap has moved on
            auto [at, inserted] = rows.try_emplace(alignmentKeyOf(date, wallTime, mode), SpreadsheetRow());
            cellOf(at->second, c) = entry.first;
            putAggregate(at->second, c + 1, *entry.second, digits);
        }
    }
    sheet.rows << title << names;
    qint64 k = 0;
    for (auto& [key, row] : rows) {
        row[0] = double(++k);
        sheet.rows.append(std::move(row));
    }
    sheet.headerRows = 2;
    return sheet;
}
}  // namespace

SpreadsheetSheet boardExportSheet(const QList<BoardExportSeries>& series, BoardExportLayout layout, int fractionDigits,
                                  const BoardExportHeaders& headers) {
    SpreadsheetSheet sheet;
    switch (layout) {
    case BoardExportLayout::live: sheet = liveSheet(series, fractionDigits, headers); break;
    case BoardExportLayout::aggregated: sheet = aggregatedSheet(series, fractionDigits, headers); break;
    case BoardExportLayout::aligned: sheet = alignedSheet(series, fractionDigits, headers); break;
    }
    sheet.centred = true;
    return sheet;
}

void writeBoardWorkbook(const ChartBoard& board, const QString& path, const QList<BoardExportSeries>& series) {
    if (series.isEmpty()) return;
    const ChartBoardFields& fields = chartBoardFields(board);
    const BoardExportLayout layout = chooseExportLayout(series);
    SpreadsheetSheet sheet =
        boardExportSheet(series, layout, boardFractionDigits(fields.fractionDigits), BoardExportHeaders::current());
    sheet.name = fields.name;
    const QString pattern = appConfigHolder.isSet() ? appConfigHolder->dateTimeFormat() : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    writeSpreadsheet(path, {sheet}, pattern);
}

QCoro::Task<> exportBoardToSpreadsheet(QWidget* context, ChartBoard board, QList<BoardExportSeries> series) {
    QPointer<QWidget> view(context);
    if (series.isEmpty()) {
        showMessageDialog(context, tr3(QStringLiteral("關閉"), QStringLiteral("Đóng"), QStringLiteral("Close")),
                          tr3(QStringLiteral("無可導出的內容!!!"), QStringLiteral("Không có gì để xuất!!!"),
                              QStringLiteral("Nothing to export!!!")));
        co_return;
    }
    const QString extension = QStringLiteral("xlsx");
    const std::optional<QString> path = co_await pickSavePath(extension);
    if (!view || !path || path->isEmpty()) co_return;
    showBusyOverlay(view);
    try {
        writeBoardWorkbook(board, *path, series);
        showSuccessToast(view);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        writeLog(QStringLiteral("Export dashboard excel error: ") + describeError(KVLocalizations(), failure));
        showFailureToast(view, LocalText([failure](const KVLocalizations& language) { return describeError(language, failure); }));
    }
    hideBusyOverlay(view);
}

QList<BoardExportSeries> exportSeriesOf(const QList<std::shared_ptr<ParamSeriesLoader>>& loaders) {
    QList<BoardExportSeries> series;
    for (const std::shared_ptr<ParamSeriesLoader>& loader : loaders)
        if (loader) series.append(BoardExportSeries{loader->item(), loader->mode(), loader->records()});
    return series;
}

namespace {
// The dashboard's chart boards export through here.
const bool kBoardExportInstalled = [] {
    setBoardExportHandler([](QWidget* context, const ChartBoard& board,
                             const QList<std::shared_ptr<ParamSeriesLoader>>& loaders) {
        exportBoardToSpreadsheet(context, board, exportSeriesOf(loaders));
    });
    return true;
}();
}  // namespace
