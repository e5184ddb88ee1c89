/*
 * Writes xlsx workbooks through libxlsxwriter into a temporary file beside the target, which takes
 * the target's name only when finish succeeds. SpreadsheetWriter takes its calls in order:
 * startSheet, then startRow before the cells of each row, and finally finish. Its State carries
 * the open sheet, the current row and the merged blocks crossing that row, and the cell writers
 * consult these to choose a format or skip a covered cell. writeSpreadsheet drives the same path
 * for sheets already built in memory, measuring their columns first. The width functions estimate
 * how many characters a value shows, without rendering it.
 */
#include "core/app/SpreadsheetWriter.h"

#include "core/app/DiskFailure.h"

#include "core/app/Formatting.h"
#include "core/app/LocalTimeCache.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <filesystem>

namespace {
// Excel's limits for a sheet name and for a cell's text. The library refuses longer strings with
// an error, so both are cut before they are passed on.
constexpr int kMaxSheetName = 31;
constexpr int kMaxCellText = 32767;
constexpr double kMinColumnWidth = 8;
constexpr double kMaxColumnWidth = 80;
constexpr double kLineHeight = 15;  // points, the default row height

// Turns a wanted name into one Excel accepts and that this workbook has not used. Forbidden
// characters and an apostrophe at either end become underscores, and an empty result becomes
// "Sheet" with the position counted from 1, so index 2 gives "Sheet3".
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
    // Excel compares sheet names without regard to case, so the set holds lower-case names. After
    // "Data", a sheet called "data" becomes "data (2)". The base is shortened to make room: with a
    // four-character suffix, 27 characters of it remain.
    for (int n = 2; used.contains(unique.toLower()); ++n) {
        const QString suffix = QStringLiteral(" (") + QString::number(n) + u')';
        unique = name.left(kMaxSheetName - suffix.size()) + suffix;
    }
    used.insert(unique.toLower());
    return unique;
}

// Turns a library error code into a SpreadsheetError that names the failed step, so no refused
// write goes unnoticed.
void check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR) throw SpreadsheetError(std::string(what) + ": " + lxw_strerror(error));
}

// Tells whether a character takes two columns, as East Asian ideographs, kana, Hangul syllables
// and full-width forms do.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

int decimalWidth(qint64 value) {
    int width = value < 0 ? 2 : 1;
    // Negating the smallest qint64 directly would overflow, so 1 is added before the negation and
    // again after the conversion to unsigned. For -120 the width starts at 2 for the sign and
    // first digit, then grows twice (120, 12) to 4.
    for (quint64 v = value < 0 ? quint64(-(value + 1)) + 1 : quint64(value); v >= 10; v /= 10) ++width;
    return width;
}

// The width of a date's text in a pattern, field by field, without writing the text: what
// spreadsheetTextWidth(formatWallClock(date, time, tokens)) gives.
class DateTextWidth {
public:
    // The name tables and literal widths must be filled before the last step, which calls
    // operator() on a sample date.
    explicit DateTextWidth(const QList<DatePatternToken>& tokens) : m_tokens(tokens) {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        for (int i = 0; i < 12; ++i) {
            m_months[0][i] = int(english.monthName(i + 1, QLocale::ShortFormat).size());
            m_months[1][i] = int(english.monthName(i + 1, QLocale::LongFormat).size());
        }
        for (int i = 0; i < 7; ++i) {
            m_days[0][i] = int(english.dayName(i + 1, QLocale::ShortFormat).size());
            m_days[1][i] = int(english.dayName(i + 1, QLocale::LongFormat).size());
        }
        // Runs parallel to m_tokens, so that both share an index; a field letter gets a 0 that is
        // never added.
        for (const DatePatternToken& token : m_tokens) m_literals << (token.letter.isNull() ? spreadsheetTextWidth(token.literal) : 0);
        // Fields that are padded to their count (or are as wide for every date of years 1000 to
        // 9999) make every date's text as wide.
        const bool fixed = std::all_of(m_tokens.cbegin(), m_tokens.cend(), [](const DatePatternToken& token) {
            // A month counts as fixed at exactly two letters: one letter gives 1 or 2 digits, and
            // three or more give a name whose length varies. Weekday names vary as well and fall
            // to the default.
            switch (token.letter.unicode()) {
            case 0:
            case u'y':
            case u'a':
            case u'S': return true;
            case u'M':
            case u'L': return token.count == 2;
            case u'd':
            case u'H':
            case u'h':
            case u'm':
            case u's': return token.count >= 2;
            default: return false;
            }
        });
        // One sample date is enough, since every other date in the range gives the same sum. For
        // dd.MM.yyyy that is 2+1+2+1+4 = 10.
        if (fixed) m_fixed = (*this)(QDate(2000, 1, 1), QTime(0, 0));
    }

