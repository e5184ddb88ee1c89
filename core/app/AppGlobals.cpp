/*
 * Holds the storage behind the process-wide slots and forms the version text. The slots are filled
 * during start-up: appDefaults must already be set when initializeApp runs, and that function
 * publishes the others together once their objects exist.
 */
#include "core/app/AppGlobals.h"

#include "BuildInfo.h"

Global<AppDefaults> appDefaults("appDefaults");
Global<ConfigRepository> configRepository("configRepository");
Global<LocalSettingsStore> localSettingsStore("localSettingsStore");
Global<RemoteConfigStore> remoteConfigStore("remoteConfigStore");
Global<MainServicePoller> mainServicePoller("mainServicePoller");
Global<ListenMainService> mainServiceListener("mainServiceListener");
Global<GatewayServicePoller> gatewayServicePoller("gatewayServicePoller");
Global<ListenGatewayService> gatewayServiceListener("gatewayServiceListener");
Global<BackupService> backupService("backupService");
Global<ServiceSessionFile> mainSessionFile("mainSessionFile");
Global<ServiceSessionFile> gatewaySessionFile("gatewaySessionFile");
Global<AppConfigHolder> appConfigHolder("appConfigHolder");
Global<AppPackageInfo> appPackage("appPackage");

AppPackageInfo readAppPackageInfo() { return {QString::fromLatin1(buildinfo::kVersion), buildinfo::kBuildNumber}; }

QString appVersionText() {
    // Until start-up has published appPackage, the build constants are read directly, so the text
    // does not depend on initializeApp having run.
    const AppPackageInfo info = appPackage.isSet() ? *appPackage : readAppPackageInfo();
    return info.version + u'+' + QString::number(info.buildNumber);
}
