/*
 * Builds report rows into typed columns and presents them as a sortable table or a workbook. The
 * four grid builders fill ReportGridColumn objects, which hold raw values and format them on
 * request. The workbook writer walks the grid in its own row order. The model never moves the
 * grid's rows: it sorts a separate list of row numbers, so a view row has to be translated through
 * that list before a column is read. The view fits its column widths from a sample of rows, and
 * its header paints column groups above the labels.
 */
#include "reports/ReportGrid.h"

#include "core/app/Formatting.h"
#include "core/model/AppConfig.h"
#include "core/model/PeriodExpression.h"
#include "shell/ui/LocalTexts.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

#include <algorithm>
#include <numeric>

namespace {
// A grid's column names are in the current language: the result view composes the grid again
// after a language change; the labels are bound.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

using Kind = ReportGridColumn::Kind;
Tr3Text indexText() { return t("索引", "Chỉ số", "Index"); }
Tr3Text timeText() { return t("時間", "Thời gian", "Time"); }

// Index 1..n.
void appendIndexes(ReportGridColumn& column, qsizetype rows) {
    // The index belongs to the grid row and not to the place on screen, so after a sort by another
    // column it travels with its row.
    column.numbers.resize(std::size_t(rows));
    std::iota(column.numbers.begin(), column.numbers.end(), 1.0);
}
}  // namespace

qsizetype ReportGridColumn::size() const {
    // A column fills just one of its three vectors, chosen by its kind. Integer, number, fixed and
    // currency all share the vector of doubles.
    switch (kind) {
    case Kind::text: return texts.size();
    case Kind::dateTime:
    case Kind::date: return qsizetype(times.size());
    default: return qsizetype(numbers.size());
    }
}

void ReportGridColumn::reserve(qsizetype rows) {
    if (kind == Kind::text) texts.reserve(rows);
    else if (kind == Kind::dateTime || kind == Kind::date) times.reserve(std::size_t(rows));
    else numbers.reserve(std::size_t(rows));
}

void ReportGridColumn::appendNumber(const std::optional<double>& value) {
    // The flags are created only at the first absent value, so a complete column carries none.
    // Appending 5, 7, nothing, 3 leaves the flags empty for two rows, then makes them false,
    // false, true, and the last value adds false.
    if (!value || !absent.empty()) {
        absent.resize(numbers.size(), false);  // the rows before the first absent value
        absent.push_back(!value);
    }
    // An absent value still takes a slot, with 0 as filler, so that row numbers keep matching.
    // Readers must check isPresent before they use the number.
    numbers.push_back(value.value_or(0));
}

void ReportGridColumn::appendTime(qint64 epochMs) {
    // Once flags exist they must grow with the values, since they are read by row number.
    if (!absent.empty()) absent.push_back(false);
    times.push_back(epochMs);
}

void ReportGridColumn::appendText(const QString& text) {
    if (!absent.empty()) absent.push_back(false);
    texts.append(text);
}

QString ReportGridColumn::displayText(qsizetype row, int fd, Currency currency) const {
    if (!isPresent(row)) return missing;
    const auto r = std::size_t(row);
    // The digits argument matters to fixed columns alone. A number column is formatted from its
    // stored value, which is why monitoringDetailGrid rounds before it appends.
    switch (kind) {
    case Kind::text: return texts[row];
    case Kind::integer: return QString::number(qint64(numbers[r]));
    case Kind::dateTime: return formatDateTime(QDateTime::fromMSecsSinceEpoch(times[r]));
    case Kind::date: return formatDate(QDateTime::fromMSecsSinceEpoch(times[r]));
    case Kind::number: return formatNumber(numbers[r]);
    case Kind::fixed: return fixedDigitsText(numbers[r], fd);
    case Kind::currency: return formatCurrencyAmount(currency, numbers[r]);
    }
    return {};
}

QVariant ReportGridColumn::sortValue(qsizetype row) const {
    if (!isPresent(row)) return {};
    switch (kind) {
    case Kind::text: return texts[row];
    case Kind::dateTime:
    case Kind::date: return times[std::size_t(row)];
    default: return numbers[std::size_t(row)];
    }
}

