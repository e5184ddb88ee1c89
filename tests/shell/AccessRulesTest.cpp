/*
 * Checks the two access predicates, one for the settings and one for page editing, against a table
 * of roles and permission lists. Each row fills an Account and compares both answers with the two
 * expected flags. Root passes both without a list, an admin's reach follows from what the list
 * holds, and the user row gets neither in spite of its list.
 */
#include "shell/AccessRules.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using Permissions = std::optional<QList<SettingPermission>>;
// The test table stores its cells by metatype, so both column types are declared to Qt here.
Q_DECLARE_METATYPE(Permissions)
Q_DECLARE_METATYPE(AccountRole)

class AccessRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whatAnAccountMayReach_data() {
        using P = SettingPermission;
        QTest::addColumn<AccountRole>("role");
        QTest::addColumn<Permissions>("permissions");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("pageEdit");
        QTest::newRow("root, no list") << AccountRole::root << Permissions() << true << true;
        QTest::newRow("admin, only alarm") << AccountRole::admin << Permissions({P::alarm}) << false << true;
        QTest::newRow("admin, only page kinds")
            << AccountRole::admin << Permissions({P::dashboard, P::report}) << false << true;
        QTest::newRow("admin, backup") << AccountRole::admin << Permissions({P::backup}) << true << false;
        QTest::newRow("admin, information") << AccountRole::admin << Permissions({P::information}) << true << false;
        QTest::newRow("admin, user section") << AccountRole::admin << Permissions({P::user}) << true << false;
        // An absent list gives an admin nothing, while the same absent list leaves root with
        // everything.
        QTest::newRow("admin, no list") << AccountRole::admin << Permissions() << false << false;
        QTest::newRow("user with a full list")
            << AccountRole::user << Permissions({P::device, P::dashboard, P::account}) << false << false;
    }
    void whatAnAccountMayReach() {
        QFETCH(AccountRole, role);
        QFETCH(Permissions, permissions);
        QFETCH(bool, settings);
        QFETCH(bool, pageEdit);
        Account account;
        account.username = QStringLiteral("someone");
        account.role = role;
        account.settingPermissions = permissions;
        QCOMPARE(hasSettingsAccess(account), settings);
        QCOMPARE(hasPageEditAccess(account), pageEdit);
    }

    // With no account at all, both predicates must answer no.
    void nobodyLoggedInReachesNothing() {
        QVERIFY(!hasSettingsAccess(std::nullopt));
        QVERIFY(!hasPageEditAccess(std::nullopt));
    }
};

KORVANA_TEST(AccessRulesTest)
#include "AccessRulesTest.moc"
