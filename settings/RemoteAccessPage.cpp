/*
 * Shows the host, port and SSL state of the remote access setting held by remoteConfigStore and
 * edits each in a dialog of its own. An edit button opens the dialog through openDialog(); the
 * dialog's save() validates the input and passes it, with a callback into the page, to
 * submitEditDialog(). The callback wraps the value as a change to one part of the setting, and
 * saveChanged() applies it to the setting held at that moment, stores it, shows a toast and
 * rebuilds the page. Page and dialogs can be destroyed while a coroutine waits, so QPointers stand
 * in for them.
 */
#include "settings/RemoteAccessPage.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/model/RemoteConfigStore.h"
#include "core/service/RemoteOperations.h"
#include "settings/SettingsSections.h"
#include "settings/TextLabels.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringDecoder>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The argument order is Chinese, Vietnamese, English; the literals are decoded as UTF-8.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

Tr3Text hostWord() { return tr3(QStringLiteral("主機"), QStringLiteral("Máy chủ"), QStringLiteral("Host")); }
Tr3Text portWord() { return tr3(QStringLiteral("端口"), QStringLiteral("Cổng"), QStringLiteral("Port")); }
// A plain string, since the word is the same in all three languages.
QString sslWord() { return QStringLiteral("SSL"); }
// "Unknown" stands for a setting that is not there at all, "Not set" for a single value missing
// from it or a file not yet chosen.
LocalText unknownWord() { return t("未知", "Không xác định", "Unknown"); }
LocalText notSetWord() { return t("未設置", "Chưa đặt", "Not set"); }

const QColor kMissingRed(198, 40, 40);
const QColor kChosenGreen(67, 160, 71);

QLabel* textLabel(LocalText text, const AppTextStyle& style, QWidget* parent) {
    return plainTextLabel(std::move(text), style, parent);
}

// The dialogs create their content inside the base class initializer, where no member can hold it
// yet. The name lets contentColumn() find it again afterwards.
QWidget* namedWidget(const QString& name) {
    auto* widget = new QWidget;
    widget->setObjectName(name);
    return widget;
}

// The name must be the one given to namedWidget(), and the widget must already be inside the
// dialog; otherwise findChild() returns null and the layout has no widget to fill.
QVBoxLayout* contentColumn(QWidget* dialog, const QString& name) {
    auto* layout = new QVBoxLayout(dialog->findChild<QWidget*>(name));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

// None while remoteConfigStore is not set. The page then shows "Unknown" without edit actions, and
// saveChanged() reports a failure.
std::optional<RemoteAccessSetting> heldSetting() {
    if (!remoteConfigStore.isSet()) return std::nullopt;
    return remoteConfigStore->setting();
}

// Opens a dialog built over the closer's dismiss; returns at once.
template <typename Build>
void openDialog(QWidget* context, Build build) {
    // Narrows the closer to a plain cancel function, so the dialog classes need not know the
    // result type of showAppDialog().
    AppDialogBuilder<bool> builder = [build](QWidget* where, AppDialogCloser<bool> closer) -> ContentDialog* {
        return build(where, [closer] { closer.dismiss(); });
    };
    // The lambda captures nothing and takes its state as parameters: parameters are copied into
    // the coroutine frame, whereas captures would die with the temporary lambda at the first
    // suspension. The other coroutine lambdas called on the spot in these dialogs follow the same
    // rule.
    [](QPointer<QWidget> where, AppDialogBuilder<bool> make) -> QCoro::Task<> {
        if (!where) co_return;
        co_await showAppDialog<bool>(where, std::move(make));
    }(QPointer<QWidget>(context), std::move(builder));
}

// A switch that shows a state and takes no press or key.
class ReadOnlySwitch : public QCheckBox {
public:
    // Without focus the switch gets no key events, so the space bar cannot toggle it.
    explicit ReadOnlySwitch(QWidget* parent) : QCheckBox(parent) { setFocusPolicy(Qt::NoFocus); }

protected:
    // QAbstractButton asks this before it reacts to a mouse press; false everywhere makes it
    // ignore the press while the switch keeps its enabled look.
    bool hitButton(const QPoint&) const override { return false; }
};

}  // namespace

bool isValidHostUrl(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return false;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme();
    return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !url.host().isEmpty();
}

