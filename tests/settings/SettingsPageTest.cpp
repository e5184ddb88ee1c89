// The settings page as the logged-in account sees it: which tabs, which items of each pane show
// their page or the no-permission view, which actions are listed, and how the strip keeps its
// selection when the account's rights change while the page is open.

#include "core/app/NotificationCenter.h"
#include "core/model/Options.h"
#include "settings/AccountCard.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsPanes.h"
#include "settings/SettingsTabStrip.h"
#include "shell/AccessRules.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/SmallViews.h"
#include "tests/settings/SettingsDriver.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestRegistry.h"

#include <QLabel>
#include <QTest>

using namespace settingsdriver;

namespace {

// Logs in accounts with different roles and permission lists, opens the real settings page and
// compares what a user can reach with what is expected. someoneAs builds the stored account list,
// a root plus the "someone" who logs in; with withList false the list stays JSON null instead of
// an empty array. Tests put that into a ShellFixture, log in, then create a ShownPage and click
// through it with the driver's functions. Tests that change rights in mid-session push a new
// snapshot through serviceChangesAccounts. The last tests check account cards and permission
// labels without a page.
Json someoneAs(const QString& role, const QStringList& permissions, bool withList = true) {
    Json list = nullptr;
    if (withList) {
        list = Json::array();
        for (const QString& p : permissions) list.push_back(p.toStdString());
    }
    const std::string roleName = role.toStdString();
    return Json::array({ShellFixture::account("root", "secret", "root"),
                        ShellFixture::account("someone", "secret", roleName.c_str(), list)});
}

// Replaces the stored accounts the way the service does: a new snapshot.
void serviceChangesAccounts(ShellFixture& fixture, Json accounts) {
    // The accounts and the version are changed before envelope() is called, so the snapshot is
    // taken from the service's new state. The whole list is replaced, so the caller must pass the
    // root account along too, as someoneAs does.
    fixture.service->config["account"] = std::move(accounts);
    ++fixture.service->version;
    configRepository->applySnapshot(fixture.service->envelope());
}


// A settings page in an exposed window of its own, so that visibility checks and mouse clicks work
// on it. The window owns the page as its parent, and the pointer is valid as long as the struct
// lives. The close action only counts its calls in closed.
struct ShownPage {
    QWidget window;
    SettingsPage* page;
    int closed = 0;
    ShownPage() {
        page = new SettingsPage([this] { ++closed; }, &window);
        window.resize(1280, 720);
        // The window has no layout, so the page must be given its size by hand.
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

}  // namespace

class SettingsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    // Each role and section against each tab, page and action.
    void permissionTable_data() {
        // Each row is a role, its permission list, whether the shell offers the page, and the
        // lines walkThrough must return, one for each visible tab. Pages that are refused still
        // appear as "denied", while actions that are refused are not listed at all.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QStringList>("seen");
        const QString dm = QStringLiteral("Device & model: ");
        const QString gu = QStringLiteral("Gateway & user: ");
        const QString ot = QStringLiteral("Other: ");
        const QString otherAll = ot + "Information=page, Account=page, Notification=page, Backup=action, Restore=action";
        QTest::newRow("root") << "root" << QStringList{} << true
                              << QStringList{dm + "Device=page, Model=page", gu + "Gateway=page, User=page", otherAll};
        // The permission names are taken from the enum, so a newly added section is included in
        // this row by itself.
        QTest::newRow("admin with every section")
            << "admin" << enumNames<SettingPermission>() << true
            << QStringList{dm + "Device=page, Model=page", gu + "Gateway=page, User=page", otherAll};
        // Backup is enough to open the Other tab, and it brings both actions, Backup and Restore.
        // The three pages beside them stay listed but denied, which gives five items.
        QTest::newRow("admin with backup only")
            << "admin" << QStringList{"backup"} << true
            << QStringList{ot + "Information=denied, Account=denied, Notification=denied, Backup=action, Restore=action"};
        // Without backup the two action items are missing, so the tab has three items instead of
        // five.
        QTest::newRow("admin with account only")
            << "admin" << QStringList{"account"} << true
            << QStringList{ot + "Information=denied, Account=page, Notification=denied"};
        QTest::newRow("admin with information only")
            << "admin" << QStringList{"information"} << true
            << QStringList{ot + "Information=page, Account=denied, Notification=denied"};
        // Either of device and model opens the shared tab; the other item is then shown as denied.
        // The next row is the mirror case.
        QTest::newRow("admin with device, not model")
            << "admin" << QStringList{"device"} << true << QStringList{dm + "Device=page, Model=denied"};
        QTest::newRow("admin with model, not device")
            << "admin" << QStringList{"model"} << true << QStringList{dm + "Device=denied, Model=page"};
        // The one permission user opens both pages of its tab, the gateway's as well as the
        // user's.
        QTest::newRow("admin with user")
            << "admin" << QStringList{"user"} << true << QStringList{gu + "Gateway=page, User=page"};
        // Alarm alone opens the Other tab, but the shell does not offer the page.
        QTest::newRow("admin with alarm only")
            << "admin" << QStringList{"alarm"} << false
            << QStringList{ot + "Information=denied, Account=denied, Notification=page"};
        // These permissions open no tab, so walkThrough finds zero tabs and reports the single
        // line "no permission".
        QTest::newRow("admin with page kinds only")
            << "admin" << QStringList{"dashboard", "diagram", "control", "trend", "report"} << false
            << QStringList{"no permission"};
        QTest::newRow("admin with device and backup")
            << "admin" << QStringList{"device", "backup"} << true
            << QStringList{dm + "Device=page, Model=denied",
                           ot + "Information=denied, Account=denied, Notification=denied, Backup=action, Restore=action"};
        // The role outweighs the list: a user account holding every permission still gets no tab.
        QTest::newRow("user, whatever its list")
            << "user" << enumNames<SettingPermission>() << false << QStringList{"no permission"};
    }
    // Checks the shell's rule and the page separately. The page is built directly, without asking
    // canOpenSettings, so rows with offered false can still be walked, such as the one with alarm
    // only.
    void permissionTable() {
        QFETCH(QString, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, offered);
        QFETCH(QStringList, seen);
        ShellFixture fixture(Json{{"account", someoneAs(role, permissions)}});
        fixture.login(QStringLiteral("someone"));
        QCOMPARE(canOpenSettings(*configRepository), offered);
        // Declared before the page so that it is destroyed after it: the recording actions stay
        // registered for as long as the page can call them, and the former ones are put back last.
        RecordedActions actions;
        ShownPage shown;
        QCOMPARE(walkThrough(shown.page, actions), seen);
        // Every listed action ran once, on its own tap.
        QStringList expectedRuns;
        // Backup and Restore sit side by side in the Other pane and are clicked in that order, so
        // a line with "Backup=action" stands for the two runs "backup", "restore". Rows without it
        // expect no runs.
        for (const QString& line : seen)
            if (line.contains(u"Backup=action")) expectedRuns << "backup" << "restore";
        QCOMPARE(actions.runs, expectedRuns);
    }

