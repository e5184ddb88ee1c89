// Backup and restore from the Other pane against the peer of both services: the section
// dialogs, the archive on disk, what each service is sent and in which order, and the archives
// and failures that must be refused before anything changes.

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/app/Log.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/BackendOperations.h"
#include "core/service/BackupArchive.h"
#include "core/service/BackupService.h"
#include "core/service/RequestKinds.h"
#include "settings/BackupRestoreActions.h"
#include "settings/SettingsPanes.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/Toast.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/LogFolder.h"
#include "tests/support/PeerClient.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/ScopedLanguage.h"
#include "tests/support/ScratchDisk.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFloat16>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(testsupport::ScratchDisk::Kind)

using testsupport::account;
using testsupport::awaitTask;
using testsupport::readFile;
using testsupport::writeFile;
using namespace backuparchive;

namespace {
Json imagePage(const char* id, const char* kind, Json imageName) {
    return Json{{"id", id},      {"parentId", nullptr}, {"name", std::string("Page ") + id}, {"type", kind},
                {"editable", true}, {"icon", nullptr},
                {"content", {{"imageName", std::move(imageName)}, {"imageAspectRatio", 1.5}, {"boards", Json::array()}}}};
}

Json remoteUser(const char* id, const char* name) {
    return Json{{"id", id},
                {"name", name},
                {"email", std::string(name) + "@example.com"},
                {"inviteCode", nullptr},
                {"confirmCode", nullptr},
                {"company", nullptr},
                {"phone", nullptr},
                {"otherInfo", nullptr},
                {"appConfig",
                 {{"devices", Json::array()},
                  {"dashboards", Json::array()},
                  {"diagrams", Json::array()},
                  {"controls", Json::array()},
                  {"trends", Json::array()},
                  {"alarms", Json::array()},
                  {"reports", Json::array()}}}};
}

QByteArray picture(char fill) { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, fill); }

QByteArray archiveOf(const QList<ArchiveEntry>& entries) { return writeArchive(entries, QDateTime::currentDateTime()); }

// The file dialogs answer with fixed paths; the old ones are put back afterwards.
struct FakeFileDialogs {
    FileDialogs saved = fileDialogs();
    explicit FakeFileDialogs(const QString& path) {
        fileDialogs().openFile = [path](const QString&) { return std::optional<QString>(path); };
        fileDialogs().saveFile = [path](const QString&) { return std::optional<QString>(path); };
        fileDialogs().confirmOverwrite = [](const QString&) { return true; };
    }
    ~FakeFileDialogs() { fileDialogs() = saved; }
};

using ArchiveBuilder = std::function<QByteArray(const QString& mainText, const QString& gatewayText)>;
}  // namespace

class BackupRestorePeerTest : public QObject {
    Q_OBJECT

    // No archive may take more than four times the bound of the largest text entry on top of
    // the client while it is read and refused. AddressSanitizer keeps up to 256 MB of freed
    // memory in quarantine, so a sanitized client's peak stands higher by that much.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr qint64 kPeakAllowanceKb = 4 * kMaxTextEntryBytes / 1024 + 256 * 1024;
#else
    static constexpr qint64 kPeakAllowanceKb = 4 * kMaxTextEntryBytes / 1024;
#endif

    QTemporaryDir m_dir;
    QString m_folder;
    QString m_pages;
    std::unique_ptr<PeerProcess> m_peer;
    std::unique_ptr<QWidget> m_window;
    QPointer<OtherPane> m_pane;
    bool m_mainUp = true;
    bool m_gatewayUp = true;
    const QByteArray m_first = picture('a');
    const QByteArray m_second = picture('b');
    const QByteArray m_missing = picture('c');

    Json peerConfig() { return m_peer->control("GET", QStringLiteral("/_control/config"))["data"]; }
    Json peerUsers() { return m_peer->control("GET", QStringLiteral("/_control/remote"))["data"]["user"]; }
    void changeConfig(Json changes) { m_peer->control("POST", QStringLiteral("/_control/config"), Json{{"changes", changes}}); }
    void clearRequests() { m_peer->control("DELETE", QStringLiteral("/_control/requests")); }

    // "main /config/backup", … in the order the peer received them.
    QStringList requestLine() {
        QStringList out;
        for (const Json& entry : m_peer->requests())
            out << entry["service"].get<QString>() + u' ' + entry["path"].get<QString>();
        return out;
    }

    void login(const char* username) {
        awaitTask(localSettingsStore->saveLoginSession(QString::fromLatin1(username), QStringLiteral("pw")));
        m_pane->refresh();
    }

