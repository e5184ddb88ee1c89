#pragma once
// The remote-access and remote-user pages against the peer of the gateway: the peer runs in a
// temporary folder, the client's session files and configuration point at it, the configuration
// repository (with the login accounts) is the shell fixture's, and the remote configuration
// store is filled from the peer, as the gateway refresh does.

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/Log.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/BackendOperations.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/Toast.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/LogFolder.h"
#include "tests/support/PeerClient.h"

#include <QApplication>
#include <QFloat16>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace testsupport {

// Accounts: "root" (every section), "gatekeeper" (an admin with the user section), "clerk" (an
// admin without it).
inline Json remoteAccessAccounts() {
    using F = ShellFixture;
    return Json{{"account", Json::array({F::account("root", "secret", "root"),
                                         F::account("gatekeeper", "secret", "admin", Json::array({"user"})),
                                         F::account("clerk", "secret", "admin", Json::array({"device", "account"}))})}};
}

// The accounts above with a meter model, two devices ("dev-a" and "dev-b", both with parameters)
// and a dashboard tree (folder "f1" holding "p2", and "p1" at the root).
inline Json remotePlant() {
    Json config = remoteAccessAccounts();
    const Json reg = {{"param", "kWh"}, {"unit", "kWh"}, {"multiplier", nullptr}, {"address", "1"}, {"length", 2},
                      {"type", "holding"}, {"bufferType", "floatBE"}, {"swap", nullptr}, {"min", nullptr}, {"max", nullptr}};
    config["model"] = Json::array({Json{{"id", "m1"}, {"isDefault", false}, {"protocol", "modbusTCP"}, {"name", "Meter"},
                                        {"vendor", "V"}, {"type", "electricityMeter"}, {"isSwap", nullptr},
                                        {"listRegisters", Json::array({reg})}, {"timeout", nullptr},
                                        {"delayScanInterval", nullptr}, {"icon", nullptr}}});
    auto device = [](const char* id, int deviceId, const char* name) {
        return Json{{"id", id}, {"deviceId", deviceId}, {"name", name}, {"address", deviceId}, {"modelId", "m1"},
                    {"connectionType", "tcp"}, {"tcp", {{"ip", "10.0.0.5"}, {"port", 502}}}, {"serial", nullptr},
                    {"interval", 60}, {"params", Json::array({"kWh"})}, {"isSwap", nullptr}, {"icon", nullptr},
                    {"timeout", nullptr}, {"delayScanInterval", nullptr}};
    };
    config["device"] = Json::array({device("dev-a", 1, "Main feeder"), device("dev-b", 2, "Pump house")});
    auto node = [](const char* id, const char* parent, const char* name, bool folder) {
        Json n{{"id", id}, {"parentId", parent ? Json(parent) : Json(nullptr)}, {"name", name}, {"type", "dashboard"},
               {"editable", true}, {"icon", nullptr}};
        if (!folder) n["content"] = Json{{"boards", Json::array()}};
        return n;
    };
    config["dashboard"] = Json::array({node("f1", nullptr, "Building A", true), node("p1", nullptr, "Overview", false),
                                       node("p2", "f1", "Floor 1", false)});
    return config;
}

struct RemoteFixture {
    QTemporaryDir dir;
    QTemporaryDir logs;
    std::unique_ptr<PeerProcess> peer;
    std::unique_ptr<ShellFixture> shell;

    explicit RemoteFixture(Json mainConfig = remoteAccessAccounts()) {
        peer = startPeerClient(dir.path());
        if (!peer) throw std::runtime_error("the peer did not start");
        shell = std::make_unique<ShellFixture>(std::move(mainConfig));
        initLogger(logs.path());
        destroyGlobalForTests(remoteConfigStore);
        remoteConfigStore.set(new RemoteConfigStore);
    }
    ~RemoteFixture() {
        resetLoggerForTests();
        peer.reset();
    }
    RemoteFixture(const RemoteFixture&) = delete;
    RemoteFixture& operator=(const RemoteFixture&) = delete;

    void login(const QString& name) { shell->login(name); }
    // Replaces parts of the gateway's remote configuration, then reads it as the refresh does.
    void changeRemote(const Json& changes) {
        peer->control("POST", QStringLiteral("/_control/remote"), Json{{"changes", changes}});
        loadRemote();
    }
    void loadRemote() { awaitTask(fetchAndApplyRemoteConfig()); }
    Json remote() { return peer->control("GET", QStringLiteral("/_control/remote"))["data"]; }
    // The gateway requests on a path, oldest first.
    Json requestsTo(const QString& path) {
        Json out = Json::array();
        for (const Json& entry : peer->requests(QStringLiteral("gateway")))
            if (entry["path"] == path.toStdString()) out.push_back(entry);
        return out;
    }
    void fault(const QString& path, int status, int count = 1) {
        peer->control("POST", QStringLiteral("/_control/faults"),
                      Json{{"service", "gateway"}, {"path", path.toStdString()}, {"status", status}, {"count", count}});
    }
    QString log() const { return logFolderText(logs.path()); }
};

inline QStringList toastTitles(const QWidget* window) {
    QStringList out;
    for (ToastBar* toast : visibleToasts(window)) out << toast->title();
    return out;
}

}  // namespace testsupport
