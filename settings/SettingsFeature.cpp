/*
 * Composes the settings feature at start-up by calling one registration function after another:
 * the page itself, the content of its panes, then the backup and restore actions; it keeps no
 * state of its own.
 */
#include "settings/SettingsFeature.h"

#include "settings/AccountsPage.h"
#include "settings/BackupRestoreActions.h"
#include "settings/DevicesPage.h"
#include "settings/InformationPage.h"
#include "settings/ModelsPage.h"
#include "settings/NotificationSettingsPage.h"
#include "settings/RemoteAccessPage.h"
#include "settings/RemoteUsersPage.h"
#include "settings/SettingsPage.h"

void registerSettingsFeature() {
    registerSettingsPage();
    registerAccountsPage();
    registerDevicesPage();
    registerModelsPage();
    registerRemoteAccessPage();
    registerRemoteUsersPage();
    registerNotificationSettingsPage();
    registerInformationPage();
    registerBackupRestoreActions();
}
