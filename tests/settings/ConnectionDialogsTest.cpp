// The serial and TCP connection dialogs as a user fills them: their checks at the edges, the
// messages "Done" brings up, the port scan's pick, and the records they complete with. Each
// dialog is also saved to <build>/screenshots in the three languages for a look.

#include "core/app/Localization.h"
#include "settings/ConnectionDialogs.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <qcoro/qcorotimer.h>

using testsupport::StartedTask;

// Lets the enum be a column type in screenshots_data(); the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(KVLocalizations::Kind)

namespace {
// The parent window the dialogs open over. It waits to be exposed so that the simulated clicks and
// keys meet a window that is really shown. A failed QVERIFY leaves just this constructor; the test
// records the failure and goes on.
struct Window {
    QWidget widget;
    Window() {
        widget.resize(900, 800);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }
};

// The dialog on top, once it is shown.
ContentDialog* topDialog(const QString& objectName = {}) {
    // Polls for up to 3 seconds and sets the result anew on each pass, so a dialog of another name
    // that happens to be on top is not returned. The outcome of the wait is dropped because null
    // already says that nothing came. Give a name when the awaited dialog opens over another one;
    // without it the lower dialog, already on top, would be returned at once.
    ContentDialog* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            auto* dialog = qobject_cast<ContentDialog*>(ContentDialog::topDialog());
            found = dialog && (objectName.isEmpty() || dialog->objectName() == objectName) ? dialog : nullptr;
            return found != nullptr;
        },
        3000);
    return found;
}

// Finds a child by object name and type at any depth. The result is null if either does not match,
// and callers use it directly, so the names here must be kept in step with those the dialogs set.
template <typename F>
F* field(QWidget* dialog, const char* name) {
    return dialog->findChild<F*>(QString::fromLatin1(name));
}

// A field can hold a message without showing it, so the text counts only while it is shown. An
// empty result means the user sees no message.
QString shownMessage(FormField* f) {
    return f->messageShown() ? f->message() : QString();
}

// Sends key events rather than setting the text, so input filters and edit handlers run as they do
// for a user. The old text is selected and deleted first; with an empty text no more keys follow,
// and the field is left cleared.
void typeInto(AppTextField* f, const QString& text) {
    f->lineEdit()->selectAll();
    QTest::keyClick(f->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(f->lineEdit(), text);
}

// Setting the index from code does not make QComboBox emit activated(), which it keeps for a
// user's choice, so the signal is sent by hand. An entry that is not in the list gives index -1
// and fails before anything is changed.
void choose(SelectFieldBase* f, const QString& entry) {
    const int index = f->comboBox()->findText(entry);
    QVERIFY2(index >= 0, qPrintable(entry));
    f->comboBox()->setCurrentIndex(index);
    emit f->comboBox()->activated(index);
}

// The dialog grows with its messages: every field still shows without scrolling.
void expectNoScrolling(ContentDialog* dialog) {
    auto* panel = dialog->findChild<ScrollPanel*>();
    QVERIFY(panel);
    // Once the content is laid out with its messages, the panel has grown to hold it.
    QTRY_VERIFY_WITH_TIMEOUT(panel->widget()->height() >= panel->widget()->sizeHint().height(), 3000);
    // A maximum of 0 means there is nothing to scroll. This is checked after the wait for the
    // content's height, since before the messages are laid out the bar could still stand at 0 from
    // the shorter form.
    QTRY_COMPARE_WITH_TIMEOUT(panel->verticalScrollBar()->maximum(), 0, 3000);
}

// The cast is unchecked, so the dialog passed in must be an EditorDialog, which the serial and TCP
// dialogs are; the list of available ports is not to be passed here.
QPushButton* doneButton(ContentDialog* dialog) { return static_cast<EditorDialog*>(dialog)->saveButton(); }

QCoro::Task<QList<SerialPortInfo>> portsAfterAMoment(QList<SerialPortInfo> ports) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return ports;
}

