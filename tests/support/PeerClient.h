#pragma once
// A test's client against the peer (tests/peer): the peer started with its data in a folder, the
// client's configuration written there and the client's globals pointed at it; a data folder of
// its own for each test function and data row; then, as the test needs, accounts stored on the
// peer, the local settings of a logged-in user and the client's stores loaded from the peer as
// after start-up.

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/JsonValue.h"
#include "core/app/KeyValueStore.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/ApiClient.h"
#include "core/service/BackendOperations.h"
#include "core/service/RequestKinds.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ClientSetup.h"
#include "tests/support/PeerProcess.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace testsupport {

// A peer started in folder (extraArgs go to run_peer.py) with the client set up to talk to it;
// null when the peer did not start.
inline std::unique_ptr<PeerProcess> startPeerClient(const QString& folder, const QStringList& extraArgs = {}) {
    auto peer = std::make_unique<PeerProcess>(folder);
    if (!peer->start(extraArgs)) return nullptr;
    peer->writeClientConfig(folder);
    installClientFor(folder);
    return peer;
}

// base/<test function>_<data tag>, the tag's non-word characters replaced by "_".
inline QString testFolderBelow(const QString& base) {
    return base + u'/' + QString::fromLatin1(QTest::currentTestFunction()) + u'_' +
           QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W")), QStringLiteral("_"));
}

// An account as the peer stores it; every test account's password is "pw".
inline Json account(const char* id, const char* username, const char* role, Json permissions = nullptr) {
    return Json{{"id", id}, {"username", username}, {"password", "pw"}, {"role", role},
                {"settingPermissions", std::move(permissions)}};
}

// Replaces the peer's accounts.
inline void storeAccounts(PeerProcess& peer, Json accounts) {
    peer.control("POST", QStringLiteral("/_control/config"), Json{{"changes", {{"account", std::move(accounts)}}}});
}

// The global local settings over folder's "sounds", read from preferences as at start-up when a
// store is given (the shared store otherwise), with username logged in (as the login page does,
// with the account's password: every test account's is "pw") when one is given.
inline void installLocalSettings(const QString& folder, KeyValueStore* preferences = nullptr, const QString& username = {},
                                 const QString& password = QStringLiteral("pw")) {
    destroyGlobalForTests(localSettingsStore);
    if (preferences) {
        localSettingsStore.set(new LocalSettingsStore(folder + QStringLiteral("/sounds"), *preferences));
        localSettingsStore->initialize();
    } else {
        localSettingsStore.set(new LocalSettingsStore(folder + QStringLiteral("/sounds")));
    }
    if (!username.isEmpty()) awaitTask(localSettingsStore->saveLoginSession(username, password));
}

// Reads the configuration from the main service into repo.
inline void reloadConfig(ConfigRepository& repo) {
    const ApiResult fetched = awaitTask(callMainService(std::make_unique<ConfigFetchRequest>()));
    repo.applySnapshot(ConfigEnvelope::fromJson(replyObject(fetched)));
}

// A fresh global configuration repository, read from the main service.
inline void installConfigRepository() {
    destroyGlobalForTests(configRepository);
    configRepository.set(new ConfigRepository());
    reloadConfig(*configRepository);
}

// Replaces the local settings store and both configuration stores and loads them from the peer
// the client globals point at (installClientFor).
inline void loadStoresFromPeer(const QString& dataFolder) {
    installLocalSettings(dataFolder);
    destroyGlobalForTests(configRepository);
    configRepository.set(new ConfigRepository());
    awaitTask(reloadMainConfig());
    destroyGlobalForTests(remoteConfigStore);
    remoteConfigStore.set(new RemoteConfigStore());
    awaitTask(fetchAndApplyRemoteConfig());
}

// The peer of a whole test class, in a folder of its own, with the global configuration repository
// read from it: start() in initTestCase, clearRequestsAndFaults() in init, stop() in
// cleanupTestCase; -> reaches the peer.
class PeerClient {
public:
    // False when the peer did not start or gave no configuration version.
    bool start(const QStringList& extraArgs = {}) {
        m_peer = startPeerClient(m_dir.path(), extraArgs);
        if (!m_peer) return false;
        installConfigRepository();
        return configRepository->version().has_value();
    }
    // Forgets the requests the peer received and the faults it was told to answer with.
    void clearRequestsAndFaults() {
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
        m_peer->control("DELETE", QStringLiteral("/_control/faults"));
    }
    void stop() {
        destroyGlobalForTests(configRepository);
        m_peer.reset();
    }
    PeerProcess* operator->() const { return m_peer.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;
};

}  // namespace testsupport
