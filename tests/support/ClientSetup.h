#pragma once
// Points the client's globals at a data folder, the way start-up does: the configuration file
// "config.json" and the session files "data/key.dat" and "data/gateway_key.dat" under it. Any
// earlier setting of these globals is replaced (its objects are left alive).

#include "core/app/AppConfig.h"
#include "core/app/AppGlobals.h"
#include "core/app/ServiceSessionFile.h"
#include "core/service/ServerClock.h"

#include "BuildSecrets.h"

namespace testsupport {
inline void installClientFor(const QString& dataFolder) {
    appDefaults.resetForTests();
    appDefaults.set(new AppDefaults);
    appConfigHolder.resetForTests();
    appConfigHolder.set(new AppConfigHolder(loadAppConfigsNow(dataFolder + QStringLiteral("/config.json"))));
    mainSessionFile.resetForTests();
    mainSessionFile.set(new ServiceSessionFile(dataFolder + QStringLiteral("/data/key.dat"),
                                               QString::fromLatin1(buildsecrets::kMainSessionPassphrase)));
    gatewaySessionFile.resetForTests();
    gatewaySessionFile.set(new ServiceSessionFile(dataFolder + QStringLiteral("/data/gateway_key.dat"),
                                                  QString::fromLatin1(buildsecrets::kGatewaySessionPassphrase)));
    ServerClock::instance().resetForTests();
}
}  // namespace testsupport
