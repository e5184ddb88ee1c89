// The application as it starts, in a data folder, against the peer of the services: the welcome
// page while the peer is down, the sign-up page once it runs, the main shell after the root
// account was created (sent sealed, accepted), the main shell straight away after a restart,
// the login page after a logout and the message dialog on a wrong password.

#include "core/app/AppGlobals.h"
#include "core/app/Json.h"
#include "core/model/AppConfig.h"
#include "core/startup/AppStartup.h"
#include "shell/AppWiring.h"
#include "shell/LoginPages.h"
#include "shell/MainShell.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"
#include "tests/shell/FakeWindowFrame.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestRegistry.h"

#include <QFloat16>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {
int freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

void type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
}

QList<ContentDialog*> openDialogs() {
    QList<ContentDialog*> dialogs;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<ContentDialog*>(w); d && d->isVisible()) dialogs << d;
    return dialogs;
}

QPushButton* buttonNamed(QWidget* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}
}  // namespace

class ShellPeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<int> m_ports;
    std::unique_ptr<RootApp> m_root;
    QString m_previousFolder;

    void startApp() {
        m_root.reset();
        resetAppGlobalsForTests();
        appDefaults.set(new AppDefaults);
        m_root = std::make_unique<RootApp>(applicationRootSetup());
        m_root->resize(1600, 900);
        m_root->show();
        QTRY_VERIFY_WITH_TIMEOUT(m_root->ready(), 10000);
    }
    std::optional<GatePage> page() const { return m_root->gateView()->currentPage(); }

