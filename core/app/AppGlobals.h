#pragma once
// The application's single-assignment globals. Start-up sets them once (initializeApp, and the
// application's entry for appDefaults); they live until the process ends.

#include "core/app/Global.h"

#include <QString>

class AppDefaults;
class AppConfigHolder;
class ConfigRepository;
class LocalSettingsStore;
class RemoteConfigStore;
class MainServicePoller;
class ListenMainService;
class GatewayServicePoller;
class ListenGatewayService;
class BackupService;
class ServiceSessionFile;

// The application package: its version text and build number, read once.
struct AppPackageInfo {
    QString version;
    int buildNumber = 0;
};

extern Global<AppDefaults> appDefaults;
extern Global<ConfigRepository> configRepository;
extern Global<LocalSettingsStore> localSettingsStore;
extern Global<RemoteConfigStore> remoteConfigStore;
extern Global<MainServicePoller> mainServicePoller;
extern Global<ListenMainService> mainServiceListener;
extern Global<GatewayServicePoller> gatewayServicePoller;
extern Global<ListenGatewayService> gatewayServiceListener;
extern Global<BackupService> backupService;
extern Global<ServiceSessionFile> mainSessionFile;
extern Global<ServiceSessionFile> gatewaySessionFile;
extern Global<AppConfigHolder> appConfigHolder;
extern Global<AppPackageInfo> appPackage;

// The package information of this build (version and build number from the build settings).
AppPackageInfo readAppPackageInfo();

// The application package's version, "+", the build number ("0.7.0+2"); every signed request
// carries it.
QString appVersionText();
