/*
 * Shows one modal form for a new or an existing device and turns its input into a Device record.
 * openDeviceEditor fills a DeviceEditorForm from the repository, lays the fields out over it and
 * waits for the dialog. The form is the single state they share: field callbacks write into it,
 * field checks ask it, and on Save toDevice() builds the record from it. A choice of model or
 * connection type lays the fields out anew from the form, so nothing entered may live in a widget
 * alone. A successful Save also updates the run-wide defaults, from which the next new device
 * starts.
 */
#include "settings/DeviceEditor.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/model/AppConfig.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/model/Options.h"
#include "settings/ConnectionDialogs.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FocusOrder.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Validators.h"

#include <QPointer>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace {
// The order is Chinese, Vietnamese, English; all three are plain strings, so a swapped pair would
// compile unnoticed.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// Holds the run's defaults: empty until NewDeviceDefaults::current() fills it, and empty again
// after resetForTests().
std::optional<NewDeviceDefaults>& defaultsSlot() {
    static std::optional<NewDeviceDefaults> slot;
    return slot;
}

// Digits only; what is too long for a 64-bit number is kept and read as no number.
QString digitsOnly(const QString& oldText, const QString& newText) {
    // One foreign character refuses the whole change: "12" edited to "12a" stays "12". A minus
    // sign is refused too, so no negative number can be typed. Empty text passes, which lets the
    // field be cleared.
    for (QChar c : newText)
        if (c < u'0' || c > u'9') return oldText;
    return newText;
}

// No leading zero: an address never starts with 0 (0 is the bus's broadcast address).
QString noLeadingZero(const QString& oldText, const QString& newText) {
    // A lone "0" is refused as well, while "10" passes because only the first character is looked
    // at.
    return newText.startsWith(u'0') ? oldText : newText;
}

// The editor's fields over a form. Choosing a model or a connection type lays the fields out
// again (the parameter and connection fields depend on them).
class DeviceEditorContent : public QWidget {
public:
    // The form is shared with the Save callback of openDeviceEditor. The error switch must already
    // exist here, since build() attaches each field to it.
    DeviceEditorContent(std::shared_ptr<DeviceEditorForm> form, bool isEdit, ShowErrors* showErrors)
        : m_form(std::move(form)), m_isEdit(isEdit), m_showErrors(showErrors) {
        setObjectName(QStringLiteral("deviceEditor"));
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(4);
        build();
    }

private:
    // Runs build() from the event loop instead of at once: the callers are callbacks of fields
    // that build() removes, and a field must not be torn down while its own callback is running.
    // With this widget as the context object, Qt drops the call if the widget is destroyed first.
    void rebuildLater() {
        QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
    }

    // Removes the old fields and creates new ones from the form. It runs once from the constructor
    // and again after each choice of model or connection type; values survive because the
    // callbacks have already stored them in the form.
    void build() {
        // The keyboard stays on the field it was on (the model or the connection just chosen).
        m_focusKeeper.begin(this);
        while (QLayoutItem* item = m_column->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // Taking the item out of the layout leaves the widget a visible child of this one,
                // and deleteLater() acts only back in the event loop. Hiding it keeps the old
                // field from showing among the new ones until then.
                w->hide();
                w->deleteLater();
            }
            // takeAt() hands the layout item over to the caller; deleting it does not delete the
            // widget it held.
            delete item;
        }
        DeviceEditorForm& form = *m_form;
        const Tr3Text required = EditorForm::requiredMessage();

        AppTextField::Options name;
        name.label = t("顯示名稱", "Tên hiển thị", "Display name");
        name.required = true;
        name.initialText = form.name.value_or(QString());
        // The check ignores the text it is given and asks the form, so the field and the final
        // build() apply the same rule. This holds for the other checks below too.
        name.check = [this](const QString&) { return m_form->isNameValid(); };
        // The text callback needs the field it belongs to, which does not exist yet when the
        // callback is made. The shared pointer is therefore filled after construction; until then
        // it is null and the callback just stores the text. QPointer also turns null once the
        // field is deleted.
        auto nameField = std::make_shared<QPointer<AppTextField>>();
        auto* nameBox = new AppTextField(
            [this, nameField](const QString& text) {
                m_form->name = text;
                if (*nameField)
                    (*nameField)->setMessage(EditorForm::nameLengthMessageOf(text));
            },
            name, this);
        *nameField = nameBox;
        // Covers the name the field starts with; the callback does the same for later texts.
        nameBox->setMessage(EditorForm::nameLengthMessageOf(form.name));
        add(nameBox, "deviceName");

