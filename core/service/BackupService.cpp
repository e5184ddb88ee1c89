/*
 * Moves configuration between two services and a zip archive on disk, with the page images
 * travelling beside the two texts. Backing up exports a text from each service, has the main text
 * decoded to learn which images it names, then writes everything in one commit. Restoring goes the
 * other way in two phases: checks that change nothing, then images, main service and gateway in
 * that fixed order, with progress recorded after each success. Failures inside the operations are
 * caught, logged and turned into one of a few error codes, while a missing permission is thrown as
 * DbErrorCode::notPrivileged. The free functions work on the shared configuration repository and
 * remote configuration store, which must be set before an operation reaches them.
 */
#include "core/service/BackupService.h"

#include "core/app/AppGlobals.h"
#include "core/app/DiskFailure.h"
#include "core/app/JsonValue.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/ConfigRepository.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/ApiClient.h"
#include "core/service/ApiError.h"
#include "core/service/BackendOperations.h"
#include "core/service/BackupArchive.h"
#include "core/service/RequestKinds.h"
#include "core/service/ServiceLinks.h"
#include "core/service/ServiceListener.h"
#include "core/service/ServicePollers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <stdexcept>

using backuparchive::ArchiveError;
using backuparchive::ArchiveFault;
using backuparchive::BackupArchive;

