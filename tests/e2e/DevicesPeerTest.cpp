// The Model and Device pages against the peer of the main service, as an administrator uses
// them: a model with registers is added, a serial and a TCP device are added on it, their cards
// read live values, both are changed and deleted. The peer receives each list sealed and signed,
// its records in the key order the service reads, the models without the shipped ones; a
// device on a taken bus address is refused before anything is sent.

#include "core/app/AppGlobals.h"
#include "core/app/GlobalReset.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/service/ApiClient.h"
#include "core/service/RequestKinds.h"
#include "settings/DeviceEditor.h"
#include "settings/DevicesPage.h"
#include "settings/ModelsPage.h"
#include "settings/RegisterEditor.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"
#include "tests/settings/SettingsDriver.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ClientSetup.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QFloat16>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using testsupport::answerDialog;
using testsupport::awaitTask;
using testsupport::openDialogs;
using settingsdriver::choose;
using settingsdriver::click;
using settingsdriver::field;
using settingsdriver::pickEntries;
using settingsdriver::save;
using settingsdriver::toastsOf;
using settingsdriver::topDialog;
using settingsdriver::typeInto;

namespace {
// Lists the keys in the object's own iteration order, so comparing the result with a QStringList
// checks names, completeness and order at once.
QStringList keysOf(const Json& object) {
    QStringList keys;
    for (const auto& item : object.items()) keys << QString::fromStdString(item.key());
    return keys;
}
}  // namespace

// Each test function gets its own peer process and folder, and fresh global stores built on them.
// The pages are driven through their dialogs, and the outcome is checked on both sides: what the
// cards show, and what the peer received or now holds.
class DevicesPeerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Lives from init() to cleanup(); both helpers below dereference it, so they work only between
    // those two.
    std::unique_ptr<PeerProcess> m_peer;

    // Filters the main service's recorded requests by path and keeps their order, so a later send
    // has the higher index. The record reaches back only to the last DELETE on /_control/requests,
    // which makes the counts relative to that point.
    Json sentTo(const QString& path) {
        Json out = Json::array();
        for (const Json& entry : m_peer->requests(QStringLiteral("main")))
            if (entry["path"] == path.toStdString()) out.push_back(entry);
        return out;
    }
    // Asks the peer anew on each call, so it shows what the service holds and not what the client
    // believes it sent.
    Json stored(const char* key) { return m_peer->control("GET", QStringLiteral("/_control/config"))["data"][key]; }

