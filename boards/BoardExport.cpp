#include "boards/BoardExport.h"

#include "boards/BoardStyles.h"
#include "boards/DashboardPage.h"
#include "charts/ParamSeriesLoader.h"
#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/app/LocalTimeCache.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/AppConfig.h"
#include "core/model/Failure.h"
#include "core/model/ConfigLookups.h"
#include "core/service/ApiError.h"
#include "shell/GateController.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/Toast.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

BoardExportHeaders BoardExportHeaders::current() {
    // The headers of a workbook written now, in the current language.
    return BoardExportHeaders{tr3(QStringLiteral("序號"), QStringLiteral("STT"), QStringLiteral("Index")).text(),
                              tr3(QStringLiteral("時間"), QStringLiteral("Thời gian"), QStringLiteral("Time")).text(),
                              tr3(QStringLiteral("最小"), QStringLiteral("Nhỏ nhất"), QStringLiteral("Min")).text(),
                              tr3(QStringLiteral("平均"), QStringLiteral("Trung bình"), QStringLiteral("Avg")).text(),
                              tr3(QStringLiteral("最大"), QStringLiteral("Lớn nhất"), QStringLiteral("Max")).text()};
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

// The start of a record's step as an instant (milliseconds since the epoch), which the writer
// shows in local time; whole minutes, as a time key holds no seconds.
qint64 stepInstant(const AggregatedValueRecord& record, LocalTimeCache& clock) {
    const std::optional<std::pair<QDate, QTime>> wall = timeKeyWallClock(record.time, record.mode);
    const std::optional<qint64> t = wall ? clock.instantMSecs(wall->first, wall->second) : std::nullopt;
    if (!t) throw std::runtime_error("Invalid time key " + std::to_string(record.time));
    return *t;
}

// A record's step as an instant and the row it takes in the aligned sheet: its time within the
// period, read from the local wall clock of the step (a time in a gap has moved on).
struct AlignedPlace {
    qint64 instant = 0;
    qint64 key = 0;
};
AlignedPlace alignedPlaceOf(const AggregatedValueRecord& record, TimeMode mode, LocalTimeCache& clock) {
    const qint64 instant = stepInstant(record, clock);
    const auto [date, wallTime] = wallClockOf(clock.wallClockMSecs(instant));
    return {instant, alignmentKeyOf(date, wallTime, mode)};
}

// Whether the aligned sheet would show every record: no series holds two records (of its
// parameter) at one time within the period, such as the same hour of two days.
bool alignsWithoutLoss(const QList<BoardExportSeries>& series, TimeMode mode) {
    LocalTimeCache clock;
    for (const BoardExportSeries& s : series) {
        const auto* records = std::get_if<QList<AggregatedValueRecord>>(&s.records);
        if (!records) continue;
        QSet<qint64> keys;
        QSet<qint64> steps;
        for (const AggregatedValueRecord& record : *records) {
            if (!record.aggregateOf(s.item.param)) continue;
            // The same step twice is one row in any layout; it takes no second place.
            if (steps.contains(record.time)) continue;
            steps.insert(record.time);
            const qint64 key = alignedPlaceOf(record, mode, clock).key;
            if (keys.contains(key)) return false;
            keys.insert(key);
        }
    }
    return true;
}
}  // namespace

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
    // Aligned rows hold one record of each series: a series that spans more than one period
    // (hourly steps over seven days) would lose all but one record of each row, so it goes to
    // the aggregated sheet, which keeps every record.
    if (allSameItem(series) && allSameTimeMode(series) && alignsWithoutLoss(series, *series.first().mode))
        return BoardExportLayout::aligned;
    return BoardExportLayout::aggregated;
}