namespace {
// A file that cannot be opened or read.
class FileAccessFailure : public KindedFailure {
public:
    explicit FileAccessFailure(const QString& message) : KindedFailure(FailureKind::fileAccess, message) {}
};

// Data the restore refuses on its own reading, before a service sees it.
class InvalidRestoreData : public KindedFailure {
public:
    explicit InvalidRestoreData(const QString& message) : KindedFailure(FailureKind::invalidData, message) {}
};

// A text the archive cannot hold (a character above code 255).
class TextEncodingFailure : public std::runtime_error {
public:
    // Derives from a plain runtime_error, not from KindedFailure, so it matches none of the
    // specific cases in backupFailureCode and the backup ends with unknownError.
    explicit TextEncodingFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The code a backup fails with: its own code unchanged, a file that cannot be opened or read
// fileAccessError, any failure of a call networkError, anything else unknownError.
BackupErrorCode backupFailureCode(const FailureDescription& failure) {
    if (failure.kind == FailureKind::backup) return BackupErrorCode(failure.code);
    if (failure.kind == FailureKind::fileAccess) return BackupErrorCode::fileAccessError;
    if (failure.isCall()) return BackupErrorCode::networkError;
    return BackupErrorCode::unknownError;
}

// The code a restore fails with: its own code unchanged, a file that cannot be opened or read
// fileAccessError, data refused before a service saw it (an archive that breaks the rules) and a
// call refused with a status below 500 invalidData, a call's failure of 500 and above (time-out,
// lost connection, no session included) networkError, anything else unknownError.
RestoreDataErrorCode restoreFailureCode(const FailureDescription& failure) {
    if (failure.kind == FailureKind::restore) return RestoreDataErrorCode(failure.code);
    if (failure.kind == FailureKind::fileAccess) return RestoreDataErrorCode::fileAccessError;
    if (failure.kind == FailureKind::invalidData) return RestoreDataErrorCode::invalidData;
    if (failure.isCall())
        return failure.code >= 500 ? RestoreDataErrorCode::networkError : RestoreDataErrorCode::invalidData;
    return RestoreDataErrorCode::unknownError;
}

// The repository test comes first because the permission call dereferences it: before a repository
// is set the answer is simply no. The same permission gates writing a backup, reading a file and
// restoring.
bool mayBackUp() { return configRepository.isSet() && configRepository->hasPermission(SettingPermission::backup); }
QString backupRefusal() { return QStringLiteral("the logged-in account holds no backup permission"); }

// Packs a service's text as one byte per character, the form the archive entry takes. "é" (code
// 233) fits in a byte; "€" (code 8364) does not, and the whole backup fails rather than store a
// damaged text. The second argument only names the service in the message.
QByteArray textEntry(const QString& text, const char* which) {
    std::optional<QByteArray> bytes = backuparchive::textAsBytes(text);
    if (!bytes)
        throw TextEncodingFailure(QStringLiteral("the ") + QString::fromLatin1(which) +
                                  QStringLiteral(" backup text holds a character above code 255"));
    return std::move(*bytes);
}

// An absent list and an empty one count the same, so a section the file carries with zero elements
// is not offered for restore.
template <typename List>
bool holds(const std::optional<List>& list) {
    return list && !list->isEmpty();
}

// Valid for the six page sections only: any other value falls to the default and yields the report
// list, so has() sorts out user, model, device and account first. The result refers into the
// backup passed in and must not outlive it.
const std::optional<QList<PageNodePtr>>& pageList(const ServiceBackup& backup, BackupSection section) {
    switch (section) {
    case BackupSection::dashboard: return backup.dashboard;
    case BackupSection::diagram: return backup.diagram;
    case BackupSection::control: return backup.control;
    case BackupSection::trend: return backup.trend;
    case BackupSection::alarm: return backup.alarm;
    default: return backup.report;
    }
}
}  // namespace

bool mayRestoreAccounts() {
    if (!configRepository.isSet()) return false;
    const std::optional<Account> current = configRepository->currentAccount();
    // A session without an account gives false here, as a role other than root does.
    return current && current->role == AccountRole::root;
}

QString accountRestoreRefusal() {
    // Runs after a refusal, when there may be no repository or no account, so both cases are
    // covered again instead of assuming an account to name.
    const std::optional<Account> current = configRepository.isSet() ? configRepository->currentAccount() : std::nullopt;
    return QStringLiteral("login accounts may be restored by the root account only, not by ") +
           (current ? QStringLiteral("account ") + current->username + QStringLiteral(" (") + enumName(current->role) +
                          QStringLiteral(")")
                    : QStringLiteral("a session without an account"));
}

bool RestoreContents::has(BackupSection section) const {
    // Remote users are the one section that lives in the gateway's part. They are answered before
    // the main part is looked at, so a file holding only the gateway's text still offers them.
    if (section == BackupSection::user) return gateway && holds(gateway->user);
    if (!main) return false;
    switch (section) {
    case BackupSection::model: return holds(main->model);
    case BackupSection::device: return holds(main->device);
    case BackupSection::account: return holds(main->account);
    default: return holds(pageList(*main, section));
    }
}

BackupRestoreOption restoreSelectionFrom(const RestoreContents& contents) {
    BackupRestoreOption option;
    // Walks kBackupSections rather than naming the flags, so a section added to the enum but not
    // to that array would stay unselected here.
    for (const BackupSection section : kBackupSections) option.flag(section) = contents.has(section);
    return option;
}

BackupRestoreOption sectionsHoldingData(const ConfigRepository& repository, const RemoteConfigStore& remote) {
    BackupRestoreOption option;
    const QList<DeviceModel> models = repository.models.list();
    // Built-in models do not count: a repository with five default models and no other leaves the
    // flag off, and one added model turns it on. The list is kept in a local so that begin and end
    // belong to the same object.
    option.isModel = std::any_of(models.begin(), models.end(), [](const DeviceModel& m) { return !m.isDefault; });
    option.isDevice = !repository.devices.list().isEmpty();
    option.isDashboard = !repository.nodesOf(FeatureType::dashboard).isEmpty();
    option.isDiagram = !repository.nodesOf(FeatureType::diagram).isEmpty();
    option.isControl = !repository.nodesOf(FeatureType::control).isEmpty();
    option.isTrend = !repository.nodesOf(FeatureType::trend).isEmpty();
    option.isAlarm = !repository.nodesOf(FeatureType::alarm).isEmpty();
    option.isReport = !repository.nodesOf(FeatureType::report).isEmpty();
    // Before the store has any users list the flag is off, just as for an empty list.
    option.isUser = holds(remote.users());
    option.isAccount = !repository.accounts.list().isEmpty();
    return option;
}

std::optional<QString> pageImageFolder(const ConfigRepository& repository) {
    if (!repository.pageImageFiles()) return std::nullopt;
    return repository.pageImageFiles()->dir;
}

QList<std::pair<QString, QString>> collectPageImages(const ServiceBackup& backup, bool checkExists,
                                                     const ServiceBackupRestoreOption& option,
                                                     const QString& imageFolder) {
    // The list keeps the order in which pages name their images, while the set beside it answers
    // quickly whether a name was already accepted. Both are shared by the diagram and control
    // passes, so an image used on a diagram and again on a control page appears once, at its
    // diagram place.
    QList<std::pair<QString, QString>> images;
    QSet<QString> taken;
    const auto addFrom = [&](const std::optional<QList<PageNodePtr>>& nodes, auto imageOf) {
        if (!nodes) return;
        for (const PageNodePtr& node : *nodes) {
            const std::optional<QString> name = imageOf(node);
            if (!name || taken.contains(*name)) continue;
            // Tested before the name is joined to the folder, so text with a separator in it never
            // becomes a path. The log takes at most 64 characters, which keeps an overlong name
            // from filling it.
            if (!backuparchive::isPageImageName(*name)) {
                writeLog(QStringLiteral("Backup: page image name skipped, not an image name: ") + name->left(64));
                continue;
            }
            const QString path = imageFolder + u'/' + *name;
            // Without a folder the path would be "/" plus the name, at the root of the file
            // system, so an empty folder counts as no file. Callers that pass checkExists as false
            // still get such entries and should use the name alone.
            if (checkExists && (imageFolder.isEmpty() || !QFileInfo(path).isFile())) continue;
            // Marked only after every test has passed: a name skipped for its missing file is
            // looked up again if another page names it, and skipped again.
            taken.insert(*name);
            images.append({*name, path});
        }
    };
    if (option.isDiagram)
        addFrom(backup.diagram, [](const PageNodePtr& node) -> std::optional<QString> {
            // The tree lists hold several node types behind one pointer type. The cast gives null
            // for a node that is not a diagram item, and such a node contributes no image.
            const auto* item = dynamic_cast<const DiagramItemNode*>(node.get());
            return item ? item->content.imageName : std::nullopt;
        });
    if (option.isControl)
        addFrom(backup.control, [](const PageNodePtr& node) -> std::optional<QString> {
            const auto* item = dynamic_cast<const ControlItemNode*>(node.get());
            return item ? item->content.imageName : std::nullopt;
        });
    return images;
}

bool RestoreProgress::takes(RestoreStep step) const {
    switch (step) {
    // Images are a step only when there is something to upload, so choosing diagram pages that
    // name no archived image does not make it one.
    case RestoreStep::images: return imagesToUpload > 0;
    case RestoreStep::main: return mainChosen;
    case RestoreStep::gateway: return gatewayChosen;
    }
    return false;
}

bool RestoreProgress::applied(RestoreStep step) const {
    switch (step) {
    // All or nothing: 2 of 3 uploaded is not applied, and 0 of 0 is not either, since the step was
    // never taken. Use takes() to tell "not needed" from "not finished".
    case RestoreStep::images: return imagesToUpload > 0 && imagesUploaded == imagesToUpload;
    case RestoreStep::main: return mainRestored;
    case RestoreStep::gateway: return gatewayRestored;
    }
    return false;
}

QString RestoreProgress::appliedText() const {
    QStringList parts;
    // Counts a partly finished image step too, unlike applied(). With 2 of 3 images uploaded and
    // nothing else done the text is "2 page image(s)".
    if (imagesUploaded > 0) parts << QString::number(imagesUploaded) + QStringLiteral(" page image(s)");
    if (mainRestored) parts << QStringLiteral("the main service's configuration");
    if (gatewayRestored) parts << QStringLiteral("the remote users");
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", "));
}

