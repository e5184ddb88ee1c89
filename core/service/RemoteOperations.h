#pragma once
// The changes an administrator makes to the gateway: the remote-access setting and the remote
// users. Each needs the "user" section of the logged-in account (DbErrorCode::notPrivileged,
// nothing sent) and a loaded gateway session (RestfulCode::serviceUnAvailable, nothing sent or
// logged). A failure of the call is logged as the operation's log text followed by the error
// only (never a body, a configuration or a key) and fails with the RestfulCode of the
// ApiError's status; any other failure passes on as it is. Except the invitation, the gateway
// answers with a remote configuration envelope, which is applied to the remote config store.

#include "core/model/Enums.h"
#include "core/model/RemoteRecords.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// Log texts: "saveSetting error: ".
QCoro::Task<void> saveRemoteAccessSetting(RemoteAccessSetting setting);
// "/user/create", "addUser error: ".
QCoro::Task<void> addRemoteUser(RemoteUser user);
// "/user/update", "updateUser error: ".
QCoro::Task<void> updateRemoteUser(RemoteUser user);
// "/user/reset" with {"id"}, "resetUser error: ".
QCoro::Task<void> resetRemoteUser(RemoteUser user);
// "/user/delete" with {"id"}, "deleteUser error: ".
QCoro::Task<void> deleteRemoteUser(QString userId);
// "/user/send-invite-email" with {"id"}; the reply is not read and nothing is applied.
// "sendInviteEmail error: ".
QCoro::Task<void> sendRemoteInvitation(RemoteUser user);

// The RestfulCode a failure carries; none for any other failure.
std::optional<RestfulCode> restfulCodeOf(std::exception_ptr failure);
