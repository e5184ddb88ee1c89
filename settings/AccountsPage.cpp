/*
 * Shows the accounts as a list of cards, rebuilt whole by refresh(), and runs add, edit and delete
 * as coroutines started from the buttons. Adding and editing work on an AccountEditorForm that the
 * dialog's fields write to directly; toAccount() turns it into an account or refuses it, and
 * runChange() hands the result to the repository. Deleting asks first and then goes by id. The
 * coroutines hold the page through a QPointer and test it after waiting, since the page may be
 * destroyed meanwhile.
 */
#include "settings/AccountsPage.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/AccountAccess.h"
#include "core/model/Failure.h"
#include "core/model/ConfigRepository.h"
#include "core/model/Options.h"
#include "settings/AccountCard.h"
#include "settings/SettingsChanges.h"
#include "settings/SettingsSections.h"
#include "shell/GateController.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FocusOrder.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"
#include "shell/ui/Validators.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int kMinimum = 4;
constexpr int kMaximum = 20;

Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// Both bounds are included: "abc" is refused, "abcd" passes, and so does a text of 20. QString
// counts UTF-16 units, so a character outside the basic plane counts as two.
bool lengthOk(const QString& text) { return text.size() >= kMinimum && text.size() <= kMaximum; }

// None when the repository is not set, so callers need no check of their own before asking.
std::optional<Account> currentAccountNow() {
    return configRepository.isSet() ? configRepository->currentAccount() : std::nullopt;
}

// The editor's fields over a form. The role decides whether the sections field shows; every
// change of the role lays the fields out again.
class AccountEditorContent : public QWidget {
public:
    // The form is kept by reference and written on each edit, so it must outlive this widget. The
    // current account is copied.
    AccountEditorContent(AccountEditorForm& form, const Account& current, bool editingSelf, ShowErrors* showErrors)
        : m_form(form), m_current(current), m_editingSelf(editingSelf), m_showErrors(showErrors) {
        setObjectName(QStringLiteral("accountEditor"));
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(4);
        build();
    }

private:
    // The fields, for the keyboard to stay on one while they are laid out again.
    enum class Key { username, password, confirm, role, permissions };

    // The focus keeper has to bracket the whole rebuild: add() registers each new field under its
    // key between begin() and end().
    void build() {
        m_focusKeeper.begin(this);
        buildFields();
        m_focusKeeper.end();
    }

