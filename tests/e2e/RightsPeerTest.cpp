// Rights and sessions against the peer, with two workstations on one service. A, logged in as
// root, changes the accounts; B, logged in as the admin adm1, finds a change whose right A took
// away refused with nothing sent, and leaves for the login page at its next fetch of any kind
// once A deleted adm1; rights A changes show on B at once. The remembered login proves itself
// (an entry written with the sealing code alone, or one of a changed password, shows the login
// page), an older configuration replayed is not applied, and the log keeps no request signature.

#include "core/app/AppGlobals.h"
#include "core/app/Crypto.h"
#include "core/app/GlobalReset.h"
#include "core/app/KeyValueStore.h"
#include "core/model/Failure.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/service/ApiClient.h"
#include "core/service/BackendOperations.h"
#include "core/service/RequestKinds.h"
#include "core/service/ServicePollers.h"
#include "core/startup/AppStartup.h"
#include "core/startup/MainServiceConfig.h"
#include "settings/AccountsPage.h"
#include "settings/DevicesPage.h"
#include "settings/SettingsChanges.h"
#include "shell/AppWindowBar.h"
#include "shell/AppWiring.h"
#include "shell/MainShell.h"
#include "shell/RootApp.h"
#include "tests/core/app/LogCapture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/LogFolder.h"
#include "tests/support/PeerClient.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFloat16>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using testsupport::account;
using testsupport::awaitTask;

namespace {
// The login of a workstation that is not the application under test.
class AccountLogin : public LoginMemory {
public:
    AccountLogin(QString username, QString password) : m_username(std::move(username)), m_password(std::move(password)) {}
    std::optional<QString> rememberedUsername() const override { return m_username; }
    bool proves(const Account& account) const override {
        return account.username == m_username && account.password == m_password;
    }
    QCoro::Task<void> remember(Account account) override {
        m_username = account.username;
        m_password = account.password;
        co_return;
    }

private:
    QString m_username;
    QString m_password;
};

Json allRights() { return Json::array({"account", "device", "dashboard"}); }

Json rightsWithout(const QString& right) {
    Json rights = Json::array();
    for (const Json& r : allRights())
        if (r.get<QString>() != right) rights.push_back(r);
    return rights;
}

QString sealedSession(const QString& json) { return sealStoredText(json); }
}  // namespace

class RightsPeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;
    QString m_previousFolder;
    std::unique_ptr<PeerProcess> m_peer;
    std::unique_ptr<RootApp> m_root;

    // Workstation A: its own repository on the same service, logged in as root.
    std::unique_ptr<ConfigRepository> workstationA() {
        auto repo = std::make_unique<ConfigRepository>(std::make_shared<MainServiceConfigTransport>(), &decodeWithMainSession,
                                                       std::make_shared<AccountLogin>(QStringLiteral("root"), QStringLiteral("pw")));
        testsupport::reloadConfig(*repo);
        return repo;
    }
    void setRightsOfAdm1(ConfigRepository& a, const Json& rights) {
        Account adm1 = *a.accounts.findByUsername(QStringLiteral("adm1"));
        QList<SettingPermission> sections;
        for (const Json& r : rights) sections << *enumFromName<SettingPermission>(r.get<QString>());
        adm1.settingPermissions = sections;
        awaitTask(a.updateAccount(adm1));
    }
    Json stored(const char* key) { return m_peer->control("GET", QStringLiteral("/_control/config"))["data"][key]; }
    QStringList requestedPaths() {
        QStringList paths;
        for (const Json& entry : m_peer->requests(QStringLiteral("main"))) paths << entry["path"].get<QString>();
        return paths;
    }

    // B as the application runs: started in the peer's data folder with the preferences entry
    // "session" as given (none: nothing remembered).
    void startApp(const std::optional<QString>& session) {
        m_root.reset();
        resetAppGlobalsForTests();
        if (session) QVERIFY(sharedKeyValueStore().writeText(QStringLiteral("session"), *session));
        else sharedKeyValueStore().remove(QStringLiteral("session"));
        appDefaults.set(new AppDefaults);
        QVERIFY(QDir::setCurrent(m_folder));
        m_root = std::make_unique<RootApp>(applicationRootSetup());
        m_root->resize(1600, 900);
        m_root->show();
        QTRY_VERIFY_WITH_TIMEOUT(m_root->ready(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(page() != std::optional<GatePage>(GatePage::Welcome), 10000);
    }
    std::optional<GatePage> page() const { return m_root->gateView()->currentPage(); }
    MainShell* shell() const { return qobject_cast<MainShell*>(m_root->gateView()->currentPageWidget()); }
    // The session entry as the login page writes it.
    static QString honestSession(const QString& username, const QString& password) {
        return StoredSession::encode(LoginSession{username, loginProof(username, password)});
    }
    QString appLog() const { return testsupport::logFolderText(m_folder + QStringLiteral("/logs")); }

private Q_SLOTS:
    void initTestCase() { m_previousFolder = QDir::currentPath(); }

    void init() {
        m_folder = testsupport::testFolderBelow(m_dir.path());
        m_peer = testsupport::startPeerClient(m_folder);
        QVERIFY(m_peer);
        testsupport::storeAccounts(*m_peer, Json::array({account("r", "root", "root"), account("a", "adm1", "admin", allRights()),
                                                         account("u", "plainu", "user")}));
    }
    void cleanup() {
        m_root.reset();
        resetAppGlobalsForTests();
        sharedKeyValueStore().remove(QStringLiteral("session"));
        QDir::setCurrent(m_previousFolder);
        destroyGlobalForTests(configRepository);
        destroyGlobalForTests(localSettingsStore);
        m_peer.reset();
    }

    // A takes a right from adm1; B, which read the configuration before, tries a change that
    // needs it: refused with the right's failure, nothing sent, the right shown gone at once.
    void removedRightRefusesTheChange_data() {
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("deleting");
        QTest::newRow("delete an account") << "account" << true;
        QTest::newRow("update an account") << "account" << false;
        QTest::newRow("delete a device") << "device" << true;
        QTest::newRow("update a device") << "device" << false;
    }
    void removedRightRefusesTheChange() {
        QFETCH(QString, right);
        QFETCH(bool, deleting);
        const SettingPermission section = *enumFromName<SettingPermission>(right);
        testsupport::installLocalSettings(m_folder, nullptr, QStringLiteral("adm1"));
        testsupport::installConfigRepository();
        QVERIFY(configRepository->hasPermission(section));
        const Account plainu = *configRepository->accounts.findByUsername(QStringLiteral("plainu"));
        const Device device = configRepository->devices.list().first();
        const Json accountsBefore = stored("account");
        const Json devicesBefore = stored("device");

        auto a = workstationA();
        setRightsOfAdm1(*a, rightsWithout(right));
        QVERIFY(configRepository->hasPermission(section));  // B has not fetched since
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));

        LogCapture log;
        std::exception_ptr failure;
        try {
            if (right == u"account" && deleting) {
                awaitTask(deleteAccount(plainu.id));
            } else if (right == u"account") {
                Account changed = plainu;
                changed.password = QStringLiteral("taken");
                awaitTask(updateAccount(changed));
            } else if (deleting) {
                awaitTask(deleteDevice(device.id));
            } else {
                Device changed = device;
                changed.name = QStringLiteral("Renamed feeder");
                awaitTask(updateDevice(changed));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        QVERIFY(failure);
        const QString prefix = QStringLiteral("%1%2Error: ").arg(deleting ? "Delete" : "Update", right == u"account" ? "Account" : "Device");
        QVERIFY2(log.text().contains(prefix + QStringLiteral("DbErrorCode.notPrivileged")), qPrintable(log.text()));
        if (deleting) QVERIFY(isDbError(failure, DbErrorCode::notPrivileged));  // passed on as it is
        // The version check and the fetch of the changed configuration, and no change sent.
        const QStringList paths = requestedPaths();
        QVERIFY2(paths.contains(QStringLiteral("/config/version")) && paths.contains(QStringLiteral("/config")),
                 qPrintable(paths.join(u' ')));
        QVERIFY2(!paths.contains(QStringLiteral("/config/account")) && !paths.contains(QStringLiteral("/config/device")),
                 qPrintable(paths.join(u' ')));
        QCOMPARE(stored("device"), devicesBefore);
        QCOMPARE(stored("account").size(), accountsBefore.size());
        QCOMPARE(stored("account")[2], accountsBefore[2]);
        QVERIFY(!configRepository->hasPermission(section));
    }

    // adm1 works in the main shell on B; A deletes adm1. Whatever fetch B makes next brings the
    // configuration to the gate, which sends B to the login page and forgets the login.
    void deletedAccountLeavesAtTheNextFetch_data() {
        QTest::addColumn<QString>("fetch");
        QTest::newRow("the poller's version check") << "poller";
        QTest::newRow("an editor's refresh") << "editor";
        QTest::newRow("the version check before a change") << "change";
    }
    void deletedAccountLeavesAtTheNextFetch() {
        QFETCH(QString, fetch);
        startApp(honestSession(QStringLiteral("adm1"), QStringLiteral("pw")));
        QCOMPARE(page(), std::optional<GatePage>(GatePage::MainShell));

        auto a = workstationA();
        awaitTask(a->deleteAccount(a->accounts.findByUsername(QStringLiteral("adm1"))->id));
        QTest::qWait(50);
        QCOMPARE(page(), std::optional<GatePage>(GatePage::MainShell));  // B has not fetched yet

        if (fetch == u"poller") {
            awaitTask(checkMainServiceVersion());
        } else if (fetch == u"editor") {
            awaitTask(catchUpBeforeEditing());
        } else {
            Device changed = configRepository->devices.list().first();
            changed.name = QStringLiteral("Renamed feeder");
            bool refused = false;
            try {
                awaitTask(updateDevice(changed));
            } catch (...) {
                refused = true;
            }
            QVERIFY(refused);
            QCOMPARE(stored("device")[0]["name"], Json(configRepository->devices.list().first().name));
        }
        QTRY_COMPARE_WITH_TIMEOUT(page(), std::optional<GatePage>(GatePage::Login), 5000);
        QCOMPARE(localSettingsStore->sessionUsername(), std::nullopt);
        QVERIFY2(appLog().contains(QStringLiteral("Remembered login of adm1 refused (no account has that name): the login "
                                                  "page is shown")),
                 qPrintable(appLog().right(2000)));
    }

    // Rights A changes show on B at once, by whatever fetch brings them: the Configuration
    // switch goes with the last page right and comes back with it; the settings close when no
    // settings right is left.
    void changedRightsShowAtOnce() {
        startApp(honestSession(QStringLiteral("adm1"), QStringLiteral("pw")));
        MainShell* main = shell();
        QVERIFY(main);
        QCOMPARE(main->windowBar()->switchValue(), std::optional<bool>(false));
        main->windowBar()->configurationSwitch()->click();
        QVERIFY(main->configurationMode());

        auto a = workstationA();
        setRightsOfAdm1(*a, Json::array({"account", "device"}));
        awaitTask(catchUpBeforeEditing());
        QTRY_COMPARE(main->windowBar()->switchValue(), std::nullopt);
        QVERIFY(!main->configurationMode());
        QVERIFY(!main->windowBar()->configurationSwitch()->isVisible());

        main->openSettings();
        QVERIFY(!main->showingPages());
        setRightsOfAdm1(*a, Json::array({"dashboard"}));
        awaitTask(checkMainServiceVersion());
        QTRY_VERIFY(main->showingPages());
        QCOMPARE(main->windowBar()->switchValue(), std::optional<bool>(false));
        QCOMPARE(page(), std::optional<GatePage>(GatePage::MainShell));
    }

    // The remembered login opens the main shell only when it proves itself against the account
    // as the service gives it; anything else shows the login page, forgets the entry and logs it.
    void rememberedLoginMustProveItself_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("name");          // the remembered user name
        QTest::addColumn<QString>("rootPassword");  // root's password on the service at start
        QTest::addColumn<bool>("admitted");
        QTest::addColumn<QString>("reason");
        QTest::newRow("as the login page wrote it") << honestSession(QStringLiteral("root"), QStringLiteral("pw")) << "root" << "pw"
                                                    << true << QString();
        QTest::newRow("written with the sealing code alone") << sealedSession(QStringLiteral(R"({"username":"root"})"))
                                                             << "root" << "pw" << false
                                                             << "it does not match the account's current password";
        QTest::newRow("a proof made with a guessed password")
            << sealedSession(QStringLiteral(R"({"username":"root","proof":"%1"})").arg(loginProof(QStringLiteral("root"), QStringLiteral("guess"))))
            << "root" << "pw" << false << "it does not match the account's current password";
        QTest::newRow("plainu's own proof under root's name")
            << sealedSession(QStringLiteral(R"({"username":"root","proof":"%1"})").arg(loginProof(QStringLiteral("plainu"), QStringLiteral("pw"))))
            << "root" << "pw" << false << "it does not match the account's current password";
        QTest::newRow("the password changed since") << honestSession(QStringLiteral("root"), QStringLiteral("pw")) << "root" << "changed"
                                                    << false << "it does not match the account's current password";
        QTest::newRow("an account that does not exist") << honestSession(QStringLiteral("ghost"), QStringLiteral("pw")) << "ghost" << "pw"
                                                        << false << "no account has that name";
    }
    void rememberedLoginMustProveItself() {
        QFETCH(QString, session);
        QFETCH(QString, name);
        QFETCH(QString, rootPassword);
        QFETCH(bool, admitted);
        QFETCH(QString, reason);
        Json root = account("r", "root", "root");
        root["password"] = rootPassword.toStdString();
        testsupport::storeAccounts(*m_peer, Json::array({root, account("u", "plainu", "user")}));
        startApp(session);
        QCOMPARE(page(), std::optional<GatePage>(admitted ? GatePage::MainShell : GatePage::Login));
        QCOMPARE(configRepository->currentAccount().has_value(), admitted);
        QCOMPARE(localSettingsStore->sessionUsername().has_value(), admitted);
        if (!admitted) {
            QVERIFY2(appLog().contains(QStringLiteral("Remembered login of %1 refused (%2)").arg(name, reason)),
                     qPrintable(appLog().right(2000)));
        }
    }

    // A configuration reply of an older version, replayed (twice), is not applied: the accounts
    // and devices stay as the newer one gave them, and the log says so once.
    void olderSnapshotIsNeverApplied() {
        testsupport::installLocalSettings(m_folder, nullptr, QStringLiteral("root"));
        testsupport::installConfigRepository();
        const QString olderVersion = *configRepository->version();
        const Json older = replyObject(awaitTask(callMainService(std::make_unique<ConfigFetchRequest>())));

        auto a = workstationA();
        awaitTask(a->deleteAccount(a->accounts.findByUsername(QStringLiteral("plainu"))->id));
        awaitTask(reloadMainConfig());
        const QString newer = *configRepository->version();
        QVERIFY(newer != olderVersion);
        QVERIFY(!configRepository->accounts.findByUsername(QStringLiteral("plainu")));

        LogCapture log;
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"path", "/config"}, {"status", 200}, {"body", older}, {"count", 2}});
        for (int i = 0; i < 2; ++i) {
            bool failed = false;
            try {
                awaitTask(reloadMainConfig());
            } catch (...) {
                failed = true;  // the reload did not happen
            }
            QVERIFY(failed);
        }
        QCOMPARE(configRepository->version(), std::optional<QString>(newer));
        QVERIFY(!configRepository->accounts.findByUsername(QStringLiteral("plainu")));
        const QString line = QStringLiteral("Configuration version %1 is older than the applied version %2: not applied")
                                 .arg(olderVersion, newer);
        QCOMPARE(log.text().count(line), 1);
    }

    // The requests of a running client reach the log with their paths and query keys, never with
    // a value that would let them be sent again.
    void requestLinesKeepNoSignature() {
        startApp(honestSession(QStringLiteral("root"), QStringLiteral("pw")));
        awaitTask(checkMainServiceVersion());
        const QString text = appLog();
        static const QRegularExpression request(QStringLiteral("Request: [^\\n]*"));
        int signedLines = 0;
        for (auto it = request.globalMatch(text); it.hasNext();) {
            const QString line = it.next().captured();
            if (!line.contains(QStringLiteral("signature=")) && !line.contains(QStringLiteral("timestamp="))) continue;
            ++signedLines;
            QVERIFY2(line.contains(QStringLiteral("timestamp=(hidden)")) && line.contains(QStringLiteral("signature=(hidden)")),
                     qPrintable(line));
        }
        QVERIFY(signedLines > 0);
        QVERIFY(text.contains(QStringLiteral("/api/app/config/version?version=")));
        static const QRegularExpression anySignature(QStringLiteral("[0-9a-f]{128}"));
        QVERIFY(!anySignature.match(text).hasMatch());
    }
};

KORVANA_TEST(RightsPeerTest)
#include "RightsPeerTest.moc"
