#pragma once
// The spreadsheet export of a line or column board: the history its loaders hold now, nothing
// fetched. Three sheet layouts:
//  - live: Index, Time, one column per parameter; one row per whole second;
//  - aggregated: Index, Time, then Min, Avg, Max under each parameter's merged title; one row
//    per step;
//  - aligned (every series of one parameter in one time mode: a comparison chart's periods, or
//    a single parameter's aggregates within one period): Index, then Time, Min, Avg, Max per
//    series under the parameter's merged title; series share a row by their time within the
//    period (hour of day, day of month ...).
// The layout follows the records the series hold: raw values make the live sheet. Every record
// is written: a series that holds two records at one time within the period (hourly steps of
// seven days, the same month of two years) makes the aggregated sheet, one row per step.

#include "core/model/BoardRecords.h"
#include "core/app/SpreadsheetWriter.h"
#include "core/service/BackendOperations.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ParamSeriesLoader;
class QWidget;

// One plotted series as its loader holds it.
struct BoardExportSeries {
    ParamItem item;
    std::optional<TimeMode> mode;
    BoardHistory records;
};

enum class BoardExportLayout { live, aggregated, aligned };

// "Index", "Time", "Min", "Avg", "Max" in the current language.
struct BoardExportHeaders {
    QString index, time, min, avg, max;
    static BoardExportHeaders current();
};

// item.name + " (" + device name + " | " + param + ")", or item.name + " (" + param + ")" when
// no device has the item's deviceId.
QString exportColumnLabel(const ParamItem& item);
bool allSameItem(const QList<BoardExportSeries>& series);
bool allSameTimeMode(const QList<BoardExportSeries>& series);
// The parts of the date-time within its period, as decimal digits pairs: month, day, hour,
// minute, second for month mode; day … second for day mode; hour, minute, second otherwise.
qint64 alignmentKeyOf(const QDateTime& dateTime, TimeMode mode);
qint64 alignmentKeyOf(const QDate& date, const QTime& time, TimeMode mode);

// Live when the first series that holds records holds raw values; else aligned when every
// series is of one item in one time mode and no series holds two records at one time within
// the period; else aggregated. Series without records (none yet, or
// all) never make the sheet live.
BoardExportLayout chooseExportLayout(const QList<BoardExportSeries>& series);

// Writes the sheet of the layout (values rounded to the board's decimals, cells centred) to
// path through the shared writer, row by row: the rows are gathered and measured first, then
// streamed, so a long history is never held as cells (the old file stays intact on failure).
// Throws std::runtime_error for records of the wrong kind or a time key that does not unpack.
// Nothing for no series.
void writeBoardWorkbook(const ChartBoard& board, const QString& path, const QList<BoardExportSeries>& series);

// The export button: "Nothing to export!!!" without series; else asks for a path, writes
// around the busy overlay and reports "Successfully" or the failure (logged).
QCoro::Task<> exportBoardToSpreadsheet(QWidget* context, ChartBoard board, QList<BoardExportSeries> series);

// What the loaders hold now.
QList<BoardExportSeries> exportSeriesOf(const QList<std::shared_ptr<ParamSeriesLoader>>& loaders);

// Installs the spreadsheet export of chart boards (their export button).
void installBoardExport();
