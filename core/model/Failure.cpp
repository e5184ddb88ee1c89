/*
 * Turns whatever was thrown into one description: a kind, a number, a text for the user in three
 * languages and a text for the log. describeFailure rethrows the stored exception and lets its
 * type choose the handler, which fills the description through the small helpers above it. The
 * remaining public functions are views on that result, picking the log text, the user text or the
 * disk message. Kinds are grouped by isCall and isDisk, which have to stay in step with the
 * helpers that assign them.
 */
#include "core/model/Failure.h"

#include "core/app/DiskFailure.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/model/JsonRead.h"

namespace {
// LocalText takes its texts in the order Chinese, Vietnamese, English, here and in the other
// helpers.
LocalText fileInUseText(const QString& path) {
    return LocalText(QStringLiteral("文件（") + path + QStringLiteral("）正在被其他進程使用"),
                     QStringLiteral("Tệp (") + path + QStringLiteral(") đang được sử dụng bởi một quy trình khác"),
                     QStringLiteral("File (") + path + QStringLiteral(") is being used by another process"));
}

LocalText lostConnectionText() {
    return LocalText(QStringLiteral("連接丟失"), QStringLiteral("Mất kết nối"), QStringLiteral("Lost connection"));
}

LocalText diskFailureText(const DiskFailure& failure) {
    const QString& path = failure.path;
    switch (failure.kind) {
    case DiskFailureKind::noSpace:
        return LocalText(QStringLiteral("空間不足，無法寫入 ") + path + QStringLiteral("。"),
                         QStringLiteral("Không đủ dung lượng trống để ghi ") + path + QStringLiteral("."),
                         QStringLiteral("There is not enough space on the disk to write ") + path + QStringLiteral("."));
    case DiskFailureKind::readOnly:
        return LocalText(QStringLiteral("資料夾為唯讀，無法寫入 ") + path + QStringLiteral("。"),
                         QStringLiteral("Thư mục chỉ cho phép đọc, không thể ghi ") + path + QStringLiteral("."),
                         QStringLiteral("The folder is read-only: ") + path + QStringLiteral(" cannot be written."));
    case DiskFailureKind::inUse: return fileInUseText(path);
    // Leaves the switch for the general "could not write" text below, which names the path but
    // gives no cause.
    case DiskFailureKind::other: break;
    }
    return LocalText(QStringLiteral("無法寫入 ") + path + QStringLiteral("。"), QStringLiteral("Không thể ghi ") + path + QStringLiteral("."),
                     QStringLiteral("Could not write ") + path + QStringLiteral("."));
}

// Every kind returned here is listed in isDisk; a new one has to be added there too, or
// diskFailureMessage returns nothing for it.
FailureKind diskKind(DiskFailureKind kind) {
    switch (kind) {
    case DiskFailureKind::noSpace: return FailureKind::diskFull;
    case DiskFailureKind::readOnly: return FailureKind::diskReadOnly;
    case DiskFailureKind::inUse: return FailureKind::diskInUse;
    case DiskFailureKind::other: break;
    }
    return FailureKind::diskWrite;
}

FailureKind callKind(int code) {
    switch (code) {
    case apicode::kTimeout: return FailureKind::timeout;
    case apicode::kConnectionError: return FailureKind::connectionLost;
    case apicode::kBadResponse: return FailureKind::badResponse;
    case apicode::kBadCertificate: return FailureKind::badCertificate;
    case apicode::kNoSession: return FailureKind::noSession;
    case apicode::kOther: return FailureKind::callFailed;
    // Any code without a case of its own counts as a status, and the number itself stays available
    // in the description's code.
    default: return FailureKind::callStatus;
    }
}

// The user text starts with the code and adds the first detail found: the data text, then the
// missing-connection text for a lost connection or timeout, then the error text. Code 409 with the
// data "abc" reads "409 | abc"; with no detail it is just "409". The log text is always the
// exception's own message.
FailureDescription describeCall(const CallFailure& failure) {
    const int code = failure.callCode();
    const FailureKind kind = callKind(code);
    const QString head = QString::number(code);
    LocalText user(head);
    if (const std::optional<QString> data = failure.callDataText()) {
        user = LocalText(head + QStringLiteral(" | ") + *data);
    } else if (kind == FailureKind::connectionLost || kind == FailureKind::timeout) {
        // Prefixing inside mapped keeps the result a LocalText, so the language can still be
        // chosen later.
        user = missingConnectionText().mapped([head](const QString& text) { return head + QStringLiteral(" | ") + text; });
    } else if (const std::optional<QString> error = failure.callErrorText()) {
        user = LocalText(head + QStringLiteral(" | ") + *error);
    }
    return {kind, code, user, QString::fromUtf8(failure.what())};
}

// A failure code: its user text as given, its text form in the log.
template <typename Code>
FailureDescription describeCode(FailureKind kind, Code code, const std::optional<LocalText>& user = std::nullopt) {
    const QString text = enumText(code);
    // The number is the declared index, so DbErrorCode::conflict gives 0, the same as failures
    // without a code. Read it together with the kind. Without a user text, the user sees the log
    // form, "DbErrorCode.conflict".
    return {kind, int(code), user ? *user : LocalText(text), text};
}

// The path appears only in the file access text; the other codes ignore it.
LocalText backupText(BackupErrorCode code, const QString& path) {
    switch (code) {
    case BackupErrorCode::fileAccessError: return fileInUseText(path);
    case BackupErrorCode::networkError: return lostConnectionText();
    case BackupErrorCode::unknownError: break;
    }
    return failedText();
}

LocalText restoreText(RestoreDataErrorCode code, const QString& path) {
    switch (code) {
    case RestoreDataErrorCode::fileAccessError: return fileInUseText(path);
    case RestoreDataErrorCode::invalidData:
        return LocalText(QStringLiteral("無效的還原數據"), QStringLiteral("Dữ liệu khôi phục không hợp lệ"),
                         QStringLiteral("Invalid restore data"));
    case RestoreDataErrorCode::networkError: return lostConnectionText();
    case RestoreDataErrorCode::unknownError: break;
    }
    return failedText();
}

LocalText soundText(MediaPlayerError code) {
    switch (code) {
    case MediaPlayerError::fileNotFound:
        return LocalText(QStringLiteral("File not found"), QStringLiteral("Không tìm thấy tệp"), QStringLiteral("File not found"));
    }
    return failedText();
}

// The exception's message serves both as user text and as log text, so it is not translated.
FailureDescription describeException(FailureKind kind, const std::exception& failure) {
    const QString message = QString::fromUtf8(failure.what());
    return {kind, 0, LocalText(message), message};
}
}  // namespace

