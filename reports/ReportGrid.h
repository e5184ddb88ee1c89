#pragma once
// The data grids of report results: one table model for the four kinds, its columns (name,
// header label, sortable, an optional group shown above), its cells (text, the raw value it
// sorts by and the value written to a spreadsheet), and the grid view with the two-tier header.

#include "core/app/SpreadsheetWriter.h"
#include "reports/ReportCells.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>

struct ReportGridColumn {
    QString name;
    QString label;
    bool sortable = true;
    QString group{};  // shown over the column in the upper header row; empty for none

    ReportGridColumn(QString name_, QString label_, bool sortable_, QString group_ = {})
        : name(std::move(name_)), label(std::move(label_)), sortable(sortable_), group(std::move(group_)) {}
};

// One cell: its raw value and how it is written. The text is made when the cell is shown or
// exported, so a grid of many rows costs no more than its values.
struct ReportGridCell {
    enum class Kind : quint8 { text, integer, dateTime, date, number, fixed, currency };
    Kind kind = Kind::text;
    bool present = true;  // false: the empty or "..." cell
    double number = 0;    // integer, number, fixed, currency
    qint64 time = 0;      // dateTime, date: epoch milliseconds
    QString text{};       // text cells, and the text of an absent value

    // The shown text (fixed: fd digits; currency: the amount in the currency).
    QString displayText(int fd, Currency currency) const;
    // The raw value sorted by: numbers and times; none for an absent value.
    QVariant sortValue() const;
    // Numbers as numbers, date-times as date-times, the rest as text.
    SpreadsheetCell exported(int fd, Currency currency) const;
};

struct ReportGridData {
    QList<ReportGridColumn> columns;
    QList<QList<ReportGridCell>> rows;
    std::optional<QString> summary;  // the line under the grid ("Total: ..."), also exported
    int fractionDigits = 2;
    Currency currency = Currency::usd;
    bool grouped() const;
};

ReportGridData monitoringDetailGrid(const QList<LiveValueRecord>& records, const QStringList& params, int fd);
ReportGridData monitoringSummaryGrid(const QList<AggregatedValueRecord>& records, const QStringList& params, int fd);
ReportGridData usageGrid(const QList<UsageReportRow>& rows, int fd);
ReportGridData costGrid(const QList<CostReportRow>& rows, const QString& param, Currency currency, int fd);

// The sheet of a grid: the group row (when grouped) and the label row, then one row a grid row,
// then the summary line.
SpreadsheetSheet reportSheetOf(const ReportGridData& grid, const QString& sheetName);

class ReportGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int SortRole = Qt::UserRole + 1;
    explicit ReportGridModel(ReportGridData data, QObject* parent = nullptr);
    const ReportGridData& grid() const { return m_data; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ReportGridData m_data;
};

// A header of two rows where columns are grouped: the group label spans its columns above their
// own labels.
class GroupedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    GroupedHeaderView(QList<ReportGridColumn> columns, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QList<ReportGridColumn> m_columns;
};

// The grid of a result: sorting by a header click on sortable columns (by raw value), cells
// centred, columns fitted to their content.
class ReportGridView : public QTableView {
    Q_OBJECT
public:
    explicit ReportGridView(ReportGridData data, QWidget* parent = nullptr);
    ReportGridModel* gridModel() const { return m_model; }

private:
    ReportGridModel* m_model;
};