private Q_SLOTS:
    // The order matters: the peer has to run before it is configured, and the account has to be in
    // place before the configuration is fetched, or the snapshot would not hold it.
    void init() {
        // A folder named after the running test function keeps the files of one test away from the
        // next.
        const QString folder = m_dir.path() + u'/' + QString::fromLatin1(QTest::currentTestFunction());
        m_peer = std::make_unique<PeerProcess>(folder);
        QVERIFY(m_peer->start());
        m_peer->writeClientConfig(folder);
        testsupport::installClientFor(folder);
        // Sets the account list to the single user whose name and password are saved as the login
        // session further down; the two have to match.
        m_peer->control("POST", QStringLiteral("/_control/config"),
                        Json{{"changes", {{"account", Json::array({Json{{"id", "r"}, {"username", "root"}, {"password", "pw"},
                                                                        {"role", "root"}, {"settingPermissions", nullptr}}})}}}});
        destroyGlobalForTests(localSettingsStore);
        localSettingsStore.set(new LocalSettingsStore(folder + QStringLiteral("/sounds")));
        awaitTask(localSettingsStore->saveLoginSession(QStringLiteral("root"), QStringLiteral("pw")));
        destroyGlobalForTests(configRepository);
        configRepository.set(new ConfigRepository());
        // The repository is filled from a real reply of the peer, so the pages start from the same
        // version and records as the service.
        const ApiResult fetched = awaitTask(callMainService(std::make_unique<ConfigFetchRequest>()));
        configRepository->applySnapshot(ConfigEnvelope::fromJson(replyObject(fetched)));
        // Stops here if no snapshot was applied; the card counts and list indexes in the tests
        // presuppose the peer's initial records.
        QVERIFY(configRepository->version());
        // These defaults outlive a dialog and would otherwise carry values entered in one test
        // into the next one's editors.
        NewDeviceDefaults::resetForTests();
        NewRegisterDefaults::resetForTests();
        // Forgets the requests made during the set-up, so a test's own sends start at index 0.
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
    }
    // The objects that talk to the service go first, while the peer still runs.
    void cleanup() {
        destroyGlobalForTests(configRepository);
        destroyGlobalForTests(localSettingsStore);
        m_peer.reset();
    }

    // One continuous scenario: the devices need the model added first, and the clash, the changes
    // and the deletions need those devices.
    void modelAndDevicesEndToEnd() {
        QWidget window;
        window.resize(1300, 900);
        auto* models = new ModelsPage(&window);
        models->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // A model with two registers.
        click(qobject_cast<QAbstractButton*>(models->findChild<QWidget*>(QStringLiteral("addModel"))));
        ContentDialog* editor = topDialog();
        QVERIFY(editor);
        typeInto(editor, "modelName", QStringLiteral("Heat 2"));
        typeInto(editor, "modelVendor", QStringLiteral("Calor"));
        choose(editor, "modelType", QStringLiteral("Heat meter"));
        // One address is entered with a 0x prefix and one in plain digits; the editor has to
        // accept both forms for the register dialog to close.
        for (const auto& [param, address] : {std::pair{"Energy", "0x20"}, std::pair{"Power", "34"}}) {
            click(editor->findChild<QAbstractButton*>(QStringLiteral("addRegister")));
            // The register dialog lies over the model editor, so two dialogs are open; after its
            // save the count has to fall back to 1 before the next round.
            ContentDialog* reg = topDialog(2);
            QVERIFY(reg);
            typeInto(reg, "registerParam", QString::fromLatin1(param));
            typeInto(reg, "registerAddress", QString::fromLatin1(address));
            save(reg);
            QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 5000);
        }
        save(editor);
        QTRY_VERIFY_WITH_TIMEOUT(toastsOf(&window).contains(QStringLiteral("Successfully")), 10000);
        const Json modelSent = sentTo(QStringLiteral("/config/model"));
        // Saving a register sends nothing by itself; the model goes out once, with both registers
        // inside.
        QCOMPARE(modelSent.size(), size_t(1));
        QCOMPARE(modelSent[0]["sealOk"], Json(true));
        QCOMPARE(modelSent[0]["payload"].size(), size_t(1));  // the shipped model stays with the service
        const Json model = modelSent[0]["payload"][0];
        QCOMPARE(model["listRegisters"].size(), size_t(2));  // both registers, entered with no pause
        QCOMPARE(keysOf(model), (QStringList{"id", "isDefault", "protocol", "name", "vendor", "type", "isSwap", "listRegisters",
                                             "timeout", "delayScanInterval", "icon"}));
        QCOMPARE(keysOf(model["listRegisters"][0]), (QStringList{"param", "unit", "multiplier", "address", "length", "type",
                                                                 "bufferType", "swap", "min", "max"}));
        // The id was never typed. It is kept to check that the serial device refers to this very
        // model.
        const QString modelId = model["id"].get<QString>();
        QVERIFY(!modelId.isEmpty());
        // The service holds two models, the shipped one and the new one, although the payload
        // carried only one.
        QCOMPARE(stored("model").size(), size_t(2));

        // The Device page; a serial device and a TCP device on the new model.
        delete models;
        auto* devices = new DevicesPage(&window);
        devices->resize(window.size());
        // A child widget created after its window was shown stays hidden until it is shown itself.
        devices->show();
        // Fills the editor from the outside in and returns once its dialogs are closed. It has to
        // return void, because QVERIFY leaves a function through a plain return.
        const auto addDevice = [&](const QString& name, const QString& address, bool serial) {
            click(qobject_cast<QAbstractButton*>(devices->findChild<QWidget*>(QStringLiteral("addDevice"))));
            ContentDialog* dialog = topDialog();
            QVERIFY(dialog);
            typeInto(dialog, "deviceName", name);
            typeInto(dialog, "deviceAddress", address);
            choose(dialog, "deviceModel", QStringLiteral("Heat 2"));
            // The field may already hold parameters at this point; they are picked only when it is
            // empty. The check of the sent "params" covers both cases.
            if (field<PickerFieldBase>(dialog, "deviceParams")->shownText().isEmpty())
                pickEntries(dialog, "deviceParams", {QStringLiteral("Energy"), QStringLiteral("Power")});
            choose(dialog, "deviceConnection", serial ? QStringLiteral("Serial") : QStringLiteral("Tcp/Ip"));
            // Which connection field is used depends on the connection type chosen just before, so
            // these two steps cannot change places.
            click(field<PickerFieldBase>(dialog, serial ? "deviceSerial" : "deviceTcp")->box());
            ContentDialog* connection = topDialog(2);
            QVERIFY(connection);
            if (serial) {
                // The port comes from the service's scan.
                click(connection->findChild<QAbstractButton*>(QStringLiteral("scanPorts")));
                // Third level: the port list over the connection dialog over the device editor.
                // Clicking a port closes the list without a save, which brings the count back to
                // 2.
                ContentDialog* ports = topDialog(3);
                QVERIFY(ports);
                click(testsupport::buttonWithText(ports, QStringLiteral("/dev/ttyUSB0")));
                QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 2, 5000);
                choose(connection, "serialBaudRate", QStringLiteral("19200"));
            } else {
                // The third group is typed as 010 on purpose: the address sent must read it as
                // decimal 10, not as octal 8.
                typeInto(connection, "tcpIp", QStringLiteral("192.168.010.20"));
            }
            save(connection);
            QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 5000);
            choose(dialog, "deviceInterval", QStringLiteral("1 minute"));
            save(dialog);
            // Waits for the dialog to close, not for the service's answer, so the next call can
            // start while this device is still being sent.
            QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 5000);
        };
        // The second device is entered while the first one is still on its way to the service.
        addDevice(QStringLiteral("Boiler room"), QStringLiteral("5"), true);
        addDevice(QStringLiteral("Roof plant"), QStringLiteral("6"), false);
        // Three cards: the device the peer started with and the two added here.
        QTRY_COMPARE_WITH_TIMEOUT(devices->cards().size(), 3, 10000);
        const Json deviceSent = sentTo(QStringLiteral("/config/device"));
        // Each addition sends the whole list. The second request must hold all three devices; a
        // list built without the one still under way would hold two.
        QCOMPARE(deviceSent.size(), size_t(2));
        QCOMPARE(deviceSent[1]["sealOk"], Json(true));
        const Json list = deviceSent[1]["payload"];
        QCOMPARE(list.size(), size_t(3));
        QCOMPARE(keysOf(list[1]), (QStringList{"id", "deviceId", "name", "address", "modelId", "isSwap", "connectionType", "tcp",
                                               "serial", "interval", "params", "timeout", "delayScanInterval", "icon"}));
        QCOMPARE(QString::fromStdString(model["listRegisters"][1]["param"].dump()), QStringLiteral("\"Power\""));
        // Comparing the dumped text fixes the type, the order and the number of entries together:
        // an array of exactly these two strings.
        QCOMPARE(QString::fromStdString(list[1]["params"].dump()), QStringLiteral("[\"Energy\",\"Power\"]"));
        QVERIFY(list[1]["serial"]["port"] == "/dev/ttyUSB0");
        QVERIFY(list[1]["serial"]["baudRate"] == 19200);
        // The key of the unused connection type is still sent, as the key list above requires, but
        // its value is null.
        QVERIFY(list[1]["tcp"].is_null());
        QVERIFY(list[1]["modelId"] == modelId.toStdString());
        QVERIFY(list[2]["tcp"]["ip"] == "192.168.10.20");  // no leading zeros reach the service
        // No Database ID was typed, so this is the editor's own proposal; it must already count
        // the first added device to arrive at 3.
        QVERIFY(list[2]["deviceId"] == 3);

        // Live values of the serial device.
        DeviceCard* boiler = nullptr;
        for (DeviceCard* card : devices->cards())
            if (card->device().name == QStringLiteral("Boiler room")) boiler = card;
        QVERIFY(boiler && boiler->isValid());
        click(boiler->readValuesButton());
        ContentDialog* values = topDialog();
        QVERIFY(values);
        QCOMPARE(values->title(), QStringLiteral("Value"));
        // One line per parameter, as in "Energy: x", newline, "Power: y", newline. Only the labels
        // and line ends are checked; the values are left open.
        const QString text = values->findChild<QLabel*>(QStringLiteral("deviceValuesText"))->text();
        QVERIFY2(text.startsWith(QStringLiteral("Energy: ")) && text.contains(QStringLiteral("\nPower: ")) && text.endsWith(u'\n'),
                 qPrintable(text));
        click(testsupport::buttonWithText(values, QStringLiteral("Done")));
        QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 5000);

        // A TCP device on the roof plant's line at its address is refused; nothing is sent.
        m_peer->control("DELETE", QStringLiteral("/_control/requests"));
        click(qobject_cast<QAbstractButton*>(devices->findChild<QWidget*>(QStringLiteral("addDevice"))));
        ContentDialog* clash = topDialog();
        QVERIFY(clash);
        // Only name and address are entered. The rest, including the TCP line, has to come
        // prefilled from the device added last, so this step relies on Roof plant being the second
        // one.
        typeInto(clash, "deviceName", QStringLiteral("Clash"));
        typeInto(clash, "deviceAddress", QStringLiteral("6"));
        save(clash);
        // The refusal is awaited first; an empty request list proves nothing until the save has
        // been decided.
        QTRY_VERIFY_WITH_TIMEOUT(toastsOf(&window).contains(QStringLiteral("Conflict device Id or connection information.")), 10000);
        QCOMPARE(sentTo(QStringLiteral("/config/device")).size(), size_t(0));
        QCOMPARE(devices->cards().size(), 3);

        // Both changed, then both deleted.
        for (const QString& name : {QStringLiteral("Boiler room"), QStringLiteral("Roof plant")}) {
            // The card is looked up again in each round, so no pointer is kept across a save that
            // may rebuild the cards.
            DeviceCard* card = nullptr;
            for (DeviceCard* c : devices->cards())
                if (c->device().name == name) card = c;
            QVERIFY(card);
            click(card->editButton());
            ContentDialog* dialog = topDialog();
            QVERIFY(dialog);
            typeInto(dialog, "deviceName", name + QStringLiteral(" 2"));
            save(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 5000);
            // The dialog closes before the change is confirmed, so the new name is polled for; the
            // cards are fetched afresh at each try.
            QTRY_VERIFY_WITH_TIMEOUT([&] {
                for (DeviceCard* c : devices->cards())
                    if (c->device().name == name + QStringLiteral(" 2")) return true;
                return false;
            }(), 10000);
        }
        // A change keeps the device's place in the list: index 0 is still the initial device.
        QCOMPARE(stored("device")[1]["name"], Json("Boiler room 2"));
        QCOMPARE(stored("device")[2]["name"], Json("Roof plant 2"));
        // Holds the card count expected after each deletion, 3 to 2 and then 2 to 1. Waiting for
        // it ensures that last() names the next device and not the one just removed.
        for (int remaining : {2, 1}) {
            click(devices->cards().last()->deleteButton());
            answerDialog(QStringLiteral("Delete"));
            QTRY_COMPARE_WITH_TIMEOUT(devices->cards().size(), remaining, 10000);
        }
        // Only the device the peer started with is left, so the deletions took nothing else along.
        QCOMPARE(stored("device").size(), size_t(1));
        QVERIFY(stored("device")[0]["name"] == "Main feeder");
    }

    // Two workstations on one service, both on the Device page. A adds a device; B, whose last
    // snapshot predates it, shows it as soon as B opens its editor, and the editor proposes the
    // Database ID after A's, so B's new device is stored without a conflict.
    void secondWorkstationFollowsTheFirst() {
        QWidget window;
        window.resize(1300, 900);
        auto* devices = new DevicesPage(&window);
        devices->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(devices->cards().size(), 1);

        // A second repository in the same process plays workstation A with its own snapshot, while
        // the page works on the global one, which is B.
        ConfigRepository workstationA;
        const ApiResult fetched = awaitTask(callMainService(std::make_unique<ConfigFetchRequest>()));
        workstationA.applySnapshot(ConfigEnvelope::fromJson(replyObject(fetched)));
        // A copy of the existing device brings a valid model and connection. Its id is cleared so
        // that it is not stored under the original's, and the Database ID and address are changed
        // so that it does not clash.
        Device byA = workstationA.devices.list().first();
        byA.id.clear();
        // Far from the number of devices, so that a proposal based on the highest ID (43) can be
        // told from one based on the count (3).
        byA.deviceId = 42;
        byA.name = QStringLiteral("AAA1");
        byA.address = 2;
        awaitTask(workstationA.addDevice(byA));
        QCOMPARE(stored("device").size(), size_t(2));

        click(qobject_cast<QAbstractButton*>(devices->findChild<QWidget*>(QStringLiteral("addDevice"))));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        // Checked without waiting: B has to have caught up by the time its editor is open.
        QCOMPARE(devices->cards().size(), 2);
        QCOMPARE(devices->cards().last()->device().name, QStringLiteral("AAA1"));
        QCOMPARE(field<AppTextField>(dialog, "deviceDatabaseId")->text(), QStringLiteral("43"));
        typeInto(dialog, "deviceName", QStringLiteral("BBB1"));
        // A's device has address 2 on the copied connection, so B takes 3.
        typeInto(dialog, "deviceAddress", QStringLiteral("3"));
        choose(dialog, "deviceModel", QStringLiteral("Energy meter"));
        if (field<PickerFieldBase>(dialog, "deviceParams")->shownText().isEmpty())
            pickEntries(dialog, "deviceParams", {QStringLiteral("kWh")});
        save(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(toastsOf(&window).contains(QStringLiteral("Successfully")), 10000);
        QCOMPARE(stored("device").size(), size_t(3));
        QVERIFY(stored("device")[2]["deviceId"] == 43);
        // The service can hold the device before the page has drawn its card, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(devices->cards().size(), 3, 5000);

        // A deletes its device; B's page follows once B's repository learns of it.
        awaitTask(workstationA.deleteDevice(workstationA.devices.list()[1].id));
        // The deletion is done at the service, but B's page still shows its old state until its
        // repository is told.
        QCOMPARE(devices->cards().size(), 3);
        awaitTask(configRepository->catchUp());
        // No waiting here either: the cards have to be up to date once catchUp() has finished.
        QCOMPARE(devices->cards().size(), 2);
        // B's device survives a deletion made by A, whose first snapshot was taken before that
        // device existed.
        QCOMPARE(devices->cards().last()->device().name, QStringLiteral("BBB1"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here for the test to link.
KORVANA_TEST(DevicesPeerTest)
#include "DevicesPeerTest.moc"
