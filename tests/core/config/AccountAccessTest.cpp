/*
 * Checks who may change which account, first by calling permits() on plain values and then through
 * ConfigRepository with a fake service and login. The accounts defined below feed both tables, and
 * in accountUpdates they also form the stored list, so a row pairs a logged-in account with an
 * edited copy of a stored one. Allowed updates must reach the service and the store; refused ones
 * must fail with a given code. Asynchronous calls go through start() and settle() before their
 * outcome is read.
 */
#include "core/model/AccountAccess.h"
#include "tests/core/config/AsyncOutcome.h"
#include "tests/core/config/FakeConfigService.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

// The data tables carry these types through QVariant, so addColumn and QFETCH need them as
// metatypes.
Q_DECLARE_METATYPE(Account)
Q_DECLARE_METATYPE(std::optional<Account>)

namespace {
// The id doubles as the username, so one name serves both for logging in and for finding the
// record. Leaving out the permissions gives an account with no list at all, which is not the same
// value as an empty list.
Account makeAccount(const char* id, AccountRole role, std::optional<QList<SettingPermission>> permissions = std::nullopt) {
    Account a;
    a.id = QString::fromLatin1(id);
    a.username = QString::fromLatin1(id);
    a.password = QStringLiteral("pw");
    a.role = role;
    a.settingPermissions = std::move(permissions);
    return a;
}

// The empty list is deliberate: root is expected to hold every section through its role, so
// nothing here may come from the list.
const Account root = makeAccount("root", AccountRole::root, QList<SettingPermission>{});
const Account accountAdmin = makeAccount("admin", AccountRole::admin, QList{SettingPermission::device, SettingPermission::account});
const Account otherAdmin = makeAccount("admin2", AccountRole::admin, QList{SettingPermission::account});
// Lacks only the account section, so its refused edit of a plain user can be put down to the
// missing section and not to its role.
const Account deviceAdmin = makeAccount("admin3", AccountRole::admin, QList{SettingPermission::device});
// Lists two sections that a plain user must still not get, which shows that the role is looked at
// before the list.
const Account user = makeAccount("user", AccountRole::user, QList{SettingPermission::account, SettingPermission::device});

// Works on its own copy, so the shared accounts stay as they are. An argument given as {} keeps
// the field: with(user, {}, {}, "new") changes the password alone. A permission list can be
// replaced or emptied this way, but not taken back to no list.
Account with(Account a, std::optional<AccountRole> role, std::optional<QList<SettingPermission>> permissions = std::nullopt,
             std::optional<QString> password = std::nullopt) {
    if (role) a.role = *role;
    if (permissions) a.settingPermissions = permissions;
    if (password) a.password = *password;
    return a;
}
}  // namespace

class AccountAccessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void permission_data() {
        QTest::addColumn<std::optional<Account>>("current");
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("whenNoAccount");
        QTest::addColumn<std::optional<Account>>("target");
        QTest::addColumn<bool>("expected");
        // The section travels as an int because only the account types are declared as metatypes
        // here; permission() casts it back.
        const int device = int(SettingPermission::device), backup = int(SettingPermission::backup),
                  account = int(SettingPermission::account);
        const std::optional<Account> none;
        QTest::newRow("root holds every section") << std::optional(root) << backup << false << none << true;
        QTest::newRow("admin holds its sections") << std::optional(accountAdmin) << device << false << none << true;
        QTest::newRow("admin lacks the others") << std::optional(accountAdmin) << backup << false << none << false;
        QTest::newRow("admin without a list") << std::optional(with(accountAdmin, {}, QList<SettingPermission>{}))
                                              << device << false << none << false;
        QTest::newRow("user holds nothing") << std::optional(user) << device << false << none << false;
        QTest::newRow("admin may change a user") << std::optional(accountAdmin) << account << false
                                                 << std::optional(user) << true;
        QTest::newRow("admin may not change an admin") << std::optional(accountAdmin) << account << false
                                                       << std::optional(otherAdmin) << false;
        // The target is an admin, as in the refused row before it. What differs is that it is the
        // same account as the current one.
        QTest::newRow("admin may change itself") << std::optional(accountAdmin) << account << false
                                                 << std::optional(accountAdmin) << true;
        QTest::newRow("root may not change another root") << std::optional(root) << account << false
                                                    << std::optional(makeAccount("root2", AccountRole::root)) << false;
        QTest::newRow("nobody logged in") << none << device << false << none << false;
        QTest::newRow("nobody logged in, allowed then") << none << backup << true << none << true;
    }
    void permission() {
        QFETCH(std::optional<Account>, current);
        QFETCH(int, section);
        QFETCH(bool, whenNoAccount);
        QFETCH(std::optional<Account>, target);
        QFETCH(bool, expected);
        QCOMPARE(permits(current, SettingPermission(section), whenNoAccount, target), expected);
    }

    // Through the repository: the stored account decides, and a refused update sends nothing.
    void accountUpdates_data() {
        // In each row the first account is logged in and the second is a stored one with some
        // fields changed. Its id is kept, so the update finds the stored record.
        QTest::addColumn<Account>("current");
        QTest::addColumn<Account>("updated");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("admin edits a user's password") << accountAdmin << with(user, {}, {}, QStringLiteral("new")) << true;
        QTest::newRow("admin edits its own password") << accountAdmin << with(accountAdmin, {}, {}, QStringLiteral("new"))
                                                      << true;
        // The list shrinks from device and account to account alone. Giving up a right is allowed,
        // while adding backup in a later row is not.
        QTest::newRow("admin drops one of its own sections")
            << accountAdmin << with(accountAdmin, {}, QList{SettingPermission::account}) << true;
        QTest::newRow("root changes an admin's sections")
            << root << with(otherAdmin, {}, QList{SettingPermission::backup}) << true;
        // Escalations.
        QTest::newRow("admin turns the root into a user")
            << accountAdmin << with(root, AccountRole::user) << false;
        // The stored role of this account is admin. Judged by the role sent, the edit would look
        // like an admin changing a plain user and pass.
        QTest::newRow("admin edits another admin sent as a user")
            << accountAdmin << with(otherAdmin, AccountRole::user) << false;
        QTest::newRow("admin makes itself root") << accountAdmin << with(accountAdmin, AccountRole::root) << false;
        QTest::newRow("admin grants itself a section")
            << accountAdmin << with(accountAdmin, {}, QList{SettingPermission::device, SettingPermission::account,
                                                            SettingPermission::backup})
            << false;
        QTest::newRow("admin promotes a user to admin") << accountAdmin << with(user, AccountRole::admin) << false;
        QTest::newRow("admin without the account section")
            << deviceAdmin << with(user, {}, {}, QStringLiteral("new")) << false;
    }
    void accountUpdates() {
        QFETCH(Account, current);
        QFETCH(Account, updated);
        QFETCH(bool, allowed);

        auto service = std::make_shared<FakeConfigService>();
        Json accounts = Json::array();
        // Every account a row can edit is stored, so no refusal can come from an unknown id.
        for (const Account& a : {root, accountAdmin, otherAdmin, deviceAdmin, user}) accounts.push_back(a.toJson());
        service->config = Json{{"account", accounts},
                               {"resource", {{"icon", Json::object()}, {"image", Json::object()}}},
                               {"file", {{"dir", "pages"}, {"sub", Json::array()}, {"list", Json::array()}}}};
        auto login = std::make_shared<FakeLogin>();
        // The login knows only a username; the repository finds the current account by it in the
        // applied list.
        login->username = current.username;
        ConfigRepository repo(service, &FakeConfigService::decode, login);
        repo.applySnapshot(service->envelope());

        auto out = start(repo.updateAccount(updated));
        // The outcome is filled in by the event loop, so failure means nothing until settle() has
        // seen it done.
        QVERIFY(settle(out));
        if (allowed) {
            QVERIFY(!out->failure);
            QCOMPARE(service->sent.size(), 1);
            // Compares the whole account, so a field lost on the way to the service and back would
            // show too.
            QCOMPARE(*repo.accounts.findById(updated.id), updated);
        } else {
            QCOMPARE(failureAs<DbErrorCode>(out), std::optional(DbErrorCode::notPrivileged));
            QVERIFY(service->sent.isEmpty());
        }
    }

    void renamingOneselfMovesTheLogin() {
        auto service = std::make_shared<FakeConfigService>();
        service->config = Json{{"account", Json::array({root.toJson(), user.toJson()})},
                               {"resource", {{"icon", Json::object()}, {"image", Json::object()}}},
                               {"file", {{"dir", "pages"}, {"sub", Json::array()}, {"list", Json::array()}}}};
        auto login = std::make_shared<FakeLogin>();
        login->username = root.username;
        ConfigRepository repo(service, &FakeConfigService::decode, login);
        repo.applySnapshot(service->envelope());
        // Keeps the id and changes only the username, so this is a rename and not a new account.
        Account renamed = root;
        renamed.username = QStringLiteral("chief");
        auto out = start(repo.updateAccount(renamed));
        QVERIFY(settle(out));
        QVERIFY(!out->failure);
        // The login has to follow the rename. No stored account is called "root" any more, so the
        // old name would leave the session without a current account.
        QCOMPARE(login->username, std::optional(QStringLiteral("chief")));
        QCOMPARE(repo.currentAccount()->id, root.id);

        // Deleting oneself is refused; deleting another's account is fine for root.
        auto self = start(repo.deleteAccount(root.id));
        QVERIFY(settle(self));
        QCOMPARE(failureAs<DbErrorCode>(self), std::optional(DbErrorCode::conflict));
        auto other = start(repo.deleteAccount(user.id));
        QVERIFY(settle(other));
        QVERIFY(!other->failure);
        // Two accounts were stored and only the user was deleted, so the refused deletion has left
        // root in place.
        QCOMPARE(repo.accounts.list().size(), 1);
    }
};

KORVANA_TEST(AccountAccessTest)
#include "AccountAccessTest.moc"