    void tap(SettingsItem item) {
        QCoreApplication::processEvents();
        auto* button = m_pane->findChild<AppButton*>(QStringLiteral("settingsItem:") + QString::number(int(item)));
        QVERIFY2(button, "the item is not listed");
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The choice dialog open now (dialogs closed before linger until they are deleted).
    SectionChoiceDialog* openDialog() {
        for (int i = 0; i < 300; ++i) {
            QTest::qWait(20);
            for (SectionChoiceDialog* dialog : m_window->findChildren<SectionChoiceDialog*>())
                if (dialog->isVisible() && dialog->result() == 0 && !dialog->isBeingDestroyed()) return dialog;
        }
        return nullptr;
    }

    // A click on the box's indicator (the box is as wide as the dialog, its text is not).
    static void toggle(QCheckBox* box) {
        QVERIFY(box);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    QStringList offeredLabels(SectionChoiceDialog* dialog) {
        QStringList labels;
        for (const BackupSection section : kBackupSections)
            if (QCheckBox* box = dialog->box(section)) labels << box->text();
        return labels;
    }

    QString waitForToast() {
        for (int i = 0; i < 500; ++i) {
            const QList<ToastBar*> toasts = visibleToasts(m_window.get());
            if (!toasts.isEmpty()) return toasts.last()->title();
            QTest::qWait(20);
        }
        return QStringLiteral("(no toast)");
    }

    void clearToasts() {
        for (ToastBar* toast : visibleToasts(m_window.get())) delete toast;
    }

    // Backs everything up through the Backup action into path.
    void backUpEverything(const QString& path) {
        FakeFileDialogs dialogs(path);
        tap(SettingsItem::backup);
        SectionChoiceDialog* dialog = openDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        QCOMPARE(waitForToast(), QStringLiteral("Successfully"));
        clearToasts();
    }

private Q_SLOTS:
    void init() {
        m_folder = testsupport::testFolderBelow(m_dir.path());
        m_pages = m_folder + QStringLiteral("/pages");
        QVERIFY(QDir().mkpath(m_pages));
        m_peer = testsupport::startPeerClient(m_folder);
        QVERIFY(m_peer);
        initLogger(m_folder + QStringLiteral("/logs"));

        // The service's page folder holds two pictures; a third page names one it lacks, and a
        // fourth names a local file that is no page image at all.
        writeFile(m_pages + u'/' + pageImageName(m_first), m_first);
        writeFile(m_pages + u'/' + pageImageName(m_second), m_second);
        Json ownModel = peerConfig()["model"][0];
        ownModel["id"] = "model-own";
        ownModel["isDefault"] = false;
        ownModel["name"] = "Own meter";
        changeConfig(Json{
            {"account", Json::array({account("r", "root", "root"), account("a", "keeper", "admin", Json::array({"backup"}))})},
            {"file", {{"dir", m_pages.toStdString()}, {"sub", Json::array()}, {"list", Json::array()}}},
            {"model", Json::array({peerConfig()["model"][0], ownModel})},
            {"diagram", Json::array({imagePage("d1", "diagram", pageImageName(m_first).toStdString()),
                                     imagePage("d2", "diagram", pageImageName(m_first).toStdString()),
                                     imagePage("d3", "diagram", pageImageName(m_missing).toStdString()),
                                     imagePage("d4", "diagram", nullptr)})},
            {"control", Json::array({imagePage("c1", "control", pageImageName(m_second).toStdString()),
                                     imagePage("c2", "control", "../data/key.dat")})}});
        m_peer->control("POST", QStringLiteral("/_control/remote"),
                        Json{{"changes", {{"user", Json::array({remoteUser("u1", "lan"), remoteUser("u2", "minh")})}}}});

        testsupport::loadStoresFromPeer(m_folder);
        awaitTask(localSettingsStore->saveLoginSession(QStringLiteral("root"), QStringLiteral("pw")));
        destroyGlobalForTests(backupService);
        auto* service = new BackupService(QStringLiteral("data"), QStringLiteral("other"));
        service->isConnected = [this](bool gateway) { return gateway ? m_gatewayUp : m_mainUp; };
        backupService.set(service);
        m_mainUp = m_gatewayUp = true;

        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 720);
        m_pane = new OtherPane(m_window.get());
        m_pane->resize(m_window->size());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        clearRequests();
    }

    void cleanup() {
        m_window.reset();
        m_peer.reset();
        resetLoggerForTests();
        destroyGlobalForTests(localSettingsStore);
    }

    // Everything backed up; then the installation changes; a chosen set of sections restored
    // from the archive comes back as it was backed up, the others stay as they were changed.
    void backupThenRestoreChosenSections() {
        const QString path = m_folder + QStringLiteral("/plant");
        FakeFileDialogs dialogs(path);
        tap(SettingsItem::backup);
        SectionChoiceDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Backup"));
        QCOMPARE(offeredLabels(dialog), (QStringList{"Model", "Device", "Diagram", "Control", "Alarm", "User", "Account"}));
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        QCOMPARE(waitForToast(), QStringLiteral("Successfully"));
        clearToasts();
        QCOMPARE(requestLine(), (QStringList{"main /config/backup", "gateway /config/backup", "main /config/decode"}));
        const Json backupChoice = m_peer->requests()[0]["payload"];
        QCOMPARE(backupChoice, (Json{{"device", true}, {"model", true}, {"dashboard", false}, {"diagram", true}, {"control", true},
                                     {"trend", false}, {"alarm", true}, {"report", false}, {"account", true}}));

        // The archive: both texts (the services' characters 128..255 kept), then the diagram
        // pages' picture and the control pages' picture, each once; nothing else.
        const BackupArchive archive(readFile(path + QStringLiteral(".kv")), QStringLiteral("data"), QStringLiteral("other"));
        QVERIFY(archive.mainText()->contains(QChar(0xFF)));
        QVERIFY(archive.gatewayText()->contains(QChar(0x80)));
        QCOMPARE(archive.imageNames(), (QList<QString>{pageImageName(m_first), pageImageName(m_second)}));
        QVERIFY(testsupport::logFolderText(m_folder + QStringLiteral("/logs")).contains(QStringLiteral("../data/key.dat")));

        const Json backedUp = peerConfig();
        const Json backedUpUsers = peerUsers();
        changeConfig(Json{{"device", Json::array()},
                          {"diagram", Json::array()},
                          {"control", Json::array({imagePage("c9", "control", nullptr)})},
                          {"account", Json::array({account("r", "root", "root"), account("n", "newcomer", "admin")})}});
        m_peer->control("POST", QStringLiteral("/_control/remote"), Json{{"changes", {{"user", Json::array()}}}});
        QFile::remove(m_pages + u'/' + pageImageName(m_first));
        QFile::remove(m_pages + u'/' + pageImageName(m_second));
        const Json changed = peerConfig();
        clearRequests();

        FakeFileDialogs restoreDialogs(path + QStringLiteral(".kv"));
        tap(SettingsItem::restore);
        dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Restore from backup"));
        QCOMPARE(offeredLabels(dialog), (QStringList{"Model", "Device", "Diagram", "Control", "Alarm", "User", "Account"}));
        for (const BackupSection section : {BackupSection::model, BackupSection::control, BackupSection::alarm, BackupSection::account})
            toggle(dialog->box(section));
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        QCOMPARE(waitForToast(), QStringLiteral("Successfully"));

        // Checks first (each text read by its service), then the picture, the main service, the
        // gateway.
        QCOMPARE(requestLine(), (QStringList{"main /config/decode", "gateway /config/decode",  // the dialog's
                                             "main /config/version", "main /config",  // the rights as they are now
                                             "main /config/decode", "gateway /config/decode",  // the restore's
                                             "main /image", "main /config/restore", "gateway /config/restore"}));
        const Json requests = m_peer->requests();
        QCOMPARE(requests[6]["payload"]["fileName"].get<QString>(), pageImageName(m_first));
        QCOMPARE(requests[7]["payload"]["option"], (Json{{"device", true}, {"model", false}, {"dashboard", false}, {"diagram", true},
                                                        {"control", false}, {"trend", false}, {"alarm", false}, {"report", false},
                                                        {"account", false}}));
        const Json restored = peerConfig();
        QCOMPARE(restored["device"], backedUp["device"]);
        QCOMPARE(restored["diagram"], backedUp["diagram"]);
        QCOMPARE(restored["control"], changed["control"]);
        QCOMPARE(restored["account"], changed["account"]);
        QCOMPARE(peerUsers(), backedUpUsers);
        QCOMPARE(readFile(m_pages + u'/' + pageImageName(m_first)), m_first);
        QVERIFY(!QFile::exists(m_pages + u'/' + pageImageName(m_second)));
        // The client holds what the services answered.
        QCOMPARE(configRepository->devices.list().size(), qsizetype(backedUp["device"].size()));
        QCOMPARE(configRepository->nodesOf(FeatureType::diagram).size(), qsizetype(4));
        QCOMPARE(remoteConfigStore->users()->size(), qsizetype(2));
    }

    // Archives and choices that must be refused: each shows its message and nothing changes on
    // either service (archive faults send nothing at all).
    void hostileRestores_data() {
        QTest::addColumn<ArchiveBuilder>("build");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("Invalid restore data");
        const QString failed = QStringLiteral("Failed");
        const auto withEntry = [](QString name) {
            return ArchiveBuilder([name](const QString& main, const QString& gateway) {
                return archiveOf({{QStringLiteral("data"), main.toLatin1()}, {QStringLiteral("other"), gateway.toLatin1()},
                                  {name, "x"}});
            });
        };
        QTest::newRow("parent path") << withEntry(QStringLiteral("../x")) << "root" << false << invalid;
        QTest::newRow("absolute path") << withEntry(QStringLiteral("/abs")) << "root" << false << invalid;
        QTest::newRow("backslash path") << withEntry(QStringLiteral("a\\..\\b")) << "root" << false << invalid;
        QTest::newRow("oversized entry") << ArchiveBuilder([](const QString& main, const QString&) {
            return archiveOf({{QStringLiteral("data"), main.toLatin1()}, {QString(32, u'0'), QByteArray(kMaxImageEntryBytes + 1, '\0')}});
        }) << "root" << false << invalid;
        // A configuration of 250 MiB in an archive of about 250 KB.
        QTest::newRow("restore bomb") << ArchiveBuilder([](const QString&, const QString& gateway) {
            return archiveOf({{QStringLiteral("data"), QByteArray(250 * 1024 * 1024, 'A')},
                              {QStringLiteral("other"), gateway.toLatin1()}});
        }) << "root" << false << invalid;
        QTest::newRow("zip bomb") << ArchiveBuilder([](const QString&, const QString&) {
            QByteArray bytes = archiveOf({{QStringLiteral("data"), QByteArray(300 * 1024 * 1024, 'A')}});
            const auto put = [&bytes](qsizetype at) {
                for (int i = 0; i < 4; ++i) bytes[at + i] = char(i == 0 ? 0xE8 : i == 1 ? 0x03 : 0);  // 1000
            };
            put(22);
            put(bytes.indexOf(QByteArray("PK\x01\x02", 4)) + 24);
            return bytes;
        }) << "root" << false << invalid;
        QTest::newRow("image not its name") << ArchiveBuilder([this](const QString& main, const QString& gateway) {
            return archiveOf({{QStringLiteral("data"), main.toLatin1()}, {QStringLiteral("other"), gateway.toLatin1()},
                              {pageImageName(m_first), m_second}});
        }) << "root" << false << invalid;
        QTest::newRow("duplicate data") << ArchiveBuilder([](const QString& main, const QString& gateway) {
            QByteArray bytes = archiveOf({{QStringLiteral("data"), main.toLatin1()}, {QStringLiteral("other"), gateway.toLatin1()},
                                          {QStringLiteral("dat2"), main.toLatin1()}});
            return bytes.replace("dat2", "data");
        }) << "root" << false << invalid;
        QTest::newRow("neither text") << ArchiveBuilder([this](const QString&, const QString&) {
            return archiveOf({{pageImageName(m_first), m_first}});
        }) << "root" << false << invalid;
        QTest::newRow("truncated") << ArchiveBuilder([](const QString& main, const QString& gateway) {
            const QByteArray bytes = archiveOf({{QStringLiteral("data"), main.toLatin1()}, {QStringLiteral("other"), gateway.toLatin1()}});
            return bytes.left(bytes.size() / 2);
        }) << "root" << false << failed;
        QTest::newRow("not a zip") << ArchiveBuilder([](const QString& main, const QString&) { return main.toLatin1(); })
                                   << "root" << false << failed;
        const ArchiveBuilder plain = [](const QString& main, const QString& gateway) {
            return archiveOf({{QStringLiteral("data"), main.toLatin1()}, {QStringLiteral("other"), gateway.toLatin1()}});
        };
        // (the main text of this row is a backup made while no root account existed)
        QTest::newRow("accounts without root") << plain << "root" << true << invalid;
    }
    void hostileRestores() {
        QFETCH(ArchiveBuilder, build);
        QFETCH(QString, user);
        QFETCH(bool, dialogShown);
        QFETCH(QString, message);
        BackupRestoreOption all;
        for (const BackupSection section : kBackupSections) all.flag(section) = true;
        const QString gatewayText = awaitTask(exportGatewayBackup(all.gatewayOption()));
        QString mainText = awaitTask(exportMainBackup(all.serviceOption()));
        if (QString::fromLatin1(QTest::currentDataTag()) == QStringLiteral("accounts without root")) {
            changeConfig(Json{{"account", Json::array({account("a", "keeper", "admin", Json::array({"backup"}))})}});
            mainText = awaitTask(exportMainBackup(all.serviceOption()));
            changeConfig(Json{{"account", Json::array({account("r", "root", "root"),
                                                       account("a", "keeper", "admin", Json::array({"backup"}))})}});
        }
        const QString path = m_folder + QStringLiteral("/hostile.kv");
        writeFile(path, build(mainText, gatewayText));
        login(user.toLatin1().constData());
        const Json before = peerConfig();
        const Json usersBefore = peerUsers();
        clearRequests();

        FakeFileDialogs dialogs(path);
        const bool measured = testsupport::resetPeakMemory();
        const qint64 peakBefore = testsupport::peakMemoryKb();
        QElapsedTimer clock;
        clock.start();
        tap(SettingsItem::restore);
        if (dialogShown) {
            SectionChoiceDialog* dialog = openDialog();
            QVERIFY(dialog);
            clearRequests();  // the file's texts were decoded to offer the sections
            QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        }
        QCOMPARE(waitForToast(), message);
        // What reading the file took on top of the client (the file was written before).
        const qint64 elapsedMs = clock.elapsed();
        const qint64 peakKb = std::max<qint64>(0, testsupport::peakMemoryKb() - peakBefore);
        qInfo("restore of \"%s\" (%lld bytes): \"%s\" after %lld ms, peak memory +%.1f MiB", QTest::currentDataTag(),
              qint64(QFileInfo(path).size()), qPrintable(message), elapsedMs, double(peakKb) / 1024);
        if (measured) QVERIFY2(peakKb <= kPeakAllowanceKb, qPrintable(QString::number(peakKb) + QStringLiteral(" kB")));
        const QStringList sent = requestLine();
        if (dialogShown) {
            // Reads only: the rights as they are now and the file's texts, nothing written.
            for (const QString& line : sent)
                QVERIFY2(line.endsWith(u"/config/decode") || line == u"main /config/version" || line == u"main /config",
                         qPrintable(line));
        } else {
            QCOMPARE(sent, QStringList());
        }
        QCOMPARE(peerConfig(), before);
        QCOMPARE(peerUsers(), usersBefore);
    }

    // Files that cannot be read at all, or are too large to be a backup.
    void unreadableFiles() {
        const QString missing = m_folder + QStringLiteral("/gone.kv");
        {
            FakeFileDialogs dialogs(missing);
            tap(SettingsItem::restore);
            QCOMPARE(waitForToast(), QStringLiteral("File (") + missing + QStringLiteral(") is being used by another process"));
            clearToasts();
        }
        const QString huge = m_folder + QStringLiteral("/huge.kv");
        {
            QFile file(huge);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(kMaxArchiveBytes + 1));  // sparse
        }
        FakeFileDialogs dialogs(huge);
        tap(SettingsItem::restore);
        QCOMPARE(waitForToast(), QStringLiteral("Invalid restore data"));
        QCOMPARE(requestLine(), QStringList());
    }

