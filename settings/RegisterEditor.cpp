/*
 * Turns a register, or the defaults for a new one, into a form, lets a dialog edit that form and
 * turns it back into a register. init() fills the form; openRegisterEditor() puts it behind a
 * shared pointer, the fields' callbacks write into it and their checks read it back. Done runs
 * toRegister(), which leaves the validity rules to build() and then remembers length, type and
 * data type for the next new register. Those defaults sit in one static object, so they last as
 * long as the process and are shared by all editors.
 */
#include "settings/RegisterEditor.h"

#include "core/app/Formatting.h"
#include "core/model/Options.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/InputFormatters.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Validators.h"

#include <QVBoxLayout>

#include <memory>

namespace {
// The argument order is Chinese, Vietnamese, English; the literals are decoded as UTF-8.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// Returned by reference, so that a write through current() is seen by the next init().
NewRegisterDefaults& defaultsSlot() {
    static NewRegisterDefaults defaults;
    return defaults;
}

// An empty choice becomes none, which build() refuses for the type and the data type and accepts
// for the swap.
template <typename E>
std::optional<E> valueOf(const std::optional<SelectOption<E>>& option) {
    return option ? std::optional<E>(option->value) : std::nullopt;
}
}  // namespace

NewRegisterDefaults& NewRegisterDefaults::current() { return defaultsSlot(); }
void NewRegisterDefaults::resetForTests() { defaultsSlot() = NewRegisterDefaults{}; }

// For a new register the parameter and address start empty and unit, multiplier, swap and original
// stay none, so build() fails until the first two are entered.
RegisterEditorForm RegisterEditorForm::init(const std::optional<Register>& reg) {
    RegisterEditorForm form;
    if (!reg) {
        const NewRegisterDefaults& defaults = NewRegisterDefaults::current();
        form.length = defaults.length;
        form.type = defaults.type;
        form.bufferType = defaults.bufferType;
        return form;
    }
    form.param = reg->param;
    form.unit = reg->unit;
    form.multiplier = reg->multiplier;
    form.address = reg->address;
    form.length = reg->length;
    form.type = reg->type;
    form.swap = reg->swap;
    form.bufferType = reg->bufferType;
    // Kept whole because build() starts from a fresh Register and would otherwise lose the minimum
    // and maximum.
    form.original = reg;
    return form;
}

// Text that yields no number is invalid, and both ends count as valid: 0 and 65535 (0xFFFF) pass,
// 65536 does not.
bool RegisterEditorForm::isAddressValid() const {
    const std::optional<qint64> value = parseIntOrHex(address);
    return value && *value >= 0 && *value <= kRegisterAddressMax;
}

// Accepts the whole range 1 to 8, though the dialog offers only 1, 2, 4 and 8: a stored length of
// 3 still passes.
bool RegisterEditorForm::isLengthValid() const { return length && *length >= 1 && *length <= kRegisterLengthMax; }

std::optional<Register> RegisterEditorForm::build() const {
    // This test must stay ahead of the dereferences of length, type and bufferType below. Unit,
    // multiplier and swap may be none and are not checked.
    if (!isAddressValid() || param.isEmpty() || !isLengthValid() || !type || !bufferType) return std::nullopt;
    Register reg;
    reg.param = param;
    reg.unit = unit;
    reg.multiplier = multiplier;
    // The address goes over as text, so one entered in hexadecimal is not rewritten in decimal.
    reg.address = address;
    reg.length = *length;
    reg.type = *type;
    reg.bufferType = *bufferType;
    reg.swap = swap;
    if (original) {
        reg.min = original->min;
        reg.max = original->max;
    }
    return reg;
}

// Although const, this writes the shared defaults, also when an existing register was changed. Use
// build() to test a form without that effect.
std::optional<Register> RegisterEditorForm::toRegister() const {
    std::optional<Register> reg = build();
    // A refused form leaves before the defaults are touched, so they only ever take values that
    // passed the checks.
    if (!reg) return std::nullopt;
    NewRegisterDefaults& defaults = NewRegisterDefaults::current();
    defaults.length = reg->length;
    defaults.type = reg->type;
    defaults.bufferType = reg->bufferType;
    return reg;
}

