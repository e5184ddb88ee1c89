/*
 * Turns the gate's inputs into a status, the status into a page, and events into emitted states. A
 * refresh computes everything again, while a busy change replaces only the current state and
 * leaves the last status readable. Views reach a controller through their parent chain, so they
 * need no pointer to it.
 */
#include "shell/GateController.h"

#include <QWidget>

#include <algorithm>

namespace {
// A guarded pointer, so it reads as null once the controller it names is destroyed.
QPointer<GateController>& latestController() {
    static QPointer<GateController> controller;
    return controller;
}
}  // namespace

GateStatus computeGateStatus(const GateInputs& inputs) {
    GateStatus status;
    const QList<GateAccount> accounts = inputs.accounts ? inputs.accounts() : QList<GateAccount>{};
    for (const GateAccount& account : accounts) {
        if (account.isRoot) {
            status.rootAccountExists = true;
            break;
        }
    }
    const std::optional<QString> remembered =
        inputs.rememberedUsername ? inputs.rememberedUsername() : std::nullopt;
    if (remembered) {
        for (const GateAccount& account : accounts) {
            if (account.username == *remembered) {
                // The proof is asked for only after the name has matched an account.
                status.loggedIn = !inputs.rememberedLoginProven || inputs.rememberedLoginProven();
                break;
            }
        }
    }
    // The order matters: asking for the session may read its file, and this is not done before a
    // snapshot has been applied.
    status.serviceReady = inputs.snapshotApplied && inputs.snapshotApplied() && inputs.mainSessionLoaded &&
                          inputs.mainSessionLoaded();
    return status;
}

GatePage choosePage(const GateStatus& status) {
    if (!status.serviceReady) return GatePage::Welcome;
    if (status.loggedIn) return GatePage::MainShell;
    if (status.rootAccountExists) return GatePage::Login;
    return GatePage::SignUp;
}

GateController::GateController(GateInputs inputs, QObject* parent) : QObject(parent), m_inputs(std::move(inputs)) {
    // The first decision is made before anyone can be connected, so views must read status() once
    // themselves. It can already refuse a remembered login.
    m_status = decide();
    m_state = m_status;
    latestController() = this;
}

GateController::~GateController() = default;

void GateController::add(const GateEvent& event) {
    if (std::holds_alternative<GateRefreshRequested>(event)) {
        m_status = decide();
        emitState(m_status);
    } else {
        m_busy = std::get<BusyChanged>(event).busy;
        emitState(BusyState{m_busy});
    }
}

GateStatus GateController::decide() {
    const GateStatus status = computeGateStatus(m_inputs);
    // While the service is not ready the account list may still be empty, so a failed match proves
    // nothing and the remembered login is kept.
    if (!status.serviceReady || status.loggedIn || !m_inputs.rememberedUsername || !m_inputs.refuseRememberedLogin)
        return status;
    const std::optional<QString> remembered = m_inputs.rememberedUsername();
    if (!remembered) return status;
    const QList<GateAccount> accounts = m_inputs.accounts ? m_inputs.accounts() : QList<GateAccount>{};
    // The name is looked up again only to choose the logged reason. With the sole account "a" and
    // "b" remembered, the reason is that no account has that name.
    const bool named = std::any_of(accounts.cbegin(), accounts.cend(),
                                   [&](const GateAccount& account) { return account.username == *remembered; });
    m_inputs.refuseRememberedLogin(*remembered, named ? QStringLiteral("it does not match the account's current password")
                                                      : QStringLiteral("no account has that name"));
    // Still correct after the refusal, as loggedIn was already false.
    return status;
}

void GateController::emitState(GateState state) {
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

GateController* GateController::of(const QObject* context) {
    // The search starts at the context itself, so a view that owns a controller finds its own. A
    // null context goes straight to the latest one.
    for (const QObject* object = context; object; object = object->parent()) {
        if (auto* controller = object->findChild<GateController*>(QString(), Qt::FindDirectChildrenOnly))
            return controller;
    }
    return latestController().data();
}

void refreshGate(const QObject* context) {
    // Without a controller the request is dropped silently; the two overlay functions do the same.
    if (GateController* controller = GateController::of(context)) controller->add(GateRefreshRequested{});
}

void showBusyOverlay(const QObject* context) {
    if (GateController* controller = GateController::of(context)) controller->add(BusyChanged{true});
}

void hideBusyOverlay(const QObject* context) {
    if (GateController* controller = GateController::of(context)) controller->add(BusyChanged{false});
}
