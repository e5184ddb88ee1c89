#pragma once
// Points the client's globals at a data folder, the way start-up does: the configuration file
// "config.json" and the session files "data/key.dat" and "data/gateway_key.dat" under it. Any
// earlier setting of these globals is replaced (its objects are destroyed).

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/model/AppConfig.h"
#include "core/service/ApiClient.h"
#include "core/service/ServerClock.h"
#include "core/service/ServiceSessionFile.h"

#include "BuildSecrets.h"

namespace testsupport {
inline void installClientFor(const QString& dataFolder) {
    destroyGlobalForTests(appDefaults);
    appDefaults.set(new AppDefaults);
    destroyGlobalForTests(appConfigHolder);
    appConfigHolder.set(new AppConfigHolder(loadAppConfigsNow(dataFolder + QStringLiteral("/config.json"))));
    destroyGlobalForTests(mainSessionFile);
    mainSessionFile.set(new ServiceSessionFile(dataFolder + QStringLiteral("/data/key.dat"),
                                               QString::fromLatin1(buildsecrets::kMainSessionPassphrase)));
    destroyGlobalForTests(gatewaySessionFile);
    gatewaySessionFile.set(new ServiceSessionFile(dataFolder + QStringLiteral("/data/gateway_key.dat"),
                                                  QString::fromLatin1(buildsecrets::kGatewaySessionPassphrase)));
    gatewayClock().resetForTests();
}
}  // namespace testsupport
