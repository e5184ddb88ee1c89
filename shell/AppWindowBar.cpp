/*
 * Keeps the title bar in step with the repository: a notification reloads the title, and an
 * applied configuration decides again whether the switch is offered. The callback is stored before
 * the first decision, and one optional holds the switch state, where empty means hidden.
 */
#include "shell/AppWindowBar.h"

#include "core/app/AppGlobals.h"
#include "core/app/NotificationCenter.h"
#include "core/model/ConfigRepository.h"
#include "shell/AccessRules.h"

AppWindowBar::AppWindowBar(std::function<void(bool)> configurationCallback, QWidget* parent)
    : WindowTitleBar(parent) {
    reloadTitle();
    m_callback = std::move(configurationCallback);
    decideSwitch();
    setSwitchCallback([this](bool on) {
        // Kept so that decideSwitch can tell whether the mode was on when the rights go.
        m_switchValue = on;
        if (m_callback) m_callback(on);
    });
    // Rights that changed in a configuration fetched since show at once.
    if (configRepository.isSet())
        connect(configRepository->events(), &ConfigRepositoryEvents::applied, this, &AppWindowBar::decideSwitch,
                Qt::QueuedConnection);
    NotificationCenter::instance().addObserver(notifications::kAppWindowBarDataChanged, this,
                                               &AppWindowBar::reloadTitle);
}

AppWindowBar::~AppWindowBar() { NotificationCenter::instance().removeObservers(this); }

void AppWindowBar::decideSwitch() {
    const std::optional<Account> account =
        configRepository.isSet() ? configRepository->currentAccount() : std::optional<Account>();
    const bool offered = hasPageEditAccess(account);
    // Unchanged rights stop here, so a configuration applied while the switch is on does not turn
    // it off.
    if (offered == m_switchValue.has_value()) return;
    const bool wasOn = m_switchValue.value_or(false);
    m_switchValue = offered ? std::optional<bool>(false) : std::nullopt;
    setSwitchValue(m_switchValue);
    // An account that may no longer edit pages leaves the configuration mode.
    if (wasOn && m_callback) m_callback(false);
}

void AppWindowBar::reloadTitle() {
    setTitle(configRepository.isSet() ? configRepository->appTitle() : std::nullopt);
}
