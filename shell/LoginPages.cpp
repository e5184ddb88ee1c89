/*
 * Builds the login and sign-up pages on one shared card layout and runs their submit steps. Each
 * edit is copied into the form state first and then refreshes the button or the messages, so the
 * checks and submit read the state and not the widgets. A successful submit stores the login
 * session before it asks the gate to decide again. Both submits are coroutines: the page may be
 * destroyed while they wait, so they watch it through a QPointer and touch members afterwards only
 * while that is set.
 */
#include "shell/LoginPages.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/service/ApiError.h"
#include "shell/AppWindowBar.h"
#include "shell/GateController.h"
#include "shell/LoginActions.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FormFieldFrame.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Decodes the literals as UTF-8, which the Chinese and Vietnamese texts need.
Tr3Text text(const char* zhHant, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zhHant), QString::fromUtf8(vi), QString::fromUtf8(en));
}
}  // namespace

AccountFormPage::AccountFormPage(QWidget* parent) : QWidget(parent) {
    // Without this the Window colour set below would not be painted on a child widget.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, appThemeOf(this).palette().white());
    setPalette(pal);
}

// To be called once, at the end of a derived constructor: it installs the page's layout, and a
// widget takes only one. The fields must already hold their line edits, since they are searched
// for here.
void AccountFormPage::setCard(const LocalText& title, const QList<QWidget*>& fields, QPushButton* action) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppWindowBar({}, this));
    column->addStretch(1);

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("accountCard"));
    // With the minimum below, the width is fixed at 368, while the height follows the content up
    // to 756.
    card->setMaximumSize(368, 756);
    card->setMinimumWidth(368);
    // Makes a plain widget paint the whole style sheet box, border and rounded corners included.
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the border off the labels and fields inside the card.
    card->setStyleSheet(QStringLiteral("#accountCard { background: white; border: 1px solid %1; border-radius: 8px; }")
                            .arg(appThemeOf(this).palette().borderGrey().name()));
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 40));
    card->setGraphicsEffect(shadow);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 24, 24, 24);
    cardColumn->setSpacing(8);
    auto* titleLabel = new QLabel(card);
    setLocalText(titleLabel, title);
    titleLabel->setObjectName(QStringLiteral("accountCardTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    applyTextStyle(titleLabel, appThemeOf(this).darkHeadlineStyle());
    cardColumn->addWidget(titleLabel);
    auto* fieldBox = new QWidget(card);
    auto* fieldColumn = new QVBoxLayout(fieldBox);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(4);
    for (QWidget* field : fields) {
        fieldColumn->addWidget(field);
        // Enter in a field presses the action, as far as it may be pressed now.
        for (QLineEdit* edit : field->findChildren<QLineEdit*>()) {
            // The button is the context object, so the connection ends with it and the captured
            // pointer is not used after that.
            connect(edit, &QLineEdit::returnPressed, action, [action] {
                if (action->isEnabled()) action->click();
            });
        }
    }
    cardColumn->addWidget(fieldBox);
    cardColumn->addSpacing(8);
    if (!fields.isEmpty()) {
        // The focus goes to the line edit inside the first field; a field without one takes it
        // itself.
        const QList<QLineEdit*> edits = fields.first()->findChildren<QLineEdit*>();
        m_firstField = edits.isEmpty() ? fields.first() : edits.first();
    }
    action->setParent(card);
    cardColumn->addWidget(action);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
}

void AccountFormPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* focus = QApplication::focusWidget();
    // A show event also comes when a minimised window is restored; a focus already inside the page
    // then stays where the user left it.
    if (m_firstField && !(focus && isAncestorOf(focus))) m_firstField->setFocus(Qt::OtherFocusReason);
}

LoginPage::LoginPage(QWidget* parent) : AccountFormPage(parent) {
    setObjectName(QStringLiteral("loginPage"));
    AppTextField::Options userOptions;
    userOptions.label = text("使用者名稱", "Tên đăng nhập", "Username");
    userOptions.required = true;
    // The callback stores the value before refreshButton, because canSubmit reads only m_state.
    m_userName = new AppTextField(
        [this](const QString& value) {
            m_state.userName = value;
            refreshButton();
        },
        userOptions, this);
    m_userName->setObjectName(QStringLiteral("loginUserName"));
    PasswordField::Options passwordOptions;
    passwordOptions.label = text("密碼", "Mật khẩu", "Password");
    m_password = new PasswordField(
        [this](const QString& value) {
            m_state.password = value;
            refreshButton();
        },
        passwordOptions, this);
    m_password->setObjectName(QStringLiteral("loginPassword"));
    m_button = new PrimaryButton(text("登入", "Đăng nhập", "Login"), std::nullopt, [this] { submit(); }, this);
    m_button->setObjectName(QStringLiteral("loginButton"));
    setCard(text("登入", "Đăng nhập", "Login"), {m_userName, m_password}, m_button);
    // Both values are still unset here, so the button starts disabled.
    refreshButton();
}

void LoginPage::refreshButton() { m_button->setEnabled(m_state.canSubmit()); }

