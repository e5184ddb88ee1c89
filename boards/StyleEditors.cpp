/*
 * Turns configured values into option lists and runs the editors of text and box styles. An editor
 * copies the current style into a form on the heap, its fields write each change into that form,
 * and "Done" reads the result from it, so the caller's style is untouched while the dialog is
 * open. The two style fields await these editors and take over a result only when there is one.
 */
#include "boards/StyleEditors.h"

#include "boards/BoardStyles.h"
#include "boards/BoardTexts.h"
#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/AppConfig.h"
#include "core/model/Options.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SelectFields.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {
// Widening to 64 bits keeps the value positive: 0xFF000000 stays 4278190080. The dereference needs
// argbToColor to give a colour for each present value.
QList<QColor> colorsOf(const QList<quint32>& argbs) {
    QList<QColor> colors;
    for (quint32 argb : argbs) colors << *argbToColor(qint64(argb));
    return colors;
}
}  // namespace

QList<double> fontSizeOptions() {
    return configuredList("fontSize", &AppConfigHolder::fontSize);
}
QList<QColor> colorOptions() {
    return colorsOf(configuredList("color", &AppConfigHolder::color));
}
QList<QColor> backgroundColorOptions() {
    return colorsOf(configuredList("bgColor", &AppConfigHolder::bgColor));
}
QList<double> borderWidthOptions() {
    return configuredList("borderWidth", &AppConfigHolder::borderWidth);
}
QList<double> borderRadiusOptions() {
    return configuredList("borderRadius", &AppConfigHolder::borderRadius);
}
// Clamping comes before the search for repeats, so values that only become equal by it are offered
// once: 2, 20, 15, -1 gives 2, 15, 0, in the order of first appearance.
QList<qint64> fractionDigitOptions() {
    QList<qint64> digits;
    for (int d : configuredList("fractionDigit", &AppConfigHolder::fractionDigit)) {
        const qint64 clamped = std::clamp(d, 0, 15);
        if (!digits.contains(clamped)) digits << clamped;
    }
    return digits;
}
QList<SelectOption<qint64>> readIntervalOptions() {
    QList<SelectOption<qint64>> options;
    for (int seconds : configuredList("readInterval", &AppConfigHolder::readInterval))
        options << readIntervalOption(seconds);
    return options;
}
// The choices of font style and weight come from the enumerations themselves, so unlike the lists
// above they do not depend on the configuration.
QList<SelectOption<FontStyle>> fontStyleOptions() { return optionsOf(enumValues<FontStyle>(), &fontStyleOption); }
QList<SelectOption<FontWeightEnum>> fontWeightOptions() {
    return optionsOf(enumValues<FontWeightEnum>(), &fontWeightOption);
}

// An absent style and one whose four values are all absent give the same form; toStyle cannot tell
// them apart afterwards and gives a style in both cases.
TextStyleForm TextStyleForm::of(const std::optional<TextStyleSetting>& style) {
    if (!style) return {};
    return {style->color, style->fontSize, style->fontStyle, style->fontWeight};
}

TextStyleSetting TextStyleForm::toStyle() const { return {color, fontSize, fontStyle, fontWeight}; }

// The braces fill the fields by position, here and in toBoxStyle. backgroundColor and borderColor
// have the same type, so swapping them would still compile and exchange the two colours.
BoxStyleForm BoxStyleForm::of(const std::optional<BoxStyle>& style) {
    if (!style) return {};
    return {style->backgroundColor, style->borderColor, style->borderWidth, style->borderRadius};
}

std::optional<BoxStyle> BoxStyleForm::toBoxStyle() const {
    // What counts is whether a value is there, not what it is: a border width of 0 alone still
    // makes a box style.
    if (!backgroundColor && !borderColor && !borderWidth && !borderRadius) return std::nullopt;
    return BoxStyle{backgroundColor, borderColor, borderWidth, borderRadius};
}

