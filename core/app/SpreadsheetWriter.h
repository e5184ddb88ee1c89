#pragma once
// The one spreadsheet writer of every export (boards, alarms, reports): a workbook of sheets of
// rows, written as .xlsx. The workbook is written to a temporary file in the target's folder and
// renamed over the target only once it is complete, so a failure never leaves a half-written
// file nor destroys the old one. Date-times are written as date cells (local time) in the
// given date pattern; every column is as wide as its widest content.
//
// Two ways in: SpreadsheetWriter takes the rows one by one, in order, from whatever holds them
// (its caller states the column widths before the first row, from what it knows of its values);
// writeSpreadsheet writes sheets already built as rows of cells, measuring every cell first.

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>
#include <variant>

// An empty cell, a text, a number or a local date-time.
using SpreadsheetCell = std::variant<std::monostate, QString, double, QDateTime>;
using SpreadsheetRow = QList<SpreadsheetCell>;

// A block of cells merged into one that shows the text, wrapped at its line breaks. Rows and
// columns count from 0. A block one row high makes its row tall enough for all its lines.
struct SpreadsheetMerge {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
    QString text;
};

// What a sheet declares before its first row.
struct SpreadsheetSheetLayout {
    // Shown on the sheet's tab; characters a spreadsheet refuses ([ ] : * ? / \) become "_", the
    // name is cut to 31 characters, and a repeated name gets a number.
    QString name;
    // The first rows written in bold (column titles).
    int headerRows = 1;
    // Merged blocks, written in bold; their text does not widen the columns. The cells a row
    // gives inside a block are not written.
    QList<SpreadsheetMerge> merges;
    // Every cell centred horizontally and vertically.
    bool centred = false;
    // Per column from the first: the width of its widest text in characters (spreadsheetTextWidth
    // of the text the cell shows). The column is two wider, within 8 to 80; columns past the list
    // keep the sheet's default width.
    QList<int> textWidths;
};

// A sheet built whole as rows of cells; the other fields as in SpreadsheetSheetLayout.
struct SpreadsheetSheet {
    QString name;
    QList<SpreadsheetRow> rows;
    int headerRows = 1;
    QList<SpreadsheetMerge> merges;
    bool centred = false;
};

class SpreadsheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Workbooks of more rows than this (all sheets together) are streamed: each row is written to
// disk once the next one is started, so the memory the writer takes stays flat however long the
// workbook is. Texts are then written in their cells rather than in a table shared by the sheets.
constexpr qsizetype kSpreadsheetStreamedRows = 20'000;

// Whether the rows are streamed: by their count (automatic), or always held in memory or
// streamed (to compare the two).
enum class SpreadsheetRowMemory { automatic, held, streamed };

// A workbook written row by row: startSheet, then for each row startRow and its cells (in any
// column order), and finish. Rows are written strictly in order; what a caller holds need not
// be copied into rows of cells first. Every call throws SpreadsheetError when the workbook cannot
// be built, DiskWriteError when its file cannot be written (no space, a read-only folder); a
// writer destroyed unfinished leaves the target untouched and no temporary file.
class SpreadsheetWriter {
public:
    // totalRows: the rows of all sheets together, which decide whether the rows are streamed.
    // Date-time cells use datePattern (a pattern of the configuration file, such as
    // "yyyy-MM-dd HH:mm:ss").
    SpreadsheetWriter(const QString& targetPath, const QString& datePattern, qsizetype totalRows,
                      SpreadsheetRowMemory memory = SpreadsheetRowMemory::automatic);
    ~SpreadsheetWriter();
    SpreadsheetWriter(const SpreadsheetWriter&) = delete;
    SpreadsheetWriter& operator=(const SpreadsheetWriter&) = delete;

    // Whether this workbook streams its rows.
    bool streamed() const;
    // The width of a date-time cell's text in this workbook's pattern (its local wall clock), as
    // spreadsheetTextWidth counts it; 0 for an invalid date-time.
    int dateTimeWidth(qint64 epochMs);
    int dateTimeWidth(const QDateTime& value);

    void startSheet(const SpreadsheetSheetLayout& layout);
    // Starts the next row of the sheet (the first is row 0).
    void startRow();
    // Cells of the current row. A text longer than a cell holds is cut; a number that is not
    // finite is written as its text; an invalid date-time writes nothing.
    void text(int column, const QString& value);
    void number(int column, double value);
    void dateTime(int column, qint64 epochMs);
    void dateTime(int column, const QDateTime& value);
    void cell(int column, const SpreadsheetCell& value);
    // Closes the workbook and puts it in the target's place.
    void finish();

private:
    struct State;
    std::unique_ptr<State> d;
};

// Writes the sheets to targetPath, every column as wide as its widest cell. Throws
// SpreadsheetError or DiskWriteError as SpreadsheetWriter does (the target is then untouched and no
// temporary file is left).
void writeSpreadsheet(const QString& targetPath, const QList<SpreadsheetSheet>& sheets, const QString& datePattern,
                      SpreadsheetRowMemory memory = SpreadsheetRowMemory::automatic);

// The width of a text in spreadsheet columns: East Asian wide characters count two.
int spreadsheetTextWidth(const QString& text);
// The width of a number's text as a sheet cell shows it (shortestRealText), made without the text.
int spreadsheetNumberWidth(double value);