    // A missing list must give no rights to an admin. The empty permissions argument is not used
    // here, because withList false leaves the list null.
    void adminWithoutListSeesNothing() {
        ShellFixture fixture(Json{{"account", someoneAs("admin", {}, false)}});
        fixture.login(QStringLiteral("someone"));
        QVERIFY(!canOpenSettings(*configRepository));
        RecordedActions actions;
        ShownPage shown;
        QCOMPARE(walkThrough(shown.page, actions), QStringList{"no permission"});
    }

    // The selection is kept by position; a strip that loses every tab shows the no-permission view.
    void rightsChangingWhilePageIsOpen() {
        // Device and account give two tabs, Device & model at index 0 and Other at index 1.
        ShellFixture fixture(Json{{"account", someoneAs("admin", {"device", "account"})}});
        fixture.login(QStringLiteral("someone"));
        ShownPage shown;
        QCOMPARE(tabButtons(shown.page).size(), 2);
        QTest::mouseClick(tabButtons(shown.page).at(1), Qt::LeftButton);
        QCOMPARE(shown.page->strip()->currentKey(), QString::number(int(SettingsTabKind::other)));
        // A QPointer turns null when its pane is deleted, so the later comparison with
        // currentPage() also fails if the strip throws the pane away and builds a new one.
        QPointer<QWidget> otherPane = shown.page->strip()->currentPage();

        // Device goes: index 1 is clamped to 0, which is "Other" now; its pane stays as it was.
        serviceChangesAccounts(fixture, someoneAs("admin", {"account"}));
        QTRY_COMPARE_WITH_TIMEOUT(tabButtons(shown.page).size(), 1, 3000);
        // The strip keeps two numbers: selectedIndex() still holds the 1 the user chose, while
        // currentIndex() is that choice limited to the tabs left, here 0.
        QCOMPARE(shown.page->strip()->selectedIndex(), 1);
        QCOMPARE(shown.page->strip()->currentIndex(), 0);
        QCOMPARE(tabLabel(tabButtons(shown.page).at(0)), QStringLiteral("Other"));
        QCOMPARE(shown.page->strip()->currentPage(), otherPane.data());

        // Every right goes: the no-permission view, not an empty range.
        serviceChangesAccounts(fixture, someoneAs("admin", {"dashboard"}));
        // Dashboard opens no settings tab, so this list amounts to no rights on this page. With
        // nothing to select, currentIndex() is -1.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<NoPermissionView*>(shown.page->strip()->currentPage()), 3000);
        QCOMPARE(shown.page->strip()->currentIndex(), -1);
        QVERIFY(tabButtons(shown.page).isEmpty());

        // Rights come back: the first tab again.
        serviceChangesAccounts(fixture, someoneAs("admin", {"device"}));
        // shownPane() returns null while the no-permission view is the current page, so waiting
        // for it to be non-null waits for a real pane.
        QTRY_VERIFY_WITH_TIMEOUT(shownPane(shown.page), 3000);
        QCOMPARE(shownPane(shown.page)->kind(), SettingsTabKind::deviceModel);
    }

