#pragma once
// Backup and restore of the installation: a zip archive holding the main service's backup text
// under one entry name, the gateway's under another, and the page images (see BackupArchive.h).
// Neither service keeps a backup: each hands out an opaque text and decodes or restores it on
// request. Created once at start-up; it holds nothing between two operations and works on the
// configuration repository, the remote configuration store and the two services.

#include "core/service/BackupRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class ConfigRepository;
class RemoteConfigStore;

// What a backup file offers: the decoded part of each service that the file holds.
struct RestoreContents {
    std::optional<ServiceBackup> main;
    std::optional<RemoteUsersBackup> gateway;

    // The section's list is present and holds at least one element.
    bool has(BackupSection section) const;
};

// Whether the logged-in account may restore the login accounts: the root account only (whoever
// restores them decides who may log in, root included); and the reason a refusal is logged with.
bool mayRestoreAccounts();
QString accountRestoreRefusal();

// The starting choice of the restore dialog: every section the file has.
BackupRestoreOption restoreSelectionFrom(const RestoreContents& contents);

// The sections that hold data now, the starting choice of the backup dialog: models other than
// the service's built-in ones, devices, the nodes of each page tree, remote users and accounts.
BackupRestoreOption sectionsHoldingData(const ConfigRepository& repository, const RemoteConfigStore& remote);

// The page images the chosen diagram and control pages of a decoded backup name, diagram pages
// first, each name once, mapped to its path in the page-image folder. Only names the client
// stores images under (32 lower-case hexadecimal digits) are taken; others are skipped and
// logged. With checkExists, names without a file at their path are skipped too.
QList<std::pair<QString, QString>> collectPageImages(const ServiceBackup& backup, bool checkExists,
                                                     const ServiceBackupRestoreOption& option,
                                                     const QString& imageFolder);

// The local page-image folder (the directory of the last snapshot's file tree); none before the
// first snapshot.
std::optional<QString> pageImageFolder(const ConfigRepository& repository);

// The steps of a restore, in their order.
enum class RestoreStep { images, main, gateway };

// How far a restore got: which steps it was to take, what was applied before it ended or failed,
// and the step it stopped at.
struct RestoreProgress {
    int imagesToUpload = 0;
    bool mainChosen = false;
    bool gatewayChosen = false;
    int imagesUploaded = 0;
    bool mainRestored = false;
    bool gatewayRestored = false;
    // The step that failed; none when the restore did not fail in a step (it failed its checks
    // before the first, or did not fail).
    std::optional<RestoreStep> stoppedAt;
    // The failed step timed out: the service may still apply it.
    bool notConfirmed = false;

    bool anyApplied() const { return imagesUploaded > 0 || mainRestored || gatewayRestored; }
    // Whether the restore was to take the step.
    bool takes(RestoreStep step) const;
    // Whether the step was applied.
    bool applied(RestoreStep step) const;
    // "2 page images, the main service's configuration" or "nothing".
    QString appliedText() const;
};

class BackupService {
public:
    BackupService(QString mainEntryName, QString gatewayEntryName)
        : m_mainEntryName(std::move(mainEntryName)), m_gatewayEntryName(std::move(gatewayEntryName)) {}

    // Archive entry of the main service's backup text ("data").
    const QString& mainEntryName() const { return m_mainEntryName; }
    // Archive entry of the gateway's backup text ("other").
    const QString& gatewayEntryName() const { return m_gatewayEntryName; }

    // Asks both services for their backup texts, packs them with the chosen pages' images and
    // writes the archive to the path in one piece (a failure keeps the file there as it was).
    // Fails with DbErrorCode::notPrivileged without the backup section (nothing sent), with a
    // DiskWriteError when the archive cannot be written at the path (no space, a read-only
    // folder, the file in use), else with a BackupErrorCode (all logged "Backup error: "):
    // fileAccessError when a page image cannot be read, networkError when a request fails,
    // unknownError otherwise (a text with a character above code 255, a reply that does not read
    // as expected).
    QCoro::Task<void> backup(QString path, BackupRestoreOption option);

    // The bytes of a backup file, read once: the dialog and the restore both work on them.
    // Fails with DbErrorCode::notPrivileged without the backup section, with fileAccessError
    // when the file cannot be read and with invalidData when it is larger than the archive cap.
    QByteArray readBackupFile(const QString& path) const;

    // What the archive offers, the texts decoded by their services. Fails with notPrivileged or
    // a RestoreDataErrorCode (logged "Parse error: ").
    QCoro::Task<RestoreContents> parseBackupFile(QByteArray archive);

    // Fails with networkError, before anything is read or sent, when a service the choice needs
    // is not connected; then restores as restore() does.
    QCoro::Task<void> restoreSelected(QByteArray archive, BackupRestoreOption option, RestoreProgress* progress);

    // Restores the chosen sections: the chosen pages' images, then the main service's sections,
    // then the remote users, each service's answer applied. Every check runs before the first
    // change: the permissions (the account section needs the root account), the archive, both
    // texts (decoded by their services), a root account in a restored account list. A failure
    // stops the sequence; what was applied stays applied and is counted in progress, with the
    // step that failed and whether it timed out. After a failure the configuration of both
    // services is read again (at once, and once more a time-out later when a step timed out),
    // so the client shows what the services hold. Fails with notPrivileged or a
    // RestoreDataErrorCode (logged "Restore data error: " with what was applied).
    QCoro::Task<void> restore(QByteArray archive, BackupRestoreOption option, RestoreProgress* progress);

    // Whether a service's socket is connected; the listeners by default. Tests replace it.
    std::function<bool(bool gateway)> isConnected;

private:
    QString m_mainEntryName;
    QString m_gatewayEntryName;
};

// Reads the configuration of both services again, both at once; failures are logged and
// swallowed. After a restore that failed part way.
QCoro::Task<void> rereadServiceConfigurations();

// The restore requests: each sends the text with its service's share of the choice and applies
// the configuration the service answers with.
QCoro::Task<void> restoreServiceData(QString backupText, ServiceBackupRestoreOption option);
QCoro::Task<void> restoreRemoteUsers(QString backupText, GatewayBackupRestoreOption option);