    // A failing backup leaves the file at the path as it was, with the mapped message.
    void failedBackupKeepsTheOldFile_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("text above code 255") << "wide text" << "Failed";
        QTest::newRow("gateway down") << "gateway down" << "Lost connection";
        QTest::newRow("model without registers") << "model without registers" << "Failed";
        QTest::newRow("folder missing") << "no folder" << "Could not write %1.";
    }
    void failedBackupKeepsTheOldFile() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QString path = m_folder + QStringLiteral("/old.kv");
        if (fault == u"wide text") {
            m_peer->control("POST", QStringLiteral("/_control/backup-text"), Json{{"service", "main"}, {"extra", "price \u20ac"}});
        } else if (fault == u"gateway down") {
            m_peer->control("POST", QStringLiteral("/_control/faults"),
                            Json{{"service", "gateway"}, {"path", "/config/backup"}, {"status", 503}});
        } else if (fault == u"model without registers") {
            Json model = peerConfig()["model"][1];
            model["listRegisters"] = Json::array();
            changeConfig(Json{{"model", Json::array({peerConfig()["model"][0], model})}});
        } else {
            path = m_folder + QStringLiteral("/no/such/folder/old.kv");
        }
        if (fault != u"no folder") writeFile(path, "the previous backup");
        clearRequests();
        FakeFileDialogs dialogs(path);
        tap(SettingsItem::backup);
        SectionChoiceDialog* dialog = openDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        QCOMPARE(waitForToast(), message.contains(u"%1") ? message.arg(path) : message);
        if (fault != u"no folder") QCOMPARE(readFile(path), QByteArray("the previous backup"));
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files).filter(QStringLiteral("old.kv")).size(),
                 fault == u"no folder" ? 0 : 1);
        QVERIFY(testsupport::logFolderText(m_folder + QStringLiteral("/logs")).contains(QStringLiteral("Backup error: ")));
    }

    // A backup to a full or read-only disk, with the Vietnamese interface: what happened to
    // which file, in Vietnamese; the library's words in the log only.
    void backupToAFailingDisk_data() {
        QTest::addColumn<testsupport::ScratchDisk::Kind>("disk");
        QTest::addColumn<QString>("message");  // %1: the file
        QTest::newRow("full") << testsupport::ScratchDisk::Kind::full << QStringLiteral("Không đủ dung lượng trống để ghi %1.");
        QTest::newRow("read-only") << testsupport::ScratchDisk::Kind::readOnly
                                   << QStringLiteral("Thư mục chỉ cho phép đọc, không thể ghi %1.");
    }
    void backupToAFailingDisk() {
        QFETCH(testsupport::ScratchDisk::Kind, disk);
        QFETCH(QString, message);
        testsupport::ScratchDisk scratch(disk);
        if (!scratch.reason().isEmpty()) QSKIP(qPrintable(scratch.reason()));
        testsupport::ScopedLanguage vietnamese(KVLocalizations::Kind::Vi);
        const QString path = scratch.filePath(QStringLiteral("plant.kv"));
        FakeFileDialogs dialogs(path);
        tap(SettingsItem::backup);
        SectionChoiceDialog* dialog = openDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        QCOMPARE(waitForToast(), message.arg(path));
        scratch.release();
        const QString log = testsupport::logFolderText(m_folder + QStringLiteral("/logs"));
        if (!scratch.processWide())  // else the log could not be written either
            QVERIFY2(log.contains(QStringLiteral("Backup error: cannot write ") + path), qPrintable(log.right(1000)));
        // Nothing in the file's place: no empty file passed for a backup.
        QVERIFY(!QFileInfo::exists(path));
    }

    // The images went up before the main service refused its text: they stay applied, the
    // message is the refusal's and the log says what was applied.
    void laterFailureKeepsWhatWasApplied() {
        const QString path = m_folder + QStringLiteral("/plant.kv");
        backUpEverything(path);
        m_peer->control("POST", QStringLiteral("/_control/faults"),
                        Json{{"service", "main"}, {"path", "/config/restore"}, {"status", 400}, {"body", {{"message", "refused"}}}});
        QFile::remove(m_pages + u'/' + pageImageName(m_first));
        clearRequests();
        FakeFileDialogs dialogs(path);
        tap(SettingsItem::restore);
        SectionChoiceDialog* dialog = openDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        QCOMPARE(waitForToast(), QStringLiteral("Invalid restore data\nPage images: applied (2)\n"
                                                "Main service: failed: Invalid restore data\nGateway: not sent"));
        QVERIFY(requestLine().contains(QStringLiteral("main /image")));
        QVERIFY(!requestLine().contains(QStringLiteral("gateway /config/restore")));
        QCOMPARE(readFile(m_pages + u'/' + pageImageName(m_first)), m_first);
        QVERIFY(testsupport::logFolderText(m_folder + QStringLiteral("/logs"))
                    .contains(QStringLiteral("applied before: 2 page image(s)")));
    }

    // A step that breaks part way: what each step came to is shown (in the user's language), and
    // the configuration of both services is read again at once, so the client holds what the
    // services hold; a step that timed out is not confirmed, and is read again once the service
    // may have applied it.
    void restoreBrokenPartWay_data() {
        QTest::addColumn<Json>("fault");
        QTest::addColumn<int>("timeoutSeconds");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("readAgain");  // requests after the failed one
        // The gateway dies during its restore: it stored the users but never answered (the
        // HTTP client sends a request again on a connection closed unanswered, so every try is
        // dropped).
        QTest::newRow("gateway restore killed")
            << Json{{"service", "gateway"}, {"path", "/config/restore"}, {"drop", true}, {"count", 5}} << 30
            << QStringLiteral("Lost connection\nPage images: applied (2)\nMain service: applied\nGateway: failed: Lost connection")
            << QStringList{"main /config", "gateway /config/version", "gateway /config"};
        // The main service answers after the client stopped waiting (it applies the restore
        // then); the gateway's step is never sent.
        QTest::newRow("main restore stalled past the time-out")
            << Json{{"service", "main"}, {"path", "/config/restore"}, {"delayMs", 2500}, {"completes", true}} << 2
            << QStringLiteral("Lost connection\nPage images: applied (2)\n"
                              "Main service: not confirmed: no answer in time, it may still be applied\nGateway: not sent")
            << QStringList{"main /config", "gateway /config/version", "gateway /config"};
        QTest::newRow("main restore stalled, in Vietnamese")
            << Json{{"service", "main"}, {"path", "/config/restore"}, {"delayMs", 2500}, {"completes", true}} << 2
            << QStringLiteral("Mất kết nối\nẢnh trang: đã áp dụng (2)\n"
                              "Dịch vụ chính: chưa được xác nhận: không có phản hồi kịp thời, có thể vẫn được áp dụng\n"
                              "Cổng kết nối: chưa gửi")
            << QStringList{"main /config", "gateway /config/version", "gateway /config"};
    }
    void restoreBrokenPartWay() {
        QFETCH(Json, fault);
        QFETCH(int, timeoutSeconds);
        QFETCH(QString, shown);
        QFETCH(QStringList, readAgain);
        const QString path = m_folder + QStringLiteral("/plant.kv");
        backUpEverything(path);
        // Changed after the backup, so each step has something to put back.
        changeConfig(Json{{"device", Json::array()}});
        m_peer->control("POST", QStringLiteral("/_control/remote"), Json{{"changes", {{"user", Json::array()}}}});
        awaitTask(reloadMainConfig());
        const QString versionBefore = *appliedMainConfigVersion();
        m_peer->control("POST", QStringLiteral("/_control/faults"), fault);
        const int timeoutBefore = restoreTimeoutSeconds();
        restoreTimeoutSeconds() = timeoutSeconds;
        const auto restoreTimeout = qScopeGuard([timeoutBefore] { restoreTimeoutSeconds() = timeoutBefore; });
        const bool vietnamese = QString::fromLatin1(QTest::currentDataTag()).contains(u"Vietnamese");
        std::optional<testsupport::ScopedLanguage> language;
        if (vietnamese) language.emplace(KVLocalizations::Kind::Vi);

        clearRequests();
        FakeFileDialogs dialogs(path);
        tap(SettingsItem::restore);
        SectionChoiceDialog* dialog = openDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        QCOMPARE(waitForToast(), shown);

        // Read again after the step that broke, both services, nothing restored again.
        QStringList sent = requestLine();
        const QString broken = fault["service"].get<QString>() + QStringLiteral(" /config/restore");
        QVERIFY2(sent.contains(broken), qPrintable(sent.join(u", ")));
        const QStringList after = sent.mid(sent.lastIndexOf(broken) + 1);
        for (const QString& request : readAgain) QVERIFY2(after.contains(request), qPrintable(after.join(u", ")));
        // The gateway's step is not sent after the main one failed (a dropped one is sent again
        // once by the HTTP client, which takes a connection closed unanswered for a stale one).
        QCOMPARE(sent.count(QStringLiteral("gateway /config/restore")) > 0, fault["service"] == "gateway");

        // What is shown is what the services hold: the users the killed gateway stored, the
        // main configuration the stalled service applied after the client gave up.
        const auto peerVersion = [this] { return m_peer->control("GET", QStringLiteral("/_control/config"))["version"].get<QString>(); };
        QTRY_VERIFY_WITH_TIMEOUT(peerVersion() != versionBefore, 5000);  // the main restore was applied
        QTRY_COMPARE_WITH_TIMEOUT(appliedMainConfigVersion().value_or(QString()),
                                  m_peer->control("GET", QStringLiteral("/_control/config"))["version"].get<QString>(), 10000);
        QCOMPARE(qsizetype(configRepository->devices.list().size()), qsizetype(peerConfig()["device"].size()));
        const QString remoteVersion = m_peer->control("GET", QStringLiteral("/_control/remote"))["version"].get<QString>();
        QTRY_COMPARE_WITH_TIMEOUT(remoteConfigStore->version().value_or(QString()), remoteVersion, 10000);
        QCOMPARE(qsizetype(remoteConfigStore->users().value_or(QList<RemoteUser>()).size()), qsizetype(peerUsers().size()));
        const QString log = testsupport::logFolderText(m_folder + QStringLiteral("/logs"));
        QVERIFY(log.contains(QStringLiteral("Restore data error: ")));
        if (fault["service"] == "main") QVERIFY(log.contains(QStringLiteral("the step under way is not confirmed")));
    }

    // A service that is not connected stops a choice that needs it before anything is read
    // or sent; a choice that does not need it goes ahead.
    void disconnectedServices() {
        const QString path = m_folder + QStringLiteral("/plant.kv");
        backUpEverything(path);
        m_peer->control("POST", QStringLiteral("/_control/remote"), Json{{"changes", {{"user", Json::array()}}}});
        FakeFileDialogs dialogs(path);

        m_gatewayUp = false;
        clearRequests();
        tap(SettingsItem::restore);
        SectionChoiceDialog* dialog = openDialog();
        QVERIFY(dialog);
        clearRequests();
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        QCOMPARE(waitForToast(), QStringLiteral("Lost connection"));
        QCOMPARE(requestLine(), QStringList());
        clearToasts();

        m_gatewayUp = true;
        m_mainUp = false;
        tap(SettingsItem::restore);
        dialog = openDialog();
        QVERIFY(dialog);
        for (const BackupSection section : kBackupSections)
            if (section != BackupSection::user && dialog->box(section)) toggle(dialog->box(section));
        clearRequests();
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        QCOMPARE(waitForToast(), QStringLiteral("Successfully"));
        // The rights are still read from the main service's configuration.
        QCOMPARE(requestLine(), (QStringList{"main /config/version", "gateway /config/decode", "gateway /config/restore"}));
        QCOMPARE(peerUsers().size(), size_t(2));
    }

    // A restore whose accounts no longer hold the logged-in user gates the Other pane again: the
    // Backup and Restore items go.
    void restoreThatDropsTheLoginRefreshesThePane() {
        BackupRestoreOption all;
        for (const BackupSection section : kBackupSections) all.flag(section) = true;
        changeConfig(Json{{"account", Json::array({account("c", "chief", "root")})}});
        const QString mainText = awaitTask(exportMainBackup(all.serviceOption()));
        const QString gatewayText = awaitTask(exportGatewayBackup(all.gatewayOption()));
        changeConfig(Json{{"account", Json::array({account("r", "root", "root")})}});
        const QString path = m_folder + QStringLiteral("/chief.kv");
        writeFile(path, archiveOf({{QStringLiteral("data"), mainText.toLatin1()}, {QStringLiteral("other"), gatewayText.toLatin1()}}));
        const QString restoreItem = QStringLiteral("settingsItem:") + QString::number(int(SettingsItem::restore));
        QVERIFY(m_pane->findChild<AppButton*>(restoreItem));

        FakeFileDialogs dialogs(path);
        tap(SettingsItem::restore);
        SectionChoiceDialog* dialog = openDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        QCOMPARE(waitForToast(), QStringLiteral("Successfully"));
        QCOMPARE(peerConfig()["account"][0]["username"].get<QString>(), QStringLiteral("chief"));
        QVERIFY(!configRepository->currentAccount());
        QTRY_VERIFY_WITH_TIMEOUT(!m_pane->findChild<AppButton*>(restoreItem), 3000);
    }

    // An administrator may back up and restore, but only the root account restores the login
    // accounts: the box is shown disabled with the reason beside it, the other sections are
    // restored, and a restore asked for the accounts anyway is refused with its reason logged.
    void accountsAreRestoredByRootOnly() {
        const QString path = m_folder + QStringLiteral("/plant.kv");
        backUpEverything(path);
        const Json accounts = Json::array({account("r", "root", "root"), account("a", "keeper", "admin", Json::array({"backup"})),
                                           account("c", "clerk", "user")});
        changeConfig(Json{{"account", accounts}});
        awaitTask(configRepository->catchUp());
        login("keeper");
        clearRequests();
        FakeFileDialogs dialogs(path);
        tap(SettingsItem::restore);
        SectionChoiceDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCheckBox* box = dialog->box(BackupSection::account);
        QVERIFY(box);
        QVERIFY(!box->isEnabled());
        QVERIFY(!box->isChecked());
        QVERIFY(dialog->lockReason(BackupSection::account));
        QCOMPARE(dialog->lockReason(BackupSection::account)->text(), QStringLiteral("Only the root account can restore accounts"));
        QVERIFY(!dialog->choice().isAccount);
        QVERIFY(dialog->box(BackupSection::device)->isEnabled());
        QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
        QCOMPARE(waitForToast(), QStringLiteral("Successfully"));
        QCOMPARE(peerConfig()["account"], accounts);
        for (const Json& entry : m_peer->requests())
            if (entry["path"] == "/config/restore" && entry["service"] == "main")
                QCOMPARE(entry["payload"]["option"]["account"], Json(false));

        // Asked for the accounts all the same (another caller): refused before anything is sent.
        clearRequests();
        BackupRestoreOption withAccounts;
        withAccounts.isAccount = true;
        withAccounts.isDevice = true;
        try {
            awaitTask(backupService->restore(readFile(path), withAccounts, nullptr));
            QFAIL("the restore went through");
        } catch (DbErrorCode code) {
            QCOMPARE(code, DbErrorCode::notPrivileged);
        }
        QCOMPARE(requestLine(), QStringList());
        QVERIFY(testsupport::logFolderText(m_folder + QStringLiteral("/logs"))
                    .contains(QStringLiteral("Restore data error: login accounts may be restored by the root account only, "
                                             "not by account keeper (admin)")));
    }

    // Unchecking every box disables Continue; Cancel restores nothing and shows no toast.
    void continueNeedsAChoiceAndCancelDoesNothing() {
        const QString path = m_folder + QStringLiteral("/plant.kv");
        backUpEverything(path);
        clearRequests();
        FakeFileDialogs dialogs(path);
        tap(SettingsItem::restore);
        QPointer<SectionChoiceDialog> dialog = openDialog();
        QVERIFY(dialog);
        for (const BackupSection section : kBackupSections)
            if (dialog->box(section)) toggle(dialog->box(section));
        QVERIFY(!dialog->continueButton()->isEnabled());
        toggle(dialog->box(BackupSection::control));
        QVERIFY(dialog->continueButton()->isEnabled());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 3000);
        QTest::qWait(100);
        QCOMPARE(visibleToasts(m_window.get()).size(), qsizetype(0));
        QCOMPARE(requestLine(), (QStringList{"main /config/decode", "gateway /config/decode"}));
    }
};

KORVANA_TEST(BackupRestorePeerTest)
#include "BackupRestorePeerTest.moc"