private Q_SLOTS:
    void initTestCase() {
        m_previousFolder = QDir::currentPath();
        for (int i = 0; i < 4; ++i) m_ports << freePort();
        QFile defaults(QStringLiteral(KORVANA_SOURCE_DIR "/assets/config.json"));
        QVERIFY(defaults.open(QIODevice::ReadOnly));
        Json config = parseJson(defaults.readAll());
        config["serviceIp"] = "127.0.0.1";
        config["servicePort"] = m_ports[0];
        config["serviceWsPort"] = m_ports[1];
        config["gatewayIp"] = "127.0.0.1";
        config["gatewayPort"] = m_ports[2];
        config["gatewayWsPort"] = m_ports[3];
        QFile file(m_dir.path() + QStringLiteral("/config.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jsonText(config).toUtf8());
        file.close();
        QVERIFY(QDir::setCurrent(m_dir.path()));  // the data folder is the working directory
    }
    void cleanupTestCase() {
        m_root.reset();
        QDir::setCurrent(m_previousFolder);
    }

    void fromWelcomeToMainShellAndBack() {
        startApp();
        QCOMPARE(page(), std::optional<GatePage>(GatePage::Welcome));

        PeerProcess peer(m_dir.path());
        QStringList ports;
        for (int p : m_ports) ports << QString::number(p);
        QVERIFY(peer.start({QStringLiteral("--ports"), ports.join(u',')}));
        QTRY_COMPARE_WITH_TIMEOUT(page(), std::optional<GatePage>(GatePage::SignUp), 15000);

        auto* signUp = qobject_cast<SignUpPage*>(m_root->gateView()->currentPageWidget());
        QVERIFY(signUp);
        type(signUp->userNameField()->lineEdit(), QStringLiteral("admin"));
        type(signUp->passwordField()->lineEdit(), QStringLiteral("s3cret"));
        type(signUp->confirmationField()->lineEdit(), QStringLiteral("s3cret"));
        signUp->submitButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(page(), std::optional<GatePage>(GatePage::MainShell), 10000);
        // The account list went out sealed and the peer took it.
        bool accepted = false;
        for (const Json& entry : peer.requests(QStringLiteral("main")))
            if (entry["path"] == "/config/account") accepted = entry["sealOk"] == Json(true);
        QVERIFY(accepted);
        const Json stored = peer.control("GET", QStringLiteral("/_control/config"))["data"]["account"];
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored[0]["username"], Json("admin"));
        QCOMPARE(stored[0]["role"], Json("root"));

        // A restart opens the main shell straight away: the login is remembered.
        startApp();
        QTRY_COMPARE_WITH_TIMEOUT(page(), std::optional<GatePage>(GatePage::MainShell), 10000);

        // Logout, confirmed, leads to the login page.
        auto* shell = qobject_cast<MainShell*>(m_root->gateView()->currentPageWidget());
        QVERIFY(shell);
        shell->confirmLogout();
        QTRY_COMPARE(openDialogs().size(), 1);
        QPushButton* confirm = buttonNamed(openDialogs().first(), QStringLiteral("Logout"));
        QVERIFY(confirm);
        confirm->click();
        QTRY_COMPARE(page(), std::optional<GatePage>(GatePage::Login));

        // A wrong password: the message dialog, and the page stays.
        auto* login = qobject_cast<LoginPage*>(m_root->gateView()->currentPageWidget());
        QVERIFY(login);
        type(login->userNameField()->lineEdit(), QStringLiteral("admin"));
        type(login->passwordField()->lineEdit(), QStringLiteral("wrong"));
        login->loginButton()->click();
        QTRY_COMPARE(openDialogs().size(), 1);
        QCOMPARE(openDialogs().first()->title(), QStringLiteral("Username or password is incorrect"));
        openDialogs().first()->reject();
        QCOMPARE(page(), std::optional<GatePage>(GatePage::Login));
        m_root.reset();
    }

    // Sign-up against a service that stops answering: the busy overlay covers the page but not
    // the window's title bar, whose buttons answer as ever; when the service goes away the page
    // shows the failure, and a sign-up with the service down shows the connection message.
    void aHangingServiceNeverLocksTheWindow() {
        // A data folder and a peer of its own, on ports the peer holds from the start.
        QTemporaryDir dir;
        auto peer = std::make_unique<PeerProcess>(dir.path());
        QVERIFY(peer->start());
        peer->writeClientConfig(dir.path());
        QVERIFY(QDir::setCurrent(dir.path()));
        const auto back = qScopeGuard([this] { QDir::setCurrent(m_dir.path()); });
        startApp();
        QTRY_COMPARE_WITH_TIMEOUT(page(), std::optional<GatePage>(GatePage::SignUp), 15000);
        ScopedFakeWindowFrame frame;
        peer->control("POST", QStringLiteral("/_control/faults"),
                      Json{{"path", "/config/account"}, {"delayMs", 60000}, {"status", 500}});

        auto* signUp = qobject_cast<SignUpPage*>(m_root->gateView()->currentPageWidget());
        QVERIFY(signUp);
        type(signUp->userNameField()->lineEdit(), QStringLiteral("admin"));
        type(signUp->passwordField()->lineEdit(), QStringLiteral("s3cret"));
        type(signUp->confirmationField()->lineEdit(), QStringLiteral("s3cret"));
        signUp->submitButton()->click();
        auto* overlay = static_cast<BusyOverlay*>(m_root->gateView()->overlay());
        QTRY_VERIFY_WITH_TIMEOUT(overlay->isBusy(), 5000);
        const auto accountSent = [&] {
            for (const Json& entry : peer->requests(QStringLiteral("main")))
                if (entry["path"] == "/config/account") return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(accountSent(), 5000);  // and the peer holds its answer

        // Pressed where a user presses: the window's own hit test finds the buttons, which act.
        for (const char* name : {"minimizeButton", "maximizeButton", "closeButton"}) {
            auto* button = signUp->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY(button);
            const QPoint at = button->mapTo(m_root.get(), button->rect().center());
            QCOMPARE(m_root->childAt(at), button);
            QTest::mouseClick(m_root->windowHandle(), Qt::LeftButton, {}, at);
        }
        QCOMPARE(frame.frame.calls, (QStringList{"minimize", "toggleMaximized", "close"}));
        // The page itself stays covered.
        const QPoint submitAt = signUp->submitButton()->mapTo(m_root.get(), signUp->submitButton()->rect().center());
        QVERIFY(m_root->childAt(submitAt) != signUp->submitButton());
        QVERIFY(overlay->isBusy());

        // The service goes away: the wait ends in a failure the page shows.
        peer->kill();
        QTRY_VERIFY_WITH_TIMEOUT(!overlay->isBusy(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(visibleToasts(m_root.get()).size(), 1, 3000);

        // Down: Submit shows the connection message.
        const QString message = QStringLiteral("502 | Missing connection to service.\nPlease restart service and try again.");
        const auto shown = [&] {
            for (ToastBar* toast : visibleToasts(m_root.get()))
                if (toast->title() == message) return true;
            return false;
        };
        signUp->submitButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 5000);
        QCOMPARE(page(), std::optional<GatePage>(GatePage::SignUp));
        m_root.reset();
    }
};

KORVANA_TEST(ShellPeerTest)
#include "ShellPeerTest.moc"
