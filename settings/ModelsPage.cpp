/*
 * Shows the configured device models as cards and lets the user add, change and delete them
 * through a dialog. ModelsPage draws its cards from the global configRepository and refills the
 * grid when the followed model list changes. A button on a card goes to RecordChangeFlows, which
 * modelFlows wires to the editor, the stored record, the repository changes and the check for
 * devices in use. The editor works on one ModelEditorForm shared by its widgets and the function
 * that Save calls, so a field writes its value there at once and toModel decides whether the
 * result is complete. Work continuing after a dialog holds the widget through a QPointer, because
 * it may be gone by then.
 */
#include "settings/ModelsPage.h"

#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/model/AppConfig.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/model/Options.h"
#include "settings/CardGrid.h"
#include "settings/DeviceEditor.h"
#include "settings/RegisterEditor.h"
#include "settings/SettingsChanges.h"
#include "settings/SettingsSections.h"
#include "settings/TextLabels.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FormFieldFrame.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"
#include "shell/ui/Validators.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {
// The height given to the grid for its cards. A card puts its body in a ScrollPanel, so longer
// content scrolls there while the footer with the buttons stays in view.
constexpr int kCardHeight = 320;
// The number of parameters a collapsed card lists. Exactly 5 are shown in full without a link;
// with 6 the card lists the first 5 and offers the link.
constexpr int kCollapsedParams = 5;

// The order is Chinese, Vietnamese, English. All three are plain char pointers, so the compiler
// does not notice swapped arguments.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// Without a parent the label gets one when it is added to a layout that belongs to a widget, which
// is how ModelCard::build uses it.
QLabel* textLabel(LocalText text, const AppTextStyle& style, QWidget* parent = nullptr) {
    return plainTextLabel(std::move(text), style, parent, LabelWrap::words);
}

// Tests whether a value is present, not whether it is non-zero: a stored 0 shows as "0" and only a
// missing value as "Not set".
LocalText numberOrNotSet(const std::optional<qint64>& value) {
    return value ? LocalText(QString::number(*value)) : LocalText(t("未設置", "Chưa đặt", "Not set"));
}

