/*
 * Builds the drop-down inputs of a form: a combo box that paints its own chevron, a framed field
 * for choosing one entry, a combo box with a label beside it, and a text box with suggestions. The
 * framed field works with plain indexes and announces a choice through a signal. The int, string
 * and double factories go through one shared template, which wraps bare values into labelled
 * options and unwraps them again before the caller's callbacks run. Labels and suggestions are
 * held as localized texts, so they can follow a language change while the form is open.
 */
#include "shell/ui/SelectFields.h"

#include "core/app/Formatting.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LocalTexts.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>

ChevronComboBox::ChevronComboBox(QWidget* parent) : QComboBox(parent) {
    setFont(appThemeOf(this).darkBodyStyle().font());
    setMinimumHeight(32);
}

// The base class paints the whole box first; the chevron goes on top and would be painted over in
// the reverse order.
void ChevronComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter p(this);
    const QColor color = isEnabled() ? appThemeOf(this).palette().grey() : appThemeOf(this).palette().borderGrey();
    const int size = 16;
    // Right-aligned with a 10 pixel margin and centred vertically: in a box of 200 by 32 the
    // icon's corner lands at x = 200 - 16 - 10 = 174, y = (32 - 16) / 2 = 8.
    const QRect box(width() - size - 10, (height() - size) / 2, size, size);
    p.drawPixmap(box, iconPixmap(Glyph::chevronDown, size, color, devicePixelRatioF()));
}

// Caps the least width at 96 pixels, since the base hint grows with the entries and one long text
// could otherwise keep a narrow form from shrinking. A hint of 240 becomes 96, one of 60 stays 60.
QSize ChevronComboBox::minimumSizeHint() const {
    QSize size = QComboBox::minimumSizeHint();
    size.setWidth(std::min(size.width(), 96));
    return size;
}

// Two numberings meet here: m_selected counts within labels, with -1 for no choice, while the
// combo box counts rows, shifted by one when a blank row leads the list.
SelectFieldBase::SelectFieldBase(const LocalText& label, const QList<LocalText>& labels, int selected,
                                 const Config& config, QWidget* parent)
    : FormField(parent), m_allowEmpty(config.allowEmpty), m_selected(selected) {
    m_combo = new ChevronComboBox(this);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_allowEmpty) m_combo->addItem(QString());
    const int offset = m_allowEmpty ? 1 : 0;
    for (int i = 0; i < labels.size(); ++i) {
        // The row has to exist before a localized text can be attached to it.
        m_combo->addItem(QString());
        setLocalItemText(m_combo, i + offset, labels[i]);
    }
    // With the blank row, selected 2 shows row 3 and -1 shows row 0. Without it, -1 must be set
    // explicitly, because Qt makes the first row added to an empty combo box current.
    m_combo->setCurrentIndex(selected >= 0 ? selected + offset : (m_allowEmpty ? 0 : -1));
    m_combo->setEnabled(config.enabled);
    setUpFrame(label, m_combo, config.required);
    setMessage(config.message);
    // The activated signal comes from user choices only, so the setCurrentIndex call above reports
    // nothing. m_selected is updated before chosen goes out, so listeners already see the new
    // index.
    connect(m_combo, &QComboBox::activated, this, [this, offset](int index) {
        m_selected = index - offset;  // the empty entry gives -1
        Q_EMIT chosen(m_selected);
    });
}

// Texts in row order as currently displayed, including the leading blank one when empty is
// allowed.
QStringList SelectFieldBase::entryTexts() const {
    QStringList texts;
    for (int i = 0; i < m_combo->count(); ++i) texts << m_combo->itemText(i);
    return texts;
}

namespace {
// A SelectField over bare values: each value becomes an option with its label; the check and
// onChanged receive the bare value (none for the empty entry).
template <typename T>
SelectField<T>* bareValueSelectField(const LocalText& label, const QList<T>& values, const std::optional<T>& value,
                                     std::function<QString(const T&)> labelOf,
                                     std::function<void(std::optional<T>)> onChanged,
                                     std::function<bool(std::optional<T>)> check,
                                     typename SelectField<T>::Options settings) {
    using Option = SelectOption<T>;
    // The label function ignores the language and holds its own copies of the value and labelOf,
    // so an option stays usable after this call returns.
    auto optionOf = [labelOf](const T& v) { return Option{v, [v, labelOf](const KVLocalizations&) { return labelOf(v); }}; };
    auto bare = [](const std::optional<Option>& o) { return o ? std::optional<T>(o->value) : std::nullopt; };
    QList<Option> list;
    for (const T& v : values) list << optionOf(v);
    // Wrapped only when a check was given: a wrapper around an empty function would itself count
    // as set, and calling it would throw.
    if (check) settings.check = [check, bare](const std::optional<Option>& o) { return check(bare(o)); };
    return new SelectField<T>(
        label, list, value ? std::optional(optionOf(*value)) : std::nullopt,
        [onChanged, bare](const std::optional<Option>& o) {
            if (onChanged) onChanged(bare(o));
        },
        settings);
}
}  // namespace

