/*
 * Builds the modal editors for a parameter item, a binary control and a value control, and the
 * picker fields that open them from a board editor. Each editor is a coroutine that makes a form
 * from the given item, lays fields over that form in a common view and awaits the dialog. The
 * fields write into the form as they change, and the dialog's result is made from the form.
 * Because several fields write through plain pointers into the form, the view, the done function
 * and the coroutine hold it by shared pointer. Device and parameter narrow each other, so choosing
 * one rebuilds the field of the other.
 */
#include "boards/ItemEditors.h"

#include "boards/BoardStyles.h"
#include "boards/BoardTexts.h"
#include "boards/StyleEditors.h"
#include "core/app/Log.h"
#include "core/model/Options.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Validators.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {
// An input formatter that refuses a whole edit instead of filtering it: with "12" in the field,
// typing "a" or pasting "3-4" leaves "12". An empty new text passes, so the field can be cleared.
// A minus sign is refused too, so negative numbers can't be typed.
QString digitsOnly(const QString& oldText, const QString& newText) {
    // QChar::isDigit also accepts the decimal digits of other scripts, so the range test is needed
    // to limit the input to 0-9.
    for (QChar c : newText)
        if (!c.isDigit() || c.unicode() > 0x7F) return oldText;
    return newText;
}

// The content of an item editor: a column of fields over a form. The device and parameter
// fields are built again from the form whenever the other one changes, since each narrows the
// other's choices.
class ItemEditorView : public QWidget {
public:
    // The view keeps the form alive for as long as it exists itself; the pointers given to the add
    // methods must point into that same form. The methods append to the column, so the order of
    // the calls is the order of the fields on screen.
    ItemEditorView(std::shared_ptr<ItemChoiceForm> choice, ShowErrors* showErrors)
        : m_choice(std::move(choice)), m_showErrors(showErrors) {
        setMinimumWidth(300);  // the item editor's card is at most 368 px wide
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(8);
        // The error switch is created without a parent, so the view takes ownership of it here and
        // deletes it with itself.
        showErrors->setParent(this);
    }
    QVBoxLayout* column() const { return m_column; }
    ShowErrors* showErrors() const { return m_showErrors; }

    // Writes each text through the name pointer and then refreshes the message from the stored
    // value. Clearing the field stores an empty string, not an absent name. The valid function is
    // used just when the name is required; otherwise no check is installed and the message stays
    // empty.
    void addName(std::optional<QString>* name, bool required, std::function<bool()> valid) {
        AppTextField::Options options;
        options.label = boardText::name();
        options.initialText = name->value_or(QString());
        options.required = required;
        // The change callback is made before the field it has to update exists, so it reaches the
        // field through this shared holder, filled right after construction. The QPointer is null
        // until then and again once the field is deleted, which is why the callback tests it.
        auto holder = std::make_shared<QPointer<AppTextField>>();
        const auto messageOf = [name, required] {
            if (!required) return LocalText();
            return EditorForm::nameLengthMessageOf(*name);
        };
        // The check ignores the text it is handed and asks the form, so its answer depends on what
        // the change callback has stored.
        if (required) options.check = [valid](const QString&) { return valid(); };
        auto* field = new AppTextField(
            [name, holder, messageOf](const QString& text) {
                *name = text;
                if (*holder) (*holder)->setMessage(messageOf());
            },
            options);
        *holder = field;
        field->setObjectName(QStringLiteral("itemName"));
        // Sets the message for the initial value as well, since the callback covers just later
        // changes.
        field->setMessage(messageOf());
        field->attachShowErrors(m_showErrors);
        m_column->addWidget(field);
    }

    // The form's style stays absent until a style is chosen; the field then stores the full chosen
    // setting. The theme's dark label style is the base the field is given.
    void addStyle(std::optional<TextStyleSetting>* style) {
        auto* field = textStyleField(appThemeOf(this).darkLabelStyle(), *style, boardText::style(),
                                     [style](const TextStyleSetting& chosen) { *style = chosen; });
        field->setObjectName(QStringLiteral("itemStyle"));
        m_column->addWidget(field);
    }