    // The width every date of years 1000 to 9999 has, where the pattern gives them all one.
    std::optional<int> fixedWidth() const { return m_fixed; }

    // Adds up the width of each token. A numeric field is as wide as its digits or its letter
    // count, whichever is more: day 7 takes 1 column under "d" and 2 under "dd".
    int operator()(const QDate& d, const QTime& t) const {
        int width = 0;
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            const DatePatternToken& token = m_tokens[i];
            const int count = int(token.count);
            const auto padded = [count](qint64 value) { return std::max(count, decimalWidth(value)); };
            switch (token.letter.unicode()) {
            case 0: width += m_literals[i]; break;
            // Two letters show the last two digits of the year; other counts show the whole year,
            // padded to the count.
            case u'y': width += count == 2 ? std::max(2, decimalWidth(d.year() % 100)) : padded(d.year()); break;
            case u'M':
            case u'L': width += count >= 4 ? m_months[1][d.month() - 1] : count == 3 ? m_months[0][d.month() - 1] : padded(d.month()); break;
            case u'd': width += padded(d.day()); break;
            case u'E': width += m_days[count >= 4 ? 1 : 0][d.dayOfWeek() - 1]; break;
            case u'H': width += padded(t.hour()); break;
            // On the 12-hour clock, hours 0 and 12 both show as 12, which is two digits wide even
            // where the field is not padded.
            case u'h': width += padded(t.hour() % 12 == 0 ? 12 : t.hour() % 12); break;
            case u'a': width += 2; break;
            case u'm': width += padded(t.minute()); break;
            case u's': width += padded(t.second()); break;
            case u'S': width += count; break;
            default: width += count; break;
            }
        }
        return width;
    }

private:
    QList<DatePatternToken> m_tokens;
    QList<int> m_literals;
    std::optional<int> m_fixed;
    std::array<std::array<int, 12>, 2> m_months{};
    std::array<std::array<int, 7>, 2> m_days{};
};

// The cell formats of one look (plain or centred).
struct CellFormats {
    lxw_format* plain = nullptr;  // none: the default format
    lxw_format* bold = nullptr;
    lxw_format* date = nullptr;
    lxw_format* boldDate = nullptr;
    lxw_format* merged = nullptr;
};

// Adds one look's formats to the workbook, which owns them and frees them with itself. The
// constructor calls this once per look and all sheets share the result, so the number of formats
// does not grow with the sheets.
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

// The merge that covers a cell, if any.
const SpreadsheetMerge* mergeAt(const QList<const SpreadsheetMerge*>& merges, qsizetype row, qsizetype column) {
    // Returns the first match in list order, with first and last rows and columns inclusive.
    for (const SpreadsheetMerge* merge : merges)
        if (row >= merge->firstRow && row <= merge->lastRow && column >= merge->firstColumn && column <= merge->lastColumn)
            return merge;
    return nullptr;
}

// Requires each block to span at least two cells, because the library refuses to merge a single
// one. Row 2, columns 0 to 3 passes; row 2, column 0 alone throws.
void checkMerges(const QList<SpreadsheetMerge>& merges) {
    for (const SpreadsheetMerge& merge : merges)
        if (!(merge.firstRow >= 0 && merge.firstColumn >= 0 && merge.lastRow >= merge.firstRow && merge.lastColumn >= merge.firstColumn &&
              (merge.lastRow > merge.firstRow || merge.lastColumn > merge.firstColumn)))
            throw SpreadsheetError("merge cells: not a block of several cells");
}
}  // namespace

// Rows are written strictly in order, each row whole before the next, so that a streamed sheet
// (where a row is flushed once a later one is started) comes out the same as a sheet held in
// memory. A merged block's text and its formatted blank cells are written with their rows; the
// block itself is declared at its last row, where the library's own writes of the earlier rows
// change nothing.
struct SpreadsheetWriter::State {
    QFileInfo target;
    // Deletes its file when State is destroyed, unless finish has turned that off, so an abandoned
    // or failed export leaves nothing behind.
    QTemporaryFile part;
    QByteArray partPath;
    lxw_workbook* workbook = nullptr;
    bool streamed = false;
    CellFormats plainFormats;
    CellFormats centredFormats;
    QList<DatePatternToken> pattern;
    // Must stay declared after pattern: members are initialised in declaration order, and this one
    // is built from it.
    DateTextWidth dateWidth;
    LocalTimeCache clock;
    QSet<QString> usedNames;
    int sheets = 0;

