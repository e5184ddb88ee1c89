#pragma once
// The outcome of a back-end call: ApiResult for a reply with a 2xx status, ApiError for every
// failure (the HTTP status, or one of the client's own codes below).

#include "core/app/OptionalJson.h"
#include "core/model/Enums.h"
#include "core/model/Failure.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>
#include <string>

class KVLocalizations;

// The client's own codes (apicode::kTimeout and the others) are the error model's
// (core/model/Failure.h).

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

class ApiError : public CallFailure {
public:
    ApiError(int code, std::optional<QString> error = std::nullopt, OptionalJson data = std::nullopt);

    int code;
    std::optional<QString> error;
    OptionalJson data;

    // "ApiError(code: <code>, error: <error>, data: <data>)"
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }
    int callCode() const override { return code; }
    std::optional<QString> callErrorText() const override { return error; }
    std::optional<QString> callDataText() const override;

    // Any failure as an ApiError: an ApiError stays as it is, a bare integer becomes that code
    // without text, anything else becomes 1010 with its log text (describeFailure).
    static ApiError from(std::exception_ptr failure);

private:
    std::string m_what;
};

// The text form of an optional JSON value in log lines and messages: "null" when absent,
// texts without quotes, everything else as compact JSON.
QString jsonValueText(const OptionalJson& value);

// The text a failure toast shows for the call's failure (describeError of the error model).
QString describeError(const KVLocalizations& language, const ApiError& failure);
