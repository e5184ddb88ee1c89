#include "core/startup/AppStartup.h"

#include "core/app/GlobalReset.h"
#include "core/app/Log.h"
#include "core/model/AppConfig.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/BackendOperations.h"
#include "core/service/BackupService.h"
#include "core/service/ServiceListener.h"
#include "core/service/ServicePollers.h"
#include "core/service/ServiceSessionFile.h"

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
// Hands object to its global; an object a slot refuses (already set) stays with its owner here.
template <typename T>
void handOver(Global<T>& slot, std::unique_ptr<T>& object) {
    if (!object) return;
    slot.set(object.get());
    object.release();
}
}  // namespace

void initAppGlobals(const AppGlobalObjects& o) {
    // Owned here until their globals take them: when a slot refuses, every object not yet handed
    // over is destroyed instead of lost.
    std::unique_ptr<ConfigRepository> repository(o.configRepository);
    std::unique_ptr<LocalSettingsStore> settings(o.localSettingsStore);
    std::unique_ptr<RemoteConfigStore> remoteConfig(o.remoteConfigStore);
    std::unique_ptr<MainServicePoller> mainPoller(o.mainServicePoller);
    std::unique_ptr<ListenMainService> mainListener(o.mainServiceListener);
    std::unique_ptr<GatewayServicePoller> gatewayPoller(o.gatewayServicePoller);
    std::unique_ptr<ListenGatewayService> gatewayListener(o.gatewayServiceListener);
    std::unique_ptr<BackupService> backup(o.backupService);
    std::unique_ptr<ServiceSessionFile> mainSession(o.mainSessionFile);
    std::unique_ptr<ServiceSessionFile> gatewaySession(o.gatewaySessionFile);
    std::unique_ptr<AppConfigHolder> configHolder(o.appConfigHolder);
    std::unique_ptr<AppPackageInfo> package(o.appPackage);
    handOver(configRepository, repository);
    handOver(localSettingsStore, settings);
    handOver(remoteConfigStore, remoteConfig);
    handOver(mainServicePoller, mainPoller);
    handOver(mainServiceListener, mainListener);
    handOver(gatewayServicePoller, gatewayPoller);
    handOver(gatewayServiceListener, gatewayListener);
    handOver(backupService, backup);
    handOver(mainSessionFile, mainSession);
    handOver(gatewaySessionFile, gatewaySession);
    handOver(appConfigHolder, configHolder);
    handOver(appPackage, package);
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

void resetAppGlobalsForTests() {
    // The listeners first, so that their background work (reconnect timer, socket) ends before
    // anything it reaches for goes; then the users of the other objects before what they use.
    destroyGlobalForTests(mainServiceListener);
    destroyGlobalForTests(gatewayServiceListener);
    destroyGlobalForTests(mainServicePoller);
    destroyGlobalForTests(gatewayServicePoller);
    destroyGlobalForTests(backupService);
    destroyGlobalForTests(configRepository);
    destroyGlobalForTests(remoteConfigStore);
    destroyGlobalForTests(localSettingsStore);
    destroyGlobalForTests(mainSessionFile);
    destroyGlobalForTests(gatewaySessionFile);
    destroyGlobalForTests(appConfigHolder);
    destroyGlobalForTests(appPackage);
    destroyGlobalForTests(appDefaults);
}
