#pragma once
// The Account page: the logged-in account and the accounts below its role, each on a card, and
// the account editor through which accounts are added and changed. Every change goes through
// the configuration repository, which checks it again against the logged-in account.

#include "core/app/Localization.h"
#include "core/model/DeviceRecords.h"
#include "shell/GateController.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class ConfigRepository;
class QVBoxLayout;

// The current account first, then the accounts of a strictly lower role, highest role first
// (store order within a role). Empty without a current account.
QList<Account> visibleAccounts(const ConfigRepository& repository);
// The roles strictly below the account's: root → admin, user; admin → user; user → none.
QList<AccountRole> assignableRoles(const Account& current);

// The editor's working copy of an account.
struct AccountEditorForm {
    QString id;
    QString username;
    QString password;
    QString confirmPassword;
    std::optional<AccountRole> role;
    std::optional<QList<SettingPermission>> permissions;

    // A copy of the account (its stored password in both boxes), or an empty form.
    static AccountEditorForm init(const std::optional<Account>& account);
    // Root and user: always; admin: a list that is not empty.
    bool permissionsValid() const;
    // The account the form describes, or none when a field is refused. Editing oneself keeps the
    // account's own role and sections.
    std::optional<Account> toAccount(const std::optional<Account>& editedSelf = std::nullopt) const;
};

// Opens the account editor as a modal dialog; the saved account, or none when cancelled.
QCoro::Task<std::optional<Account>> openAccountEditor(QWidget* context, Account current, LocalText title,
                                                      std::optional<Account> account = std::nullopt);

// The repository's account changes with their log lines ("AddAccountError: " and so on, the
// failure only). Add and update fail with DbErrorCode::conflict for a repeated name or id and
// DbErrorCode::unknownError for everything else; delete passes its failure on.
QCoro::Task<Account> addAccount(Account account);
QCoro::Task<Account> updateAccount(Account account);
QCoro::Task<void> deleteAccount(QString id);

class AccountsPage : public QWidget {
    Q_OBJECT
public:
    explicit AccountsPage(QWidget* parent = nullptr);

    void refresh();
    void addAccountFlow();
    void updateAccountFlow(const Account& account);
    void deleteAccountFlow(const Account& account);

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> runChange(std::optional<Account> edited, bool adding);

    BusyOverlayHold m_busy;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

// Registers the accounts pane of the settings page.
void registerAccountsPage();
