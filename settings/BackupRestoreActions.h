#pragma once
// The Backup and Restore actions of the Other pane: the section choice dialogs, the file
// dialogs, the busy overlay and the toasts around BackupService.

#include "core/app/Localization.h"
#include "core/service/BackupRecords.h"
#include "shell/ui/Dialogs.h"

#include <QMap>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
struct RestoreContents;
struct RestoreProgress;

// The label of a section in the choice dialogs.
LocalText backupSectionLabel(BackupSection section);
// The titles of the two choice dialogs: "Backup" and "Restore from backup".
LocalText backupDialogTitle();
LocalText restoreDialogTitle();

// The choice dialog of both actions: a check box per offered section (in the dialogs' order),
// each starting checked; "Cancel" closes it with nothing, "Continue" (enabled while at least one
// box is checked) with the choice. A locked section is shown unchecked and disabled, with the
// reason beside it, and never chosen.
class SectionChoiceDialog : public ContentDialog {
    Q_OBJECT
public:
    SectionChoiceDialog(QWidget* context, const LocalText& title, const BackupRestoreOption& offered,
                        AppDialogCloser<BackupRestoreOption> closer, const QMap<BackupSection, LocalText>& locked = {});

    const BackupRestoreOption& choice() const { return m_choice; }
    QCheckBox* box(BackupSection section) const { return m_boxes.value(section); }
    // The reason shown beside a locked section's box, or nullptr.
    QLabel* lockReason(BackupSection section) const { return m_reasons.value(section); }
    QPushButton* continueButton() const { return m_continue; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    BackupRestoreOption m_choice;
    QMap<BackupSection, QCheckBox*> m_boxes;
    QMap<BackupSection, QLabel*> m_reasons;
    QPushButton* m_continue;
    QPushButton* m_cancel;
};

// "Backup" with the sections that hold data; none when cancelled.
QCoro::Task<std::optional<BackupRestoreOption>> openBackupSelectionDialog(QWidget* context, BackupRestoreOption holdsData);
// Why the logged-in account cannot restore the login accounts (shown beside the locked box).
LocalText accountRestoreLockedText();
// "Restore from backup" with the sections the file has, "Account" locked for anyone but the
// root account; none when cancelled.
QCoro::Task<std::optional<BackupRestoreOption>> openRestoreSelectionDialog(QWidget* context, RestoreContents contents);

// The toast texts of a failed backup or restore (the path goes into the file message).
LocalText backupFailureMessage(std::exception_ptr failure, const QString& path);
LocalText restoreFailureMessage(std::exception_ptr failure, const QString& path);
// A failed restore's message: the failure's text, then, when it failed in a step, one line per
// step it was to take: applied, failed with the failure's text, not confirmed (it timed out and
// may still be applied) or not sent; of the pictures, how many went up before one failed.
LocalText restoreOutcomeMessage(const RestoreProgress& progress, const LocalText& reason);

// The actions; each runs on while the view it was started from is shown.
QCoro::Task<void> backupToFileAction(QPointer<QWidget> context);
QCoro::Task<void> restoreFromFileAction(QPointer<QWidget> context);

// Registers the backup and restore actions of the settings page.
void registerBackupRestoreActions();