namespace {
qsizetype recordCount(const QList<BoardExportSeries>& series) {
    qsizetype count = 0;
    for (const BoardExportSeries& s : series) count += std::visit([](const auto& records) { return records.size(); }, s.records);
    return count;
}

// The file a sheet goes to: its path, the date pattern of its date cells and the sheet's name.
struct BoardSheetTarget {
    QString path;
    QString datePattern;
    QString name;
};

// Where each series writes: the block of columns of the first series of its item (items of
// one id share their columns).
QList<qsizetype> blocksOf(const QList<BoardExportSeries>& series) {
    QList<qsizetype> blocks;
    QHash<QString, qsizetype> first;
    for (qsizetype j = 0; j < series.size(); ++j) {
        if (!first.contains(series[j].item.id)) first.insert(series[j].item.id, j);
        blocks << first.value(series[j].item.id);
    }
    return blocks;
}

// The data rows of a sheet until they are written: slots (each for one block of columns) added
// by the row's key, then arranged into rows in key order. All rows are known (counted,
// measured) before the first is written, so the writer can stream them; a row holds only the
// slots it was given, never a cell per column.
template <typename Slot>
class SheetRows {
    struct Added {
        qint64 key;
        qsizetype block;
        Slot slot;
    };

public:
    void reserve(qsizetype slots) { m_added.reserve(std::size_t(slots)); }
    // Of several slots for one row and block, the last added stays.
    void add(qint64 key, qsizetype block, const Slot& slot) { m_added.push_back(Added{key, block, slot}); }
    // Makes the rows of the added slots, in key order (sorted only when they are not already).
    void arrange() {
        const auto byKey = [](const Added& a, const Added& b) { return a.key < b.key; };
        if (!std::is_sorted(m_added.cbegin(), m_added.cend(), byKey)) std::stable_sort(m_added.begin(), m_added.end(), byKey);
        for (std::size_t i = 0; i < m_added.size(); ++i)
            if (i == 0 || m_added[i].key != m_added[i - 1].key) m_starts.push_back(i);
        m_starts.push_back(m_added.size());
    }
    qsizetype count() const { return qsizetype(m_starts.size()) - 1; }

    // One arranged row.
    class Row {
    public:
        Row(const Added* first, const Added* last) : m_first(first), m_last(last) {}
        qint64 key() const { return m_first->key; }
        // The slot added first (in the order of adding).
        const Slot& first() const { return m_first->slot; }
        // visit(block, slot) for each block the row holds, with the last slot added for it.
        template <typename Visit>
        void each(Visit visit) const {
            for (const Added* a = m_first; a != m_last; ++a)
                if (std::none_of(a + 1, m_last, [a](const Added& later) { return later.block == a->block; })) visit(a->block, a->slot);
        }

