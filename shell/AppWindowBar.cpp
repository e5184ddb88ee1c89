#include "shell/AppWindowBar.h"

#include "core/app/AppGlobals.h"
#include "core/app/NotificationCenter.h"
#include "core/model/ConfigRepository.h"
#include "shell/AccessRules.h"

AppWindowBar::AppWindowBar(std::function<void(bool)> configurationCallback, QWidget* parent)
    : WindowTitleBar(parent) {
    reloadTitle();
    // Whether the switch shows is decided once, when the bar is made.
    const std::optional<Account> account =
        configRepository.isSet() ? configRepository->currentAccount() : std::optional<Account>();
    if (hasPageEditAccess(account)) m_switchValue = false;
    setSwitchValue(m_switchValue);
    setSwitchCallback([this, callback = std::move(configurationCallback)](bool on) {
        m_switchValue = on;
        if (callback) callback(on);
    });
    NotificationCenter::instance().addObserver(notifications::kAppWindowBarDataChanged, this,
                                               &AppWindowBar::reloadTitle);
}

AppWindowBar::~AppWindowBar() { NotificationCenter::instance().removeObservers(this); }

void AppWindowBar::reloadTitle() {
    setTitle(configRepository.isSet() ? configRepository->appTitle() : std::nullopt);
}
