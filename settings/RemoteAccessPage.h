#pragma once
// The Gateway page: how the gateway publishes the installation (public host, local port, SSL
// certificate and key), read from the remote configuration store and changed through the
// gateway with one dialog per entry. The dialogs save while they stay open and close themselves
// when the page answers that the value was saved.

#include "core/model/RemoteRecords.h"
#include "shell/ui/Dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppTextField;
class ShowErrors;

// An absolute http or https URL with a host; false for none, an empty or an unparsable text.
bool isValidHostUrl(const std::optional<QString>& text);
// A valid host URL, or a text without "://" that becomes one with "http://" in front (a plain
// host name or an IPv4 address, with or without a port).
bool isValidHost(const std::optional<QString>& text);

// Certificate and key files travel as their text. A file larger than this is refused.
constexpr qint64 kMaxUploadFileBytes = 1024 * 1024;

// What came of reading a chosen file: the file, or none when it could not be read, was not UTF-8
// text or was too large (tooLarge then set).
struct PickedTextFile {
    std::optional<NamedFile> file;
    bool tooLarge = false;
};
PickedTextFile readTextFile(const QString& path);
// The platform's open dialog for crt, pem, cer and txt files; none when the user chose nothing.
QCoro::Task<std::optional<PickedTextFile>> pickCertificateFile();
// The same for key, pem and txt files.
QCoro::Task<std::optional<PickedTextFile>> pickKeyFile();
// "The file is larger than 1 MiB" in the current language.
Tr3Text fileTooLargeText();

template <typename V>
using SaveCallback = std::function<QCoro::Task<bool>(V)>;

// One text field for the host; "Invalid host" shows from the first Save with an invalid text on.
class HostDialog : public EditorDialog {
    Q_OBJECT
public:
    HostDialog(QWidget* context, const LocalText& title, const QString& host, SaveCallback<QString> onSave,
               std::function<void()> onCancel);
    AppTextField* field() const { return m_field; }
    bool submitted() const;

private:
    void save();

    AppTextField* m_field;
    ShowErrors* m_showErrors;
    QString m_host;
    SaveCallback<QString> m_onSave;
};

// One digit field for the port (0..65535); "Invalid IP port" from the first invalid Save on.
class PortDialog : public EditorDialog {
    Q_OBJECT
public:
    PortDialog(QWidget* context, const LocalText& title, std::optional<qint64> port, SaveCallback<qint64> onSave,
               std::function<void()> onCancel);
    AppTextField* field() const { return m_field; }
    bool submitted() const;

private:
    void save();

    AppTextField* m_field;
    ShowErrors* m_showErrors;
    std::optional<qint64> m_port;
    SaveCallback<qint64> m_onSave;
};

// The SSL switch and, while it is on, the key and certificate files with their Browse buttons.
// Save: switch off → none; on with both files → the setting; on with a file missing → nothing.
class SslFilesDialog : public EditorDialog {
    Q_OBJECT
public:
    SslFilesDialog(QWidget* context, const std::optional<SslSetting>& ssl, SaveCallback<std::optional<SslSetting>> onSave,
                   std::function<void()> onCancel);
    QCheckBox* sslSwitch() const { return m_switch; }
    const std::optional<NamedFile>& keyFile() const { return m_key; }
    const std::optional<NamedFile>& certificateFile() const { return m_cert; }
    void browseKey();
    void browseCertificate();

private:
    void save();
    void refreshRows();
    void take(std::optional<PickedTextFile> picked, bool isKey);

    QCheckBox* m_switch;
    QWidget* m_rows;
    QLabel* m_keyName;
    QLabel* m_certName;
    std::optional<NamedFile> m_key;
    std::optional<NamedFile> m_cert;
    SaveCallback<std::optional<SslSetting>> m_onSave;
};

// Each opens its dialog (modal, not closed by a tap outside) and returns at once.
void openHostDialog(QWidget* context, SaveCallback<QString> onSave, const LocalText& title, const QString& host);
void openPortDialog(QWidget* context, SaveCallback<qint64> onSave, const LocalText& title, std::optional<qint64> port);
void openSslFilesDialog(QWidget* context, SaveCallback<std::optional<SslSetting>> onSave, const std::optional<SslSetting>& ssl);

class RemoteAccessPage : public QWidget {
    Q_OBJECT
public:
    explicit RemoteAccessPage(QWidget* parent = nullptr);

    void editRemoteHost();
    void editRemotePort();
    void editRemoteSsl();
    // Each sends the held setting with one change; "Successfully" and a rebuild, or "Failed".
    // True when saved.
    QCoro::Task<bool> saveRemoteHost(QString host);
    QCoro::Task<bool> saveRemotePort(qint64 port);
    QCoro::Task<bool> saveRemoteSsl(std::optional<SslSetting> ssl);

    // The values shown now: host, port and SSL texts ("Unknown" without a setting).
    QString shownHost() const;
    QString shownPort() const;
    QCheckBox* sslSwitch() const { return m_ssl; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    QCoro::Task<bool> saveChanged(std::function<RemoteAccessSetting(const RemoteAccessSetting&)> change);

    QPointer<QLabel> m_host;
    QPointer<QLabel> m_port;
    QPointer<QCheckBox> m_ssl;
};

// Registers the remote access pane of the settings page.
void registerRemoteAccessPage();
