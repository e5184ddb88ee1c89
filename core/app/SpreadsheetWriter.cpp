#include "core/app/SpreadsheetWriter.h"

#include "core/app/Formatting.h"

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

lxw_datetime cellDateTime(const QDateTime& value) {
    const QDateTime t = value.toLocalTime();
    const QDate d = t.date();
    const QTime time = t.time();
    return lxw_datetime{d.year(), d.month(), d.day(), time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

void writeSheet(lxw_worksheet* sheet, const SpreadsheetSheet& content, lxw_format* bold,
                lxw_format* boldDate, lxw_format* date, const QString& datePattern) {
    QList<int> widths;
    for (qsizetype r = 0; r < content.rows.size(); ++r) {
        const bool header = r < content.headerRows;
        const SpreadsheetRow& row = content.rows[r];
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (qsizetype c = 0; c < row.size(); ++c) {
            const auto rowIndex = lxw_row_t(r);
            const auto colIndex = lxw_col_t(c);
            const SpreadsheetCell& cell = row[c];
            QString shown;
            if (const auto* text = std::get_if<QString>(&cell)) {
                shown = text->left(kMaxCellText);
                check(worksheet_write_string(sheet, rowIndex, colIndex, shown.toUtf8().constData(), header ? bold : nullptr),
                      "write text");
            } else if (const auto* number = std::get_if<double>(&cell)) {
                if (std::isfinite(*number)) {
                    shown = shortestRealText(*number);
                    check(worksheet_write_number(sheet, rowIndex, colIndex, *number, header ? bold : nullptr), "write number");
                } else {
                    // A spreadsheet holds no infinite or undefined numbers: their text stands in.
                    shown = shortestRealText(*number);
                    check(worksheet_write_string(sheet, rowIndex, colIndex, shown.toUtf8().constData(), header ? bold : nullptr),
                          "write number");
                }
            } else if (const auto* dateTime = std::get_if<QDateTime>(&cell)) {
                if (dateTime->isValid()) {
                    lxw_datetime value = cellDateTime(*dateTime);
                    shown = formatWithPattern(*dateTime, datePattern);
                    check(worksheet_write_datetime(sheet, rowIndex, colIndex, &value, header ? boldDate : date), "write date");
                }
            }
            widths[c] = std::max(widths[c], spreadsheetTextWidth(shown));
        }
    }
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

void writeSpreadsheet(const QString& targetPath, const QList<SpreadsheetSheet>& sheets, const QString& datePattern) {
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
        std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(partPath.constData(), &options));
        if (!workbook) throw SpreadsheetError("cannot start a workbook");
        lxw_format* bold = workbook_add_format(workbook.get());
        format_set_bold(bold);
        const QByteArray numberFormat = spreadsheetDateFormat(datePattern).toUtf8();
        lxw_format* date = workbook_add_format(workbook.get());
        format_set_num_format(date, numberFormat.constData());
        lxw_format* boldDate = workbook_add_format(workbook.get());
        format_set_num_format(boldDate, numberFormat.constData());
        format_set_bold(boldDate);

        QSet<QString> used;
        for (qsizetype i = 0; i < std::max<qsizetype>(sheets.size(), 1); ++i) {
            const SpreadsheetSheet content = i < sheets.size() ? sheets[i] : SpreadsheetSheet{};
            const QByteArray name = sheetNameOf(content.name, int(i), used).toUtf8();
            lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), name.constData());
            if (!sheet) throw SpreadsheetError("cannot add the sheet " + name.toStdString());
            writeSheet(sheet, content, bold, boldDate, date, datePattern);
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