        add(new ImagePickerField(t("圖標", "Biểu tượng", "Icon"), ImageDataType::model, form.icon,
                                 [this](std::optional<QString> icon) { m_form->icon = std::move(icon); }, this),
            "deviceIcon");

        // An existing device's database ID is not offered for change: init() has loaded it into
        // the form, and build() returns it as it was.
        if (!m_isEdit) {
            AppTextField::Options id;
            id.label = t("數據庫ID", "ID cơ sở dữ liệu", "Database ID");
            id.required = true;
            id.keyboard = KeyboardKind::number;
            id.initialText = form.deviceId ? QString::number(*form.deviceId) : QString();
            id.formatters = {&digitsOnly};
            id.check = [this](const QString&) { return m_form->deviceId.has_value(); };
            id.message = required;
            add(new AppTextField(
                    [this](const QString& text) {
                        bool ok = false;
                        const qint64 value = text.toLongLong(&ok);
                        // Empty text and numbers beyond 64 bits both become no value, which the
                        // check reports. For example, 9223372036854775808 passes digitsOnly but is
                        // one too large for qint64.
                        m_form->deviceId = ok ? std::optional<qint64>(value) : std::nullopt;
                    },
                    id, this),
                "deviceDatabaseId");
        }

        AppTextField::Options address;
        address.label = t("地址", "Địa chỉ", "Address");
        address.required = true;
        address.keyboard = KeyboardKind::number;
        address.initialText = form.address ? QString::number(*form.address) : QString();
        address.formatters = {&noLeadingZero, IntRangeInputFormatter{kDeviceAddressMin, kDeviceAddressMax}};
        // Needed besides the formatters, because a stored address is copied into the form without
        // a range check: a device saved with 300 is loaded as 300 and fails here.
        address.check = [this](const QString&) { return m_form->isAddressValid(); };
        address.message = deviceAddressMessage();
        add(new AppTextField(
                [this](const QString& text) {
                    bool ok = false;
                    const qint64 value = text.toLongLong(&ok);
                    m_form->address = ok ? std::optional<qint64>(value) : std::nullopt;
                },
                address, this),
            "deviceAddress");

        using ModelField = SelectField<DeviceModel>;
        QList<ModelField::Option> models;
        if (configRepository.isSet()) models = optionsOf(configRepository->models.sortedModels(), &deviceModelOption);
        ModelField::Options modelOptions;
        modelOptions.required = true;
        modelOptions.message = required;
        modelOptions.check = [this](const std::optional<ModelField::Option>&) { return m_form->model.has_value(); };
        add(new ModelField(
                t("模型", "Loại thiết bị", "Model"), models,
                form.model ? std::optional<ModelField::Option>(deviceModelOption(*form.model)) : std::nullopt,
                [this](const std::optional<ModelField::Option>& chosen) {
                    m_form->model = chosen ? std::optional<DeviceModel>(chosen->value) : std::nullopt;
                    // The parameter names come from the model, so that field has to be made anew,
                    // or removed when no model is chosen.
                    rebuildLater();
                },
                modelOptions, this),
            "deviceModel");

        if (form.model) {
            QStringList names;
            for (const Register& r : form.model->listRegisters) names << r.param;
            // The callback keeps the id of the model this field was made for. If another model is
            // chosen before the queued rebuild has run, a late change still lands under the right
            // model.
            const QString modelId = form.model->id;
            // Choices are kept per model: switching from model A to B and back to A shows A's
            // earlier choice again.
            add(multiSelectField(
                    t("取消", "Hủy", "Cancel"), form.paramsByModel.value(modelId), true,
                    t("參數", "Tham số", "Parameter"), names,
                    [this, modelId](const QStringList& chosen) { m_form->paramsByModel[modelId] = chosen; },
                    [this](const QStringList&) { return m_form->paramsValid(); }, required,
                    t("完成", "Hoàn thành", "Done")),
                "deviceParams");
        }

