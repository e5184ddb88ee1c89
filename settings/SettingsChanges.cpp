/*
 * Runs a settings page's change under the busy overlay with a toast for its outcome, and lets
 * pages follow and catch up with configRepository; a failed change or catch-up ends here instead
 * of reaching the caller.
 */
#include "settings/SettingsChanges.h"

#include "core/app/AppGlobals.h"
#include "core/model/ConfigRepository.h"
#include "shell/ui/Toast.h"

QCoro::Task<void> runPageChange(QPointer<QWidget> page, BusyOverlayHold* hold, std::function<QCoro::Task<void>()> change,
                                std::optional<LocalText> conflictText, std::function<void()> refresh) {
    if (!page) co_return;
    hold->hold();
    try {
        QCoro::Task<void> running = change();
        co_await std::move(running);
        if (page) {
            showSuccessToast(page);
            if (refresh) refresh();
        }
    } catch (...) {
        if (page) {
            const bool conflict = conflictText && isDbError(std::current_exception(), DbErrorCode::conflict);
            showFailureToast(page, conflict ? conflictText : std::nullopt);
        }
    }
    // Runs after success and failure alike. The hold belongs to the page, so it may be touched
    // only while the page lives.
    if (page) hold->release();
}

LocalText cancelButtonText() { return tr3(QStringLiteral("取消"), QStringLiteral("Hủy"), QStringLiteral("Cancel")); }

LocalText deleteButtonText() { return tr3(QStringLiteral("刪除"), QStringLiteral("Xóa"), QStringLiteral("Delete")); }

void onRepositoryApplied(QWidget* page, std::function<void()> handler) {
    if (!configRepository.isSet()) return;
    // With page as the context object, Qt drops the connection when the page is destroyed.
    QObject::connect(configRepository->events(), &ConfigRepositoryEvents::applied, page, std::move(handler));
}

QCoro::Task<void> catchUpBeforeEditing() {
    if (!configRepository.isSet()) co_return;
    try {
        co_await configRepository->catchUp();
    } catch (...) {
        writeLog(QStringLiteral("Configuration catch-up before editing failed: ") + failureText(std::current_exception()));
    }
}