    void addChoiceFields() {
        // Remembers where the pair starts, so replace() can find device at this index and
        // parameter at the next. After a name and a style field it is 2, giving device 2 and
        // parameter 3. Later fields may be appended, but inserting one before the pair would make
        // replace() swap the wrong widget.
        m_choiceIndex = m_column->count();
        m_column->addWidget(deviceField());
        m_column->addWidget(paramField());
    }

    void addIcon(std::optional<QString>* icon) {
        auto* field = new ImagePickerField(boardText::icon(), ImageDataType::monitor, *icon,
                                           [icon](std::optional<QString> chosen) { *icon = std::move(chosen); });
        field->setObjectName(QStringLiteral("itemIcon"));
        m_column->addWidget(field);
    }

    void addShowUnit(std::optional<bool>* showUnit) {
        auto* toggle = new QCheckBox;
        toggle->setObjectName(QStringLiteral("itemShowUnit"));
        // Set before the signal is connected, so showing the initial state doesn't write to the
        // form: an absent setting is displayed as off yet stays absent until the user toggles it.
        toggle->setChecked(showUnit->value_or(false));
        QObject::connect(toggle, &QCheckBox::toggled, toggle, [showUnit](bool on) { *showUnit = on; });
        m_column->addWidget(new FormFieldFrame(boardText::showUnit(), toggle));
    }

    // A whole-number field: digits only; the message follows the value.
    AppTextField* addNumber(const LocalText& label, const char* name, std::optional<qint64> initial, bool required,
                            std::function<void(const QString&)> store) {
        // No message is set here; the field is returned so that the caller can set one at the
        // start and again from its store callback, which receives the text after the digit
        // formatter.
        AppTextField::Options options;
        options.label = label;
        options.initialText = initial ? QString::number(*initial) : QString();
        options.keyboard = KeyboardKind::number;
        options.formatters = {&digitsOnly};
        options.required = required;
        auto* field = new AppTextField(std::move(store), options);
        field->setObjectName(QString::fromLatin1(name));
        field->attachShowErrors(m_showErrors);
        m_column->addWidget(field);
        return field;
    }

private:
    // Built from the form's present state, so a rebuilt field shows the choices that remain for
    // the current parameter. The field can be emptied, but its check then fails because a device
    // is required.
    QWidget* deviceField() {
        SelectField<Device>::Options settings;
        settings.required = true;
        settings.allowEmpty = true;
        settings.message = EditorForm::requiredMessage();
        settings.check = [](const std::optional<SelectOption<Device>>& chosen) { return chosen.has_value(); };
        auto* field = new SelectField<Device>(
            boardText::device(), m_choice->deviceChoices(), m_choice->selectedDevice(),
            [this](const std::optional<SelectOption<Device>>& chosen) {
                // An emptied choice clears the device in the form. The id must be stored before
                // the parameter field is rebuilt, since that field reads its choices from the
                // form. The stored parameter is left as it is and is handed to the new field.
                m_choice->deviceId = chosen ? std::optional<qint64>(chosen->value.deviceId) : std::nullopt;
                replace(1, paramField());
            },
            settings);
        field->setObjectName(QStringLiteral("itemDevice"));
        field->attachShowErrors(m_showErrors);
        return field;
    }

    // The counterpart of the device field: its choices come from the form's current device, and a
    // new choice rebuilds the device field, not itself.
    QWidget* paramField() {
        auto* field = stringSelectField(
            EditorForm::requiredMessage(), m_choice->param, m_choice->paramChoices(), boardText::parameter(),
            [this](std::optional<QString> chosen) {
                // Stored first, because the new device field computes its choices from the form's
                // parameter.
                m_choice->param = std::move(chosen);
                replace(0, deviceField());
            },
            // The field checks its own choice (it is stored in the form after the check ran).
            [choice = m_choice](std::optional<QString> chosen) {
                // The candidate is tried on a copy, so checking doesn't change the form. The copy
                // is taken at each check and so uses the device chosen at that moment.
                ItemChoiceForm form = *choice;
                form.param = std::move(chosen);
                return form.hasValidParam();
            });
        field->setObjectName(QStringLiteral("itemParam"));
        field->attachShowErrors(m_showErrors);
        return field;
    }

