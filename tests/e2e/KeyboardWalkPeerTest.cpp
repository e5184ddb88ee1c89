// Forms filled from the keyboard alone, against the peer of both services: every key goes to
// the focused widget, drop-downs are turned with the arrow keys, pickers opened with Space and
// their entries ticked with Space, Enter does the primary action; the change must then be in
// what the service holds.

#include "core/app/GlobalReset.h"
#include "core/app/Log.h"
#include "core/model/LocalSettingsStore.h"
#include "core/app/AppGlobals.h"
#include "core/service/BackupService.h"
#include "settings/AccountsPage.h"
#include "settings/DevicesPage.h"
#include "settings/InformationPage.h"
#include "settings/ModelsPage.h"
#include "settings/RemoteAccessPage.h"
#include "settings/RemoteUserDetailPage.h"
#include "settings/RemoteUsersPage.h"
#include "settings/SettingsPanes.h"
#include "settings/SettingsSections.h"
#include "shell/PageTreePanel.h"
#include "shell/PageTreeUiState.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/FormFieldFrame.h"
#include "shell/ui/PickerFields.h"
#include "tests/support/KeyboardDriver.h"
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
#include <QFileInfo>
#include <QScopeGuard>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

using namespace keyboard;

namespace {
// The page in the window, alone, as the settings pane shows it.
template <typename Page>
Page* showPage(QWidget& window) {
    auto* column = new QVBoxLayout(&window);
    auto* page = new Page(&window);
    column->addWidget(page);
    window.resize(1280, 800);
    window.show();
    [&] { QVERIFY(QTest::qWaitForWindowActive(&window)); }();
    return page;
}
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

