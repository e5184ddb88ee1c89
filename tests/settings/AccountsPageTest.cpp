// The Account page as a root and as an admin use it: the cards each sees, the editor's fields
// and role choices, its checks, and add, update and delete through the repository to the service.
// Passwords never reach the log.

#include "core/app/Log.h"
#include "core/model/Options.h"
#include "settings/AccountCard.h"
#include "shell/ui/SmallViews.h"
#include "settings/AccountsPage.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/Toast.h"
#include "tests/settings/SettingsDriver.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LogFolder.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using testsupport::answerDialog;
using testsupport::chooseComboEntry;
using testsupport::openDialogs;
using namespace settingsdriver;

namespace {
// Eight accounts covering all three roles, deliberately out of role order, so the order of the
// cards has to come from the page and not from the input. Later tests count on the total: 8 after
// a refused change, 7 after one delete. The admins differ in rights: admin1 has "account" alone,
// admin2 has "account" and "device".
Json plant() {
    using F = ShellFixture;
    return Json::array({F::account("root1", "rootpass", "root"), F::account("root2", "rootpass", "root"),
                        F::account("user1", "userpass", "user"), F::account("admin1", "adminpass", "admin", Json::array({"account"})),
                        F::account("root3", "rootpass", "root"), F::account("user2", "userpass", "user"),
                        F::account("admin2", "adminpass", "admin", Json::array({"account", "device"})),
                        F::account("user3", "userpass", "user")});
}

// Puts the page in a real, exposed window so that visibility, geometry and mouse clicks behave as
// on screen. The tests create it after the fixture has logged in. Being declared later, it is also
// destroyed before the fixture. The window owns the page as its parent.
struct Shown {
    QWidget window;
    AccountsPage* page;
    Shown() {
        page = new AccountsPage(&window);
        window.resize(900, 700);
        // No layout ties the page to the window, so its size is set by hand here and again
        // whenever a test resizes the window.
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Pending events run first so that cards reflect the latest change. Hidden cards are left out,
    // and the rest are sorted by vertical position, because findChildren returns them in object
    // order, which need not be the order on screen.
    QList<AccountCard*> cards() const {
        QCoreApplication::processEvents();
        QList<AccountCard*> out;
        for (AccountCard* card : page->findChildren<AccountCard*>())
            if (card->isVisible()) out << card;
        std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return out;
    }
    QStringList names() const {
        QStringList out;
        for (AccountCard* card : cards()) out << card->account().username;
        return out;
    }
    // Returns null when no visible card carries the name. Most callers use the result at once, so
    // they must ask for an account that the logged-in one is shown.
    AccountCard* card(const QString& name) const {
        for (AccountCard* c : cards())
            if (c->account().username == name) return c;
        return nullptr;
    }
    // Tests compare this whole list with a single title, so an extra toast fails them just as a
    // missing one does.
    QStringList toasts() const {
        QStringList out;
        for (ToastBar* toast : visibleToasts(&window)) out << toast->title();
        return out;
    }
};


// Reads the service's own config and not the repository's list, so a match proves that the change
// arrived there. An unknown name gives a JSON null, which the delete test relies on.
Json storedAccount(ShellFixture& fixture, const QString& name) {
    for (const Json& a : fixture.service->config["account"])
        if (a["username"] == name.toStdString()) return a;
    return nullptr;
}
}  // namespace

// Each test builds its own fixture from plant(), logs in and only then opens the page, so nothing
// one test stores reaches the next. Changes are driven through clicks and dialogs, then checked in
// the toasts, the cards and the service's config. Functions ending in _data supply the rows for
// the test of the same name.
class AccountsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    // Itself first, then the accounts of a lower role, admins before users; no delete on its own card.
    void cardsEachAccountSees_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("names");
        // Accounts of equal role stay hidden from each other: root2 sees neither root1 nor root3,
        // and in the next row admin2 does not see admin1.
        QTest::newRow("root") << "root2" << QStringList{"root2", "admin1", "admin2", "user1", "user2", "user3"};
        QTest::newRow("admin") << "admin2" << QStringList{"admin2", "user1", "user2", "user3"};
        QTest::newRow("user") << "user1" << QStringList{"user1"};
    }
    void cardsEachAccountSees() {
        QFETCH(QString, login);
        QFETCH(QStringList, names);
        ShellFixture fixture(Json{{"account", plant()}});
        fixture.login(login);
        Shown shown;
        // Compares order as well as content, which is what lets the next checks treat the first
        // card as the account's own.
        QCOMPARE(shown.names(), names);
        QVERIFY(!shown.card(login)->deleteButton());
        for (AccountCard* card : shown.cards().mid(1)) QVERIFY(card->deleteButton());
        // No password shows anywhere on the page.
        for (QLabel* label : shown.page->findChildren<QLabel*>()) QVERIFY(!label->text().contains(u"pass"));
    }

    void longNamesStayOnTheirCards_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("width");
        QTest::newRow("20,000 characters, narrow page") << 20000 << 700;
        QTest::newRow("20,000 characters, wide page") << 20000 << 1600;
        QTest::newRow("200 characters") << 200 << 900;
    }
    // A name far wider than its card ends in "…" with the whole name as the row's tooltip; the
    // edit and delete buttons stay inside their card, and the card inside the page.
    void longNamesStayOnTheirCards() {
        QFETCH(int, length);
        QFETCH(int, width);
        // W is among the widest letters, so even the 200-character name cannot fit on its card.
        const QString longName(length, u'W');
        Json accounts = plant();
        accounts.push_back(ShellFixture::account(longName.toUtf8().constData(), "userpass", "user"));
        ShellFixture fixture(Json{{"account", accounts}});
        fixture.login(QStringLiteral("root1"));
        Shown shown;
        // Replaces the 900 by 700 that Shown starts with, so each row tests its own width.
        shown.window.resize(width, 700);
        shown.page->resize(shown.window.size());
        AccountCard* card = nullptr;
        // Retries until the card appears; the assignment inside the condition runs anew on each
        // attempt and leaves the found card in the variable.
        QTRY_VERIFY((card = shown.card(longName)) != nullptr);
        QCoreApplication::processEvents();
        const QRect cardRect(card->mapTo(&shown.window, QPoint(0, 0)), card->size());
        QVERIFY2(cardRect.right() <= shown.window.width(), qPrintable(QString::number(cardRect.width())));
        for (QWidget* action : {card->editButton(), card->deleteButton()}) {
            QVERIFY(action && action->isVisible());
            // The button's corner is mapped into the card's coordinates, since the button may sit
            // in a nested widget and its own position would then be relative to that.
            const QRect r(action->mapTo(card, QPoint(0, 0)), action->size());
            QVERIFY2(card->rect().contains(r), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(card->width())));
        }
        ElidedLabel* name = nullptr;
        for (ElidedLabel* label : card->findChildren<ElidedLabel*>())
            if (label->text().endsWith(longName)) name = label;
        QVERIFY(name);
        QVERIFY(name->shownText().endsWith(QStringLiteral("…")));
        // Bounds the text actually drawn for the 20,000-character rows. The 200-character row
        // could pass this uncut, so there the "…" check above is the one that counts.
        QVERIFY(name->shownText().size() < 300);
        QCOMPARE(name->toolTip(), name->text());
        // A short name is drawn whole, with no tooltip.
        ElidedLabel* shortName = nullptr;
        for (ElidedLabel* label : shown.card(QStringLiteral("user1"))->findChildren<ElidedLabel*>())
            if (label->text().endsWith(QStringLiteral("user1"))) shortName = label;
        QVERIFY(shortName);
        QCOMPARE(shortName->shownText(), shortName->text());
        QVERIFY(shortName->toolTip().isEmpty());
    }

    // The fields and role choices of the editor.
    void editorFields_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("edited");  // empty: a new account
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("roles");
        const QStringList three{"usernameField", "passwordField", "confirmPasswordField"};
        // A new account has no role yet, so the permission field is not among the fields. It
        // appears at once when an existing admin is edited, as two rows below.
        QTest::newRow("root adds") << "root1" << "" << (three + QStringList{"roleField"}) << QStringList{"Admin", "User"};
        QTest::newRow("admin adds") << "admin2" << "" << (three + QStringList{"roleField"}) << QStringList{"User"};
        QTest::newRow("root edits an admin") << "root1" << "admin1"
                                             << (three + QStringList{"roleField", "permissionField"}) << QStringList{"Admin", "User"};
        // Editing oneself offers no role field, hence the empty role list: neither a root nor an
        // admin can change its own role here.
        QTest::newRow("root edits itself") << "root1" << "root1" << three << QStringList{};
        QTest::newRow("admin edits itself") << "admin2" << "admin2" << three << QStringList{};
    }
    void editorFields() {
        QFETCH(QString, login);
        QFETCH(QString, edited);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, roles);
        ShellFixture fixture(Json{{"account", plant()}});
        fixture.login(login);
        Shown shown;
        // An empty name in the row opens the editor through the add button; any other name opens
        // it through the edit button on that account's card.
        if (edited.isEmpty()) QTest::mouseClick(shown.page->findChild<QAbstractButton*>(QStringLiteral("addAccount")), Qt::LeftButton);
        else QTest::mouseClick(static_cast<QAbstractButton*>(shown.card(edited)->editButton()), Qt::LeftButton);
        ContentDialog* dialog = editor();
        QCOMPARE(dialog->title(), edited.isEmpty() ? QStringLiteral("Add Account") : QStringLiteral("Update Account"));
        QCOMPARE(shownFields(dialog), fields);
        QCOMPARE(offeredRoles(dialog), roles);
        // Passwords show as dots and cannot be revealed.
        auto* password = field<PasswordField>(dialog, "passwordField");
        QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Password);
        QVERIFY(!password->revealButton());
        cancel(dialog);
        // The dialog may close a little after the click, so the test waits for it to go before the
        // window is torn down.
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
    }

    // What Save refuses, with the message each field shows.
    void editorChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        // Each row breaks one rule and keeps the others. The lengths sit just outside the allowed
        // 4 to 20: 3 is one too short, 21 one too long.
        QTest::newRow("3-character name") << "abc" << "good pass" << "good pass" << "usernameField" << "At least 4 characters";
        QTest::newRow("21-character name") << QString(21, u'n') << "good pass" << "good pass" << "usernameField"
                                           << "Exceeds the maximum length of 20 characters";
        QTest::newRow("3-character password") << "newuser" << "abc" << "abc" << "passwordField" << "At least 4 characters";
        QTest::newRow("21-character password") << "newuser" << QString(21, u'p') << QString(21, u'p') << "passwordField"
                                               << "Exceeds the maximum length of 20 characters";
        // Only the case of the last letter differs, so the comparison has to be case-sensitive to
        // catch it.
        QTest::newRow("confirmation differs") << "newuser" << "good pass" << "good pasS" << "confirmPasswordField"
                                              << "Password not match";
        QTest::newRow("no role") << "newuser" << "good pass" << "good pass" << "roleField" << "Required";
    }
    void editorChecks() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, field);
        QFETCH(QString, message);
        ShellFixture fixture(Json{{"account", plant()}});
        fixture.login(QStringLiteral("root1"));
        Shown shown;
        QTest::mouseClick(shown.page->findChild<QAbstractButton*>(QStringLiteral("addAccount")), Qt::LeftButton);
        ContentDialog* dialog = editor();
        fill(dialog, name, password, confirm);
        // The role is left unchosen only in the row that expects the role field to complain;
        // elsewhere a missing role would be a second error.
        if (field != "roleField") chooseRole(dialog, QStringLiteral("User"));
        // Counted after login and filling in, so that the comparison further down covers only what
        // Save itself sends.
        const int sent = int(fixture.service->sections.size());
        // The qualifier is needed because the local string named field hides the helper function
        // of the same name.
        auto* checked = settingsdriver::field<FormField>(dialog, field.toLatin1().constData());
        QVERIFY(!checked->messageShown());  // nothing before the first Save
        save(dialog);
        // Gives a dialog that wrongly accepted the input time to close, so that the count of one
        // open dialog below means something.
        QTest::qWait(50);
        QCOMPARE(openDialogs().size(), 1);
        QVERIFY(checked->messageShown());
        QCOMPARE(checked->message(), message);
        QCOMPARE(fixture.service->sections.size(), sent);
        cancel(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
    }

    // A root adds an admin: Permission shows with Admin, is required, and goes with the account.
    void rootAddsAnAdmin() {
        ShellFixture fixture(Json{{"account", plant()}});
        fixture.login(QStringLiteral("root1"));
        Shown shown;
        QTest::mouseClick(shown.page->findChild<QAbstractButton*>(QStringLiteral("addAccount")), Qt::LeftButton);
        ContentDialog* dialog = editor();
        // The password has exactly 4 characters, the shortest the editor accepts, so only the
        // missing permissions can stop the first Save.
        fill(dialog, QStringLiteral("operator"), QStringLiteral("1234"), QStringLiteral("1234"));
        chooseRole(dialog, QStringLiteral("Admin"));
        QVERIFY(field(dialog, "permissionField"));
        // Saved on purpose with no permission ticked, to bring out the "Required" message. The
        // dialog stays open and the same one is completed and saved below.
        save(dialog);
        QTest::qWait(50);
        QCOMPARE(field<FormField>(dialog, "permissionField")->message(), QStringLiteral("Required"));
        QVERIFY(field<FormField>(dialog, "permissionField")->messageShown());
        choosePermissions(dialog, {"Device", "Backup"});
        QCOMPARE(field<PickerFieldBase>(dialog, "permissionField")->shownText(), QStringLiteral("Device | Backup"));
        save(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"Successfully"}, 3000);
        const Json stored = storedAccount(fixture, "operator");
        QVERIFY(stored.is_object());
        QVERIFY(stored["role"] == "admin");
        // The service receives lower-case values, not the labels "Device" and "Backup" that were
        // picked.
        QVERIFY(stored["settingPermissions"] == Json::array({"device", "backup"}));
        QVERIFY(stored["password"] == "1234");
        // The test never enters an id, so one has to be supplied on the way to the service.
        QVERIFY(!stored["id"].get<std::string>().empty());
        QTRY_VERIFY_WITH_TIMEOUT(shown.names().contains(QStringLiteral("operator")), 3000);
    }

    // Permissions are known by their values, not by their labels: a language switch before the
    // picker opens, or while it is open, keeps what is ticked, the picker and the field speak the
    // new language, and what is saved is what was ticked.
    void permissionsAfterALanguageSwitch_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("whilePicking");
        QTest::newRow("Vietnamese, before picking") << int(KVLocalizations::Kind::Vi) << false;
        QTest::newRow("Vietnamese, while picking") << int(KVLocalizations::Kind::Vi) << true;
        QTest::newRow("Chinese, before picking") << int(KVLocalizations::Kind::ZhHant) << false;
        QTest::newRow("Chinese, while picking") << int(KVLocalizations::Kind::ZhHant) << true;
    }
    void permissionsAfterALanguageSwitch() {
        QFETCH(int, kind);
        QFETCH(bool, whilePicking);
        // The language travels through the data table as an int and is turned back into its enum
        // here.
        const KVLocalizations language{KVLocalizations::Kind(kind)};
        const auto label = [&](SettingPermission p) { return settingPermissionLabel(p, language); };
        // Restores English even when a check ends the test early, since other tests look up texts
        // in English. Declared before the fixture and the page, it runs after both are gone.
        const struct BackToEnglish {
            ~BackToEnglish() { switchLanguage(KVLocalizations(KVLocalizations::Kind::En)); }
        } backToEnglish;
        ShellFixture fixture(Json{{"account", plant()}});
        fixture.login(QStringLiteral("root1"));
        Shown shown;
        QTest::mouseClick(static_cast<QAbstractButton*>(shown.card("admin2")->editButton()), Qt::LeftButton);
        ContentDialog* dialog = editor();
        auto* permissions = field<PickerFieldBase>(dialog, "permissionField");
        QVERIFY(permissions);
        // The account was planted with "account" before "device", so the field shows its own fixed
        // order and not the stored one.
        QCOMPARE(permissions->shownText(), QStringLiteral("Device | Account"));

        if (!whilePicking) switchLanguage(language);
        QTest::mouseClick(permissions->box(), Qt::LeftButton);
        // A QPointer turns null when the dialog is deleted, which is how the test later sees that
        // the picker has closed.
        QPointer<ContentDialog> pick = topDialog(2);
        QVERIFY(pick);
        // Searches again on each call, so boxes replaced during a language switch are still found.
        // The select-all box is skipped because it stands for no permission.
        const auto boxes = [&] {
            QList<QCheckBox*> out;
            for (QCheckBox* box : pick->findChildren<QCheckBox*>())
                if (box->objectName() != QStringLiteral("kvSelectAll")) out << box;
            return out;
        };
        // Finds a box by its current label and toggles it, so a box already ticked is cleared. The
        // click lands 6 pixels from the left edge, near the check mark, because the middle of a
        // wide row can lie outside the area that responds.
        const auto tick = [&](const QString& text) {
            for (QCheckBox* box : boxes())
                if (box->text() == text) return QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            QFAIL(qPrintable(QStringLiteral("no box reads ") + text));
        };
        if (whilePicking) {
            // Still the English label, as the switch comes on the next line. This unsaved tick is
            // what must survive it.
            tick(QStringLiteral("Backup"));
            switchLanguage(language);
            QCoreApplication::processEvents();
        }
        QStringList ticked;
        for (QCheckBox* box : boxes())
            if (box->isChecked()) ticked << box->text();
        // Starting from device and account, the while-picking rows have already added backup and
        // expect three ticks; the others expect the original two.
        const QStringList before = whilePicking
                                       ? QStringList{label(SettingPermission::device), label(SettingPermission::backup),
                                                     label(SettingPermission::account)}
                                       : QStringList{label(SettingPermission::device), label(SettingPermission::account)};
        QCOMPARE(ticked, before);
        // Brings both paths to the same state: backup is now ticked either way, and clearing
        // device leaves backup and account.
        if (!whilePicking) tick(label(SettingPermission::backup));
        tick(label(SettingPermission::device));  // ticked: taken off
        QTest::mouseClick(pick->findChild<QAbstractButton*>(QStringLiteral("kvConfirm")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!pick, 3000);
        QCOMPARE(permissions->shownText(), label(SettingPermission::backup) + QStringLiteral(" | ") + label(SettingPermission::account));

        save(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
        // The stored values are the same for both languages, which shows that no translated label
        // was saved.
        QTRY_VERIFY_WITH_TIMEOUT(storedAccount(fixture, "admin2")["settingPermissions"] == Json::array({"backup", "account"}), 3000);
        QVERIFY(storedAccount(fixture, "admin2")["role"] == "admin");
    }

    // Switching Admin to User hides Permission; the saved user has no list; the password stays.
    void changingOnlyTheRoleKeepsThePassword() {
        ShellFixture fixture(Json{{"account", plant()}});
        fixture.login(QStringLiteral("root1"));
        Shown shown;
        QTest::mouseClick(static_cast<QAbstractButton*>(shown.card("admin1")->editButton()), Qt::LeftButton);
        ContentDialog* dialog = editor();
        // The editor opens with the stored password filled in, so saving without touching it sends
        // the same password back.
        QCOMPARE(field<PasswordField>(dialog, "passwordField")->text(), QStringLiteral("adminpass"));
        chooseRole(dialog, QStringLiteral("User"));
        QVERIFY(!field(dialog, "permissionField"));
        save(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"Successfully"}, 3000);
        const Json stored = storedAccount(fixture, "admin1");
        QVERIFY(stored["role"] == "user");
        // A user's list is stored as null, not as an empty array.
        QVERIFY(stored["settingPermissions"].is_null());
        QVERIFY(stored["password"] == "adminpass");
    }

    // A user name another account has: "Account existed"; the log names the failure only.
    void repeatedNameIsRefused() {
        // Declared before the reset guard, so the logger is reset before the folder holding its
        // files is deleted.
        QTemporaryDir logs;
        initLogger(logs.path());
        struct ResetLogger {
            ~ResetLogger() { resetLoggerForTests(); }
        } resetLogger;
        ShellFixture fixture(Json{{"account", plant()}});
        fixture.login(QStringLiteral("admin2"));
        Shown shown;
        QTest::mouseClick(shown.page->findChild<QAbstractButton*>(QStringLiteral("addAccount")), Qt::LeftButton);
        ContentDialog* dialog = editor();
        // The input meets every check in the editor, so the conflict only comes to light on
        // saving. The dialog therefore closes and the refusal is shown as a toast.
        fill(dialog, QStringLiteral("user2"), QStringLiteral("secret-9"), QStringLiteral("secret-9"));
        chooseRole(dialog, QStringLiteral("User"));
        save(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"Account existed"}, 3000);
        QCOMPARE(fixture.service->config["account"].size(), size_t(8));
        const QString log = testsupport::logFolderText(logs.path());
        QVERIFY(log.contains(QStringLiteral("AddAccountError: DbErrorCode.conflict")));
        QVERIFY(!log.contains(QStringLiteral("secret-9")));
        // This is the password user2 already has, so neither the rejected input nor the existing
        // account's secret may be logged.
        QVERIFY(!log.contains(QStringLiteral("userpass")));
    }

    // An account that renames itself stays logged in under the new name.
    void renamingOneselfKeepsTheLogin() {
        ShellFixture fixture(Json{{"account", plant()}});
        fixture.login(QStringLiteral("admin2"));
        Shown shown;
        QTest::mouseClick(static_cast<QAbstractButton*>(shown.card("admin2")->editButton()), Qt::LeftButton);
        ContentDialog* dialog = editor();
        // Only the name changes; password and rights are left as the editor loaded them.
        typeInto(field<AppTextField>(dialog, "usernameField")->lineEdit(), QStringLiteral("chief"));
        save(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"Successfully"}, 3000);
        // The saved session and the repository's current account both identify the login by name,
        // so both have to follow the change.
        QCOMPARE(localSettingsStore->sessionUsername(), std::optional<QString>(QStringLiteral("chief")));
        QCOMPARE(configRepository->currentAccount()->username, QStringLiteral("chief"));
        const Json stored = storedAccount(fixture, "chief");
        QVERIFY(stored["settingPermissions"] == Json::array({"account", "device"}));  // own rights unchanged
        // The renamed account must still be recognised as the viewer's own, since its own card
        // comes first.
        QTRY_COMPARE_WITH_TIMEOUT(shown.names().first(), QStringLiteral("chief"), 3000);
    }

    // Delete asks first; only "Delete" removes; deleting oneself is refused by the repository.
    void deleteAsksFirst() {
        ShellFixture fixture(Json{{"account", plant()}});
        fixture.login(QStringLiteral("admin2"));
        Shown shown;
        QTest::mouseClick(static_cast<QAbstractButton*>(shown.card("user2")->deleteButton()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
        QCOMPARE(openDialogs().first()->title(), QStringLiteral("Delete Account"));
        answerDialog(QStringLiteral("Cancel"));
        // Cancel must leave all eight accounts in place before the second attempt, which looks the
        // card up afresh.
        QCOMPARE(fixture.service->config["account"].size(), size_t(8));
        QTest::mouseClick(static_cast<QAbstractButton*>(shown.card("user2")->deleteButton()), Qt::LeftButton);
        answerDialog(QStringLiteral("Delete"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"Successfully"}, 3000);
        QCOMPARE(fixture.service->config["account"].size(), size_t(7));
        QVERIFY(storedAccount(fixture, "user2").is_null());
        QTRY_VERIFY_WITH_TIMEOUT(!shown.names().contains(QStringLiteral("user2")), 3000);
        // The page has no delete button on one's own card, so this rule can only be reached by
        // calling the repository function directly. The error is thrown as a DbErrorCode value,
        // and anything but a conflict leaves the flag false.
        bool refused = false;
        try {
            testsupport::awaitTask(deleteAccount(QStringLiteral("id-admin2")));
        } catch (DbErrorCode code) {
            refused = code == DbErrorCode::conflict;
        }
        QVERIFY(refused);
    }

    // A failed service leaves the list as it was and shows "Failed".
    void failedDeleteShowsFailed() {
        ShellFixture fixture(Json{{"account", plant()}});
        fixture.login(QStringLiteral("root1"));
        // Set after login, so that only what follows meets the refusal.
        fixture.service->refuse = true;
        Shown shown;
        QTest::mouseClick(static_cast<QAbstractButton*>(shown.card("user3")->deleteButton()), Qt::LeftButton);
        answerDialog(QStringLiteral("Delete"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.toasts(), QStringList{"Failed"}, 3000);
        QVERIFY(shown.names().contains(QStringLiteral("user3")));
        // The repository still holds all eight accounts. The page shows root1 only six of them,
        // because the other two roots are hidden.
        QCOMPARE(configRepository->accounts.list().size(), 8);
    }
};

KORVANA_TEST(AccountsPageTest)
#include "AccountsPageTest.moc"
