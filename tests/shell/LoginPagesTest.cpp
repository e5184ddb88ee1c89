/*
 * Drives the login and sign-up pages with simulated keys and clicks, then checks the results in
 * the gate controller's stateChanged signal, the session name in localSettingsStore, the fixture's
 * service, and the dialogs or toasts on screen. Each test builds a ShellFixture with the stored
 * accounts, then a GateHost, then the page as a child of the host's root. That order also makes
 * the host and its page go away before the fixture. Results that may need the event loop are
 * awaited with the QTRY macros. Dialogs are found through the application-wide widget list, so
 * they are closed after each test to keep them out of the next one.
 */
#include "shell/GateController.h"
#include "shell/LoginPages.h"
#include "shell/ui/AppTheme.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "shell/ui/Dialogs.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"

namespace {
Json twoAccounts() {
    return Json{{"account", Json::array({ShellFixture::account("root", "secret", "root"),
                                         ShellFixture::account("op", "pw12", "user")})}};
}

// Searches the whole application, so it does not matter which window a dialog hangs from. Hidden
// dialogs are left out because a closed one can still exist as a widget. The order of allWidgets()
// is not defined, so compare only lists of at most one title.
QStringList openDialogTitles() {
    QStringList titles;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<ContentDialog*>(w); dialog && dialog->isVisible()) titles << dialog->title();
    return titles;
}

// Rejects hidden dialogs as well as visible ones, then runs the event loop once so that queued
// results of the closing are handled before the caller goes on.
void closeDialogs() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<ContentDialog*>(w)) dialog->reject();
    QCoreApplication::processEvents();
}

// A root with a gate controller above the page, to count the gate's decisions.
struct GateHost {
    // The member order matters: the controller takes the address of root, and the spy connects to
    // the controller. On destruction the spy goes first, then root deletes the controller and the
    // page as its children.
    QWidget root;
    GateController* controller = new GateController(GateInputs{}, &root);
    // Busy changes count here as well as refreshes: a login gives one signal, a successful sign-up
    // gives three.
    QSignalSpy refreshes{controller, &GateController::stateChanged};
    GateHost() { root.resize(1200, 800); }
};

// Replaces the old text instead of appending to it. The keys are sent straight to the edit, so it
// needs no keyboard focus, and each character passes through the edit's normal key handling.
void type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
}
}  // namespace

class LoginPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after every test function and after every data row, including failed
    // ones.
    void cleanup() { closeDialogs(); }

    void loginNeedsBothFieldsAndChecksExactly() {
        ShellFixture fixture(twoAccounts());
        GateHost host;
        auto* page = new LoginPage(&host.root);
        host.root.show();
        QVERIFY(!page->loginButton()->isEnabled());
        type(page->userNameField()->lineEdit(), QStringLiteral("root"));
        QVERIFY(!page->loginButton()->isEnabled());
        type(page->passwordField()->lineEdit(), QStringLiteral("Secret"));  // letter case counts
        QVERIFY(page->loginButton()->isEnabled());
        page->loginButton()->click();
        // The dialog may open only after click() has returned, so the check is repeated while
        // events run.
        QTRY_COMPARE(openDialogTitles(), QStringList{"Username or password is incorrect"});
        // A refused login must leave no trace: no remembered name and no signal to the gate.
        QCOMPARE(localSettingsStore->sessionUsername(), std::nullopt);
        QCOMPARE(host.refreshes.count(), 0);
        QCOMPARE(page->userNameField()->text(), QStringLiteral("root"));  // the fields keep their text
        // Without this the first dialog would still be listed when the end of the test checks that
        // the right password opened none.
        closeDialogs();

        type(page->passwordField()->lineEdit(), QStringLiteral("secret"));
        page->loginButton()->click();
        QTRY_COMPARE(host.refreshes.count(), 1);
        QCOMPARE(localSettingsStore->sessionUsername(), std::optional<QString>(QStringLiteral("root")));
        QVERIFY(openDialogTitles().isEmpty());
    }

    // Disabled, the Login button is grey, not the accent colour of a button that can be pressed.
    void loginButtonLooksDisabledWhileDisabled() {
        // The theme applies to the whole application and supplies the accent colour that is
        // compared below.
        applyAppTheme(*qApp);
        ShellFixture fixture(twoAccounts());
        GateHost host;
        auto* page = new LoginPage(&host.root);
        host.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.root));
        const QColor accent = appThemeOf(page).palette().accent();
        // Each call grabs the button anew, so it shows the current state. The pixel lies halfway
        // across and three rows below the top edge, to hit the fill rather than the label: in an
        // image 80 pixels wide it is (40, 3).
        const auto background = [&] {
            const QImage image = page->loginButton()->grab().toImage();
            return image.pixelColor(image.width() / 2, 3);
        };
        QVERIFY(!page->loginButton()->isEnabled());
        QVERIFY(background() != accent);
        type(page->userNameField()->lineEdit(), QStringLiteral("root"));
        type(page->passwordField()->lineEdit(), QStringLiteral("secret"));
        QVERIFY(page->loginButton()->isEnabled());
        QCOMPARE(background(), accent);
        // The application object outlives this test, so the style sheet and palette are reset for
        // the tests that follow.
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
    }

    void enterSubmitsTheLoginForm() {
        ShellFixture fixture(twoAccounts());
        GateHost host;
        auto* page = new LoginPage(&host.root);
        host.root.show();
        type(page->userNameField()->lineEdit(), QStringLiteral("root"));
        QTest::keyClick(page->userNameField()->lineEdit(), Qt::Key_Return);  // not yet submittable
        // Gives a submit that was wrongly started the chance to reach the spy; otherwise the zero
        // below could simply be read too early.
        QCoreApplication::processEvents();
        QCOMPARE(host.refreshes.count(), 0);
        type(page->passwordField()->lineEdit(), QStringLiteral("secret"));
        QTest::keyClick(page->passwordField()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(host.refreshes.count(), 1);
        QCOMPARE(localSettingsStore->sessionUsername(), std::optional<QString>(QStringLiteral("root")));
    }

    // From the keyboard alone: the page opens with the keyboard in its first field, Tab goes
    // from field to field, Enter submits; the account is remembered as logged in.
    void keyboardAloneFromTheFirstField_data() {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<QStringList>("typed");  // into the fields, top to bottom
        // The first typed text is also the session name expected at the end. Sign-up types its
        // password twice, the second time for the confirmation field.
        QTest::newRow("login") << false << QStringList{"root", "secret"};
        QTest::newRow("sign-up") << true << QStringList{"owner", "pass1", "pass1"};
    }
    void keyboardAloneFromTheFirstField() {
        QFETCH(bool, signUp);
        QFETCH(QStringList, typed);
        applyAppTheme(*qApp);  // Tab follows the screen, as in the application
        // Sign-up starts without any account, while login needs the stored root to match.
        ShellFixture fixture(signUp ? Json::object() : twoAccounts());
        GateHost host;
        QWidget* page = signUp ? static_cast<QWidget*>(new SignUpPage(&host.root)) : new LoginPage(&host.root);
        // The root has no layout that would stretch the page to its size.
        page->resize(host.root.size());
        host.root.show();
        // focusWidget() is null until a window of the application is active, so the focus checks
        // have to wait for that.
        QVERIFY(QTest::qWaitForWindowActive(&host.root));
        QList<QLineEdit*> fields;
        if (auto* form = qobject_cast<SignUpPage*>(page))
            fields = {form->userNameField()->lineEdit(), form->passwordField()->lineEdit(),
                      form->confirmationField()->lineEdit()};
        else if (auto* form = qobject_cast<LoginPage*>(page))
            fields = {form->userNameField()->lineEdit(), form->passwordField()->lineEdit()};
        // No Tab is sent for the first field, which proves that the page itself put the focus
        // there. Later rounds press Tab first: for i = 1 it must lead from the user name to the
        // password. Keys go to whichever widget has the focus, never directly to the expected
        // field.
        for (qsizetype i = 0; i < typed.size(); ++i) {
            if (i > 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(fields[i]));
            QTest::keyClicks(QApplication::focusWidget(), typed[i]);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(localSettingsStore->sessionUsername(), std::optional<QString>(typed.first()));
        // Login and sign-up emit different numbers of signals, so only the presence of one is
        // checked.
        QTRY_VERIFY(host.refreshes.count() > 0);
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
    }

    void enterSubmitsTheSignUpForm() {
        ShellFixture fixture;
        GateHost host;
        auto* page = new SignUpPage(&host.root);
        host.root.show();
        type(page->userNameField()->lineEdit(), QStringLiteral("owner"));
        type(page->passwordField()->lineEdit(), QStringLiteral("pass1"));
        type(page->confirmationField()->lineEdit(), QStringLiteral("pass1"));
        // Key_Enter is the keypad's key; the login test uses Key_Return, and both have to submit.
        QTest::keyClick(page->confirmationField()->lineEdit(), Qt::Key_Enter);
        // The service lists the sections written to it, so this also proves that the form was sent
        // exactly once.
        QTRY_COMPARE(fixture.service->sections, QStringList{"account"});
        QTRY_COMPARE(localSettingsStore->sessionUsername(), std::optional<QString>(QStringLiteral("owner")));
    }

    void signUpShowsErrorsOnlyAfterARejectedSubmit_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("userMessage");
        QTest::addColumn<QString>("confirmationMessage");
        // An empty expected message means that the field must show none. "abc" has three
        // characters, one too few, while its passwords agree; in the next row the name is long
        // enough and only the confirmation differs.
        QTest::newRow("short name") << "abc" << "pass1" << "pass1" << "At least 4 characters" << "";
        QTest::newRow("mismatch") << "admin" << "pass1" << "pass2" << "" << "Password not match";
    }
    void signUpShowsErrorsOnlyAfterARejectedSubmit() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, userMessage);
        QFETCH(QString, confirmationMessage);
        ShellFixture fixture;
        GateHost host;
        auto* page = new SignUpPage(&host.root);
        host.root.show();
        type(page->userNameField()->lineEdit(), user);
        type(page->passwordField()->lineEdit(), password);
        type(page->confirmationField()->lineEdit(), confirmation);
        QVERIFY(!page->userNameField()->messageShown());
        QVERIFY(!page->confirmationField()->messageShown());
        page->submitButton()->click();
        // A hidden message counts as empty, so a text that is held but not shown does not fail the
        // row.
        QCOMPARE(page->userNameField()->messageShown() ? page->userNameField()->message() : QString(), userMessage);
        QCOMPARE(page->confirmationField()->messageShown() ? page->confirmationField()->message() : QString(),
                 confirmationMessage);
        QVERIFY(fixture.service->sections.isEmpty());  // nothing was sent
        // From now on the messages follow the typing.
        type(page->userNameField()->lineEdit(), QString(21, u'x'));
        // No second click is needed: 21 characters, one over the limit, bring up the message at
        // once because the earlier submit was rejected.
        QVERIFY(page->userNameField()->messageShown());
        QCOMPARE(page->userNameField()->message(), QStringLiteral("Exceeds the maximum length of 20 characters"));
    }

    void signUpCreatesTheRootAccount() {
        ShellFixture fixture;
        GateHost host;
        auto* page = new SignUpPage(&host.root);
        host.root.show();
        const QString longName(25, u'n');  // no upper limit on submit
        type(page->userNameField()->lineEdit(), longName);
        type(page->passwordField()->lineEdit(), QStringLiteral("pass1"));
        type(page->confirmationField()->lineEdit(), QStringLiteral("pass1"));
        page->submitButton()->click();
        // Waiting for the third signal means that the whole sign-up has finished, so the checks
        // below can read their values directly.
        QTRY_COMPARE(host.refreshes.count(), 3);  // busy on, busy off, refresh
        QCOMPARE(fixture.service->sections, QStringList{"account"});
        const Json sent = fixture.service->config["account"];
        // QCOMPARE wants the same type on both sides, hence size_t.
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0]["username"].get<QString>(), longName);
        QCOMPARE(sent[0]["role"], Json("root"));
        QVERIFY(sent[0]["settingPermissions"].is_null());
        QVERIFY(!sent[0]["id"].get<QString>().isEmpty());
        // The new account must be in the local repository too, not only in what the service
        // received.
        QCOMPARE(configRepository->accounts.list().size(), 1);
        QCOMPARE(localSettingsStore->sessionUsername(), std::optional<QString>(longName));
        QVERIFY(!host.controller->busy());
    }

    void signUpWithATakenNameSaysSo() {
        // The stored password differs from the one typed below, so the name alone causes the
        // refusal, and it happens before anything is sent.
        ShellFixture fixture(Json{{"account", Json::array({ShellFixture::account("admin", "pw12", "admin")})}});
        GateHost host;
        auto* page = new SignUpPage(&host.root);
        host.root.show();
        type(page->userNameField()->lineEdit(), QStringLiteral("admin"));
        type(page->passwordField()->lineEdit(), QStringLiteral("pass1"));
        type(page->confirmationField()->lineEdit(), QStringLiteral("pass1"));
        page->submitButton()->click();
        QTRY_COMPARE(openDialogTitles(), QStringList{"Username is existed"});
        QVERIFY(fixture.service->sections.isEmpty());
        QCOMPARE(localSettingsStore->sessionUsername(), std::nullopt);
    }

    void signUpShowsAFailureWhenTheAccountCannotBeSaved() {
        ShellFixture fixture;
        // Set before the submit, so that the write of the new account is the call that fails.
        fixture.service->refuse = true;
        GateHost host;
        auto* page = new SignUpPage(&host.root);
        host.root.show();
        type(page->userNameField()->lineEdit(), QStringLiteral("admin"));
        type(page->passwordField()->lineEdit(), QStringLiteral("pass1"));
        type(page->confirmationField()->lineEdit(), QStringLiteral("pass1"));
        page->submitButton()->click();
        QTRY_VERIFY(!visibleToasts(page->window()).isEmpty());
        ToastBar* toast = visibleToasts(page->window()).constLast();
        QCOMPARE(toast->kind(), MessageType::error);
        QVERIFY(toast->title().contains(QStringLiteral("connection refused")));
        // The error's text is shown to the user, so neither part of the toast may contain the
        // password that was typed.
        QVERIFY(!toast->title().contains(QStringLiteral("pass1")) && !toast->content().contains(QStringLiteral("pass1")));
        QCOMPARE(localSettingsStore->sessionUsername(), std::nullopt);  // nobody remembered
        QVERIFY(configRepository->accounts.list().isEmpty());
        QVERIFY(!host.controller->busy());  // the overlay is lifted again
        // std::get throws if the state holds another alternative, so this checks the kind of state
        // as well as its flag.
        QCOMPARE(std::get<BusyState>(host.controller->state()).busy, false);
    }
};

// Q_OBJECT stands in a .cpp file here, so the moc output has to be included at the end, after the
// class is complete.
KORVANA_TEST(LoginPagesTest)
#include "LoginPagesTest.moc"