// Only the digits go through toUpper(); the prefix is joined afterwards and keeps its small x.
QString maxAddressHex() { return QStringLiteral("0x") + QString::number(kRegisterAddressMax, 16).toUpper(); }

// Built from the constant that isAddressValid() tests, so the limit shown follows the limit
// applied.
Tr3Text registerAddressMessage() {
    const QString max = QString::number(kRegisterAddressMax);
    const QString hex = maxAddressHex();
    return tr3(QStringLiteral("最大值為") + max + QStringLiteral("或") + hex,
               QStringLiteral("Giá trị tối đa là ") + max + QStringLiteral(" (hoặc ") + hex + u')',
               QStringLiteral("Max value is ") + max + QStringLiteral(" (or ") + hex + u')');
}

Tr3Text registerLengthMessage() {
    const QString max = QString::number(kRegisterLengthMax);
    return tr3(QStringLiteral("最大值為") + max, QStringLiteral("Giá trị tối đa là ") + max,
               QStringLiteral("Max value is ") + max);
}

// Both kinds of field get the same contract. The check takes no text: it is expected to look at
// the state that onChanged has written.
FormField* suggestTextField(const QString& value, const QStringList& suggestions, const LocalText& label,
                            std::function<void(const QString&)> onChanged, std::function<bool()> check,
                            const LocalText& message, bool required) {
    if (suggestions.isEmpty()) {
        AppTextField::Options options;
        options.initialText = value;
        options.label = label;
        options.required = required;
        options.message = message;
        // Wrapped only when there is a check; a wrapper around an empty function would throw
        // std::bad_function_call when called.
        if (check) options.check = [check](const QString&) { return check(); };
        return new AppTextField(std::move(onChanged), options);
    }
    using Field = SuggestTextField<QString>;
    Field::Options options;
    options.message = message;
    options.required = required;
    if (check) options.check = [check](const std::optional<QString>&) { return check(); };
    // Any typed text counts as a value, not just one of the suggestions, because the conversion
    // from text never returns none.
    return new Field(
        label, optionsOf(suggestions, &stringOption), value,
        [](const QString& text) { return std::optional<QString>(text); },
        [onChanged = std::move(onChanged)](const std::optional<QString>& text) {
            // A field without a value is reported as an empty string, as a cleared plain text box
            // would be.
            if (onChanged) onChanged(text.value_or(QString()));
        },
        [](const QString& text) { return text; }, options);
}