    // The sheet being written.
    lxw_worksheet* sheet = nullptr;
    // A copy kept for the whole sheet, because the pointers in open refer to its merges.
    SpreadsheetSheetLayout layout;
    const CellFormats* formats = nullptr;
    // The row last started, counted from 0; -1 until the sheet's first row.
    int row = -1;
    lxw_format* textFormat = nullptr;  // of the current row: bold in the header rows
    lxw_format* dateFormat = nullptr;
    QList<const SpreadsheetMerge*> open;  // the merges that cover the current row

    State(const QString& targetPath, const QString& datePattern)
        : target(targetPath), pattern(datePatternTokens(datePattern)), dateWidth(pattern) {}

    ~State() {
        // Unfinished: nothing more is written; the temporary file goes with `part`.
        if (workbook) lxw_workbook_free(workbook);
    }

    // Declares the blocks that end at the current row. beginRow calls this for the row before, and
    // endSheet for the last one.
    void endRow() {
        if (row < 0) return;
        for (const SpreadsheetMerge* merge : std::as_const(open))
            if (merge->lastRow == row) {
                const QByteArray text = merge->text.left(kMaxCellText).toUtf8();
                check(worksheet_merge_range(sheet, lxw_row_t(merge->firstRow), lxw_col_t(merge->firstColumn), lxw_row_t(row),
                                            lxw_col_t(merge->lastColumn), text.constData(), formats->merged),
                      "merge cells");
            }
    }

    void beginRow() {
        endRow();
        ++row;
        const auto rowIndex = lxw_row_t(row);
        const bool header = row < layout.headerRows;
        textFormat = header ? formats->bold : formats->plain;
        dateFormat = header ? formats->boldDate : formats->date;
        open.clear();
        // The const view keeps the list from detaching, which would move the merges and leave the
        // stored pointers dangling.
        for (const SpreadsheetMerge& merge : std::as_const(layout.merges))
            if (row >= merge.firstRow && row <= merge.lastRow) open << &merge;
        for (const SpreadsheetMerge* merge : std::as_const(open))
            if (merge->firstRow == merge->lastRow && merge->firstRow == row) {
                // A row is made taller for a block lying wholly within it, by the line breaks in
                // the block's text: two breaks make three lines, 45 points. The first such block
                // decides.
                const double lines = double(merge->text.count(u'\n') + 1);
                check(worksheet_set_row(sheet, rowIndex, lines * kLineHeight, nullptr), "set row height");
                break;
            }
        for (const SpreadsheetMerge* merge : std::as_const(open))
            for (int c = merge->firstColumn; c <= merge->lastColumn; ++c) {
                // The top left cell carries the text. The other covered cells are written blank
                // but formatted, so that the whole block has the merged look.
                if (row == merge->firstRow && c == merge->firstColumn) {
                    const QByteArray text = merge->text.left(kMaxCellText).toUtf8();
                    check(worksheet_write_string(sheet, rowIndex, lxw_col_t(c), text.constData(), formats->merged), "merge cells");
                } else {
                    check(worksheet_write_blank(sheet, rowIndex, lxw_col_t(c), formats->merged), "merge cells");
                }
            }
    }

    // Whether the current row shows a cell of its own there (not a merged block).
    bool writable(int column) const { return open.isEmpty() || !mergeAt(open, row, column); }

    // Closes the sheet: rows that only merged blocks reach are written.
    void endSheet() {
        // Does nothing when no sheet is open, so startSheet can call it before the first sheet
        // too.
        if (!sheet) return;
        // With rows 0 to 2 written and a block reaching row 5, the loop starts rows 3, 4 and 5.
        // Each beginRow ends the row before it, which leaves the final row for the endRow below.
        int lastRow = row;
        for (const SpreadsheetMerge& merge : std::as_const(layout.merges)) lastRow = std::max(lastRow, merge.lastRow);
        while (row < lastRow) beginRow();
        endRow();
        sheet = nullptr;
    }