bool ReportGridColumn::less(qsizetype a, qsizetype b) const {
    // Absent values come before present ones, and two absent values count as equal, which keeps
    // this a valid ordering for the sort. The filler 0 is never compared. In descending order the
    // arguments are swapped, so absent values end up last.
    if (!absent.empty()) {
        const bool hasA = !absent[std::size_t(a)], hasB = !absent[std::size_t(b)];
        if (!hasA || !hasB) return !hasA && hasB;
    }
    switch (kind) {
    case Kind::text: return texts[a].compare(texts[b]) < 0;
    case Kind::dateTime:
    case Kind::date: return times[std::size_t(a)] < times[std::size_t(b)];
    default: return numbers[std::size_t(a)] < numbers[std::size_t(b)];
    }
}

bool ReportGridData::grouped() const {
    return std::any_of(columns.cbegin(), columns.cend(), [](const ReportGridColumn& c) { return !c.group.isEmpty(); });
}

ReportGridData monitoringDetailGrid(const QList<LiveValueRecord>& records, const QStringList& params, int fd) {
    ReportGridData grid;
    grid.fractionDigits = fd;
    const QStringList names = detailColumnNames(params);
    grid.columns.reserve(params.size() + 2);
    grid.columns << ReportGridColumn{names[0], indexText(), false, Kind::integer} << ReportGridColumn{names[1], timeText(), true, Kind::dateTime};
    for (qsizetype i = 0; i < params.size(); ++i) grid.columns << ReportGridColumn{names[i + 2], params[i], true, Kind::number};
    // Taken after the last column is added, because adding another could move the columns and
    // leave this pointer dangling. Writing through it also spares the list's sharing check at each
    // access in the loops below.
    ReportGridColumn* const columns = grid.columns.data();
    // Declaring the digits lets the workbook writer estimate a number's width without writing it
    // out, so the values appended must really be rounded to that many digits.
    columns[0].roundedDigits = 0;
    for (qsizetype c = 2; c < grid.columns.size(); ++c) columns[c].roundedDigits = fd;
    appendIndexes(columns[0], records.size());
    for (qsizetype c = 1; c < grid.columns.size(); ++c) columns[c].reserve(records.size());
    ReportGridColumn* const values = columns + 2;
    for (const LiveValueRecord& record : records) {
        columns[1].appendTime(record.time);
        for (qsizetype k = 0; k < params.size(); ++k) {
            // Records of one reply name their parameters in one order: look where the asked one
            // sits first.
            const auto& data = record.data;
            // The position is tried first and the lookup by name is the fallback, so a record with
            // a different order or fewer parameters still gives the right value.
            const std::optional<double> value = k < data.size() && data[k].first == params[k] ? data[k].second : record.valueOf(params[k]);
            values[k].appendNumber(roundedTo(value, fd));
        }
    }
    return grid;
}

ReportGridData monitoringSummaryGrid(const QList<AggregatedValueRecord>& records, const QStringList& params, int fd) {
    ReportGridData grid;
    grid.fractionDigits = fd;
    const QStringList names = summaryColumnNames(params);
    grid.columns << ReportGridColumn{names[0], indexText(), false, Kind::integer} << ReportGridColumn{names[1], timeText(), true, Kind::date};
    const QList<LocalText> labels{t("最小", "Tối thiểu", "Min"), t("平均", "Trung bình", "Avg"), t("最大", "Tối đa", "Max")};
    // Each parameter takes three neighbouring columns under its own name as group. For the second
    // parameter (i = 1) and the maximum (k = 2) the name is at 2 + 3 + 2 = 7, which is also the
    // column's position.
    for (qsizetype i = 0; i < params.size(); ++i)
        for (int k = 0; k < 3; ++k) grid.columns << ReportGridColumn{names[2 + 3 * i + k], labels[k], true, Kind::fixed, {}, params[i]};
    grid.columns[0].roundedDigits = 0;
    for (qsizetype c = 2; c < grid.columns.size(); ++c) grid.columns[c].roundedDigits = fd;
    const QList<SummaryGridRow> rows = summaryGridRows(records, params, fd);
    appendIndexes(grid.columns[0], rows.size());
    for (const SummaryGridRow& row : rows) {
        grid.columns[1].appendTime(row.day.toMSecsSinceEpoch());
        // Counts on through the columns after index and time, so the values of a row must come in
        // the order in which the columns were added: parameter by parameter, three each.
        qsizetype c = 2;
        for (const auto& values : row.values)
            for (const auto& v : values) grid.columns[c++].appendNumber(v);
    }
    return grid;
}

