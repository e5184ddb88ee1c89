#pragma once
// The card of one login account: its user name with an edit button, its role, its sections
// when it has a list of them, and a delete button when deleting is offered.

#include "core/app/Localization.h"
#include "core/model/DeviceRecords.h"

#include <QFrame>

#include <functional>

class QLabel;

class AccountCard : public QFrame {
    Q_OBJECT
public:
    AccountCard(Account account, std::function<void()> onEdit, std::function<void()> onDelete = {},
                QWidget* parent = nullptr);

    const Account& account() const { return m_account; }
    QWidget* editButton() const { return m_edit; }
    QWidget* deleteButton() const { return m_delete; }
    // The texts of the rows, top to bottom (two or three).
    QStringList rowTexts() const;

    static LocalText usernameText(const Account& account);
    static LocalText roleText(const Account& account);
    // None when the account has no list of sections.
    static std::optional<LocalText> permissionsText(const Account& account);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Account m_account;
    QList<QLabel*> m_rows;
    QWidget* m_edit = nullptr;
    QWidget* m_delete = nullptr;
};
