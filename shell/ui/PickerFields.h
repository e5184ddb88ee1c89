#pragma once
// Fields whose value is picked in a dialog or a flyout: the general picker field and the
// multi-select field, the date and time field, the colour field and its grid.

#include "core/model/Enums.h"
#include "core/model/SelectOption.h"
#include "shell/ui/FormFieldFrame.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractButton;
class QDateTimeEdit;
class QLabel;
class QPushButton;

// A popup laid under an anchor view; it closes on a tap outside it.
class Flyout : public QFrame {
    Q_OBJECT
public:
    Flyout(QWidget* anchor, QWidget* content, int padding = 8, int maxHeight = 0);
    // Shows the flyout under its anchor, left-aligned with it or centred below it.
    void popUp();
    void popUpCentred();

private:
    QWidget* m_anchor;
};

// The untyped part of the picker field: a box showing the current value's label; a tap runs
// the picker (when enabled); an optional clear button in the danger colour.
class PickerFieldBase : public FormField {
    Q_OBJECT
public:
    QAbstractButton* box() const { return m_box; }
    QAbstractButton* clearButton() const { return m_clear; }
    QString shownText() const;

protected:
    PickerFieldBase(const LocalText& label, bool required, bool enabled, std::function<void()> onClear, QWidget* parent);
    // Shows the value's label, in the style the option supplies (the body style without one).
    void showValue(const LocalText& text, bool hasValue, const std::optional<OptionTextStyle>& style = std::nullopt);
    virtual void runPicker() = 0;

private:
    QAbstractButton* m_box;
    QLabel* m_text;
    QAbstractButton* m_clear = nullptr;
    bool m_enabled;
};

// V is a SelectOption or a MultiSelectOption.
template <typename V>
class PickerFormField : public PickerFieldBase {
public:
    using Picker = std::function<QCoro::Task<std::optional<V>>(QWidget* context, std::optional<V> current)>;
    struct Options {
        std::function<bool(const std::optional<V>&)> check{};
        LocalText message{};
        bool required = false;
        bool enabled = true;
        std::function<void()> onClear{};
    };
    PickerFormField(const LocalText& label, std::optional<V> value, Picker picker, std::function<void(const V&)> onChanged,
                    Options settings = {}, QWidget* parent = nullptr)
        : PickerFieldBase(label, settings.required, settings.enabled, settings.onClear, parent),
          m_value(std::move(value)), m_picker(std::move(picker)), m_onChanged(std::move(onChanged)) {
        if (settings.check) setCurrentCheck([this, check = settings.check] { return check(m_value); });
        setMessage(settings.message);
        refresh();
    }
    const std::optional<V>& value() const { return m_value; }

protected:
    void runPicker() override { pick(); }

private:
    QCoro::Task<> pick() {
        QPointer<PickerFormField> self(this);
        // The picker runs from a copy held by this coroutine, so it outlives the field if the
        // field goes away while the picker is open.
        const Picker picker = m_picker;
        std::optional<V> result = co_await picker(this, m_value);
        // The field may have gone, or left the screen with its dialog, while the picker was
        // open; a cancelled pick changes nothing.
        if (!self || !self->isVisible() || !result) co_return;
        m_value = std::move(result);
        refresh();
        if (m_onChanged) m_onChanged(*m_value);
        if (self) refreshMessage();  // judged once the form holds the pick
    }
    void refresh() {
        std::optional<OptionTextStyle> style;
        if constexpr (requires(const V& v) { v.textStyle; }) {
            if (m_value) style = m_value->textStyle;
        }
        LocalText label;
        if (m_value) label = LocalText([v = *m_value](const KVLocalizations& language) { return v.label(language); });
        showValue(label, m_value.has_value(), style);
    }

    std::optional<V> m_value;
    Picker m_picker;
    std::function<void(const V&)> m_onChanged;
};

// A theme text style as an option's text style.
OptionTextStyle optionTextStyleOf(const AppTextStyle& style);

// The check-box dialog of multi-select fields: a select-all box (ticked, empty or partly), one
// box per option; cancel gives none, confirm the chosen option indexes in option order.
class MultiSelectDialog;
QCoro::Task<std::optional<QList<int>>> runMultiSelectDialog(QWidget* context, LocalText title,
                                                            QList<LocalText> labels, QList<int> selected,
                                                            LocalText cancelText, LocalText confirmText);

// "Done" in each language when confirmText is empty, else confirmText.
LocalText multiSelectConfirmText(const LocalText& confirmText);