SelectField<qint64>* intSelectField(std::optional<qint64> value, const QList<qint64>& options, const LocalText& label,
                                    std::function<void(std::optional<qint64>)> onChanged,
                                    std::function<bool(std::optional<qint64>)> check, bool enabled,
                                    const LocalText& message, bool required, bool allowEmpty) {
    SelectField<qint64>::Options settings;
    settings.message = message;
    settings.required = required;
    settings.allowEmpty = allowEmpty;
    settings.enabled = enabled;
    return bareValueSelectField<qint64>(
        label, options, value, [](const qint64& v) { return QString::number(v); }, std::move(onChanged),
        std::move(check), settings);
}

// Always required, yet with a blank row, so the user can go back to no choice; onChanged then
// receives nullopt.
SelectField<QString>* stringSelectField(const LocalText& message, std::optional<QString> value, const QStringList& options,
                                        const LocalText& label, std::function<void(std::optional<QString>)> onChanged,
                                        std::function<bool(std::optional<QString>)> check) {
    SelectField<QString>::Options settings;
    settings.message = message;
    settings.required = true;
    settings.allowEmpty = true;
    return bareValueSelectField<QString>(
        label, options, value, [](const QString& v) { return v; }, std::move(onChanged), std::move(check), settings);
}

SelectField<double>* doubleSelectField(std::optional<double> value, const QList<double>& options, const LocalText& label,
                                       std::function<void(std::optional<double>)> onChanged,
                                       std::function<bool(std::optional<double>)> check, const LocalText& message,
                                       bool required, std::optional<int> fractionDigits, bool allowEmpty,
                                       const QString& unit) {
    SelectField<double>::Options settings;
    settings.message = message;
    settings.required = required;
    settings.allowEmpty = allowEmpty;
    return bareValueSelectField<double>(
        label, options, value,
        [fractionDigits, unit](const double& v) {
            const QString number = formatNumber(v, fractionDigits);
            // The unit is part of the label only: 2.5 shown as "2.5" with unit "mm" reads "2.5
            // mm", while callbacks still get the bare 2.5.
            return unit.isEmpty() ? number : number + u' ' + unit;
        },
        std::move(onChanged), std::move(check), settings);
}

LabelledComboBoxBase::LabelledComboBoxBase(const LocalText& label, QComboBox* combo, QWidget* parent) : QWidget(parent) {
    const AppTheme& theme = appThemeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* text = new QLabel(this);
    setLocalText(text, label);
    applyTextStyle(text, theme.darkSubtitleStyle());
    row->addWidget(text);
    // This widget becomes the combo box's parent and so deletes it; the caller must not.
    combo->setParent(this);
    combo->setFont(theme.darkBodyStyle().font());
    row->addWidget(combo);
    // The stretch takes the spare width, keeping label and combo box together at the leading edge.
    row->addStretch(1);
}

SuggestTextFieldBase::SuggestTextFieldBase(const LocalText& label, const QList<LocalText>& suggestions,
                                           const QString& text, bool required, QWidget* parent)
    : FormField(parent) {
    m_combo = new ChevronComboBox(this);
    m_combo->setEditable(true);
    // Typed text is never added as a row, so rows keep matching suggestions one to one, which the
    // language update relies on.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    for (const LocalText& suggestion : suggestions) m_combo->addItem(suggestion.text());
    // The suggestions follow the language; the text in the box is the user's and stays.
    whenLanguageChanges(m_combo, [combo = m_combo, suggestions] {
        // Changing the text of the current row also rewrites the edit box, so the typed text is
        // saved first and put back afterwards.
        const QString typed = combo->currentText();
        for (int i = 0; i < suggestions.size(); ++i) combo->setItemText(i, suggestions[i].text());
        combo->setEditText(typed);
    });
    // Adding the first suggestion made it current. Clearing the index also empties the edit box,
    // so the initial text has to be set after this, not before.
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(text);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setUpFrame(label, m_combo, required);
    // textEdited fires for the user's typing but not for setEditText, so neither the initial text
    // nor a language change is reported. Picking a suggestion does not fire it either, hence the
    // second connection.
    connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, &SuggestTextFieldBase::textChosen);
    connect(m_combo, &QComboBox::activated, this, [this](int index) { Q_EMIT textChosen(m_combo->itemText(index)); });
}