QCoro::Task<void> BackupService::backup(QString path, BackupRestoreOption option) {
    // Thrown outside the try block, so the caller receives notPrivileged itself and not a
    // BackupErrorCode made from it.
    if (!mayBackUp()) throw DbErrorCode::notPrivileged;
    try {
        const ServiceBackupRestoreOption mainChoice = option.serviceOption();
        const GatewayBackupRestoreOption gatewayChoice = option.gatewayOption();
        // Both services are asked whatever was chosen, each with its own share of the flags, so a
        // gateway that fails to answer ends the backup even when no remote users were selected.
        const QString mainText = co_await exportMainBackup(mainChoice);
        const QString gatewayText = co_await exportGatewayBackup(gatewayChoice);
        // A character that does not fit is found here, before the decode request is sent and
        // before the target file is touched.
        QList<backuparchive::ArchiveEntry> entries{{m_mainEntryName, textEntry(mainText, "main service's")},
                                                   {m_gatewayEntryName, textEntry(gatewayText, "gateway's")}};
        // The exported text is opaque to the client, so the main service is asked to decode it
        // just to learn which images its pages name. The archive stores the original text, not the
        // decoded form.
        const ServiceBackup decoded = co_await decodeMainBackup(mainText);
        // Without a snapshot folder the empty string makes collectPageImages drop every image,
        // since checkExists is on, and the backup goes on with the texts alone.
        const QString folder = pageImageFolder(*configRepository).value_or(QString());
        for (const auto& [name, imagePath] : collectPageImages(decoded, true, mainChoice, folder)) {
            QFile image(imagePath);
            if (!image.open(QIODevice::ReadOnly)) throw FileAccessFailure(QStringLiteral("cannot read ") + imagePath);
            QByteArray bytes = image.readAll();
            // readAll returns whatever it got and does not report a failure in its result, so the
            // error state is what separates a short read from a complete image.
            if (image.error() != QFileDevice::NoError) throw FileAccessFailure(QStringLiteral("cannot read ") + imagePath);
            entries.append({name, std::move(bytes)});
        }
        const QByteArray archive = backuparchive::writeArchive(entries, QDateTime::currentDateTime());
        // Flushed before the commit: a commit alone lets a write that fails in the last flush
        // (a full disk) pass, and puts an empty file in the old one's place.
        QSaveFile file(path);
        // The chain stops at the first step that fails, so commit runs only after a full write and
        // a flush. Until then the data sits in a temporary file, and a QSaveFile destroyed without
        // a commit discards it.
        if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size() || !file.flush() || !file.commit()) {
            // Copied at once, because the calls that build the error report may overwrite errno.
            const int error = errno;
            throwDiskFailure(path, file.errorString(), error);
        }
    } catch (...) {
        // The exception is held as a pointer so that it can be described first and, for a disk
        // failure, thrown on with its type and details intact.
        const std::exception_ptr failure = std::current_exception();
        const FailureDescription described = describeFailure(failure);
        writeLog(QStringLiteral("Backup error: ") + described.log);
        // The file that could not be written is told as what happened to it.
        if (described.isDisk()) std::rethrow_exception(failure);
        throw backupFailureCode(described);
    }
}

