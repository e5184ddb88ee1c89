/*
 * Finds out what a captured exception is by rethrowing it and catching it by type, either to
 * describe it or to compare it with one code.
 */
#include "core/model/ConfigFailure.h"

#include "core/model/Enums.h"

QString failureText(std::exception_ptr failure) {
    try {
        // The pointer must hold an exception, as std::rethrow_exception does not accept null.
        std::rethrow_exception(failure);
    } catch (DbErrorCode code) {
        return enumText(code);
    } catch (BackupErrorCode code) {
        return enumText(code);
    } catch (RestoreDataErrorCode code) {
        return enumText(code);
    } catch (RestfulCode code) {
        return enumText(code);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}


bool isDbError(std::exception_ptr failure, DbErrorCode code) {
    try {
        std::rethrow_exception(failure);
    } catch (DbErrorCode thrown) {
        return thrown == code;
    } catch (...) {
        return false;
    }
}
