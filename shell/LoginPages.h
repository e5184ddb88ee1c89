#pragma once

#include "core/app/Localization.h"
// The two pages the gate shows once the main service is ready and nobody is logged in: the
// login page when a root account exists, the sign-up page, which creates the root account,
// when none does. Both end by remembering the user name and asking the gate to decide again.

#include "shell/GateController.h"
#include "shell/LoginForms.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AppTextField;
class PasswordField;
class QPushButton;
class ShowErrors;

// The white page with the title bar and, centred, a card holding a title, a column of fields
// and an action button.
class AccountFormPage : public QWidget {
    Q_OBJECT
public:
    explicit AccountFormPage(QWidget* parent = nullptr);

protected:
    void setCard(const LocalText& title, const QList<QWidget*>& fields, QPushButton* action);
    // The keyboard starts in the first field whenever the page comes on screen.
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> m_firstField;
};

class LoginPage : public AccountFormPage {
    Q_OBJECT
public:
    explicit LoginPage(QWidget* parent = nullptr);

    const LoginFormState& state() const { return m_state; }
    QPushButton* loginButton() const { return m_button; }
    AppTextField* userNameField() const { return m_userName; }
    PasswordField* passwordField() const { return m_password; }
    QCoro::Task<> submit();

private:
    void refreshButton();

    LoginFormState m_state;
    AppTextField* m_userName = nullptr;
    PasswordField* m_password = nullptr;
    QPushButton* m_button = nullptr;
};

class SignUpPage : public AccountFormPage {
    Q_OBJECT
public:
    explicit SignUpPage(QWidget* parent = nullptr);

    const SignUpFormState& state() const { return m_state; }
    QPushButton* submitButton() const { return m_button; }
    AppTextField* userNameField() const { return m_userName; }
    PasswordField* passwordField() const { return m_password; }
    PasswordField* confirmationField() const { return m_confirmation; }
    // Submit pressed: creates the account when the input is valid, else shows the field errors.
    void onSubmitPressed();

private:
    QCoro::Task<> submit();
    void refreshMessages();

    SignUpFormState m_state;
    BusyOverlayHold m_busy{this};
    ShowErrors* m_showErrors = nullptr;
    AppTextField* m_userName = nullptr;
    PasswordField* m_password = nullptr;
    PasswordField* m_confirmation = nullptr;
    QPushButton* m_button = nullptr;
};
