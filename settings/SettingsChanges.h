#pragma once
// How the settings pages change the configuration: the repository call with its log line, and
// the page's run of it under the busy overlay with the toast and the rebuild that follow.

#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/ConfigFailure.h"
#include "shell/GateController.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// Awaits a repository change. A failure is logged as the prefix and the failure's text, then
// passed on as DbErrorCode::conflict when it is one and as DbErrorCode::unknownError otherwise.
template <typename R>
QCoro::Task<R> loggedChange(QCoro::Task<R> change, QString logPrefix) {
    try {
        R changed = co_await std::move(change);
        co_return changed;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        writeLog(logPrefix + failureText(failure));
        if (isDbError(failure, DbErrorCode::conflict)) throw DbErrorCode::conflict;
        throw DbErrorCode::unknownError;
    }
}

// Awaits a change for its outcome only.
template <typename R>
QCoro::Task<void> outcomeOf(QCoro::Task<R> change) {
    co_await std::move(change);
}

// A page's change: the busy overlay on (through the page's hold), the change, then
// "Successfully" and refresh, or the failure toast: conflictText for DbErrorCode::conflict
// when given, "Failed" for everything else; the overlay off. Nothing is shown on a page that
// went away meanwhile (its hold released the overlay as it went).
QCoro::Task<void> runPageChange(QPointer<QWidget> page, BusyOverlayHold* hold, std::function<QCoro::Task<void>()> change,
                                std::optional<LocalText> conflictText, std::function<void()> refresh);
