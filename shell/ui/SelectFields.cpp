#include "shell/ui/SelectFields.h"

#include "core/app/Formatting.h"
#include "shell/ui/IconFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>

ChevronComboBox::ChevronComboBox(QWidget* parent) : QComboBox(parent) {
    setFont(appThemeOf(this).darkBodyStyle().font());
    setMinimumHeight(32);
}

void ChevronComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter p(this);
    const QColor color = isEnabled() ? appThemeOf(this).palette().grey() : appThemeOf(this).palette().borderGrey();
    const int size = 16;
    const QRect box(width() - size - 10, (height() - size) / 2, size, size);
    p.drawPixmap(box, iconPixmap(Glyph::chevronDown, size, color, devicePixelRatioF()));
}

SelectFieldBase::SelectFieldBase(const QString& label, const QStringList& labels, int selected, const Config& config,
                                 QWidget* parent)
    : FormField(parent), m_allowEmpty(config.allowEmpty), m_selected(selected) {
    m_combo = new ChevronComboBox(this);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_allowEmpty) m_combo->addItem(QString());
    m_combo->addItems(labels);
    const int offset = m_allowEmpty ? 1 : 0;
    m_combo->setCurrentIndex(selected >= 0 ? selected + offset : (m_allowEmpty ? 0 : -1));
    m_combo->setEnabled(config.enabled);
    setUpFrame(label, m_combo, config.required);
    setMessage(config.message);
    connect(m_combo, &QComboBox::activated, this, [this, offset](int index) {
        m_selected = index - offset;  // the empty entry gives -1
        Q_EMIT chosen(m_selected);
    });
}

QStringList SelectFieldBase::entryTexts() const {
    QStringList texts;
    for (int i = 0; i < m_combo->count(); ++i) texts << m_combo->itemText(i);
    return texts;
}

SelectField<qint64>* intSelectField(std::optional<qint64> value, const QList<qint64>& options, const QString& label,
                                    std::function<void(std::optional<qint64>)> onChanged,
                                    std::function<bool(std::optional<qint64>)> check, bool enabled,
                                    const QString& message, bool required, bool allowEmpty) {
    using Option = SelectOption<qint64>;
    auto optionOf = [](qint64 v) { return Option{v, [v](const KVLocalizations&) { return QString::number(v); }}; };
    QList<Option> list;
    for (qint64 v : options) list << optionOf(v);
    SelectField<qint64>::Options settings;
    if (check) settings.check = [check](const std::optional<Option>& o) { return check(o ? std::optional(o->value) : std::nullopt); };
    settings.message = message;
    settings.required = required;
    settings.allowEmpty = allowEmpty;
    settings.enabled = enabled;
    return new SelectField<qint64>(
        label, list, value ? std::optional(optionOf(*value)) : std::nullopt,
        [onChanged](const std::optional<Option>& o) {
            if (onChanged) onChanged(o ? std::optional(o->value) : std::nullopt);
        },
        settings);
}

SelectField<QString>* stringSelectField(const QString& message, std::optional<QString> value, const QStringList& options,
                                        const QString& label, std::function<void(std::optional<QString>)> onChanged,
                                        std::function<bool(std::optional<QString>)> check) {
    using Option = SelectOption<QString>;
    auto optionOf = [](const QString& v) { return Option{v, [v](const KVLocalizations&) { return v; }}; };
    QList<Option> list;
    for (const QString& v : options) list << optionOf(v);
    SelectField<QString>::Options settings;
    if (check) settings.check = [check](const std::optional<Option>& o) { return check(o ? std::optional(o->value) : std::nullopt); };
    settings.message = message;
    settings.required = true;
    settings.allowEmpty = true;
    return new SelectField<QString>(
        label, list, value ? std::optional(optionOf(*value)) : std::nullopt,
        [onChanged](const std::optional<Option>& o) {
            if (onChanged) onChanged(o ? std::optional(o->value) : std::nullopt);
        },
        settings);
}

SelectField<double>* doubleSelectField(std::optional<double> value, const QList<double>& options, const QString& label,
                                       std::function<void(std::optional<double>)> onChanged,
                                       std::function<bool(std::optional<double>)> check, const QString& message,
                                       bool required, std::optional<int> fractionDigits, bool allowEmpty,
                                       const QString& unit) {
    using Option = SelectOption<double>;
    auto optionOf = [fractionDigits, unit](double v) {
        return Option{v, [v, fractionDigits, unit](const KVLocalizations&) {
                          const QString number = formatNumber(v, fractionDigits);
                          return unit.isEmpty() ? number : number + u' ' + unit;
                      }};
    };
    QList<Option> list;
    for (double v : options) list << optionOf(v);
    SelectField<double>::Options settings;
    if (check) settings.check = [check](const std::optional<Option>& o) { return check(o ? std::optional(o->value) : std::nullopt); };
    settings.message = message;
    settings.required = required;
    settings.allowEmpty = allowEmpty;
    return new SelectField<double>(
        label, list, value ? std::optional(optionOf(*value)) : std::nullopt,
        [onChanged](const std::optional<Option>& o) {
            if (onChanged) onChanged(o ? std::optional(o->value) : std::nullopt);
        },
        settings);
}

LabelledComboBoxBase::LabelledComboBoxBase(const QString& label, QComboBox* combo, QWidget* parent) : QWidget(parent) {
    const AppTheme& theme = appThemeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* text = new QLabel(label, this);
    applyTextStyle(text, theme.darkSubtitleStyle());
    row->addWidget(text);
    combo->setParent(this);
    combo->setFont(theme.darkBodyStyle().font());
    row->addWidget(combo);
    row->addStretch(1);
}

SuggestTextFieldBase::SuggestTextFieldBase(const QString& label, const QStringList& suggestions, const QString& text,
                                           bool required, QWidget* parent)
    : FormField(parent) {
    m_combo = new ChevronComboBox(this);
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->addItems(suggestions);
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(text);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setUpFrame(label, m_combo, required);
    connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, &SuggestTextFieldBase::textChosen);
    connect(m_combo, &QComboBox::activated, this, [this](int index) { Q_EMIT textChosen(m_combo->itemText(index)); });
}