bool isValidHost(const std::optional<QString>& text) {
    if (isValidHostUrl(text)) return true;
    return text && !text->isEmpty() && !text->contains(QStringLiteral("://")) && isValidHostUrl(QStringLiteral("http://") + *text);
}

Tr3Text fileTooLargeText() {
    return tr3(QStringLiteral("文件大於 1 MiB"), QStringLiteral("Tệp lớn hơn 1 MiB"), QStringLiteral("The file is larger than 1 MiB"));
}

// Gives the file's name and text, or the too-large mark, or an empty result when the file cannot
// be opened or is not valid UTF-8.
PickedTextFile readTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Refuses by size first, so a large file is not read into memory just to be turned down.
    if (file.size() > kMaxUploadFileBytes) return {std::nullopt, true};
    // Read one byte past the cap, so a file that grew since it was measured is caught too.
    const QByteArray bytes = file.read(kMaxUploadFileBytes + 1);
    if (bytes.size() > kMaxUploadFileBytes) return {std::nullopt, true};
    // Stateless makes a multi-byte character cut off at the end of the data an error; a decoder
    // with state would wait for the rest of it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() does its work only on conversion to a QString, so the text has to be stored before
    // hasError() is asked.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return {};
    return {NamedFile{QFileInfo(path).fileName(), text}, false};
}

namespace {
// None means that no file was picked; a file that was picked but could not be used comes back as a
// PickedTextFile without a file.
QCoro::Task<std::optional<PickedTextFile>> pickTextFile(QStringList extensions) {
    const std::optional<QString> path = co_await pickFile(std::move(extensions), FileType::custom);
    if (!path) co_return std::nullopt;
    co_return readTextFile(*path);
}
}  // namespace

QCoro::Task<std::optional<PickedTextFile>> pickCertificateFile() {
    return pickTextFile({QStringLiteral("crt"), QStringLiteral("pem"), QStringLiteral("cer"), QStringLiteral("txt")});
}

QCoro::Task<std::optional<PickedTextFile>> pickKeyFile() {
    return pickTextFile({QStringLiteral("key"), QStringLiteral("pem"), QStringLiteral("txt")});
}

// ---- Host ----

HostDialog::HostDialog(QWidget* context, const LocalText& title, const QString& host, SaveCallback<QString> onSave,
                       std::function<void()> onCancel)
    : EditorDialog(context, namedWidget(QStringLiteral("hostContent")), Options{.title = title}, [this] { save(); },
                   std::move(onCancel)),
      m_showErrors(new ShowErrors(this)), m_host(host), m_onSave(std::move(onSave)) {
    // The base class has already received a function that calls save(), which uses members set
    // after it. It must therefore not run before this constructor is done.
    setObjectName(QStringLiteral("hostDialog"));
    AppTextField::Options options;
    options.initialText = host;
    // The same rule that save() applies, so the message under the field and a refused Save agree.
    options.check = [](const QString& typed) { return isValidHost(typed); };
    options.message = tr3(QStringLiteral("無效的主機"), QStringLiteral("Máy chủ không hợp lệ"), QStringLiteral("Invalid host"));
    // The host is kept as typed; the field's report is trimmed.
    m_field = new AppTextField([this](const QString&) { m_host = m_field->text(); }, options, this);
    m_field->setObjectName(QStringLiteral("hostField"));
    m_field->attachShowErrors(m_showErrors);
    contentColumn(this, QStringLiteral("hostContent"))->addWidget(m_field);
}

// save() turns this on when it refuses the host.
bool HostDialog::submitted() const { return m_showErrors->isOn(); }

void HostDialog::save() {
    // An invalid host never reaches the callback; the dialog stays open and its error display is
    // turned on.
    if (!isValidHost(m_host)) {
        m_showErrors->turnOn();
        return;
    }
    // The callback and the host are copied, not moved out of the dialog, so that Save can be
    // pressed again after a failed attempt. The coroutine holds the dialog only through a
    // QPointer.
    [](QPointer<ContentDialog> dialog, SaveCallback<QString> onSave, QString host) -> QCoro::Task<> {
        co_await submitEditDialog<QString>(dialog, std::move(onSave), std::move(host));
    }(QPointer<ContentDialog>(this), m_onSave, m_host);
}

// ---- Port ----