    private:
        const Added* m_first;
        const Added* m_last;
    };
    // visit(number from 1, place from 0, row) for every row in key order.
    template <typename Visit>
    void forEach(Visit visit) const {
        for (std::size_t place = 0; place + 1 < m_starts.size(); ++place)
            visit(qint64(place) + 1, place, Row(m_added.data() + m_starts[place], m_added.data() + m_starts[place + 1]));
    }

private:
    std::vector<Added> m_added;
    std::vector<std::size_t> m_starts;  // where each row's slots start in m_added, and the end
};

// Column widths as the sheet shows its cells: the texts of the header cells that no merged
// block covers, then what the rows add.
class ColumnWidths {
public:
    explicit ColumnWidths(qsizetype columns) : m_widths(columns, 0) {}
    void text(qsizetype column, const QString& value) { widen(column, spreadsheetTextWidth(value)); }
    void number(qsizetype column, double value) { widen(column, spreadsheetNumberWidth(value)); }
    // The index column counts 1 to `rows`: the last is the widest.
    void index(qsizetype column, qsizetype rows) {
        if (rows > 0) number(column, double(rows));
    }
    void widen(qsizetype column, int width) {
        if (width > m_widths[column]) m_widths[column] = width;
    }
    const QList<int>& widths() const { return m_widths; }

private:
    QList<int> m_widths;
};

// The sheet's frame as the writer takes it.
SpreadsheetSheetLayout sheetLayout(const QString& name, int headerRows, QList<SpreadsheetMerge> merges, const ColumnWidths& widths) {
    return SpreadsheetSheetLayout{name, headerRows, std::move(merges), true, widths.widths()};
}

void writeLiveSheet(const BoardSheetTarget& target, const QList<BoardExportSeries>& series, int digits,
                    const BoardExportHeaders& h) {
    const QList<qsizetype> blocks = blocksOf(series);
    // Seconds since the epoch (as QDateTime::toSecsSinceEpoch cuts) → the row's values by block.
    SheetRows<double> rows;  // rounded values
    rows.reserve(recordCount(series));
    for (qsizetype j = 0; j < series.size(); ++j) {
        const BoardExportSeries& s = series[j];
        for (const LiveValueRecord& record : liveRecordsOf(s)) {
            const std::optional<double> value = record.valueOf(s.item.param);
            if (!value) continue;
            rows.add(record.time / 1000, blocks[j], rounded(*value, digits));
        }
    }
    rows.arrange();
    QStringList header{h.index, h.time};
    for (const BoardExportSeries& s : series) header << exportColumnLabel(s.item);

    SpreadsheetWriter writer(target.path, target.datePattern, 1 + rows.count());
    ColumnWidths widths(header.size());
    for (qsizetype c = 0; c < header.size(); ++c) widths.text(c, header[c]);
    widths.index(0, rows.count());
    rows.forEach([&](qint64, std::size_t, const auto& row) {
        widths.widen(1, writer.dateTimeWidth(row.key() * 1000));
        row.each([&](qsizetype b, double value) { widths.number(2 + b, value); });
    });
    writer.startSheet(sheetLayout(target.name, 1, {}, widths));
    writer.startRow();
    for (qsizetype c = 0; c < header.size(); ++c) writer.text(int(c), header[c]);
    rows.forEach([&](qint64 k, std::size_t, const auto& row) {
        writer.startRow();
        writer.number(0, double(k));
        writer.dateTime(1, row.key() * 1000);  // seconds since the epoch, shown in local time by the writer
        row.each([&](qsizetype b, double value) { writer.number(int(2 + b), value); });
    });
    writer.finish();
}

// Min, Avg and Max of an aggregate, rounded, each with its place in its block (0 to 2).
template <typename Put>
void eachAggregateValue(const ParamAggregate& a, int digits, Put put) {
    put(0, rounded(a.minData.value, digits));
    put(1, rounded(a.avg, digits));
    put(2, rounded(a.maxData.value, digits));
}

// A parameter's aggregate in a row of the aggregated sheet, with its record (whose step the
// row shows when it is the row's first).
struct AggregateSlot {
    const AggregatedValueRecord* record = nullptr;
    const ParamAggregate* aggregate = nullptr;
};

void writeAggregatedSheet(const BoardSheetTarget& target, const QList<BoardExportSeries>& series, int digits,
                          const BoardExportHeaders& h) {
    const QList<qsizetype> blocks = blocksOf(series);
    const qsizetype n = series.size();
    // Rows by their local time (a local time names one instant); the instant of a row is made
    // once, as converting it is what costs.
    SheetRows<AggregateSlot> rows;
    rows.reserve(recordCount(series));
    for (qsizetype j = 0; j < n; ++j) {
        const BoardExportSeries& s = series[j];
        for (const AggregatedValueRecord& record : aggregatesOf(s)) {
            if (const ParamAggregate* aggregate = record.aggregateOf(s.item.param))
                rows.add(minuteTimeKey(record.time, record.mode), blocks[j], AggregateSlot{&record, aggregate});
        }
    }
    rows.arrange();
    std::vector<qint64> times;  // by the row's place: the step of its first record
    times.reserve(std::size_t(rows.count()));
    LocalTimeCache clock;
    rows.forEach([&](qint64, std::size_t, const auto& row) { times.push_back(stepInstant(*row.first().record, clock)); });
    // Merged titles are written by their blocks.
    QList<SpreadsheetMerge> merges{SpreadsheetMerge{0, 0, 1, 0, h.index}, SpreadsheetMerge{0, 1, 1, 1, h.time}};
    for (qsizetype j = 0; j < n; ++j) merges << SpreadsheetMerge{0, int(2 + 3 * j), 0, int(4 + 3 * j), exportColumnLabel(series[j].item)};

    SpreadsheetWriter writer(target.path, target.datePattern, 2 + rows.count());
    ColumnWidths widths(2 + 3 * n);
    for (qsizetype j = 0; j < n; ++j) {
        widths.text(2 + 3 * j, h.min);
        widths.text(3 + 3 * j, h.avg);
        widths.text(4 + 3 * j, h.max);
    }
    widths.index(0, rows.count());
    rows.forEach([&](qint64, std::size_t place, const auto& row) {
        widths.widen(1, writer.dateTimeWidth(times[place]));
        row.each([&](qsizetype b, const AggregateSlot& slot) {
            eachAggregateValue(*slot.aggregate, digits, [&](int i, double v) { widths.number(2 + 3 * b + i, v); });
        });
    });
    writer.startSheet(sheetLayout(target.name, 2, merges, widths));
    writer.startRow();  // the titles' row: merged blocks only
    writer.startRow();
    for (qsizetype j = 0; j < n; ++j) {
        writer.text(int(2 + 3 * j), h.min);
        writer.text(int(3 + 3 * j), h.avg);
        writer.text(int(4 + 3 * j), h.max);
    }
    rows.forEach([&](qint64 k, std::size_t place, const auto& row) {
        writer.startRow();
        writer.number(0, double(k));
        writer.dateTime(1, times[place]);  // an instant, shown in local time by the writer
        row.each([&](qsizetype b, const AggregateSlot& slot) {
            eachAggregateValue(*slot.aggregate, digits, [&](int i, double v) { writer.number(int(2 + 3 * b + i), v); });
        });
    });
    writer.finish();
}

struct AlignedSlot {
    qint64 time = 0;  // the step's instant
    const ParamAggregate* aggregate = nullptr;
};

void writeAlignedSheet(const BoardSheetTarget& target, const QList<BoardExportSeries>& series, int digits,
                       const BoardExportHeaders& h) {
    const qsizetype n = series.size();
    const qsizetype columns = 1 + 4 * n;
    const TimeMode mode = *series.first().mode;
    // Time within the period → the row; each series fills its own block of it.
    SheetRows<AlignedSlot> rows;
    LocalTimeCache clock;
    for (qsizetype j = 0; j < n; ++j) {
        // The layout is chosen only when each record of a series has a row of its own.
        for (const AggregatedValueRecord& record : aggregatesOf(series[j])) {
            const ParamAggregate* aggregate = record.aggregateOf(series[j].item.param);
            if (!aggregate) continue;
            const AlignedPlace place = alignedPlaceOf(record, mode, clock);
            rows.add(place.key, j, AlignedSlot{place.instant, aggregate});
        }
    }
    rows.arrange();
    const QList<SpreadsheetMerge> merges{SpreadsheetMerge{0, 0, 1, 0, h.index},
                                         SpreadsheetMerge{0, 1, 0, int(columns - 1), exportColumnLabel(series.first().item)}};
    const std::array<const QString*, 4> names{&h.time, &h.min, &h.avg, &h.max};

    SpreadsheetWriter writer(target.path, target.datePattern, 2 + rows.count());
    ColumnWidths widths(columns);
    for (qsizetype j = 0; j < n; ++j)
        for (qsizetype i = 0; i < 4; ++i) widths.text(1 + 4 * j + i, *names[std::size_t(i)]);
    widths.index(0, rows.count());
    rows.forEach([&](qint64, std::size_t, const auto& row) {
        row.each([&](qsizetype j, const AlignedSlot& slot) {
            widths.widen(1 + 4 * j, writer.dateTimeWidth(slot.time));
            eachAggregateValue(*slot.aggregate, digits, [&](int i, double v) { widths.number(2 + 4 * j + i, v); });
        });
    });
    writer.startSheet(sheetLayout(target.name, 2, merges, widths));
    writer.startRow();  // the titles' row: merged blocks only
    writer.startRow();
    for (qsizetype j = 0; j < n; ++j)
        for (qsizetype i = 0; i < 4; ++i) writer.text(int(1 + 4 * j + i), *names[std::size_t(i)]);
    rows.forEach([&](qint64 k, std::size_t, const auto& row) {
        writer.startRow();
        writer.number(0, double(k));
        row.each([&](qsizetype j, const AlignedSlot& slot) {
            writer.dateTime(int(1 + 4 * j), slot.time);
            eachAggregateValue(*slot.aggregate, digits, [&](int i, double v) { writer.number(int(2 + 4 * j + i), v); });
        });
    });
    writer.finish();
}
}  // namespace

