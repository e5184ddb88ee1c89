/*
 * Builds the dialog that edits one remote user: contact data, permitted devices and the pages
 * granted per feature type. The dialog owns a single working copy, m_form, and each tab's widget
 * gets a pointer into it, so edits land there at once and a tab built again starts from the
 * current values. The information and device tabs call back only when their validity flips, which
 * lets the dialog redraw its error markers. Saving turns the working copy into a RemoteUser for
 * the save callback; if that fails, nothing is sent and error display is switched on instead.
 */
#include "settings/RemoteUserDetailPage.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/model/ConfigRepository.h"
#include "settings/DevicesPage.h"
#include "shell/NodeTreeView.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Validators.h"

#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

namespace {
// The literals are UTF-8 bytes, so they must go through fromUtf8; fromLatin1 would garble the
// Chinese and Vietnamese texts.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

const QColor kMarkerRed(198, 40, 40);

// A cleared field is stored as no value, not as an empty string. Text made only of spaces is not
// empty and is kept.
std::optional<QString> textOrNone(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// One page-scope tab. The kind picks both the list in the form that the tab edits and the nodes it
// offers, so the two stay matched.
struct ScopeTab {
    const char* key;
    FeatureType kind;
    char32_t glyph;
    const char* zh;
    const char* vi;
    const char* en;
};

// The order here is the order of the tabs after information and device. A kind added here also
// needs a case in pagesOf, which otherwise hands the tree a null list.
const ScopeTab kScopeTabs[] = {
    {"dashboard", FeatureType::dashboard, Glyph::dashboard, "儀表板", "Bảng điều khiển", "Dashboard"},
    {"diagram", FeatureType::diagram, Glyph::diagram, "圖表", "Sơ đồ", "Diagram"},
    {"control", FeatureType::control, Glyph::control, "控制", "Điều khiển", "Control"},
    {"trend", FeatureType::trend, Glyph::trend, "趨勢", "Xu hướng", "Trend"},
    {"alarm", FeatureType::alarm, Glyph::alarm, "警報", "Báo động", "Alarm"},
    {"report", FeatureType::report, Glyph::report, "報告", "Báo cáo", "Report"},
};

// Lets the content widget be named inside the constructor's base initializer; the constructor body
// finds it again by that name.
QWidget* namedWidget(const QString& name) {
    auto* widget = new QWidget;
    widget->setObjectName(name);
    return widget;
}
}  // namespace

// ---- Form ----

RemoteUserDetailForm RemoteUserDetailForm::fromUser(const std::optional<RemoteUser>& user) {
    // Without a user the form stays at its defaults. The id is carried along though no field edits
    // it, so that saving an existing user keeps its identity.
    RemoteUserDetailForm form;
    if (!user) return form;
    form.info = RemoteUserInfo{user->id, user->name, user->email, user->company, user->phone, user->otherInfo};
    form.scopes = user->appConfig;
    return form;
}

// Points into this form's own scopes, so the result is valid only while the form lives and stays
// in place. A value outside the cases gives null.
QList<PageRef>* RemoteUserDetailForm::pagesOf(FeatureType kind) {
    switch (kind) {
    case FeatureType::dashboard: return &scopes.dashboards;
    case FeatureType::diagram: return &scopes.diagrams;
    case FeatureType::control: return &scopes.controls;
    case FeatureType::trend: return &scopes.trends;
    case FeatureType::alarm: return &scopes.alarms;
    case FeatureType::report: return &scopes.reports;
    }
    return nullptr;
}

// Gives none unless the contact data is valid and at least one device is chosen; empty page lists
// are accepted. A form begun without a user has no id and yields an empty one, while company,
// phone and other information stay optional.
std::optional<RemoteUser> RemoteUserDetailForm::toRemoteUser() const {
    if (!isRemoteUserInfoValid(info) || scopes.devices.isEmpty()) return std::nullopt;
    RemoteUser user;
    user.id = info.id.value_or(QString());
    user.name = info.name.value_or(QString());
    user.email = info.email.value_or(QString());
    user.company = info.company;
    user.phone = info.phone;
    user.otherInfo = info.otherInfo;
    user.appConfig = scopes;
    return user;
}

// The one rule shared by saving, the information tab's marker and the change detection in
// RemoteUserForm, so the three agree. Company and other information are not checked.
bool isRemoteUserInfoValid(const RemoteUserInfo& info) {
    return EditorForm::isValidName(info.name) && isValidEmailAddress(info.email) && isValidPhoneNumber(info.phone, false);
}

// ---- Information tab ----

RemoteUserForm::RemoteUserForm(RemoteUserInfo* info, ShowErrors* showErrors, std::function<void()> onValidityChanged,
                               QWidget* parent)
    : QWidget(parent), m_info(info), m_valid(isRemoteUserInfoValid(*info)), m_onValidityChanged(std::move(onValidityChanged)) {
    // The form edits *info in place and keeps the pointer, so the caller's data must outlive this
    // widget. m_valid starts from the data as given, so the first callback marks a real change.
    setObjectName(QStringLiteral("remoteUserForm"));
    auto* column = new QWidget;
    column->setFixedWidth(450);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(4);
    // The member pointer chooses which entry of the info a field reads its first text from and
    // writes its edits to. It is captured by value because the edit callback runs long after this
    // constructor has returned.
    auto add = [&](const char* name, AppTextField::Options options, std::optional<QString> RemoteUserInfo::* slot) {
        options.initialText = (m_info->*slot).value_or(QString());
        auto* field = new AppTextField(
            [this, slot](const QString& text) {
                // Stored before revalidating, since revalidate judges *m_info and not the typed
                // text.
                m_info->*slot = textOrNone(text);
                revalidate();
            },
            options, column);
        field->setObjectName(QString::fromLatin1(name));
        if (options.check) field->attachShowErrors(showErrors);
        layout->addWidget(field);
        return field;
    };
    AppTextField::Options name;
    name.label = tr3(QStringLiteral("名稱"), QStringLiteral("Tên"), QStringLiteral("Name"));
    name.required = true;
    name.check = [](const QString& typed) {
        EditorForm form;
        form.name = typed.trimmed();
        return form.isNameValid();
    };
    AppTextField* nameField = add("nameField", name, &RemoteUserInfo::name);
    // The length message names the bound the text misses.
    auto nameMessage = [nameField, this] {
        EditorForm form;
        form.name = m_info->name;
        nameField->setMessage(EditorForm::nameLengthMessageOf(m_info->name));
    };
    // Run once for the initial text, then on each change. It reads m_info->name, not the signal's
    // text, so it depends on the field's own callback having stored the new text first.
    nameMessage();
    connect(nameField->lineEdit(), &QLineEdit::textChanged, nameField, nameMessage);

    AppTextField::Options email;
    email.label = tr3(QStringLiteral("電子郵件"), QStringLiteral("Email"), QStringLiteral("Email"));
    email.required = true;
    email.keyboard = KeyboardKind::email;
    email.check = [](const QString& typed) { return isValidEmailAddress(typed.trimmed()); };
    email.message = EditorForm::invalidEmailMessage();
    add("emailField", email, &RemoteUserInfo::email);

    AppTextField::Options phone;
    phone.label = tr3(QStringLiteral("電話"), QStringLiteral("Điện thoại"), QStringLiteral("Phone"));
    phone.keyboard = KeyboardKind::phone;
    phone.formatters = {phoneInputFilter};
    auto* hint = new IconLabel(Glyph::info, 12, appThemeOf(this).palette().grey());
    hint->setObjectName(QStringLiteral("phoneHint"));
    setLocalToolTip(hint, t("請輸入包括國家代碼的電話號碼(例如，+1xxxxxxxxxx)",
                            "Vui lòng nhập số điện thoại của bạn bao gồm mã quốc gia (ví dụ: +1xxxxxxxxxx)",
                            "Please enter your phone number including the country code (e.g., +1xxxxxxxxxx)"));
    hint->setToolTipDuration(-1);
    phone.suffix = hint;
    phone.check = [](const QString& typed) { return isValidPhoneNumber(typed.trimmed(), false); };
    phone.message = EditorForm::invalidPhoneMessage();
    add("phoneField", phone, &RemoteUserInfo::phone);

    AppTextField::Options company;
    company.label = tr3(QStringLiteral("公司"), QStringLiteral("Công ty"), QStringLiteral("Company"));
    add("companyField", company, &RemoteUserInfo::company);
    AppTextField::Options other;
    other.label = tr3(QStringLiteral("其他信息"), QStringLiteral("Thông tin khác"), QStringLiteral("Other information"));
    add("otherInfoField", other, &RemoteUserInfo::otherInfo);
    layout->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ScrollPanel(column, QMargins(), Qt::Vertical, this));
}

