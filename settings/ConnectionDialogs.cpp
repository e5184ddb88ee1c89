/*
 * Lets the user edit a serial or TCP connection in a dialog and checks the result. Each dialog
 * copies the current settings into a form whose values may be missing, and the fields write into
 * that form as the user types. On completion the form is turned back into settings, which succeeds
 * only if each required value is present and valid. The form is shared between the field callbacks
 * and the waiting coroutine, so it lives as long as either needs it. The serial dialog can also
 * fill its port from a scan of the machine's ports.
 */
#include "settings/ConnectionDialogs.h"

#include "core/app/Localization.h"
#include "core/model/Options.h"
#include "core/service/BackendOperations.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"

#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

Tr3Text requiredText() { return t("必填", "Bắt buộc", "Required"); }

// What both connection dialogs share: they are closed with "Done" and no save icon.
EditorDialog::Options doneOptions(const LocalText& title) {
    EditorDialog::Options options;
    options.title = title;
    options.saveText = t("完成", "Hoàn thành", "Done");
    options.saveGlyph = false;
    return options;
}

QWidget* column(QWidget* parent = nullptr) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return box;
}
}  // namespace

// Case matters and at least one digit is needed: "COM3" passes, "com3" and "COM" do not.
bool isComPortName(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^COM\d+$)"));
    return !text.isEmpty() && re.match(text).hasMatch();
}

// Anything may follow the prefix, so "/dev/ttyUSB0" passes and so does "/dev/tty" alone.
bool isTtyPortName(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^/dev/tty.*$)"));
    return !text.isEmpty() && re.match(text).hasMatch();
}

bool isComPortValid(const QString& text) { return isComPortName(text) || isTtyPortName(text); }

bool isIpv4Valid(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,3}\.){3}\d{1,3}$)"));
    if (text.isEmpty() || !re.match(text).hasMatch()) return false;
    for (const QString& group : text.split(u'.'))
        if (group.toInt() > 255) return false;
    return true;
}

QString canonicalIpv4(const QString& text) {
    if (!isIpv4Valid(text)) return text;
    QStringList groups;
    for (const QString& group : text.split(u'.')) groups << QString::number(group.toInt());
    return groups.join(u'.');
}

QList<qint64> serialBaudRates() { return {9600, 19200, 38400, 57600, 115200}; }
QList<qint64> serialDataBits() { return {8, 7, 6, 5}; }
QList<ParityType> serialParities() {
    return {ParityType::none, ParityType::even, ParityType::mark, ParityType::odd, ParityType::space};
}
QList<double> serialStopBits() { return {1.0, 1.5, 2.0}; }

// Without earlier settings the form gets 8 data bits, 1 stop bit and no parity, while port and
// baud rate are left for the user to give. Existing settings replace all five values.
SerialSettingsForm SerialSettingsForm::of(const std::optional<SerialSettings>& settings) {
    SerialSettingsForm form;
    form.dataBits = 8;
    form.stopBits = 1.0;
    form.parity = ParityType::none;
    if (settings) {
        form.port = settings->port;
        form.baudRate = settings->baudRate;
        form.dataBits = settings->dataBits;
        form.stopBits = settings->stopBits;
        form.parity = settings->parity;
    }
    return form;
}

// The presence of the port is tested before its text is read, and one missing value is enough to
// give no settings at all.
std::optional<SerialSettings> SerialSettingsForm::toSettings() const {
    if (!port || !isComPortValid(*port) || !baudRate || !dataBits || !stopBits || !parity) return std::nullopt;
    return SerialSettings{*port, *baudRate, *dataBits, *stopBits, *parity};
}

// A new connection starts with the default port filled in, so only the address has to be typed.
TcpSettingsForm TcpSettingsForm::of(const std::optional<TcpSettings>& settings) {
    TcpSettingsForm form;
    form.port = kDefaultPort;
    if (settings) {
        form.ip = settings->ip;
        form.port = settings->port;
    }
    return form;
}

// Both ends count as valid, 0 and 65535; a missing port does not.
bool TcpSettingsForm::isPortValid() const { return port && *port >= 0 && *port <= 65535; }

std::optional<TcpSettings> TcpSettingsForm::toSettings() const {
    if (!ip || !isIpv4Valid(*ip) || !isPortValid()) return std::nullopt;
    // The address is stored in its canonical form, so two spellings of the same address give equal
    // settings.
    return TcpSettings{*port, canonicalIpv4(*ip)};
}