PortDialog::PortDialog(QWidget* context, const LocalText& title, std::optional<qint64> port, SaveCallback<qint64> onSave,
                       std::function<void()> onCancel)
    : EditorDialog(context, namedWidget(QStringLiteral("portContent")), Options{.title = title}, [this] { save(); },
                   std::move(onCancel)),
      m_showErrors(new ShowErrors(this)), m_port(port), m_onSave(std::move(onSave)) {
    setObjectName(QStringLiteral("portDialog"));
    AppTextField::Options options;
    // Without a known port the box starts empty and m_port is none, which save() refuses.
    options.initialText = port ? QString::number(*port) : QString();
    options.keyboard = KeyboardKind::number;
    options.formatters = {PortInputFormatter{}};
    // Looks at the parsed m_port instead of the text. Both ends are valid, so 0 and 65535 pass and
    // 65536 does not; save() repeats the same range.
    options.check = [this](const QString&) { return m_port && *m_port >= 0 && *m_port <= 65535; };
    options.message = tr3(QStringLiteral("無效的IP端口"), QStringLiteral("Cổng IP không hợp lệ"), QStringLiteral("Invalid IP port"));
    m_field = new AppTextField(
        [this](const QString& text) {
            bool ok = false;
            const qint64 value = text.toLongLong(&ok);
            // Empty text, text that is not a number and a number too large for 64 bits all become
            // none. A number that is merely out of range is kept and left to the range check.
            m_port = text.isEmpty() || !ok ? std::nullopt : std::optional<qint64>(value);
        },
        options, this);
    m_field->setObjectName(QStringLiteral("portField"));
    m_field->attachShowErrors(m_showErrors);
    contentColumn(this, QStringLiteral("portContent"))->addWidget(m_field);
}

bool PortDialog::submitted() const { return m_showErrors->isOn(); }

void PortDialog::save() {
    // The test for none comes first because the comparisons and the call below dereference m_port.
    if (!m_port || *m_port < 0 || *m_port > 65535) {
        m_showErrors->turnOn();
        return;
    }
    [](QPointer<ContentDialog> dialog, SaveCallback<qint64> onSave, qint64 port) -> QCoro::Task<> {
        co_await submitEditDialog<qint64>(dialog, std::move(onSave), port);
    }(QPointer<ContentDialog>(this), m_onSave, *m_port);
}

// ---- SSL ----

namespace {
// Built before the dialog's own members exist, so the dialog finds the switch afterwards by its
// object name; the name here and the one in the SslFilesDialog constructor must match.
QWidget* sslHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(textLabel(sslWord(), appThemeOf(header).darkTitleStyle(), header));
    auto* sslSwitch = new QCheckBox(header);
    sslSwitch->setObjectName(QStringLiteral("sslSwitch"));
    row->addWidget(sslSwitch);
    row->addStretch(1);
    return header;
}
}  // namespace

SslFilesDialog::SslFilesDialog(QWidget* context, const std::optional<SslSetting>& ssl,
                               SaveCallback<std::optional<SslSetting>> onSave, std::function<void()> onCancel)
    : EditorDialog(context, namedWidget(QStringLiteral("sslContent")), Options{.header = sslHeader()},
                   [this] { save(); }, std::move(onCancel)),
      m_switch(findChild<QCheckBox*>(QStringLiteral("sslSwitch"))), m_onSave(std::move(onSave)) {
    setObjectName(QStringLiteral("sslFilesDialog"));
    if (ssl) {
        m_key = ssl->key;
        m_cert = ssl->cert;
    }
    // On when either file is there. It is set before the signal is connected: a toggle at this
    // point would run refreshRows() while the rows and name labels do not exist yet.
    m_switch->setChecked(m_key || m_cert);
    connect(m_switch, &QCheckBox::toggled, this, [this] { refreshRows(); });

    m_rows = new QWidget(this);
    m_rows->setObjectName(QStringLiteral("sslFiles"));
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    const AppTheme& theme = appThemeOf(this);
    // Adds a caption and a line with the file name and a browse button. The label goes out through
    // the pointer so that refreshRows() can fill it; its object name is the button's with "Name"
    // added, as in "browseKeyName".
    auto fileRow = [&](const LocalText& label, QLabel** name, const char* buttonName, std::function<void()> browse) {
        rows->addWidget(textLabel(label, theme.darkLabelStyle(), m_rows));
        auto* line = new QWidget(m_rows);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(8);
        *name = textLabel(QString(), theme.darkBodyStyle(), line);
        (*name)->setObjectName(QString::fromLatin1(buttonName) + QStringLiteral("Name"));
        lineLayout->addWidget(*name, 1);
        auto* button = new AppButton(tr3(QStringLiteral("瀏覽文件"), QStringLiteral("Duyệt tệp"), QStringLiteral("Browse file")),
                                     std::move(browse), AppButton::Options{.bordered = true}, line);
        button->setObjectName(QString::fromLatin1(buttonName));
        lineLayout->addWidget(button);
        rows->addWidget(line);
    };
    fileRow(t("密鑰", "Khóa", "Key"), &m_keyName, "browseKey", [this] { browseKey(); });
    fileRow(t("證書", "Chứng chỉ", "Certificate"), &m_certName, "browseCertificate", [this] { browseCertificate(); });
    contentColumn(this, QStringLiteral("sslContent"))->addWidget(m_rows);
    // Only now do both labels and the rows exist, so the first display is done here.
    refreshRows();
}