    // A restore that takes backup away leaves the Other pane without its actions once refreshed.
    void otherPaneRefreshGatesActionsAgain() {
        // Unlike the strip, which follows a new snapshot by itself, the Other pane keeps its items
        // until refresh() is called.
        ShellFixture fixture(Json{{"account", someoneAs("admin", {"backup", "account"})}});
        fixture.login(QStringLiteral("someone"));
        ShownPage shown;
        SettingsPane* pane = shownPane(shown.page);
        QVERIFY(pane);
        // The items are Information, Account, Notification, Backup, Restore, so index 1 is
        // Account, a page this account may still see after backup is taken away.
        QTest::mouseClick(itemButtons(pane).at(1), Qt::LeftButton);  // Account
        QCOMPARE(itemButtons(pane).size(), 5);
        serviceChangesAccounts(fixture, someoneAs("admin", {"account"}));
        // itemButtons() runs pending events before it counts, so this also shows that no rebuild
        // was waiting in the queue.
        QCOMPARE(itemButtons(pane).size(), 5);  // nothing changes before the refresh
        // Starts from the page inside the pane and must arrive at the pane that holds it.
        OtherPane* other = otherPaneOf(pane->currentPage());
        QCOMPARE(other, pane);
        other->refresh();
        // Five items minus Backup and Restore leaves three. Account keeps index 1, as the actions
        // came after it.
        QTRY_COMPARE_WITH_TIMEOUT(itemButtons(pane).size(), 3, 3000);
        QCOMPARE(pane->selectedIndex(), 1);
        QVERIFY(!qobject_cast<NoPermissionView*>(pane->currentPage()));
    }