ReportGridData usageGrid(const QList<UsageReportRow>& rows, int fd) {
    ReportGridData grid;
    grid.fractionDigits = fd;
    const Tr3Text from = t("來自", "Từ", "From");
    const Tr3Text to = t("至", "Đến", "To");
    const Tr3Text value = t("值", "Giá trị", "Value");
    const Tr3Text data = t("數據", "Dữ liệu", "Data");
    const Tr3Text usage = t("使用", "Sử dụng", "Usage");
    const Tr3Text duration = t("持續時間", "Thời lượng", "Duration");
    const Tr3Text perHour = t("使用\n每小時", "Sử dụng\nmỗi giờ", "Usage\nper hour");
    const QString missing = missingCellText();
    // The order here fixes the column numbers used in the loop below. Both time columns share one
    // label, as do both value columns; the group tells them apart on screen, while the first field
    // gives each a distinct name. Columns of the same group must stay next to each other, because
    // the header joins neighbours only.
    grid.columns << ReportGridColumn{indexText().text(), indexText(), false, Kind::integer}
                 << ReportGridColumn{data.text(), data, true, Kind::text}
                 << ReportGridColumn{usage.text(), usage, true, Kind::number, missing}
                 << ReportGridColumn{duration.text(), duration, false, Kind::text}
                 << ReportGridColumn{perHour.text(), perHour, true, Kind::number, missing}
                 << ReportGridColumn{from.text(), timeText(), false, Kind::dateTime, {}, from}
                 << ReportGridColumn{t("來自值", "Giá trị từ", "From value").text(), value, false, Kind::number, missing, from}
                 << ReportGridColumn{to.text(), timeText(), false, Kind::dateTime, {}, to}
                 << ReportGridColumn{t("到值", "Giá trị đến", "To value").text(), value, false, Kind::number, missing, to};
    const QList<UsageGridRow> gridRows = usageGridRows(rows, fd);
    appendIndexes(grid.columns[0], gridRows.size());
    for (const UsageGridRow& row : gridRows) {
        grid.columns[1].appendText(row.param);
        grid.columns[2].appendNumber(row.usage);
        grid.columns[3].appendText(formatDurationShort(row.durationMs));
        grid.columns[4].appendNumber(row.perHour);
        grid.columns[5].appendTime(row.fromTime.toMSecsSinceEpoch());
        grid.columns[6].appendNumber(row.fromValue);
        grid.columns[7].appendTime(row.toTime.toMSecsSinceEpoch());
        grid.columns[8].appendNumber(row.toValue);
    }
    return grid;
}

ReportGridData costGrid(const QList<CostReportRow>& rows, const QString& param, Currency currency, int fd) {
    ReportGridData grid;
    grid.fractionDigits = fd;
    grid.currency = currency;
    const QString code = currencyCode(currency);
    // Puts the currency code in parentheses on a second line of the label. The code is captured by
    // value because the labels are kept in the grid, which outlives this function.
    const auto withCode = [code](const QString& label) { return label + QStringLiteral("\n(") + code + u')'; };
    const QList<std::pair<LocalText, Kind>> labels{{t("來自", "Từ", "From"), Kind::dateTime},
                                                   {t("至", "Đến", "To"), Kind::dateTime},
                                                   {t("持續時間", "Thời lượng", "Duration"), Kind::text},
                                                   {t("來自值", "Giá trị từ", "From value"), Kind::number},
                                                   {t("到值", "Giá trị đến", "To value"), Kind::number},
                                                   {t("使用", "Sử dụng", "Usage"), Kind::number},
                                                   {LocalText(t("價格", "Giá", "Price")).mapped(withCode), Kind::currency},
                                                   {LocalText(t("數量", "Số lượng", "Amount")).mapped(withCode), Kind::currency}};
    const QString missing = missingCellText();
    // Sorting is off for every column, so the model refuses to sort a cost grid by a column and
    // the rows keep the order costGridRows gave them. No column has a group, so the sheet gets a
    // single header row.
    for (const auto& [label, kind] : labels) grid.columns << ReportGridColumn{label.text(), label, false, kind, missing};
    const QList<CostGridRow> gridRows = costGridRows(rows, param, fd);
    for (const CostGridRow& row : gridRows) {
        grid.columns[0].appendTime(row.from.toMSecsSinceEpoch());
        grid.columns[1].appendTime(row.to.toMSecsSinceEpoch());
        grid.columns[2].appendText(formatDurationShort(row.durationMs));
        grid.columns[3].appendNumber(row.fromValue);
        grid.columns[4].appendNumber(row.toValue);
        grid.columns[5].appendNumber(row.usage);
        grid.columns[6].appendNumber(row.price);
        grid.columns[7].appendNumber(row.amount);
    }
    grid.summary = costTotalText(gridRows, currency, fd);
    return grid;
}