// Brings the names, their colours and the visibility of the rows in line with the members.
// Switching off only hides the rows; the chosen files stay and reappear when it is switched on
// again.
void SslFilesDialog::refreshRows() {
    const AppTheme& theme = appThemeOf(this);
    auto show = [&](QLabel* label, const std::optional<NamedFile>& file) {
        setLocalText(label, file ? LocalText(file->name) : notSetWord());
        applyTextStyle(label, theme.bodyStyleWithColor(file ? kChosenGreen : kMissingRed));
    };
    show(m_keyName, m_key);
    show(m_certName, m_cert);
    m_rows->setVisible(m_switch->isChecked());
}

// A cancelled pick, a file that is too large and one that could not be read all leave the earlier
// choice in place; only a usable file replaces it.
void SslFilesDialog::take(std::optional<PickedTextFile> picked, bool isKey) {
    if (!picked) return;
    if (picked->tooLarge) {
        showFailureToast(this, fileTooLargeText());
        return;
    }
    if (!picked->file) return;
    (isKey ? m_key : m_cert) = std::move(picked->file);
    refreshRows();
}

// The dialog may be closed while the file picker is open, so it is checked again after the wait
// before the result is handed over.
void SslFilesDialog::browseKey() {
    [](QPointer<SslFilesDialog> self) -> QCoro::Task<> {
        std::optional<PickedTextFile> picked = co_await pickKeyFile();
        if (self) self->take(std::move(picked), true);
    }(QPointer<SslFilesDialog>(this));
}

void SslFilesDialog::browseCertificate() {
    [](QPointer<SslFilesDialog> self) -> QCoro::Task<> {
        std::optional<PickedTextFile> picked = co_await pickCertificateFile();
        if (self) self->take(std::move(picked), false);
    }(QPointer<SslFilesDialog>(this));
}

// With the switch off the value stays none, which removes SSL from the setting even if files are
// still chosen. With it on, both files are needed.
void SslFilesDialog::save() {
    std::optional<SslSetting> value;
    if (m_switch->isChecked()) {
        if (!m_key || !m_cert) return;  // the red "Not set" is the hint
        // The order is certificate, then key, the reverse of the rows on screen.
        value = SslSetting{*m_cert, *m_key};
    }
    [](QPointer<ContentDialog> dialog, SaveCallback<std::optional<SslSetting>> onSave,
       std::optional<SslSetting> ssl) -> QCoro::Task<> {
        co_await submitEditDialog<std::optional<SslSetting>>(dialog, std::move(onSave), std::move(ssl));
    }(QPointer<ContentDialog>(this), m_onSave, std::move(value));
}

// ---- Openers ----

void openHostDialog(QWidget* context, SaveCallback<QString> onSave, const LocalText& title, const QString& host) {
    // The builder keeps its own copies of the callback, title and host, since openDialog() returns
    // while its coroutine may still hold the builder.
    openDialog(context, [onSave, title, host](QWidget* where, std::function<void()> cancel) -> ContentDialog* {
        return new HostDialog(where, title, host, onSave, std::move(cancel));
    });
}

void openPortDialog(QWidget* context, SaveCallback<qint64> onSave, const LocalText& title, std::optional<qint64> port) {
    openDialog(context, [onSave, title, port](QWidget* where, std::function<void()> cancel) -> ContentDialog* {
        return new PortDialog(where, title, port, onSave, std::move(cancel));
    });
}

