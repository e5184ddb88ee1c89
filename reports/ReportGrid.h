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

struct ReportGridCell {
    QString text;
    QVariant sortValue;  // the raw value: numbers, times
    SpreadsheetCell exported;
};

struct ReportGridData {
    QList<ReportGridColumn> columns;
    QList<QList<ReportGridCell>> rows;
    std::optional<QString> summary;  // the line under the grid ("Total: ..."), also exported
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