AppTextField* RemoteUserForm::field(const QString& objectName) const { return findChild<AppTextField*>(objectName); }

// Reports only a flip between valid and invalid. If name and email are both wrong, correcting the
// name alone leaves the result false and nothing is called; correcting the email then calls back
// once.
void RemoteUserForm::revalidate() {
    const bool valid = isRemoteUserInfoValid(*m_info);
    if (valid == m_valid) return;
    m_valid = valid;
    if (m_onValidityChanged) m_onValidityChanged();
}

// ---- Device tab ----

DeviceAccessSelect::DeviceAccessSelect(QList<DeviceRef>* selection, const QList<Device>& devices,
                                       std::function<void()> onAnyChanged, QWidget* parent)
    : QTreeWidget(parent), m_selection(selection), m_any(!selection->isEmpty()), m_onAnyChanged(std::move(onAnyChanged)) {
    setObjectName(QStringLiteral("deviceAccessSelect"));
    setHeaderHidden(true);
    setColumnCount(2);
    setRootIsDecorated(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Taken from the selection before the rows are filled, so each row's box is a set lookup
    // instead of a search through the list.
    QSet<QString> allowed;
    for (const DeviceRef& ref : *m_selection) allowed.insert(ref.id);
    for (const Device& device : devices) {
        // The box in the first column, the device's summary row beside it.
        auto* item = new QTreeWidgetItem(this);
        item->setData(0, Qt::UserRole, device.id);
        // Without the selectable flag a row can be ticked but not highlighted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, allowed.contains(device.id) ? Qt::Checked : Qt::Unchecked);
        setItemWidget(item, 1, new DeviceSummaryRow(device));
    }
    // Connected only after filling, because setting data or check states also emits itemChanged.
    // With device B permitted and rows A, B, adding A would otherwise rewrite the selection as
    // empty and call back during construction.
    connect(this, &QTreeWidget::itemChanged, this, [this] { onSelectionChanged(); });
}

// Rebuilds the whole list from the ticked rows, so the refs follow row order and not the order of
// clicking. The callback fires only between none and some: ticking a first device calls it,
// ticking a second does not.
void DeviceAccessSelect::onSelectionChanged() {
    QList<DeviceRef> refs;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->checkState(0) == Qt::Checked) refs.append(DeviceRef{topLevelItem(i)->data(0, Qt::UserRole).toString()});
    *m_selection = refs;
    const bool any = !refs.isEmpty();
    if (any == m_any) return;
    m_any = any;
    if (m_onAnyChanged) m_onAnyChanged();
}