    // Puts a new field in place of the device (0) or parameter (1) field; the old one goes
    // later, since its own signal may still be running.
    void replace(int which, QWidget* field) {
        // The old item is looked up before the insertion, because afterwards this index belongs to
        // the new field. With the pair starting at 2 and which = 1, the new field goes in at 3 and
        // pushes the old one to 4; removing the old one moves the fields below back to their
        // places, so m_choiceIndex stays right.
        QLayoutItem* old = m_column->itemAt(m_choiceIndex + which);
        QWidget* oldWidget = old ? old->widget() : nullptr;
        m_column->insertWidget(m_choiceIndex + which, field);
        field->show();
        if (oldWidget) {
            m_column->removeWidget(oldWidget);
            // Until its deferred deletion the old field is still a child of the view, and outside
            // the layout it would stay painted at its old position.
            oldWidget->hide();
            oldWidget->deleteLater();
        }
    }

    std::shared_ptr<ItemChoiceForm> m_choice;
    ShowErrors* m_showErrors;
    QVBoxLayout* m_column;
    int m_choiceIndex = -1;
};
}  // namespace

// The arguments are taken by value because the coroutine is suspended while the dialog is open and
// the caller's own objects may be gone by then. The context is a plain pointer and isn't kept
// alive here.
QCoro::Task<std::optional<ParamItem>> showParamItemEditor(QWidget* context, QList<Device> devices, bool nameRequired,
                                                          bool showUnitOption, LocalText title,
                                                          std::optional<ParamItem> item) {
    // One form serves the view, the name check and the done function, so the item is made from
    // exactly what the fields have stored.
    auto form = std::make_shared<ParamItemForm>(ParamItemForm::of(item, std::move(devices), nameRequired));
    auto* showErrors = new ShowErrors;
    auto* view = new ItemEditorView(form, showErrors);
    view->addName(&form->name, nameRequired, [form] { return form->isNameValid(); });
    view->addStyle(&form->style);
    view->addChoiceFields();
    view->addIcon(&form->icon);
    if (showUnitOption) view->addShowUnit(&form->showUnit);
    // Takes up the spare height, keeping the fields together at the top.
    view->column()->addStretch();
    auto done = [form]() { return form->toItem(); };
    const EditorDialog::Options options = doneEditorOptions(title);
    co_return co_await runEditorDialog<ParamItem>(context, view, options, done, showErrors);
}

namespace {
// The message of a required whole-number field: "Required" while absent, the size message while
// too large, else the given one.
LocalText numberMessage(const ControlFormBase& form, const std::optional<qint64>& value, const QString& fieldName,
                        const LocalText& otherwise) {
    // Tested before absence, so a number that was typed but is too large gets the size message
    // even if no value is stored for it.
    if (form.oversized.contains(fieldName)) return boardText::numberTooLarge();
    if (!value) return EditorForm::requiredMessage();
    return otherwise;
}
}  // namespace

QCoro::Task<std::optional<BinaryControlItem>> showBinaryControlEditor(QWidget* context, QList<Device> devices,
                                                                      LocalText title,
                                                                      std::optional<BinaryControlItem> item) {
    auto form = std::make_shared<BinaryControlForm>(BinaryControlForm::of(item, std::move(devices)));
    auto* showErrors = new ShowErrors;
    auto* view = new ItemEditorView(form, showErrors);
    // With the name optional, addName installs no check, so this function is just a placeholder
    // for the argument.
    view->addName(&form->name, false, [] { return true; });
    view->addStyle(&form->style);
    view->addChoiceFields();
    // Builds the on and off fields the same way. The text name serves both as the widget's object
    // name and as the key under which the form records an oversized entry, so storeTyped and
    // numberMessage must be given the same one.
    for (const auto& [label, name, target] :
         {std::tuple{boardText::onValue(), "onValue", &form->onValue},
          std::tuple{boardText::offValue(), "offValue", &form->offValue}}) {
        auto holder = std::make_shared<QPointer<AppTextField>>();
        const QString fieldName = QString::fromLatin1(name);
        // The target pointer is captured by copy: the tuples it comes from end with the loop,
        // while the form it points into is kept alive by the captured shared pointer.
        auto* field = view->addNumber(label, name, *target, true, [form, target, fieldName, holder](const QString& text) {
            // Storing comes first, since the message is worked out from the stored value and the
            // form's oversized entries.
            form->storeTyped(target, fieldName, text);
            if (*holder) (*holder)->setMessage(numberMessage(*form, *target, fieldName, QString()));
        });
        *holder = field;
        // Gives an initially absent value its "required" message before anything is typed.
        field->setMessage(numberMessage(*form, *target, fieldName, QString()));
    }
    view->addIcon(&form->icon);
    view->column()->addStretch();
    auto done = [form]() { return form->toItem(); };
    const EditorDialog::Options options = doneEditorOptions(title);
    co_return co_await runEditorDialog<BinaryControlItem>(context, view, options, done, showErrors);
}