QByteArray BackupService::readBackupFile(const QString& path) const {
    if (!mayBackUp()) {
        writeLog(QStringLiteral("Parse error: ") + backupRefusal());
        throw DbErrorCode::notPrivileged;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        writeLog(QStringLiteral("Parse error: cannot open ") + path + QStringLiteral(": ") + file.errorString());
        throw RestoreDataErrorCode::fileAccessError;
    }
    // Read one byte past the cap, so a file that grows meanwhile is caught as well.
    QByteArray bytes = file.read(backuparchive::kMaxArchiveBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        writeLog(QStringLiteral("Parse error: cannot read ") + path + QStringLiteral(": ") + file.errorString());
        throw RestoreDataErrorCode::fileAccessError;
    }
    // The read asks for one byte more than allowed, so a file exactly at the cap passes and
    // anything larger shows as cap plus one, without loading the rest.
    if (bytes.size() > backuparchive::kMaxArchiveBytes) {
        writeLog(QStringLiteral("Parse error: ") + path + QStringLiteral(" is larger than ") +
                 QString::number(backuparchive::kMaxArchiveBytes / (1024 * 1024)) + QStringLiteral(" MiB"));
        throw RestoreDataErrorCode::invalidData;
    }
    return bytes;
}

QCoro::Task<RestoreContents> BackupService::parseBackupFile(QByteArray bytes) {
    if (!mayBackUp()) {
        writeLog(QStringLiteral("Parse error: ") + backupRefusal());
        throw DbErrorCode::notPrivileged;
    }
    try {
        // The texts are copied out so that the block below can let go of the opened archive before
        // the decode requests wait on the services.
        std::optional<QString> mainText;
        std::optional<QString> gatewayText;
        {
            const std::shared_ptr<const BackupArchive> archive =
                co_await BackupArchive::open(std::move(bytes), m_mainEntryName, m_gatewayEntryName);
            mainText = archive->mainText();
            gatewayText = archive->gatewayText();
        }
        // One of the two entries is enough: a file with only the gateway's text parses and leaves
        // contents.main empty.
        if (!mainText && !gatewayText)
            throw InvalidRestoreData(QStringLiteral("the archive holds neither ") + m_mainEntryName +
                                     QStringLiteral(" nor ") + m_gatewayEntryName);
        RestoreContents contents;
        if (mainText) contents.main = co_await decodeMainBackup(*mainText);
        if (gatewayText) contents.gateway = co_await decodeGatewayBackup(*gatewayText);
        co_return contents;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        const FailureDescription described = describeFailure(failure);
        writeLog(QStringLiteral("Parse error: ") + described.log);
        throw restoreFailureCode(described);
    }
}