// A multi-select field over options: the dialog ticks the options' labels (in the language of
// the moment), the box shows the chosen labels joined by " | ". onChanged and the check receive
// the chosen values in option order (empty when nothing is chosen). A choice is known by its
// value, never by its label, so a language change while the field is open keeps it.
template <typename T>
PickerFormField<MultiSelectOption<T>>* multiSelectOptionField(
    const LocalText& cancelText, QList<SelectOption<T>> options, const QList<T>& selected, bool required,
    const LocalText& label, std::function<void(const QList<T>&)> onChanged, std::function<bool(const QList<T>&)> check = {},
    const LocalText& message = {}, const LocalText& confirmText = {}, bool enabled = true) {
    using Value = MultiSelectOption<T>;
    using Field = PickerFormField<Value>;
    const auto valuesOf = [](const std::optional<Value>& v) {
        QList<T> values;
        if (v)
            for (const SelectOption<T>& o : v->options) values << o.value;
        return values;
    };
    Value initial;
    QList<LocalText> labels;
    for (const SelectOption<T>& o : options) {
        if (selected.contains(o.value)) initial.options << o;
        labels << LocalText([o](const KVLocalizations& language) { return o.label(language); });
    }
    typename Field::Picker picker = [label, options, labels, cancelText, confirm = multiSelectConfirmText(confirmText)](
                                        QWidget* context, std::optional<Value> current) -> QCoro::Task<std::optional<Value>> {
        QList<int> chosen;
        if (current)
            for (const SelectOption<T>& o : current->options) chosen << int(options.indexOf(o));
        const std::optional<QList<int>> picked =
            co_await runMultiSelectDialog(context, label, labels, chosen, cancelText, confirm);
        if (!picked) co_return std::nullopt;
        Value value;
        for (int i : *picked) value.options << options.at(i);
        co_return value;
    };
    typename Field::Options settings;
    if (check) settings.check = [check, valuesOf](const std::optional<Value>& v) { return check(valuesOf(v)); };
    settings.message = message;
    settings.required = required;
    settings.enabled = enabled;
    return new Field(
        label, initial.options.isEmpty() ? std::nullopt : std::optional<Value>(initial), picker,
        [onChanged, valuesOf](const Value& v) {
            if (onChanged) onChanged(valuesOf(v));
        },
        settings);
}

using MultiSelectField = PickerFormField<MultiSelectOption<QString>>;

// A multi-select field over texts that read the same in every language (names); the box shows
// the chosen texts joined by " | ". onChanged and the check receive the chosen texts (empty when
// nothing is chosen).
MultiSelectField* multiSelectField(const LocalText& cancelText, const QStringList& selected, bool required,
                                   const LocalText& label, const QStringList& options,
                                   std::function<void(const QStringList&)> onChanged,
                                   std::function<bool(const QStringList&)> check = {}, const LocalText& message = {},
                                   const LocalText& confirmText = {}, bool enabled = true);

// A date, date-time, time-of-day or weekday-and-time field with a 24-hour clock. A week value is
// the weekday and time in the week that starts on Monday 1 January 2024.
class DateTimeField : public FormField {
    Q_OBJECT
public:
    enum Part { day = 1, month = 2, year = 4, hour = 8, minute = 16 };
    struct Options {
        SmartPickerType kind = SmartPickerType::dateTime;
        bool required = false;
        std::function<bool(const std::optional<QDateTime>&)> check{};
        LocalText message{};
        int partsShown = day | month | year | hour | minute;
        int minuteStep = 1;
        std::optional<QDate> earliestDate{};
        std::optional<QDate> latestDate{};
        bool enabled = true;
    };
    DateTimeField(const LocalText& label, std::optional<QDateTime> value, std::function<void(const QDateTime&)> onChanged,
                  Options options, QWidget* parent = nullptr);

    // Sets the value as a pick of the user would.
    void pick(const QDateTime& value);
    QWidget* editor() const { return m_editor; }
    static QDate weekReference() { return QDate(2024, 1, 1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBlank(QDateTimeEdit* edit);
    // Shows the box's text in the hint colour (a day to type over, not a value).
    static void setHint(QDateTimeEdit* edit, bool hint);

    QWidget* m_editor;
    std::optional<QDateTime> m_value;
    // Without a value, the date and date-time boxes sit on this day, shown empty.
    std::optional<QDateTime> m_blank;
    // An empty box being typed into: it shows a day to type over until it is left.
    bool m_typingIntoBlank = false;
    bool m_typed = false;
    std::function<void(const QDateTime&)> m_onChanged;
};

// The colour grid: presets (with the current colour marked), or with "More" on a free picker;
// "Clear" sets none. Every change calls onChanged at once.
class ColorGrid : public QWidget {
    Q_OBJECT
public:
    ColorGrid(std::optional<QColor> value, QList<QColor> presets, std::function<void(std::optional<QColor>)> onChanged,
              QWidget* parent = nullptr);
    std::optional<QColor> value() const { return m_value; }
    QCheckBox* moreSwitch() const { return m_more; }
    QList<QAbstractButton*> presetButtons() const { return m_presetButtons; }
    QPushButton* clearButton() const { return m_clear; }
    QWidget* freePicker() const { return m_free; }

private:
    void setValue(std::optional<QColor> value, bool report);
    void rebuildMarks();

    std::optional<QColor> m_value;
    QList<QColor> m_presets;
    std::function<void(std::optional<QColor>)> m_onChanged;
    QList<QAbstractButton*> m_presetButtons;
    QWidget* m_presetBlock;
    QWidget* m_free = nullptr;
    QCheckBox* m_more;
    QPushButton* m_clear;
};

// A drop-down button whose face is the current colour; it opens a flyout with a ColorGrid.
class ColorField : public FormField {
    Q_OBJECT
public:
    ColorField(const LocalText& label, std::optional<QColor> value, QList<QColor> presets,
               std::function<void(std::optional<QColor>)> onChanged, QWidget* parent = nullptr);
    std::optional<QColor> value() const { return m_value; }
    QAbstractButton* button() const { return m_button; }
    // Opens the flyout; its grid.
    ColorGrid* openFlyout();

private:
    std::optional<QColor> m_value;
    QList<QColor> m_presets;
    std::function<void(std::optional<QColor>)> m_onChanged;
    QAbstractButton* m_button;
};