QCoro::Task<std::optional<ValueControlItem>> showValueControlEditor(QWidget* context, QList<Device> devices,
                                                                    LocalText title,
                                                                    std::optional<ValueControlItem> item) {
    auto form = std::make_shared<ValueControlForm>(ValueControlForm::of(item, std::move(devices)));
    auto* showErrors = new ShowErrors;
    auto* view = new ItemEditorView(form, showErrors);
    view->addName(&form->name, false, [] { return true; });
    view->addStyle(&form->style);
    view->addChoiceFields();
    auto minField = std::make_shared<QPointer<AppTextField>>();
    auto maxField = std::make_shared<QPointer<AppTextField>>();
    // Refreshes both limits together, because a change to one can break or mend the order of the
    // two. The captured holders are weak pointers, so the fields' callbacks don't keep the fields
    // alive.
    const auto refreshLimits = [form, minField, maxField] {
        // A missing limit counts as in order, leaving its own field to report it, and equal limits
        // are allowed. With min 10 and max 5 both fields show the order message; raising max to 10
        // clears both.
        const bool inOrder = !form->minValue || !form->maxValue || *form->maxValue >= *form->minValue;
        const LocalText order = inOrder ? LocalText() : LocalText(boardText::minBelowMax());
        if (*minField) (*minField)->setMessage(numberMessage(*form, form->minValue, QStringLiteral("minValue"), order));
        if (*maxField) (*maxField)->setMessage(numberMessage(*form, form->maxValue, QStringLiteral("maxValue"), order));
    };
    *minField = view->addNumber(boardText::minValue(), "minValue", form->minValue, true,
                                [form, refreshLimits](const QString& text) {
                                    form->storeTyped(&form->minValue, QStringLiteral("minValue"), text);
                                    refreshLimits();
                                });
    *maxField = view->addNumber(boardText::maxValue(), "maxValue", form->maxValue, true,
                                [form, refreshLimits](const QString& text) {
                                    form->storeTyped(&form->maxValue, QStringLiteral("maxValue"), text);
                                    refreshLimits();
                                });
    auto stepField = std::make_shared<QPointer<AppTextField>>();
    *stepField = view->addNumber(boardText::stepValue(), "stepValue", form->step, false,
                                 [form, stepField](const QString& text) {
                                     // The step is optional: an empty field gets no message, and
                                     // the size message is the one kind it can show. The form's
                                     // key is "step", unlike the object name "stepValue", and the
                                     // lookup below must use the same key.
                                     form->storeTyped(&form->step, QStringLiteral("step"), text);
                                     if (*stepField)
                                         (*stepField)->setMessage(form->oversized.contains(QStringLiteral("step"))
                                                                      ? LocalText(boardText::numberTooLarge())
                                                                      : LocalText());
                                 });
    // Run once both fields exist, so that an item opened with missing or reversed limits has its
    // messages from the start.
    refreshLimits();
    view->addIcon(&form->icon);
    view->addShowUnit(&form->showUnit);
    view->column()->addStretch();
    auto done = [form]() { return form->toItem(); };
    const EditorDialog::Options options = doneEditorOptions(title);
    co_return co_await runEditorDialog<ValueControlItem>(context, view, options, done, showErrors);
}