namespace {
// No less than the width of a number rounded to `digits` fraction digits as the sheet shows it:
// its sign, its whole digits and the point with at most those digits (a whole number shows
// ".0"); none where the text may take another form (very small or large numbers).
std::optional<int> roundedWidthBound(double value, int digits) {
    // For -123.45 with 2 digits this gives 1 for the sign, 3 whole digits and 3 for the point and
    // fraction: 7, the length of the text. For 42 with 0 digits it gives 2 + 2 = 4, as in "42.0".
    const double magnitude = std::fabs(value);
    // Written as a negated comparison so that NaN, for which every comparison is false, is turned
    // away too, along with infinity.
    if (!(magnitude < 1e15) || (magnitude != 0 && magnitude < 1e-6)) return std::nullopt;
    int whole = 1;
    for (double power = 10; magnitude >= power; power *= 10) ++whole;
    return (std::signbit(value) ? 1 : 0) + whole + std::max(2, 1 + digits);
}

// The width of the widest value of a column as the sheet shows it. A number of a rounded column
// is written out only when its bound could pass the widest so far.
int widestValue(const ReportGridColumn& column, SpreadsheetWriter& writer) {
    int widest = 0;
    const auto rows = column.size();
    const int missing = column.absent.empty() ? 0 : spreadsheetTextWidth(column.missing);
    // Sees the running maximum by reference. With 7 reached so far, 12.3 in a column of 2 digits
    // has the bound 2 + 3 = 5, cannot win, and returns 0 without being written out. A column that
    // declares no digits has every present number measured.
    const auto numberWidth = [&column, &widest](double value) {
        if (column.roundedDigits)
            if (const std::optional<int> bound = roundedWidthBound(value, *column.roundedDigits); bound && *bound <= widest)
                return 0;
        return spreadsheetNumberWidth(value);
    };
    for (qsizetype r = 0; r < rows; ++r) {
        if (!column.isPresent(r)) {
            widest = std::max(widest, missing);
            continue;
        }
        switch (column.kind) {
        case Kind::text: widest = std::max(widest, spreadsheetTextWidth(column.texts[r])); break;
        case Kind::dateTime:
        case Kind::date: widest = std::max(widest, writer.dateTimeWidth(column.times[std::size_t(r)])); break;
        default: widest = std::max(widest, numberWidth(column.numbers[std::size_t(r)])); break;
        }
    }
    return widest;
}
}  // namespace