    // Switching tabs discards the other pane: shown again, it starts at its first item.
    void switchingTabsStartsThePaneAfresh() {
        // Root sees all three tabs, so index 2 is Other and index 0 is Device & model.
        ShellFixture fixture(Json{{"account", someoneAs("root", {})}});
        fixture.login(QStringLiteral("someone"));
        ShownPage shown;
        SettingsPane* first = shownPane(shown.page);
        QTest::mouseClick(itemButtons(first).at(1), Qt::LeftButton);
        QCOMPARE(first->selectedIndex(), 1);
        QTest::mouseClick(tabButtons(shown.page).at(2), Qt::LeftButton);
        QCOMPARE(shownPane(shown.page)->kind(), SettingsTabKind::other);
        // Waits until the pane that was left is really gone, with one SettingsPane remaining under
        // the page. The pointer first must not be used after the tab switch.
        QTRY_COMPARE_WITH_TIMEOUT(shown.page->findChildren<SettingsPane*>().size(), 1, 3000);
        QTest::mouseClick(tabButtons(shown.page).at(0), Qt::LeftButton);
        QCOMPARE(shownPane(shown.page)->kind(), SettingsTabKind::deviceModel);
        // The pane was left at index 1, so 0 here shows that the selection was not carried over to
        // the new one.
        QCOMPARE(shownPane(shown.page)->selectedIndex(), 0);
        // The close button runs the page's close action.
        QTest::mouseClick(shown.page->findChild<QAbstractButton*>(QStringLiteral("settingsClose")), Qt::LeftButton);
        QCOMPARE(shown.closed, 1);
    }

