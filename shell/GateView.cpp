#include "shell/GateView.h"

#include "core/app/AppGlobals.h"
#include "core/app/NotificationCenter.h"
#include "core/model/ConfigRepository.h"
#include "shell/ui/BusyOverlay.h"

#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

GateView::GateView(GateController* controller, GatePageFactory pageFactory, QWidget* parent, int refreshIntervalMs)
    : QWidget(parent), m_controller(controller), m_pageFactory(std::move(pageFactory)),
      m_refreshIntervalMs(refreshIntervalMs) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    m_stack = new QStackedLayout(m_content);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The application-wide overlay covers whatever page the gate shows.
    m_overlay = new BusyOverlay(m_content, false, this);
    layout->addWidget(m_overlay);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        refreshGate(this);
        scheduleRefresh();
    });
    scheduleRefresh();
    // The main-service poller reloaded a changed configuration: decide again.
    NotificationCenter::instance().addObserver(notifications::kMainServiceDataChangedUnexpected, this,
                                               QByteArrayLiteral("gateRefresh"),
                                               [this](QVariant) -> QCoro::Task<> {
                                                   refreshGate(this);
                                                   co_return;
                                               });
    // Any fetch that brought a new configuration (the poller's, an editor's, the version check
    // before a change, a change's own answer): a deleted account leaves at once, changed rights
    // show at once. Decided on the next turn, once the change that fetched it has finished
    // (an account that renamed itself is remembered under its new name by then).
    if (configRepository.isSet())
        connect(configRepository->events(), &ConfigRepositoryEvents::applied, this, &GateView::queueRefresh);

    if (m_controller) {
        connect(m_controller, &GateController::stateChanged, this, &GateView::onState);
        showPage(choosePage(m_controller->status()));
        setBusy(m_controller->busy());
    }
}

GateView::~GateView() { NotificationCenter::instance().removeObservers(this); }

void GateView::scheduleRefresh() { m_refreshTimer->start(m_refreshIntervalMs); }

void GateView::queueRefresh() {
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshQueued = false;
            refreshGate(this);
        },
        Qt::QueuedConnection);
}

void GateView::onState() {
    const GateState& state = m_controller->state();
    if (const auto* status = std::get_if<GateStatus>(&state)) showPage(choosePage(*status));
    else setBusy(std::get<BusyState>(state).busy);
}

void GateView::showPage(GatePage page) {
    if (m_page == page && m_pageWidget) return;
    QWidget* old = m_pageWidget;
    m_page = page;
    m_pageWidget = m_pageFactory ? m_pageFactory(page, m_content) : nullptr;
    if (!m_pageWidget) m_pageWidget = new QWidget(m_content);
    m_stack->addWidget(m_pageWidget);
    m_stack->setCurrentWidget(m_pageWidget);
    if (old) {
        m_stack->removeWidget(old);
        old->deleteLater();
    }
}

void GateView::setBusy(bool busy) {
    m_busy = busy;
    static_cast<BusyOverlay*>(m_overlay)->setBusy(busy);
}
