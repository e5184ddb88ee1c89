// The settings page against the peer of both services, as root and as admins holding a few
// sections: the tabs, items and actions each account finds; accounts added, changed and deleted
// with the role choices each may give (the service receives the whole list, sealed); the
// application title changed (the window bar shows it at once); a sound imported, a volume
// changed and a test sound played through a recording audio player.

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/Log.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "settings/AccountCard.h"
#include "settings/AccountsPage.h"
#include "settings/InformationPage.h"
#include "settings/NotificationSettingsPage.h"
#include "shell/AccessRules.h"
#include "shell/AppWindowBar.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/Toast.h"
#include "tests/alarms/RecordingAudio.h"
#include "tests/settings/SettingsDriver.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ClientSetup.h"
#include "tests/support/LogFolder.h"
#include "tests/support/PeerClient.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QFloat16>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace settingsdriver;
using testsupport::answerDialog;
using testsupport::awaitTask;
using testsupport::openDialogs;

// Runs a checking helper and ends the test when the helper failed.
#define CHECKED(call)                                  \
    do {                                               \
        call;                                          \
        if (QTest::currentTestFailed()) return;        \
    } while (false)

namespace {
Json account(const char* username, const char* password, const char* role, Json permissions = nullptr) {
    return Json{{"id", std::string("acc-") + username}, {"username", username}, {"password", password},
                {"role", role}, {"settingPermissions", std::move(permissions)}};
}

// The installation's accounts: one root, three admins with a few sections each, two users.
Json installedAccounts() {
    return Json::array({account("root", "rootpass", "root"),
                        account("keeper", "keeperpass", "admin", Json::array({"account", "information", "alarm"})),
                        account("fixer", "fixerpass", "admin", Json::array({"device", "backup"})),
                        account("ringer", "ringerpass", "admin", Json::array({"alarm"})),
                        account("viewer1", "viewerpass", "user"), account("viewer2", "viewerpass", "user")});
}
}  // namespace

class SettingsPeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<PeerProcess> m_peer;
    std::unique_ptr<QWidget> m_window;
    QPointer<AppWindowBar> m_bar;
    QPointer<SettingsPage> m_page;

    Json peerConfig() { return m_peer->control("GET", QStringLiteral("/_control/config"))["data"]; }
    Json peerAccount(const char* username) {
        const Json accounts = peerConfig()["account"];
        for (const Json& a : accounts)
            if (a["username"] == username) return a;
        return nullptr;
    }
    QStringList peerUsernames() {
        const Json accounts = peerConfig()["account"];
        QStringList out;
        for (const Json& a : accounts) out << a["username"].get<QString>();
        return out;
    }
    // The requests of the main service to the path, in the order received.
    QList<Json> requestsTo(const char* path) {
        const Json requests = m_peer->requests(QStringLiteral("main"));
        QList<Json> out;
        for (const Json& entry : requests)
            if (entry["path"] == path) out << entry;
        return out;
    }
    void clearRequests() { m_peer->control("DELETE", QStringLiteral("/_control/requests")); }

    // Logs the account in and shows the window bar over the settings page, as the shell does.
    void openAs(const QString& username) {
        // As the login page does: with the account's password as the service holds it.
        const Json stored = peerAccount(username.toUtf8().constData());
        awaitTask(localSettingsStore->saveLoginSession(
            username, stored.is_object() ? stored["password"].get<QString>() : QString()));
        m_window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(m_window.get());
        column->setContentsMargins(0, 0, 0, 0);
        m_bar = new AppWindowBar({}, m_window.get());
        m_page = new SettingsPage([] {}, m_window.get());
        column->addWidget(m_bar);
        column->addWidget(m_page, 1);
        m_window->resize(1280, 760);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Opens the tab, then the item, and answers the page the item shows.
    template <typename Page>
    Page* openItem(const QString& tab, const QString& item) {
        for (QAbstractButton* button : tabButtons(m_page))
            if (tabLabel(button) == tab) QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        SettingsPane* pane = shownPane(m_page);
        if (!pane) return nullptr;
        AppButton* button = itemButton(pane, item);
        if (!button) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        return qobject_cast<Page*>(pane->currentPage());
    }

    QStringList toasts() const {
        QStringList out;
        for (ToastBar* toast : visibleToasts(m_window.get())) out << toast->title();
        return out;
    }
    void clearToasts() {
        for (ToastBar* toast : visibleToasts(m_window.get())) delete toast;
    }

    static QStringList cardNames(AccountsPage* page) {
        QCoreApplication::processEvents();
        QList<AccountCard*> cards;
        for (AccountCard* card : page->findChildren<AccountCard*>())
            if (card->isVisible()) cards << card;
        std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        QStringList out;
        for (AccountCard* card : cards) out << card->account().username;
        return out;
    }
    static AccountCard* card(AccountsPage* page, const QString& username) {
        for (AccountCard* c : page->findChildren<AccountCard*>())
            if (c->isVisible() && c->account().username == username) return c;
        return nullptr;
    }
    static ContentDialog* openAdd(AccountsPage* page) {
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("addAccount")), Qt::LeftButton);
        return editor();
    }
    static ContentDialog* openEdit(AccountsPage* page, const QString& username) {
        AccountCard* c = card(page, username);
        if (!c) return nullptr;
        QTest::mouseClick(static_cast<QAbstractButton*>(c->editButton()), Qt::LeftButton);
        return editor();
    }

    // Saves the editor and waits for the toast; the peer must then hold a new list, received
    // sealed, equal to what it stores.
    void saveAndCheckSent(ContentDialog* dialog, int sentBefore) {
        save(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{"Successfully"}, 5000);
        clearToasts();
        CHECKED(checkSent(sentBefore));
    }
    void checkSent(int sentBefore) {
        const QList<Json> sent = requestsTo("/config/account");
        QCOMPARE(sent.size(), sentBefore + 1);
        QVERIFY(sent.last()["sealOk"] == true);
        QCOMPARE(sent.last()["status"].get<int>(), 200);
        QVERIFY(sent.last()["payload"] == peerConfig()["account"]);
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void init() {
        m_folder = testsupport::testFolderBelow(m_dir.path());
        QVERIFY(QDir().mkpath(m_folder));
        m_peer = std::make_unique<PeerProcess>(m_folder);
        QVERIFY(m_peer->start());
        m_peer->writeClientConfig(m_folder);
        testsupport::installClientFor(m_folder);
        initLogger(m_folder + QStringLiteral("/logs"));
        m_peer->control("POST", QStringLiteral("/_control/config"), Json{{"changes", {{"account", installedAccounts()}}}});

        testsupport::loadStoresFromPeer(m_folder);
        clearRequests();
    }

    void cleanup() {
        m_window.reset();
        m_peer.reset();
        resetLoggerForTests();
        destroyGlobalForTests(localSettingsStore);
        fileDialogs().openFile = {};
    }

    // Each account against each tab, page and action; the shell offers the page only to those
    // who see a tab holding more than the alarm sounds.
    void tabsEachAccountSees_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QStringList>("seen");
        const QString other = QStringLiteral("Other: ");
        QTest::newRow("root") << "root" << true
                              << QStringList{"Device & model: Device=page, Model=page", "Gateway & user: Gateway=page, User=page",
                                             other + "Information=page, Account=page, Notification=page, Backup=action, Restore=action"};
        QTest::newRow("admin with account, information and alarm")
            << "keeper" << true << QStringList{other + "Information=page, Account=page, Notification=page"};
        QTest::newRow("admin with device and backup")
            << "fixer" << true
            << QStringList{"Device & model: Device=page, Model=denied",
                           other + "Information=denied, Account=denied, Notification=denied, Backup=action, Restore=action"};
        QTest::newRow("admin with alarm only") << "ringer" << false
                                               << QStringList{other + "Information=denied, Account=denied, Notification=page"};
        QTest::newRow("user") << "viewer1" << false << QStringList{"no permission"};
    }
    void tabsEachAccountSees() {
        QFETCH(QString, login);
        QFETCH(bool, offered);
        QFETCH(QStringList, seen);
        openAs(login);
        QCOMPARE(canOpenSettings(*configRepository), offered);
        RecordedActions actions;
        QCOMPARE(walkThrough(m_page, actions), seen);
        QCOMPARE(actions.runs, seen.join(u'|').contains(u"Backup=action") ? (QStringList{"backup", "restore"}) : QStringList{});
    }

    // Root: itself, the admins, the users; adds an admin with two sections, turns an admin into
    // a user, deletes a user. Each change reaches the peer as the whole list, sealed.
    void rootManagesAccounts() {
        openAs(QStringLiteral("root"));
        auto* page = openItem<AccountsPage>(QStringLiteral("Other"), QStringLiteral("Account"));
        QVERIFY(page);
        QCOMPARE(cardNames(page), (QStringList{"root", "keeper", "fixer", "ringer", "viewer1", "viewer2"}));

        ContentDialog* dialog = openAdd(page);
        QCOMPARE(dialog->title(), QStringLiteral("Add Account"));
        QCOMPARE(offeredRoles(dialog), (QStringList{"Admin", "User"}));
        fill(dialog, QStringLiteral("operator"), QStringLiteral("op-secret"), QStringLiteral("op-secret"));
        CHECKED(chooseRole(dialog, QStringLiteral("Admin")));
        CHECKED(choosePermissions(dialog, {"Device", "Backup"}));
        CHECKED(saveAndCheckSent(dialog, 0));
        const Json added = peerAccount("operator");
        QVERIFY(added.is_object());
        QVERIFY(added["role"] == "admin");
        QVERIFY(added["settingPermissions"] == Json::array({"device", "backup"}));
        QVERIFY(added["password"] == "op-secret");
        QVERIFY(!added["id"].get<std::string>().empty());
        QCOMPARE(peerUsernames().size(), 7);
        QTRY_VERIFY_WITH_TIMEOUT(cardNames(page).contains(QStringLiteral("operator")), 3000);

        // An admin made a user: no section list, the password kept.
        dialog = openEdit(page, QStringLiteral("keeper"));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Update Account"));
        QCOMPARE(shownFields(dialog), (QStringList{"usernameField", "passwordField", "confirmPasswordField", "roleField", "permissionField"}));
        CHECKED(chooseRole(dialog, QStringLiteral("User")));
        QVERIFY(!field(dialog, "permissionField"));
        CHECKED(saveAndCheckSent(dialog, 1));
        QVERIFY(peerAccount("keeper")["role"] == "user");
        QVERIFY(peerAccount("keeper")["settingPermissions"].is_null());
        QVERIFY(peerAccount("keeper")["password"] == "keeperpass");
        QVERIFY(peerAccount("keeper")["id"] == "acc-keeper");

        // Delete asks first.
        QTest::mouseClick(static_cast<QAbstractButton*>(card(page, QStringLiteral("viewer2"))->deleteButton()), Qt::LeftButton);
        answerDialog(QStringLiteral("Delete"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{"Successfully"}, 5000);
        CHECKED(checkSent(2));
        QCOMPARE(peerUsernames(), (QStringList{"root", "keeper", "fixer", "ringer", "viewer1", "operator"}));
        QTRY_VERIFY_WITH_TIMEOUT(!cardNames(page).contains(QStringLiteral("viewer2")), 3000);

        // No password reached the log.
        const QString log = testsupport::logFolderText(m_folder + QStringLiteral("/logs"));
        for (const char* secret : {"op-secret", "keeperpass", "viewerpass", "rootpass"}) QVERIFY2(!log.contains(QLatin1String(secret)), secret);
    }

    // An admin with the account section: itself and the users only; it may give the user role
    // only; it adds a user, changes a user's password, deletes a user, and renames itself
    // without losing its own sections.
    void adminManagesUsers() {
        openAs(QStringLiteral("keeper"));
        auto* page = openItem<AccountsPage>(QStringLiteral("Other"), QStringLiteral("Account"));
        QVERIFY(page);
        QCOMPARE(cardNames(page), (QStringList{"keeper", "viewer1", "viewer2"}));
        QVERIFY(!card(page, QStringLiteral("keeper"))->deleteButton());

        ContentDialog* dialog = openAdd(page);
        QCOMPARE(offeredRoles(dialog), QStringList{"User"});
        fill(dialog, QStringLiteral("guest"), QStringLiteral("guestpass"), QStringLiteral("guestpass"));
        CHECKED(chooseRole(dialog, QStringLiteral("User")));
        QVERIFY(!field(dialog, "permissionField"));
        CHECKED(saveAndCheckSent(dialog, 0));
        QVERIFY(peerAccount("guest")["role"] == "user");
        QVERIFY(peerAccount("guest")["settingPermissions"].is_null());

        dialog = openEdit(page, QStringLiteral("viewer1"));
        QVERIFY(dialog);
        QCOMPARE(offeredRoles(dialog), QStringList{"User"});
        typeInto(field<PasswordField>(dialog, "passwordField")->lineEdit(), QStringLiteral("fresh-pw"));
        typeInto(field<PasswordField>(dialog, "confirmPasswordField")->lineEdit(), QStringLiteral("fresh-pw"));
        CHECKED(saveAndCheckSent(dialog, 1));
        QVERIFY(peerAccount("viewer1")["password"] == "fresh-pw");

        QTest::mouseClick(static_cast<QAbstractButton*>(card(page, QStringLiteral("viewer2"))->deleteButton()), Qt::LeftButton);
        answerDialog(QStringLiteral("Delete"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{"Successfully"}, 5000);
        clearToasts();
        CHECKED(checkSent(2));

        dialog = openEdit(page, QStringLiteral("keeper"));
        QVERIFY(dialog);
        QCOMPARE(shownFields(dialog), (QStringList{"usernameField", "passwordField", "confirmPasswordField"}));
        typeInto(field<AppTextField>(dialog, "usernameField")->lineEdit(), QStringLiteral("warden"));
        CHECKED(saveAndCheckSent(dialog, 3));
        QVERIFY(peerAccount("warden")["settingPermissions"] == Json::array({"account", "information", "alarm"}));
        QVERIFY(peerAccount("warden")["role"] == "admin");
        QCOMPARE(localSettingsStore->sessionUsername(), std::optional<QString>(QStringLiteral("warden")));
        // The admins and the root it does not outrank are kept as they were.
        QCOMPARE(peerUsernames(), (QStringList{"root", "warden", "fixer", "ringer", "viewer1", "guest"}));
        QVERIFY(peerAccount("root") == installedAccounts()[0]);
        QVERIFY(peerAccount("fixer") == installedAccounts()[2]);
        QTRY_COMPARE_WITH_TIMEOUT(cardNames(page), (QStringList{"warden", "viewer1", "guest"}), 3000);
    }

    // The service refuses the new list: "Failed", the editor closed, the list on the page and
    // at the service as it was; the log names the failure, never a password.
    void refusedAccountChangeKeepsTheList() {
        openAs(QStringLiteral("root"));
        auto* page = openItem<AccountsPage>(QStringLiteral("Other"), QStringLiteral("Account"));
        QVERIFY(page);
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"service", "main"}, {"path", "/config/account"}, {"status", 500}, {"body", {{"message", "disk full"}}}});
        ContentDialog* dialog = openAdd(page);
        fill(dialog, QStringLiteral("operator"), QStringLiteral("op-secret"), QStringLiteral("op-secret"));
        CHECKED(chooseRole(dialog, QStringLiteral("User")));
        save(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{"Failed"}, 5000);
        QCOMPARE(requestsTo("/config/account").size(), 1);
        QVERIFY(peerConfig()["account"] == installedAccounts());
        QCOMPARE(configRepository->accounts.list().size(), 6);
        QCOMPARE(cardNames(page), (QStringList{"root", "keeper", "fixer", "ringer", "viewer1", "viewer2"}));
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::logFolderText(m_folder + QStringLiteral("/logs")).contains(QStringLiteral("AddAccountError: ")), 3000);
        QVERIFY(!testsupport::logFolderText(m_folder + QStringLiteral("/logs")).contains(QStringLiteral("op-secret")));
    }

    // The title saved from the Information page reaches the service, and the window bar shows
    // it at once.
    void titleChange_data() {
        QTest::addColumn<QString>("login");
        QTest::newRow("root") << "root";
        QTest::newRow("admin with information") << "keeper";
    }
    void titleChange() {
        QFETCH(QString, login);
        openAs(login);
        QCOMPARE(m_bar->titleLabel()->text(), QStringLiteral("Sample plant"));
        auto* page = openItem<InformationPage>(QStringLiteral("Other"), QStringLiteral("Information"));
        QVERIFY(page);
        QCOMPARE(page->shownTitle(), QStringLiteral("Sample plant"));
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("editAppTitle")), Qt::LeftButton);
        AppTitleDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = m_window->findChild<AppTitleDialog*>()) && dialog->isVisible(), 3000);
        QCOMPARE(dialog->field()->text(), QStringLiteral("Sample plant"));
        typeInto(dialog->field()->lineEdit(), QStringLiteral("Trạm Bắc — 北站"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 5000);
        QCOMPARE(m_bar->titleLabel()->text(), QStringLiteral("Trạm Bắc — 北站"));
        QCOMPARE(page->shownTitle(), QStringLiteral("Trạm Bắc — 北站"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{"Successfully"}, 3000);
        const QList<Json> sent = requestsTo("/config/setting");
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first()["sealOk"] == true);
        QVERIFY(sent.first()["payload"] == (Json{{"title", "Trạm Bắc — 北站"}}));
        QVERIFY(peerConfig()["setting"] == (Json{{"title", "Trạm Bắc — 北站"}}));
        QVERIFY(peerConfig()["account"] == installedAccounts());  // nothing else changed
    }

    // The Notification page: a sound imported into the sounds folder, a volume changed, and the
    // test sound played at that volume. The alarm sounds are local: nothing goes to the service.
    void alarmSounds() {
        RecordingAudio audio;
        openAs(QStringLiteral("keeper"));
        auto* page = openItem<NotificationSettingsPage>(QStringLiteral("Other"), QStringLiteral("Notification"));
        QVERIFY(page);
        QTemporaryDir outside;
        const QString chosen = outside.filePath(QStringLiteral("siren.wav"));
        testsupport::writeFile(chosen, "RIFF siren");
        fileDialogs().openFile = [chosen](const QString&) { return std::optional<QString>(chosen); };
        QTest::mouseClick(page->soundField(AlarmType::high)->chooseButton(), Qt::LeftButton);
        const QString stored = localSettingsStore->sounds().folder() + QStringLiteral("/siren.wav");
        QTRY_COMPARE_WITH_TIMEOUT(localSettingsStore->alarmSoundOf(AlarmType::high).sound, std::optional<QString>("siren.wav"), 3000);
        QCOMPARE(testsupport::readFile(stored), QByteArray("RIFF siren"));
        QTRY_COMPARE_WITH_TIMEOUT(page->soundField(AlarmType::high)->shownSoundName(), QStringLiteral("siren.wav"), 3000);

        QSlider* slider = page->soundField(AlarmType::high)->slider();
        slider->setFocus();
        slider->setValue(500);
        for (int i = 0; i < 8; ++i) QTest::keyClick(slider, Qt::Key_Left);  // 50 % down one percent a press
        QTRY_COMPARE_WITH_TIMEOUT(localSettingsStore->alarmSoundOf(AlarmType::high).volume, std::optional<int>(42), 3000);
        QCOMPARE(page->soundField(AlarmType::high)->volume(), 42.0);

        // Shown again, the page reads what was stored: the copy in the sounds folder, played at
        // the new volume.
        QVERIFY(openItem<InformationPage>(QStringLiteral("Other"), QStringLiteral("Information")));
        page = openItem<NotificationSettingsPage>(QStringLiteral("Other"), QStringLiteral("Notification"));
        QVERIFY(page);
        AlarmSoundField* high = page->soundField(AlarmType::high);
        QCOMPARE(high->soundPath(), stored);
        QCOMPARE(high->volume(), 42.0);
        audio.clear();
        QTest::mouseClick(high->playButton(), Qt::LeftButton);
        QVERIFY(high->isPlaying());
        QCOMPARE(audio.plays(), QStringList{QStringLiteral("file:%1@0.42").arg(stored)});
        QTest::mouseClick(high->playButton(), Qt::LeftButton);
        QVERIFY(!high->isPlaying());

        // Another type keeps its own built-in sound and volume.
        QCOMPARE(localSettingsStore->alarmSoundOf(AlarmType::mid).sound, std::nullopt);
        QCOMPARE(page->soundField(AlarmType::mid)->volume(), 100.0);
        QVERIFY(m_peer->requests(QStringLiteral("main")).empty());
    }
};

KORVANA_TEST(SettingsPeerTest)
#include "SettingsPeerTest.moc"
