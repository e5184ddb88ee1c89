#pragma once
// The error model: what a caught failure is, what the user reads of it and what the log writes
// of it. Screens, stores and services turn every failure into text through describeFailure, so
// one failure reads the same wherever it is met; no other place maps exceptions to texts.
//
// It lives in the model because the model is the lowest layer that knows every kind of failure
// by its type: the base's (DiskWriteError, the JSON library's refusals, any std::exception) and
// the model's codes (DbErrorCode, BackupErrorCode, RestoreDataErrorCode, RestfulCode,
// MediaPlayerError, JsonReadError). A failure raised by a layer above is read through a class
// declared here, so the layering holds: the services' ApiError derives from CallFailure, and a
// failure that has no type of its own here (the backup's unreadable file, the restore's refused
// data) is or derives from KindedFailure, which names its kind.

#include "core/app/Localization.h"
#include "core/model/Enums.h"

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

// The codes of a call's failure that are not HTTP statuses.
namespace apicode {
constexpr int kTimeout = 504;
constexpr int kConnectionError = 502;
constexpr int kBadResponse = 1000;
constexpr int kBadCertificate = 1004;
constexpr int kNoSession = 1009;
constexpr int kOther = 1010;
}  // namespace apicode

enum class FailureKind {
    callStatus,      // a service answered with an error status (code: the status)
    timeout,         // a call had no answer in time (code 504)
    connectionLost,  // a call reached no service (code 502)
    badResponse,     // a reply that could not be read (code 1000)
    badCertificate,  // code 1004
    noSession,       // no session file loaded for the service (code 1009)
    callFailed,      // any other failure of a call (code 1010)
    configChange,    // a DbErrorCode (code: its value)
    backup,          // a BackupErrorCode (code: its value)
    restore,         // a RestoreDataErrorCode (code: its value)
    gateway,         // a RestfulCode (code: its value)
    sound,           // a MediaPlayerError (code: its value)
    diskFull,        // a DiskWriteError: no space
    diskReadOnly,    // a DiskWriteError: the folder cannot be written
    diskInUse,       // a DiskWriteError: another process holds the file
    diskWrite,       // a DiskWriteError of no other kind
    fileAccess,      // a file that could not be opened or read (a KindedFailure)
    invalidData,     // data refused by its reader before any service saw it (a KindedFailure)
    unreadableData,  // text that is no JSON, or JSON its record reader refuses
    statusCode,      // a bare integer code (code: the integer)
    other,           // any other exception
    unknown,         // a thrown value that is no exception
};

// A failure of a call to a service. ApiError (core/service) is the one there is; the error model
// reads it through this.
class CallFailure : public std::exception {
public:
    // The HTTP status, or one of the apicode values.
    virtual int callCode() const = 0;
    // The failure's own text, when it has one.
    virtual std::optional<QString> callErrorText() const = 0;
    // The text of the reply's data, when the reply carried data other than null.
    virtual std::optional<QString> callDataText() const = 0;
};

// A failure that names its kind itself, for the kinds that have no type the error model knows.
class KindedFailure : public std::runtime_error {
public:
    KindedFailure(FailureKind kind, const QString& message);
    FailureKind kind() const { return m_kind; }

private:
    FailureKind m_kind;
};

struct FailureDescription {
    FailureKind kind = FailureKind::unknown;
    // The call's code, the value of a failure code, or the bare integer; 0 for the other kinds.
    int code = 0;
    // What the user reads, in their language: the text of the failure toast.
    LocalText user;
    // What the log writes after the line's own words ("update config error: " + log).
    QString log;

    bool isCall() const;
    bool isDisk() const;
    // Whether the failure is that failure code.
    bool is(DbErrorCode value) const { return kind == FailureKind::configChange && code == int(value); }
    bool is(RestfulCode value) const { return kind == FailureKind::gateway && code == int(value); }
    bool is(MediaPlayerError value) const { return kind == FailureKind::sound && code == int(value); }
};

// What the failure is. path names the file the user's action read or wrote, for the texts that
// name it (a backup file in use).
//
// The user's text:
// - a call's failure: its code, then " | " and the reply's data when there is any; else, for a
//   lost connection (502) or a timeout (504), " | " and "Missing connection to service.\nPlease
//   restart service and try again."; else " | " and its own text when it has one;
// - a backup's or restore's code: what the backup and restore screens say ("Lost connection",
//   "File (path) is being used by another process", "Invalid restore data", "Failed");
// - a sound that is not there: "File not found";
// - a disk failure: what happened to the file, with its path (no space, read-only, in use);
// - any other code: its text form ("DbErrorCode.conflict"); a bare integer: its digits;
// - any other exception: its message; anything else: "Unknown failure".
// The log's text is the failure's text form: a code's "Type.value", an exception's message (an
// ApiError's "ApiError(code: …, error: …, data: …)"), a bare integer's digits, else
// "Unknown failure".
FailureDescription describeFailure(std::exception_ptr failure, const QString& path = {});

// The log's text of the failure (describeFailure(failure).log).
QString failureText(std::exception_ptr failure);

// The user's text of the failure in the language (describeFailure(failure).user), the text a
// failure toast shows.
QString describeError(const KVLocalizations& language, std::exception_ptr failure);

// Whether the failure is that DbErrorCode.
bool isDbError(std::exception_ptr failure, DbErrorCode code);

// The user's text of a disk failure; none for any other failure (the toast then says "Failed").
std::optional<LocalText> diskFailureMessage(std::exception_ptr failure);

// "Missing connection to service.\nPlease restart service and try again." in each language.
LocalText missingConnectionText();
// "Failed" in each language.
LocalText failedText();
