// Forms filled from the keyboard alone, against the peer of both services: every key goes to
// the focused widget, drop-downs are turned with the arrow keys, pickers opened with Space and
// their entries ticked with Space, Enter does the primary action; the change must then be in
// what the service holds.

#include "core/app/GlobalReset.h"
#include "core/app/Log.h"
#include "core/model/LocalSettingsStore.h"
#include "settings/AccountsPage.h"
#include "settings/InformationPage.h"
#include "settings/ModelsPage.h"
#include "settings/RemoteUserDetailPage.h"
#include "settings/RemoteUsersPage.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FormFieldFrame.h"
#include "tests/settings/RemoteFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ClientSetup.h"
#include "tests/support/LogFolder.h"
#include "tests/support/PeerClient.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {
QWidget* focused() { return QApplication::focusWidget(); }

// What holds the focus, for the failure messages.
QString focusPath() {
    QStringList path;
    for (QWidget* w = focused(); w && path.size() < 4; w = w->parentWidget())
        path << QString::fromLatin1(w->metaObject()->className()) + u'#' + w->objectName();
    return path.isEmpty() ? QStringLiteral("(no focus)") : path.join(QStringLiteral(" < "));
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = focused();
    QVERIFY2(focus, "no focus");
    QTest::keyClick(focus, key, modifiers);
    QCoreApplication::processEvents();
}

void type(const QString& text) {
    QWidget* focus = focused();
    QVERIFY2(focus, "no focus");
    QTest::keyClicks(focus, text);
    QCoreApplication::processEvents();
}

// Whether the focus lies in the widget with the name, or is a widget of the class.
bool focusIn(const QString& nameOrClass) {
    for (QWidget* w = focused(); w; w = w->parentWidget())
        if (w->objectName() == nameOrClass || w->metaObject()->className() == nameOrClass) return true;
    return false;
}

// Tab until the focus is in the named field; at most 40 presses.
void tabTo(const QString& name) {
    for (int i = 0; i < 40 && !focusIn(name); ++i) press(Qt::Key_Tab);
    QVERIFY2(focusIn(name), qPrintable(name + QStringLiteral(": the focus is on ") + focusPath()));
}

// Turns the focused drop-down to the entry with the arrow keys.
void pick(const QString& entry) {
    auto* combo = qobject_cast<QComboBox*>(focused());
    QVERIFY2(combo, qPrintable(focusPath()));
    const int target = combo->findText(entry);
    QVERIFY2(target >= 0, qPrintable(entry));
    for (int i = 0; i < 40 && combo->currentIndex() != target; ++i)
        press(combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(combo->currentText(), entry);
}

// Tabs to the check box showing the text (in the dialog on top) and ticks it with Space.
void tick(const QString& text) {
    for (int i = 0; i < 40; ++i) {
        auto* box = qobject_cast<QCheckBox*>(focused());
        if (box && box->text() == text) break;
        press(Qt::Key_Tab);
    }
    auto* box = qobject_cast<QCheckBox*>(focused());
    QVERIFY2(box && box->text() == text, qPrintable(text + QStringLiteral(": the focus is on ") + focusPath()));
    const bool before = box->isChecked();
    press(Qt::Key_Space);
    QCOMPARE(box->isChecked(), !before);
}

int openCount() { return int(ContentDialog::openDialogs().size()); }
}  // namespace

class KeyboardWalkPeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_peer;
    std::unique_ptr<QWidget> m_window;

    Json peerConfig() { return m_peer->control("GET", QStringLiteral("/_control/config"))["data"]; }
    Json peerEntry(const char* list, const char* key, const QString& value) {
        const Json config = peerConfig();
        for (const Json& entry : config[list])
            if (entry[key] == value.toStdString()) return entry;
        return nullptr;
    }

    // The page in a window of its own, as the settings pane shows it.
    template <typename Page>
    Page* show() {
        m_window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(m_window.get());
        auto* page = new Page(m_window.get());
        column->addWidget(page);
        m_window->resize(1280, 800);
        m_window->show();
        [&] { QVERIFY(QTest::qWaitForWindowActive(m_window.get())); }();
        return page;
    }

    // Opens a dialog with the page's button (the only click of a walk) and waits for it.
    ContentDialog* openWith(QWidget* page, const char* button) {
        auto* b = page->findChild<QAbstractButton*>(QString::fromLatin1(button));
        if (!b) return nullptr;
        QTest::mouseClick(b, Qt::LeftButton);
        ContentDialog* dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = ContentDialog::topDialog()) != nullptr; }, 3000);
        return dialog;
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void init() {
        const QString folder = testsupport::testFolderBelow(m_dir.path());
        QVERIFY(QDir().mkpath(folder));
        m_peer = std::make_unique<PeerProcess>(folder);
        QVERIFY(m_peer->start());
        m_peer->writeClientConfig(folder);
        testsupport::installClientFor(folder);
        initLogger(folder + QStringLiteral("/logs"));
        m_peer->control("POST", QStringLiteral("/_control/config"),
                        Json{{"changes",
                              {{"account", Json::array({Json{{"id", "acc-root"}, {"username", "root"}, {"password", "rootpass"},
                                                             {"role", "root"}, {"settingPermissions", nullptr}}})}}}});
        testsupport::loadStoresFromPeer(folder);
        testsupport::awaitTask(localSettingsStore->saveLoginSession(QStringLiteral("root"), QStringLiteral("rootpass")));
    }

    void cleanup() {
        for (int round = 0; round < 5 && openCount() > 0; ++round) {
            for (ContentDialog* d : ContentDialog::openDialogs()) d->reject();
            QCoreApplication::processEvents();
        }
        m_window.reset();
        m_peer.reset();
        resetLoggerForTests();
        destroyGlobalForTests(localSettingsStore);
    }

    // Add Account: name, password and its confirmation typed; the role turned with Down (the
    // form lays itself out again and the keyboard stays on the role); the permission picker
    // opened with Space and a section ticked; Enter saves.
    void accountEditor() {
        auto* page = show<AccountsPage>();
        ContentDialog* dialog = openWith(page, "addAccount");
        QVERIFY(dialog);
        QVERIFY2(focusIn(QStringLiteral("usernameField")), qPrintable(focusPath()));
        type(QStringLiteral("kbadmin"));
        press(Qt::Key_Tab);
        QVERIFY2(focusIn(QStringLiteral("passwordField")), qPrintable(focusPath()));
        type(QStringLiteral("kb-secret"));
        press(Qt::Key_Tab);
        QVERIFY2(focusIn(QStringLiteral("confirmPasswordField")), qPrintable(focusPath()));
        type(QStringLiteral("kb-secret"));
        press(Qt::Key_Tab);
        QVERIFY2(focusIn(QStringLiteral("roleField")), qPrintable(focusPath()));
        pick(QStringLiteral("Admin"));
        QTest::qWait(20);  // the form is laid out again
        QVERIFY2(focusIn(QStringLiteral("roleField")) && focused()->isVisible(), qPrintable(focusPath()));
        press(Qt::Key_Tab);
        QVERIFY2(focusIn(QStringLiteral("permissionField")), qPrintable(focusPath()));
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 2);
        tick(QStringLiteral("Device"));
        tick(QStringLiteral("Backup"));
        press(Qt::Key_Return);  // Done
        QTRY_COMPARE(openCount(), 1);
        press(Qt::Key_Return);  // Save
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        Json added;
        QTRY_VERIFY_WITH_TIMEOUT((added = peerEntry("account", "username", QStringLiteral("kbadmin"))).is_object(), 5000);
        QVERIFY(added["role"] == "admin");
        QVERIFY(added["password"] == "kb-secret");
        QVERIFY(added["settingPermissions"] == Json::array({"device", "backup"}));
    }

    // Add Model: name, type by the arrow keys, vendor; a register added through its own editor
    // opened with Space; Enter in a field saves.
    void modelEditor() {
        auto* page = show<ModelsPage>();
        ContentDialog* dialog = openWith(page, "addModel");
        QVERIFY(dialog);
        QVERIFY2(focusIn(QStringLiteral("modelName")), qPrintable(focusPath()));
        type(QStringLiteral("Keyboard meter"));
        tabTo(QStringLiteral("modelType"));
        pick(QStringLiteral("Heat meter"));
        // The message under Type goes as the type is chosen.
        auto* typeField = dialog->findChild<FormField*>(QStringLiteral("modelType"));
        QVERIFY(typeField && !typeField->frame()->noteShown());
        tabTo(QStringLiteral("modelVendor"));
        type(QStringLiteral("Calor"));
        tabTo(QStringLiteral("addRegister"));
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 2);
        QVERIFY2(focusIn(QStringLiteral("registerParam")), qPrintable(focusPath()));
        type(QStringLiteral("Energy"));
        tabTo(QStringLiteral("registerUnit"));
        type(QStringLiteral("kWh"));
        tabTo(QStringLiteral("registerAddress"));
        type(QStringLiteral("0x20"));
        press(Qt::Key_Return);  // Done
        QTRY_COMPARE(openCount(), 1);
        tabTo(QStringLiteral("modelVendor"));
        press(Qt::Key_Return);  // Save
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        Json added;
        QTRY_VERIFY_WITH_TIMEOUT((added = peerEntry("model", "name", QStringLiteral("Keyboard meter"))).is_object(), 5000);
        QVERIFY(added["vendor"] == "Calor");
        QCOMPARE(int(added["listRegisters"].size()), 1);
        QVERIFY(added["listRegisters"][0]["param"] == "Energy");
        QVERIFY(added["listRegisters"][0]["unit"] == "kWh");
        QVERIFY(added["listRegisters"][0]["address"] == "0x20");
    }

    // The application title: typed over the old one, Enter saves.
    void applicationTitle() {
        auto* page = show<InformationPage>();
        ContentDialog* dialog = openWith(page, "editAppTitle");
        QVERIFY(dialog);
        QVERIFY2(focusIn(QStringLiteral("appTitleField")), qPrintable(focusPath()));
        press(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("North plant"));
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(peerConfig()["setting"]["title"] == "North plant", 5000);
    }
};

