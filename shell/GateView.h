#pragma once
// Shows the page the gate controller decides on, under the application-wide busy overlay.
// A decision that names the page already shown leaves that page as it is, with its state.

#include "shell/GateController.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;
class QTimer;

using GatePageFactory = std::function<QWidget*(GatePage page, QWidget* parent)>;

class GateView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3600 * 1000;

    GateView(GateController* controller, GatePageFactory pageFactory, QWidget* parent = nullptr,
             int refreshIntervalMs = kRefreshIntervalMs);
    ~GateView() override;

    std::optional<GatePage> currentPage() const { return m_page; }
    QWidget* currentPageWidget() const { return m_pageWidget; }
    bool busy() const { return m_busy; }
    QWidget* overlay() const { return m_overlay; }

private:
    void onState();
    void showPage(GatePage page);
    void setBusy(bool busy);
    void scheduleRefresh();
    // One decision on the next event-loop turn, however many asked for it meanwhile.
    void queueRefresh();

    QPointer<GateController> m_controller;
    GatePageFactory m_pageFactory;
    QWidget* m_content = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_overlay = nullptr;
    QPointer<QWidget> m_pageWidget;
    std::optional<GatePage> m_page;
    bool m_busy = false;
    int m_refreshIntervalMs;
    QTimer* m_refreshTimer = nullptr;
    bool m_refreshQueued = false;
};
