#pragma once
// The outcome of a back-end call: ApiResult for a reply with a 2xx status, ApiError for every
// failure (the HTTP status, or one of the client's own codes below).

#include "core/app/OptionalJson.h"
#include "core/model/Enums.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>
#include <string>

class KVLocalizations;

namespace apicode {
constexpr int kTimeout = 504;
constexpr int kConnectionError = 502;
constexpr int kBadResponse = 1000;
constexpr int kBadCertificate = 1004;
constexpr int kNoSession = 1009;
constexpr int kOther = 1010;
}  // namespace apicode

struct ApiResult {
    int code = 200;
    OptionalJson data;
    // The reply's text, for the requests that read it themselves (ApiRequest::readsRawReply)
    // after the call, without a raw reader; their data is then none. A request whose raw reader
    // read the text within the call keeps none of it.
    QByteArray raw;

    // "ApiResult(code: <code>, data: <data>)"
    QString toString() const;
};

class ApiError : public std::exception {
public:
    ApiError(int code, std::optional<QString> error = std::nullopt, OptionalJson data = std::nullopt);

    int code;
    std::optional<QString> error;
    OptionalJson data;

    // "ApiError(code: <code>, error: <error>, data: <data>)"
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    // Any failure as an ApiError: an ApiError stays as it is, a bare integer becomes that code
    // without text, anything else becomes 1010 with its text.
    static ApiError from(std::exception_ptr failure);

private:
    std::string m_what;
};

// The text form of an optional JSON value in log lines and messages: "null" when absent,
// texts without quotes, everything else as compact JSON.
QString jsonValueText(const OptionalJson& value);

// The text a failure toast shows: the code, then " | " and the reply data when there is any,
// else the missing-connection message for 502 and 504, else the error text when there is one.
// A file the user's write could not write gives what happened to it (diskFailureText); any other
// failure gives its own text.
QString describeError(const KVLocalizations& language, std::exception_ptr failure);
QString describeError(const KVLocalizations& language, const std::exception& failure);

// "Missing connection to service.\nPlease restart service and try again." in the language.
QString missingConnectionText(const KVLocalizations& language);
