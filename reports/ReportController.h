#pragma once
// The state of one report page: the configuration form (viewing, editing, or with the operator's
// parameters) or the result of a generation; the busy overlay and the toasts of saves and
// generations follow from its signals.

#include "core/model/PageNodes.h"
#include "reports/ReportGeneration.h"
#include "reports/ReportParams.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <variant>

struct ReportConfigState {
    bool editing = false;
    ReportConfig config;
    ReportParamsRef params;  // the operator's parameters, or none
};

struct ReportResultState {
    ReportRows rows;
    ReportParamsRef params;
    // The query the report was generated with: its From and To head the result.
    ReportQuery query;
};

using ReportState = std::variant<ReportConfigState, ReportResultState>;

class ReportController : public QObject {
    Q_OBJECT
public:
    ReportController(bool canEdit, std::shared_ptr<ReportItemNode> node, QObject* parent = nullptr);

    const ReportState& state() const { return m_state; }
    bool canEdit() const { return m_canEdit; }
    const std::shared_ptr<ReportItemNode>& node() const { return m_node; }
    bool isBusy() const { return m_busy; }

    // The events. A save or a generation sent while another runs is ignored (the busy overlay
    // covers the page meanwhile).
    void editSavedConfig();
    void editConfig(const ReportConfig& config);
    void showParams(ReportParamsRef params);
    QCoro::Task<> saveConfig(ReportConfig config);
    QCoro::Task<> generate(ReportParamsRef params);

Q_SIGNALS:
    void stateChanged();
    void busyChanged(bool busy);
    void succeeded();
    void failed();

private:
    void setState(ReportState state);
    void setBusy(bool busy);

    bool m_canEdit;
    std::shared_ptr<ReportItemNode> m_node;
    ReportState m_state;
    bool m_busy = false;
};