// Public, so it repeats the check that the button's enabled state already makes. The values are
// copied before the wait, so later edits in the fields do not change what is saved.
QCoro::Task<> LoginPage::submit() {
    if (!m_state.canSubmit()) co_return;
    QPointer<LoginPage> self(this);
    const QString userName = m_state.userName.value_or(QString());
    const QString password = m_state.password.value_or(QString());
    // The isSet test must come first, as the repository is dereferenced after it. With no
    // configuration loaded the login counts as failed and ends in the same message as a wrong
    // password.
    const bool ok = configRepository.isSet() && checkLogin(*configRepository, userName, password);
    if (ok) {
        try {
            co_await localSettingsStore->saveLoginSession(userName, password);
        } catch (...) {
            if (self) showFailureToast(this);
            co_return;
        }
    }
    // After a wait the page may be gone; both branches below need it as their widget.
    if (!self) co_return;
    if (ok) refreshGate(this);
    else
        showMessageDialog(this, text("關閉", "Đóng", "Close"),
                          text("使用者名稱或密碼不正確", "Tên đăng nhập hoặc mật khẩu không đúng",
                               "Username or password is incorrect"));
}

SignUpPage::SignUpPage(QWidget* parent) : AccountFormPage(parent) {
    setObjectName(QStringLiteral("signUpPage"));
    m_showErrors = new ShowErrors(this);
    AppTextField::Options userOptions;
    userOptions.label = text("使用者名稱", "Tên đăng nhập", "Username");
    userOptions.required = true;
    // The check ignores its argument and reads m_state, which the change callback below keeps
    // current.
    userOptions.check = [this](const QString&) { return m_state.userNameAccepted(); };
    m_userName = new AppTextField(
        [this](const QString& value) {
            m_state.userName = value;
            refreshMessages();
        },
        userOptions, this);
    m_userName->setObjectName(QStringLiteral("signUpUserName"));
    PasswordField::Options passwordOptions;
    passwordOptions.label = text("密碼", "Mật khẩu", "Password");
    passwordOptions.check = [this](const QString&) { return m_state.passwordAccepted(); };
    m_password = new PasswordField(
        [this](const QString& value) {
            m_state.password = value;
            refreshMessages();
        },
        passwordOptions, this);
    m_password->setObjectName(QStringLiteral("signUpPassword"));
    PasswordField::Options confirmationOptions;
    confirmationOptions.label = text("確認密碼", "Xác nhận mật khẩu", "Confirmation Password");
    confirmationOptions.check = [this](const QString&) { return m_state.confirmationAccepted(); };
    confirmationOptions.message = SignUpFormState::confirmationMessage();
    m_confirmation = new PasswordField(
        [this](const QString& value) {
            m_state.confirmation = value;
            refreshMessages();
        },
        confirmationOptions, this);
    m_confirmation->setObjectName(QStringLiteral("signUpConfirmation"));
    // The casts give the braced list a single element type, which could not be deduced from two
    // different pointer types. All three fields share one ShowErrors, so a single turnOn reaches
    // them together.
    for (FormField* field : {static_cast<FormField*>(m_userName), static_cast<FormField*>(m_password),
                             static_cast<FormField*>(m_confirmation)})
        field->attachShowErrors(m_showErrors);
    m_button = new PrimaryButton(text("提交", "Gửi", "Submit"), std::nullopt, [this] { onSubmitPressed(); }, this);
    m_button->setObjectName(QStringLiteral("signUpButton"));
    setCard(text("註冊", "Đăng ký", "Sign up"), {m_userName, m_password, m_confirmation}, m_button);
    refreshMessages();
}

void SignUpPage::refreshMessages() {
    // The messages follow the text (too short or too long); each shows only while its check fails.
    m_userName->setMessage(m_state.userNameMessage());
    m_password->setMessage(m_state.passwordMessage());
    m_confirmation->setMessage(SignUpFormState::confirmationMessage());
}

// For example, the name "abc" has 3 characters, so isValid is false; with submitted set,
// userNameAccepted turns false as well and the field can show its length message.
void SignUpPage::onSubmitPressed() {
    if (m_state.isValid()) {
        submit();
        return;
    }
    // Set before turnOn, because until then every field check passes and there would be no error
    // to show.
    m_state.submitted = true;
    m_showErrors->turnOn();
    refreshMessages();
}

// The busy hold is taken before the first wait and released on each path where the page still
// exists. When the page is gone, m_busy went with it and must not be touched.
QCoro::Task<> SignUpPage::submit() {
    QPointer<SignUpPage> self(this);
    const QString userName = m_state.userName.value_or(QString());
    const QString password = m_state.password.value_or(QString());
    bool created = false;
    m_busy.hold();
    try {
        // Thrown inside the try so that a missing configuration takes the same way out as a failed
        // save: the hold is released and a toast appears.
        if (!configRepository.isSet()) throw std::runtime_error("the configuration is not loaded");
        created = co_await createRootAccount(*configRepository, userName, password);
        // A taken name leaves created false, so no session is stored and the message at the end is
        // shown.
        if (created) co_await localSettingsStore->saveLoginSession(userName, password);
    } catch (...) {
        // Saving the account failed (service unreachable, list refused): tell the user, remember
        // nobody and stay on the page.
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            m_busy.release();
            showFailureToast(this, describeFailure(failure).user);
        }
        co_return;
    }
    if (!self) co_return;
    // Released before the gate or the dialog takes over, so that the overlay does not cover the
    // dialog.
    m_busy.release();
    if (created) refreshGate(this);
    else showMessageDialog(this, text("關閉", "Đóng", "Close"),
                           text("使用者名稱已存在", "Tên đăng nhập đã tồn tại", "Username is existed"));
}