// Scans for ports, lists them as buttons and returns the path of the one tapped. An empty scan
// function stands for the real scan, so a caller can supply its own list. Returns nothing without
// opening a dialog when no port is found or when the context was deleted during the scan.
QCoro::Task<std::optional<QString>> pickAvailablePort(QWidget* context, SerialPortScan scan) {
    QPointer<QWidget> where(context);
    if (!scan) scan = [] { return scanSerialPorts(); };
    const QList<SerialPortInfo> ports = co_await scan();
    if (!where || ports.isEmpty()) co_return std::nullopt;

    auto* dialog = new ContentDialog(where);
    dialog->setObjectName(QStringLiteral("availablePortDialog"));
    dialog->setTitle(t("可用端口", "Cổng khả dụng", "Available port"));
    // Shared by the row callbacks and this coroutine, so the choice can still be read after the
    // dialog and its rows are gone.
    auto chosen = std::make_shared<std::optional<QString>>();
    for (const SerialPortInfo& port : ports) {
        QPointer<ContentDialog> owner(dialog);
        auto* row = new AppButton(
            port.path,
            [owner, chosen, path = port.path] {
                // The first tap wins: a further tap before the dialog has gone changes nothing.
                if (!owner || *chosen) return;
                *chosen = path;
                owner->accept();
            },
            dialog);
        row->setObjectName(QStringLiteral("availablePort"));
        dialog->body()->addWidget(row);
    }
    // A tap outside keeps it open; Escape leaves it without a choice.
    dialog->setDismissible(false);
    dialog->setEscapeCloses(true);
    QPointer<ContentDialog> shown(dialog);
    co_await execDialog(dialog);
    // The dialog may have been deleted with its parent while it was open, so it is deleted here
    // only if it still exists and is not already being destroyed.
    if (shown && !shown->isBeingDestroyed()) shown->deleteLater();
    co_return *chosen;
}

// Opens the serial form and returns the edited settings, or nothing when the dialog yields none.
// The form object is shared by the field callbacks, the port scan and the final conversion, which
// is why each lambda captures the shared pointer and not a copy of the values.
QCoro::Task<std::optional<SerialSettings>> openSerialSettingsDialog(QWidget* context,
                                                                    std::optional<SerialSettings> current,
                                                                    LocalText title, SerialPortScan scan) {
    auto form = std::make_shared<SerialSettingsForm>(SerialSettingsForm::of(current));
    QWidget* content = column();
    content->setObjectName(QStringLiteral("serialSettingsForm"));
    auto* showErrors = new ShowErrors(content);
    // Worked out from the form each time it is called, because one field has two errors:
    // "Required" while it is empty and "Invalid COM port" once something is typed.
    const auto portMessage = [form] {
        return form->port && !form->port->isEmpty() ? t("無效的COM端口", "Cổng COM không hợp lệ", "Invalid COM port")
                                                    : requiredText();
    };

    auto* search = new QToolButton;
    search->setObjectName(QStringLiteral("scanPorts"));
    search->setAutoRaise(true);
    search->setCursor(Qt::PointingHandCursor);
    search->setIcon(iconOf(Glyph::search, 18, QColor(33, 33, 33)));
    // The change callback needs the field, but it has to be built before the field exists. This
    // holder is captured empty and filled right after construction; until then the callback skips
    // the message.
    auto portField = std::make_shared<QPointer<AppTextField>>();
    AppTextField::Options portOptions;
    portOptions.initialText = form->port.value_or(QString());
    portOptions.label = t("端口", "Cổng", "Port");
    portOptions.required = true;
    portOptions.suffix = search;
    portOptions.check = [](const QString& text) { return isComPortValid(text.trimmed()); };
    auto* port = new AppTextField(
        [form, portField, portMessage](const QString& text) {
            form->port = text;
            if (*portField) (*portField)->setMessage(portMessage());
        },
        portOptions, content);
    *portField = port;
    port->setObjectName(QStringLiteral("serialPort"));
    port->setMessage(portMessage());
    port->attachShowErrors(showErrors);
    content->layout()->addWidget(port);

    QPointer<QWidget> searchOwner(content);
    QObject::connect(search, &QToolButton::clicked, content, [searchOwner, form, portField, portMessage, scan] {
        // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters
        // are copied into the coroutine's frame, whereas captures would live in this temporary
        // lambda object, which is gone once the coroutine first suspends.
        [](QPointer<QWidget> owner, std::shared_ptr<SerialSettingsForm> form,
           std::shared_ptr<QPointer<AppTextField>> field, std::function<LocalText()> message,
           SerialPortScan scan) -> QCoro::Task<> {
            const std::optional<QString> path = co_await pickAvailablePort(owner, scan);
            // The settings dialog itself may have been closed during the scan or the choice, so
            // both the form's widget and the field are tested before use.
            if (!path || !owner || !*field) co_return;
            // Set before the message is renewed, because message() reads the port from the form.
            form->port = *path;
            (*field)->setText(*path);
            (*field)->setMessage(message());
        }(searchOwner, form, portField, portMessage, scan);
    });

    // Unlike the three selections below, the baud rate has no default in a new form, so it has its
    // own check and is attached to the error display.
    auto* baud = intSelectField(
        form->baudRate, serialBaudRates(), t("波特率", "Tốc độ baud", "Baud rate"),
        [form](std::optional<qint64> v) { form->baudRate = v; }, [](std::optional<qint64> v) { return v.has_value(); },
        true, requiredText(), true, false);
    baud->setObjectName(QStringLiteral("serialBaudRate"));
    baud->attachShowErrors(showErrors);
    content->layout()->addWidget(baud);

    auto* dataBits = intSelectField(form->dataBits, serialDataBits(), t("數據位", "Bit dữ liệu", "Data bits"),
                                    [form](std::optional<qint64> v) { form->dataBits = v; });
    dataBits->setObjectName(QStringLiteral("serialDataBits"));
    content->layout()->addWidget(dataBits);

    const QList<SelectOption<ParityType>> parities = optionsOf(serialParities(), &parityTypeOption);
    // An empty selection is written back as no parity value, which is not the same as
    // ParityType::none: the former makes toSettings() fail, the latter is a valid setting.
    auto* parity = new SelectField<ParityType>(
        t("奇偶校驗", "Parity", "Parity"), parities,
        form->parity ? std::optional<SelectOption<ParityType>>(parityTypeOption(*form->parity)) : std::nullopt,
        [form](const std::optional<SelectOption<ParityType>>& v) {
            form->parity = v ? std::optional<ParityType>(v->value) : std::nullopt;
        });
    parity->setObjectName(QStringLiteral("serialParity"));
    content->layout()->addWidget(parity);

    auto* stopBits = doubleSelectField(form->stopBits, serialStopBits(), t("停止位", "Bit dừng", "Stop bits"),
                                       [form](std::optional<double> v) { form->stopBits = v; });
    stopBits->setObjectName(QStringLiteral("serialStopBits"));
    content->layout()->addWidget(stopBits);

    // Gives nothing as long as a value is missing or the port is invalid, so no incomplete
    // settings can leave the dialog.
    auto done = [form]() { return form->toSettings(); };
    const EditorDialog::Options options = doneOptions(title);
    std::optional<SerialSettings> result =
        co_await runEditorDialog<SerialSettings>(context, content, options, done, showErrors);
    co_return result;
}