        using SwapField = SelectField<BufferMode>;
        SwapField::Options swapOptions;
        swapOptions.allowEmpty = true;
        std::optional<SwapField::Option> swap;
        // Three states are kept apart: swap for true, normal for false, and an empty field when
        // nothing was set.
        if (form.isSwap) swap = bufferModeOption(*form.isSwap ? BufferMode::swap : BufferMode::normal);
        add(new SwapField(
                t("交換/正常", "Hoán đổi/Bình thường", "Swap/Normal"),
                optionsOf(enumValues<BufferMode>(), &bufferModeOption), swap,
                [this](const std::optional<SwapField::Option>& chosen) {
                    m_form->isSwap = chosen ? std::optional<bool>(chosen->value == BufferMode::swap) : std::nullopt;
                },
                swapOptions, this),
            "deviceSwap");

        using ConnectionField = SelectField<ConnectionType>;
        ConnectionField::Options connectionOptions;
        connectionOptions.required = true;
        connectionOptions.message = required;
        connectionOptions.check = [this](const std::optional<ConnectionField::Option>&) {
            return m_form->connectionType.has_value();
        };
        add(new ConnectionField(
                t("連接", "Kết nối", "Connection"), optionsOf(enumValues<ConnectionType>(), &connectionTypeOption),
                optionOf(form.connectionType, &connectionTypeOption),
                [this](const std::optional<ConnectionField::Option>& chosen) {
                    m_form->connectionType = chosen ? std::optional<ConnectionType>(chosen->value) : std::nullopt;
                    // Lays the fields out again so that the settings field below matches the new
                    // type.
                    rebuildLater();
                },
                connectionOptions, this),
            "deviceConnection");

        // An empty connection type equals neither value, so no settings field appears until a type
        // is chosen. The form keeps the TCP and the serial settings side by side, so switching the
        // type back and forth loses neither.
        if (form.connectionType == ConnectionType::tcp) {
            using TcpField = PickerFormField<SelectOption<TcpSettings>>;
            TcpField::Options tcpOptions;
            tcpOptions.required = true;
            tcpOptions.message = required;
            tcpOptions.check = [this](const auto&) { return m_form->isConnectionValid(); };
            // The picker lambda is a coroutine and captures nothing on purpose worth keeping:
            // captures live in the lambda object, not in the coroutine's frame, and may be gone
            // when it resumes after the dialog. Its parameters are taken by value, so they stay
            // usable.
            add(new TcpField(
                    QStringLiteral("TCP/IP"), optionOf(form.tcp, &tcpSettingsOption),
                    [](QWidget* context, std::optional<SelectOption<TcpSettings>> current)
                        -> QCoro::Task<std::optional<SelectOption<TcpSettings>>> {
                        std::optional<TcpSettings> current_ =
                            current ? std::optional<TcpSettings>(current->value) : std::nullopt;
                        const std::optional<TcpSettings> picked = co_await openTcpSettingsDialog(context, current_);
                        // A cancelled dialog is passed on as no choice, so the chosen-callback is
                        // not given an invented value.
                        if (!picked) co_return std::nullopt;
                        co_return tcpSettingsOption(*picked);
                    },
                    [this](const SelectOption<TcpSettings>& chosen) { m_form->tcp = chosen.value; }, tcpOptions, this),
                "deviceTcp");
        } else if (form.connectionType == ConnectionType::serial) {
            using SerialField = PickerFormField<SelectOption<SerialSettings>>;
            SerialField::Options serialOptions;
            serialOptions.required = true;
            serialOptions.message = required;
            serialOptions.check = [this](const auto&) { return m_form->isConnectionValid(); };
            const Tr3Text label = t("串口", "Cổng nối tiếp", "Serial port");
            add(new SerialField(
                    label, optionOf(form.serial, &serialSettingsOption),
                    [](QWidget* context, std::optional<SelectOption<SerialSettings>> current)
                        -> QCoro::Task<std::optional<SelectOption<SerialSettings>>> {
                        std::optional<SerialSettings> current_ =
                            current ? std::optional<SerialSettings>(current->value) : std::nullopt;
                        const LocalText title = t("串口", "Cổng nối tiếp", "Serial port");
                        // No scan is passed, so the dialog uses its default one, the main
                        // service's.
                        const std::optional<SerialSettings> picked =
                            co_await openSerialSettingsDialog(context, current_, title);
                        if (!picked) co_return std::nullopt;
                        co_return serialSettingsOption(*picked);
                    },
                    [this](const SelectOption<SerialSettings>& chosen) { m_form->serial = chosen.value; }, serialOptions,
                    this),
                "deviceSerial");
        }

