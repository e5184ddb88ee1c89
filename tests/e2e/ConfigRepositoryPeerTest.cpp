// The configuration repository, wired as the application wires it, against the peer of the main
// service: a change goes out as the whole list in a sealed update, comes back as a snapshot and
// is applied; the logged-in account is the local settings store's remembered login.

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/model/LocalSettingsStore.h"
#include "core/service/ApiClient.h"
#include "core/service/ApiError.h"
#include "core/service/RequestKinds.h"
#include "core/startup/MainServiceConfig.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QTemporaryDir>
#include <QTest>

using testsupport::account;
using testsupport::awaitTask;

namespace {
Json requestsTo(PeerProcess& peer, const QString& path) {
    Json out = Json::array();
    for (const Json& entry : peer.requests(QStringLiteral("main")))
        if (entry["path"] == path.toStdString()) out.push_back(entry);
    return out;
}
}  // namespace

class ConfigRepositoryPeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;
    std::unique_ptr<ConfigRepository> m_repo;

    void reload() { testsupport::reloadConfig(*m_repo); }

private Q_SLOTS:
    void init() {
        const QString folder = m_dir.path() + u'/' + QString::fromLatin1(QTest::currentTestFunction());
        m_peer = testsupport::startPeerClient(folder);
        QVERIFY(m_peer);
        testsupport::storeAccounts(*m_peer, Json::array({account("r", "root", "root"),
                                                         account("u", "operator", "admin", Json::array({"dashboard"}))}));
        testsupport::installLocalSettings(folder, nullptr, QStringLiteral("root"));
        m_repo = std::make_unique<ConfigRepository>();
        reload();
        QCOMPARE(m_repo->version(), std::optional(QStringLiteral("2")));
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
    }
    void cleanup() {
        m_repo.reset();
        m_peer.reset();
        destroyGlobalForTests(localSettingsStore);
    }

    void changeGoesOutWholeAndIsApplied() {
        Device second = m_repo->devices.list().first();
        second.deviceId = 2;
        second.address = 2;
        second.name = QStringLiteral("Boiler");
        const Device added = awaitTask(m_repo->addDevice(second));

        const Json sent = requestsTo(*m_peer, QStringLiteral("/config/device"));
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0]["sealOk"], Json(true));
        QCOMPARE(sent[0]["payload"].size(), size_t(2));
        QCOMPARE(sent[0]["payload"][1]["id"].get<QString>(), added.id);
        QCOMPARE(m_repo->version(), std::optional(QStringLiteral("3")));
        QCOMPARE(m_repo->devices.list().size(), 2);
        QCOMPARE(m_repo->devices.list()[1].name, QStringLiteral("Boiler"));
        QCOMPARE(m_peer->control("GET", QStringLiteral("/_control/config"))["data"]["device"].size(), size_t(2));
    }

    // The service hands out devices at addresses 1, 2, 2 on one connection: the client shows
    // the list as the service holds it and sends a device list only when it ends the conflict.
    void invalidDeviceListIsShownAndCanBeFixed() {
        const QList<Device> held = m_repo->devices.list();
        Json devices = Json::array();
        for (const int address : {1, 2, 2}) {
            Json d = held.first().toJson();
            d["id"] = QStringLiteral("dev-%1").arg(devices.size()).toStdString();
            d["deviceId"] = 10 + devices.size();
            d["address"] = address;
            devices.push_back(d);
        }
        m_peer->control("POST", QStringLiteral("/_control/config"), Json{{"changes", {{"device", devices}}}});
        reload();
        QCOMPARE(m_repo->version(), std::optional(QStringLiteral("3")));
        QCOMPARE(m_repo->devices.list().size(), 3);
        QVERIFY(m_repo->devices.invalidReason());
        try {
            awaitTask(m_repo->deleteDevice(QStringLiteral("dev-0")));  // keeps the two at address 2
            QFAIL("a list that keeps the conflict went out");
        } catch (DbErrorCode code) {
            QCOMPARE(code, DbErrorCode::conflict);
        }
        QCOMPARE(requestsTo(*m_peer, QStringLiteral("/config/device")).size(), size_t(0));

        // Deleting one of the two devices at address 2 ends the conflict and goes out.
        QVERIFY(awaitTask(m_repo->deleteDevice(QStringLiteral("dev-2"))));
        QCOMPARE(requestsTo(*m_peer, QStringLiteral("/config/device")).size(), size_t(1));
        QCOMPARE(m_peer->control("GET", QStringLiteral("/_control/config"))["data"]["device"].size(), size_t(2));
        QCOMPARE(m_repo->devices.list().size(), 2);
        QVERIFY(!m_repo->devices.invalidReason());
    }

    void onlyUserModelsAreSent() {
        DeviceModel mine = m_repo->models.list().first();
        QVERIFY(mine.isDefault);
        mine.isDefault = false;
        mine.name = QStringLiteral("Custom meter");
        awaitTask(m_repo->addModel(mine));

        const Json sent = requestsTo(*m_peer, QStringLiteral("/config/model"));
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0]["payload"].size(), size_t(1));
        QCOMPARE(sent[0]["payload"][0]["name"].get<QString>(), QStringLiteral("Custom meter"));
        // The shipped model comes back with the snapshot.
        QStringList held;
        for (const DeviceModel& m : m_repo->models.sortedModels()) held << m.name;
        QCOMPARE(held, (QStringList{"Custom meter", "Energy meter"}));
    }

    void withoutThePageKindsPermissionNothingIsSent() {
        awaitTask(localSettingsStore->saveLoginSession(QStringLiteral("operator"), QStringLiteral("pw")));  // dashboard, not alarm
        const auto alarmPage = std::make_shared<AlarmItemNode>(QString(), std::nullopt, QStringLiteral("Alarms"), true,
                                                               std::nullopt, AlarmContent{});
        try {
            awaitTask(m_repo->addNode(alarmPage));
            QFAIL("the change went through");
        } catch (DbErrorCode code) {
            QCOMPARE(code, DbErrorCode::notPrivileged);
        }
        QCOMPARE(m_peer->requests(QStringLiteral("main")).size(), size_t(0));

        // Its own page kind goes through.
        const auto dashboard = std::make_shared<FolderNode>(QString(), std::nullopt, QStringLiteral("Plant"),
                                                            FeatureType::dashboard);
        awaitTask(m_repo->addNode(dashboard));
        QCOMPARE(requestsTo(*m_peer, QStringLiteral("/config/dashboard")).size(), size_t(1));
        QCOMPARE(m_repo->nodesOf(FeatureType::dashboard).size(), 1);
    }

    void renamingOneselfMovesTheRememberedLogin() {
        Account root = *m_repo->currentAccount();
        root.username = QStringLiteral("chief");
        awaitTask(m_repo->updateAccount(root));
        QCOMPARE(localSettingsStore->sessionUsername(), std::optional(QStringLiteral("chief")));
        QCOMPARE(m_repo->currentAccount()->id, QStringLiteral("r"));
        QCOMPARE(requestsTo(*m_peer, QStringLiteral("/config/account"))[0]["payload"].size(), size_t(2));
    }

    // Two clients against one service. B still holds the snapshot both started from when it
    // adds a folder after A added one: B catches up with the service's version first, so the
    // list it sends keeps A's folder, and B shows both at once.
    void aSecondClientKeepsTheFirstClientsFolder() {
        ConfigRepository other;
        const ApiResult fetched = awaitTask(callMainService(std::make_unique<ConfigFetchRequest>()));
        other.applySnapshot(ConfigEnvelope::fromJson(replyObject(fetched)));
        int appliedInOther = 0;
        QObject::connect(other.events(), &ConfigRepositoryEvents::applied, [&] { ++appliedInOther; });

        const auto folder = [](const char* name) {
            return std::make_shared<FolderNode>(QString(), std::nullopt, QString::fromUtf8(name), FeatureType::dashboard);
        };
        const PageNodePtr first = awaitTask(m_repo->addNode(folder("Tòa A")));
        const PageNodePtr second = awaitTask(other.addNode(folder("大樓 B")));

        const Json stored = m_peer->control("GET", QStringLiteral("/_control/config"))["data"]["dashboard"];
        QCOMPARE(stored.size(), size_t(2));
        QCOMPARE(stored[0]["id"].get<QString>(), first->id);
        QCOMPARE(stored[1]["id"].get<QString>(), second->id);
        QStringList held;
        for (const PageNodePtr& node : other.nodesOf(FeatureType::dashboard)) held << node->name;
        QCOMPARE(held, (QStringList{QStringLiteral("Tòa A"), QStringLiteral("大樓 B")}));
        QCOMPARE(appliedInOther, 2);  // the service's snapshot, then the answer to B's change
        const Json requests = m_peer->requests(QStringLiteral("main"));
        QStringList paths;
        for (const Json& entry : requests) paths << entry["path"].get<QString>();
        QCOMPARE(paths, (QStringList{"/config", "/config/version", "/config/dashboard", "/config/version", "/config",
                                     "/config/dashboard"}));
    }

    // B edits a device that A changed meanwhile: the service's record is not overwritten, B
    // gets the conflict and shows A's record.
    void changingARecordChangedMeanwhileIsAConflict() {
        ConfigRepository other;
        const ApiResult fetched = awaitTask(callMainService(std::make_unique<ConfigFetchRequest>()));
        other.applySnapshot(ConfigEnvelope::fromJson(replyObject(fetched)));

        Device byA = m_repo->devices.list().first();
        byA.name = QStringLiteral("Renamed by A");
        awaitTask(m_repo->updateDevice(byA));
        Device byB = other.devices.list().first();
        byB.interval = 5;
        try {
            awaitTask(other.updateDevice(byB));
            QFAIL("B's stale copy overwrote A's change");
        } catch (DbErrorCode code) {
            QCOMPARE(code, DbErrorCode::conflict);
        }
        const Json stored = m_peer->control("GET", QStringLiteral("/_control/config"))["data"]["device"];
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored[0]["name"].get<QString>(), QStringLiteral("Renamed by A"));
        QCOMPARE(stored[0]["interval"].get<int>(), 60);
        QCOMPARE(other.devices.list().first().name, QStringLiteral("Renamed by A"));

        // Built on the record it now holds, B's change goes through.
        Device again = other.devices.list().first();
        again.interval = 5;
        awaitTask(other.updateDevice(again));
        QCOMPARE(m_peer->control("GET", QStringLiteral("/_control/config"))["data"]["device"][0]["interval"].get<int>(), 5);
    }

    // The service stored a change but its answer was lost (a time-out, a dropped connection):
    // the next change starts from what the service holds, so the lost answer's change stays.
    void aChangeWhoseAnswerWasLostIsNotErased() {
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", "/config/dashboard"}, {"status", 504}, {"afterHandling", true}});
        const auto folder = [](const char* name) {
            return std::make_shared<FolderNode>(QString(), std::nullopt, QString::fromUtf8(name), FeatureType::dashboard);
        };
        try {
            awaitTask(m_repo->addNode(folder("Lost answer")));
            QFAIL("the lost answer was taken for a success");
        } catch (const ApiError& error) {
            QCOMPARE(error.code, 504);
        }
        QCOMPARE(m_repo->nodesOf(FeatureType::dashboard).size(), 0);

        awaitTask(m_repo->addNode(folder("Next")));
        const Json config = m_peer->control("GET", QStringLiteral("/_control/config"));
        QStringList stored;
        for (const Json& node : config["data"]["dashboard"]) stored << node["name"].get<QString>();
        QCOMPARE(stored, (QStringList{"Lost answer", "Next"}));
        QCOMPARE(m_repo->nodesOf(FeatureType::dashboard).size(), 2);
    }

    // The service cannot say its version: the change is not sent on a list that may be stale.
    void aChangeWithoutTheServicesVersionIsNotSent() {
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", "/config/version"}, {"status", 500}, {"body", {{"message", "busy"}}}});
        try {
            awaitTask(m_repo->title.setTitle(QStringLiteral("Never sent")));
            QFAIL("the change went out without the service's version");
        } catch (const ApiError& error) {
            QCOMPARE(error.code, 500);
        }
        QCOMPARE(requestsTo(*m_peer, QStringLiteral("/config/setting")).size(), size_t(0));
    }

    // A peer with a state file (scripts/run) keeps what a user created across its restarts.
    void aPeerWithAStateFileKeepsTheInstallation() {
        const QString folder = m_peer->dataFolder();
        const QStringList keep{QStringLiteral("--state-file"), folder + QStringLiteral("/installation.json")};
        m_peer.reset();  // the peer of init() stops before this one starts in its folder
        m_peer = testsupport::startPeerClient(folder, keep);
        QVERIFY(m_peer);
        testsupport::storeAccounts(*m_peer, Json::array({account("r", "root", "root")}));
        m_repo = std::make_unique<ConfigRepository>();
        reload();
        const QString version = *m_repo->version();
        awaitTask(m_repo->addNode(std::make_shared<FolderNode>(QString(), std::nullopt, QStringLiteral("Kept"),
                                                               FeatureType::dashboard)));

        m_peer.reset();  // stops the first, then another starts
        m_peer = testsupport::startPeerClient(folder, keep);
        QVERIFY(m_peer);
        m_repo = std::make_unique<ConfigRepository>();
        reload();
        QCOMPARE(m_repo->version(), std::optional(QString::number(version.toInt() + 1)));
        QCOMPARE(m_repo->nodesOf(FeatureType::dashboard).size(), 1);
        QCOMPARE(m_repo->nodesOf(FeatureType::dashboard).first()->name, QStringLiteral("Kept"));
    }

    void titleChangeIsApplied() {
        awaitTask(m_repo->title.setTitle(QStringLiteral("Nhà máy 電表")));
        QCOMPARE(m_repo->appTitle(), std::optional(QStringLiteral("Nhà máy 電表")));
        QCOMPARE(requestsTo(*m_peer, QStringLiteral("/config/setting"))[0]["payload"],
                 (Json{{"title", "Nhà máy 電表"}}));
    }
};

KORVANA_TEST(ConfigRepositoryPeerTest)
#include "ConfigRepositoryPeerTest.moc"
