#pragma once
// The spreadsheet export of a line or column board: the history its loaders hold now, nothing
// fetched. Three sheet layouts:
//  - live: Index, Time, one column per parameter; one row per whole second;
//  - aggregated: Index, Time, then Min, Avg, Max under each parameter's merged title; one row
//    per step;
//  - aligned (comparison charts only: one parameter, one time mode, its periods side by side):
//    Index, then Time, Min, Avg, Max per period under the parameter's merged title; periods
//    share a row by their time within the period (hour of day, day of month ...).
// The layout follows the loaders' time modes (any raw series: live). Rows never merge two
// records of one series in the aligned layout: a period that holds the same time twice (the
// same month of two years) gets a row for each.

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

// Raw series anywhere: live; else aligned for a comparison of one item in one mode; else
// aggregated.
BoardExportLayout chooseExportLayout(const QList<BoardExportSeries>& series, bool comparison);

// The sheet of the layout (rounded to fractionDigits, centred). Throws std::runtime_error for
// records of the wrong kind or a time key that does not unpack.
SpreadsheetSheet boardExportSheet(const QList<BoardExportSeries>& series, BoardExportLayout layout, int fractionDigits,
                                  const BoardExportHeaders& headers);

// Builds the sheet and writes it to path through the shared writer (the old file stays intact
// on failure). Nothing for no series.
void writeBoardWorkbook(const ChartBoard& board, const QString& path, const QList<BoardExportSeries>& series,
                        bool comparison);

// The export button: "Nothing to export!!!" without series; else asks for a path, writes
// around the busy overlay and reports "Successfully" or the failure (logged).
QCoro::Task<> exportBoardToSpreadsheet(QWidget* context, ChartBoard board, QList<BoardExportSeries> series,
                                       bool comparison);

// What the loaders hold now.
QList<BoardExportSeries> exportSeriesOf(const QList<std::shared_ptr<ParamSeriesLoader>>& loaders);
// A column board whose series are all of one item: its periods side by side.
bool isComparisonExport(const ChartBoard& board, const QList<BoardExportSeries>& series);