    void buildFields() {
        // takeAt() hands the layout item over, so it is deleted here. The widget is only scheduled
        // for deletion and stays a child until the event loop runs, hence hide(), which keeps old
        // fields from showing among the new ones.
        while (QLayoutItem* item = m_column->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        AppTextField::Options name;
        name.label = t("用戶名", "Tên người dùng", "Username");
        name.required = true;
        name.initialText = m_form.username;
        name.check = [this](const QString&) { return lengthOk(m_form.username); };
        auto* username = new AppTextField(
            [this](const QString& text) {
                m_form.username = text;
                m_username->setMessage(lengthMessage(text, kMaximum, kMinimum));
            },
            name, this);
        username->setObjectName(QStringLiteral("usernameField"));
        username->setMessage(lengthMessage(m_form.username, kMaximum, kMinimum));
        // The field's callback reaches it through this member, which is set anew on each rebuild
        // so that messages go to the field now shown.
        m_username = username;
        add(Key::username, username);

        // The password and its confirmation start from the form, so a rebuild after a change of
        // role keeps what was typed.
        PasswordField::Options password;
        password.label = t("密碼", "Mật khẩu", "Password");
        password.initialText = m_form.password;
        password.revealable = false;
        password.check = [this](const QString&) { return lengthOk(m_form.password); };
        password.message = lengthMessage(m_form.password, kMaximum, kMinimum);
        auto* passwordField = new PasswordField(
            [this](const QString& text) {
                m_form.password = text;
                m_password->setMessage(lengthMessage(text, kMaximum, kMinimum));
                // With "abcd1" in both boxes, typing a 2 in this one makes the confirmation wrong
                // although its own text did not change.
                m_confirm->refreshMessage();  // the match is judged again
            },
            password, this);
        passwordField->setObjectName(QStringLiteral("passwordField"));
        m_password = passwordField;
        add(Key::password, passwordField);

        PasswordField::Options confirm;
        confirm.label = t("確認密碼", "Xác nhận mật khẩu", "Confirmation Password");
        confirm.initialText = m_form.confirmPassword;
        confirm.revealable = false;
        confirm.check = [this](const QString&) { return m_form.confirmPassword == m_form.password; };
        confirm.message = t("密碼不匹配", "Mật khẩu không khớp", "Password not match");
        auto* confirmField = new PasswordField([this](const QString& text) { m_form.confirmPassword = text; }, confirm, this);
        confirmField->setObjectName(QStringLiteral("confirmPasswordField"));
        m_confirm = confirmField;
        add(Key::confirm, confirmField);

        // Nobody changes their own role or sections here, so the form ends after the passwords.
        // toAccount() then takes both values from the edited account.
        if (m_editingSelf) return;
        using RoleField = SelectField<AccountRole>;
        QList<RoleField::Option> roles;
        // The choices come from the logged-in account's role, not from the role of the account
        // being edited.
        for (AccountRole role : assignableRoles(m_current))
            roles << RoleField::Option{role, [role](const KVLocalizations&) { return enumDisplayName(role); }};
        std::optional<RoleField::Option> chosen;
        if (m_form.role) chosen = RoleField::Option{*m_form.role, {}};
        RoleField::Options roleOptions;
        roleOptions.required = true;
        roleOptions.message = EditorForm::requiredMessage();
        roleOptions.check = [](const std::optional<RoleField::Option>& v) { return v.has_value(); };
        auto* role = new RoleField(
            t("角色", "Vai trò", "Role"), roles, chosen,
            [this](const std::optional<RoleField::Option>& v) {
                // Sections already chosen stay in the form when the role moves away from admin, so
                // moving back shows them again. toAccount() leaves them out for the other roles.
                m_form.role = v ? std::optional<AccountRole>(v->value) : std::nullopt;
                // Laid out again after the choice has been reported.
                QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
            },
            roleOptions, this);
        role->setObjectName(QStringLiteral("roleField"));
        add(Key::role, role);

        // An unset role differs from admin too, so the sections field is also absent until a role
        // is chosen.
        if (m_form.role != AccountRole::admin) return;
        // The permissions are chosen by value: the labels follow the language, the choice does not.
        auto* permissions = multiSelectOptionField<SettingPermission>(
            t("取消", "Hủy", "Cancel"), optionsOf(enumValues<SettingPermission>(), &settingPermissionOption),
            m_form.permissions.value_or(QList<SettingPermission>{}), true, t("許可", "Quyền", "Permission"),
            [this](const QList<SettingPermission>& chosen) { m_form.permissions = chosen; },
            // The check judges the chosen list itself: the form learns it only after the check.
            [](const QList<SettingPermission>& chosen) { return !chosen.isEmpty(); }, EditorForm::requiredMessage(),
            t("完成", "Hoàn thành", "Done"));
        permissions->setObjectName(QStringLiteral("permissionField"));
        add(Key::permissions, permissions);
    }

    // The key names the field across rebuilds, as the widget itself is replaced each time. The
    // fields share one ShowErrors object, the same one the dialog receives.
    void add(Key key, FormField* field) {
        m_focusKeeper.add(int(key), field);
        field->attachShowErrors(m_showErrors);
        m_column->addWidget(field);
    }

    AccountEditorForm& m_form;
    Account m_current;
    bool m_editingSelf;
    ShowErrors* m_showErrors;
    QVBoxLayout* m_column;
    // These fields are destroyed and remade by buildFields(); a QPointer turns null instead of
    // dangling when its field goes.
    QPointer<AppTextField> m_username;
    QPointer<PasswordField> m_password;
    QPointer<PasswordField> m_confirm;
    FieldFocusKeeper m_focusKeeper;
};
}  // namespace

// The comparison is strict, so an account is not offered its own role, and the lowest role gets an
// empty list.
QList<AccountRole> assignableRoles(const Account& current) {
    QList<AccountRole> roles;
    for (AccountRole role : enumValues<AccountRole>())
        if (roleRank(role) < roleRank(current.role)) roles << role;
    return roles;
}

QList<Account> visibleAccounts(const ConfigRepository& repository) {
    const std::optional<Account> current = repository.currentAccount();
    if (!current) return {};
    // The current account is placed by hand because the loop starts one rank below it. Other
    // accounts of the same rank are therefore left out, and the current one cannot appear twice.
    QList<Account> visible{*current};
    // Highest role first; store order within a role.
    for (int rank = roleRank(current->role) - 1; rank >= 1; --rank)
        for (const Account& account : repository.accounts.list())
            if (roleRank(account.role) == rank) visible << account;
    return visible;
}

// The stored password fills both boxes, so an edit that leaves them alone passes the match check.
// For a new account the id stays empty and the role unset, which toAccount() refuses until one is
// chosen.
AccountEditorForm AccountEditorForm::init(const std::optional<Account>& account) {
    AccountEditorForm form;
    if (!account) return form;
    form.id = account->id;
    form.username = account->username;
    form.password = account->password;
    form.confirmPassword = account->password;
    form.role = account->role;
    form.permissions = account->settingPermissions;
    return form;
}