    void writeText(int column, const QString& value) {
        if (!writable(column)) return;
        // The limit is applied to the UTF-16 text before conversion, since it counts characters
        // and not UTF-8 bytes.
        const QByteArray text = (value.size() > kMaxCellText ? value.left(kMaxCellText) : value).toUtf8();
        check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), text.constData(), textFormat), "write text");
    }

    void writeNumber(int column, double value) {
        if (!writable(column)) return;
        if (std::isfinite(value)) {
            check(worksheet_write_number(sheet, lxw_row_t(row), lxw_col_t(column), value, textFormat), "write number");
        } else {
            // A spreadsheet holds no infinite or undefined numbers: their text stands in.
            const QByteArray text = shortestRealText(value).toUtf8();
            check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), text.constData(), textFormat), "write number");
        }
    }

    void writeDateTime(int column, qint64 epochMs) {
        if (!writable(column)) return;
        // A spreadsheet date carries no time zone, so the instant is turned into wall-clock date
        // and time before it is stored.
        const auto [date, time] = wallClockOf(clock.wallClockMSecs(epochMs));
        lxw_datetime value{};
        date.getDate(&value.year, &value.month, &value.day);
        value.hour = time.hour();
        value.min = time.minute();
        // Milliseconds travel as a fraction of the seconds: 5 s and 250 ms become 5.25.
        value.sec = time.second() + time.msec() / 1000.0;
        check(worksheet_write_datetime(sheet, lxw_row_t(row), lxw_col_t(column), &value, dateFormat), "write date");
    }
};