void openSslFilesDialog(QWidget* context, SaveCallback<std::optional<SslSetting>> onSave,
                        const std::optional<SslSetting>& ssl) {
    openDialog(context, [onSave, ssl](QWidget* where, std::function<void()> cancel) -> ContentDialog* {
        return new SslFilesDialog(where, ssl, onSave, std::move(cancel));
    });
}

// ---- Page ----

RemoteAccessPage::RemoteAccessPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("remoteAccessPage"));
    rebuild();
}

void RemoteAccessPage::changeEvent(QEvent* event) {
    // Texts and labels are created in rebuild(), so a new language means building them again; the
    // layout test skips an event that comes before there is anything to rebuild.
    if (event->type() == QEvent::LanguageChange && layout()) rebuild();
    QWidget::changeEvent(event);
}

QString RemoteAccessPage::shownHost() const { return m_host ? m_host->text() : QString(); }
QString RemoteAccessPage::shownPort() const { return m_port ? m_port->text() : QString(); }

// Builds the whole page from the setting held now. It runs at construction, on a language change
// and after a successful save, and replaces the label and switch pointers each time.
void RemoteAccessPage::rebuild() {
    QVBoxLayout* column = renewColumn(this, 0);
    column->setContentsMargins(20, 16, 20, 16);
    const AppTheme& theme = appThemeOf(this);
    const std::optional<RemoteAccessSetting> setting = heldSetting();
    auto entry = [&](const LocalText& label, QWidget* value, const char* editName, std::function<void()> onEdit) {
        column->addWidget(textLabel(label, theme.darkLabelStyle(), this));
        column->addSpacing(4);
        // Without a setting the row gets an empty function instead of the edit action, and the
        // button may then be missing, hence the null test that follows.
        auto* row = new LabelWithEditButton(value, setting ? std::move(onEdit) : std::function<void()>(), 18, this);
        if (row->editButton()) row->editButton()->setObjectName(QString::fromLatin1(editName));
        column->addWidget(row, 0, Qt::AlignLeft);
        column->addSpacing(16);
    };
    // Three cases: no setting gives "Unknown", a setting without a host "Not set", and otherwise
    // the host itself. The port has just two, as it is always present in a setting.
    const LocalText hostText = !setting        ? unknownWord()
                               : setting->host ? LocalText(*setting->host)
                                               : notSetWord();
    QLabel* host = textLabel(hostText, theme.darkTitleStyle(), this);
    host->setObjectName(QStringLiteral("remoteHost"));
    m_host = host;
    entry(hostWord(), host, "editRemoteHost", [this] { editRemoteHost(); });
    QLabel* port = textLabel(setting ? LocalText(QString::number(setting->localPort)) : unknownWord(), theme.darkTitleStyle(), this);
    port->setObjectName(QStringLiteral("remotePort"));
    m_port = port;
    entry(portWord(), port, "editRemotePort", [this] { editRemotePort(); });
    if (setting) {
        // Shown only: the switch changes nothing here, the SSL dialog does.
        auto* ssl = new ReadOnlySwitch(this);
        ssl->setObjectName(QStringLiteral("remoteSsl"));
        // SSL counts as on as soon as the setting has an SSL part; the files themselves are not
        // looked at.
        ssl->setChecked(setting->ssl.has_value());
        m_ssl = ssl;
        entry(sslWord(), ssl, "editRemoteSsl", [this] { editRemoteSsl(); });
    } else {
        // The unknown state has no switch, so the pointer is cleared rather than left on one from
        // an earlier build.
        m_ssl = nullptr;
        QLabel* ssl = textLabel(unknownWord(), theme.darkTitleStyle(), this);
        ssl->setObjectName(QStringLiteral("remoteSslUnknown"));
        entry(sslWord(), ssl, "editRemoteSsl", {});
    }
    column->addStretch(1);
}

