/*
 * Builds the rows that show a list of prices and the dialog that edits one of them. A row opens
 * the dialog through an opener; the dialog's fields write straight into a shared
 * PriceExpressionForm, and saving turns that form back into an expression, or into nothing while a
 * part is missing. The answer returns to the row, which calls replaceAt or append on
 * PriceListFields. These alter m_expressions, after which the rows are built anew and the whole
 * list is reported. Since rows are replaced this way, their callbacks carry an index and a copy of
 * their expression, checked before the list is touched.
 */
#include "reports/PriceExpressionEditor.h"

#include "core/app/Formatting.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/Options.h"
#include "core/model/PeriodExpression.h"
#include "reports/PriceExpressionField.h"
#include "reports/PriceSchedule.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/InputFormatters.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Validators.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// here when a mode is added.
TimeRangeMode rangeModeOf(PriceTimeMode mode) {
    switch (mode) {
    case PriceTimeMode::none: return TimeRangeMode::none;
    case PriceTimeMode::daily: return TimeRangeMode::daily;
    case PriceTimeMode::weekly: return TimeRangeMode::weekly;
    }
    return TimeRangeMode::none;
}

// timeMode() throws on a text that fits none of the modes; an empty result lets the rows and the
// dialog be built around such a text.
std::optional<PriceTimeMode> timeModeOf(const PriceExpression& expression) {
    try {
        return expression.timeMode();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An unreadable expression yields an empty optional, which is not equal to PriceTimeMode::none, so
// it does not count as an all-day price.
bool someAllDayPrice(const QList<PriceExpression>& expressions) {
    for (const PriceExpression& e : expressions)
        if (timeModeOf(e) == PriceTimeMode::none) return true;
    return false;
}

// pricesOverlap throws on a text it cannot read; that is logged and answered as no overlap, so the
// note stays hidden instead of the rebuild failing.
bool overlapping(const QList<PriceExpression>& expressions) {
    try {
        return pricesOverlap(expressions);
    } catch (const std::exception&) {
        writeLog(failureText(std::current_exception()));
        return false;
    }
}

// Gives "[a, b]", or "[]" for an empty list, for the messages of replaceAt and removeAt.
QString listText(const QList<PriceExpression>& expressions) {
    QStringList texts;
    for (const PriceExpression& e : expressions) texts << e.toText();
    return u'[' + texts.join(QStringLiteral(", ")) + u']';
}

// The fields of the dialog below "Type"; they are made again whenever the type changes.
class PriceExpressionContent : public QWidget {
public:
    // The form is shared with the dialog's save function, so what the callbacks here store is what
    // gets saved. showErrors is only borrowed: the caller makes this widget its parent afterwards.
    PriceExpressionContent(std::shared_ptr<PriceExpressionForm> form, ShowErrors* showErrors)
        : m_form(std::move(form)), m_showErrors(showErrors) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        using ModeField = SelectField<PriceTimeMode>;
        ModeField::Options modeOptions;
        modeOptions.required = true;
        modeOptions.message = EditorForm::requiredMessage();
        modeOptions.check = [](const std::optional<SelectOption<PriceTimeMode>>& chosen) { return chosen.has_value(); };
        // The starting choice has already passed through setMode, so it is one of the options
        // listed here or empty.
        auto* modeField = new ModeField(
            t("類型", "Loại", "Type"), optionsOf(m_form->modes, &priceTimeModeOption),
            m_form->mode ? std::optional(priceTimeModeOption(*m_form->mode)) : std::nullopt,
            [this](const std::optional<SelectOption<PriceTimeMode>>& chosen) {
                // Stored before the rebuild, because buildTimeFields reads the mode from the form
                // to decide which fields to make.
                m_form->setMode(chosen ? std::optional(chosen->value) : std::nullopt);
                buildTimeFields();
            },
            modeOptions, this);
        modeField->setObjectName(QStringLiteral("priceMode"));
        modeField->attachShowErrors(m_showErrors);
        column->addWidget(modeField);
        // Must exist before buildTimeFields empties and refills it. Being separate from the type
        // field, it can be cleared from within that field's own callback.
        m_timeFields = new QWidget(this);
        column->addWidget(m_timeFields);
        buildTimeFields();
    }

private:
    // Values already entered stay in the form when the type changes, so going from daily to weekly
    // shows the same times and price again. On the first call there is nothing to delete.
    void buildTimeFields() {
        // The old fields go at once: their callbacks write into the same form.
        delete m_timeFields->layout();
        // Deleting a layout leaves the widgets it arranged alive, so they are deleted separately;
        // their own children go with them.
        qDeleteAll(m_timeFields->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        // This works only because the old layout is gone: a widget that has a layout does not
        // accept a second one.
        auto* column = new QVBoxLayout(m_timeFields);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        if (!m_form->mode || *m_form->mode == PriceTimeMode::none) return;
        const bool weekly = *m_form->mode == PriceTimeMode::weekly;
        // The pick callback writes through value, a pointer into the form, so the form has to live
        // as long as the field can report a pick.
        const auto timeField = [&](const LocalText& label, std::optional<QDateTime>* value, const char* name) {
            DateTimeField::Options options;
            options.kind = weekly ? SmartPickerType::week : SmartPickerType::time;
            options.required = true;
            options.message = EditorForm::requiredMessage();
            options.check = [](const std::optional<QDateTime>& v) { return v.has_value(); };
            // A week field shows a weekday and a time: its value lies in the field's reference week.
            std::optional<QDateTime> shown = *value;
            // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday at 08:30 is shown
            // two days after the reference at 08:30. Only the shown copy moves; the form keeps its
            // own date until another is picked.
            if (shown && weekly)
                shown = QDateTime(DateTimeField::weekReference().addDays(shown->date().dayOfWeek() - 1), shown->time());
            auto* field = new DateTimeField(label, shown, [value](const QDateTime& picked) { *value = picked; },
                                            options, m_timeFields);
            field->setObjectName(QString::fromLatin1(name));
            field->attachShowErrors(m_showErrors);
            column->addWidget(field);
        };
        timeField(t("來自", "Từ", "From"), &m_form->from, "priceFrom");
        timeField(t("至", "Đến", "To"), &m_form->to, "priceTo");

        AppTextField::Options priceOptions;
        priceOptions.label = t("價格", "Giá", "Price");
        priceOptions.initialText = m_form->price ? formatNumber(*m_form->price) : QString();
        priceOptions.formatters = {&signedDecimalInputFilter};
        priceOptions.keyboard = KeyboardKind::number;
        priceOptions.required = true;
        priceOptions.message = EditorForm::requiredMessage();
        auto form = m_form;
        // Judges the number last parsed by the callback below, not the text: a lone "-" does not
        // parse, leaves the price empty and so fails the check.
        priceOptions.check = [form](const QString&) { return form->price.has_value(); };
        auto* price = new AppTextField(
            [form](const QString& text) {
                bool ok = false;
                const double v = text.toDouble(&ok);
                form->price = ok ? std::optional(v) : std::nullopt;
            },
            priceOptions, m_timeFields);
        price->setObjectName(QStringLiteral("priceValue"));
        price->attachShowErrors(m_showErrors);
        column->addWidget(price);
    }

    std::shared_ptr<PriceExpressionForm> m_form;
    ShowErrors* m_showErrors;
    QWidget* m_timeFields = nullptr;
};
}  // namespace

PriceExpressionForm PriceExpressionForm::of(QList<PriceTimeMode> modes, const std::optional<PriceExpression>& current,
                                            const QDateTime& reference) {
    PriceExpressionForm form;
    // Filled before setMode, which checks the choice against this list. An expression whose mode
    // is not offered keeps its window and price but starts with no type chosen.
    form.modes = std::move(modes);
    if (!current) return form;
    form.setMode(timeModeOf(*current));
    // Both ends stay empty when the text is not a daily or weekly period.
    form.from = windowStart(*current, reference);
    form.to = windowEnd(*current, reference);
    form.price = current->price;
    return form;
}

void PriceExpressionForm::setMode(std::optional<PriceTimeMode> chosen) {
    // A choice that is not offered clears the mode rather than keeping the earlier one, so
    // toPriceExpression then gives nothing.
    mode = chosen && modes.contains(*chosen) ? chosen : std::nullopt;
}

std::optional<PriceExpression> PriceExpressionForm::toPriceExpression() const {
    if (!mode) return std::nullopt;
    // Tested before the other fields, which may still hold values entered under another mode;
    // those are dropped here.
    if (*mode == PriceTimeMode::none) return PriceExpression{QStringLiteral("None"), std::nullopt};
    if (!from || !to || !price) return std::nullopt;
    const std::optional<QString> text = formatPeriodExpression(from, rangeModeOf(*mode), to);
    if (!text) return std::nullopt;
    return PriceExpression{*text, price};
}

QCoro::Task<std::optional<PriceExpression>> openPriceExpressionEditor(QWidget* context, const QString& title,
                                                                      const QList<PriceTimeMode>& modes,
                                                                      std::optional<PriceExpression> current) {
    auto form = std::make_shared<PriceExpressionForm>(PriceExpressionForm::of(modes, current));
    // Created before the content, whose constructor attaches its fields to it, and then parented
    // to the content so that both are deleted together.
    auto* showErrors = new ShowErrors;
    auto* content = new PriceExpressionContent(form, showErrors);
    showErrors->setParent(content);
    EditorDialog::Options options;
    options.title = title;
    // Holds its own share of the form and reads it when called, so it sees the latest input.
    auto save = [form]() { return form->toPriceExpression(); };
    co_return co_await runEditorDialog<PriceExpression>(context, content, options, save, showErrors);
}

bool priceListEditable(bool editing, bool configurationMode, bool savedListIsEmpty) {
    return editing || (savedListIsEmpty && !configurationMode);
}

PriceListFields::PriceListFields(QList<PriceExpression> expressions, bool editable,
                                 std::function<void(const QList<PriceExpression>&)> onChanged, QWidget* parent,
                                 Opener openEditor)
    : QWidget(parent), m_expressions(std::move(expressions)), m_editable(editable), m_onChanged(std::move(onChanged)),
      m_openEditor(std::move(openEditor)) {
    setObjectName(QStringLiteral("priceList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_rows = new QWidget(this);
    column->addWidget(m_rows);
    auto* note = new QLabel(this);
    setLocalText(note, t("註：如有重複，最後的價格將被採用。", "Lưu ý: Trong trường hợp trùng lặp, giá cuối cùng sẽ được sử dụng.",
                         "Note: In case overlapped, the last price will be used."));
    note->setObjectName(QStringLiteral("priceOverlapNote"));
    note->setWordWrap(true);
    applyTextStyle(note, appThemeOf(this).dangerBodyStyle());
    m_note = note;
    column->addWidget(note);
    // Calls rebuild() and not changed(), so the initial list is drawn without being reported to
    // m_onChanged. m_rows and m_note must both be set by now.
    rebuild();
}

// isHidden() follows the explicit setVisible() call, so the answer holds even before the window is
// on screen, when isVisible() would still be false.
bool PriceListFields::noteShown() const { return !m_note->isHidden(); }

// Direct children come back in the order rebuild() parented them; widgets nested inside a row are
// left out.
QList<QWidget*> PriceListFields::rows() const { return m_rows->findChildren<QWidget*>(Qt::FindDirectChildrenOnly); }

// The index alone does not prove that a row is current. If row 0 of [A, B, C] is removed while the
// picker of row 1 is open, its late answer carries B but finds C at index 1, and is refused.
void PriceListFields::replaceAt(qsizetype row, const PriceExpression& old, const PriceExpression& replacement) {
    if (row < 0 || row >= m_expressions.size() || !(m_expressions[row] == old))
        throw std::invalid_argument(("!!!Bad input--- invalid old expression: " + old.toText() + " -> " +
                                     listText(m_expressions)).toStdString());
    m_expressions[row] = replacement;
    changed();
}

// Checked as in replaceAt before anything is altered, so a refusal leaves the list and the rows as
// they were and reports nothing.
void PriceListFields::removeAt(qsizetype row, const PriceExpression& old) {
    if (row < 0 || row >= m_expressions.size() || !(m_expressions[row] == old))
        throw std::invalid_argument(("!!!Bad input--- invalid old expression: " + old.toText() + " -> " +
                                     listText(m_expressions)).toStdString());
    m_expressions.removeAt(row);
    changed();
}

// Needs no such check: the expression goes to the end, whatever happened to the list since the add
// row was drawn.
void PriceListFields::append(const PriceExpression& expression) {
    m_expressions.append(expression);
    changed();
}

// The rows are redrawn first, so a callback that asks for rows() or noteShown() already sees the
// new state.
void PriceListFields::changed() {
    rebuild();
    if (m_onChanged) m_onChanged(m_expressions);
}

void PriceListFields::rebuild() {
    // The rows are made again after each change; a row whose picker is still open keeps running
    // from its own copy and finds itself gone.
    QVBoxLayout* column = renewColumn(m_rows, 4);
    const bool allDay = someAllDayPrice(m_expressions);
    // Copied so that the lambda does not capture this; an open picker keeps a usable opener even
    // if the widget is destroyed.
    const Opener opener = m_openEditor;
    const PriceExpressionEditorOpener open = [opener](QWidget* context, const QString& title,
                                                      const QList<PriceTimeMode>& modes,
                                                      std::optional<PriceExpression> current) {
        return opener(context, title, modes, std::move(current));
    };
    // Turns null when the widget is destroyed, which guarded tests before it runs a change.
    QPointer<PriceListFields> self(this);
    const auto guarded = [self](const std::function<void()>& change) {
        if (!self) return;
        // The redraw and m_onChanged run inside the change, so standard exceptions from them are
        // logged here too.
        try {
            change();
        } catch (const std::exception&) {
            writeLog(failureText(std::current_exception()));
        }
    };
    // An editable list shows its rows even with an all-day price, but then gets no add row. A
    // read-only list with an all-day price shows no rows at all.
    if (m_editable || !allDay) {
        // An all-day price may only stand alone, so a single row can still switch to it, while
        // with two or more entries the rows offer daily and weekly only.
        const QList<PriceTimeMode> modes = m_expressions.size() >= 2
                                               ? QList<PriceTimeMode>{PriceTimeMode::daily, PriceTimeMode::weekly}
                                               : QList<PriceTimeMode>{PriceTimeMode::none, PriceTimeMode::daily,
                                                                      PriceTimeMode::weekly};
        for (qsizetype i = 0; i < m_expressions.size(); ++i) {
            // A copy, because the callbacks outlive this state of the list and compare it with
            // what then stands at index i.
            const PriceExpression old = m_expressions[i];
            PriceExpressionField::Options options;
            options.enabled = m_editable;
            if (m_editable)
                options.onClear = [self, guarded, i, old] { guarded([&] { self->removeAt(i, old); }); };
            auto* field = priceExpressionField(
                int(i + 1), old, modes, open,
                [self, guarded, i, old](const PriceExpression& e) { guarded([&] { self->replaceAt(i, old, e); }); },
                options);
            field->setParent(m_rows);
            field->setObjectName(QStringLiteral("priceRow%1").arg(i + 1));
            column->addWidget(field);
        }
    }
    if (m_editable && !allDay) {
        // Only the first entry may be all-day: with one daily price present, the add row already
        // offers just daily and weekly.
        const QList<PriceTimeMode> modes = m_expressions.isEmpty()
                                               ? QList<PriceTimeMode>{PriceTimeMode::none, PriceTimeMode::daily,
                                                                      PriceTimeMode::weekly}
                                               : QList<PriceTimeMode>{PriceTimeMode::daily, PriceTimeMode::weekly};
        auto* add = priceExpressionField(int(m_expressions.size() + 1), std::nullopt, modes, open,
                                         [self, guarded](const PriceExpression& e) {
                                             guarded([&] { self->append(e); });
                                         });
        add->setParent(m_rows);
        add->setObjectName(QStringLiteral("priceAddRow"));
        column->addWidget(add);
    }
    // The note sits beside m_rows, not in it, so a redraw changes only its visibility.
    m_note->setVisible(overlapping(m_expressions));
}
