#pragma once
// The data grids of report results: the grid data of the four kinds held as columns (a header,
// then the raw values: numbers and epoch milliseconds, texts only where a cell is a text), the
// table model that shows and sorts them through an index over the rows, the grid view with the
// two-tier header, and the export of a grid straight from its columns.

#include "core/app/Localization.h"
#include "core/app/SpreadsheetWriter.h"
#include "reports/ReportCells.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTableView>

#include <vector>

// One column: its header and one value a grid row. Texts of the header are bound to the
// language, so a header asked again after a language change reads in the new one.
struct ReportGridColumn {
    // How the values are held and written: integer, number, fixed (fd digits) and currency are
    // numbers; dateTime and date are epoch milliseconds.
    enum class Kind : quint8 { text, integer, dateTime, date, number, fixed, currency };

    QString name;
    LocalText label;
    bool sortable = true;
    LocalText group{};  // shown over the column in the upper header row; empty for none
    Kind kind = Kind::number;
    QString missing{};  // the text of an absent value: "" or "..."
    // The number kinds: the fraction digits every value is rounded to, when they all are (their
    // texts are then no wider than their whole digits and those fraction digits allow).
    std::optional<int> roundedDigits{};

    std::vector<double> numbers;  // the number kinds
    std::vector<qint64> times;    // dateTime, date
    QStringList texts;            // text
    std::vector<bool> absent;     // per row once some value is absent, else empty

    ReportGridColumn(QString name_, LocalText label_, bool sortable_, Kind kind_, QString missing_ = {}, LocalText group_ = {})
        : name(std::move(name_)), label(std::move(label_)), sortable(sortable_), group(std::move(group_)), kind(kind_),
          missing(std::move(missing_)) {}

    qsizetype size() const;
    bool isPresent(qsizetype row) const { return absent.empty() || !absent[std::size_t(row)]; }
    void appendNumber(const std::optional<double>& value);
    void appendTime(qint64 epochMs);
    void appendText(const QString& text);
    void reserve(qsizetype rows);

    // The shown text of a row's value (fixed: fd digits; currency: the amount in the currency);
    // the missing text for an absent one.
    QString displayText(qsizetype row, int fd, Currency currency) const;
    // The raw value sorted by: numbers and times; none for an absent value.
    QVariant sortValue(qsizetype row) const;
    // Orders rows by their raw values: absent values first, texts by their characters.
    bool less(qsizetype a, qsizetype b) const;
};

struct ReportGridData {
    QList<ReportGridColumn> columns;
    std::optional<QString> summary;  // the line under the grid ("Total: ..."), also exported
    int fractionDigits = 2;
    Currency currency = Currency::usd;
    bool grouped() const;
    qsizetype rowCount() const { return columns.isEmpty() ? 0 : columns.first().size(); }
};

ReportGridData monitoringDetailGrid(const QList<LiveValueRecord>& records, const QStringList& params, int fd);
ReportGridData monitoringSummaryGrid(const QList<AggregatedValueRecord>& records, const QStringList& params, int fd);
ReportGridData usageGrid(const QList<UsageReportRow>& rows, int fd);
ReportGridData costGrid(const QList<CostReportRow>& rows, const QString& param, Currency currency, int fd);

// Writes a grid as one sheet through the shared writer, straight from its columns in their
// order: the group row (when grouped) and the label row, one row a grid row (numbers as numbers,
// date-times as date cells, the rest as text), then the summary line. Each column is as wide as
// its header and its widest value. Throws SpreadsheetError as the writer does.
void writeReportWorkbook(const QString& path, const ReportGridData& grid, const QString& sheetName, const QString& datePattern,
                         SpreadsheetRowMemory memory = SpreadsheetRowMemory::automatic);

class ReportGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int SortRole = Qt::UserRole + 1;
    // Header: the group label over the column, empty for none.
    static constexpr int GroupRole = Qt::UserRole + 2;
    explicit ReportGridModel(ReportGridData data, QObject* parent = nullptr);
    const ReportGridData& grid() const { return m_data; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sortable columns only, by raw value, stable (rows of equal values keep their order); a
    // column below 0 restores the grid's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The grid row shown at each row of the model.
    const std::vector<int>& order() const { return m_order; }

private:
    ReportGridData m_data;
    std::vector<int> m_order;  // model row → grid row
};

// A header of two rows where columns are grouped: the group label spans its columns above their
// own labels. Labels are asked of the model each time they are painted.
class GroupedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit GroupedHeaderView(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QString groupOf(int logicalIndex) const;
    bool anyGroup() const;
};

// The grid of a result: sorting by a header click on sortable columns (by raw value), cells
// centred, columns fitted to their content.
class ReportGridView : public QTableView {
    Q_OBJECT
public:
    explicit ReportGridView(ReportGridData data, QWidget* parent = nullptr);
    ReportGridModel* gridModel() const { return m_model; }
    // Makes each column as wide as its header or its widest value as shown (done when the view
    // is shown; again after a change of language, font or style). A long grid is measured at the rows
    // that can hold its widest values, never at every cell.
    void fitColumns();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ReportGridModel* m_model = nullptr;
    bool m_fitted = false;  // since the last change of font or style
};
