#include "core/app/AppStartup.h"

#include "core/app/AppConfig.h"
#include "core/app/LocalSettingsStore.h"
#include "core/app/Log.h"
#include "core/app/ServiceSessionFile.h"
#include "core/model/ConfigRepository.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/BackendOperations.h"
#include "core/service/BackupService.h"
#include "core/service/ServiceListener.h"
#include "core/service/ServicePollers.h"

#include "BuildSecrets.h"

#include <QDir>

#include <memory>

AppPaths AppPaths::of(const QString& dataFolder) {
    return {dataFolder,
            dataFolder + QStringLiteral("/logs"),
            dataFolder + QStringLiteral("/config.json"),
            dataFolder + QStringLiteral("/data/key.dat"),
            dataFolder + QStringLiteral("/data/gateway_key.dat"),
            dataFolder + QStringLiteral("/sounds")};
}

namespace {
template <typename T>
void setIfGiven(Global<T>& slot, T* object) {
    if (object) slot.set(object);
}
}  // namespace

void initAppGlobals(const AppGlobalObjects& o) {
    setIfGiven(configRepository, o.configRepository);
    setIfGiven(localSettingsStore, o.localSettingsStore);
    setIfGiven(remoteConfigStore, o.remoteConfigStore);
    setIfGiven(mainServicePoller, o.mainServicePoller);
    setIfGiven(mainServiceListener, o.mainServiceListener);
    setIfGiven(gatewayServicePoller, o.gatewayServicePoller);
    setIfGiven(gatewayServiceListener, o.gatewayServiceListener);
    setIfGiven(backupService, o.backupService);
    setIfGiven(mainSessionFile, o.mainSessionFile);
    setIfGiven(gatewaySessionFile, o.gatewaySessionFile);
    setIfGiven(appConfigHolder, o.appConfigHolder);
    setIfGiven(appPackage, o.appPackage);
}

QCoro::Task<> initializeApp() {
    // 1. The data folder is the working directory; the paths are formed under it.
    const AppPaths paths = AppPaths::of(QDir::currentPath());

    // 2. From here on every log line also goes to the log file.
    initLogger(paths.logsFolder);

    // 3. The configuration file; only a broken default asset fails here.
    auto configHolder = std::make_unique<AppConfigHolder>(co_await loadAppConfigs(paths.userConfigFile));
    // The shipped defaults hold a chart format for every choice a chart board offers; a missing
    // one is told here (the board then shows a configuration error).
    for (const QString& missing : missingChartFormats(AppConfigHolder(std::nullopt, configHolder->defaults())))
        writeLog(QStringLiteral("Default configuration: ") + missing);

    // 4. The application's entry must have created the connection defaults.
    appDefaults.get();

    // 5. The session files, read at their first use.
    auto mainSession = std::make_unique<ServiceSessionFile>(
        paths.mainSessionFile, QString::fromLatin1(buildsecrets::kMainSessionPassphrase));
    auto gatewaySession = std::make_unique<ServiceSessionFile>(
        paths.gatewaySessionFile, QString::fromLatin1(buildsecrets::kGatewaySessionPassphrase));

    // 6. The main-service poller and listener and the gateway poller and listener, none started.
    auto mainPoller = std::make_unique<MainServicePoller>();
    auto mainListener = std::make_unique<ListenMainService>();
    auto gatewayPoller = std::make_unique<GatewayServicePoller>();
    auto gatewayListener = std::make_unique<ListenGatewayService>();

    // 7. The backup service with its archive entry names.
    auto backup = std::make_unique<BackupService>(QStringLiteral("data"), QStringLiteral("other"));

    // 8. The application package.
    auto package = std::make_unique<AppPackageInfo>(readAppPackageInfo());

    // 9. The empty configuration repository.
    auto repository = std::make_unique<ConfigRepository>();

    // 10. The local settings, loaded; their failures are logged and do not stop start-up.
    auto settings = std::make_unique<LocalSettingsStore>(paths.soundsFolder);
    settings->initialize();

    // 11. The empty remote configuration.
    auto remoteConfig = std::make_unique<RemoteConfigStore>();

    // 12. Publish. The globals own the objects from here on, for the rest of the process.
    AppGlobalObjects objects;
    objects.configRepository = repository.release();
    objects.localSettingsStore = settings.release();
    objects.remoteConfigStore = remoteConfig.release();
    objects.mainServicePoller = mainPoller.release();
    objects.mainServiceListener = mainListener.release();
    objects.gatewayServicePoller = gatewayPoller.release();
    objects.gatewayServiceListener = gatewayListener.release();
    objects.backupService = backup.release();
    objects.mainSessionFile = mainSession.release();
    objects.gatewaySessionFile = gatewaySession.release();
    objects.appConfigHolder = configHolder.release();
    objects.appPackage = package.release();
    initAppGlobals(objects);

    // 13. Start the main-service listener, then the gateway listener, without waiting for their
    //     connections.
    mainServiceListener->start();
    gatewayServiceListener->start();

    // 14. One configuration reload of the main service, awaited, any failure ignored.
    try {
        co_await reloadMainConfig();
    } catch (...) {
    }

    // 15. The start line.
    writeLog(QStringLiteral("Application started with language ") + localSettingsStore->appSetting().language);
}

namespace {
// Ends a listener's background work (its reconnect timer and socket), so that it does not reach
// for globals that a test has emptied.
template <typename Listener>
void dropListenerForTests(Global<Listener>& slot) {
    if (slot.isSet()) delete &slot.get();
    slot.resetForTests();
}
}  // namespace

void resetAppGlobalsForTests() {
    dropListenerForTests(mainServiceListener);
    dropListenerForTests(gatewayServiceListener);
    appDefaults.resetForTests();
    configRepository.resetForTests();
    localSettingsStore.resetForTests();
    remoteConfigStore.resetForTests();
    mainServicePoller.resetForTests();
    gatewayServicePoller.resetForTests();
    backupService.resetForTests();
    mainSessionFile.resetForTests();
    gatewaySessionFile.resetForTests();
    appConfigHolder.resetForTests();
    appPackage.resetForTests();
}