// Built like the serial dialog: a shared form, holders for the two fields so that their callbacks
// can renew the messages, and a final conversion that gives settings only when both values are
// valid.
QCoro::Task<std::optional<TcpSettings>> openTcpSettingsDialog(QWidget* context, std::optional<TcpSettings> current) {
    auto form = std::make_shared<TcpSettingsForm>(TcpSettingsForm::of(current));
    QWidget* content = column();
    content->setObjectName(QStringLiteral("tcpSettingsForm"));
    auto* showErrors = new ShowErrors(content);

    auto ipField = std::make_shared<QPointer<AppTextField>>();
    const auto ipMessage = [form] {
        return form->ip && !form->ip->isEmpty() ? t("無效的IP地址", "Địa chỉ IP không hợp lệ", "Invalid IP address")
                                                : requiredText();
    };
    AppTextField::Options ipOptions;
    ipOptions.initialText = form->ip.value_or(QString());
    ipOptions.label = t("IP地址", "Địa chỉ IP", "IP address");
    ipOptions.required = true;
    ipOptions.formatters = {Ipv4InputFormatter{}};
    ipOptions.check = [](const QString& text) { return isIpv4Valid(text.trimmed()); };
    auto* ip = new AppTextField(
        [form, ipField, ipMessage](const QString& text) {
            form->ip = text;
            if (*ipField) (*ipField)->setMessage(ipMessage());
        },
        ipOptions, content);
    *ipField = ip;
    ip->setObjectName(QStringLiteral("tcpIp"));
    ip->setMessage(ipMessage());
    ip->attachShowErrors(showErrors);
    content->layout()->addWidget(ip);

    auto portField = std::make_shared<QPointer<AppTextField>>();
    // An empty or unreadable port is kept as no value and reads "Required"; a number out of range,
    // such as 70000, is kept and reads "Invalid IP port".
    const auto portMessage = [form] {
        return form->port ? t("無效的IP端口", "Cổng IP không hợp lệ", "Invalid IP port") : requiredText();
    };
    AppTextField::Options portOptions;
    portOptions.initialText = form->port ? QString::number(*form->port) : QString();
    portOptions.label = t("IP端口", "Cổng IP", "IP port");
    portOptions.required = true;
    portOptions.keyboard = KeyboardKind::number;
    portOptions.formatters = {PortInputFormatter{}};
    // Ignores the text it is given and tests the number in the form, so it relies on the change
    // callback having parsed the text into form->port.
    portOptions.check = [form](const QString&) { return form->isPortValid(); };
    auto* port = new AppTextField(
        [form, portField, portMessage](const QString& text) {
            bool ok = false;
            // Parsed as 64-bit, so a number above 65535 still arrives as a number and can be told
            // apart from an empty field. Empty text fails to parse and clears the port.
            const qint64 value = text.toLongLong(&ok);
            form->port = ok ? std::optional<qint64>(value) : std::nullopt;
            if (*portField) (*portField)->setMessage(portMessage());
        },
        portOptions, content);
    *portField = port;
    port->setObjectName(QStringLiteral("tcpPort"));
    port->setMessage(portMessage());
    port->attachShowErrors(showErrors);
    content->layout()->addWidget(port);

    auto done = [form]() { return form->toSettings(); };
    const EditorDialog::Options options = doneOptions(QStringLiteral("TCP/IP"));
    std::optional<TcpSettings> result = co_await runEditorDialog<TcpSettings>(context, content, options, done, showErrors);
    co_return result;
}