        using IntField = SelectField<qint64>;
        // Shared by the timeout and the delay: both may stay empty, and neither is tested by
        // build().
        IntField::Options optional;
        optional.allowEmpty = true;
        add(new IntField(t("超時", "Hết giờ", "Timeout"), optionsOf(timeoutChoices(), &timeoutOption),
                         optionOf(form.timeout, &timeoutOption),
                         [this](const std::optional<IntField::Option>& chosen) {
                             m_form->timeout = chosen ? std::optional<qint64>(chosen->value) : std::nullopt;
                         },
                         optional, this),
            "deviceTimeout");
        add(new IntField(t("延遲掃描間隔", "Khoảng thời gian quét trễ", "Delay scan interval"),
                         optionsOf(delayScanIntervalChoices(), &delayScanIntervalOption),
                         optionOf(form.delayScanInterval, &delayScanIntervalOption),
                         [this](const std::optional<IntField::Option>& chosen) {
                             m_form->delayScanInterval = chosen ? std::optional<qint64>(chosen->value) : std::nullopt;
                         },
                         optional, this),
            "deviceDelay");

        IntField::Options interval;
        interval.required = true;
        interval.message = required;
        // Tests the number itself, not whether it is among the offered choices, so a stored
        // interval of 7 remains valid even if the configuration does not list 7.
        interval.check = [this](const std::optional<IntField::Option>&) { return m_form->isIntervalValid(); };
        add(new IntField(t("存儲間隔", "Khoảng thời gian lưu trữ", "Store interval"),
                         optionsOf(storeIntervalChoices(), &storeIntervalOption), optionOf(form.interval, &storeIntervalOption),
                         [this](const std::optional<IntField::Option>& chosen) {
                             // A stored value that is not offered stays until another is chosen.
                             if (chosen) m_form->interval = chosen->value;
                         },
                         interval, this),
            "deviceInterval");
        // Closes what begin() opened; it must come after the last add(), which registers the new
        // fields with the keeper.
        m_focusKeeper.end();
    }

    // Fields appear in the order of these calls. Each one has to pass through here, or it would
    // miss the shared error switch and the focus keeping.
    void add(FormField* field, const char* name) {
        field->setObjectName(QString::fromLatin1(name));
        field->attachShowErrors(m_showErrors);
        m_column->addWidget(field);
        m_focusKeeper.add(field);
    }

    // Written by the field callbacks and read by the Save callback of openDeviceEditor, which
    // holds the same object.
    std::shared_ptr<DeviceEditorForm> m_form;
    bool m_isEdit;
    // Not deleted here: openDeviceEditor makes it a Qt child of this widget right after
    // construction.
    ShowErrors* m_showErrors;
    QVBoxLayout* m_column;
    FieldFocusKeeper m_focusKeeper;
};
}  // namespace

