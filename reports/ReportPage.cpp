#include "reports/ReportPage.h"

#include "shell/GateController.h"
#include "shell/PlaceholderPages.h"
#include "reports/ReportConfigForm.h"
#include "reports/ReportResultView.h"
#include "shell/ui/Toast.h"

#include <QVBoxLayout>

ReportConfigForm* ReportPage::form() const { return m_form; }
ReportResultView* ReportPage::result() const { return m_result; }

ReportPage::ReportPage(std::shared_ptr<ReportItemNode> node, bool canEdit, QWidget* parent)
    : QWidget(parent), m_controller(new ReportController(canEdit, std::move(node), this)) {
    setObjectName(QStringLiteral("reportPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(m_controller, &ReportController::busyChanged, this, [this](bool busy) {
        if (busy)
            showBusyOverlay(this);
        else
            hideBusyOverlay(this);
    });
    connect(m_controller, &ReportController::failed, this, [this] { showFailureToast(this); });
    connect(m_controller, &ReportController::succeeded, this, [this] { showSuccessToast(this); });
    connect(m_controller, &ReportController::stateChanged, this, &ReportPage::showState);
    showState();
}

void ReportPage::showState() {
    const ReportState& state = m_controller->state();
    if (const auto* config = std::get_if<ReportConfigState>(&state)) {
        // A change the form made itself comes back as a state for the same params: the form
        // keeps its fields (and the focus of the one being typed in).
        if (m_form && m_shown == m_form &&
            ((config->params && config->params == m_form->params()) || (config->editing && !config->params &&
                                                                        m_form->saveButton()))) {
            m_form->stateEchoed();
            return;
        }
    }
    if (m_shown) {
        m_shown->hide();
        m_shown->deleteLater();
    }
    if (const auto* config = std::get_if<ReportConfigState>(&state)) {
        auto* form = new ReportConfigForm(m_controller, *config, m_controller->node()->name, this);
        m_form = form;
        m_shown = form;
    } else {
        auto* result = new ReportResultView(m_controller, std::get<ReportResultState>(state), this);
        m_result = result;
        m_shown = result;
    }
    layout()->addWidget(m_shown);
    // A layout shows a widget added to a shown page only on a later turn of the event loop; the
    // new state is shown now, so nothing (a grab, a key press) meets a page with nothing shown.
    m_shown->show();
}

void registerReportPage() {
    registerNodePageFactory(
        FeatureType::report, [](const QList<PageNodePtr>& nodes, bool editable, QWidget* parent) -> QWidget* {
            for (const PageNodePtr& node : nodes)
                if (auto report = std::dynamic_pointer_cast<ReportItemNode>(node))
                    return new ReportPage(report, editable, parent);
            return new QWidget(parent);  // a folder: nothing to show
        });
}
