#include "reports/ReportGrid.h"

#include "core/app/AppConfig.h"
#include "core/app/Formatting.h"
#include "core/app/Localization.h"
#include "core/model/PeriodExpression.h"

#include <QPainter>
#include <QSortFilterProxyModel>

namespace {
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

using Kind = ReportGridCell::Kind;
ReportGridCell textCell(const QString& text) { return {Kind::text, true, 0, 0, text}; }
ReportGridCell intCell(int value) { return {Kind::integer, true, double(value), 0, {}}; }
ReportGridCell dateTimeCell(qint64 epochMs, bool dateOnly = false) {
    return {dateOnly ? Kind::date : Kind::dateTime, true, 0, epochMs, {}};
}
ReportGridCell dateTimeCell(const QDateTime& time, bool dateOnly = false) { return dateTimeCell(time.toMSecsSinceEpoch(), dateOnly); }
// A rounded number (shortest text, or fixed digits); the missing text when absent.
ReportGridCell numberCell(const std::optional<double>& value, const QString& missing, bool fixed = false) {
    return {fixed ? Kind::fixed : Kind::number, value.has_value(), value.value_or(0), 0, value ? QString() : missing};
}
ReportGridCell currencyCell(const std::optional<double>& value) {
    return {Kind::currency, value.has_value(), value.value_or(0), 0, value ? QString() : missingCellText()};
}
Tr3Text indexText() { return t("索引", "Chỉ số", "Index"); }
Tr3Text timeText() { return t("時間", "Thời gian", "Time"); }
}  // namespace

QString ReportGridCell::displayText(int fd, Currency currency) const {
    if (!present) return text;
    switch (kind) {
    case Kind::text: return text;
    case Kind::integer: return QString::number(qint64(number));
    case Kind::dateTime: return formatDateTime(QDateTime::fromMSecsSinceEpoch(time));
    case Kind::date: return formatDate(QDateTime::fromMSecsSinceEpoch(time));
    case Kind::number: return formatNumber(number);
    case Kind::fixed: return fixedDigitsText(number, fd);
    case Kind::currency: return formatCurrencyAmount(currency, number);
    }
    return text;
}

QVariant ReportGridCell::sortValue() const {
    if (!present) return {};
    switch (kind) {
    case Kind::text: return text;
    case Kind::dateTime:
    case Kind::date: return time;
    default: return number;
    }
}

SpreadsheetCell ReportGridCell::exported(int, Currency) const {
    if (!present) return text.isEmpty() ? SpreadsheetCell() : SpreadsheetCell(text);
    switch (kind) {
    case Kind::dateTime:
    case Kind::date: return QDateTime::fromMSecsSinceEpoch(time);
    case Kind::text: return text;
    default: return number;
    }
}

bool ReportGridData::grouped() const {
    for (const ReportGridColumn& c : columns)
        if (!c.group.isEmpty()) return true;
    return false;
}

ReportGridData monitoringDetailGrid(const QList<LiveValueRecord>& records, const QStringList& params, int fd) {
    ReportGridData grid;
    grid.fractionDigits = fd;
    const QStringList names = detailColumnNames(params);
    grid.columns << ReportGridColumn{names[0], indexText(), false} << ReportGridColumn{names[1], timeText(), true};
    for (qsizetype i = 0; i < params.size(); ++i) grid.columns << ReportGridColumn{names[i + 2], params[i], true};
    grid.rows.reserve(records.size());
    for (const DetailGridRow& row : detailGridRows(records, params, fd)) {
        QList<ReportGridCell> cells;
        cells.reserve(row.values.size() + 2);
        cells << intCell(row.index) << dateTimeCell(row.time);
        for (const auto& v : row.values) cells << numberCell(v, QString());
        grid.rows << std::move(cells);
    }
    return grid;
}

ReportGridData monitoringSummaryGrid(const QList<AggregatedValueRecord>& records, const QStringList& params, int fd) {
    ReportGridData grid;
    grid.fractionDigits = fd;
    const QStringList names = summaryColumnNames(params);
    grid.columns << ReportGridColumn{names[0], indexText(), false} << ReportGridColumn{names[1], timeText(), true};
    const QStringList labels{t("最小", "Tối thiểu", "Min"), t("平均", "Trung bình", "Avg"), t("最大", "Tối đa", "Max")};
    for (qsizetype i = 0; i < params.size(); ++i)
        for (int k = 0; k < 3; ++k) grid.columns << ReportGridColumn{names[2 + 3 * i + k], labels[k], true, params[i]};
    for (const SummaryGridRow& row : summaryGridRows(records, params, fd)) {
        QList<ReportGridCell> cells{intCell(row.index), dateTimeCell(row.day, true)};
        for (const auto& values : row.values)
            for (const auto& v : values) cells << numberCell(v, QString(), true);
        grid.rows << cells;
    }
    return grid;
}