SpreadsheetWriter::SpreadsheetWriter(const QString& targetPath, const QString& datePattern, qsizetype totalRows,
                                     SpreadsheetRowMemory memory)
    : d(std::make_unique<State>(targetPath, datePattern)) {
    // The file is created in the target's own folder because the final rename cannot cross file
    // systems. For report.xlsx the name is .report.xlsx.XXXXXX.part, where Qt replaces the X's
    // with a unique string.
    d->part.setFileTemplate(d->target.absoluteDir().filePath(QStringLiteral(".") + d->target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!d->part.open()) {
        // Saved at once, because the calls that build the message may change errno.
        const int error = errno;
        throwDiskFailure(d->target.filePath(), QStringLiteral("cannot create a file in ") + d->target.absolutePath()
                                                   + QStringLiteral(": ") + d->part.errorString(), error);
    }
    // An export is an ordinary document of the user's, not a private temporary file.
    d->part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The library is given just the path and opens the file by itself. Closing does not delete the
    // file; that waits for the destructor of part.
    d->part.close();
    d->partPath = QFile::encodeName(d->part.fileName());

    lxw_workbook_options options{};
    // Lets the archive and its parts grow past the 4 GB limit of the plain zip format.
    options.use_zip64 = LXW_TRUE;
    // In automatic mode a total equal to the threshold still stays in memory; one row more is
    // streamed. The other modes ignore totalRows.
    d->streamed = memory == SpreadsheetRowMemory::automatic ? totalRows > kSpreadsheetStreamedRows : memory == SpreadsheetRowMemory::streamed;
    options.constant_memory = d->streamed ? LXW_TRUE : LXW_FALSE;
    d->workbook = workbook_new_opt(d->partPath.constData(), &options);
    if (!d->workbook) throw SpreadsheetError("cannot start a workbook");
    const QByteArray numberFormat = spreadsheetDateFormat(datePattern).toUtf8();
    d->plainFormats = addFormats(d->workbook, numberFormat, false);
    d->centredFormats = addFormats(d->workbook, numberFormat, true);
}

// Defined here, where State is a complete type and can be deleted.
SpreadsheetWriter::~SpreadsheetWriter() = default;

bool SpreadsheetWriter::streamed() const { return d->streamed; }

int SpreadsheetWriter::dateTimeWidth(qint64 epochMs) {
    // Instants of years 1001 to 9998 (UTC) show a year of 1000 to 9999 in any zone.
    constexpr qint64 kFrom = -30'578'688'000'000;  // 1001-01-01
    constexpr qint64 kTo = 253'370'764'800'000;    // 9999-01-01
    // With a fixed-width pattern this skips the time conversion, which matters when a large sheet
    // is measured cell by cell. Other patterns and instants outside the range are converted and
    // measured field by field.
    if (const std::optional<int> fixed = d->dateWidth.fixedWidth(); fixed && epochMs >= kFrom && epochMs < kTo) return *fixed;
    const auto [date, time] = wallClockOf(d->clock.wallClockMSecs(epochMs));
    return d->dateWidth(date, time);
}

// An invalid time counts 0 because dateTime writes no cell for it.
int SpreadsheetWriter::dateTimeWidth(const QDateTime& value) { return value.isValid() ? dateTimeWidth(value.toMSecsSinceEpoch()) : 0; }

void SpreadsheetWriter::startSheet(const SpreadsheetSheetLayout& layout) {
    if (!d->workbook) throw SpreadsheetError("the workbook is finished");
    // Checked before the open sheet is closed, so a refused layout leaves that sheet as it was and
    // still writable.
    checkMerges(layout.merges);
    // Finishes the previous sheet while its layout, formats and row are still in place; the lines
    // below overwrite them.
    d->endSheet();
    const QByteArray name = sheetNameOf(layout.name, d->sheets++, d->usedNames).toUtf8();
    d->sheet = workbook_add_worksheet(d->workbook, name.constData());
    if (!d->sheet) throw SpreadsheetError("cannot add the sheet " + name.toStdString());
    d->layout = layout;
    d->formats = layout.centred ? &d->centredFormats : &d->plainFormats;
    d->row = -1;
    // These pointers refer to the merges of the layout just replaced.
    d->open.clear();
    for (qsizetype c = 0; c < layout.textWidths.size(); ++c) {
        // Two characters of padding are added before clamping: a text width of 3 gives 5 and is
        // raised to 8, 20 gives 22, and 100 gives 102 and is cut to 80.
        const double width = std::clamp(double(layout.textWidths[c]) + 2, kMinColumnWidth, kMaxColumnWidth);
        check(worksheet_set_column(d->sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr), "set column width");
    }
}

// Moves to the next row and writes its part of any merged blocks, so it must come before the row's
// own cells. A row started without cells stays in the sheet as an empty one.
void SpreadsheetWriter::startRow() {
    if (!d->sheet) throw SpreadsheetError("no sheet started");
    d->beginRow();
}

// The cell goes into the row last started. Under a merged block the value is dropped without an
// error, so callers can pass full rows.
void SpreadsheetWriter::text(int column, const QString& value) { d->writeText(column, value); }
void SpreadsheetWriter::number(int column, double value) { d->writeNumber(column, value); }
void SpreadsheetWriter::dateTime(int column, qint64 epochMs) { d->writeDateTime(column, epochMs); }
void SpreadsheetWriter::dateTime(int column, const QDateTime& value) {
    if (value.isValid()) d->writeDateTime(column, value.toMSecsSinceEpoch());
}

// A cell holding none of these three types writes nothing, and its place in the row stays empty.
void SpreadsheetWriter::cell(int column, const SpreadsheetCell& value) {
    if (const auto* text = std::get_if<QString>(&value)) d->writeText(column, *text);
    else if (const auto* number = std::get_if<double>(&value)) d->writeNumber(column, *number);
    else if (const auto* time = std::get_if<QDateTime>(&value)) dateTime(column, *time);
}

// Can succeed once: afterwards the workbook pointer is null, and both this method and startSheet
// throw.
void SpreadsheetWriter::finish() {
    if (!d->workbook) throw SpreadsheetError("the workbook is finished");
    // A workbook holds at least one sheet.
    if (d->sheets == 0) startSheet({});
    d->endSheet();
    // Cleared so that an error number left by some earlier call is not reported as the reason for
    // a failed close.
    errno = 0;
    const lxw_error closed = workbook_close(d->workbook);
    // The library keeps the system's reason to itself: the error number it left tells, else the
    // folder does.
    const int closeErrno = errno;
    // workbook_close frees the workbook even when it fails. The pointer must be cleared before the
    // throw below, or the destructor of State would free it a second time.
    d->workbook = nullptr;
    if (closed != LXW_NO_ERROR)
        throwDiskFailure(d->target.filePath(), QStringLiteral("write the workbook: ") + QString::fromUtf8(lxw_strerror(closed)),
                         closeErrno);
    std::error_code error;
    // Up to here an existing file at the target has not been touched; the rename replaces it with
    // the complete workbook. If it fails, the temporary file is still deleted with part.
    std::filesystem::rename(std::filesystem::path(d->partPath.toStdString()),
                            std::filesystem::path(QFile::encodeName(d->target.filePath()).toStdString()), error);
    if (error)
        throwDiskFailure(d->target.filePath(), QStringLiteral("cannot replace the file: ") + QString::fromStdString(error.message()),
                         error.category() == std::generic_category() || error.category() == std::system_category() ? error.value() : 0);
    // The file now bears the target's name, so part has nothing left to delete.
    d->part.setAutoRemove(false);
}

namespace {
// The widths of a built sheet's columns: every cell a row shows (not those under a merged
// block), as the sheet shows it.
QList<int> columnTextWidths(const SpreadsheetSheet& content, SpreadsheetWriter& writer) {
    QList<int> widths;
    QList<const SpreadsheetMerge*> merges;
    // Points into content, which outlives this call.
    for (const SpreadsheetMerge& merge : content.merges) merges << &merge;
    for (qsizetype r = 0; r < content.rows.size(); ++r) {
        const SpreadsheetRow& row = content.rows[r];
        // Rows may differ in length; the list grows to the longest one, and new columns start at
        // 0.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (qsizetype c = 0; c < row.size(); ++c) {
            const SpreadsheetCell& cell = row[c];
            int width = 0;
            // Cut as writeText cuts it, so the measure matches the text that is stored.
            if (const auto* text = std::get_if<QString>(&cell)) width = spreadsheetTextWidth(text->left(kMaxCellText));
            else if (const auto* number = std::get_if<double>(&cell)) width = spreadsheetNumberWidth(*number);
            else if (const auto* time = std::get_if<QDateTime>(&cell)) width = writer.dateTimeWidth(*time);
            // The merges are searched last, and only for a cell that would widen its column, which
            // spares the search for most cells of a long sheet.
            if (width > widths[c] && !(merges.size() && mergeAt(merges, r, c))) widths[c] = width;
        }
    }
    return widths;
}
}  // namespace

