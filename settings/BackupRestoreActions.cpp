/*
 * Runs the settings page's backup and restore as two coroutines around the backup service. Backup
 * asks for the sections first, then for the save path, and then writes the file; restore goes the
 * other way, since what it can offer is known only once the picked file has been parsed. Both hold
 * the view that started them in a QPointer and test it again after waiting, because it can be
 * deleted during a dialog or a service call. Failures are caught, turned into localized text and
 * shown as a toast, and a restore adds how far each of its steps got.
 */
#include "settings/BackupRestoreActions.h"

#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/ConfigRepository.h"
#include "core/model/Failure.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/BackupService.h"
#include "settings/SettingsPanes.h"
#include "settings/SettingsSections.h"
#include "shell/GateController.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/Toast.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
LocalText t(const char* zh, const char* vi, const char* en) {
    return LocalText(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// Shared by the save dialog and the file picker, so a file saved by a backup matches the filter of
// a restore.
const QString kBackupExtension = QStringLiteral("kv");

// The application-wide busy overlay held by one action: shown and hidden through the gate found
// when the action started, so it is hidden at the end even when the view that started the
// action has gone meanwhile.
class OverlayScope {
public:
    explicit OverlayScope(const QObject* context) : m_gate(GateController::of(context)) {}
    ~OverlayScope() { hide(); }
    // Not copyable: a copy made while the overlay is shown would hide it when the copy is
    // destroyed, with the action still running.
    OverlayScope(const OverlayScope&) = delete;
    OverlayScope& operator=(const OverlayScope&) = delete;

    void show() {
        if (!m_gate) return;
        m_shown = true;
        m_gate->add(BusyChanged{true});
    }
    // Sends the hide only when this scope has shown the overlay, and clears the flag first. An
    // explicit hide() followed by the destructor's therefore sends BusyChanged{false} once, and a
    // scope that was never shown sends nothing. After hide() the scope can be shown again, which
    // the restore does.
    void hide() {
        if (!m_shown || !m_gate) return;
        m_shown = false;
        m_gate->add(BusyChanged{false});
    }

private:
    QPointer<GateController> m_gate;
    bool m_shown = false;
};

// After a restore changed something: the Other pane gated again, the gate's choice made again.
void refreshAfterRestore(QWidget* context) {
    // There may be no Other pane to refresh; the gate is refreshed either way.
    if (OtherPane* pane = otherPaneOf(context)) pane->refresh();
    refreshGate(context);
}

LocalText restoreStepName(RestoreStep step) {
    switch (step) {
    case RestoreStep::images: return t("頁面圖片", "Ảnh trang", "Page images");
    case RestoreStep::main: return t("主服務", "Dịch vụ chính", "Main service");
    case RestoreStep::gateway: return t("閘道", "Cổng kết nối", "Gateway");
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return {};
}

// Words one step's result by testing in order: applied, then the step the restore stopped at, then
// anything else as "not sent". With the pictures applied and a stop at the main service, the
// gateway therefore reads "not sent". The reason is used only for the step that failed.
LocalText restoreStepOutcome(const RestoreProgress& progress, RestoreStep step, const LocalText& reason) {
    if (progress.applied(step)) {
        if (step != RestoreStep::images) return t("已套用", "đã áp dụng", "applied");
        const QString count = QString::number(progress.imagesUploaded);
        return LocalText(QStringLiteral("已套用（") + count + QStringLiteral("）"), QStringLiteral("đã áp dụng (") + count + u')',
                         QStringLiteral("applied (") + count + u')');
    }
    if (progress.stoppedAt == step) {
        // Of the pictures, some may have gone up before the one that failed.
        LocalText before;
        // With 3 of 7 pictures uploaded before the failure the line begins "applied 3/7, "; with
        // none uploaded the prefix stays empty.
        if (step == RestoreStep::images && progress.imagesUploaded > 0) {
            const QString count = QString::number(progress.imagesUploaded) + u'/' + QString::number(progress.imagesToUpload);
            before = LocalText(QStringLiteral("已套用 ") + count + QStringLiteral("，"), QStringLiteral("đã áp dụng ") + count + QStringLiteral(", "),
                               QStringLiteral("applied ") + count + QStringLiteral(", "));
        }
        const LocalText outcome =
            progress.notConfirmed
                ? t("未確認：沒有及時回應，可能仍會套用", "chưa được xác nhận: không có phản hồi kịp thời, có thể vẫn được áp dụng",
                    "not confirmed: no answer in time, it may still be applied")
                : t("失敗", "thất bại", "failed");
        // An unconfirmed step explains itself in its own wording, so the failure's reason is added
        // only to a plain "failed".
        const bool withReason = !progress.notConfirmed;
        // The parts are captured by value because the lambda is kept in the returned LocalText and
        // can run after this function's locals are gone. They are joined only once the language is
        // known, since the colon differs too: full-width for Traditional Chinese, a colon and a
        // space otherwise.
        return LocalText([before, outcome, reason, withReason](const KVLocalizations& language) {
            QString text = before.in(language) + outcome.in(language);
            if (withReason)
                text += (language.kind() == KVLocalizations::Kind::ZhHant ? QStringLiteral("：") : QStringLiteral(": ")) + reason.in(language);
            return text;
        });
    }
    return t("未傳送", "chưa gửi", "not sent");
}
}  // namespace

LocalText backupSectionLabel(BackupSection section) {
    switch (section) {
    case BackupSection::model: return t("模型", "Loại thiết bị", "Model");
    case BackupSection::device: return t("設備", "Thiết bị", "Device");
    case BackupSection::dashboard: return t("儀表板", "Bảng điều khiển", "Dashboard");
    case BackupSection::diagram: return t("圖表", "Sơ đồ", "Diagram");
    case BackupSection::control: return t("控制", "Điều khiển", "Control");
    case BackupSection::trend: return t("趨勢", "Xu hướng", "Trend");
    case BackupSection::alarm: return t("警報", "Báo động", "Alarm");
    case BackupSection::report: return t("報告", "Báo cáo", "Report");
    case BackupSection::user: return t("用戶", "Người dùng", "User");
    case BackupSection::account: return t("帳戶", "Tài khoản", "Account");
    }
    return {};
}

LocalText backupDialogTitle() { return t("備份", "Sao lưu", "Backup"); }
LocalText restoreDialogTitle() { return t("從備份恢復", "Khôi phục từ bản sao lưu", "Restore from backup"); }

// Starts from everything offered as the choice and then clears the locked sections, so m_choice
// matches the boxes before the user touches one. From then on each toggle writes its own flag, and
// Continue hands m_choice to the closer.
SectionChoiceDialog::SectionChoiceDialog(QWidget* context, const LocalText& title, const BackupRestoreOption& offered,
                                         AppDialogCloser<BackupRestoreOption> closer,
                                         const QMap<BackupSection, LocalText>& locked)
    : ContentDialog(context), m_choice(offered) {
    setObjectName(QStringLiteral("sectionChoiceDialog"));
    setTitle(title);
    const AppTheme& theme = appThemeOf(this);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const BackupSection section : kBackupSections) {
        // A section that is not offered gets no row, and box() returns nullptr for it. Its flag in
        // m_choice stays false, as copied from the offer.
        if (!offered.flag(section)) continue;
        auto* row = new QWidget(list);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        rowLayout->setSpacing(2);
        auto* box = new QCheckBox(row);
        setLocalText(box, backupSectionLabel(section));
        box->setFont(theme.darkBodyStyle().font());
        box->setChecked(true);
        rowLayout->addWidget(box);
        if (locked.contains(section)) {
            // Locked: unchecked, disabled, and why, below the box's text.
            m_choice.flag(section) = false;
            box->setChecked(false);
            box->setEnabled(false);
            auto* reason = new QLabel(row);
            reason->setObjectName(QStringLiteral("lockReason"));
            reason->setWordWrap(true);
            reason->setContentsMargins(22, 0, 0, 0);
            applyTextStyle(reason, theme.styles().caption.withColor(theme.palette().midGrey()));
            setLocalText(reason, locked.value(section));
            rowLayout->addWidget(reason);
            m_reasons.insert(section, reason);
        }
        column->addWidget(row);
        m_boxes.insert(section, box);
        // Connected only after the box has its first state: the setChecked() calls above emit
        // toggled, and the handler uses m_continue, which is not assigned until the buttons are
        // made below.
        connect(box, &QCheckBox::toggled, this, [this, section](bool on) {
            m_choice.flag(section) = on;
            m_continue->setEnabled(m_choice.any());
        });
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading its rows
    // out.
    column->addStretch(1);
    auto* scroll = new QScrollArea(card());
    // The list follows the width of the scroll area, which lets the lock reasons wrap; there is no
    // horizontal scroll bar to reach text that runs past the edge.
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body()->addWidget(scroll, 1);

    m_cancel = new QPushButton(card());
    setLocalText(m_cancel, t("取消", "Hủy", "Cancel"));
    m_cancel->setObjectName(QStringLiteral("kvCancel"));
    m_cancel->setFixedHeight(32);
    m_continue = new PrimaryButton(t("繼續", "Tiếp tục", "Continue"), std::nullopt, {}, card());
    m_continue->setObjectName(QStringLiteral("kvContinue"));
    // Can start disabled: when accounts are the only section offered and they are locked, nothing
    // is left to choose.
    m_continue->setEnabled(m_choice.any());
    actions()->addWidget(m_cancel);
    actions()->addWidget(m_continue);
    setPrimaryButton(m_continue);
    setEscapeButton(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [closer] { closer.dismiss(); });
    connect(m_continue, &QPushButton::clicked, this, [this, closer] {
        if (m_choice.any()) closer.close(m_choice);
    });
}

// The option is taken by value because a coroutine copies its parameters into its frame; a
// reference could dangle once the caller's object is gone and the dialog is still open.
QCoro::Task<std::optional<BackupRestoreOption>> openBackupSelectionDialog(QWidget* context, BackupRestoreOption holdsData) {
    AppDialogBuilder<BackupRestoreOption> builder = [holdsData](QWidget* where, AppDialogCloser<BackupRestoreOption> closer) {
        return new SectionChoiceDialog(where, backupDialogTitle(), holdsData, closer);
    };
    std::optional<BackupRestoreOption> chosen = co_await showAppDialog<BackupRestoreOption>(context, std::move(builder));
    co_return chosen;
}

LocalText accountRestoreLockedText() {
    return t("只有root帳戶可以恢復帳戶", "Chỉ tài khoản root mới có thể khôi phục tài khoản",
             "Only the root account can restore accounts");
}

// Offers what restoreSelectionFrom() finds in the parsed contents and locks accounts only when the
// file has them and the logged-in user may not restore them. The lock shows as a disabled box with
// its reason, so the user sees that the file holds accounts.
QCoro::Task<std::optional<BackupRestoreOption>> openRestoreSelectionDialog(QWidget* context, RestoreContents contents) {
    const BackupRestoreOption offered = restoreSelectionFrom(contents);
    QMap<BackupSection, LocalText> locked;
    if (offered.isAccount && !mayRestoreAccounts()) locked.insert(BackupSection::account, accountRestoreLockedText());
    AppDialogBuilder<BackupRestoreOption> builder = [offered, locked](QWidget* where,
                                                                      AppDialogCloser<BackupRestoreOption> closer) {
        return new SectionChoiceDialog(where, restoreDialogTitle(), offered, closer, locked);
    };
    std::optional<BackupRestoreOption> chosen = co_await showAppDialog<BackupRestoreOption>(context, std::move(builder));
    co_return chosen;
}

// The backup's own codes and what happened to the file are told as the error model words them;
// anything else ("DbErrorCode.notPrivileged") is "Failed".
LocalText backupFailureMessage(std::exception_ptr failure, const QString& path) {
    const FailureDescription described = describeFailure(failure, path);
    // A disk error counts here whatever its kind, so the user reads what happened to the file.
    if (described.kind == FailureKind::backup || described.isDisk()) return described.user;
    return failedText();
}

LocalText restoreOutcomeMessage(const RestoreProgress& progress, const LocalText& reason) {
    // Without a stopped step, as when the file could not be read or parsed, there is no progress
    // to list and the reason stands alone.
    if (!progress.stoppedAt) return reason;
    QList<LocalText> lines{reason};
    // The lines follow the order images, main, gateway, and a step this restore does not take gets
    // no line. If all three are taken and the main service fails after 5 pictures, the lines are
    // the reason, "Page images: applied (5)", "Main service: failed: " with the reason, and
    // "Gateway: not sent".
    for (const RestoreStep step : {RestoreStep::images, RestoreStep::main, RestoreStep::gateway}) {
        if (!progress.takes(step)) continue;
        const LocalText name = restoreStepName(step);
        const LocalText outcome = restoreStepOutcome(progress, step, reason);
        lines << LocalText([name, outcome](const KVLocalizations& language) {
            return name.in(language) + (language.kind() == KVLocalizations::Kind::ZhHant ? QStringLiteral("：") : QStringLiteral(": "))
                   + outcome.in(language);
        });
    }
    return LocalText([lines](const KVLocalizations& language) {
        QStringList texts;
        for (const LocalText& line : lines) texts << line.in(language);
        return texts.join(u'\n');
    });
}

// The restore's own codes are told as the error model words them; anything else is "Failed".
LocalText restoreFailureMessage(std::exception_ptr failure, const QString& path) {
    const FailureDescription described = describeFailure(failure, path);
    if (described.kind == FailureKind::restore) return described.user;
    return failedText();
}

// Needs the configuration repository and the remote store as well as the service, since the
// sections offered are those that hold data in either of the two. Ends silently when one of them
// is not set, or when the user cancels a dialog.
QCoro::Task<void> backupToFileAction(QPointer<QWidget> context) {
    if (!context || !configRepository.isSet() || !remoteConfigStore.isSet() || !backupService.isSet()) co_return;
    const BackupRestoreOption holdsData = sectionsHoldingData(*configRepository, *remoteConfigStore);
    const std::optional<BackupRestoreOption> chosen = co_await openBackupSelectionDialog(context, holdsData);
    if (!chosen || !context) co_return;
    const std::optional<QString> path = co_await pickSavePath(kBackupExtension);
    if (!path || !context) co_return;
    // Made after both dialogs, so the overlay covers only the writing of the file. Its destructor
    // takes the overlay down on each way out below, including the one where the view has gone.
    OverlayScope overlay(context);
    overlay.show();
    std::exception_ptr failure;
    try {
        co_await backupService->backup(*path, *chosen);
    } catch (...) {
        // The exception is kept rather than reported here, so that success and failure both pass
        // the test for a deleted view before a toast is shown on it.
        failure = std::current_exception();
    }
    // By now the backup has ended, whether or not the view still exists; without the view only the
    // toast is dropped.
    if (!context) co_return;
    if (failure) showFailureToast(context, backupFailureMessage(failure, *path));
    else showSuccessToast(context);
}

// Picks the file, parses it, lets the user choose among its sections and restores the chosen ones.
// The overlay is up while parsing and restoring and down while the choice dialog waits. Cancelling
// the picker or the dialog ends the action with no toast and nothing restored.
QCoro::Task<void> restoreFromFileAction(QPointer<QWidget> context) {
    if (!context || !backupService.isSet()) co_return;
    const QStringList extensions(kBackupExtension);
    const std::optional<QString> path = co_await pickFile(extensions, FileType::custom);
    if (!path || !context) co_return;
    OverlayScope overlay(context);
    overlay.show();
    // Lives in this coroutine's frame, so the pointer given to restoreSelected() stays valid
    // throughout the wait. It is declared outside the try because the failure message reads it
    // after the exception.
    RestoreProgress progress;
    std::exception_ptr failure;
    try {
        // The file is read once: what the dialog offers is what is restored.
        QByteArray archive = backupService->readBackupFile(*path);
        const RestoreContents contents = co_await backupService->parseBackupFile(archive);
        if (!context) co_return;
        overlay.hide();
        const std::optional<BackupRestoreOption> chosen = co_await openRestoreSelectionDialog(context, contents);
        if (!chosen || !context) co_return;
        overlay.show();
        // Passes on the bytes that were parsed, so a change to the file on disk while the dialog
        // was open has no effect. The archive is moved from and must not be used after this.
        co_await backupService->restoreSelected(std::move(archive), *chosen, &progress);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!context) co_return;
    overlay.hide();
    if (failure) {
        showFailureToast(context, restoreOutcomeMessage(progress, restoreFailureMessage(failure, *path)));
        // Part of the restore may have been applied before the failure, and the configuration
        // of both services was read again.
        if (progress.anyApplied() || progress.stoppedAt) refreshAfterRestore(context);
        co_return;
    }
    showSuccessToast(context);
    refreshAfterRestore(context);
}

// The lambdas drop the returned task on purpose: a QCoro task starts running when it is called and
// carries on without its handle. The raw widget is wrapped in a QPointer at once, so the coroutine
// can tell when it has been deleted.
void registerBackupRestoreActions() {
    registerSettingsItemAction(SettingsItem::backup,
                               [](QWidget* context) { backupToFileAction(QPointer<QWidget>(context)); });
    registerSettingsItemAction(SettingsItem::restore,
                               [](QWidget* context) { restoreFromFileAction(QPointer<QWidget>(context)); });
}