SerialPortInfo port(const char* path) {
    SerialPortInfo info;
    info.path = QString::fromLatin1(path);
    info.manufacturer = QStringLiteral("maker");
    return info;
}

// Grabs the card and not the whole dialog. The cast is unchecked, so the widget must be a
// ContentDialog.
void saveShot(QWidget* dialog, const QString& name) {
    QTest::qWait(100);  // the dialog settles to its content
    QVERIFY2(testsupport::saveScreenshot(static_cast<ContentDialog*>(dialog)->card(), name), qPrintable(name));
}
}  // namespace

class ConnectionDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }
    // Runs after each row, so the language set by a screenshots row does not reach the English
    // texts expected elsewhere.
    void cleanup() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    // The rows pin two accepted forms: capital "COM" with digits up to the end, and a path that
    // starts with "/dev/tty", which may also end there. "COM1a" fails for its last letter,
    // "ttyUSB0" for lacking the directory.
    void portNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("COM12") << "COM12" << true;
        QTest::newRow("COM1") << "COM1" << true;
        QTest::newRow("lower case") << "com12" << false;
        QTest::newRow("no number") << "COM" << false;
        QTest::newRow("letter after") << "COM1a" << false;
        QTest::newRow("tty without /dev") << "ttyUSB0" << false;
        QTest::newRow("/dev/ttyUSB0") << "/dev/ttyUSB0" << true;
        QTest::newRow("/dev/tty") << "/dev/tty" << true;
        QTest::newRow("other device") << "/dev/cu.usb" << false;
        QTest::newRow("empty") << "" << false;
    }
    void portNames() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isComPortValid(text), valid);
    }

    void ipAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lowest") << "0.0.0.0" << true << "0.0.0.0";
        QTest::newRow("highest") << "255.255.255.255" << true << "255.255.255.255";
        QTest::newRow("leading zeros") << "010.0.0.1" << true << "10.0.0.1";
        QTest::newRow("all zeros written long") << "192.168.001.000" << true << "192.168.1.0";
        QTest::newRow("three groups") << "192.168.1" << false << "192.168.1";
        QTest::newRow("group above 255") << "192.168.1.256" << false << "192.168.1.256";
        QTest::newRow("four digits") << "1000.1.1.1" << false << "1000.1.1.1";
        QTest::newRow("trailing dot") << "1.2.3.4." << false << "1.2.3.4.";
        QTest::newRow("empty") << "" << false << "";
    }
    void ipAddresses() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, stored);
        QCOMPARE(isIpv4Valid(text), valid);
        QCOMPARE(canonicalIpv4(text), stored);
        // A form made from no settings starts with a usable port, so whether toSettings() gives a
        // record depends here on the address alone.
        TcpSettingsForm form = TcpSettingsForm::of(std::nullopt);
        form.ip = text;
        const std::optional<TcpSettings> settings = form.toSettings();
        QCOMPARE(settings.has_value(), valid);
        if (settings) QCOMPARE(settings->ip, stored);
    }

    void tcpPorts_data() {
        QTest::addColumn<qint64>("port");
        QTest::addColumn<bool>("valid");
        QTest::newRow("0") << qint64(0) << true;
        QTest::newRow("65535") << qint64(65535) << true;
        QTest::newRow("65536") << qint64(65536) << false;
        QTest::newRow("negative") << qint64(-1) << false;
        // The column is a plain number and cannot be empty, so -2 marks "no port" and the test
        // turns it into nullopt. The -1 of the row above is passed on as a real negative port.
        QTest::newRow("none") << qint64(-2) << false;
    }
    void tcpPorts() {
        QFETCH(qint64, port);
        QFETCH(bool, valid);
        // Starts from valid settings with a good address, so the port alone decides whether the
        // form is valid.
        TcpSettingsForm form = TcpSettingsForm::of(TcpSettings{502, QStringLiteral("10.0.0.1")});
        form.port = port == -2 ? std::nullopt : std::optional<qint64>(port);
        QCOMPARE(form.isPortValid(), valid);
        QCOMPARE(form.toSettings().has_value(), valid);
    }

    // A new device's serial settings: port and baud rate empty, 8 data bits, no parity, 1 stop
    // bit; "Done" at once asks for the port and the baud rate and keeps the dialog open.
    void serialDialogForANewDevice() {
        Window w;
        // The dialog's task stays unfinished while the dialog is open. The test holds on to it,
        // works the fields from outside, and reads the result once the dialog has closed.
        StartedTask<std::optional<SerialSettings>> task(
            openSerialSettingsDialog(&w.widget, std::nullopt, QStringLiteral("Serial port")));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Serial port"));
        auto* portField = field<AppTextField>(dialog, "serialPort");
        auto* baud = field<SelectFieldBase>(dialog, "serialBaudRate");
        auto* dataBits = field<SelectFieldBase>(dialog, "serialDataBits");
        auto* parity = field<SelectFieldBase>(dialog, "serialParity");
        auto* stopBits = field<SelectFieldBase>(dialog, "serialStopBits");
        QCOMPARE(portField->text(), QString());
        // An index of -1 is a combo box with nothing chosen, which "Done" treats as missing; the
        // other three lists start with a choice.
        QCOMPARE(baud->selectedIndex(), -1);
        QCOMPARE(baud->entryTexts(), (QStringList{"9600", "19200", "38400", "57600", "115200"}));
        QCOMPARE(dataBits->comboBox()->currentText(), QStringLiteral("8"));
        QCOMPARE(dataBits->entryTexts(), (QStringList{"8", "7", "6", "5"}));
        QCOMPARE(parity->comboBox()->currentText(), QStringLiteral("None"));
        QCOMPARE(parity->entryTexts(), (QStringList{"None", "Even", "Mark", "Odd", "Space"}));
        QCOMPARE(stopBits->comboBox()->currentText(), QStringLiteral("1"));
        QCOMPARE(stopBits->entryTexts(), (QStringList{"1", "1.5", "2"}));
        QCOMPARE(shownMessage(portField), QString());  // no message before the first "Done"

        QTest::mouseClick(doneButton(dialog), Qt::LeftButton);
        QCOMPARE(shownMessage(portField), QStringLiteral("Required"));
        QCOMPARE(shownMessage(baud), QStringLiteral("Required"));
        QVERIFY(dialog->isVisible());
        // The task is checked as well as the visibility, because a caller must not get an answer
        // from a refused "Done".
        QVERIFY(!task.done());
        expectNoScrolling(dialog);

        // After the first "Done" the messages follow the typing: this one changes from "Required"
        // without another click, and goes once the text is valid.
        typeInto(portField, QStringLiteral("com12"));
        QCOMPARE(shownMessage(portField), QStringLiteral("Invalid COM port"));
        typeInto(portField, QStringLiteral("COM12"));
        QCOMPARE(shownMessage(portField), QString());
        choose(baud, QStringLiteral("19200"));
        QCOMPARE(shownMessage(baud), QString());
        choose(parity, QStringLiteral("Even"));
        choose(stopBits, QStringLiteral("1.5"));
        choose(dataBits, QStringLiteral("7"));
        QTest::mouseClick(doneButton(dialog), Qt::LeftButton);
        // Closing is not bound to finish within the click, so the result is read after a wait.
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        // The record's order is not the order of the choices above: port, baud rate, data bits,
        // stop bits, parity. The entry "1.5" has become the number 1.5.
        QCOMPARE(task.result(),
                 std::optional<SerialSettings>(SerialSettings{QStringLiteral("COM12"), 19200, 7, 1.5, ParityType::even}));
    }

    void serialDialogShowsTheCurrentSettingsAndCancelKeepsThem() {
        Window w;
        // The stop bits are a number in the record but an entry in the dialog: 2.0 must select
        // "2", not look for "2.0".
        const SerialSettings current{QStringLiteral("/dev/ttyUSB0"), 115200, 8, 2.0, ParityType::odd};
        StartedTask<std::optional<SerialSettings>> task(
            openSerialSettingsDialog(&w.widget, current, QStringLiteral("Serial port")));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(field<AppTextField>(dialog, "serialPort")->text(), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(field<SelectFieldBase>(dialog, "serialBaudRate")->comboBox()->currentText(), QStringLiteral("115200"));
        QCOMPARE(field<SelectFieldBase>(dialog, "serialParity")->comboBox()->currentText(), QStringLiteral("Odd"));
        QCOMPARE(field<SelectFieldBase>(dialog, "serialStopBits")->comboBox()->currentText(), QStringLiteral("2"));
        // The port is edited before Cancel, so the test shows that a typed change is thrown away.
        // The result is then nullopt rather than the old settings, and the caller has to keep its
        // own copy.
        typeInto(field<AppTextField>(dialog, "serialPort"), QStringLiteral("COM3"));
        QTest::mouseClick(static_cast<EditorDialog*>(dialog)->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        QCOMPARE(task.result(), std::optional<SerialSettings>());
        // Unchanged, it comes back as it went in.
        StartedTask<std::optional<SerialSettings>> again(
            openSerialSettingsDialog(&w.widget, current, QStringLiteral("Serial port")));
        // "Done" without an edit gives a full record equal to the one passed in, unlike Cancel,
        // which gives none.
        QTest::mouseClick(doneButton(topDialog()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(again.done(), 3000);
        QCOMPARE(again.result(), std::optional<SerialSettings>(current));
    }

    // The search button lists the service's ports; a pick fills the Port text, and typing goes
    // on from it. A scan that finds nothing shows nothing.
    void searchButtonPicksAScannedPort() {
        Window w;
        // The scan reads this list by reference, so the test decides before each click what the
        // next scan finds. Both variables are declared before the task and therefore outlive it.
        QList<SerialPortInfo> found;
        int scans = 0;
        SerialPortScan scan = [&found, &scans] {
            // A scan that finds nothing leaves nothing to see, so the count is the proof that the
            // click started one.
            ++scans;
            return portsAfterAMoment(found);
        };
        StartedTask<std::optional<SerialSettings>> task(
            openSerialSettingsDialog(&w.widget, std::nullopt, QStringLiteral("Serial port"), scan));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        auto* search = dialog->findChild<QAbstractButton*>(QStringLiteral("scanPorts"));
        QVERIFY(search && search->isVisible());

        QTest::mouseClick(search, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(scans, 1, 3000);
        // The count rises when the scan starts, 20 ms before it answers. Waiting 100 ms gives a
        // list time to open, so the check below does not pass merely because it came too early.
        QTest::qWait(100);
        QCOMPARE(ContentDialog::topDialog(), dialog);  // nothing opened
        QCOMPARE(field<AppTextField>(dialog, "serialPort")->text(), QString());

        found = {port("/dev/ttyS0"), port("/dev/ttyS1"), port("COM4")};
        QTest::mouseClick(search, Qt::LeftButton);
        // The name is needed here: until the scan answers, the settings dialog is the top one and
        // would be taken for the list.
        ContentDialog* list = topDialog(QStringLiteral("availablePortDialog"));
        QVERIFY(list);
        QCOMPARE(list->title(), QStringLiteral("Available port"));
        QStringList rows;
        QList<AppButton*> buttons = list->findChildren<AppButton*>(QStringLiteral("availablePort"));
        for (AppButton* b : buttons) rows << b->text();
        QCOMPARE(rows, (QStringList{"/dev/ttyS0", "/dev/ttyS1", "COM4"}));
        // The point (2, 2) lies in the corner of the dialog, away from the card in it.
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(2, 2));  // a tap outside keeps it
        QVERIFY(list->isVisible());
        // Index 1 is the second row, "/dev/ttyS1". Picking a row that is not the first shows that
        // the row clicked is the one that counts.
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(field<AppTextField>(dialog, "serialPort")->text(), QStringLiteral("/dev/ttyS1"), 3000);

        // Escape leaves the list without a choice.
        QTest::mouseClick(search, Qt::LeftButton);
        // Each scan opens a list of its own, so the pointer is fetched again; the buttons
        // collected earlier belong to the first list.
        list = topDialog(QStringLiteral("availablePortDialog"));
        QVERIFY(list);
        QTest::keyClick(list, Qt::Key_Escape);
        // Escape closes the list alone. The settings dialog is on top again, and its port is still
        // the one picked before.
        QTRY_COMPARE_WITH_TIMEOUT(ContentDialog::topDialog(), static_cast<QWidget*>(dialog), 3000);
        QCOMPARE(field<AppTextField>(dialog, "serialPort")->text(), QStringLiteral("/dev/ttyS1"));

        // The baud rate has no default, so without this choice "Done" would keep the dialog open
        // and the wait for the task would run out.
        choose(field<SelectFieldBase>(dialog, "serialBaudRate"), QStringLiteral("9600"));
        QTest::mouseClick(doneButton(dialog), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        QCOMPARE(task.result()->port, QStringLiteral("/dev/ttyS1"));
    }

    // A scan that answers after the dialog closed changes nothing.
    void lateScanIsDropped() {
        // Made on the heap so that the test can delete it while the scan is still pending.
        auto* context = new QWidget;
        context->resize(400, 300);
        context->show();
        StartedTask<std::optional<QString>> pick(pickAvailablePort(context, [] {
            return portsAfterAMoment({port("/dev/ttyS0")});
        }));
        // No events are processed between the call and this delete, so the scan, which answers
        // from the event loop, is still asleep when its context goes away.
        delete context;
        QTRY_VERIFY_WITH_TIMEOUT(pick.done(), 3000);
        // The caller sees the same result as for a list left without a choice, and no list opens
        // for the widget that is gone.
        QCOMPARE(pick.result(), std::optional<QString>());
        QCOMPARE(ContentDialog::topDialog(), nullptr);
    }

    // A new device's TCP settings: no address, port 502. The filters refuse a group above 255
    // and a port above 65535; "Done" reports what is missing.
    void tcpDialogForANewDevice() {
        Window w;
        StartedTask<std::optional<TcpSettings>> task(openTcpSettingsDialog(&w.widget, std::nullopt));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("TCP/IP"));
        auto* ip = field<AppTextField>(dialog, "tcpIp");
        auto* port = field<AppTextField>(dialog, "tcpPort");
        QCOMPARE(ip->text(), QString());
        QCOMPARE(port->text(), QStringLiteral("502"));

        QTest::keyClicks(ip->lineEdit(), QStringLiteral("192.168.1.300"));
        QCOMPARE(ip->text(), QStringLiteral("192.168.1.30"));
        typeInto(ip, QStringLiteral("192.168.1"));
        QTest::mouseClick(doneButton(dialog), Qt::LeftButton);
        // The filter lets an unfinished address stand, since each address passes through that
        // state while it is typed; "Done" is what judges it. Three groups are reported as invalid,
        // an empty field as missing.
        QCOMPARE(shownMessage(ip), QStringLiteral("Invalid IP address"));
        QCOMPARE(shownMessage(port), QString());
        typeInto(ip, QString());
        QCOMPARE(shownMessage(ip), QStringLiteral("Required"));

        typeInto(port, QString());
        QCOMPARE(shownMessage(port), QStringLiteral("Required"));
        QTest::keyClicks(port->lineEdit(), QStringLiteral("65536"));
        // Same filter rule for the port: after "6553" the final 6 would make 65536, one above the
        // limit, so it is refused. The text "65535" typed next goes in whole.
        QCOMPARE(port->text(), QStringLiteral("6553"));
        typeInto(port, QStringLiteral("65535"));
        QCOMPARE(shownMessage(port), QString());
        QVERIFY(!task.done());

        typeInto(ip, QStringLiteral("010.000.0.1"));
        QCOMPARE(shownMessage(ip), QString());
        QTest::mouseClick(doneButton(dialog), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        QCOMPARE(task.result(), std::optional<TcpSettings>(TcpSettings{65535, QStringLiteral("10.0.0.1")}));
    }

    void tcpDialogShowsTheCurrentSettings() {
        Window w;
        // Port 0 is a valid setting, so it must appear as "0" and not as an empty field or the 502
        // of a new device.
        StartedTask<std::optional<TcpSettings>> task(
            openTcpSettingsDialog(&w.widget, TcpSettings{0, QStringLiteral("192.168.10.20")}));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        QCOMPARE(field<AppTextField>(dialog, "tcpIp")->text(), QStringLiteral("192.168.10.20"));
        QCOMPARE(field<AppTextField>(dialog, "tcpPort")->text(), QStringLiteral("0"));
        QTest::keyClick(dialog, Qt::Key_Escape);  // the Cancel button's key
        QTRY_VERIFY_WITH_TIMEOUT(task.done(), 3000);
        QCOMPARE(task.result(), std::optional<TcpSettings>());
    }

    void screenshots_data() {
        QTest::addColumn<KVLocalizations::Kind>("kind");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("baudLabel");
        QTest::newRow("en") << KVLocalizations::Kind::En << "en" << "Baud rate";
        QTest::newRow("vi") << KVLocalizations::Kind::Vi << "vi" << "Tốc độ baud";
        QTest::newRow("zh_Hant") << KVLocalizations::Kind::ZhHant << "zh_Hant" << "波特率";
    }
    void screenshots() {
        QFETCH(KVLocalizations::Kind, kind);
        QFETCH(QString, suffix);
        QFETCH(QString, baudLabel);
        // Set before the dialogs are opened, and before tr3() picks the title passed to the first
        // of them.
        setCurrentLanguage(KVLocalizations(kind));
        Window w;
        StartedTask<std::optional<SerialSettings>> serial(openSerialSettingsDialog(
            &w.widget, std::nullopt, tr3(QStringLiteral("串口"), QStringLiteral("Cổng nối tiếp"), QStringLiteral("Serial port")),
            [] { return portsAfterAMoment({port("/dev/ttyS0"), port("/dev/ttyUSB1")}); }));
        ContentDialog* dialog = topDialog();
        QVERIFY(dialog);
        // Just the start of the label is compared, so a mark after the wording does not matter.
        QVERIFY(field<SelectFieldBase>(dialog, "serialBaudRate")->frame()->labelText().startsWith(baudLabel));
        // "Done" on the empty form brings up the messages, so the picture shows the dialog at the
        // height it needs with them.
        QTest::mouseClick(doneButton(dialog), Qt::LeftButton);  // with its messages
        expectNoScrolling(dialog);
        saveShot(dialog, QStringLiteral("serial_settings_") + suffix);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("scanPorts")), Qt::LeftButton);
        ContentDialog* list = topDialog(QStringLiteral("availablePortDialog"));
        QVERIFY(list);
        saveShot(list, QStringLiteral("available_port_") + suffix);
        QTest::keyClick(list, Qt::Key_Escape);
        // Waits until the list is gone before the next Escape is sent to the settings dialog below
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(ContentDialog::topDialog(), static_cast<QWidget*>(dialog), 3000);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // The serial dialog must have finished before the TCP one opens, or the unnamed
        // topDialog() below could return the old one.
        QTRY_VERIFY_WITH_TIMEOUT(serial.done(), 3000);

        StartedTask<std::optional<TcpSettings>> tcp(openTcpSettingsDialog(&w.widget, std::nullopt));
        dialog = topDialog();
        QVERIFY(dialog);
        // Half an address is left on purpose, so that "Done" shows the message for an invalid one
        // rather than for a missing one.
        QTest::keyClicks(field<AppTextField>(dialog, "tcpIp")->lineEdit(), QStringLiteral("192.168"));
        QTest::mouseClick(doneButton(dialog), Qt::LeftButton);
        expectNoScrolling(dialog);
        saveShot(dialog, QStringLiteral("tcp_settings_") + suffix);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(tcp.done(), 3000);
    }
};

KORVANA_TEST(ConnectionDialogsTest)
#include "ConnectionDialogsTest.moc"
