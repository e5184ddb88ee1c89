#pragma once
// Bringing the application core up, once per process: the data folder and its paths, the log,
// the configuration file, the session files, the services and stores, published as the
// application globals; then the connection to the services.

#include "core/app/AppGlobals.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The paths under the data folder: plain concatenation, no normalisation (a folder ending with
// a separator gives doubled separators, used as they are).
struct AppPaths {
    QString dataFolder;
    QString logsFolder;          // + "/logs"
    QString userConfigFile;      // + "/config.json"
    QString mainSessionFile;     // + "/data/key.dat"
    QString gatewaySessionFile;  // + "/data/gateway_key.dat"
    QString soundsFolder;        // + "/sounds"

    static AppPaths of(const QString& dataFolder);
};

// The objects start-up publishes, in the order their globals are set. A null pointer leaves its
// slot empty (an object whose class another part of the application adds later).
struct AppGlobalObjects {
    ConfigRepository* configRepository = nullptr;
    LocalSettingsStore* localSettingsStore = nullptr;
    RemoteConfigStore* remoteConfigStore = nullptr;
    MainServicePoller* mainServicePoller = nullptr;
    ListenMainService* mainServiceListener = nullptr;
    GatewayServicePoller* gatewayServicePoller = nullptr;
    ListenGatewayService* gatewayServiceListener = nullptr;
    BackupService* backupService = nullptr;
    ServiceSessionFile* mainSessionFile = nullptr;
    ServiceSessionFile* gatewaySessionFile = nullptr;
    AppConfigHolder* appConfigHolder = nullptr;
    AppPackageInfo* appPackage = nullptr;
};

// Sets the globals in the order of AppGlobalObjects; the globals take ownership. Fails on the
// first slot that is already set ("configRepository is already initialized" on a second call);
// the objects not handed over by then are destroyed.
void initAppGlobals(const AppGlobalObjects& objects);

// The start-up sequence, every step awaited before the next, on the process's current working
// directory as data folder. appDefaults must be set first. Fails with the error of the failing
// step (a broken default configuration, a missing appDefaults, globals already set); a missing
// or invalid user configuration file, missing session files and unreachable services are not
// failures.
QCoro::Task<> initializeApp();

// Test support: empties every application global and destroys the objects they held, so a test
// can start the core again.
void resetAppGlobalsForTests();