// The model editor's fields and its register list over a form.
class ModelEditorContent : public QWidget {
public:
    // Builds the fields from the form's present values and then the register list. The fields are
    // built once and write to the form; only the register rows are rebuilt later. Both arguments
    // must be non-null, since they are dereferenced here without a check.
    ModelEditorContent(std::shared_ptr<ModelEditorForm> form, ShowErrors* showErrors)
        : m_form(std::move(form)), m_showErrors(showErrors) {
        setObjectName(QStringLiteral("modelEditor"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        const Tr3Text required = EditorForm::requiredMessage();
        ModelEditorForm& f = *m_form;

        // Makes a required text field for one QString member of the form, used for the name and
        // the vendor. The callbacks capture the shared form and the member pointer by value,
        // because this lambda and its local references end with the constructor while the field
        // lives on.
        auto lengthField = [&](const Tr3Text& label, QString ModelEditorForm::*member, const char* name) {
            AppTextField::Options options;
            options.label = label;
            options.required = true;
            options.initialText = f.*member;
            // Ignores the text passed in and tests the form's member with the same rule that
            // toModel applies, so the field and Save cannot disagree about what is valid.
            options.check = [form = m_form, member](const QString&) { return EditorForm::isValidName((*form).*member); };
            // The field's change callback has to reach the field itself, which does not exist yet
            // when the callback is made. The holder starts out null and is filled after
            // construction, so a call before that updates the form and skips the message.
            auto holder = std::make_shared<QPointer<AppTextField>>();
            auto* field = new AppTextField(
                [form = m_form, member, holder](const QString& text) {
                    (*form).*member = text;
                    if (*holder)
                        (*holder)->setMessage(EditorForm::nameLengthMessageOf(text));
                },
                options, this);
            *holder = field;
            // The change callback sets the message only when the text changes, so the initial text
            // needs its message set here once.
            field->setMessage(EditorForm::nameLengthMessageOf(f.*member));
            add(column, field, name);
        };
        lengthField(t("名稱", "Tên", "Name"), &ModelEditorForm::name, "modelName");

        using TypeField = SelectField<ModelType>;
        TypeField::Options typeOptions;
        typeOptions.required = true;
        typeOptions.message = required;
        // The form holds no type until one is chosen, and toModel refuses the form in that state,
        // so this check asks the form and not the value it is handed.
        typeOptions.check = [form = m_form](const auto&) { return form->type.has_value(); };
        add(column,
            new TypeField(t("類型", "Loại", "Type"), optionsOf(enumValues<ModelType>(), &modelTypeOption),
                          optionOf(f.type, &modelTypeOption),
                          [form = m_form](const std::optional<TypeField::Option>& v) {
                              form->type = v ? std::optional<ModelType>(v->value) : std::nullopt;
                          },
                          typeOptions, this),
            "modelType");

        add(column,
            new ImagePickerField(t("圖標", "Biểu tượng", "Icon"), ImageDataType::model, f.icon,
                                 [form = m_form](std::optional<QString> icon) { form->icon = std::move(icon); }, this),
            "modelIcon");
        lengthField(t("供應商", "Hãng sản xuất", "Vendor"), &ModelEditorForm::vendor, "modelVendor");

        using SwapField = SelectField<BufferMode>;
        SwapField::Options swapOptions;
        swapOptions.allowEmpty = true;
        std::optional<SwapField::Option> swap;
        // isSwap has three states: true selects BufferMode::swap, false selects
        // BufferMode::normal, and a missing value leaves the field empty. Testing *f.isSwap alone
        // would read an absent value.
        if (f.isSwap) swap = bufferModeOption(*f.isSwap ? BufferMode::swap : BufferMode::normal);
        add(column,
            new SwapField(t("交換/正常", "Hoán đổi/Bình thường", "Swap/Normal"),
                          optionsOf(enumValues<BufferMode>(), &bufferModeOption), swap,
                          [form = m_form](const std::optional<SwapField::Option>& v) {
                              // The reverse of the mapping above: clearing the field stores "no
                              // value" in the form, which differs from choosing normal, stored as
                              // false.
                              form->isSwap = v ? std::optional<bool>(v->value == BufferMode::swap) : std::nullopt;
                          },
                          swapOptions, this),
            "modelSwap");

        using IntField = SelectField<qint64>;
        // Shared by the timeout and the delay scan interval. Neither is required, so both may be
        // cleared, and toModel passes the missing value on without objecting.
        IntField::Options optional;
        optional.allowEmpty = true;
        add(column,
            new IntField(t("超時", "Hết giờ", "Timeout"), optionsOf(timeoutChoices(), &timeoutOption),
                         f.timeout ? std::optional<IntField::Option>(timeoutOption(*f.timeout)) : std::nullopt,
                         [form = m_form](const std::optional<IntField::Option>& v) {
                             form->timeout = v ? std::optional<qint64>(v->value) : std::nullopt;
                         },
                         optional, this),
            "modelTimeout");
        add(column,
            new IntField(t("延遲掃描間隔", "Khoảng thời gian quét trễ", "Delay scan interval"),
                         optionsOf(delayScanIntervalChoices(), &delayScanIntervalOption),
                         f.delayScanInterval ? std::optional<IntField::Option>(delayScanIntervalOption(*f.delayScanInterval))
                                             : std::nullopt,
                         [form = m_form](const std::optional<IntField::Option>& v) {
                             form->delayScanInterval = v ? std::optional<qint64>(v->value) : std::nullopt;
                         },
                         optional, this),
            "modelDelay");

        column->addSpacing(20);
        const AppTheme& theme = appThemeOf(this);
        auto* heading = textLabel(QString(), theme.darkSubtitleStyle(), this);
        setLocalText(heading, requiredHeading(t("寄存器", "Đăng ký", "Registers")));
        column->addWidget(heading);
        m_registersMessage = textLabel(QString(), theme.dangerBodyStyle(), this);
        m_registersMessage->setObjectName(QStringLiteral("registersMessage"));
        setLocalText(m_registersMessage, required);
        column->addWidget(m_registersMessage);
        m_rows = new QWidget(this);
        m_rows->setObjectName(QStringLiteral("registerRows"));
        column->addWidget(m_rows);
        column->addSpacing(10);
        auto* addButton = new IconButton(Glyph::add, 20, theme.palette().accent(), [this] { addRegister(); }, this);
        addButton->setObjectName(QStringLiteral("addRegister"));
        auto* addRow = new QHBoxLayout;
        addRow->addWidget(addButton);
        addRow->addStretch(1);
        column->addLayout(addRow);
        // The register message is a plain label and not a FormField, so add() does not connect it
        // to the error switch. Without this connection it would not appear when errors are turned
        // on.
        QObject::connect(m_showErrors, &ShowErrors::changed, this, [this] { refreshRegisters(); });
        refreshRegisters();
    }

private:
    // Common path for the form fields: gives the field its object name and ties it to the one
    // ShowErrors that the whole editor shares. A field added to the column directly would miss
    // that switch.
    void add(QVBoxLayout* column, FormField* field, const char* name) {
        field->setObjectName(QString::fromLatin1(name));
        field->attachShowErrors(m_showErrors);
        column->addWidget(field);
    }

    // Rebuilds every row from the form's list, so it has to run after each change to the
    // registers. The message above the rows depends on the list too and is updated in the same
    // pass.
    void refreshRegisters() {
        // Stays hidden until errors are turned on, so a new model does not open with a complaint.
        // Afterwards it shows for an empty list and also when any register has an invalid address.
        m_registersMessage->setVisible(m_showErrors->isOn() && !m_form->registersValid());
        QVBoxLayout* rows = renewColumn(m_rows, 4);
        const AppTheme& theme = appThemeOf(this);
        for (const Register& reg : m_form->registers) {
            auto* row = new QFrame;
            row->setObjectName(QStringLiteral("registerRow"));
            row->setStyleSheet(QStringLiteral("#registerRow { border: 1px solid rgb(224,224,224); border-radius: 4px; }"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(8, 2, 2, 2);
            // Captures the register by value. A reference into the form's list would dangle once
            // the list is changed, and the row can outlive that change until the next refresh.
            auto* pick = new FlatButton(textLabel(registerRowText(reg), theme.darkBodyStyle()), [this, reg] { pickRegister(reg); });
            pick->setObjectName(QStringLiteral("registerPick"));
            line->addWidget(pick, 1);
            auto* remove = new IconButton(Glyph::remove, 18, theme.palette().danger(), [this, param = reg.param] {
                m_form->removeRegister(param);
                // The refresh replaces the rows, including the button whose click is being handled
                // right now. Queuing it lets the click handler return first; the register itself
                // has already left the form.
                QMetaObject::invokeMethod(this, [this] { refreshRegisters(); }, Qt::QueuedConnection);
            });
            remove->setObjectName(QStringLiteral("registerRemove"));
            line->addWidget(remove);
            rows->addWidget(row);
        }
    }

    // Read again each time a register editor is opened, so the suggestions follow the
    // configuration at that moment.
    QStringList symbols() const { return configuredList("symbol", &AppConfigHolder::symbol); }
    QStringList units() const { return configuredList("unit", &AppConfigHolder::unit); }

    void addRegister() {
        const QStringList inUse = m_form->namesInUse();
        const QStringList params = m_form->paramSuggestions(symbols());
        const QStringList unitList = units();
        // The coroutine takes everything as parameters and captures nothing. Parameters are copied
        // into the coroutine frame, while captures would belong to this temporary lambda, which is
        // gone at the end of the statement, long before the dialog closes.
        [](QPointer<ModelEditorContent> self, QStringList inUse, QStringList params, QStringList unitList) -> QCoro::Task<> {
            const LocalText title = t("添加寄存器", "Thêm đăng ký", "Add Register");
            const std::optional<Register> added = co_await openRegisterEditor(self, inUse, params, unitList, title);
            // Ends without a change when the editor widget was destroyed during the dialog or when
            // the dialog gave no register.
            if (!self || !added) co_return;
            self->m_form->registers << *added;
            self->refreshRegisters();
        }(QPointer<ModelEditorContent>(this), inUse, params, unitList);
    }

    // Opens the register editor on an existing register. Its own name must not count as taken, and
    // its current name and unit are placed first in the choices. With symbols Ua, Ub, Ic and
    // registers Ua, Ub, picking Ua gives the names in use as Ub and the suggestions as Ua, Ic.
    void pickRegister(const Register& reg) {
        QStringList inUse = m_form->namesInUse();
        inUse.removeOne(reg.param);
        QStringList params = m_form->paramSuggestions(symbols());
        // paramSuggestions has dropped this register's name along with the others in use, so it is
        // put back here.
        params.prepend(reg.param);
        QStringList unitList = units();
        if (reg.unit) {
            // Moves the unit to the front without listing it twice: A, V, W with unit V becomes V,
            // A, W. A unit that is not configured is not found by removeOne and is simply added in
            // front.
            unitList.removeOne(*reg.unit);
            unitList.prepend(*reg.unit);
        }
        [](QPointer<ModelEditorContent> self, QStringList inUse, QStringList params, QStringList unitList,
           Register reg) -> QCoro::Task<> {
            const LocalText title = t("更新寄存器", "Cập nhật thanh ghi", "Update Register");
            const std::optional<Register> changed = co_await openRegisterEditor(self, inUse, params, unitList, title, reg);
            if (!self || !changed) co_return;
            // Looks the register up by the name it had when the dialog opened, because the changed
            // register may carry a new one.
            self->m_form->replaceRegister(reg.param, *changed);
            self->refreshRegisters();
        }(QPointer<ModelEditorContent>(this), inUse, params, unitList, reg);
    }

    // Shared with the result function in openModelEditor and with the field callbacks, so what is
    // typed here is what Save reads.
    std::shared_ptr<ModelEditorForm> m_form;
    // A plain pointer: openModelEditor makes the object a child of this widget right after
    // construction, so the two go together.
    ShowErrors* m_showErrors;
    QLabel* m_registersMessage = nullptr;
    // Holds only the register rows, so refreshRegisters can renew them without touching the fields
    // around them.
    QWidget* m_rows = nullptr;
};
}  // namespace

// ---- Operations ----

QCoro::Task<DeviceModel> addModel(DeviceModel model) {
    return loggedChange(configRepository->addModel(std::move(model)), QStringLiteral("AddModelError: "));
}

QCoro::Task<DeviceModel> updateModel(DeviceModel model, std::optional<DeviceModel> expected) {
    return loggedChange(configRepository->updateModel(std::move(model), std::move(expected)),
                        QStringLiteral("UpdateModelError: "));
}

QCoro::Task<void> deleteModel(QString id) { co_await configRepository->deleteModel(std::move(id)); }

// Only the English text changes with the number: 1 gives "1 device", any other count such as 3
// gives "3 devices".
Tr3Text modelInUseMessage(int devices) {
    const QString n = QString::number(devices);
    return tr3(QStringLiteral("此模型正被") + n + QStringLiteral("個設備使用，無法刪除。"),
               QStringLiteral("Loại thiết bị này đang được ") + n + QStringLiteral(" thiết bị sử dụng, không thể xóa."),
               QStringLiteral("This model is used by ") + n +
                   (devices == 1 ? QStringLiteral(" device") : QStringLiteral(" devices")) +
                   QStringLiteral(" and cannot be deleted."));
}

// ---- Form ----

ModelEditorForm ModelEditorForm::init(const std::optional<DeviceModel>& model) {
    // Without a model the form keeps its defaults: empty id, name and vendor, no type and no
    // registers. Such a form fails toModel until those apart from the id are filled in.
    ModelEditorForm form;
    if (!model) return form;
    form.id = model->id;
    form.protocol = model->protocol;
    form.icon = model->icon;
    form.name = model->name;
    form.vendor = model->vendor;
    form.type = model->type;
    form.isSwap = model->isSwap;
    form.timeout = model->timeout;
    form.delayScanInterval = model->delayScanInterval;
    form.registers = model->listRegisters;
    return form;
}

bool ModelEditorForm::isNameValid() const { return EditorForm::isValidName(name); }

bool ModelEditorForm::isVendorValid() const { return EditorForm::isValidName(vendor); }

// An empty list fails, and one register with an invalid address fails the whole list.
bool ModelEditorForm::registersValid() const {
    if (registers.isEmpty()) return false;
    for (const Register& reg : registers)
        if (!reg.isAddressValid()) return false;
    return true;
}

// Repeats every required check instead of relying on the fields, and returns nothing if one fails.
// The optional values (swap, timeout, delay, icon) are passed on as they are, set or not.
std::optional<DeviceModel> ModelEditorForm::toModel() const {
    if (!isNameValid() || !type || !isVendorValid() || !registersValid()) return std::nullopt;
    DeviceModel model;
    model.id = id;
    // What the editor produces is always a user model, whatever the model it was opened with said.
    model.isDefault = false;
    // The editor has no field for the protocol, so a loaded model keeps the one it came with and
    // only a form without one falls back.
    model.protocol = protocol.value_or(ProtocolType::modbusRTU);
    model.name = name;
    model.vendor = vendor;
    model.type = *type;
    model.isSwap = isSwap;
    model.listRegisters = registers;
    model.timeout = timeout;
    model.delayScanInterval = delayScanInterval;
    model.icon = icon;
    return model;
}

QStringList ModelEditorForm::paramSuggestions(const QStringList& symbols) const {
    QStringList out = symbols;
    // removeOne takes out a single match: symbols Ua, Ua, Ub with one register Ua leave Ua, Ub. A
    // parameter that is not among the symbols changes nothing.
    for (const Register& reg : registers) out.removeOne(reg.param);
    return out;
}

QStringList ModelEditorForm::namesInUse() const {
    QStringList out;
    for (const Register& reg : registers) out << reg.param;
    return out;
}

// Keeps the register's position in the list and leaves the list unchanged when no register has the
// parameter. Later registers with the same parameter are not touched, unlike in removeRegister.
void ModelEditorForm::replaceRegister(const QString& param, const Register& reg) {
    for (Register& r : registers) {
        if (r.param == param) {
            r = reg;
            return;
        }
    }
}

void ModelEditorForm::removeRegister(const QString& param) {
    registers.removeIf([&param](const Register& r) { return r.param == param; });
}

QString registerRowText(const Register& reg) {
    return reg.unit ? reg.param + QStringLiteral(" (") + *reg.unit + u')' : reg.param;
}

// Runs the editor dialog over one form. The content widget and the result function each hold a
// share of the form, so it lives as long as either needs it.
QCoro::Task<std::optional<DeviceModel>> openModelEditor(QWidget* context, LocalText title, std::optional<DeviceModel> model) {
    auto form = std::make_shared<ModelEditorForm>(ModelEditorForm::init(model));
    auto* showErrors = new ShowErrors;
    auto* content = new ModelEditorContent(form, showErrors);
    // The content needs the switch in its constructor, so the switch is made first without a
    // parent and handed to the content here.
    showErrors->setParent(content);
    std::function<std::optional<DeviceModel>()> result = [form] { return form->toModel(); };
    EditorDialog::Options options;
    options.title = title;
    options.sizeLimit = QSize(540, ContentDialog::kDefaultMaxSize.height());
    std::optional<DeviceModel> saved =
        co_await runEditorDialog<DeviceModel>(context, content, std::move(options), std::move(result), showErrors);
    co_return saved;
}

// ---- ModelCard ----

ModelCard::ModelCard(DeviceModel model, std::function<void(const DeviceModel&)> onEdit,
                     std::function<void(const DeviceModel&)> onDelete, QWidget* parent)
    : QFrame(parent), m_model(std::move(model)), m_onEdit(std::move(onEdit)), m_onDelete(std::move(onDelete)) {
    setObjectName(QStringLiteral("modelCard"));
    setStyleSheet(QStringLiteral("#modelCard { background: white; border: 1px solid rgb(224,224,224); border-radius: 4px; }"));
    build();
    // The whole card is built again in the new language. m_showAll is a member and not part of the
    // build, so an expanded card stays expanded.
    whenLanguageChanges(this, [this] { build(); });
}

QStringList ModelCard::rowTexts() const {
    QStringList out;
    for (const QLabel* label : m_rows) out << label->text();
    return out;
}

// Builds the card's contents from m_model and m_showAll. It runs again on a language change and on
// the link, so the widget pointers kept from the previous build have to be cleared or set anew
// each time.
void ModelCard::build() {
    QVBoxLayout* outer = renewColumn(this, 0);
    outer->setContentsMargins(12, 12, 12, 12);
    m_rows.clear();
    const AppTheme& theme = appThemeOf(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    outer->addWidget(new ScrollPanel(body), 1);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    // A model may yield no picture; the header then starts with the name.
    if (QLabel* picture = modelPictureLabel(m_model.icon, 64)) header->addWidget(picture, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    QLabel* name = textLabel(m_model.name, theme.darkTitleStyle());
    name->setObjectName(QStringLiteral("modelCardName"));
    lines->addWidget(name);
    // Row 0 is the type and sits beside the picture under the name. The loop further down
    // therefore starts at 1 and adds the remaining rows below the header; starting at 0 would move
    // this label out of the header.
    m_rows << textLabel(labelledText(t("類型", "Loại", "Type"),
                                     LocalText([type = m_model.type](const KVLocalizations& language) {
                                         return modelTypeLabel(type, language);
                                     })),
                        theme.darkLabelStyle());
    lines->addWidget(m_rows.last());
    header->addLayout(lines, 1);
    column->addLayout(header);

    m_rows << textLabel(labelledText(t("供應商", "Hãng sản xuất", "Vendor"), m_model.vendor), theme.darkLabelStyle());
    m_rows << textLabel(labelledText(t("超時", "Hết giờ", "Timeout"), numberOrNotSet(m_model.timeout)),
                        theme.darkLabelStyle());
    m_rows << textLabel(labelledText(t("延遲掃描間隔", "Khoảng thời gian quét trễ", "Delay scan interval"),
                                     numberOrNotSet(m_model.delayScanInterval)),
                        theme.darkLabelStyle());
    QStringList params;
    for (const Register& reg : m_model.listRegisters) params << reg.param;
    // Decided on the full list before it is cut, because the link must remain when all parameters
    // are shown, or the card could not be collapsed again.
    const bool many = params.size() > kCollapsedParams;
    if (many && !m_showAll) params = params.mid(0, kCollapsedParams);
    m_rows << textLabel(labelledText(t("參數", "Tham số", "Parameter"), params.join(QStringLiteral(", "))),
                        theme.darkLabelStyle());
    m_rows.last()->setObjectName(QStringLiteral("modelCardParams"));
    for (int i = 1; i < m_rows.size(); ++i) column->addWidget(m_rows[i]);
    // Without this the pointer would still refer to the link of the previous build when no link is
    // made.
    m_viewAll = nullptr;
    if (many) {
        m_viewAll = ::viewAllLink(m_showAll, [this] {
            m_showAll = !m_showAll;
            // Queued because build() replaces the link whose click is still being handled.
            QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
        });
        auto* linkRow = new QHBoxLayout;
        linkRow->addWidget(m_viewAll);
        linkRow->addStretch(1);
        column->addLayout(linkRow);
    }
    column->addStretch(1);
    std::function<void()> onDelete, onEdit;
    // The wrapper is made only when the page gave a callback. Otherwise the function stays empty,
    // which is how the footer learns that there is no such action.
    if (m_onDelete) onDelete = [this] { m_onDelete(m_model); };
    if (m_onEdit) onEdit = [this] { m_onEdit(m_model); };
    outer->addLayout(editDeleteFooter(onDelete, onEdit, &m_delete, &m_edit));
}

// ---- ModelsPage ----

namespace {
// Called from the page's initializer list, before the page is fully constructed. It may only store
// the pointer, and it does no more than that: page->refresh() is reached later through the lambda.
RecordChangeFlows<DeviceModel>::Setup modelFlows(ModelsPage* page) {
    RecordChangeFlows<DeviceModel>::Setup setup;
    setup.openEditor = [](QWidget* context, LocalText title, std::optional<DeviceModel> model) {
        return openModelEditor(context, std::move(title), std::move(model));
    };
    setup.stored = [](const QString& id) -> std::optional<DeviceModel> {
        if (!configRepository.isSet()) return std::nullopt;
        return storedRecord(configRepository->models, id);
    };
    setup.add = [](DeviceModel model) { return outcomeOf(addModel(std::move(model))); };
    setup.update = [](DeviceModel model, DeviceModel base) {
        // The base record goes along as the expected one, so the repository can compare it with
        // what is stored at the time of the update.
        return outcomeOf(updateModel(std::move(model), std::move(base)));
    };
    setup.remove = [](QString id) { return deleteModel(std::move(id)); };
    // Devices on the model would turn invalid with their boards, alarms and reports.
    setup.deleteRefusal = [](const QString& id) -> std::optional<LocalText> {
        // Without a repository the count is 0, so no refusal is given here.
        const int users = configRepository.isSet() ? devicesUsingModel(*configRepository, id) : 0;
        if (users > 0) return LocalText(modelInUseMessage(users));
        return std::nullopt;
    };
    setup.refresh = [page] { page->refresh(); };
    setup.addTitle = t("添加模型", "Thêm loại thiết bị", "Add Model");
    setup.updateTitle = t("更新模型", "Cập nhật chủng loại", "Update Model");
    setup.deleteTitle = t("刪除模型", "Xóa loại thiết bị", "Delete Model");
    setup.conflictText = LocalText(t("模型已存在", "Loại thiết bị đã tồn tại", "Model existed"));
    return setup;
}
}  // namespace

ModelsPage::ModelsPage(QWidget* parent) : QWidget(parent), m_flows(this, modelFlows(this)) {
    setObjectName(QStringLiteral("modelsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new CardGrid(kCardHeight, QMargins(20, 16, 20, 60));
    // The grid scrolls inside the stack, and its larger bottom margin of 60 leaves room below the
    // last cards.
    auto* stack = new CornerActionsStack(new ScrollPanel(m_grid), [this] { addModelFlow(); }, {}, this);
    if (stack->addButton()) stack->addButton()->setObjectName(QStringLiteral("addModel"));
    layout->addWidget(stack);
    refresh();
    followRepository<QList<DeviceModel>>(
        this, [] { return configRepository.isSet() ? configRepository->models.list() : QList<DeviceModel>{}; },
        [this] { refresh(); });
}

QList<ModelCard*> ModelsPage::cards() const { return m_grid->cardsOf<ModelCard>(); }

// Replaces all cards with new ones, so an expanded card is collapsed again afterwards. Without a
// repository the empty list still goes to the grid and clears it.
void ModelsPage::refresh() {
    QList<QWidget*> cards;
    if (configRepository.isSet()) {
        for (const DeviceModel& model : configRepository->models.sortedModels()) {
            std::function<void(const DeviceModel&)> onEdit, onDelete;
            // Leaving both functions empty is what makes a default model's card read-only.
            if (!model.isDefault) {
                onEdit = [this](const DeviceModel& m) { updateModelFlow(m); };
                onDelete = [this](const DeviceModel& m) { deleteModelFlow(m); };
            }
            cards << new ModelCard(model, onEdit, onDelete);
        }
    }
    m_grid->setCards(cards);
}

void ModelsPage::addModelFlow() { m_flows.add(); }

// Only the id is handed on: the card holds a copy made at the last refresh, which may be older
// than the stored model.
void ModelsPage::updateModelFlow(const DeviceModel& model) { m_flows.update(model.id); }

void ModelsPage::deleteModelFlow(const DeviceModel& model) { m_flows.remove(model.id); }

void registerModelsPage() {
    registerSettingsItemPage(
        SettingsItem::model, [](QWidget* parent) -> QWidget* { return new ModelsPage(parent); });
}
