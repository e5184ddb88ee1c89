/*
 * Gives call outcomes their text form and folds any exception into an ApiError. The texts go
 * through jsonValueText, which cuts long values, so an error carrying a large reply stays short in
 * messages.
 */
#include "core/service/ApiError.h"

#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"

#include <utility>

QString jsonValueText(const OptionalJson& value) {
    if (!value || value->is_null()) return QStringLiteral("null");
    if (value->is_string()) return cutLogText(value->get<QString>());
    return jsonTextCut(*value, kLogTextLimit);
}

QString ApiResult::toString() const {
    return QStringLiteral("ApiResult(code: %1, data: %2)").arg(code).arg(jsonValueText(data));
}

ApiError::ApiError(int code, std::optional<QString> error, OptionalJson data)
    : code(code), error(std::move(error)), data(std::move(data)) {
    // Built once here, so that what() can return a pointer without allocating or throwing. Later
    // changes to the public fields do not reach it.
    m_what = toString().toStdString();
}

QString ApiError::toString() const {
    return QStringLiteral("ApiError(code: %1, error: %2, data: %3)")
        .arg(code)
        .arg(error ? *error : QStringLiteral("null"))
        .arg(jsonValueText(data));
}

std::optional<QString> ApiError::callDataText() const {
    if (!data || data->is_null()) return std::nullopt;
    return jsonValueText(data);
}

ApiError ApiError::from(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& error) {
        // Returned unchanged, which keeps the HTTP code and data that callMainService and
        // callGateway decide by.
        return error;
    } catch (...) {
    }
    const FailureDescription described = describeFailure(failure);
    if (described.kind == FailureKind::statusCode) return ApiError(described.code);
    return ApiError(apicode::kOther, described.log);
}

QString describeError(const KVLocalizations& language, const ApiError& failure) {
    return describeError(language, std::make_exception_ptr(failure));
}