void writeReportWorkbook(const QString& path, const ReportGridData& grid, const QString& sheetName, const QString& datePattern,
                         SpreadsheetRowMemory memory) {
    // One grouped column is enough to give the whole sheet two header rows.
    const bool grouped = grid.grouped();
    const int headerRows = grouped ? 2 : 1;
    const qsizetype rows = grid.rowCount();
    // The row total is given up front and counts the same rows as the startRow calls below:
    // headers, data and the optional summary. The writer is also needed before the sheet starts,
    // because widestValue asks it for the width of dates.
    SpreadsheetWriter writer(path, datePattern, headerRows + rows + (grid.summary ? 1 : 0), memory);
    SpreadsheetSheetLayout layout;
    layout.name = sheetName;
    layout.headerRows = headerRows;
    QStringList labels, groups;
    // The widths are part of the layout handed to startSheet, so the whole grid is measured before
    // the first row is written.
    for (const ReportGridColumn& column : grid.columns) {
        labels << column.label.text();
        // A column without a group repeats its label in the group row, so both header rows have
        // one entry per column.
        groups << (column.group.isEmpty() ? labels.last() : column.group.text());
        int width = std::max(spreadsheetTextWidth(labels.last()), widestValue(column, writer));
        if (grouped) width = std::max(width, spreadsheetTextWidth(groups.last()));
        layout.textWidths << width;
    }
    // The summary is written into the first column, which is widened to hold it. A grid without
    // columns gets a width entry here so that there is something to widen.
    if (grid.summary) {
        if (layout.textWidths.isEmpty()) layout.textWidths << 0;
        layout.textWidths[0] = std::max(layout.textWidths[0], spreadsheetTextWidth(*grid.summary));
    }
    writer.startSheet(layout);
    for (const QStringList* header : grouped ? QList<const QStringList*>{&groups, &labels} : QList<const QStringList*>{&labels}) {
        writer.startRow();
        for (qsizetype c = 0; c < header->size(); ++c) writer.text(int(c), header->at(c));
    }
    // Column by column within a row: each column's kind is looked at once a row.
    for (qsizetype r = 0; r < rows; ++r) {
        writer.startRow();
        const auto i = std::size_t(r);
        for (qsizetype c = 0; c < grid.columns.size(); ++c) {
            const ReportGridColumn& column = grid.columns[c];
            // An absent value is written as the column's placeholder text, never as the filler 0.
            // With no placeholder the cell is left unwritten.
            if (!column.isPresent(r)) {
                if (!column.missing.isEmpty()) writer.text(int(c), column.missing);
                continue;
            }
            switch (column.kind) {
            case Kind::text: writer.text(int(c), column.texts[r]); break;
            case Kind::dateTime:
            case Kind::date: writer.dateTime(int(c), column.times[i]); break;
            default: writer.number(int(c), column.numbers[i]); break;
            }
        }
    }
    if (grid.summary) {
        writer.startRow();
        writer.text(0, *grid.summary);
    }
    writer.finish();
}

// The size of m_order is read from m_data, so m_data must be declared first in the class. The
// order starts as the identity: view row n shows grid row n.
ReportGridModel::ReportGridModel(ReportGridData data, QObject* parent)
    : QAbstractTableModel(parent), m_data(std::move(data)), m_order(std::size_t(m_data.rowCount())) {
    std::iota(m_order.begin(), m_order.end(), 0);
}

int ReportGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_order.size()); }
int ReportGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_data.columns.size());
}

QVariant ReportGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const ReportGridColumn& column = m_data.columns[index.column()];
    // From here on the row is a grid row. Reading a column with the view's row would show the
    // wrong values after a sort.
    const qsizetype row = m_order[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return column.displayText(row, m_data.fractionDigits, m_data.currency);
    case SortRole: return column.sortValue(row);
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    default: return {};
    }
}

QVariant ReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_data.columns.size()) return {};
    if (role == Qt::DisplayRole) return m_data.columns[section].label.text();
    if (role == GroupRole) return m_data.columns[section].group.text();
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

void ReportGridModel::sort(int column, Qt::SortOrder order) {
    // Column -1 is let through on purpose and restores the grid's own order. A column past the end
    // or one that is not sortable leaves everything as it is.
    if (column >= columnCount() || (column >= 0 && !m_data.columns[column].sortable)) return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes must go on pointing at the same data after the rows move. Their grid rows
    // are noted now, since the order that translates them is about to change.
    const QModelIndexList before = persistentIndexList();
    QList<int> gridRows;  // of the persistent indexes
    for (const QModelIndex& index : before) gridRows << m_order[std::size_t(index.row())];
    if (column < 0) {
        std::iota(m_order.begin(), m_order.end(), 0);
    } else {
        // Both sorts are stable and start from the present order, so sorting by one column and
        // then by another leaves ties of the second in the order of the first. Descending swaps
        // the arguments instead of reversing the result, which keeps equal rows in their present
        // order as well.
        const ReportGridColumn& by = m_data.columns[column];
        if (order == Qt::AscendingOrder)
            std::stable_sort(m_order.begin(), m_order.end(), [&by](int a, int b) { return by.less(a, b); });
        else
            std::stable_sort(m_order.begin(), m_order.end(), [&by](int a, int b) { return by.less(b, a); });
    }
    if (!before.isEmpty()) {
        // The inverse of m_order, from grid row to view row. If the order is now 2, 0, 1, the
        // inverse is 1, 2, 0, so an index that stood on grid row 0 moves to view row 1.
        std::vector<int> rowOf(m_order.size());
        for (std::size_t r = 0; r < m_order.size(); ++r) rowOf[std::size_t(m_order[r])] = int(r);
        QModelIndexList after;
        for (qsizetype i = 0; i < before.size(); ++i) after << index(rowOf[std::size_t(gridRows[i])], before[i].column());
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

GroupedHeaderView::GroupedHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // A header view created by hand does not react to clicks until told to, and clicks on it are
    // what make the table sort.
    setSectionsClickable(true);
    setDefaultAlignment(Qt::AlignCenter);
}

QString GroupedHeaderView::groupOf(int logicalIndex) const {
    return model() ? model()->headerData(logicalIndex, Qt::Horizontal, ReportGridModel::GroupRole).toString() : QString();
}

bool GroupedHeaderView::anyGroup() const {
    for (int c = 0; c < count(); ++c)
        if (!groupOf(c).isEmpty()) return true;
    return false;
}

// Leaves room for labels of two lines, such as "Usage / per hour", and adds a line for the group
// row where there is one. With a line spacing of 16 that is at least 2 × 16 + 8 = 40 pixels, and
// 16 + 8 = 24 more with groups. The added part must equal groupHeight in paintSection.
QSize GroupedHeaderView::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    size.setHeight(std::max(size.height(), 2 * fontMetrics().lineSpacing() + 8));
    if (anyGroup()) size.setHeight(size.height() + fontMetrics().lineSpacing() + 8);
    return size;
}

void GroupedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!model() || logicalIndex < 0 || logicalIndex >= count()) return QHeaderView::paintSection(painter, rect, logicalIndex);
    const QString label = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString group = groupOf(logicalIndex);
    // Depends on the whole header and not on this section, so that the label rows of all grouped
    // sections line up.
    const int groupHeight = anyGroup() ? fontMetrics().lineSpacing() + 8 : 0;
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    painter->setPen(QColor(224, 224, 224));
    if (group.isEmpty()) {
        // An ungrouped column's label fills both rows.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(rect, Qt::AlignCenter, label);
        painter->restore();
        return;
    }
    // The group's span: from its first column to its last, in visual order.
    int first = logicalIndex, last = logicalIndex;
    while (first > 0 && groupOf(first - 1) == group) --first;
    while (last + 1 < count() && groupOf(last + 1) == group) ++last;
    // Every section of a group works out the same full span. In the usage grid, sections 5 and 6
    // both get the box from the left edge of 5 to the right edge of 6.
    const int left = sectionViewportPosition(first);
    const int right = sectionViewportPosition(last) + sectionSize(last);
    const QRect groupRect(left, rect.top(), right - left, groupHeight);
    const QRect labelRect(rect.left(), rect.top() + groupHeight, rect.width(), rect.height() - groupHeight);
    // Each section draws the whole group box and its centred title but shows only the part over
    // itself. Side by side the parts form one title; without the clip a section would paint over
    // its neighbours.
    painter->setClipRect(rect);
    painter->drawRect(groupRect.adjusted(0, 0, -1, -1));
    painter->drawRect(labelRect.adjusted(0, 0, -1, -1));
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(groupRect, Qt::AlignCenter, group);
    painter->drawText(labelRect, Qt::AlignCenter, label);
    painter->restore();
}

namespace {
// Grids of up to this many rows are measured at every row; longer ones at as many rows spread
// over them, plus the rows that hold their longest numbers.
constexpr qsizetype kMeasuredRows = 200;

// The characters of a number's text before any fraction digits a column adds: what makes one
// value of a column wider than another.
int numberLength(const ReportGridColumn& column, double value) {
    // The result only ranks the rows of one column. Truncating -0.5 leaves a zero, so the extra
    // character for negative values keeps it ahead of 0.5.
    if (column.kind == ReportGridColumn::Kind::fixed || column.kind == ReportGridColumn::Kind::currency)
        return spreadsheetNumberWidth(std::trunc(value)) + (value < 0 ? 1 : 0);
    return spreadsheetNumberWidth(value);
}

// The grid rows of a column to measure.
std::vector<qsizetype> measuredRows(const ReportGridColumn& column) {
    const qsizetype rows = column.size();
    std::vector<qsizetype> measured;
    if (rows <= kMeasuredRows) {
        measured.resize(std::size_t(rows));
        std::iota(measured.begin(), measured.end(), 0);
        return measured;
    }
    // Spreads the sample evenly, with the first and last row included. For 1000 rows, k = 1 gives
    // 999 / 199 = 5 in whole numbers, and k = 199 gives 999.
    for (qsizetype k = 0; k < kMeasuredRows; ++k) measured.push_back(k * (rows - 1) / (kMeasuredRows - 1));
    // Numbers are cheap to compare, so every row is looked at and the first with the longest
    // number joins the sample. Text and time columns rely on the spread rows alone.
    if (!column.numbers.empty()) {
        qsizetype widest = 0;
        int longest = -1;
        for (qsizetype r = 0; r < rows; ++r) {
            const int length = column.isPresent(r) ? numberLength(column, column.numbers[std::size_t(r)]) : 0;
            if (length > longest) {
                longest = length;
                widest = r;
            }
        }
        measured.push_back(widest);
    }
    // Absent cells of a column all show the same placeholder, so one of them is enough to account
    // for its width.
    if (!column.absent.empty()) {
        const auto firstAbsent = std::find(column.absent.cbegin(), column.absent.cend(), true);
        if (firstAbsent != column.absent.cend()) measured.push_back(firstAbsent - column.absent.cbegin());
    }
    return measured;
}
}  // namespace