ItemFieldHeader::ItemFieldHeader(const AppTextStyle& base, QWidget* parent) : QWidget(parent), m_base(base) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("itemFieldName"));
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("itemFieldIcon"));
    row->addWidget(m_name);
    row->addWidget(m_icon);
    row->addStretch();
}

void ItemFieldHeader::showItem(const ParamItem& item) {
    // The style is worked out from the unchanged base each time, so showing a second item doesn't
    // build on the scaling of the first.
    applyTextStyle(m_name, scaledItemTextStyle(item, m_base));
    m_name->setText(item.name.value_or(QString()));
    // An absent or empty name hides the label, and the row layout then leaves no gap before the
    // icon.
    m_name->setVisible(item.name && !item.name->isEmpty());
    const std::optional<QPixmap> icon = buildMonitorIcon(item, m_base);
    // An item without an icon also clears the pixmap of the item shown before it.
    m_icon->setPixmap(icon ? *icon : QPixmap());
    m_icon->setVisible(icon.has_value());
}

ItemFieldBase::ItemFieldBase(const AppTextStyle& base, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_header = new ItemFieldHeader(base, this);
    column->addWidget(m_header);
}

// Takes ownership of the picker and appends it below the header. It is meant for one call, made
// while the derived field is being constructed; a second call would add another picker under the
// first. The cast relies on the constructor having installed a QVBoxLayout.
void ItemFieldBase::setPicker(PickerFieldBase* picker) {
    m_picker = picker;
    picker->setParent(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(picker);
}

ItemField<ParamItem>* paramItemField(const AppTextStyle& base, QList<Device> devices, ParamItem item,
                                     bool nameRequired, bool showUnitOption,
                                     std::function<void(const ParamItem&)> onChanged, std::function<void()> onRemove,
                                     QWidget* parent) {
    // Both functions hold their own copy of the device list, so labels and editor keep working
    // from the devices given at creation, whatever the caller does with its list. The label
    // function is run again on each edited item.
    auto optionOf = [devices](const ParamItem& i) { return paramItemOption(i, devices); };
    // Not a coroutine itself: it passes its captures by value to the editor and returns that task,
    // so the running dialog doesn't depend on this function object.
    auto editor = [devices, nameRequired, showUnitOption](QWidget* context, ParamItem current) {
        return showParamItemEditor(context, devices, nameRequired, showUnitOption, boardText::monitoring(),
                                   std::move(current));
    };
    return new ItemField<ParamItem>(base, std::move(item), optionOf, editor, std::move(onChanged), std::move(onRemove),
                                    parent);
}

ItemField<BinaryControlItem>* binaryControlField(const AppTextStyle& base, QList<Device> devices,
                                                 BinaryControlItem item,
                                                 std::function<void(const BinaryControlItem&)> onChanged,
                                                 std::function<void()> onRemove, QWidget* parent) {
    auto optionOf = [devices](const BinaryControlItem& i) { return binaryControlOption(i, devices); };
    auto editor = [devices](QWidget* context, BinaryControlItem current) {
        // The title is looked up on each opening, so it follows the language current at that time,
        // not the one in use when the field was made.
        return showBinaryControlEditor(context, devices, controlTypeLabel(ControlType::binary, currentLanguage()),
                                       std::move(current));
    };
    return new ItemField<BinaryControlItem>(base, std::move(item), optionOf, editor, std::move(onChanged),
                                            std::move(onRemove), parent);
}

ItemField<ValueControlItem>* valueControlField(const AppTextStyle& base, QList<Device> devices, ValueControlItem item,
                                               std::function<void(const ValueControlItem&)> onChanged,
                                               std::function<void()> onRemove, QWidget* parent) {
    // Used for the first label and again after each edit, so the box text follows the item's new
    // device and parameter.
    auto optionOf = [devices](const ValueControlItem& i) { return valueControlOption(i, devices); };
    auto editor = [devices](QWidget* context, ValueControlItem current) {
        return showValueControlEditor(context, devices, controlTypeLabel(ControlType::value, currentLanguage()),
                                      std::move(current));
    };
    return new ItemField<ValueControlItem>(base, std::move(item), optionOf, editor, std::move(onChanged),
                                           std::move(onRemove), parent);
}
