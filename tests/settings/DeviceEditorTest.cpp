// The device editor: the proposed Database ID, the rules of Save at their edges, the fields a
// user fills (address filter, model and parameters, connection dialogs), the messages after a
// refused Save, and what the run remembers for the next new device.

#include "core/app/GlobalReset.h"
#include "settings/DeviceEditor.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "tests/settings/DeviceFixture.h"
#include "tests/settings/SettingsDriver.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <limits>

using namespace devicefixture;
using testsupport::openDialogs;
using testsupport::StartedTask;
using settingsdriver::choose;
using settingsdriver::field;
using settingsdriver::pickEntries;
using settingsdriver::topDialog;
using settingsdriver::typeInto;

namespace {
// None of these names belongs to "Flow 1", so a choice such as "Ua,Flow" mixes two models and has
// to be refused.
const QStringList kMeterParams{"Ua", "Ub", "Ia", "P"};

// The meter comes first because validForm() takes first() as its model and files the parameters
// under "m-meter". The two parameter lists share no name, so a choice that leaked from one model
// to the other would show.
QList<DeviceModel> twoModels() {
    return {model(QStringLiteral("m-meter"), QStringLiteral("Meter 3P"), kMeterParams),
            model(QStringLiteral("m-flow"), QStringLiteral("Flow 1"), {"Flow", "Volume"})};
}

// Parent for the editors. The constructor returns after the window is exposed, so the dialogs and
// the simulated clicks start on a window that is on the screen. A failed QVERIFY here leaves the
// constructor alone; the test records the failure and goes on.
struct Window {
    QWidget widget;
    Window() {
        widget.resize(900, 900);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }
};

// Gives the fields that exist at this moment, in the order of this list and not of the screen.
// Fields that depend on a choice, such as the parameters before a model is chosen, drop out, so
// one comparison checks presence and absence together. A new editor field has to be added to the
// list, or no test that compares it will notice the field.
QStringList shownFields(QWidget* dialog) {
    QStringList out;
    for (const char* name : {"deviceName", "deviceIcon", "deviceDatabaseId", "deviceAddress", "deviceModel", "deviceParams",
                             "deviceSwap", "deviceConnection", "deviceTcp", "deviceSerial", "deviceTimeout", "deviceDelay",
                             "deviceInterval"})
        if (field(dialog, name)) out << QString::fromLatin1(name);
    return out;
}

// An empty result means no such field, or a field whose message is hidden. Comparing with
// QString() therefore does not prove that the field exists.
QString shownMessage(QWidget* dialog, const char* name) {
    auto* f = field<FormField>(dialog, name);
    return f && f->messageShown() ? f->message() : QString();
}

// Unlike shownMessage(), this uses the found field unchecked, so the name must be that of a select
// field the dialog shows now.
QString selected(QWidget* dialog, const char* name) { return field<SelectFieldBase>(dialog, name)->comboBox()->currentText(); }

// Opens the parameter picker, ticks exactly the names, answers "Done".
void chooseParams(ContentDialog* dialog, const QStringList& names) { pickEntries(dialog, "deviceParams", names); }

// Opens the TCP dialog from the editor and enters the address and port.
void enterTcp(ContentDialog* dialog, const QString& ip, const QString& port) {
    // The editor must be open with "Tcp/Ip" chosen, or there is no "deviceTcp" field to click. The
    // settings dialog then lies over the editor as the second open one, hence topDialog(2).
    QTest::mouseClick(field<PickerFieldBase>(dialog, "deviceTcp")->box(), Qt::LeftButton);
    ContentDialog* tcp = topDialog(2);
    QVERIFY(tcp);
    typeInto(tcp, "tcpIp", ip);
    typeInto(tcp, "tcpPort", port);
    QTest::mouseClick(static_cast<EditorDialog*>(tcp)->saveButton(), Qt::LeftButton);
    // Down to one dialog means the settings dialog has closed and the editor is left. Going on
    // earlier could send the next click to a dialog that is still closing; a refused address or
    // port keeps it open and fails here after 3 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
}

// Works on an editor whose connection is already "Serial". Port and baud rate alone are entered;
// the other settings of the line stay as the dialog proposes them.
void enterSerial(ContentDialog* dialog, const QString& port, const QString& baud) {
    QTest::mouseClick(field<PickerFieldBase>(dialog, "deviceSerial")->box(), Qt::LeftButton);
    ContentDialog* serial = topDialog(2);
    QVERIFY(serial);
    QCOMPARE(serial->title(), QStringLiteral("Serial port"));
    typeInto(serial, "serialPort", port);
    // The rate is picked from a list by its text, so it must be one that is offered, while the
    // port is free text.
    choose(serial, "serialBaudRate", baud);
    QTest::mouseClick(static_cast<EditorDialog*>(serial)->saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
}

// Does not wait for the editor to close, because a refused Save leaves it open and the caller then
// reads its messages. The short wait lets the event loop deliver what the click set off; a caller
// that expects success waits for task.done() afterwards.
void save(ContentDialog* dialog) {
    QTest::mouseClick(static_cast<EditorDialog*>(dialog)->saveButton(), Qt::LeftButton);
    QTest::qWait(30);
}

// Waits until no dialog is left at all, so the editor must be the only one open.
void cancel(ContentDialog* dialog) {
    QTest::mouseClick(static_cast<EditorDialog*>(dialog)->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(openDialogs().isEmpty(), 3000);
}

// A form that passes every rule of Save, so that a row of saveRules() can change one field and lay
// the outcome to that change. Icon, swap, timeout and delay stay unset, and the "complete" row
// shows that Save does not ask for them.
DeviceEditorForm validForm() {
    DeviceEditorForm form;
    form.deviceId = 4;
    form.name = QStringLiteral("Pump");
    form.address = 12;
    form.model = twoModels().first();
    // The choice is filed under the model's id, not its name, so the key has to match the model
    // set just above.
    form.paramsByModel[QStringLiteral("m-meter")] = {"Ua", "P"};
    form.interval = 60;
    form.connectionType = ConnectionType::tcp;
    form.tcp = tcp(QStringLiteral("10.0.0.9"));
    return form;
}
}  // namespace

// Tests that open an editor build their own ShellFixture, Window and StartedTask, in that order,
// so the task goes first and the stored configuration last. Two things outlive a single test: the
// app config, set once for the class, and the remembered defaults, which init() clears.
class DeviceEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test; the app config set here stays until cleanupTestCase()
    // destroys it.
    void initTestCase() {
        applyAppTheme(*qApp);
        useDefaultAppConfig();
    }
    void cleanupTestCase() { destroyGlobalForTests(appConfigHolder); }
    // Qt Test calls this before each test function and each data row. Without it the Save in
    // addATcpDevice() would preset the first editor of theRunRemembersTheLastSave(), which has to
    // take its values from the last stored device.
    void init() { NewDeviceDefaults::resetForTests(); }

    // The proposed Database ID: one above the highest, never past the 64-bit maximum.
    void nextDatabaseId_data() {
        QTest::addColumn<QList<qint64>>("stored");
        QTest::addColumn<qint64>("proposed");  // -1: none
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        QTest::newRow("no device") << QList<qint64>{} << qint64(1);
        QTest::newRow("3 and 7") << QList<qint64>{3, 7} << qint64(8);
        // The highest ID counts, not that of the last device, so 7 before 3 gives 8 as well.
        QTest::newRow("7 before 3") << QList<qint64>{7, 3} << qint64(8);
        // The highest ID plus one would be -4 here; the proposal starts at 1 instead.
        QTest::newRow("only negative ids") << QList<qint64>{-5} << qint64(1);
        // The maximum itself may still be proposed. With the maximum already stored, one more
        // would overflow a signed 64-bit number, so the next row expects no proposal.
        QTest::newRow("one below the maximum") << QList<qint64>{kMax - 1} << kMax;
        QTest::newRow("the maximum") << QList<qint64>{3, kMax} << qint64(-1);
    }
    void nextDatabaseId() {
        QFETCH(QList<qint64>, stored);
        QFETCH(qint64, proposed);
        QList<Device> devices;
        // Record ids and addresses are made from the list's size so that no two devices share one:
        // {3, 7} gives "d0" at address 1 with Database ID 3 and "d1" at address 2 with Database ID
        // 7.
        for (qint64 id : stored)
            devices << tcpDevice(QStringLiteral("d%1").arg(devices.size()), id, QStringLiteral("Dev"), devices.size() + 1,
                                 QStringLiteral("m-meter"), {"Ua"});
        // The question goes to the global configRepository, so the fixture with these devices has
        // to exist before it and outlive it.
        ShellFixture fixture(installation(twoModels(), devices));
        const std::optional<qint64> next = nextDeviceId(*configRepository);
        // An empty optional becomes -1, which cannot be mistaken for a proposal because the lowest
        // one expected here is 1.
        QCOMPARE(next.value_or(-1), proposed);
    }

    // Each rule of Save at its edges; only a whole form gives a device.
    void saveRules_data() {
        // One change to validForm(), written "key=value". Nothing after the "=" clears the field,
        // and an empty string changes nothing.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("complete") << "" << true;
        // Names from 2 to 20 characters pass; the four rows stand on both sides of each limit.
        QTest::newRow("name of 1") << "name=P" << false;
        QTest::newRow("name of 2") << "name=Pu" << true;
        QTest::newRow("name of 20") << "name=" + QString(20, u'n') << true;
        QTest::newRow("name of 21") << "name=" + QString(21, u'n') << false;
        QTest::newRow("no Database ID") << "deviceId=" << false;
        // The range is 1 to 255 with both ends allowed, and 0 and 256 are its nearest neighbours
        // outside.
        QTest::newRow("address 0 (broadcast)") << "address=0" << false;
        QTest::newRow("address 1") << "address=1" << true;
        QTest::newRow("address 255") << "address=255" << true;
        QTest::newRow("address 256") << "address=256" << false;
        QTest::newRow("no address") << "address=" << false;
        QTest::newRow("no model") << "model=" << false;
        QTest::newRow("no parameter") << "params=" << false;
        // "Ua" is a register of the meter and "Flow" is not; one foreign name is enough to refuse
        // the whole choice.
        QTest::newRow("a parameter not of the model") << "params=Ua,Flow" << false;
        QTest::newRow("store interval 0") << "interval=0" << false;
        QTest::newRow("store interval 1") << "interval=1" << true;
        QTest::newRow("tcp without settings") << "tcp=" << false;
        // The form still holds its TCP settings in this row. They do not count once the type is
        // serial, which has no settings of its own yet.
        QTest::newRow("serial without settings") << "connection=serial" << false;
        QTest::newRow("no connection type") << "connection=" << false;
    }
    void saveRules() {
        QFETCH(QString, change);
        QFETCH(bool, accepted);
        DeviceEditorForm form = validForm();
        // Everything before the first "=" is the key and everything after it the value:
        // "address=256" gives "address" and "256". The empty change gives an empty key, which
        // matches no branch below, so the form stays complete.
        const QString key = change.section(u'=', 0, 0);
        const QString value = change.section(u'=', 1);
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        // An empty value does not parse, so "address=" becomes no address at all, which is a
        // different case from "address=0".
        const std::optional<qint64> numberOrNone = ok ? std::optional<qint64>(number) : std::nullopt;
        // A key without a branch here leaves the form valid. A misspelt row that expects a refusal
        // would fail, but one that expects acceptance would pass without testing anything, so a
        // new key needs its own branch.
        if (key == "name") form.name = value;
        else if (key == "deviceId") form.deviceId = numberOrNone;
        else if (key == "address") form.address = numberOrNone;
        else if (key == "model") form.model.reset();
        else if (key == "params") form.paramsByModel[QStringLiteral("m-meter")] = value.isEmpty() ? QStringList{} : value.split(u',');
        else if (key == "interval") form.interval = numberOrNone;
        else if (key == "tcp") form.tcp.reset();
        else if (key == "connection")
            form.connectionType = value == "serial" ? std::optional<ConnectionType>(ConnectionType::serial) : std::nullopt;
        const std::optional<Device> device = form.build();
        QCOMPARE(device.has_value(), accepted);
        // Refused rows end here. The checks below fit each accepted row, since none of those
        // changes the model or the connection type.
        if (!device) return;
        QCOMPARE(device->modelId, QStringLiteral("m-meter"));
        QVERIFY(device->tcp.has_value());
        QVERIFY(!device->serial.has_value());  // only the chosen type's settings
        QCOMPARE(device->id, QString());      // a new device gets its id from the store
    }

    // First device of an installation: ID 1, nothing else preset; Save on an emptied form shows
    // the messages of every empty required field, and only then.
    void firstDeviceAndEveryMessage() {
        // With no stored device there are no earlier settings to propose, so what the form shows
        // are its bare starting values.
        ShellFixture fixture(installation(twoModels(), {}));
        Window w;
        // The editor is a task that finishes after Save or Cancel. StartedTask keeps it running
        // while the test works the dialog, and hands over the result at the end.
        StartedTask<std::optional<Device>> task(openDeviceEditor(&w.widget, QStringLiteral("Add Device")));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Add Device"));
        // The parameters are missing because no model is chosen, and both connection fields
        // because no type is.
        QCOMPARE(shownFields(dialog), (QStringList{"deviceName", "deviceIcon", "deviceDatabaseId", "deviceAddress", "deviceModel",
                                                   "deviceSwap", "deviceConnection", "deviceTimeout", "deviceDelay",
                                                   "deviceInterval"}));
        QCOMPARE(field<AppTextField>(dialog, "deviceDatabaseId")->text(), QStringLiteral("1"));
        // Index -1 means nothing is selected: a first device gets no model proposed, although two
        // are offered.
        QCOMPARE(field<SelectFieldBase>(dialog, "deviceModel")->selectedIndex(), -1);
        QCOMPARE(field<SelectFieldBase>(dialog, "deviceModel")->entryTexts(), (QStringList{"Meter 3P", "Flow 1"}));
        QCOMPARE(field<SelectFieldBase>(dialog, "deviceConnection")->entryTexts(), (QStringList{"Tcp/Ip", "Serial"}));
        // The empty first entry lets the user leave an optional field unset. Swap, timeout and
        // delay have one; the required store interval starts at once with "1 second".
        QCOMPARE(field<SelectFieldBase>(dialog, "deviceSwap")->entryTexts(), (QStringList{"", "Normal", "Swap"}));
        QCOMPARE(field<SelectFieldBase>(dialog, "deviceTimeout")->entryTexts().mid(0, 3), (QStringList{"", "1 seconds", "2 seconds"}));
        QCOMPARE(field<SelectFieldBase>(dialog, "deviceDelay")->entryTexts().mid(0, 3),
                 (QStringList{"", "0 millisecond", "10 millisecond"}));
        QCOMPARE(field<SelectFieldBase>(dialog, "deviceInterval")->entryTexts().mid(0, 2), (QStringList{"1 second", "5 seconds"}));
        for (const QString& name : shownFields(dialog)) QCOMPARE(shownMessage(dialog, name.toLatin1().constData()), QString());

        // The proposed "1" would pass, so it is cleared to bring out the message of this field
        // too.
        typeInto(dialog, "deviceDatabaseId", QString());
        save(dialog);
        // A refused Save leaves the editor open for corrections.
        QCOMPARE(openDialogs().size(), 1);
        QCOMPARE(shownMessage(dialog, "deviceName"), QStringLiteral("At least 2 characters"));
        QCOMPARE(shownMessage(dialog, "deviceDatabaseId"), QStringLiteral("Required"));
        QCOMPARE(shownMessage(dialog, "deviceAddress"), QStringLiteral("Value is between 1 - 255"));
        QCOMPARE(shownMessage(dialog, "deviceModel"), QStringLiteral("Required"));
        QCOMPARE(shownMessage(dialog, "deviceConnection"), QStringLiteral("Required"));
        QCOMPARE(shownMessage(dialog, "deviceInterval"), QStringLiteral("Required"));
        // Swap is just as empty as the fields above but optional, so it stays without a message.
        QCOMPARE(shownMessage(dialog, "deviceSwap"), QString());
        // Too many digits for a 64-bit number count as no number.
        typeInto(dialog, "deviceDatabaseId", QStringLiteral("99999999999999999999"));
        QCOMPARE(shownMessage(dialog, "deviceDatabaseId"), QStringLiteral("Required"));
        // After the refused Save the messages follow the typing: the name goes from too short to
        // too long without a second click on Save.
        typeInto(dialog, "deviceName", QString(21, u'n'));
        QCOMPARE(shownMessage(dialog, "deviceName"), QStringLiteral("Exceeds the maximum length of 20 characters"));
        cancel(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        // Cancel gives no device, whatever was typed before it.
        QCOMPARE(task.result(), std::optional<Device>());
    }

    // The address box takes 1..255 only: no leading 0, nothing above 255, digits only.
    void addressFilter_data() {
        // The text typed and what the box then holds. The filter drops a character that would
        // break the rule and keeps the rest.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("0") << "0" << "";
        QTest::newRow("1") << "1" << "1";
        QTest::newRow("255") << "255" << "255";
        // The check runs as the text grows: "2" and "25" fit, the "6" would make 256 and is
        // dropped. In the next row "3" and "30" fit, and the last "0" would make 300.
        QTest::newRow("256 stops at 25") << "256" << "25";
        QTest::newRow("300 stops at 30") << "300" << "30";
        // The "a" is dropped and the "2" joins the "1". In the next row the "0" is dropped as a
        // first character, so "12" follows as if it had not been typed.
        QTest::newRow("letters") << "1a2" << "12";
        QTest::newRow("leading zero") << "012" << "12";
    }
    void addressFilter() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        ShellFixture fixture(installation(twoModels(), {}));
        Window w;
        StartedTask<std::optional<Device>> task(openDeviceEditor(&w.widget, QStringLiteral("Add Device")));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        typeInto(dialog, "deviceAddress", typed);
        QCOMPARE(field<AppTextField>(dialog, "deviceAddress")->text(), kept);
        // The field would be no obstacle to Cancel even when empty; waiting for the dialog to go
        // lets the next row start with none open.
        cancel(dialog);
    }

    // A user fills every field: the record carries what was entered; the model's parameters are
    // offered in register order and each model keeps its own choice.
    void addATcpDevice() {
        // Nothing is stored, so no preset can hide a value that failed to arrive. The Database ID
        // is left at the proposed 1, which the record is checked for at the end.
        ShellFixture fixture(installation(twoModels(), {}));
        Window w;
        StartedTask<std::optional<Device>> task(openDeviceEditor(&w.widget, QStringLiteral("Add Device")));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        typeInto(dialog, "deviceName", QStringLiteral("Main feeder"));
        typeInto(dialog, "deviceAddress", QStringLiteral("17"));
        QVERIFY(!field(dialog, "deviceParams"));
        choose(dialog, "deviceModel", QStringLiteral("Meter 3P"));
        QVERIFY(field(dialog, "deviceParams"));
        chooseParams(dialog, {"Ua", "P"});
        QCOMPARE(field<PickerFieldBase>(dialog, "deviceParams")->shownText(), QStringLiteral("Ua | P"));
        // The other model starts with an empty choice, and going back brings "Ua | P" again: the
        // form files parameters by model instead of clearing them on a change.
        choose(dialog, "deviceModel", QStringLiteral("Flow 1"));
        QCOMPARE(field<PickerFieldBase>(dialog, "deviceParams")->shownText(), QString());
        chooseParams(dialog, {"Volume"});
        choose(dialog, "deviceModel", QStringLiteral("Meter 3P"));
        QCOMPARE(field<PickerFieldBase>(dialog, "deviceParams")->shownText(), QStringLiteral("Ua | P"));
        choose(dialog, "deviceSwap", QStringLiteral("Swap"));
        choose(dialog, "deviceConnection", QStringLiteral("Tcp/Ip"));
        QVERIFY(field(dialog, "deviceTcp"));
        QVERIFY(!field(dialog, "deviceSerial"));
        enterTcp(dialog, QStringLiteral("010.000.0.7"), QStringLiteral("1502"));
        QCOMPARE(field<PickerFieldBase>(dialog, "deviceTcp")->shownText(), QStringLiteral("10.0.0.7:1502"));
        // Serial and back: the TCP settings entered stay.
        choose(dialog, "deviceConnection", QStringLiteral("Serial"));
        QVERIFY(field(dialog, "deviceSerial"));
        QCOMPARE(field<PickerFieldBase>(dialog, "deviceSerial")->shownText(), QString());
        choose(dialog, "deviceConnection", QStringLiteral("Tcp/Ip"));
        QCOMPARE(field<PickerFieldBase>(dialog, "deviceTcp")->shownText(), QStringLiteral("10.0.0.7:1502"));
        choose(dialog, "deviceTimeout", QStringLiteral("3 seconds"));
        // The record holds seconds: "5 minutes" is stored as 300, and "3 seconds" above as 3.
        choose(dialog, "deviceInterval", QStringLiteral("5 minutes"));
        save(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        const std::optional<Device> device = task.result();
        QVERIFY(device);
        QCOMPARE(device->name, QStringLiteral("Main feeder"));
        QCOMPARE(device->deviceId, qint64(1));
        QCOMPARE(device->address, qint64(17));
        QCOMPARE(device->modelId, QStringLiteral("m-meter"));
        QCOMPARE(device->params, (QStringList{"Ua", "P"}));
        QCOMPARE(device->isSwap, std::optional<bool>(true));
        QCOMPARE(device->tcp, std::optional<TcpSettings>(tcp(QStringLiteral("10.0.0.7"), 1502)));
        QVERIFY(!device->serial);
        QCOMPARE(device->timeout, std::optional<qint64>(3));
        // A delay that was not chosen stays unset. It does not turn into 0, which is an entry of
        // its own, "0 millisecond".
        QCOMPARE(device->delayScanInterval, std::optional<qint64>());
        QCOMPARE(device->interval, qint64(300));
        QCOMPARE(device->id, QString());
    }

    // What the next "Add Device" proposes: first the last stored device's settings without its
    // parameters; after a Save (of a new or a changed device) that Save's, with its parameters.
    void theRunRemembersTheLastSave() {
        // Swap, timeout, delay and the interval of 300 differ from what tcpDevice() sets for the
        // other device, so the checks below tell which of the two the proposal was taken from.
        const Device last = serialDevice(QStringLiteral("d2"), 9, QStringLiteral("Boiler"), 4, QStringLiteral("m-meter"), {"Ua", "Ia"});
        ShellFixture fixture(installation(
            twoModels(), {tcpDevice(QStringLiteral("d1"), 3, QStringLiteral("Feeder"), 1, QStringLiteral("m-flow"), {"Flow"}), last}));
        Window w;
        {
            // Each editor has its own block, so its task is gone before the next editor opens.
            StartedTask<std::optional<Device>> task(openDeviceEditor(&w.widget, QStringLiteral("Add Device")));
            ContentDialog* dialog = topDialog();
            QVERIFY(dialog);
            // One above the highest stored ID, 9. Name and address belong to a single device, so
            // they are proposed empty while the shared settings are filled in.
            QCOMPARE(field<AppTextField>(dialog, "deviceDatabaseId")->text(), QStringLiteral("10"));
            QCOMPARE(field<AppTextField>(dialog, "deviceName")->text(), QString());
            QCOMPARE(field<AppTextField>(dialog, "deviceAddress")->text(), QString());
            QCOMPARE(selected(dialog, "deviceModel"), QStringLiteral("Meter 3P"));
            QCOMPARE(field<PickerFieldBase>(dialog, "deviceParams")->shownText(), QString());  // no parameters taken
            QCOMPARE(selected(dialog, "deviceSwap"), QStringLiteral("Swap"));
            QCOMPARE(selected(dialog, "deviceConnection"), QStringLiteral("Serial"));
            QCOMPARE(field<PickerFieldBase>(dialog, "deviceSerial")->shownText(), QStringLiteral("COM3 | 9600 | 8 | None | 1"));
            QCOMPARE(selected(dialog, "deviceTimeout"), QStringLiteral("5 seconds"));
            QCOMPARE(selected(dialog, "deviceDelay"), QStringLiteral("100 millisecond"));
            QCOMPARE(selected(dialog, "deviceInterval"), QStringLiteral("5 minutes"));
            cancel(dialog);
        }
        {
            // Updating a device: no Database ID field; ids kept; the new serial line is remembered.
            StartedTask<std::optional<Device>> task(openDeviceEditor(&w.widget, QStringLiteral("Update Device"), last));
            ContentDialog* dialog = topDialog();
            QVERIFY(dialog);
            QVERIFY(!field(dialog, "deviceDatabaseId"));
            QCOMPARE(field<PickerFieldBase>(dialog, "deviceParams")->shownText(), QStringLiteral("Ua | Ia"));
            enterSerial(dialog, QStringLiteral("/dev/ttyUSB1"), QStringLiteral("19200"));
            save(dialog);
            QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
            const std::optional<Device> device = task.result();
            QVERIFY(device);
            QCOMPARE(device->id, QStringLiteral("d2"));
            QCOMPARE(device->deviceId, qint64(9));
            QCOMPARE(device->serial->port, QStringLiteral("/dev/ttyUSB1"));
            QCOMPARE(device->serial->baudRate, qint64(19200));
        }
        {
            // The test does not store the record returned by the update, so "/dev/ttyUSB1" can
            // come only from what the run remembered at Save; the repository still has COM3.
            StartedTask<std::optional<Device>> task(openDeviceEditor(&w.widget, QStringLiteral("Add Device")));
            ContentDialog* dialog = topDialog();
            QVERIFY(dialog);
            QCOMPARE(field<PickerFieldBase>(dialog, "deviceParams")->shownText(), QStringLiteral("Ua | Ia"));
            QCOMPARE(field<PickerFieldBase>(dialog, "deviceSerial")->shownText(),
                     QStringLiteral("/dev/ttyUSB1 | 19200 | 8 | None | 1"));
            QCOMPARE(field<AppTextField>(dialog, "deviceName")->text(), QString());
            cancel(dialog);
        }
    }

    // A stored store interval that is not offered shows empty and is kept; parameters that are
    // no longer registers of the model block Save until they are chosen again.
    void storedValuesOutsideTheChoices() {
        // "Gone" is no register of the meter, and 7 seconds is not among the intervals offered.
        Device device = tcpDevice(QStringLiteral("d1"), 3, QStringLiteral("Feeder"), 1, QStringLiteral("m-meter"), {"Ua", "Gone"});
        device.interval = 7;
        ShellFixture fixture(installation(twoModels(), {device}));
        Window w;
        StartedTask<std::optional<Device>> task(openDeviceEditor(&w.widget, QStringLiteral("Update Device"), device));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(field<SelectFieldBase>(dialog, "deviceInterval")->selectedIndex(), -1);
        save(dialog);
        QCOMPARE(openDialogs().size(), 1);
        // One lost parameter blocks Save although "Ua" is still valid. The interval gets no
        // message: the list has no entry for it, but the form still holds the stored 7.
        QCOMPARE(shownMessage(dialog, "deviceParams"), QStringLiteral("Required"));
        QCOMPARE(shownMessage(dialog, "deviceInterval"), QString());
        chooseParams(dialog, {"Ua", "Ib"});  // Ib is no register: nothing ticks for it
        chooseParams(dialog, {"Ua"});
        // The message goes as soon as the choice is valid again, before the next Save.
        QCOMPARE(shownMessage(dialog, "deviceParams"), QString());
        save(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        QVERIFY(task.result());
        QCOMPARE(task.result()->interval, qint64(7));
        QCOMPARE(task.result()->params, QStringList{"Ua"});
    }
};

KORVANA_TEST(DeviceEditorTest)
#include "DeviceEditorTest.moc"
