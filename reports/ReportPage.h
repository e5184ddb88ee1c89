#pragma once
// The page of one report item: the configuration form or the result the page's controller
// holds, the busy overlay while a save or a generation runs, and their toasts.

#include "reports/ReportController.h"

#include <QPointer>
#include <QWidget>

class ReportConfigForm;
class ReportResultView;

class ReportPage : public QWidget {
    Q_OBJECT
public:
    ReportPage(std::shared_ptr<ReportItemNode> node, bool canEdit, QWidget* parent = nullptr);

    ReportController* controller() const { return m_controller; }
    ReportConfigForm* form() const;
    ReportResultView* result() const;

private:
    void showState();

    ReportController* m_controller;
    QPointer<ReportConfigForm> m_form;
    QPointer<ReportResultView> m_result;
    QWidget* m_shown = nullptr;
    bool m_fromForm = false;
};

// Registers the report page for report items and folders of the page tree.
void registerReportPage();
