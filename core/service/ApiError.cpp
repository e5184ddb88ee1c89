#include "core/service/ApiError.h"

#include "core/app/DiskFailure.h"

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
    m_what = toString().toStdString();
}

QString ApiError::toString() const {
    return QStringLiteral("ApiError(code: %1, error: %2, data: %3)")
        .arg(code)
        .arg(error ? *error : QStringLiteral("null"))
        .arg(jsonValueText(data));
}

ApiError ApiError::from(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& error) {
        return error;
    } catch (int code) {
        return ApiError(code);
    } catch (const std::exception& other) {
        return ApiError(apicode::kOther, QString::fromUtf8(other.what()));
    } catch (...) {
        return ApiError(apicode::kOther, QStringLiteral("Unknown failure"));
    }
}

QString missingConnectionText(const KVLocalizations& language) {
    return localText(language, QStringLiteral("無法連線到服務。\n請重新啟動服務後再試一次。"),
                     QStringLiteral("Mất kết nối tới dịch vụ.\nVui lòng khởi động lại dịch vụ và thử lại."),
                     QStringLiteral("Missing connection to service.\nPlease restart service and try again."));
}

namespace {
QString describeApiError(const KVLocalizations& language, const ApiError& error) {
    QString text = QString::number(error.code);
    if (error.data && !error.data->is_null()) return text + QStringLiteral(" | ") + jsonValueText(error.data);
    if (error.code == apicode::kConnectionError || error.code == apicode::kTimeout)
        return text + QStringLiteral(" | ") + missingConnectionText(language);
    if (error.error) return text + QStringLiteral(" | ") + *error.error;
    return text;
}
}  // namespace

QString describeError(const KVLocalizations& language, const std::exception& failure) {
    if (const auto* error = dynamic_cast<const ApiError*>(&failure)) return describeApiError(language, *error);
    if (const auto* disk = dynamic_cast<const DiskWriteError*>(&failure)) return diskFailureText(disk->failure()).in(language);
    return QString::fromUtf8(failure.what());
}

QString describeError(const KVLocalizations& language, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return describeError(language, e);
    } catch (DbErrorCode code) {
        return enumText(code);
    } catch (BackupErrorCode code) {
        return enumText(code);
    } catch (RestoreDataErrorCode code) {
        return enumText(code);
    } catch (MediaPlayerError code) {
        return enumText(code);
    } catch (int code) {
        return QString::number(code);
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}