// The repository is read at the first call only; later calls return the same instance and ignore
// the argument. An empty repository also fills the slot, with empty defaults, so devices stored
// afterwards count only through toDevice(). The reference points into the slot and must not be
// used across resetForTests().
NewDeviceDefaults& NewDeviceDefaults::current(const ConfigRepository& repository) {
    std::optional<NewDeviceDefaults>& slot = defaultsSlot();
    if (slot) return *slot;
    NewDeviceDefaults defaults;
    const QList<Device> devices = repository.devices.list();
    if (!devices.isEmpty()) {
        const Device& last = devices.last();
        // May find no model; new devices then start with the model field empty.
        defaults.model = findModelOfDevice(repository, last);
        defaults.interval = last.interval;
        defaults.isSwap = last.isSwap;
        defaults.connectionType = last.connectionType;
        defaults.tcp = last.tcp;
        defaults.serial = last.serial;
        defaults.timeout = last.timeout;
        defaults.delayScanInterval = last.delayScanInterval;
    }
    slot = std::move(defaults);
    return *slot;
}

// The next current() reads the repository again.
void NewDeviceDefaults::resetForTests() { defaultsSlot().reset(); }

std::optional<qint64> nextDeviceId(const ConfigRepository& repository) {
    // Starting at 0 makes negative ids count as 0. Gaps are not reused: ids 1 and 5 give 6.
    qint64 highest = 0;
    for (const Device& device : repository.devices.list()) highest = std::max(highest, device.deviceId);
    // Adding 1 to the largest value would overflow, which is undefined for signed numbers. The
    // form then starts without an ID and the user has to enter one.
    if (highest == std::numeric_limits<qint64>::max()) return std::nullopt;
    return highest + 1;
}

DeviceEditorForm DeviceEditorForm::init(const ConfigRepository& repository, const std::optional<Device>& device) {
    const NewDeviceDefaults& defaults = NewDeviceDefaults::current(repository);
    DeviceEditorForm form;
    // Also done for an existing device: if its model is changed in the editor, the parameters last
    // saved in this run for the new model are preset.
    form.paramsByModel = defaults.paramsByModel;
    // A new device leaves id, name, address and icon empty; they belong to one device and are not
    // preset from the last.
    if (!device) {
        form.deviceId = nextDeviceId(repository);
        form.model = defaults.model;
        form.isSwap = defaults.isSwap;
        form.interval = defaults.interval;
        form.connectionType = defaults.connectionType;
        form.tcp = defaults.tcp;
        form.serial = defaults.serial;
        form.timeout = defaults.timeout;
        form.delayScanInterval = defaults.delayScanInterval;
        return form;
    }
    form.id = device->id;
    form.icon = device->icon;
    form.deviceId = device->deviceId;
    form.name = device->name;
    form.address = device->address;
    form.isSwap = device->isSwap;
    form.interval = device->interval;
    form.connectionType = device->connectionType;
    form.tcp = device->tcp;
    form.serial = device->serial;
    form.timeout = device->timeout;
    form.delayScanInterval = device->delayScanInterval;
    form.model = findModelOfDevice(repository, *device);
    // Must follow the copy of the defaults above, so that the device's own parameters replace
    // those remembered for its model. When the model is not found they are not loaded, and
    // paramsValid() fails until a model is chosen.
    if (form.model) form.paramsByModel[form.model->id] = device->params;
    return form;
}

bool DeviceEditorForm::isNameValid() const { return EditorForm::isValidName(name); }

bool DeviceEditorForm::isAddressValid() const {
    // No address fails; 1 and 255 pass, 0 and 256 do not.
    return address && *address >= kDeviceAddressMin && *address <= kDeviceAddressMax;
}

// value() gives an empty list for a model without an entry and adds none to the hash.
QStringList DeviceEditorForm::chosenParams() const { return model ? paramsByModel.value(model->id) : QStringList{}; }

bool DeviceEditorForm::paramsValid() const {
    if (!model) return false;
    const QStringList chosen = chosenParams();
    // The filter keeps what the model knows, so equal sizes mean nothing was dropped. With
    // registers U and I, the choice U, I, X shrinks from 3 to 2 and fails.
    return !chosen.isEmpty() && filterParamsByModel(*model, chosen).size() == chosen.size();
}

bool DeviceEditorForm::isIntervalValid() const { return interval && *interval >= 1; }

