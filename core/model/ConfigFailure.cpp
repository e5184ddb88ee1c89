#include "core/model/ConfigFailure.h"

#include "core/model/Enums.h"

QString failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (DbErrorCode code) {
        return enumText(code);
    } catch (const StoreOutOfSyncError& e) {
        return e.logText();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

namespace {
QString outOfSyncText(const KVLocalizations& language) {
    return localText(language,
                     QStringLiteral("此清單未能從服務正確載入，在服務傳送有效的資料之前無法變更。"),
                     QStringLiteral("Danh sách này không được tải đúng từ dịch vụ; không thể thay đổi cho đến khi "
                                    "dịch vụ gửi dữ liệu hợp lệ."),
                     QStringLiteral("This list did not load correctly from the service; it cannot be changed "
                                    "until the service sends valid data."));
}
}  // namespace

StoreOutOfSyncError::StoreOutOfSyncError(const QString& recordType, const QString& reason)
    : std::runtime_error(outOfSyncText(currentLanguage()).toStdString()), m_recordType(recordType), m_reason(reason) {}

QString StoreOutOfSyncError::text(const KVLocalizations& language) const { return outOfSyncText(language); }

QString StoreOutOfSyncError::logText() const {
    return QStringLiteral("The %1 list sent by the main service failed validation (%2); changes are refused until "
                          "the service sends a valid list")
        .arg(m_recordType, m_reason);
}
