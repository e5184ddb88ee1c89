#include "core/app/SpreadsheetWriter.h"

#include "core/app/Formatting.h"
#include "core/model/LocalTimeCache.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace {
constexpr int kMaxSheetName = 31;
constexpr int kMaxCellText = 32767;
constexpr double kMinColumnWidth = 8;
constexpr double kMaxColumnWidth = 80;

QString sheetNameOf(const QString& wanted, int index, QSet<QString>& used) {
    QString name = wanted;
    for (QChar& c : name)
        if (QStringLiteral("[]:*?/\\").contains(c)) c = u'_';
    name = name.trimmed();
    if (name.startsWith(u'\'')) name[0] = u'_';
    if (name.endsWith(u'\'')) name[name.size() - 1] = u'_';
    if (name.isEmpty()) name = QStringLiteral("Sheet") + QString::number(index + 1);
    name = name.left(kMaxSheetName);
    QString unique = name;
    for (int n = 2; used.contains(unique.toLower()); ++n) {
        const QString suffix = QStringLiteral(" (") + QString::number(n) + u')';
        unique = name.left(kMaxSheetName - suffix.size()) + suffix;
    }
    used.insert(unique.toLower());
    return unique;
}

void check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR) throw SpreadsheetError(std::string(what) + ": " + lxw_strerror(error));
}

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const {
        if (workbook) workbook_close(workbook);
    }
};

// Date cells of one workbook: written as their local wall clock, the pattern cut once and the
// time zone asked once an hour of the dates (a workbook may hold hundreds of thousands).
struct DateCellWriter {
    QList<DatePatternToken> pattern;
    LocalTimeCache clock;

    // The cell's value and its text as the sheet shows it.
    std::pair<lxw_datetime, QString> operator()(const QDateTime& value) {
        const auto [d, time] = clock.wallClock(value);
        return {lxw_datetime{d.year(), d.month(), d.day(), time.hour(), time.minute(), time.second() + time.msec() / 1000.0},
                formatWallClock(d, time, pattern)};
    }
};

// The cell formats of one look (plain or centred).
struct CellFormats {
    lxw_format* plain = nullptr;  // none: the default format
    lxw_format* bold = nullptr;
    lxw_format* date = nullptr;
    lxw_format* boldDate = nullptr;
    lxw_format* merged = nullptr;
};

CellFormats addFormats(lxw_workbook* workbook, const QByteArray& numberFormat, bool centred) {
    const auto add = [workbook, centred](bool bold, const QByteArray* number, bool wrap) {
        lxw_format* format = workbook_add_format(workbook);
        if (bold) format_set_bold(format);
        if (number) format_set_num_format(format, number->constData());
        if (wrap) format_set_text_wrap(format);
        if (centred) {
            format_set_align(format, LXW_ALIGN_CENTER);
            format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        }
        return format;
    };
    CellFormats formats;
    formats.plain = centred ? add(false, nullptr, false) : nullptr;
    formats.bold = add(true, nullptr, false);
    formats.date = add(false, &numberFormat, false);
    formats.boldDate = add(true, &numberFormat, false);
    formats.merged = add(true, nullptr, true);
    return formats;
}

constexpr double kLineHeight = 15;  // points, the default row height

// The merge that covers a cell, if any.
const SpreadsheetMerge* mergeAt(const QList<const SpreadsheetMerge*>& merges, qsizetype row, qsizetype column) {
    for (const SpreadsheetMerge* merge : merges)
        if (row >= merge->firstRow && row <= merge->lastRow && column >= merge->firstColumn && column <= merge->lastColumn)
            return merge;
    return nullptr;
}