namespace {
// Creating the layout on the content widget installs it there, so the fields added to the column
// become children of that widget and are deleted with it.
QVBoxLayout* formColumn(QWidget* content) {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return column;
}

// A select field with an empty first choice over enumeration options.
template <typename E>
SelectField<E>* enumSelect(const LocalText& label, QList<SelectOption<E>> options, std::optional<E> value,
                           std::function<void(std::optional<E>)> store) {
    // The stored value is looked up here because the options are moved into the field below. A
    // value that is not among them leaves current empty, and the field then starts without a
    // choice.
    std::optional<SelectOption<E>> current;
    for (const auto& o : options)
        if (value && o.value == *value) current = o;
    typename SelectField<E>::Options settings;
    settings.allowEmpty = true;
    return new SelectField<E>(
        label, std::move(options), current,
        [store = std::move(store)](const std::optional<SelectOption<E>>& chosen) {
            // The empty first choice arrives as no option and is stored as an absent value, which
            // is how a set font style or weight is cleared again.
            store(chosen ? std::optional<E>(chosen->value) : std::nullopt);
        },
        settings);
}

// The field writes through the raw pointer at each change, so the target must live as long as the
// field can still report one. The editors below point it into their shared form.
QWidget* colorField(const LocalText& label, std::optional<qint64>* target, QList<QColor> presets, const char* name) {
    auto* field = new ColorField(label, argbToColor(*target), std::move(presets),
                                 [target](std::optional<QColor> color) { *target = colorToArgb(color); });
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

// The same rule holds for target as in colorField. It is read once here for the starting value and
// from then on only written.
QWidget* decimalField(const LocalText& label, std::optional<double>* target, const QList<double>& options,
                      const char* name) {
    auto* field = doubleSelectField(*target, options, label, [target](std::optional<double> v) { *target = v; }, {},
                                    {}, false, std::nullopt, true);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

}  // namespace

EditorDialog::Options doneEditorOptions(const LocalText& title) {
    EditorDialog::Options options;
    options.title = title;
    options.saveText = boardText::done();
    options.saveGlyph = false;
    return options;
}

QCoro::Task<std::optional<TextStyleSetting>> showTextStyleEditor(QWidget* context,
                                                                 std::optional<TextStyleSetting> current,
                                                                 LocalText title) {
    // The form is shared because the fields outlive this setup code: the number and colour fields
    // hold bare pointers into it, while the callbacks of the two selects and done hold a
    // reference. The coroutine keeps its own reference across the co_await.
    auto form = std::make_shared<TextStyleForm>(TextStyleForm::of(current));
    auto* content = new QWidget;
    QVBoxLayout* column = formColumn(content);
    column->addWidget(decimalField(boardText::fontSize(), &form->fontSize, fontSizeOptions(), "fontSize"));
    auto* fontStyle = enumSelect<FontStyle>(boardText::fontStyle(), fontStyleOptions(), form->fontStyle,
                                            [form](std::optional<FontStyle> v) { form->fontStyle = v; });
    fontStyle->setObjectName(QStringLiteral("fontStyle"));
    column->addWidget(fontStyle);
    auto* fontWeight = enumSelect<FontWeightEnum>(boardText::fontWeight(), fontWeightOptions(), form->fontWeight,
                                                  [form](std::optional<FontWeightEnum> v) { form->fontWeight = v; });
    fontWeight->setObjectName(QStringLiteral("fontWeight"));
    column->addWidget(fontWeight);
    column->addWidget(colorField(boardText::color(), &form->color, colorOptions(), "color"));
    // Reads the form when it is called, not when it is made, so the latest field values count.
    // With all fields empty it still gives a style, one without values.
    auto done = [form]() -> std::optional<TextStyleSetting> { return form->toStyle(); };
    const EditorDialog::Options options = doneEditorOptions(title);
    co_return co_await runEditorDialog<TextStyleSetting>(context, content, options, done, nullptr);
}

QCoro::Task<std::optional<std::optional<BoxStyle>>> showBoxStyleEditor(QWidget* context,
                                                                       std::optional<BoxStyle> current,
                                                                       LocalText title) {
    // Here no field callback holds a reference to the form; the four fields point into it, and the
    // coroutine's own reference and the one in done keep it alive while the dialog runs.
    auto form = std::make_shared<BoxStyleForm>(BoxStyleForm::of(current));
    auto* content = new QWidget;
    QVBoxLayout* column = formColumn(content);
    column->addWidget(
        colorField(boardText::backgroundColor(), &form->backgroundColor, backgroundColorOptions(), "backgroundColor"));
    column->addWidget(colorField(boardText::borderColor(), &form->borderColor, colorOptions(), "borderColor"));
    column->addWidget(decimalField(boardText::borderWidth(), &form->borderWidth, borderWidthOptions(), "borderWidth"));
    column->addWidget(
        decimalField(boardText::borderRadius(), &form->borderRadius, borderRadiusOptions(), "borderRadius"));
    // An empty form gives a filled outer optional around an empty inner one. That is the answer
    // "no box style", which the caller must keep apart from the empty outer optional of a
    // cancelled dialog.
    auto done = [form]() -> std::optional<std::optional<BoxStyle>> { return form->toBoxStyle(); };
    const EditorDialog::Options options = doneEditorOptions(title);
    co_return co_await runEditorDialog<std::optional<BoxStyle>>(context, content, options, done, nullptr);
}

SelectOption<TextStyleSetting> textStyleOptionOver(const TextStyleSetting& style, const AppTextStyle& base) {
    // The option is made with the look of the plain base first; then its look is replaced by that
    // of the style applied to the base. The base affects only the drawing.
    SelectOption<TextStyleSetting> option = textStyleOption(style, optionTextStyleOf(base));
    option.textStyle = optionTextStyleOf(applyTo(style, base));
    return option;
}

TextStyleField* textStyleField(const AppTextStyle& base, std::optional<TextStyleSetting> current,
                               const LocalText& label, std::function<void(const TextStyleSetting&)> onChanged,
                               QWidget* parent) {
    std::optional<SelectOption<TextStyleSetting>> value;
    if (current) value = textStyleOptionOver(*current, base);
    // The captures live in the lambda object, not in the coroutine's frame, and base is read again
    // after the co_await. The lambda object must therefore stay alive until the coroutine has
    // ended.
    auto picker = [base, label](QWidget* context, std::optional<SelectOption<TextStyleSetting>> shown)
        -> QCoro::Task<std::optional<SelectOption<TextStyleSetting>>> {
        std::optional<TextStyleSetting> style = shown ? std::optional<TextStyleSetting>(shown->value) : std::nullopt;
        const std::optional<TextStyleSetting> edited = co_await showTextStyleEditor(context, style, label);
        if (!edited) co_return std::nullopt;
        co_return textStyleOptionOver(*edited, base);
    };
    return new TextStyleField(
        label, value, picker,
        [onChanged = std::move(onChanged)](const SelectOption<TextStyleSetting>& chosen) {
            if (onChanged) onChanged(chosen.value);
        },
        {}, parent);
}

namespace {
// The box of the box style field: "Empty" in a text box, or the frame over 32 px.
class BoxStylePreview : public QAbstractButton {
public:
    explicit BoxStylePreview(QWidget* parent) : QAbstractButton(parent) {
        setFixedHeight(32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        ContentDialog::markAsInput(this);
    }
    // Only the frame is set here; the text for the state without a frame is set separately, so a
    // caller has to change both together, as BoxStyleField::refresh does.
    void setDecoration(std::optional<BoardDecoration> decoration) {
        m_decoration = std::move(decoration);
        update();
    }
    QSize sizeHint() const override { return QSize(160, 32); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A frame takes the whole box, and the text is not drawn even if one is set.
        if (m_decoration) {
            m_decoration->paint(p, QRectF(rect()));
            return;
        }
        const AppTheme& theme = appThemeOf(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme.palette().borderGrey(), 1));
        p.setBrush(theme.palette().white());
        // A pen 1 px wide is centred on its path, so the path is moved in by half a pixel: in a
        // box 160 px wide it runs from 0.5 to 159.5 and the stroke stays inside.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const AppTextStyle body = theme.darkBodyStyle();
        p.setFont(body.font());
        p.setPen(body.color);
        p.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    std::optional<BoardDecoration> m_decoration;
};
}  // namespace

BoxStyleField::BoxStyleField(const LocalText& label, std::optional<BoxStyle> value,
                             std::function<void(const std::optional<BoxStyle>&)> onChanged, QWidget* parent)
    : FormField(parent), m_label(label), m_value(std::move(value)), m_onChanged(std::move(onChanged)) {
    auto* box = new BoxStylePreview(this);
    // m_box has to be set before refresh, which works on it.
    m_box = box;
    setUpFrame(label, box, false);
    refresh();
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    // Nobody awaits it, so the coroutine catches its own exceptions.
    connect(box, &QAbstractButton::clicked, this, [this] { openBoxStyleDialog(); });
}

bool BoxStyleField::showsEmpty() const { return !toDecoration(m_value); }

void BoxStyleField::refresh() {
    // The cast holds because the constructor puts nothing but a BoxStylePreview into m_box.
    auto* box = static_cast<BoxStylePreview*>(m_box);
    const std::optional<BoardDecoration> decoration = toDecoration(m_value);
    setLocalText(box, decoration ? LocalText() : LocalText(boardText::empty()));
    box->setDecoration(decoration);
}

QCoro::Task<> BoxStyleField::openBoxStyleDialog() {
    // The field can be deleted while the dialog is open. The guard and the copies of value and
    // title live in the coroutine, and members are touched after the co_await only once self has
    // been checked.
    QPointer<BoxStyleField> self(this);
    const std::optional<BoxStyle> current = m_value;
    const LocalText title = m_label;
    try {
        const std::optional<std::optional<BoxStyle>> result = co_await showBoxStyleEditor(this, current, title);
        if (!result || !self) co_return;
        // The inner optional may be empty, which clears the style. Value and box are brought up to
        // date before the callback, so a handler that asks the field already sees the new state.
        m_value = *result;
        refresh();
        if (m_onChanged) m_onChanged(*result);
    } catch (const std::exception&) {
        writeLog(QStringLiteral("box style editor failed: ") + failureText(std::current_exception()));
    }
}
