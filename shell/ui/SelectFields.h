#pragma once
// Drop-down fields over SelectOptions: the labelled select field and its builders for texts,
// integers and decimals, the bare option drop-down, the editable suggestion field, the labelled
// combo box and the enumeration combo box. Every one reports the user's choice at once through
// its callback (a choice in the list, not a change made by code) and writes nowhere itself.
// Each keeps its selection in its own state, taken from the given value when it is created.

#include "core/model/SelectOption.h"
#include "shell/ui/FormFieldFrame.h"
#include "shell/ui/LocalTexts.h"

#include <QComboBox>
#include <QPointer>

#include <functional>
#include <optional>

// A combo box that draws the chevron-down icon of the icon font.
class ChevronComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ChevronComboBox(QWidget* parent = nullptr);
    // As wide as its longest option when there is room, but never wider than the room it is
    // given (a long option is cut instead of pushing the field out of its dialog).
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The untyped part of SelectField: labels, the optional empty first entry, the selection.
class SelectFieldBase : public FormField {
    Q_OBJECT
public:
    struct Config {
        bool required = false;
        bool allowEmpty = false;
        bool enabled = true;
        LocalText message{};
    };
    // index into the option list, or -1 for none.
    int selectedIndex() const { return m_selected; }
    QComboBox* comboBox() const { return m_combo; }
    // The entries as shown, the empty first entry included.
    QStringList entryTexts() const;

Q_SIGNALS:
    void chosen(int optionIndex);

protected:
    SelectFieldBase(const LocalText& label, const QList<LocalText>& labels, int selected, const Config& config,
                    QWidget* parent);

private:
    QComboBox* m_combo;
    bool m_allowEmpty;
    int m_selected;
};

template <typename T>
class SelectField : public SelectFieldBase {
public:
    using Option = SelectOption<T>;
    struct Options {
        std::function<bool(const std::optional<Option>&)> check{};
        LocalText message{};
        bool required = false;
        bool allowEmpty = false;
        bool enabled = true;
    };
    SelectField(const LocalText& label, QList<Option> options, std::optional<Option> value,
                std::function<void(const std::optional<Option>&)> onChanged, Options settings = {},
                QWidget* parent = nullptr)
        : SelectFieldBase(label, labelsOf(options), indexOf(options, value),
                          Config{settings.required, settings.allowEmpty, settings.enabled, settings.message}, parent),
          m_options(std::move(options)) {
        if (settings.check) setCurrentCheck([this, check = settings.check] { return check(this->value()); });
        // The message is judged once the form holds the choice (checks may read the form).
        QObject::connect(this, &SelectFieldBase::chosen, this, [this, onChanged = std::move(onChanged)](int) {
            const QPointer<SelectFieldBase> self(this);
            if (onChanged) onChanged(this->value());
            if (self) refreshMessage();
        });
    }

    std::optional<Option> value() const {
        return selectedIndex() >= 0 ? std::optional<Option>(m_options.at(selectedIndex())) : std::nullopt;
    }

private:
    static QList<LocalText> labelsOf(const QList<Option>& options) {
        QList<LocalText> labels;
        for (const Option& o : options)
            labels << LocalText([o](const KVLocalizations& language) { return o.label(language); });
        return labels;
    }
    static int indexOf(const QList<Option>& options, const std::optional<Option>& value) {
        return value ? int(options.indexOf(*value)) : -1;
    }

    QList<Option> m_options;
};

// A SelectField over integers labelled in decimal; callbacks get the bare integer.
SelectField<qint64>* intSelectField(std::optional<qint64> value, const QList<qint64>& options, const LocalText& label,
                                    std::function<void(std::optional<qint64>)> onChanged,
                                    std::function<bool(std::optional<qint64>)> check = {}, bool enabled = true,
                                    const LocalText& message = {}, bool required = false, bool allowEmpty = false);

// A SelectField over texts: always required, enabled and with the empty first entry.
SelectField<QString>* stringSelectField(const LocalText& message, std::optional<QString> value, const QStringList& options,
                                        const LocalText& label, std::function<void(std::optional<QString>)> onChanged,
                                        std::function<bool(std::optional<QString>)> check = {});

// A SelectField over decimals labelled with formatNumber and the fraction digits (and the unit
// after a space, when given); always enabled.
SelectField<double>* doubleSelectField(std::optional<double> value, const QList<double>& options, const LocalText& label,
                                       std::function<void(std::optional<double>)> onChanged,
                                       std::function<bool(std::optional<double>)> check = {},
                                       const LocalText& message = {}, bool required = false,
                                       std::optional<int> fractionDigits = std::nullopt, bool allowEmpty = false,
                                       const QString& unit = {});

// A combo box over labelled values: no frame, label or message. Full width unless sized to its
// content; an empty text while nothing is selected. The labels are asked for again after a
// language change.
template <typename T>
class ValueComboBox : public ChevronComboBox {
public:
    ValueComboBox(QList<T> values, std::optional<T> value, std::function<QString(const T&)> labelOf,
                  std::function<void(const T&)> onChanged, QWidget* parent = nullptr)
        : ChevronComboBox(parent), m_values(std::move(values)) {
        for (const T& v : m_values) addItem(labelOf(v));
        whenLanguageChanges(this, [this, labelOf] {
            for (int i = 0; i < m_values.size(); ++i) setItemText(i, labelOf(m_values.at(i)));
        });
        setCurrentIndex(value ? int(m_values.indexOf(*value)) : -1);
        QObject::connect(this, &QComboBox::activated, this, [this, onChanged = std::move(onChanged)](int index) {
            if (index >= 0 && index < m_values.size() && onChanged) onChanged(m_values.at(index));
        });
    }
    std::optional<T> value() const {
        return currentIndex() >= 0 ? std::optional<T>(m_values.at(currentIndex())) : std::nullopt;
    }

private:
    QList<T> m_values;
};

