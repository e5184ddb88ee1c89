// The Gateway page and its three dialogs against the peer of the gateway: what the page shows
// from the remote configuration, the host and port rules, the SSL files read from disk, saving
// while the dialog stays open (closed on success, kept with its input on failure), the "user"
// section required of the logged-in account, and what reaches the gateway and the log.

#include "core/model/Failure.h"
#include "core/service/RemoteOperations.h"
#include "settings/RemoteAccessPage.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/TextFields.h"
#include "tests/settings/RemoteFixture.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/TestRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using testsupport::awaitTask;
using testsupport::openDialogs;
using testsupport::RemoteFixture;
using testsupport::toastTitles;

namespace {
struct Shown {
    QWidget window;
    RemoteAccessPage* page;
    Shown() {
        page = new RemoteAccessPage(&window);
        window.resize(900, 600);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QAbstractButton* edit(const char* name) const {
        QCoreApplication::processEvents();
        auto* button = page->findChild<QAbstractButton*>(QString::fromLatin1(name));
        return button && button->isVisible() ? button : nullptr;
    }
    template <typename D>
    D* open(const char* editName) {
        QAbstractButton* button = edit(editName);
        if (!button) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        D* dialog = nullptr;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((dialog = window.findChild<D*>()) && dialog->isVisible(), 3000); }();
        return dialog;
    }
};

void typeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Answers the open-file dialog with the queued paths, one per call, and records the filters.
struct FakeOpenDialog {
    FileDialogs saved = fileDialogs();
    QStringList answers;
    QStringList filters;
    FakeOpenDialog() {
        fileDialogs().openFile = [this](const QString& filter) -> std::optional<QString> {
            filters << filter;
            if (answers.isEmpty()) return std::nullopt;
            return answers.takeFirst();
        };
    }
    ~FakeOpenDialog() { fileDialogs() = saved; }
};

const char kKeyText[] = "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIK3y\n-----END PRIVATE KEY-----\n";
const char kCertText[] = "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----\n";
}  // namespace

class RemoteAccessPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void hostRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain host name") << "plant.example.com" << true;
        QTest::newRow("single label") << "gateway" << true;
        QTest::newRow("IPv4") << "192.168.10.4" << true;
        QTest::newRow("host and port") << "plant.example.com:8443" << true;
        QTest::newRow("http URL") << "http://plant.example.com" << true;
        QTest::newRow("https URL with path") << "https://plant.example.com/app" << true;
        QTest::newRow("ftp URL") << "ftp://plant.example.com" << false;
        QTest::newRow("scheme alone") << "http://" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank inside") << "plant example.com" << false;
        QTest::newRow("no host after scheme") << "https:///path" << false;
    }
    void hostRule() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValidHost(text), valid);
    }

    // Certificate and key files are read whole as UTF-8 text, at most 1 MiB.
    void readingTextFiles() {
        QTemporaryDir dir;
        const QString pem = dir.filePath(QStringLiteral("server.pem"));
        writeFile(pem, QByteArray("Zertifikat für Anlage — 證書\n"));
        PickedTextFile read = readTextFile(pem);
        QVERIFY(read.file);
        QCOMPARE(read.file->name, QStringLiteral("server.pem"));
        QCOMPARE(read.file->data, QString::fromUtf8("Zertifikat für Anlage — 證書\n"));
        QVERIFY(!read.tooLarge);

        const QString binary = dir.filePath(QStringLiteral("key.der"));
        writeFile(binary, QByteArray("\x30\x82\xff\xfe\x01", 5));
        read = readTextFile(binary);
        QVERIFY(!read.file && !read.tooLarge);

        const QString exact = dir.filePath(QStringLiteral("exact.txt"));
        writeFile(exact, QByteArray(kMaxUploadFileBytes, 'a'));
        QVERIFY(readTextFile(exact).file);
        const QString large = dir.filePath(QStringLiteral("large.txt"));
        writeFile(large, QByteArray(kMaxUploadFileBytes + 1, 'a'));
        read = readTextFile(large);
        QVERIFY(!read.file && read.tooLarge);

        read = readTextFile(dir.filePath(QStringLiteral("missing.pem")));
        QVERIFY(!read.file && !read.tooLarge);
    }

    // Before the first remote configuration: "Unknown" three times and no Edit buttons.
    void unknownBeforeTheFirstConfiguration() {
        RemoteFixture fixture;
        fixture.login(QStringLiteral("root"));
        Shown shown;
        QCOMPARE(shown.page->shownHost(), QStringLiteral("Unknown"));
        QCOMPARE(shown.page->shownPort(), QStringLiteral("Unknown"));
        QVERIFY(shown.page->findChild<QLabel*>(QStringLiteral("remoteSslUnknown")));
        for (const char* edit : {"editRemoteHost", "editRemotePort", "editRemoteSsl"}) QVERIFY(!shown.edit(edit));
    }

    // A held setting: host or "Not set", the port, the SSL switch (shown, not changeable).
    void showsTheHeldSetting() {
        RemoteFixture fixture;
        fixture.login(QStringLiteral("root"));
        fixture.loadRemote();
        {
            Shown shown;
            QCOMPARE(shown.page->shownHost(), QStringLiteral("Not set"));
            QCOMPARE(shown.page->shownPort(), QStringLiteral("8080"));
            QVERIFY(!shown.page->sslSwitch()->isChecked());
            QTest::mouseClick(shown.page->sslSwitch(), Qt::LeftButton);
            QVERIFY(!shown.page->sslSwitch()->isChecked());
        }
        fixture.changeRemote(Json{{"setting", Json{{"host", ""}, {"localPort", 443},
                                                   {"ssl", Json{{"cert", Json{{"name", "c.pem"}, {"data", "C"}}},
                                                                {"key", Json{{"name", "k.pem"}, {"data", "K"}}}}}}}});
        Shown shown;
        QCOMPARE(shown.page->shownHost(), QString());
        QCOMPARE(shown.page->shownPort(), QStringLiteral("443"));
        QVERIFY(shown.page->sslSwitch()->isChecked());
    }

    // The host is saved exactly as typed; an invalid one shows its message only after Save,
    // and the message follows the text from then on.
    void editingTheHost_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("plain host") << "plant.example.com";
        QTest::newRow("https URL") << "https://plant.example.com";
    }
    void editingTheHost() {
        QFETCH(QString, typed);
        RemoteFixture fixture;
        fixture.login(QStringLiteral("gatekeeper"));
        fixture.loadRemote();
        Shown shown;
        auto* dialog = shown.open<HostDialog>("editRemoteHost");
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Host"));
        QCOMPARE(dialog->field()->text(), QString());
        typeInto(dialog->field()->lineEdit(), QStringLiteral("ftp://plant.example.com"));
        QVERIFY(!dialog->field()->messageShown());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(dialog->field()->messageShown());
        QCOMPARE(dialog->field()->message(), QStringLiteral("Invalid host"));
        QCOMPARE(fixture.requestsTo(QStringLiteral("/config/setting")).size(), size_t(0));
        typeInto(dialog->field()->lineEdit(), typed);
        QVERIFY(!dialog->field()->messageShown());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(toastTitles(&shown.window), QStringList{"Successfully"}, 3000);
        QCOMPARE(shown.page->shownHost(), typed);
        const Json sent = fixture.requestsTo(QStringLiteral("/config/setting"));
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0]["signatureOk"], Json(true));
        QCOMPARE(sent[0]["sealOk"], Json(true));
        QVERIFY(sent[0]["payload"] == (Json{{"host", typed.toStdString()}, {"localPort", 8080}, {"ssl", nullptr}}));
        QCOMPARE(remoteConfigStore->setting()->host, std::optional<QString>(typed));
    }

    // Ports 0 and 65535 pass; the filter keeps out more digits and larger values; an empty port
    // is refused after Save.
    void editingThePort() {
        RemoteFixture fixture;
        fixture.login(QStringLiteral("root"));
        fixture.loadRemote();
        Shown shown;
        auto* dialog = shown.open<PortDialog>("editRemotePort");
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), QStringLiteral("8080"));
        typeInto(dialog->field()->lineEdit(), QStringLiteral("65536"));
        QCOMPARE(dialog->field()->text(), QStringLiteral("6553"));
        typeInto(dialog->field()->lineEdit(), QString());
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(dialog->field()->messageShown());
        QCOMPARE(dialog->field()->message(), QStringLiteral("Invalid IP port"));
        QCOMPARE(fixture.requestsTo(QStringLiteral("/config/setting")).size(), size_t(0));
        for (const QString& port : {QStringLiteral("0"), QStringLiteral("65535")}) {
            if (!dialog) dialog = shown.open<PortDialog>("editRemotePort");
            typeInto(dialog->field()->lineEdit(), port);
            QVERIFY(!dialog->field()->messageShown());
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(shown.page->shownPort(), port, 3000);
            QCOMPARE(fixture.remote()["setting"]["localPort"], Json(port.toInt()));
            dialog = nullptr;
        }
    }

    // SSL on with both files: their names and texts go to the gateway; switched off in a later
    // dialog: "ssl" null; on again: both "Not set". A file missing: Save does nothing. A file
    // chosen, the switch off and on: still there.
    void sslFiles() {
        RemoteFixture fixture;
        fixture.login(QStringLiteral("root"));
        fixture.loadRemote();
        QTemporaryDir files;
        const QString key = files.filePath(QStringLiteral("plant.key"));
        const QString cert = files.filePath(QStringLiteral("plant.crt"));
        writeFile(key, kKeyText);
        writeFile(cert, kCertText);
        FakeOpenDialog picker;
        Shown shown;
        auto* dialog = shown.open<SslFilesDialog>("editRemoteSsl");
        QVERIFY(dialog);
        QVERIFY(!dialog->sslSwitch()->isChecked());
        QTest::mouseClick(dialog->sslSwitch(), Qt::LeftButton);
        QVERIFY(dialog->sslSwitch()->isChecked());
        auto* keyName = dialog->findChild<QLabel*>(QStringLiteral("browseKeyName"));
        auto* certName = dialog->findChild<QLabel*>(QStringLiteral("browseCertificateName"));
        QVERIFY(keyName->isVisible());
        QCOMPARE(keyName->text(), QStringLiteral("Not set"));
        QCOMPARE(keyName->palette().color(QPalette::WindowText), QColor(198, 40, 40));

        picker.answers << cert;
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("browseCertificate")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(certName->text(), QStringLiteral("plant.crt"), 3000);
        QCOMPARE(certName->palette().color(QPalette::WindowText), QColor(67, 160, 71));
        QVERIFY(picker.filters.last().contains(QStringLiteral("*.crt")));
        QVERIFY(picker.filters.last().contains(QStringLiteral("*.cer")));
        // A file missing: nothing happens.
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(openDialogs().size(), 1);
        QCOMPARE(fixture.requestsTo(QStringLiteral("/config/setting")).size(), size_t(0));
        // Off and on keeps the chosen certificate.
        QTest::mouseClick(dialog->sslSwitch(), Qt::LeftButton);
        QVERIFY(!certName->isVisible());
        QTest::mouseClick(dialog->sslSwitch(), Qt::LeftButton);
        QCOMPARE(certName->text(), QStringLiteral("plant.crt"));

        picker.answers << key;
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("browseKey")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(keyName->text(), QStringLiteral("plant.key"), 3000);
        QVERIFY(picker.filters.last().contains(QStringLiteral("*.key")));
        QVERIFY(!picker.filters.last().contains(QStringLiteral("*.crt")));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.page->sslSwitch() && shown.page->sslSwitch()->isChecked(), 3000);
        Json sent = fixture.requestsTo(QStringLiteral("/config/setting"));
        QCOMPARE(sent.size(), size_t(1));
        QVERIFY(sent[0]["sealOk"] == Json(true));
        QVERIFY(sent[0]["payload"]["ssl"] == (Json{{"cert", Json{{"name", "plant.crt"}, {"data", kCertText}}},
                                                   {"key", Json{{"name", "plant.key"}, {"data", kKeyText}}}}));
        // The key's text never reaches the log.
        QVERIFY(!fixture.log().contains(QStringLiteral("MC4CAQAwBQYDK2VwBCIEIK3y")));

        dialog = shown.open<SslFilesDialog>("editRemoteSsl");
        QVERIFY(dialog->sslSwitch()->isChecked());
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("browseKeyName"))->text(), QStringLiteral("plant.key"));
        QTest::mouseClick(dialog->sslSwitch(), Qt::LeftButton);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 5000);
        sent = fixture.requestsTo(QStringLiteral("/config/setting"));
        QCOMPARE(sent.size(), size_t(2));
        QVERIFY(sent[1]["payload"] == (Json{{"host", nullptr}, {"localPort", 8080}, {"ssl", nullptr}}));
        QTRY_VERIFY_WITH_TIMEOUT(shown.page->sslSwitch() && !shown.page->sslSwitch()->isChecked(), 3000);

        dialog = shown.open<SslFilesDialog>("editRemoteSsl");
        QTest::mouseClick(dialog->sslSwitch(), Qt::LeftButton);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("browseKeyName"))->text(), QStringLiteral("Not set"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("browseCertificateName"))->text(), QStringLiteral("Not set"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
    }

    // A file over 1 MiB or not UTF-8 is not taken; the large one is named in a message.
    void unusableFilesAreNotTaken() {
        RemoteFixture fixture;
        fixture.login(QStringLiteral("root"));
        fixture.loadRemote();
        QTemporaryDir files;
        const QString large = files.filePath(QStringLiteral("huge.pem"));
        const QString binary = files.filePath(QStringLiteral("binary.key"));
        writeFile(large, QByteArray(kMaxUploadFileBytes + 10, 'A'));
        writeFile(binary, QByteArray("\xff\xfe\x00\x01", 4));
        FakeOpenDialog picker;
        Shown shown;
        auto* dialog = shown.open<SslFilesDialog>("editRemoteSsl");
        QTest::mouseClick(dialog->sslSwitch(), Qt::LeftButton);
        picker.answers << large << binary;
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("browseCertificate")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(toastTitles(dialog->window()).contains(QStringLiteral("The file is larger than 1 MiB")), 3000);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("browseKey")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(picker.answers.size(), 0, 3000);
        QTest::qWait(50);
        QVERIFY(!dialog->certificateFile());
        QVERIFY(!dialog->keyFile());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
    }

    // A refused save keeps the dialog with its input and the store as it was; the log names the
    // failure only. Without the "user" section nothing is sent at all.
    void failedSaves_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("status");  // 0: no fault
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("sent");
        QTest::newRow("gateway refuses") << "root" << 500 << "saveSetting error: ApiError(code: 500" << 1;
        QTest::newRow("no user section") << "clerk" << 0 << "" << 0;
    }
    void failedSaves() {
        QFETCH(QString, login);
        QFETCH(int, status);
        QFETCH(QString, logged);
        QFETCH(int, sent);
        RemoteFixture fixture;
        fixture.login(login);
        fixture.loadRemote();
        if (status) fixture.fault(QStringLiteral("/config/setting"), status);
        Shown shown;
        auto* dialog = shown.open<HostDialog>("editRemoteHost");
        typeInto(dialog->field()->lineEdit(), QStringLiteral("secret-host.example.com"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(toastTitles(&shown.window), QStringList{"Failed"}, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.window.findChild<SavingIndicator*>(), 3000);
        QCOMPARE(openDialogs().size(), 1);
        QCOMPARE(dialog->field()->text(), QStringLiteral("secret-host.example.com"));
        QCOMPARE(shown.page->shownHost(), QStringLiteral("Not set"));
        QCOMPARE(remoteConfigStore->setting()->host, std::nullopt);
        QCOMPARE(int(fixture.requestsTo(QStringLiteral("/config/setting")).size()), sent);
        const QString log = fixture.log();
        if (!logged.isEmpty()) QVERIFY2(log.contains(logged), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("secret-host")));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
    }

    // The operation itself: notPrivileged before the session test, serviceUnAvailable without a
    // session (nothing logged), the RestfulCode of the status otherwise; a stale timestamp is
    // resynchronised once.
    void operationFailures() {
        RemoteFixture fixture;
        fixture.loadRemote();
        const RemoteAccessSetting setting{QStringLiteral("a.example"), 9000, std::nullopt};
        auto failure = [&] {
            try {
                awaitTask(saveRemoteAccessSetting(setting));
            } catch (...) {
                return failureText(std::current_exception());
            }
            return QStringLiteral("saved");
        };
        QCOMPARE(failure(), QStringLiteral("DbErrorCode.notPrivileged"));  // nobody logged in
        fixture.login(QStringLiteral("gatekeeper"));
        fixture.fault(QStringLiteral("/config/setting"), 409);
        QCOMPARE(failure(), QStringLiteral("RestfulCode.conflict"));
        fixture.peer->control("POST", QStringLiteral("/_control/gateway-clock"), Json{{"offsetMs", 600000}});
        QCOMPARE(failure(), QStringLiteral("saved"));
        QCOMPARE(remoteConfigStore->setting()->localPort, 9000);
        const Json sent = fixture.requestsTo(QStringLiteral("/config/setting"));
        QCOMPARE(sent.size(), size_t(3));
        QCOMPARE(sent[1]["status"], Json(412));
        QCOMPARE(sent[2]["status"], Json(200));
        // A client that never found a gateway session file.
        QTemporaryDir elsewhere;
        testsupport::installClientFor(elsewhere.path());
        QCOMPARE(failure(), QStringLiteral("RestfulCode.serviceUnAvailable"));
        QCOMPARE(fixture.requestsTo(QStringLiteral("/config/setting")).size(), size_t(3));
        QCOMPARE(fixture.log().count(QStringLiteral("saveSetting error: ")), 1);
    }
};

KORVANA_TEST(RemoteAccessPageTest)
#include "RemoteAccessPageTest.moc"
