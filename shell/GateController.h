#pragma once
// The gate: decides which of the four top-level pages fills the window, and carries the one
// application-wide busy flag. Events in (refresh, busy changed), states out; the inputs it
// decides on are small functions so the decision can be exercised without services or views.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class QWidget;

struct GateStatus {
    bool rootAccountExists = false;
    bool loggedIn = false;
    bool serviceReady = false;
};

struct BusyState {
    bool busy = false;
};

// The two kinds of state share one slot. States have no value equality on purpose: every
// refresh is a new state and is emitted, so the gate decides again even when nothing changed.
using GateState = std::variant<GateStatus, BusyState>;

struct GateRefreshRequested {};
struct BusyChanged {
    bool busy = false;
};
using GateEvent = std::variant<GateRefreshRequested, BusyChanged>;

enum class GatePage { Welcome, MainShell, Login, SignUp };

// One login account as the gate sees it.
struct GateAccount {
    QString username;
    bool isRoot = false;
};

// What the gate reads to decide. Each function is asked afresh at every decision.
struct GateInputs {
    // The configuration repository has applied a snapshot from the main service.
    std::function<bool()> snapshotApplied;
    // The main-service session file holds a loaded session (asking may load it).
    std::function<bool()> mainSessionLoaded;
    // The user name remembered by the last login, if any.
    std::function<std::optional<QString>()> rememberedUsername;
    // The login accounts of the configuration.
    std::function<QList<GateAccount>()> accounts;
    // Whether the remembered login proves itself for the account of its name as the
    // configuration gives it now (its password); unset: every remembered name does.
    std::function<bool()> rememberedLoginProven;
    // Forgets a remembered login the gate refused (no such account, or a proof that does not
    // match it: forged, or the password changed since), with the reason for the log.
    std::function<void(const QString& username, const QString& reason)> refuseRememberedLogin;
};

// Logged in: the remembered name is an account's and the login proves itself for it.
GateStatus computeGateStatus(const GateInputs& inputs);
// First match wins: service not ready → welcome; logged in → main shell; a root account
// exists → login; otherwise → sign-up.
GatePage choosePage(const GateStatus& status);

class GateController : public QObject {
    Q_OBJECT
public:
    explicit GateController(GateInputs inputs, QObject* parent = nullptr);
    ~GateController() override;

    const GateState& state() const { return m_state; }
    // The last busy flag sent; false until the first BusyChanged.
    bool busy() const { return m_busy; }
    // The last computed status.
    const GateStatus& status() const { return m_status; }

    void add(const GateEvent& event);

    // The controller that serves a view: the one owned by the nearest ancestor of the view (a
    // controller is found as a direct child of an ancestor), else the most recently created
    // controller still alive, else none.
    static GateController* of(const QObject* context);

Q_SIGNALS:
    void stateChanged();

private:
    // Computes the status; once the service is ready, a remembered login that does not lead
    // in is refused (forgotten, and logged by the refusal).
    GateStatus decide();
    void emitState(GateState state);

    GateInputs m_inputs;
    GateState m_state;
    GateStatus m_status;
    bool m_busy = false;
};

// Every screen reaches the gate through these three. The busy flag is a flag, not a counter:
// one hide ends any number of shows.
void refreshGate(const QObject* context);
void showBusyOverlay(const QObject* context);
void hideBusyOverlay(const QObject* context);

// The application-wide overlay as one view holds it: hold() shows it, release() hides it, and a
// hold still on when its owner goes away is released then, so a view destroyed in the middle of
// its work never leaves the whole application blocked. Keep it as a member of the view.
class BusyOverlayHold {
public:
    explicit BusyOverlayHold(const QObject* context) : m_context(context) {}
    ~BusyOverlayHold() { release(); }
    BusyOverlayHold(const BusyOverlayHold&) = delete;
    BusyOverlayHold& operator=(const BusyOverlayHold&) = delete;

    void hold() {
        m_held = true;
        showBusyOverlay(m_context);
    }
    void release() {
        if (!m_held) return;
        m_held = false;
        hideBusyOverlay(m_context);
    }
    bool held() const { return m_held; }

private:
    const QObject* m_context;
    bool m_held = false;
};