ReportGridData usageGrid(const QList<UsageReportRow>& rows, int fd) {
    ReportGridData grid;
    grid.fractionDigits = fd;
    const QString from = t("來自", "Từ", "From");
    const QString to = t("至", "Đến", "To");
    const QString value = t("值", "Giá trị", "Value");
    grid.columns << ReportGridColumn{indexText(), indexText(), false}
                 << ReportGridColumn{t("數據", "Dữ liệu", "Data"), t("數據", "Dữ liệu", "Data"), true}
                 << ReportGridColumn{t("使用", "Sử dụng", "Usage"), t("使用", "Sử dụng", "Usage"), true}
                 << ReportGridColumn{t("持續時間", "Thời lượng", "Duration"), t("持續時間", "Thời lượng", "Duration"), false}
                 << ReportGridColumn{t("使用\n每小時", "Sử dụng\nmỗi giờ", "Usage\nper hour"),
                                     t("使用\n每小時", "Sử dụng\nmỗi giờ", "Usage\nper hour"), true}
                 << ReportGridColumn{from, timeText(), false, from}
                 << ReportGridColumn{t("來自值", "Giá trị từ", "From value"), value, false, from}
                 << ReportGridColumn{to, timeText(), false, to}
                 << ReportGridColumn{t("到值", "Giá trị đến", "To value"), value, false, to};
    for (const UsageGridRow& row : usageGridRows(rows, fd))
        grid.rows << QList<ReportGridCell>{intCell(row.index),
                                           textCell(row.param),
                                           numberCell(row.usage, missingCellText()),
                                           textCell(formatDurationShort(row.durationMs)),
                                           numberCell(row.perHour, missingCellText()),
                                           dateTimeCell(row.fromTime),
                                           numberCell(row.fromValue, missingCellText()),
                                           dateTimeCell(row.toTime),
                                           numberCell(row.toValue, missingCellText())};
    return grid;
}

ReportGridData costGrid(const QList<CostReportRow>& rows, const QString& param, Currency currency, int fd) {
    ReportGridData grid;
    grid.fractionDigits = fd;
    const QString code = currencyCode(currency);
    const QStringList labels{t("來自", "Từ", "From"),
                             t("至", "Đến", "To"),
                             t("持續時間", "Thời lượng", "Duration"),
                             t("來自值", "Giá trị từ", "From value"),
                             t("到值", "Giá trị đến", "To value"),
                             t("使用", "Sử dụng", "Usage"),
                             t("價格", "Giá", "Price") + QStringLiteral("\n(") + code + u')',
                             t("數量", "Số lượng", "Amount") + QStringLiteral("\n(") + code + u')'};
    for (const QString& label : labels) grid.columns << ReportGridColumn{label, label, false};
    const QList<CostGridRow> gridRows = costGridRows(rows, param, fd);
    for (const CostGridRow& row : gridRows)
        grid.rows << QList<ReportGridCell>{dateTimeCell(row.from),
                                           dateTimeCell(row.to),
                                           textCell(formatDurationShort(row.durationMs)),
                                           numberCell(row.fromValue, missingCellText()),
                                           numberCell(row.toValue, missingCellText()),
                                           numberCell(row.usage, missingCellText()),
                                           currencyCell(row.price),
                                           currencyCell(row.amount)};
    grid.summary = costTotalText(gridRows, currency, fd);
    grid.currency = currency;
    return grid;
}

SpreadsheetSheet reportSheetOf(const ReportGridData& grid, const QString& sheetName) {
    SpreadsheetSheet sheet;
    sheet.name = sheetName;
    if (grid.grouped()) {
        SpreadsheetRow groups;
        for (const ReportGridColumn& c : grid.columns) groups << (c.group.isEmpty() ? SpreadsheetCell(c.label) : SpreadsheetCell(c.group));
        sheet.rows << groups;
    }
    SpreadsheetRow header;
    for (const ReportGridColumn& c : grid.columns) header << SpreadsheetCell(c.label);
    sheet.rows << header;
    sheet.headerRows = int(sheet.rows.size());
    sheet.rows.reserve(sheet.rows.size() + grid.rows.size() + 1);
    for (const auto& row : grid.rows) {
        SpreadsheetRow out;
        out.reserve(row.size());
        for (const ReportGridCell& cell : row) out << cell.exported(grid.fractionDigits, grid.currency);
        sheet.rows << std::move(out);
    }
    if (grid.summary) sheet.rows << SpreadsheetRow{SpreadsheetCell(*grid.summary)};
    return sheet;
}

