#pragma once
// A test's client against the running peer: a data folder of its own for each test function and
// data row, and the client's stores loaded from the peer as after start-up (local settings with
// their sounds folder in the data folder, the main service's configuration, the gateway's).

#include "core/app/AppGlobals.h"
#include "core/app/LocalSettingsStore.h"
#include "core/model/ConfigRepository.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/BackendOperations.h"
#include "tests/support/AwaitTask.h"

#include <QRegularExpression>
#include <QTest>

namespace testsupport {

// base/<test function>_<data tag>, the tag's non-word characters replaced by "_".
inline QString testFolderBelow(const QString& base) {
    return base + u'/' + QString::fromLatin1(QTest::currentTestFunction()) + u'_' +
           QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W")), QStringLiteral("_"));
}

// Replaces the local settings store and both configuration stores and loads them from the peer
// the client globals point at (installClientFor).
inline void loadStoresFromPeer(const QString& dataFolder) {
    localSettingsStore.resetForTests();
    localSettingsStore.set(new LocalSettingsStore(dataFolder + QStringLiteral("/sounds")));
    configRepository.resetForTests();
    configRepository.set(new ConfigRepository());
    awaitTask(reloadMainConfig());
    remoteConfigStore.resetForTests();
    remoteConfigStore.set(new RemoteConfigStore());
    awaitTask(fetchAndApplyRemoteConfig());
}

}  // namespace testsupport