void ReportGridView::fitColumns() {
    // The font used for measuring below is final only once the style has been applied to the view.
    ensurePolished();
    const ReportGridData& grid = m_model->grid();
    // measuredRows gives grid rows while sizeHintForIndex wants view rows. This inverse of the
    // model's order translates between them, so fitting also works on a sorted table.
    std::vector<int> rowOf(m_model->order().size());
    for (std::size_t r = 0; r < rowOf.size(); ++r) rowOf[std::size_t(m_model->order()[r])] = int(r);
    const QFontMetrics metrics(font());
    for (int c = 0; c < grid.columns.size(); ++c) {
        const ReportGridColumn& column = grid.columns[c];
        // The text that runs widest in the view's font; the cell's own size around it.
        qsizetype widest = -1;
        int widestAdvance = -1;
        // Comparing text widths is the cheap step for each sampled row. The full size hint of a
        // cell is then asked for just the widest one.
        for (const qsizetype r : measuredRows(column)) {
            const int advance = metrics.horizontalAdvance(column.displayText(r, grid.fractionDigits, grid.currency));
            if (advance > widestAdvance) {
                widestAdvance = advance;
                widest = r;
            }
        }
        // The header's own width is the minimum, and all there is for a grid without rows.
        int width = horizontalHeader()->sectionSizeHint(c);
        // (the grid line takes a pixel of the cell)
        if (widest >= 0)
            width = std::max(width, sizeHintForIndex(m_model->index(rowOf[std::size_t(widest)], c)).width() + (showGrid() ? 1 : 0));
        horizontalHeader()->resizeSection(c, width);
    }
    m_fitted = true;
}

void ReportGridView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The theme's font and item style reach the view once it is polished in its window.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // A hidden view only loses its flag here and is fitted by showEvent when it next appears.
        m_fitted = false;
        if (m_model && isVisible()) fitColumns();
    }
}

void ReportGridView::showEvent(QShowEvent* event) {
    // Fitted before the base class handles the event, so the view appears with its final widths.
    if (!m_fitted) fitColumns();
    QTableView::showEvent(event);
}

ReportGridView::ReportGridView(ReportGridData data, QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("reportGrid"));
    m_model = new ReportGridModel(std::move(data), this);
    setModel(m_model);
    // Installed before the header settings below, which would otherwise go to the default header
    // that this one replaces.
    setHorizontalHeader(new GroupedHeaderView(this));
    // Widths are fitted once rather than kept fitted: a header fitted to its contents measures
    // a thousand rows of every column at each sort and scroll.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSortIndicatorShown(true);
    // Must come before sorting is enabled, because enabling it sorts at once by the column the
    // indicator names. With -1 the model keeps the grid's own order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    verticalHeader()->hide();
    setSortingEnabled(true);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The headers read in the language of the moment: shown again, and fitted, after a change.
    whenLanguageChanges(this, [this] {
        // Column labels are looked up anew when the header asks for them, so announcing a change
        // is enough to refresh them. An empty grid is left out because its last column would be
        // -1.
        if (const int columns = m_model->columnCount(); columns > 0) Q_EMIT m_model->headerDataChanged(Qt::Horizontal, 0, columns - 1);
        fitColumns();
    });
}