bool DeviceEditorForm::isConnectionValid() const {
    // The settings must belong to the chosen type: TCP with only serial settings filled in fails.
    return (connectionType == ConnectionType::tcp && tcp) || (connectionType == ConnectionType::serial && serial);
}

std::optional<Device> DeviceEditorForm::build() const {
    // These checks also guard the code below, which dereferences the optionals without testing
    // them again.
    if (!isNameValid() || !deviceId || !isAddressValid() || !model || !paramsValid() || !isIntervalValid() ||
        !isConnectionValid())
        return std::nullopt;
    Device device;
    // A new device has no id yet and gets an empty one; an existing device keeps its own.
    device.id = id.value_or(QString());
    device.deviceId = *deviceId;
    device.name = *name;
    device.address = *address;
    device.modelId = model->id;
    device.connectionType = *connectionType;
    // Only the chosen type's settings enter the record, even if the form holds both.
    // isConnectionValid() has ruled out other types, so the else branch is serial.
    if (*connectionType == ConnectionType::tcp) device.tcp = tcp;
    else device.serial = serial;
    device.interval = *interval;
    device.params = chosenParams();
    device.isSwap = isSwap;
    device.icon = icon;
    device.timeout = timeout;
    device.delayScanInterval = delayScanInterval;
    return device;
}

// Leaves the form as it is but changes the run's defaults, and only after build() has succeeded,
// so a refused Save leaves no trace there. Saving an existing device updates them as well.
std::optional<Device> DeviceEditorForm::toDevice(const ConfigRepository& repository) const {
    std::optional<Device> device = build();
    if (!device) return std::nullopt;
    NewDeviceDefaults& defaults = NewDeviceDefaults::current(repository);
    defaults.model = model;
    defaults.isSwap = isSwap;
    defaults.connectionType = connectionType;
    // Both settings are remembered, not just the used one, so the next new device has them ready
    // if its connection type is switched.
    defaults.tcp = tcp;
    defaults.serial = serial;
    defaults.interval = interval;
    defaults.timeout = timeout;
    defaults.delayScanInterval = delayScanInterval;
    // Replaces the entry of the saved model alone; choices made in this form for other models are
    // not remembered.
    defaults.paramsByModel[model->id] = device->params;
    return device;
}


Tr3Text deviceAddressMessage() {
    // Spells out kDeviceAddressMin and kDeviceAddressMax; a change of either must be made in all
    // three texts too.
    return t("值介於1和255之間", "Giá trị nằm trong khoảng 1 - 255", "Value is between 1 - 255");
}

QList<qint64> storeIntervalChoices() { return configuredNumbers("storeInterval", &AppConfigHolder::storeInterval); }
QList<qint64> timeoutChoices() { return configuredNumbers("readTimeout", &AppConfigHolder::readTimeout); }
QList<qint64> delayScanIntervalChoices() {
    return configuredNumbers("delayScanInterval", &AppConfigHolder::delayScanInterval);
}

// The device is taken by value, so the coroutine keeps its own copy while the dialog is open.
// Without a repository it completes with none and shows nothing.
QCoro::Task<std::optional<Device>> openDeviceEditor(QWidget* context, LocalText title, std::optional<Device> device) {
    if (!configRepository.isSet()) co_return std::nullopt;
    auto form = std::make_shared<DeviceEditorForm>(DeviceEditorForm::init(*configRepository, device));
    auto* showErrors = new ShowErrors;
    auto* content = new DeviceEditorContent(form, device.has_value(), showErrors);
    // The content needs the switch in its constructor, so the switch is made first and given its
    // parent afterwards; from then on Qt deletes both together.
    showErrors->setParent(content);
    std::function<std::optional<Device>()> result = [form] {
        // Checks the repository again at Save, since it may have been unset while the dialog was
        // open. The captured shared pointer keeps the form alive as long as this callback exists.
        return configRepository.isSet() ? form->toDevice(*configRepository) : std::nullopt;
    };
    EditorDialog::Options options;
    options.title = title;
    std::optional<Device> saved =
        co_await runEditorDialog<Device>(context, content, std::move(options), std::move(result), showErrors);
    co_return saved;
}
