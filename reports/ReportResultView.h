#pragma once
// The result of a report in place of the form: a header (device, range, From and To of the
// query the report was made with; for cost reports the prices and the parameter shown), the
// grid or "No data", an export to a spreadsheet, and a close button back to the form.

#include "reports/ReportController.h"
#include "reports/ReportGrid.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

class ReportResultView : public QWidget {
    Q_OBJECT
public:
    ReportResultView(ReportController* controller, const ReportResultState& result, QWidget* parent = nullptr);

    // The grid shown now, none while "No data" shows.
    ReportGridView* grid() const { return m_grid; }
    QWidget* exportButton() const { return m_export; }
    QWidget* closeButton() const;
    // Cost reports: the parameter shown.
    const QString& selectedParam() const { return m_selectedParam; }
    void selectParam(const QString& param);
    // The rows of the export: none when the result is empty.
    QCoro::Task<> exportGrid();

private:
    void rebuild();
    // After a language change: the grid made again in the new language, sorted and scrolled
    // as the former one.
    void regridInCurrentLanguage();
    ReportGridData gridData() const;
    bool hasRows() const;

    QPointer<ReportController> m_controller;
    ReportResultState m_result;
    QString m_selectedParam;
    QWidget* m_body = nullptr;
    QWidget* m_stack = nullptr;
    ReportGridView* m_grid = nullptr;
    QWidget* m_export = nullptr;
    QLabel* m_total = nullptr;
};
