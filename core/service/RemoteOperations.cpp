/*
 * Runs each change to the gateway through one guarded path: check the permission and the session,
 * build and send the request, apply the envelope that comes back, and log and translate a failure.
 * The public functions supply only a log text and a way to make their request, while
 * runGatewayChange decides whether and when it is made. Nothing is applied unless the send
 * succeeds. The invitation takes the same path but skips the envelope step.
 */
#include "core/service/RemoteOperations.h"

#include "core/app/AppGlobals.h"
#include "core/app/JsonValue.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/ConfigRepository.h"
#include "core/service/ApiError.h"
#include "core/service/BackendOperations.h"

#include <functional>
#include <memory>

namespace {
// The isSet test comes first because the second half dereferences the repository; without one the
// answer is false.
bool holdsUserSection() {
    return configRepository.isSet() && configRepository->hasPermission(SettingPermission::user);
}

// The checks before sending, then the operation; its failure logged and turned into a RestfulCode.
QCoro::Task<void> runGatewayChange(QString logText, std::function<QCoro::Task<void>()> operation) {
    // Both checks stand outside the try block, so their codes reach the awaiting caller unlogged
    // and untranslated. A missing permission is reported ahead of a missing session.
    if (!holdsUserSection()) throw DbErrorCode::notPrivileged;
    if (!hasGatewaySession()) throw RestfulCode::serviceUnAvailable;
    std::exception_ptr failure;
    try {
        // Calling operation inside the try also catches what building the request throws, not just
        // what the call itself throws.
        QCoro::Task<void> running = operation();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const FailureDescription described = describeFailure(failure);
    writeLog(logText + described.log);
    // Only a failed call has its status mapped to a RestfulCode. Anything else, such as an error
    // while applying the envelope, is logged and then rethrown unchanged.
    if (described.isCall()) throw restfulCodeFromStatus(described.code);
    std::rethrow_exception(failure);
}

// The coroutine takes the request by value and so owns it while suspended. If sending throws, the
// apply step is never reached.
QCoro::Task<void> sendAndApply(std::unique_ptr<RemoteUserRequest> request) {
    const RemoteConfigEnvelope envelope = co_await sendRemoteConfigRequest(std::move(request));
    applyRemoteConfigEnvelope(envelope);
}

// Takes a factory and not a finished request: std::function needs a copyable target, which a
// captured unique_ptr would prevent, and the request is then built only after the checks pass.
std::function<QCoro::Task<void>()> changeThrough(std::function<std::unique_ptr<RemoteUserRequest>()> makeRequest) {
    return [makeRequest = std::move(makeRequest)]() { return sendAndApply(makeRequest()); };
}
}  // namespace

// This is not a coroutine, so its parameter is gone once it returns; the lambda keeps a copy for
// as long as the task runs. The same holds for the functions below.
QCoro::Task<void> saveRemoteAccessSetting(RemoteAccessSetting setting) {
    return runGatewayChange(QStringLiteral("saveSetting error: "), changeThrough([setting] {
                                return std::make_unique<RemoteSettingSaveRequest>(setting.toJson());
                            }));
}

QCoro::Task<void> addRemoteUser(RemoteUser user) {
    return runGatewayChange(QStringLiteral("addUser error: "), changeThrough([user] {
                                return std::make_unique<RemoteUserCreateRequest>(user.toJson());
                            }));
}

QCoro::Task<void> updateRemoteUser(RemoteUser user) {
    return runGatewayChange(QStringLiteral("updateUser error: "), changeThrough([user] {
                                return std::make_unique<RemoteUserUpdateRequest>(user.toJson());
                            }));
}

QCoro::Task<void> resetRemoteUser(RemoteUser user) {
    return runGatewayChange(QStringLiteral("resetUser error: "), changeThrough([id = user.id] {
                                return std::make_unique<RemoteUserResetRequest>(id);
                            }));
}

QCoro::Task<void> deleteRemoteUser(QString userId) {
    return runGatewayChange(QStringLiteral("deleteUser error: "), changeThrough([userId] {
                                return std::make_unique<RemoteUserDeleteRequest>(userId);
                            }));
}

QCoro::Task<void> sendRemoteInvitation(RemoteUser user) {
    return runGatewayChange(QStringLiteral("sendInviteEmail error: "), [id = user.id]() { return sendInviteEmail(id); });
}

// Converts the code directly, without the status mapping runGatewayChange uses, and only when the
// failure is already of the gateway kind.
std::optional<RestfulCode> restfulCodeOf(std::exception_ptr failure) {
    const FailureDescription described = describeFailure(failure);
    if (described.kind != FailureKind::gateway) return std::nullopt;
    return RestfulCode(described.code);
}