QCoro::Task<void> BackupService::restoreSelected(QByteArray archive, BackupRestoreOption option, RestoreProgress* progress) {
    const auto connected = [this](bool gateway) {
        // The replaceable check takes precedence when set. Otherwise the service's listener
        // decides, and a listener that is not set up counts as not connected.
        if (isConnected) return isConnected(gateway);
        if (gateway) return gatewayServiceListener.isSet() && gatewayServiceListener->isConnected();
        return mainServiceListener.isSet() && mainServiceListener->isConnected();
    };
    // Only the services the choice touches must be connected: restoring devices alone does not
    // depend on the gateway, and restoring remote users alone does not depend on the main service.
    if (option.anyMainSection() && !connected(false)) throw RestoreDataErrorCode::networkError;
    if (option.isUser && !connected(true)) throw RestoreDataErrorCode::networkError;
    co_await restore(std::move(archive), option, progress);
}

QCoro::Task<void> BackupService::restore(QByteArray bytes, BackupRestoreOption option, RestoreProgress* progress) {
    // Kept as a lambda because it runs twice: once on the local state, to refuse without any
    // traffic, and once more after the repository has caught up with the service.
    const auto requireRights = [&option] {
        if (!mayBackUp()) {
            writeLog(QStringLiteral("Restore data error: ") + backupRefusal());
            throw DbErrorCode::notPrivileged;
        }
        // Whoever restores the accounts decides who may log in, root included.
        if (option.isAccount && !mayRestoreAccounts()) {
            writeLog(QStringLiteral("Restore data error: ") + accountRestoreRefusal());
            throw DbErrorCode::notPrivileged;
        }
    };
    requireRights();
    // The rights again, as the service holds them now: another workstation may have taken them.
    try {
        co_await configRepository->catchUp();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        const FailureDescription described = describeFailure(failure);
        writeLog(QStringLiteral("Restore data error: ") + described.log);
        throw restoreFailureCode(described);
    }
    requireRights();
    RestoreProgress localProgress;
    // The rest of the function records progress without testing for null; a caller that passes
    // none gets a local record, which the log line still uses.
    RestoreProgress& done = progress ? *progress : localProgress;
    // Stays empty until every check has passed. The failure handling relies on that: an empty step
    // means no change was attempted, so nothing has to be read again.
    std::optional<RestoreStep> step;  // the step under way
    // Carried out of the catch block because C++ does not allow co_await inside a handler, and the
    // handling below has to wait for the configurations to be reread.
    std::exception_ptr failure;
    try {
        const std::shared_ptr<const BackupArchive> opened =
            co_await BackupArchive::open(std::move(bytes), m_mainEntryName, m_gatewayEntryName);
        const BackupArchive& archive = *opened;
        if (!archive.mainText() && !archive.gatewayText())
            throw InvalidRestoreData(QStringLiteral("the archive holds neither ") + m_mainEntryName +
                                     QStringLiteral(" nor ") + m_gatewayEntryName);
        const ServiceBackupRestoreOption mainChoice = option.serviceOption();
        // A step needs both the entry in the archive and a matching choice. Choosing only remote
        // users with a file that has only the main text makes both values false, and the restore
        // ends without taking a step.
        const bool mainWanted = archive.mainText() && option.anyMainSection();
        const bool gatewayWanted = archive.gatewayText() && option.isUser;

        // Checks: each text is read by its own service before anything changes.
        QList<QString> uploads;
        if (mainWanted) {
            const ServiceBackup decoded = co_await decodeMainBackup(*archive.mainText());
            // Applies only when the accounts are chosen and present in the text. An empty list is
            // refused too, because none_of is true for it; restoring it would leave no root
            // account to log in with.
            if (option.isAccount && decoded.account &&
                std::none_of(decoded.account->begin(), decoded.account->end(),
                             [](const Account& a) { return a.role == AccountRole::root; }))
                throw InvalidRestoreData(QStringLiteral("the account list holds no root account"));
            if (option.isDiagram || option.isControl) {
                QSet<QString> named;
                const QString folder = pageImageFolder(*configRepository).value_or(QString());
                // The existence test is off because the images come from the archive and need not
                // be in the local folder yet; only the names are used.
                for (const auto& image : collectPageImages(decoded, false, mainChoice, folder)) named.insert(image.first);
                for (const QString& name : archive.imageNames())
                    if (named.contains(name)) uploads << name;
            }
        }
        // The decoded users are not used. The call is there to fail now, while the main service is
        // still unchanged, instead of after its data has been replaced.
        if (gatewayWanted) co_await decodeGatewayBackup(*archive.gatewayText());
        // Filled in only once the checks have passed, so after a failed check the caller's record
        // stays as it was passed in.
        done.imagesToUpload = int(uploads.size());
        done.mainChosen = mainWanted;
        done.gatewayChosen = gatewayWanted;

        // Changes: images, then the main service, then the gateway.
        step = RestoreStep::images;
        for (const QString& name : uploads) {
            const QByteArray image = co_await BackupArchive::readImage(opened, name);
            co_await uploadImage(image, name);
            // Counted after the upload has returned: if the second of three fails, the record says
            // 1.
            ++done.imagesUploaded;
        }
        if (mainWanted) {
            step = RestoreStep::main;
            co_await restoreServiceData(*archive.mainText(), mainChoice);
            // Set only after the request succeeded and its answer was applied, so a failure in
            // either leaves it false and stops the gateway step from starting.
            done.mainRestored = true;
        }
        if (gatewayWanted) {
            step = RestoreStep::gateway;
            const GatewayBackupRestoreOption gatewayChoice = option.gatewayOption();
            co_await restoreRemoteUsers(*archive.gatewayText(), gatewayChoice);
            done.gatewayRestored = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const FailureDescription described = describeFailure(failure);
    if (step) {
        done.stoppedAt = step;
        // A time-out is the one failure that leaves the outcome open, since the request may still
        // be carried out; other failures are reported as the step having stopped.
        done.notConfirmed = described.kind == FailureKind::timeout;
    }
    writeLog(QStringLiteral("Restore data error: ") + described.log + QStringLiteral("; applied before: ") +
             done.appliedText() + (done.notConfirmed ? QStringLiteral("; the step under way is not confirmed") : QString()));
    if (step) {
        // What the services hold now, whatever of the restore reached them.
        co_await rereadServiceConfigurations();
        if (done.notConfirmed) {
            // The service may apply the step after the client gave up waiting: once more when
            // it would have answered.
            QTimer::singleShot(std::chrono::seconds(restoreTimeoutSeconds()), [] { rereadServiceConfigurations(); });
        }
    }
    throw restoreFailureCode(described);
}

QCoro::Task<void> rereadServiceConfigurations() {
    // Wraps the reload so that its failure is logged and goes no further; otherwise the first
    // co_await below would throw and leave the gateway's answer unawaited.
    const auto rereadMain = []() -> QCoro::Task<void> {
        try {
            co_await reloadMainConfig();
        } catch (...) {
            writeLog(QStringLiteral("Restore: the main service's configuration could not be read again: ") +
                     failureText(std::current_exception()));
        }
    };
    // Both requests are under way before either answer is awaited.
    QCoro::Task<void> main = rereadMain();
    QCoro::Task<void> gateway = refreshRemoteConfig();
    co_await main;
    co_await gateway;
}

QCoro::Task<void> restoreServiceData(QString backupText, ServiceBackupRestoreOption option) {
    auto request = std::make_unique<RestoreRequest>(backupText, option.toJson());
    const ConfigEnvelope envelope = co_await requestConfigEnvelope(std::move(request));
    // The service answers with its configuration after the restore, and applying it here brings
    // the client up to date without a separate reload.
    configRepository->applySnapshot(envelope);
}

QCoro::Task<void> restoreRemoteUsers(QString backupText, GatewayBackupRestoreOption option) {
    auto request = std::make_unique<RemoteRestoreRequest>(backupText, option.toJson());
    const RemoteConfigEnvelope envelope = co_await sendRemoteConfigRequest(std::move(request));
    // Looked up after the answer has arrived, so the session current at that moment supplies the
    // secret. Without a gateway session the envelope is applied with no secret.
    const auto session = sessionCredentials(ServiceKind::gateway);
    remoteConfigStore->apply(envelope, session ? session->secret : std::nullopt);
}