// A coroutine: the lists, the title and the register are taken by value so that they live in its
// frame while the dialog is open.
QCoro::Task<std::optional<Register>> openRegisterEditor(QWidget* context, QStringList namesInUse,
                                                        QStringList paramSuggestions, QStringList unitSuggestions,
                                                        LocalText title, std::optional<Register> reg) {
    // Shared by the callbacks, the checks and the Done function, which all have to see the same
    // values.
    auto form = std::make_shared<RegisterEditorForm>(RegisterEditorForm::init(reg));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("registerEditor"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* showErrors = new ShowErrors(content);
    // Attaches one ShowErrors to each field; the same object goes to runEditorDialog(), so the
    // fields share a single state for showing errors.
    const auto add = [&](FormField* field, const char* name) {
        field->setObjectName(QString::fromLatin1(name));
        field->attachShowErrors(showErrors);
        column->addWidget(field);
    };
    const Tr3Text required = EditorForm::requiredMessage();

    // A name in use is stored as an empty parameter, so the check fails and build() returns none.
    // With "Voltage" in namesInUse, typing "Voltage" leaves the form without a name, while
    // "Voltage2" is stored. The comparison is exact and case-sensitive.
    add(suggestTextField(
            form->param, paramSuggestions, t("參數", "Tham số", "Parameter"),
            [form, namesInUse](const QString& text) {
                // A name another register has never reaches this one.
                form->param = namesInUse.contains(text) ? QString() : text;
            },
            [form] { return !form->param.isEmpty(); }, required, true),
        "registerParam");
    add(suggestTextField(
            form->unit.value_or(QString()), unitSuggestions, t("單位", "Đơn vị", "Unit"),
            [form](const QString& text) { form->unit = text; }),
        "registerUnit");

    using TypeField = SelectField<RegisterType>;
    TypeField::Options typeOptions;
    typeOptions.required = true;
    typeOptions.message = required;
    typeOptions.check = [form](const auto&) { return form->type.has_value(); };
    add(new TypeField(t("寄存器類型", "Loại đăng ký", "Register type"),
                      optionsOf(enumValues<RegisterType>(), &registerTypeOption), optionOf(form->type, &registerTypeOption),
                      [form](const std::optional<TypeField::Option>& v) { form->type = valueOf(v); }, typeOptions),
        "registerType");

    AppTextField::Options address;
    address.label = t("地址", "Địa chỉ", "Address");
    address.required = true;
    address.initialText = form->address;
    address.formatters = {RegisterAddressInputFormatter{}};
    address.check = [form](const QString&) { return form->isAddressValid(); };
    address.message = registerAddressMessage();
    add(new AppTextField([form](const QString& text) { form->address = text; }, address), "registerAddress");

    add(intSelectField(
            form->length, {1, 2, 4, 8}, t("Length", "Chiều dài", "Length"),
            [form](std::optional<qint64> v) {
                // An empty report is ignored, so the form keeps its last length and
                // isLengthValid() judges that one.
                if (v) form->length = v;
            },
            [form](std::optional<qint64>) { return form->isLengthValid(); }, true, registerLengthMessage(), true, false),
        "registerLength");

    using BufferField = SelectField<BufferType>;
    BufferField::Options bufferOptions;
    bufferOptions.required = true;
    bufferOptions.message = required;
    bufferOptions.check = [form](const auto&) { return form->bufferType.has_value(); };
    add(new BufferField(t("數據類型", "Loại dữ liệu", "Data type"), optionsOf(enumValues<BufferType>(), &bufferTypeOption),
                        optionOf(form->bufferType, &bufferTypeOption),
                        [form](const std::optional<BufferField::Option>& v) { form->bufferType = valueOf(v); },
                        bufferOptions),
        "registerDataType");

    using SwapField = SelectField<SwapType>;
    SwapField::Options swapOptions;
    // Swapping is optional: the empty choice is stored as none and the field has no check.
    swapOptions.allowEmpty = true;
    add(new SwapField(t("交換類型", "Loại hoán đổi", "Swapping type"), optionsOf(enumValues<SwapType>(), &swapTypeOption),
                      optionOf(form->swap, &swapTypeOption),
                      [form](const std::optional<SwapField::Option>& v) { form->swap = valueOf(v); }, swapOptions),
        "registerSwap");

    AppTextField::Options multiplier;
    multiplier.label = t("倍乘", "Hệ số nhân", "Multiplier");
    multiplier.keyboard = KeyboardKind::number;
    multiplier.initialText = form->multiplier ? formatNumber(*form->multiplier) : QString();
    multiplier.formatters = {&signedDecimalInputFilter};
    add(new AppTextField(
            [form](const QString& text) {
                // Text that is not a number, such as an empty box or a lone "-" on the way to
                // "-0.5", sets the multiplier to none, which build() accepts.
                bool ok = false;
                const double value = text.toDouble(&ok);
                form->multiplier = ok ? std::optional<double>(value) : std::nullopt;
            },
            multiplier),
        "registerMultiplier");

    // Gives none while the form is incomplete; the defaults for the next new register change only
    // when this succeeds.
    std::function<std::optional<Register>()> done = [form] { return form->toRegister(); };
    EditorDialog::Options options;
    options.title = title;
    options.saveText = t("完成", "Hoàn thành", "Done");
    options.saveGlyph = false;
    std::optional<Register> result =
        co_await runEditorDialog<Register>(context, content, std::move(options), std::move(done), showErrors);
    co_return result;
}
