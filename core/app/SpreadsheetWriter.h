#pragma once
// The one spreadsheet writer of every export (boards, alarms, reports): a workbook of sheets of
// rows, written as .xlsx. The workbook is written to a temporary file in the target's folder and
// renamed over the target only once it is complete, so a failure never leaves a half-written
// file nor destroys the old one. Date-times are written as date cells (local time) in the
// given date pattern; every column is as wide as its longest content.

#include <QDateTime>
#include <QList>
#include <QString>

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

struct SpreadsheetSheet {
    // Shown on the sheet's tab; characters a spreadsheet refuses ([ ] : * ? / \) become "_", the
    // name is cut to 31 characters, and a repeated name gets a number.
    QString name;
    QList<SpreadsheetRow> rows;
    // The first rows written in bold (column titles).
    int headerRows = 1;
    // Merged blocks, written in bold; their text does not widen the columns.
    QList<SpreadsheetMerge> merges;
    // Every cell centred horizontally and vertically.
    bool centred = false;
};

class SpreadsheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Workbooks of more rows than this (all sheets together) are streamed: each row is written to
// disk once the next one is started, so the memory an export takes stays flat however long it
// is. Texts are then written in their cells rather than in a table shared by the sheets.
constexpr qsizetype kSpreadsheetStreamedRows = 20'000;

// Whether the rows are streamed: by their count (automatic), or always held in memory or
// streamed (to compare the two).
enum class SpreadsheetRowMemory { automatic, held, streamed };

// Writes the sheets to targetPath. Date-time cells use datePattern (a pattern of the
// configuration file, such as "yyyy-MM-dd HH:mm:ss"). Throws SpreadsheetError when the workbook
// cannot be written (the target is then untouched and no temporary file is left).
void writeSpreadsheet(const QString& targetPath, const QList<SpreadsheetSheet>& sheets, const QString& datePattern,
                      SpreadsheetRowMemory memory = SpreadsheetRowMemory::automatic);

// The width of a text in spreadsheet columns: East Asian wide characters count two.
int spreadsheetTextWidth(const QString& text);