void writeSpreadsheet(const QString& targetPath, const QList<SpreadsheetSheet>& sheets, const QString& datePattern,
                      SpreadsheetRowMemory memory) {
    // The rows of all sheets are counted first, because the writer picks streaming or memory once,
    // in its constructor.
    qsizetype rows = 0;
    for (const SpreadsheetSheet& sheet : sheets) rows += sheet.rows.size();
    SpreadsheetWriter writer(targetPath, datePattern, rows, memory);
    for (const SpreadsheetSheet& sheet : sheets) {
        // The widths are measured before the sheet starts, as they are part of its layout.
        // Measuring dates through the writer leaves its sheet state alone.
        writer.startSheet({sheet.name, sheet.headerRows, sheet.merges, sheet.centred, columnTextWidths(sheet, writer)});
        for (const SpreadsheetRow& row : sheet.rows) {
            writer.startRow();
            for (qsizetype c = 0; c < row.size(); ++c) writer.cell(int(c), row[c]);
        }
    }
    // If anything above throws, this is not reached, and the writer's destructor discards the
    // temporary file.
    writer.finish();
}

// Counts columns, not characters: two Latin letters and one Han ideograph give 1+1+2 = 4.
int spreadsheetTextWidth(const QString& text) {
    int width = 0;
    const qsizetype n = text.size();
    const QChar* s = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i].unicode();
        // Below this value there are no wide characters and no surrogates, so most Western text
        // skips the range tests.
        if (c < 0x1100) {
            ++width;
            continue;
        }
        // A surrogate pair is joined and counted as one character, and the index moves past its
        // second half. A lone surrogate matches no wide range and counts 1.
        if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) c = QChar::surrogateToUcs4(char16_t(c), s[++i].unicode());
        width += isWide(c) ? 2 : 1;
    }
    return width;
}

int spreadsheetNumberWidth(double value) {
    // Very large and very small magnitudes, infinities and NaN are measured from their shortest
    // text. Zero is kept out of that branch and is measured as "0.0", width 3.
    const double magnitude = std::fabs(value);
    if (!std::isfinite(value) || magnitude >= 1e21 || (magnitude != 0 && magnitude < 1e-6))
        return spreadsheetTextWidth(shortestRealText(value));
    // Ample for the magnitudes left: below 1e21 there are at most 21 digits before the point, and
    // to_chars writes no more digits than are needed to read the value back.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    const int width = int(result.ptr - buffer);
    // 12 is written as "12" and counts 4 for "12.0"; 12.5 has its point already and also counts 4.
    return std::find(buffer, result.ptr, '.') == result.ptr ? width + 2 : width;  // a whole number shows ".0"
}
