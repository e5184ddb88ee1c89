#pragma once
// The dialog in which an administrator creates or edits a remote user: the user's information
// and the devices and pages of each kind the user may see, one tab each. The dialog builds the
// RemoteUser and hands it to a save callback (the remote users page sends it); it saves while it
// stays open and closes itself when the callback answers that the user was saved.

#include "core/model/DeviceRecords.h"
#include "core/model/Enums.h"
#include "core/model/RemoteRecords.h"
#include "settings/RemoteAccessPage.h"
#include "settings/SettingsTabStrip.h"
#include "shell/ui/Dialogs.h"

#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <optional>

class AppTextField;
class SettingsTabStrip;
class ShowErrors;

struct RemoteUserInfo {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> company;
    std::optional<QString> phone;
    std::optional<QString> otherInfo;
};

// The edited user. The scopes are the dialog's own copy; the tabs replace their lists.
struct RemoteUserDetailForm {
    RemoteUserInfo info;
    RemoteUserScopes scopes;

    static RemoteUserDetailForm fromUser(const std::optional<RemoteUser>& user);
    QList<PageRef>* pagesOf(FeatureType kind);
    // With valid information and at least one device: the user {id or "", the information,
    // no codes, the seven lists}; else none.
    std::optional<RemoteUser> toRemoteUser() const;
};

// Name of 2 to 20 characters, a valid e-mail address, and an empty phone or a valid
// international one.
bool isRemoteUserInfoValid(const RemoteUserInfo& info);

// The Information tab: name, e-mail, phone, company and other information. The checks show
// their messages while showErrors is on. Every change is stored in the information, then
// onValidityChanged runs when the information's validity changed.
class RemoteUserForm : public QWidget {
    Q_OBJECT
public:
    RemoteUserForm(RemoteUserInfo* info, ShowErrors* showErrors, std::function<void()> onValidityChanged,
                   QWidget* parent = nullptr);
    AppTextField* field(const QString& objectName) const;

private:
    void revalidate();

    RemoteUserInfo* m_info;
    bool m_valid;
    std::function<void()> m_onValidityChanged;
};

// The Device tab: one checkable entry per device (its id the value), the checked ones written
// to the selection on every change; onAnyChanged runs when "at least one device" changed.
class DeviceAccessSelect : public QTreeWidget {
    Q_OBJECT
public:
    DeviceAccessSelect(QList<DeviceRef>* selection, const QList<Device>& devices, std::function<void()> onAnyChanged,
                       QWidget* parent = nullptr);

private:
    void onSelectionChanged();

    QList<DeviceRef>* m_selection;
    bool m_any;
    std::function<void()> m_onAnyChanged;
};

class RemoteUserDetailPage : public EditorDialog {
    Q_OBJECT
public:
    RemoteUserDetailPage(QWidget* context, const LocalText& title, const std::optional<RemoteUser>& user,
                         SaveCallback<RemoteUser> onSave, std::function<void()> onCancel);

    SettingsTabStrip* strip() const { return m_strip; }
    const RemoteUserDetailForm& form() const { return m_form; }
    bool submitted() const;
    // Whether the tab of that key ("information", "device", ...) shows its error marker.
    bool showsMarker(const QString& key) const;

private:
    void save();
    void refreshErrorMarkers();
    QList<SettingsTab> tabs();

    RemoteUserDetailForm m_form;
    ShowErrors* m_showErrors;
    SettingsTabStrip* m_strip;
    SaveCallback<RemoteUser> m_onSave;
};

// Opens the dialog (modal, not closed by a tap outside) and returns at once.
void openRemoteUserDetailPage(QWidget* context, SaveCallback<RemoteUser> onSave, const LocalText& title,
                              const std::optional<RemoteUser>& user);