KORVANA_TEST(KeyboardWalkPeerTest)

// The remote-user form against the gateway's peer: the information typed, the Device tab
// opened with Space on its tab, a device ticked with Space in the list, Save pressed with Enter.
class RemoteUserKeyboardPeerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }
    void cleanup() {
        for (int round = 0; round < 5 && openCount() > 0; ++round) {
            for (ContentDialog* d : ContentDialog::openDialogs()) d->reject();
            QCoreApplication::processEvents();
        }
    }

    void remoteUserForm() {
        testsupport::RemoteFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("gatekeeper"));
        fixture.changeRemote(Json{{"setting", Json{{"host", "plant.example.com"}, {"localPort", 8080}, {"ssl", nullptr}}}});
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* page = new RemoteUsersPage(&window);
        column->addWidget(page);
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        QTRY_COMPARE(openCount(), 1);

        QVERIFY2(focusIn(QStringLiteral("nameField")), qPrintable(focusPath()));
        type(QStringLiteral("Minh Tran"));
        tabTo(QStringLiteral("phoneField"));
        type(QStringLiteral("+84912345678"));
        tabTo(QStringLiteral("emailField"));
        type(QStringLiteral("minh@example.com"));
        tabTo(QStringLiteral("settingsTab:device"));
        press(Qt::Key_Space);
        tabTo(QStringLiteral("deviceAccessSelect"));
        auto* tree = qobject_cast<QTreeWidget*>(focused());
        QVERIFY(tree);
        press(Qt::Key_Down);
        if (!tree->currentItem()) press(Qt::Key_Down);
        QVERIFY(tree->currentItem());
        press(Qt::Key_Space);
        QCOMPARE(tree->currentItem()->checkState(0), Qt::Checked);
        auto* dialog = window.findChild<RemoteUserDetailPage*>();
        QVERIFY(dialog);
        for (int i = 0; i < 40 && focused() != static_cast<QWidget*>(dialog->saveButton()); ++i) press(Qt::Key_Tab);
        QVERIFY2(focused() == static_cast<QWidget*>(dialog->saveButton()), qPrintable(focusPath()));
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        Json users;
        QTRY_VERIFY_WITH_TIMEOUT((users = fixture.remote()["user"]).is_array() && users.size() == 1, 5000);
        QVERIFY(users[0]["email"] == "minh@example.com");
        QVERIFY(users[0]["name"] == "Minh Tran");
        QVERIFY(users[0]["phone"] == "+84912345678");
        QCOMPARE(int(users[0]["appConfig"]["devices"].size()), 1);
    }
};

KORVANA_TEST(RemoteUserKeyboardPeerTest)
#include "KeyboardWalkPeerTest.moc"