bool AccountEditorForm::permissionsValid() const {
    if (role != AccountRole::admin) return true;
    return permissions && !permissions->isEmpty();
}

// Works on a copy, so a refused attempt leaves the form as the user typed it.
std::optional<Account> AccountEditorForm::toAccount(const std::optional<Account>& editedSelf) const {
    AccountEditorForm form = *this;
    // This comes before the checks: the role tested below is then the account's own, whatever the
    // form holds.
    if (editedSelf) {
        form.role = editedSelf->role;
        form.permissions = editedSelf->settingPermissions;
    }
    if (!lengthOk(form.username) || !lengthOk(form.password) || form.password != form.confirmPassword || !form.role)
        return std::nullopt;
    // One's own sections are not judged, since the editor offers no field to correct them. An
    // admin with an empty list can still change their name or password.
    if (!editedSelf && !form.permissionsValid()) return std::nullopt;
    Account account;
    account.id = form.id;
    account.username = form.username;
    account.password = form.password;
    account.role = *form.role;
    // For a role other than admin the list stays unset, even if the form still holds sections
    // chosen before the role was changed.
    if (editedSelf) account.settingPermissions = editedSelf->settingPermissions;
    else if (*form.role == AccountRole::admin) account.settingPermissions = form.permissions;
    return account;
}

QCoro::Task<std::optional<Account>> openAccountEditor(QWidget* context, Account current, LocalText title,
                                                      std::optional<Account> account) {
    // Ids are compared, so the account is recognised as one's own even when its name differs from
    // the one in current. Adding passes no account and is never a self-edit.
    const bool editingSelf = account && account->id == current.id;
    // The form is shared between this coroutine and the result callback, so the callback can read
    // it whenever the dialog calls it.
    auto form = std::make_shared<AccountEditorForm>(AccountEditorForm::init(account));
    auto* showErrors = new ShowErrors;
    auto* content = new AccountEditorContent(*form, current, editingSelf, showErrors);
    // ShowErrors has to exist before the content, whose constructor attaches the fields to it.
    // Parented afterwards, it is destroyed together with the content.
    showErrors->setParent(content);
    const std::optional<Account> self = editingSelf ? account : std::nullopt;
    std::function<std::optional<Account>()> result = [form, self] { return form->toAccount(self); };
    EditorDialog::Options options;
    options.title = title;
    std::optional<Account> saved =
        co_await runEditorDialog<Account>(context, content, std::move(options), std::move(result), showErrors);
    co_return saved;
}

QCoro::Task<Account> addAccount(Account account) {
    return loggedChange(configRepository->addAccount(std::move(account)), QStringLiteral("AddAccountError: "));
}

QCoro::Task<Account> updateAccount(Account account) {
    return loggedChange(configRepository->updateAccount(std::move(account)), QStringLiteral("UpdateAccountError: "));
}

// The id is taken by value because a reference could dangle once the coroutine is suspended.
QCoro::Task<void> deleteAccount(QString id) {
    try {
        co_await configRepository->deleteAccount(std::move(id));
    } catch (...) {
        writeLog(QStringLiteral("DeleteAccountError: ") + failureText(std::current_exception()));
        // Rethrown after logging, so that the awaiting caller still learns of the failure.
        throw;
    }
}

AccountsPage::AccountsPage(QWidget* parent) : QWidget(parent), m_busy(this) {
    setObjectName(QStringLiteral("accountsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(20, 16, 20, 16);
    m_rows->setSpacing(8);
    auto* scroll = new ScrollPanel(m_list);
    auto* stack = new CornerActionsStack(scroll, [this] { addAccountFlow(); }, {}, this);
    if (stack->addButton()) stack->addButton()->setObjectName(QStringLiteral("addAccount"));
    layout->addWidget(stack);
    // The first fill needs m_rows, so it comes after the layout is made.
    refresh();
    // The list shown depends on who is logged in as well.
    using Shown = std::pair<QList<Account>, std::optional<Account>>;
    followRepository<Shown>(
        this,
        [] {
            // An unset repository gives an empty snapshot, not an access to it.
            return configRepository.isSet() ? Shown{configRepository->accounts.list(), currentAccountNow()} : Shown{};
        },
        [this] { refresh(); });
}

void AccountsPage::changeEvent(QEvent* event) {
    // The constructor creates m_rows, so the test covers a language change that arrives before
    // then. The cards are made again, not translated in place.
    if (event->type() == QEvent::LanguageChange && m_rows) refresh();
    QWidget::changeEvent(event);
}

void AccountsPage::refresh() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deferred deletion matters when a card's own button leads here: the card outlives the
            // handler that is still running.
            w->deleteLater();
        }
        delete item;
    }
    const std::optional<Account> current = currentAccountNow();
    if (configRepository.isSet()) {
        for (const Account& account : visibleAccounts(*configRepository)) {
            const bool isCurrent = current && account.username == current->username;
            std::function<void()> onDelete;
            // Without a callback the card has no delete button, so the logged-in account cannot be
            // deleted from its own card. The lambdas copy the account because they outlive the
            // list being walked.
            if (!isCurrent) onDelete = [this, account] { deleteAccountFlow(account); };
            m_rows->addWidget(new AccountCard(account, [this, account] { updateAccountFlow(account); }, onDelete, m_list));
        }
    }
    m_rows->addSpacing(50);  // the last card stays clear of the Add button
    m_rows->addStretch(1);
}

