/*
 * Ties the root view and the gate to the application globals through small functions. Those that
 * read a global check it when they are called, not when they are wired, so the setup can be made
 * before the repository or the stores exist. Until then the gate sees no service, no remembered
 * name and no accounts, and the language is "en".
 */
#include "shell/AppWiring.h"

#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/app/NotificationCenter.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/service/ServiceSessionFile.h"
#include "core/startup/AppStartup.h"
#include "shell/LoginPages.h"
#include "shell/MainShell.h"
#include "shell/WelcomePage.h"

GateInputs applicationGateInputs() {
    GateInputs inputs;
    inputs.snapshotApplied = [] { return configRepository.isSet() && configRepository->version().has_value(); };
    // A loaded session is not read again. A load that gives nothing is simply tried again the next
    // time the gate asks.
    inputs.mainSessionLoaded = [] {
        // Asking for the session reads the file the first time it is found.
        return mainSessionFile.isSet() && (mainSessionFile->isLoaded() || mainSessionFile->load().has_value());
    };
    inputs.rememberedUsername = []() -> std::optional<QString> {
        return localSettingsStore.isSet() ? localSettingsStore->sessionUsername() : std::nullopt;
    };
    inputs.rememberedLoginProven = [] { return configRepository.isSet() && configRepository->currentAccount().has_value(); };
    inputs.refuseRememberedLogin = [](const QString& username, const QString& reason) {
        writeLog(QStringLiteral("Remembered login of ") + username + QStringLiteral(" refused (") + reason +
                 QStringLiteral("): the login page is shown"));
        if (localSettingsStore.isSet()) localSettingsStore->clearLoginSession();
    };
    inputs.accounts = [] {
        QList<GateAccount> accounts;
        if (!configRepository.isSet()) return accounts;
        // Only the root role sets the flag. With admins alone and nobody logged in, a ready gate
        // therefore chooses sign-up, not login.
        for (const Account& account : configRepository->accounts.list())
            accounts.append({account.username, account.role == AccountRole::root});
        return accounts;
    };
    return inputs;
}

QWidget* createGatePage(GatePage page, QWidget* parent) {
    switch (page) {
    case GatePage::Welcome: return new WelcomePage(parent);
    case GatePage::MainShell: return new MainShell(parent);
    case GatePage::Login: return new LoginPage(parent);
    case GatePage::SignUp: return new SignUpPage(parent);
    }
    // Reached only by a value outside the four pages; the gate view then shows an empty widget.
    return nullptr;
}

RootApp::Setup applicationRootSetup() {
    RootApp::Setup setup;
    setup.initialize = [] { return initializeApp(); };
    setup.storedLanguage = [] {
        return localSettingsStore.isSet() ? localSettingsStore->appSetting().language : QStringLiteral("en");
    };
    setup.gateInputs = [] { return applicationGateInputs(); };
    setup.pageFactory = createGatePage;
    return setup;
}

void postShiftState(bool pressed) { postNotification(notifications::kShiftPress, pressed); }
