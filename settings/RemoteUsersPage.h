#pragma once
// The User page of the gateway: one card per remote user of the remote configuration store, and
// the operations on them (add, update, reset, delete, send the invitation), each sent to the
// gateway. It draws itself again after every operation and whenever the gateway refresh posts
// "gatewayService.dataChangedNotification".

#include "core/model/RemoteRecords.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

// The address remote users reach: none without a setting or a host; a host holding "://" as it
// is; else "https://" (with SSL) or "http://" and the host.
std::optional<QString> remoteAccessUrl(const std::optional<RemoteAccessSetting>& setting);
// Whether a code can still be used at that time (epoch milliseconds): before expiredIn, with
// uses remaining.
bool isUsable(const VerificationCode& code, qint64 nowMs);

class RemoteUserCard : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> edit;
        std::function<void()> invite;
        std::function<void()> reset;
        std::function<void()> remove;
    };
    RemoteUserCard(const RemoteUser& user, const std::optional<QString>& url, qint64 nowMs, Actions actions,
                   QWidget* parent = nullptr);
    const RemoteUser& user() const { return m_user; }
    QAbstractButton* editButton() const;
    QAbstractButton* inviteButton() const { return m_invite; }
    QAbstractButton* resetButton() const { return m_reset; }
    QAbstractButton* deleteButton() const { return m_delete; }
    // The lines of the card below its title, as shown.
    QStringList lines() const;

private:
    RemoteUser m_user;
    QAbstractButton* m_invite = nullptr;
    QAbstractButton* m_reset = nullptr;
    QAbstractButton* m_delete = nullptr;
};

class RemoteUsersPage : public QWidget {
    Q_OBJECT
public:
    explicit RemoteUsersPage(QWidget* parent = nullptr);
    ~RemoteUsersPage() override;

    QList<RemoteUserCard*> cards() const;
    QAbstractButton* addButton() const;

    void addRemoteUserAction();
    void updateRemoteUserAction(const RemoteUser& user);
    void deleteRemoteUserAction(const RemoteUser& user);
    void resetRemoteUserAction(const RemoteUser& user);
    void sendInvitationAction(const RemoteUser& user);
    // The dialog's save callbacks: "Successfully" and a rebuild, or the failure toast; true when
    // saved.
    QCoro::Task<bool> saveNewRemoteUser(RemoteUser user);
    QCoro::Task<bool> saveUpdatedRemoteUser(RemoteUser user);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QCoro::Task<bool> saveUser(RemoteUser user, bool adding);

    QPointer<QWidget> m_list;
};

// Registers the remote users pane of the settings page.
void registerRemoteUsersPage();