// ---- Dialog ----

RemoteUserDetailPage::RemoteUserDetailPage(QWidget* context, const LocalText& title, const std::optional<RemoteUser>& user,
                                           SaveCallback<RemoteUser> onSave, std::function<void()> onCancel)
    : EditorDialog(context, namedWidget(QStringLiteral("remoteUserContent")),
                   Options{.title = title, .sizeLimit = QSize(960, 700)}, [this] { save(); }, std::move(onCancel)),
      m_form(RemoteUserDetailForm::fromUser(user)), m_showErrors(new ShowErrors(this)), m_onSave(std::move(onSave)) {
    // The base class is built before m_form, m_showErrors and m_strip; the save lambda passed to
    // it may only run once they exist. The strip comes last because tabs() reads the other two.
    setObjectName(QStringLiteral("remoteUserDetailPage"));
    auto* content = findChild<QWidget*>(QStringLiteral("remoteUserContent"));
    content->setMinimumSize(900, 540);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    m_strip = new SettingsTabStrip(tabs(), appThemeOf(this).darkLabelStyle(), 0, 4, content);
    m_strip->setCompactTabs();  // all eight tabs fit the dialog in every language
    layout->addWidget(m_strip);
}

bool RemoteUserDetailPage::submitted() const { return m_showErrors->isOn(); }

bool RemoteUserDetailPage::showsMarker(const QString& key) const {
    // isVisibleTo asks whether the marker would show if the strip did, so the answer also holds
    // while the dialog itself is not on screen.
    for (QWidget* marker : m_strip->findChildren<QWidget*>(QStringLiteral("tabErrorMarker:") + key))
        if (marker->isVisibleTo(m_strip)) return true;
    return false;
}