void AccountsPage::addAccountFlow() {
    const std::optional<Account> current = currentAccountNow();
    if (!current) return;
    // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
    // while captures would die with the temporary lambda at the first suspension.
    [](QPointer<AccountsPage> self, Account current) -> QCoro::Task<> {
        co_await catchUpBeforeEditing();
        if (!self) co_return;
        std::optional<Account> edited =
            co_await openAccountEditor(self, current, t("添加帳戶", "Thêm tài khoản", "Add Account"));
        // A cancelled editor gives none, which runChange() ignores.
        if (self) co_await self->runChange(std::move(edited), true);
    }(QPointer<AccountsPage>(this), *current);
}

void AccountsPage::updateAccountFlow(const Account& account) {
    const std::optional<Account> current = currentAccountNow();
    if (!current) return;
    // Only the id is carried over. The account reference may belong to a card that a refresh
    // deletes while the coroutine waits.
    [](QPointer<AccountsPage> self, Account current, QString id) -> QCoro::Task<> {
        co_await catchUpBeforeEditing();
        // Both can change during the wait: the page may be closed and the repository unset.
        if (!self || !configRepository.isSet()) co_return;
        // The account as the repository holds it now, not the card's copy.
        const std::optional<Account> stored = storedRecord(configRepository->accounts, id);
        if (!stored) {  // deleted meanwhile: the page shows what is left
            self->refresh();
            co_return;
        }
        std::optional<Account> edited =
            co_await openAccountEditor(self, current, t("更新帳戶", "Cập nhật tài khoản", "Update Account"), *stored);
        if (self) co_await self->runChange(std::move(edited), false);
    }(QPointer<AccountsPage>(this), *current, account.id);
}

QCoro::Task<> AccountsPage::runChange(std::optional<Account> edited, bool adding) {
    if (!edited) co_return;
    // The callable keeps its copy and passes a fresh one to each call, so calling it more than
    // once would send the same account. It picks between add and update only when called.
    std::function<QCoro::Task<void>()> change = [account = std::move(*edited), adding] {
        return outcomeOf(adding ? addAccount(account) : updateAccount(account));
    };
    const LocalText conflict = tr3(QStringLiteral("帳戶已存在"), QStringLiteral("Tài khoản đã tồn tại"), QStringLiteral("Account existed"));
    QPointer<QWidget> page(this);
    std::function<void()> refreshPage = [this] { refresh(); };
    co_await runPageChange(page, &m_busy, std::move(change), conflict, std::move(refreshPage));
}

void AccountsPage::deleteAccountFlow(const Account& account) {
    [](QPointer<AccountsPage> self, QString id) -> QCoro::Task<> {
        const std::optional<bool> answer =
            co_await showConfirmDialog(self, t("取消", "Hủy", "Cancel"), t("刪除", "Xóa", "Delete"),
                                       t("刪除帳戶", "Xóa tài khoản", "Delete Account"));
        // A dialog closed without an answer gives none, which counts as a refusal.
        if (!answer.value_or(false) || !self) co_return;
        std::function<QCoro::Task<void>()> change = [id] { return deleteAccount(id); };
        QPointer<QWidget> page(self.data());
        std::function<void()> refreshPage = [self] {
            if (self) self->refresh();
        };
        // No conflict text is passed here, unlike in runChange(), where a repeated name or id can
        // be refused.
        co_await runPageChange(page, &self->m_busy, std::move(change), std::nullopt, std::move(refreshPage));
    }(QPointer<AccountsPage>(this), account.id);
}

void registerAccountsPage() {
    // The page is made by this factory when called, with the parent it is given.
    registerSettingsItemPage(
        SettingsItem::account, [](QWidget* parent) -> QWidget* { return new AccountsPage(parent); });
}