// The setting read here only fills the box. What gets saved is based on the setting read again in
// saveChanged().
void RemoteAccessPage::editRemoteHost() {
    const std::optional<RemoteAccessSetting> setting = heldSetting();
    QPointer<RemoteAccessPage> self(this);
    openHostDialog(
        this,
        [self](QString host) -> QCoro::Task<bool> {
            // The page may have gone while its dialog was open; false then tells the dialog that
            // nothing was saved. The captured pointer is not used after the wait, only the local
            // result.
            if (!self) co_return false;
            const bool saved = co_await self->saveRemoteHost(std::move(host));
            co_return saved;
        },
        hostWord(), setting ? setting->host.value_or(QString()) : QString());
}

void RemoteAccessPage::editRemotePort() {
    const std::optional<RemoteAccessSetting> setting = heldSetting();
    QPointer<RemoteAccessPage> self(this);
    openPortDialog(
        this,
        [self](qint64 port) -> QCoro::Task<bool> {
            if (!self) co_return false;
            const bool saved = co_await self->saveRemotePort(port);
            co_return saved;
        },
        portWord(), setting ? std::optional<qint64>(setting->localPort) : std::nullopt);
}

void RemoteAccessPage::editRemoteSsl() {
    const std::optional<RemoteAccessSetting> setting = heldSetting();
    QPointer<RemoteAccessPage> self(this);
    openSslFilesDialog(
        this,
        [self](std::optional<SslSetting> ssl) -> QCoro::Task<bool> {
            if (!self) co_return false;
            const bool saved = co_await self->saveRemoteSsl(std::move(ssl));
            co_return saved;
        },
        setting ? setting->ssl : std::nullopt);
}

// Describes the save as a change to one field instead of a finished setting, so saveChanged() can
// apply it to whatever is held by then. The port and SSL saves do the same.
QCoro::Task<bool> RemoteAccessPage::saveRemoteHost(QString host) {
    std::function<RemoteAccessSetting(const RemoteAccessSetting&)> change = [host](const RemoteAccessSetting& held) {
        RemoteAccessSetting next = held;
        next.host = host;
        return next;
    };
    const bool saved = co_await saveChanged(std::move(change));
    co_return saved;
}

QCoro::Task<bool> RemoteAccessPage::saveRemotePort(qint64 port) {
    std::function<RemoteAccessSetting(const RemoteAccessSetting&)> change = [port](const RemoteAccessSetting& held) {
        RemoteAccessSetting next = held;
        next.localPort = port;
        return next;
    };
    const bool saved = co_await saveChanged(std::move(change));
    co_return saved;
}

QCoro::Task<bool> RemoteAccessPage::saveRemoteSsl(std::optional<SslSetting> ssl) {
    std::function<RemoteAccessSetting(const RemoteAccessSetting&)> change = [ssl](const RemoteAccessSetting& held) {
        RemoteAccessSetting next = held;
        next.ssl = ssl;  // none removes it
        return next;
    };
    const bool saved = co_await saveChanged(std::move(change));
    co_return saved;
}

// Suppose the host dialog was opened while the port was 8080 and the port has since become 9090:
// the new host is stored together with 9090, because the change is applied to the setting read
// here. Without a held setting nothing is sent and the result is false.
QCoro::Task<bool> RemoteAccessPage::saveChanged(std::function<RemoteAccessSetting(const RemoteAccessSetting&)> change) {
    QPointer<RemoteAccessPage> self(this);
    bool saved = false;
    // The setting held at this moment; it may have been replaced since the dialog opened.
    if (const std::optional<RemoteAccessSetting> held = heldSetting()) {
        try {
            RemoteAccessSetting next = change(*held);
            QCoro::Task<void> saving = saveRemoteAccessSetting(std::move(next));
            co_await std::move(saving);
            // Reached only when the operation finished without an exception; any exception leaves
            // it false and leads to the failure toast.
            saved = true;
        } catch (...) {
            // Logged by the operation; the code is not shown.
        }
    }
    // The page may have been destroyed during the save. The result is still returned to the
    // dialog, but no toast is shown and no member is touched.
    if (!self) co_return saved;
    if (saved) {
        showSuccessToast(self);
        // Reads the store again, so the page shows the setting as now held and not the value that
        // was typed.
        self->rebuild();
    } else {
        showFailureToast(self);
    }
    co_return saved;
}

// Ties the page to the gateway item of the settings; each call of the factory creates a new page
// under the given parent.
void registerRemoteAccessPage() {
    registerSettingsItemPage(
        SettingsItem::gateway, [](QWidget* parent) -> QWidget* { return new RemoteAccessPage(parent); });
}