// The bare drop-down of options, as wide as its content.
template <typename T>
class OptionDropdown : public ValueComboBox<SelectOption<T>> {
public:
    OptionDropdown(QList<SelectOption<T>> options, std::optional<SelectOption<T>> value,
                   std::function<void(const SelectOption<T>&)> onChanged, QWidget* parent = nullptr)
        : ValueComboBox<SelectOption<T>>(std::move(options), std::move(value),
                                         [](const SelectOption<T>& o) { return o.label(currentLanguage()); },
                                         std::move(onChanged), parent) {
        this->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        this->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
};

// A full-width drop-down of enumeration values shown by their labels in a text style.
template <typename E>
class EnumComboBox : public ValueComboBox<E> {
public:
    EnumComboBox(QList<E> values, std::optional<E> value, std::function<QString(const E&)> labelOf,
                 std::function<void(const E&)> onChanged, std::optional<AppTextStyle> style = std::nullopt,
                 QWidget* parent = nullptr)
        : ValueComboBox<E>(std::move(values), std::move(value), std::move(labelOf), std::move(onChanged), parent) {
        this->setFont((style ? *style : appThemeOf(this).darkBodyStyle()).font());
        this->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
};

// One row: the label in the subtitle style, 10 px, a drop-down of the options in the body style.
class LabelledComboBoxBase : public QWidget {
    Q_OBJECT
protected:
    LabelledComboBoxBase(const LocalText& label, QComboBox* combo, QWidget* parent);
};

template <typename T>
class LabelledComboBox : public LabelledComboBoxBase {
public:
    LabelledComboBox(const LocalText& label, QList<SelectOption<T>> options, std::optional<SelectOption<T>> value,
                     std::function<void(const SelectOption<T>&)> onChanged, QWidget* parent = nullptr)
        : LabelledComboBox(label, new OptionDropdown<T>(std::move(options), std::move(value), std::move(onChanged)),
                           parent) {}
    OptionDropdown<T>* comboBox() const { return m_combo; }

private:
    LabelledComboBox(const LocalText& label, OptionDropdown<T>* combo, QWidget* parent)
        : LabelledComboBoxBase(label, combo, parent), m_combo(combo) {}

    OptionDropdown<T>* m_combo;
};

// The settings screens' name for the labelled combo box.
template <typename T>
using OptionComboBox = LabelledComboBox<T>;

// An editable text box with a drop-down of suggestions (the option labels). Typing and picking
// both hand the current text to the parser and its value to onChanged.
class SuggestTextFieldBase : public FormField {
    Q_OBJECT
public:
    QComboBox* comboBox() const { return m_combo; }
    QString text() const { return m_combo->currentText(); }

Q_SIGNALS:
    void textChosen(const QString& text);

protected:
    SuggestTextFieldBase(const LocalText& label, const QList<LocalText>& suggestions, const QString& text,
                         bool required, QWidget* parent);

private:
    QComboBox* m_combo;
};

template <typename T>
class SuggestTextField : public SuggestTextFieldBase {
public:
    struct Options {
        std::function<bool(const std::optional<T>&)> check{};
        LocalText message{};
        bool required = false;
    };
    SuggestTextField(const LocalText& label, const QList<SelectOption<T>>& options, std::optional<T> value,
                     std::function<std::optional<T>(const QString&)> parser,
                     std::function<void(const std::optional<T>&)> onChanged,
                     std::function<QString(const T&)> textOf, Options settings = {}, QWidget* parent = nullptr)
        : SuggestTextFieldBase(label, labelsOf(options), value ? textOf(*value) : QString(), settings.required, parent),
          m_parser(std::move(parser)) {
        if (settings.check) setCurrentCheck([this, check = settings.check] { return check(m_parser(text())); });
        setMessage(settings.message);
        QObject::connect(this, &SuggestTextFieldBase::textChosen, this,
                         [this, onChanged = std::move(onChanged)](const QString& t) {
                             const QPointer<SuggestTextFieldBase> self(this);
                             if (onChanged) onChanged(m_parser(t));
                             if (self) refreshMessage();
                         });
    }

private:
    static QList<LocalText> labelsOf(const QList<SelectOption<T>>& options) {
        QList<LocalText> labels;
        for (const auto& o : options)
            labels << LocalText([o](const KVLocalizations& language) { return o.label(language); });
        return labels;
    }
    std::function<std::optional<T>(const QString&)> m_parser;
};

// A field frame (label, " *" when required) around an EnumComboBox.
template <typename T>
class EnumSelectField : public FormField {
public:
    EnumSelectField(QList<SelectOption<T>> options, std::optional<SelectOption<T>> selected,
                    std::function<void(const SelectOption<T>&)> onChanged, const LocalText& label, bool required,
                    QWidget* parent = nullptr)
        : FormField(parent) {
        m_combo = new EnumComboBox<SelectOption<T>>(
            std::move(options), std::move(selected), [](const SelectOption<T>& o) { return o.label(currentLanguage()); },
            std::move(onChanged));
        setUpFrame(label, m_combo, required);
    }
    EnumComboBox<SelectOption<T>>* comboBox() const { return m_combo; }

private:
    EnumComboBox<SelectOption<T>>* m_combo;
};