    // A language change re-labels the tabs and items in place, selection kept.
    void languageChangeKeepsTheSelection() {
        ShellFixture fixture(Json{{"account", someoneAs("root", {})}});
        fixture.login(QStringLiteral("someone"));
        ShownPage shown;
        QTest::mouseClick(tabButtons(shown.page).at(2), Qt::LeftButton);
        SettingsPane* pane = shownPane(shown.page);
        QTest::mouseClick(itemButtons(pane).at(2), Qt::LeftButton);
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::Vi));
        // Setting the language alone is not what the page is told about here; the event is. Qt
        // passes a LanguageChange sent to a widget on to its child widgets, so sending it to the
        // window reaches the page, its tabs and its items.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&shown.window, &change);
        QCoreApplication::processEvents();
        QStringList tabs;
        for (QAbstractButton* tab : tabButtons(shown.page)) tabs << tabLabel(tab);
        QCOMPARE(tabs, (QStringList{"Thiết bị và loại thiết bị", "Cổng và người dùng", "Khác"}));
        // The same pointer as before the change: the pane was re-labelled, not rebuilt, and so
        // index 2 is still selected.
        QCOMPARE(shownPane(shown.page), pane);
        QCOMPARE(pane->selectedIndex(), 2);
        QCOMPARE(itemButtons(pane).at(2)->text(), QStringLiteral("Thông báo"));
    }

    // The language travels as an int and is cast back to a Kind in the test, which spares
    // registering the enum as a metatype.
    void accountCardRows_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("withList");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QStringList>("rows");
        using K = KVLocalizations::Kind;
        QTest::newRow("root without a list") << int(K::En) << "root" << false << QStringList{}
                                             << QStringList{"Username:  ann", "Role:  Root"};
        // An empty list is not the same as no list: here the Permissions row is present with
        // nothing after its label, while the row above has no such line.
        QTest::newRow("admin with an empty list") << int(K::En) << "admin" << true << QStringList{}
                                                  << QStringList{"Username:  ann", "Role:  Admin", "Permissions:  "};
        // The card follows the account's own order. By the enum's order the same three would read
        // Device, Alarm, User.
        QTest::newRow("admin, list order kept") << int(K::En) << "admin" << true << QStringList{"user", "device", "alarm"}
                                                << QStringList{"Username:  ann", "Role:  Admin", "Permissions:  User | Device | Alarm"};
        QTest::newRow("vi") << int(K::Vi) << "admin" << true << QStringList{"model", "report"}
                            << QStringList{"Tên người dùng:  ann", "Vai trò:  Admin", "Quyền:  Loại thiết bị | Báo cáo"};
        QTest::newRow("zh_Hant") << int(K::ZhHant) << "user" << true << QStringList{"information", "backup"}
                                 << QStringList{"用戶名:  ann", "角色:  User", "許可:  信息 | 備份"};
    }
    void accountCardRows() {
        QFETCH(int, language);
        QFETCH(QString, role);
        QFETCH(bool, withList);
        QFETCH(QStringList, permissions);
        QFETCH(QStringList, rows);
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind(language)));
        Account account;
        account.id = QStringLiteral("a");
        account.username = QStringLiteral("ann");
        account.password = QStringLiteral("never shown");
        // The result is dereferenced unchecked, so the role and permission names in the data rows
        // must be exact enum names.
        account.role = *enumFromName<AccountRole>(role);
        // Without a list the optional stays unset, which is the state the first data row needs; an
        // empty list must be assigned explicitly.
        if (withList) {
            account.settingPermissions = QList<SettingPermission>{};
            for (const QString& p : permissions) account.settingPermissions->append(*enumFromName<SettingPermission>(p));
        }
        int edits = 0;
        int deletes = 0;
        AccountCard card(account, [&] { ++edits; }, [&] { ++deletes; });
        card.show();
        // The full row list is compared, so a password row would fail the test.
        QCOMPARE(card.rowTexts(), rows);
        QTest::mouseClick(static_cast<QAbstractButton*>(card.editButton()), Qt::LeftButton);
        QTest::mouseClick(static_cast<QAbstractButton*>(card.deleteButton()), Qt::LeftButton);
        QCOMPARE(edits, 1);
        QCOMPARE(deletes, 1);
        // Leaving out the delete action leaves out the button too, and deleteButton() is then
        // null.
        AccountCard withoutDelete(account, [] {});
        QVERIFY(!withoutDelete.deleteButton());
        // The current language is shared by the whole program, so English is put back after the
        // Vietnamese and Chinese rows.
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }

    // The language is passed to each call, so the current one plays no part. The lists follow the
    // order of enumValues, and a permission that is added, removed or moved needs the same change
    // in all three.
    void permissionLabelsInEveryLanguage() {
        QStringList en, vi, zh;
        for (SettingPermission p : enumValues<SettingPermission>()) {
            en << settingPermissionLabel(p, KVLocalizations(KVLocalizations::Kind::En));
            vi << settingPermissionLabel(p, KVLocalizations(KVLocalizations::Kind::Vi));
            zh << settingPermissionLabel(p, KVLocalizations(KVLocalizations::Kind::ZhHant));
        }
        QCOMPARE(en, (QStringList{"Information", "Device", "Model", "Dashboard", "Diagram", "Control", "Trend", "Alarm",
                                  "Report", "Backup", "Account", "User"}));
        QCOMPARE(vi, (QStringList{"Thông tin", "Thiết bị", "Loại thiết bị", "Bảng điều khiển", "Sơ đồ", "Điều khiển",
                                  "Xu hướng", "Báo động", "Báo cáo", "Sao lưu", "Tài khoản", "Người dùng"}));
        QCOMPARE(zh, (QStringList{"信息", "設備", "模型", "儀表板", "圖表", "控制", "趨勢", "警報", "報告", "備份", "帳戶", "用戶"}));
    }
};

KORVANA_TEST(SettingsPageTest)
#include "SettingsPageTest.moc"