ReportGridModel::ReportGridModel(ReportGridData data, QObject* parent)
    : QAbstractTableModel(parent), m_data(std::move(data)) {}

int ReportGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_data.rows.size()); }
int ReportGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_data.columns.size());
}

QVariant ReportGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const ReportGridCell& cell = m_data.rows[index.row()][index.column()];
    switch (role) {
    case Qt::DisplayRole: return cell.displayText(m_data.fractionDigits, m_data.currency);
    case SortRole: return cell.sortValue();
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    default: return {};
    }
}

QVariant ReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_data.columns.size()) return {};
    if (role == Qt::DisplayRole) return m_data.columns[section].label;
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

GroupedHeaderView::GroupedHeaderView(QList<ReportGridColumn> columns, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_columns(std::move(columns)) {
    setSectionsClickable(true);
    setDefaultAlignment(Qt::AlignCenter);
}

QSize GroupedHeaderView::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    size.setHeight(std::max(size.height(), 2 * fontMetrics().lineSpacing() + 8));
    for (const ReportGridColumn& c : m_columns)
        if (!c.group.isEmpty()) {
            size.setHeight(size.height() + fontMetrics().lineSpacing() + 8);
            break;
        }
    return size;
}

void GroupedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (logicalIndex < 0 || logicalIndex >= m_columns.size()) return QHeaderView::paintSection(painter, rect, logicalIndex);
    const ReportGridColumn& column = m_columns[logicalIndex];
    bool anyGroup = false;
    for (const ReportGridColumn& c : m_columns) anyGroup = anyGroup || !c.group.isEmpty();
    const int groupHeight = anyGroup ? fontMetrics().lineSpacing() + 8 : 0;
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Button));
    painter->setPen(QColor(224, 224, 224));
    if (column.group.isEmpty()) {
        // An ungrouped column's label fills both rows.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(rect, Qt::AlignCenter, column.label);
        painter->restore();
        return;
    }
    // The group's span: from its first column to its last, in visual order.
    int first = logicalIndex, last = logicalIndex;
    while (first > 0 && m_columns[first - 1].group == column.group) --first;
    while (last + 1 < m_columns.size() && m_columns[last + 1].group == column.group) ++last;
    const int left = sectionViewportPosition(first);
    const int right = sectionViewportPosition(last) + sectionSize(last);
    const QRect groupRect(left, rect.top(), right - left, groupHeight);
    const QRect labelRect(rect.left(), rect.top() + groupHeight, rect.width(), rect.height() - groupHeight);
    painter->setClipRect(rect);
    painter->drawRect(groupRect.adjusted(0, 0, -1, -1));
    painter->drawRect(labelRect.adjusted(0, 0, -1, -1));
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(groupRect, Qt::AlignCenter, column.group);
    painter->drawText(labelRect, Qt::AlignCenter, column.label);
    painter->restore();
}

namespace {
// Sorts only the sortable columns, by raw value.
class ReportSortProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void sort(int column, Qt::SortOrder order) override {
        const auto* grid = qobject_cast<ReportGridModel*>(sourceModel());
        if (grid && column >= 0 && !grid->grid().columns[column].sortable) return;
        QSortFilterProxyModel::sort(column, order);
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const QVariant a = left.data(ReportGridModel::SortRole);
        const QVariant b = right.data(ReportGridModel::SortRole);
        if (!a.isValid() || !b.isValid()) return !a.isValid() && b.isValid();  // missing values first
        return QVariant::compare(a, b) == QPartialOrdering::Less;
    }
};
}  // namespace

ReportGridView::ReportGridView(ReportGridData data, QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("reportGrid"));
    const QList<ReportGridColumn> columns = data.columns;
    m_model = new ReportGridModel(std::move(data), this);
    auto* proxy = new ReportSortProxy(this);
    proxy->setSourceModel(m_model);
    proxy->setSortRole(ReportGridModel::SortRole);
    setModel(proxy);
    setHorizontalHeader(new GroupedHeaderView(columns, this));
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    verticalHeader()->hide();
    setSortingEnabled(true);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}