    // The page tree of a kind, editable, in a window of its own.
    PageTreePanel* showTree(FeatureType kind, PageTreeUiState& ui) {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1400, 860);
        auto* column = new QVBoxLayout(m_window.get());
        auto* panel = new PageTreePanel(kind, true, false, {}, ui, PageTreeEnvironment::application(), m_window.get());
        column->addWidget(panel);
        m_window->show();
        [&] { QVERIFY(QTest::qWaitForWindowActive(m_window.get())); }();
        return panel;
    }

    template <typename Page>
    Page* show() {
        m_window = std::make_unique<QWidget>();
        return showPage<Page>(*m_window);
    }

    // Opens a dialog with the page's button, reached by Tab and pressed with Space, and waits
    // for it.
    ContentDialog* openWith(QWidget* page, const char* button) {
        auto* b = page->findChild<QAbstractButton*>(QString::fromLatin1(button));
        if (!b) return nullptr;
        tabTo(b);
        press(Qt::Key_Space);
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
        closeDialogs();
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
        // Enter on the add button (where the keyboard is back) would add another item.
        tabToButton(QStringLiteral("Save"));
        press(Qt::Key_Return);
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

    // Add Device: the name and bus address typed, the model turned with Down (the form lays
    // itself out again with the model's parameters and the keyboard stays on the model), a
    // parameter ticked in its picker, the connection chosen and its settings filled in their own
    // dialog (a serial port picked from the service's scan by keyboard), the store interval
    // chosen; Enter saves. Then the new card's values read with Space, and Enter closes them.
    void deviceEditor_data() {
        QTest::addColumn<QString>("connection");
        QTest::newRow("serial") << QStringLiteral("Serial");
        QTest::newRow("tcp") << QStringLiteral("Tcp/Ip");
    }
    void deviceEditor() {
        QFETCH(QString, connection);
        const bool serial = connection == QStringLiteral("Serial");
        auto* page = show<DevicesPage>();
        ContentDialog* dialog = openWith(page, "addDevice");
        QVERIFY(dialog);
        QVERIFY2(focusIn(QStringLiteral("deviceName")), qPrintable(focusPath()));
        type(QStringLiteral("Keyboard pump"));
        tabTo(QStringLiteral("deviceAddress"));
        type(QStringLiteral("7"));
        tabTo(QStringLiteral("deviceModel"));
        pick(QStringLiteral("Energy meter"));
        QTest::qWait(20);  // the form is laid out again
        QVERIFY2(focusIn(QStringLiteral("deviceModel")) && focused()->isVisible(), qPrintable(focusPath()));
        tabTo(QStringLiteral("deviceParams"));
        auto* params = dialog->findChild<PickerFieldBase*>(QStringLiteral("deviceParams"));
        QVERIFY(params);
        if (params->shownText().isEmpty()) {
            press(Qt::Key_Space);
            QTRY_COMPARE(openCount(), 2);
            tick(QStringLiteral("kWh"));
            press(Qt::Key_Return);  // Done
            QTRY_COMPARE(openCount(), 1);
            QVERIFY2(focusIn(QStringLiteral("deviceParams")), qPrintable(focusPath()));
        }
        tabTo(QStringLiteral("deviceConnection"));
        pick(connection);
        QTest::qWait(20);
        QVERIFY2(focusIn(QStringLiteral("deviceConnection")) && focused()->isVisible(), qPrintable(focusPath()));
        tabTo(QString::fromLatin1(serial ? "deviceSerial" : "deviceTcp"));
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 2);
        if (serial) {
            QVERIFY2(focusIn(QStringLiteral("serialPort")), qPrintable(focusPath()));
            tabTo(QStringLiteral("scanPorts"));
            press(Qt::Key_Space);
            QTRY_COMPARE(openCount(), 3);
            tabToButton(QStringLiteral("/dev/ttyUSB0"));
            press(Qt::Key_Return);
            QTRY_COMPARE(openCount(), 2);
            tabTo(QStringLiteral("serialBaudRate"));
            pick(QStringLiteral("19200"));
        } else {
            QVERIFY2(focusIn(QStringLiteral("tcpIp")), qPrintable(focusPath()));
            type(QStringLiteral("10.0.0.9"));
            tabTo(QStringLiteral("tcpPort"));
            press(Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("1502"));
        }
        press(Qt::Key_Return);  // Done
        QTRY_COMPARE(openCount(), 1);
        QVERIFY2(focusIn(QString::fromLatin1(serial ? "deviceSerial" : "deviceTcp")), qPrintable(focusPath()));
        tabTo(QStringLiteral("deviceInterval"));
        pick(QStringLiteral("1 minute"));
        press(Qt::Key_Return);  // Save
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        Json added;
        QTRY_VERIFY_WITH_TIMEOUT((added = peerEntry("device", "name", QStringLiteral("Keyboard pump"))).is_object(), 5000);
        QVERIFY(added["address"] == 7);
        QVERIFY(added["interval"] == 60);
        QVERIFY(added["params"] == Json::array({"kWh"}));
        if (serial) {
            QVERIFY(added["serial"]["port"] == "/dev/ttyUSB0");
            QVERIFY(added["serial"]["baudRate"] == 19200);
        } else {
            QVERIFY(added["tcp"]["ip"] == "10.0.0.9");
            QVERIFY(added["tcp"]["port"] == 1502);
        }

        // The values of the new device, from its card.
        DeviceCard* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (DeviceCard* c : page->cards())
                if (c->device().name == QStringLiteral("Keyboard pump")) card = c;
            return card != nullptr;
        }(), 5000);
        tabTo(card->readValuesButton());
        press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 1, 5000);
        auto* values = ContentDialog::topDialog()->findChild<QLabel*>(QStringLiteral("deviceValuesText"));
        QVERIFY(values);
        QTRY_VERIFY_WITH_TIMEOUT(values->text().startsWith(QStringLiteral("kWh: ")), 5000);
        press(Qt::Key_Return);  // Done
        QTRY_COMPARE(openCount(), 0);
    }

    // Backup from the Other pane: the item reached by Tab and pressed with Space, a section
    // unticked with Space, Enter continues; the service is asked for the sections chosen and
    // the archive is written where the save dialog pointed.
    void backupSections() {
        const QString path = m_dir.path() + QStringLiteral("/keyboard-backup");
        const FileDialogs savedDialogs = fileDialogs();
        const auto restoreDialogs = qScopeGuard([savedDialogs] { fileDialogs() = savedDialogs; });
        fileDialogs().saveFile = [path](const QString&) { return std::optional<QString>(path); };
        fileDialogs().confirmOverwrite = [](const QString&) { return true; };
        destroyGlobalForTests(backupService);
        backupService.set(new BackupService(QStringLiteral("data"), QStringLiteral("other")));
        backupService->isConnected = [](bool) { return true; };
        const auto dropService = qScopeGuard([] { destroyGlobalForTests(backupService); });

        show<OtherPane>();
        tabTo(QStringLiteral("settingsItem:") + QString::number(int(SettingsItem::backup)));
        press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 1, 5000);
        QVERIFY2(focusIn(QStringLiteral("QCheckBox")), qPrintable(focusPath()));
        tick(QStringLiteral("Alarm"));  // off
        press(Qt::Key_Return);  // Continue
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path + QStringLiteral(".kv")), 10000);
        Json asked;
        for (const Json& entry : m_peer->requests(QStringLiteral("main")))
            if (entry["path"] == "/config/backup") asked = entry["payload"];
        QVERIFY(asked.is_object());
        QVERIFY(asked["alarm"] == false);
        QVERIFY(asked["device"] == true);
    }

    // The dashboard tree and a dashboard: Add Folder and Add Item reached by Tab in the pane and
    // pressed with Space, their names typed, Enter saves each; the new dashboard opened with
    // Space, its Add Board pressed, the board named, its size chosen, a monitored parameter
    // added through its own editor (device and parameter turned with the arrow keys); Enter
    // saves the board. Each change is in what the service stores.
    void pageTreeAndBoard() {
        const auto storedNode = [this](const QString& name) { return peerEntry("dashboard", "name", name); };
        PageTreeUiState ui;
        auto* panel = showTree(FeatureType::dashboard, ui);

        tabTo(QStringLiteral("paneAddFolder"));
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 1);
        QVERIFY2(focusIn(QStringLiteral("editorName")), qPrintable(focusPath()));
        type(QStringLiteral("Keyboard hall"));
        press(Qt::Key_Return);  // Save
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(storedNode(QStringLiteral("Keyboard hall")).is_object(), 5000);

        tabTo(QStringLiteral("paneAddItem"));
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 1);
        QVERIFY2(focusIn(QStringLiteral("QLineEdit")), qPrintable(focusPath()));
        type(QStringLiteral("Keyboard energy"));
        press(Qt::Key_Return);  // Save
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        Json page;
        QTRY_VERIFY_WITH_TIMEOUT((page = storedNode(QStringLiteral("Keyboard energy"))).is_object(), 5000);
        const QString pageId = QString::fromStdString(page["id"].get<std::string>());

        QTRY_VERIFY_WITH_TIMEOUT(panel->findChild<QWidget*>(QStringLiteral("node:") + pageId), 5000);
        tabTo(QStringLiteral("node:") + pageId);
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(panel->findChild<QWidget*>(QStringLiteral("dashboardAddBoard")), 5000);
        tabTo(QStringLiteral("dashboardAddBoard"));
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 1);
        QVERIFY2(focusIn(QStringLiteral("boardName")), qPrintable(focusPath()));
        type(QStringLiteral("Keyboard load"));
        tabTo(QStringLiteral("boardHeight"));
        QVERIFY(!pickAny().isEmpty());
        tabTo(QStringLiteral("boardWidth"));
        QVERIFY(!pickAny().isEmpty());
        tabTo(QStringLiteral("addItem"));
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 2);
        QVERIFY2(focusIn(QStringLiteral("itemName")), qPrintable(focusPath()));
        type(QStringLiteral("Feeder energy"));
        tabTo(QStringLiteral("itemDevice"));
        pick(QStringLiteral("Main feeder (ID 1)"));
        QTest::qWait(20);  // the parameter's choices are built again
        QVERIFY2(focusIn(QStringLiteral("itemDevice")) && focused()->isVisible(), qPrintable(focusPath()));
        tabTo(QStringLiteral("itemParam"));
        pick(QStringLiteral("kWh"));
        press(Qt::Key_Return);  // Done
        QTRY_COMPARE(openCount(), 1);
        // Enter on the add button (where the keyboard is back) would add another item.
        tabToButton(QStringLiteral("Save"));
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(storedNode(QStringLiteral("Keyboard energy"))["content"]["boards"].size() == 1, 5000);
        const Json board = storedNode(QStringLiteral("Keyboard energy"))["content"]["boards"][0];
        QVERIFY(board["name"] == "Keyboard load");
        QCOMPARE(int(board["params"].size()), 1);
        QVERIFY(board["params"][0]["param"] == "kWh");
        QVERIFY(board["params"][0]["name"] == "Feeder energy");
        QVERIFY(board["params"][0]["deviceId"] == 1);
    }

    // A trend from the page tree: Add Item pressed with Space, the name typed, the style set in
    // its own editor (size, slant and weight turned with the arrow keys, a colour picked in the
    // colour flyout by Tab and Space), the read interval chosen, a monitored parameter added
    // through its editor; Enter saves the trend to the service.
    void trendItem() {
        PageTreeUiState ui;
        showTree(FeatureType::trend, ui);
        tabTo(QStringLiteral("paneAddItem"));
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 1);
        QVERIFY2(focusIn(QStringLiteral("editorName")), qPrintable(focusPath()));
        type(QStringLiteral("Keyboard trend"));
        tabTo(QStringLiteral("trendItemStyle"));
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 2);
        tabTo(QStringLiteral("fontSize"));
        QVERIFY(!pickAny().isEmpty());
        tabTo(QStringLiteral("fontStyle"));
        QVERIFY(!pickAny().isEmpty());
        tabTo(QStringLiteral("fontWeight"));
        QVERIFY(!pickAny().isEmpty());
        tabTo(QStringLiteral("color"));
        press(Qt::Key_Space);
        QTRY_VERIFY(QApplication::activePopupWidget());
        for (int i = 0; i < 10 && !(focused() && QApplication::activePopupWidget()->isAncestorOf(focused())); ++i)
            press(Qt::Key_Tab);
        QVERIFY2(QApplication::activePopupWidget()->isAncestorOf(focused()), qPrintable(focusPath()));
        press(Qt::Key_Space);  // the first colour
        press(Qt::Key_Escape);  // the flyout closes, the style editor stays
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(openCount(), 2);
        QVERIFY2(focusIn(QStringLiteral("color")), qPrintable(focusPath()));
        press(Qt::Key_Return);  // Done
        QTRY_COMPARE(openCount(), 1);
        tabTo(QStringLiteral("trendItemInterval"));
        QVERIFY(!pickAny().isEmpty());
        tabTo(QStringLiteral("trendItemAddParam"));
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 2);
        QVERIFY2(focusIn(QStringLiteral("itemName")), qPrintable(focusPath()));
        type(QStringLiteral("Feeder energy"));
        tabTo(QStringLiteral("itemDevice"));
        pick(QStringLiteral("Main feeder (ID 1)"));
        tabTo(QStringLiteral("itemParam"));
        pick(QStringLiteral("kWh"));
        press(Qt::Key_Return);  // Done
        QTRY_COMPARE(openCount(), 1);
        tabToButton(QStringLiteral("Save"));
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        Json trend;
        QTRY_VERIFY_WITH_TIMEOUT((trend = peerEntry("trend", "name", QStringLiteral("Keyboard trend"))).is_object(), 5000);
        const Json board = trend["content"]["board"];
        QVERIFY2(board["style"].is_object() && board["style"]["color"].is_number() && !board["style"]["fontSize"].is_null(),
                 trend.dump().c_str());
        QCOMPARE(int(board["params"].size()), 1);
        QVERIFY(board["params"][0]["param"] == "kWh");
    }

    // A report from the page tree: Add Item pressed with Space, the name typed, the type turned
    // with the arrow keys; Enter saves the report, of that type, to the service.
    void reportItem() {
        PageTreeUiState ui;
        showTree(FeatureType::report, ui);
        tabTo(QStringLiteral("paneAddItem"));
        press(Qt::Key_Space);
        QTRY_COMPARE(openCount(), 1);
        QVERIFY2(focusIn(QStringLiteral("editorName")), qPrintable(focusPath()));
        type(QStringLiteral("Keyboard costs"));
        tabTo(QStringLiteral("reportItemType"));
        pick(QStringLiteral("Cost Report"));
        press(Qt::Key_Return);  // Save
        QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        Json report;
        QTRY_VERIFY_WITH_TIMEOUT((report = peerEntry("report", "name", QStringLiteral("Keyboard costs"))).is_object(), 5000);
        QVERIFY2(report["content"]["config"]["type"] == "cost", report.dump().c_str());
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

// The remote-user form against the gateway's peer: the add button pressed with Space, the
// information typed, the Device tab
// opened with Space on its tab, a device ticked with Space in the list, Save pressed with Enter.
class RemoteUserKeyboardPeerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }
    void cleanup() { closeDialogs(); }

    void remoteUserForm() {
        testsupport::RemoteFixture fixture(testsupport::remotePlant());
        fixture.login(QStringLiteral("gatekeeper"));
        fixture.changeRemote(Json{{"setting", Json{{"host", "plant.example.com"}, {"localPort", 8080}, {"ssl", nullptr}}}});
        QWidget window;
        auto* page = showPage<RemoteUsersPage>(window);
        tabTo(page->addButton());
        press(Qt::Key_Space);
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

    // Remote access: the host's and the port's edit buttons reached by Tab and pressed with
    // Space, each value typed over the old one, Enter saves it to the gateway.
    void remoteHostAndPort() {
        testsupport::RemoteFixture fixture;
        fixture.login(QStringLiteral("root"));
        fixture.changeRemote(Json{{"setting", Json{{"host", "plant.example.com"}, {"localPort", 8080}, {"ssl", nullptr}}}});
        QWidget window;
        auto* page = showPage<RemoteAccessPage>(window);
        struct Entry {
            const char* button;
            const char* field;
            QString typed;
        };
        for (const Entry& entry : {Entry{"editRemoteHost", "hostField", QStringLiteral("north.example.com")},
                                   Entry{"editRemotePort", "portField", QStringLiteral("8443")}}) {
            tabTo(QString::fromLatin1(entry.button));
            press(Qt::Key_Space);
            QTRY_COMPARE(openCount(), 1);
            QVERIFY2(focusIn(QString::fromLatin1(entry.field)), qPrintable(focusPath()));
            press(Qt::Key_A, Qt::ControlModifier);
            type(entry.typed);
            press(Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(openCount(), 0, 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(fixture.remote()["setting"]["localPort"] == 8443, 5000);
        QVERIFY(fixture.remote()["setting"]["host"] == "north.example.com");
        QTRY_COMPARE(page->shownPort(), QStringLiteral("8443"));
    }
};

KORVANA_TEST(RemoteUserKeyboardPeerTest)
#include "KeyboardWalkPeerTest.moc"