void writeBoardWorkbook(const ChartBoard& board, const QString& path, const QList<BoardExportSeries>& series) {
    if (series.isEmpty()) return;
    const ChartBoardFields& fields = chartBoardFields(board);
    const QString pattern = appConfigHolder.isSet() ? appConfigHolder->dateTimeFormat() : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const BoardSheetTarget target{path, pattern, fields.name};
    const int digits = boardFractionDigits(fields.fractionDigits);
    const BoardExportHeaders headers = BoardExportHeaders::current();
    switch (chooseExportLayout(series)) {
    case BoardExportLayout::live: writeLiveSheet(target, series, digits, headers); break;
    case BoardExportLayout::aggregated: writeAggregatedSheet(target, series, digits, headers); break;
    case BoardExportLayout::aligned: writeAlignedSheet(target, series, digits, headers); break;
    }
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
        // The log takes what the system or the library said; the user reads what happened.
        const FailureDescription failure = describeFailure(std::current_exception());
        writeLog(QStringLiteral("Export dashboard excel error: ") + failure.log);
        showFailureToast(view, failure.user);
    }
    hideBusyOverlay(view);
}

QList<BoardExportSeries> exportSeriesOf(const QList<std::shared_ptr<ParamSeriesLoader>>& loaders) {
    QList<BoardExportSeries> series;
    for (const std::shared_ptr<ParamSeriesLoader>& loader : loaders)
        if (loader) series.append(BoardExportSeries{loader->item(), loader->mode(), loader->records()});
    return series;
}

// The dashboard's chart boards export through here.
void installBoardExport() {
    setBoardExportHandler([](QWidget* context, const ChartBoard& board,
                             const QList<std::shared_ptr<ParamSeriesLoader>>& loaders) {
        exportBoardToSpreadsheet(context, board, exportSeriesOf(loaders));
    });
}