// Describes the tabs from the present state, so it must be called again for markers to change. The
// page builders capture this and hand out pointers into m_form, so they must not run after the
// dialog is gone.
QList<SettingsTab> RemoteUserDetailPage::tabs() {
    const bool submitted = m_showErrors->isOn();
    auto marker = [](const QString& key, bool shown) -> std::function<QWidget*(QWidget*)> {
        // An empty function stands for a tab without a marker.
        if (!shown) return {};
        return [key](QWidget* parent) -> QWidget* {
            auto* icon = new IconLabel(Glyph::error, 16, kMarkerRed, parent);
            icon->setObjectName(QStringLiteral("tabErrorMarker:") + key);
            return icon;
        };
    };
    QList<SettingsTab> entries;
    entries << SettingsTab{QStringLiteral("information"), t("信息", "Thông tin", "Information"), Glyph::contactInfo,
                           marker(QStringLiteral("information"), submitted && !isRemoteUserInfoValid(m_form.info)),
                           [this](QWidget* parent) -> QWidget* {
                               return new RemoteUserForm(&m_form.info, m_showErrors, [this] { refreshErrorMarkers(); }, parent);
                           }};
    entries << SettingsTab{QStringLiteral("device"), t("設備", "Thiết bị", "Device"), Glyph::device,
                           marker(QStringLiteral("device"), submitted && m_form.scopes.devices.isEmpty()),
                           [this](QWidget* parent) -> QWidget* {
                               // Read when the tab's widget is built, not when the dialog opens;
                               // without a repository the list is empty.
                               const QList<Device> devices =
                                   configRepository.isSet() ? configRepository->devicesWithParams() : QList<Device>();
                               return new DeviceAccessSelect(&m_form.scopes.devices, devices, [this] { refreshErrorMarkers(); }, parent);
                           }};
    for (const ScopeTab& tab : kScopeTabs) {
        // Scope tabs get no marker, since an empty page list does not stop a save.
        entries << SettingsTab{QString::fromLatin1(tab.key), t(tab.zh, tab.vi, tab.en), tab.glyph, {},
                               [this, kind = tab.kind](QWidget* parent) -> QWidget* {
                                   const QList<PageNodePtr> nodes =
                                       configRepository.isSet() ? configRepository->nodesOf(kind) : QList<PageNodePtr>();
                                   auto* tree = new NodeTreeView(m_form.pagesOf(kind), nodes, parent);
                                   tree->setObjectName(QStringLiteral("scopeTree"));
                                   return tree;
                               }};
    }
    return entries;
}

// Before the first refused save there is no marker to update, so the strip is left alone.
// Afterwards, for example, ticking the first device removes the device marker and unticking the
// last brings it back.
void RemoteUserDetailPage::refreshErrorMarkers() {
    if (!m_showErrors->isOn()) return;
    m_strip->setEntries(tabs());
}

void RemoteUserDetailPage::save() {
    std::optional<RemoteUser> user = m_form.toRemoteUser();
    if (!user) {
        // Must precede setEntries: tabs() adds markers only when errors are already on.
        m_showErrors->turnOn();
        m_strip->setEntries(tabs());
        return;
    }
    // Everything goes in as parameters because they are copied into the coroutine frame, while
    // captures would die with the temporary lambda at the first suspension. The QPointer turns
    // null if the dialog is deleted meanwhile. m_onSave is copied, not moved, so that a later save
    // from the same dialog still has it.
    [](QPointer<ContentDialog> dialog, SaveCallback<RemoteUser> onSave, RemoteUser built) -> QCoro::Task<> {
        co_await submitEditDialog<RemoteUser>(dialog, std::move(onSave), std::move(built));
    }(QPointer<ContentDialog>(this), m_onSave, std::move(*user));
}

void openRemoteUserDetailPage(QWidget* context, SaveCallback<RemoteUser> onSave, const LocalText& title,
                              const std::optional<RemoteUser>& user) {
    AppDialogBuilder<bool> builder = [onSave, title, user](QWidget* where, AppDialogCloser<bool> closer) -> ContentDialog* {
        // Cancel ends the dialog through the closer, which is captured by value because this
        // builder has returned by then.
        return new RemoteUserDetailPage(where, title, user, onSave, [closer] { closer.dismiss(); });
    };
    // The task is not awaited, so the caller goes on while the dialog is open. The guarded pointer
    // covers a context that no longer exists, in which case no dialog is opened.
    [](QPointer<QWidget> where, AppDialogBuilder<bool> make) -> QCoro::Task<> {
        if (!where) co_return;
        co_await showAppDialog<bool>(where, std::move(make));
    }(QPointer<QWidget>(context), std::move(builder));
}