// The message is stored as UTF-8, which is how describeException reads it back, so text beyond
// ASCII survives.
KindedFailure::KindedFailure(FailureKind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind) {}

// Holds each kind that callKind can return. The default answers false, so a call kind added there
// but not here would not count as a call.
bool FailureDescription::isCall() const {
    switch (kind) {
    case FailureKind::callStatus:
    case FailureKind::timeout:
    case FailureKind::connectionLost:
    case FailureKind::badResponse:
    case FailureKind::badCertificate:
    case FailureKind::noSession:
    case FailureKind::callFailed: return true;
    default: return false;
    }
}

bool FailureDescription::isDisk() const {
    return kind == FailureKind::diskFull || kind == FailureKind::diskReadOnly || kind == FailureKind::diskInUse ||
           kind == FailureKind::diskWrite;
}

FailureDescription describeFailure(std::exception_ptr failure, const QString& path) {
    const QString unknown = QStringLiteral("Unknown failure");
    // Rethrowing a null exception_ptr is undefined behaviour, so this test must come first.
    if (!failure) return {FailureKind::unknown, 0, LocalText(unknown), unknown};
    try {
        // Handlers are tried from top to bottom. KindedFailure and the JSON library's exceptions
        // are also std::exceptions, so they must stay above that handler or their kinds would be
        // lost.
        std::rethrow_exception(failure);
    } catch (const CallFailure& call) {
        return describeCall(call);
    } catch (const DiskWriteError& disk) {
        // The path in this text comes from the failure itself, not from the path argument, which
        // serves only backup and restore codes.
        return {diskKind(disk.failure().kind), 0, diskFailureText(disk.failure()), QString::fromUtf8(disk.what())};
    } catch (const KindedFailure& kinded) {
        return describeException(kinded.kind(), kinded);
    } catch (const JsonReadError& refused) {
        return describeException(FailureKind::unreadableData, refused);
    } catch (const Json::exception& refused) {
        return describeException(FailureKind::unreadableData, refused);
    } catch (const std::exception& other) {
        // Standard exceptions without a handler above end here, MissingConnectionSettingsError
        // among them.
        return describeException(FailureKind::other, other);
    } catch (DbErrorCode code) {
        return describeCode(FailureKind::configChange, code);
    } catch (BackupErrorCode code) {
        return describeCode(FailureKind::backup, code, backupText(code, path));
    } catch (RestoreDataErrorCode code) {
        return describeCode(FailureKind::restore, code, restoreText(code, path));
    } catch (RestfulCode code) {
        // The code in the result is the index and not the HTTP status: RestfulCode::notFound gives
        // 7, not 404.
        return describeCode(FailureKind::gateway, code);
    } catch (MediaPlayerError code) {
        return describeCode(FailureKind::sound, code, soundText(code));
    } catch (int code) {
        const QString digits = QString::number(code);
        // A thrown plain int keeps its value, so 404 gives code 404 and the text "404". Scoped
        // enums do not convert to int and never reach this handler.
        return {FailureKind::statusCode, code, LocalText(digits), digits};
    } catch (...) {
    }
    return {FailureKind::unknown, 0, LocalText(unknown), unknown};
}

// Needs no path, because the log text of a backup or restore code is its enum name.
QString failureText(std::exception_ptr failure) { return describeFailure(failure).log; }

QString describeError(const KVLocalizations& language, std::exception_ptr failure) {
    return describeFailure(failure).user.in(language);
}

bool isDbError(std::exception_ptr failure, DbErrorCode code) { return describeFailure(failure).is(code); }

std::optional<LocalText> diskFailureMessage(std::exception_ptr failure) {
    FailureDescription described = describeFailure(failure);
    if (!described.isDisk()) return std::nullopt;
    // The move is spelled out because a member of a local variable is not moved implicitly on
    // return.
    return std::move(described.user);
}

LocalText missingConnectionText() {
    return LocalText(QStringLiteral("無法連線到服務。\n請重新啟動服務後再試一次。"),
                     QStringLiteral("Mất kết nối tới dịch vụ.\nVui lòng khởi động lại dịch vụ và thử lại."),
                     QStringLiteral("Missing connection to service.\nPlease restart service and try again."));
}

// The fallback for backup, restore and sound codes that have no more exact text.
LocalText failedText() { return LocalText(QStringLiteral("失敗"), QStringLiteral("Thất bại"), QStringLiteral("Failed")); }
