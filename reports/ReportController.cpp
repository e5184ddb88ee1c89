/*
 * Keeps what a report page shows as one value and swaps it whole: each event builds a new
 * ReportConfigState or ReportResultState, and setState stores it before telling listeners. The
 * saved configuration is read from the node, so unsaved edits live only in the state. Saving and
 * generating are coroutines that share the busy flag, raise it before they first wait, and lower
 * it after success and failure alike.
 */
#include "reports/ReportController.h"

#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/ConfigRepository.h"
#include "core/model/Failure.h"

#include <QPointer>

ReportController::ReportController(bool canEdit, std::shared_ptr<ReportItemNode> node, QObject* parent)
    : QObject(parent), m_canEdit(canEdit), m_node(std::move(node)),
      m_state(ReportConfigState{false, m_node->content.config, nullptr}) {}

void ReportController::setState(ReportState state) {
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void ReportController::setBusy(bool busy) {
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

void ReportController::editSavedConfig() { setState(ReportConfigState{true, m_node->content.config, nullptr}); }

void ReportController::editConfig(const ReportConfig& config) { setState(ReportConfigState{true, config, nullptr}); }

void ReportController::showParams(ReportParamsRef params) {
    setState(ReportConfigState{false, m_node->content.config, std::move(params)});
}

QCoro::Task<> ReportController::saveConfig(ReportConfig config) {
    if (m_busy) co_return;
    // The controller may be destroyed while the coroutine waits. The guard is null then, so it is
    // tested after the co_await before a member is touched.
    QPointer<ReportController> self(this);
    setBusy(true);
    try {
        const std::shared_ptr<ReportItemNode> changed = m_node->copyWith(ReportContent{config});
        const PageNodePtr changedNode = changed;
        const PageNodePtr stored = co_await configRepository->updateNode(changedNode);
        if (!self) co_return;
        // The node is replaced only once the repository has answered. A failed save therefore
        // leaves the earlier configuration for editSavedConfig and showParams to read.
        m_node = changed;
        setState(ReportConfigState{false, config, nullptr});
        Q_EMIT succeeded();
    } catch (...) {
        if (self) Q_EMIT failed();
    }
    if (self) setBusy(false);
}

QCoro::Task<> ReportController::generate(ReportParamsRef params) {
    if (m_busy || !params) co_return;
    QPointer<ReportController> self(this);
    setBusy(true);
    try {
        const std::optional<ReportQuery> query = reportQueryOf(*params, *configRepository);
        if (!query) throw std::invalid_argument("The report parameters are not complete or no time range is chosen");
        ReportRows rows = co_await generateReportRows(*query);
        if (!self) co_return;
        setState(ReportResultState{std::move(rows), params, *query});
    } catch (...) {
        writeLog(QStringLiteral("Report generation failed: ") + failureText(std::current_exception()));
        if (self) Q_EMIT failed();
    }
    if (self) setBusy(false);
}