// Writes the rows strictly in order, each row whole before the next, so that a streamed sheet
// (constant memory, where a row is flushed once a later one is started) comes out the same as a
// sheet held in memory. A merged block's text and its formatted blank cells are written with
// their rows; the block itself is declared at its last row, where the library's own writes of
// the earlier rows change nothing.
void writeSheet(lxw_worksheet* sheet, const SpreadsheetSheet& content, const CellFormats& formats,
                DateCellWriter& dateCell) {
    lxw_format* bold = formats.bold;
    lxw_format* boldDate = formats.boldDate;
    lxw_format* date = formats.date;
    lxw_format* plain = formats.plain;
    QList<SpreadsheetMerge> merges;
    for (const SpreadsheetMerge& merge : content.merges)
        if (merge.firstRow >= 0 && merge.firstColumn >= 0 && merge.lastRow >= merge.firstRow && merge.lastColumn >= merge.firstColumn &&
            (merge.lastRow > merge.firstRow || merge.lastColumn > merge.firstColumn))
            merges << merge;
        else
            throw SpreadsheetError("merge cells: not a block of several cells");
    int lastRow = int(content.rows.size()) - 1;
    for (const SpreadsheetMerge& merge : merges) lastRow = std::max(lastRow, merge.lastRow);

    QList<int> widths;
    QList<const SpreadsheetMerge*> open;  // the merges that cover the current row
    const SpreadsheetRow noCells;
    for (int r = 0; r <= lastRow; ++r) {
        const auto rowIndex = lxw_row_t(r);
        open.clear();
        for (const SpreadsheetMerge& merge : merges)
            if (r >= merge.firstRow && r <= merge.lastRow) open << &merge;
        for (const SpreadsheetMerge* merge : open)
            if (merge->firstRow == merge->lastRow && merge->firstRow == r) {
                const double lines = double(merge->text.count(u'\n') + 1);
                check(worksheet_set_row(sheet, rowIndex, lines * kLineHeight, nullptr), "set row height");
                break;
            }
        const bool header = r < content.headerRows;
        const SpreadsheetRow& row = r < content.rows.size() ? content.rows[r] : noCells;
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        qsizetype lastColumn = row.size() - 1;
        for (const SpreadsheetMerge* merge : open) lastColumn = std::max<qsizetype>(lastColumn, merge->lastColumn);
        for (qsizetype c = 0; c <= lastColumn; ++c) {
            const auto colIndex = lxw_col_t(c);
            if (const SpreadsheetMerge* merge = open.isEmpty() ? nullptr : mergeAt(open, r, c)) {
                if (r == merge->firstRow && c == merge->firstColumn) {
                    const QByteArray text = merge->text.left(kMaxCellText).toUtf8();
                    check(worksheet_write_string(sheet, rowIndex, colIndex, text.constData(), formats.merged), "merge cells");
                } else {
                    check(worksheet_write_blank(sheet, rowIndex, colIndex, formats.merged), "merge cells");
                }
                continue;  // the block shows its text; what the row holds there is not written
            }
            if (c >= row.size()) continue;
            const SpreadsheetCell& cell = row[c];
            QString shown;
            if (const auto* text = std::get_if<QString>(&cell)) {
                shown = text->left(kMaxCellText);
                check(worksheet_write_string(sheet, rowIndex, colIndex, shown.toUtf8().constData(), header ? bold : plain),
                      "write text");
            } else if (const auto* number = std::get_if<double>(&cell)) {
                if (std::isfinite(*number)) {
                    shown = shortestRealText(*number);
                    check(worksheet_write_number(sheet, rowIndex, colIndex, *number, header ? bold : plain), "write number");
                } else {
                    // A spreadsheet holds no infinite or undefined numbers: their text stands in.
                    shown = shortestRealText(*number);
                    check(worksheet_write_string(sheet, rowIndex, colIndex, shown.toUtf8().constData(), header ? bold : plain),
                          "write number");
                }
            } else if (const auto* dateTime = std::get_if<QDateTime>(&cell)) {
                if (dateTime->isValid()) {
                    auto [value, text] = dateCell(*dateTime);
                    shown = std::move(text);
                    check(worksheet_write_datetime(sheet, rowIndex, colIndex, &value, header ? boldDate : date), "write date");
                }
            }
            widths[c] = std::max(widths[c], spreadsheetTextWidth(shown));
        }
        for (const SpreadsheetMerge* merge : open)
            if (merge->lastRow == r) {
                const QByteArray text = merge->text.left(kMaxCellText).toUtf8();
                check(worksheet_merge_range(sheet, lxw_row_t(merge->firstRow), lxw_col_t(merge->firstColumn), rowIndex,
                                            lxw_col_t(merge->lastColumn), text.constData(), formats.merged),
                      "merge cells");
            }
    }
    // The widths are kept apart from the rows and written with the sheet's head when the
    // workbook is closed, so they may follow the rows even when the rows are streamed.
    for (qsizetype c = 0; c < widths.size(); ++c) {
        const double width = std::clamp(double(widths[c]) + 2, kMinColumnWidth, kMaxColumnWidth);
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr), "set column width");
    }
}
}  // namespace

int spreadsheetTextWidth(const QString& text) {
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                          (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
        width += wide ? 2 : 1;
    }
    return width;
}

void writeSpreadsheet(const QString& targetPath, const QList<SpreadsheetSheet>& sheets, const QString& datePattern,
                      SpreadsheetRowMemory memory) {
    const QFileInfo target(targetPath);
    QTemporaryFile part(target.absoluteDir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!part.open()) throw SpreadsheetError("cannot create a file in " + target.absolutePath().toStdString());
    // An export is an ordinary document of the user's, not a private temporary file.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    part.close();
    const QByteArray partPath = QFile::encodeName(part.fileName());

    {
        lxw_workbook_options options{};
        options.use_zip64 = LXW_TRUE;
        qsizetype rows = 0;
        for (const SpreadsheetSheet& sheet : sheets) rows += sheet.rows.size();
        const bool streamed = memory == SpreadsheetRowMemory::automatic ? rows > kSpreadsheetStreamedRows
                                                                        : memory == SpreadsheetRowMemory::streamed;
        options.constant_memory = streamed ? LXW_TRUE : LXW_FALSE;
        std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(partPath.constData(), &options));
        if (!workbook) throw SpreadsheetError("cannot start a workbook");
        const QByteArray numberFormat = spreadsheetDateFormat(datePattern).toUtf8();
        const CellFormats plainFormats = addFormats(workbook.get(), numberFormat, false);
        const CellFormats centredFormats = addFormats(workbook.get(), numberFormat, true);
        const SpreadsheetSheet empty;
        DateCellWriter dateCell{datePatternTokens(datePattern), LocalTimeCache()};

        QSet<QString> used;
        for (qsizetype i = 0; i < std::max<qsizetype>(sheets.size(), 1); ++i) {
            const SpreadsheetSheet& content = i < sheets.size() ? sheets[i] : empty;
            const QByteArray name = sheetNameOf(content.name, int(i), used).toUtf8();
            lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), name.constData());
            if (!sheet) throw SpreadsheetError("cannot add the sheet " + name.toStdString());
            writeSheet(sheet, content, content.centred ? centredFormats : plainFormats, dateCell);
        }
        lxw_error closed = workbook_close(workbook.release());
        check(closed, "write the workbook");
    }

    std::error_code error;
    std::filesystem::rename(std::filesystem::path(partPath.toStdString()), std::filesystem::path(QFile::encodeName(targetPath).toStdString()),
                            error);
    if (error) throw SpreadsheetError("cannot replace " + targetPath.toStdString() + ": " + error.message());
    part.setAutoRemove(false);
}
