/*
 * Builds one price row as a picker field, wrapping the bare expression in a select option on the
 * way in and unwrapping it on the way out. The picker hands the current expression to the supplied
 * opener and turns a saved answer back into an option; a cancelled edit stays empty.
 */
#include "reports/PriceExpressionField.h"

#include "core/app/Localization.h"
#include "core/model/Options.h"

PriceExpressionField* priceExpressionField(int rowNumber, std::optional<PriceExpression> value,
                                           QList<PriceTimeMode> modes, PriceExpressionEditorOpener openEditor,
                                           std::function<void(const PriceExpression&)> onChanged,
                                           PriceExpressionField::Options settings) {
    const LocalText title = LocalText(tr3(QStringLiteral("價格"), QStringLiteral("Giá"), QStringLiteral("Price")))
                                .mapped([rowNumber](const QString& price) {
                                    return price + QStringLiteral(" #") + QString::number(rowNumber);
                                });
    PriceExpressionField::Picker picker =
        [title, modes, openEditor](QWidget* context, std::optional<SelectOption<PriceExpression>> current)
        -> QCoro::Task<std::optional<SelectOption<PriceExpression>>> {
        // Arguments are worked out before the co_await: a conditional expression inside it
        // miscompiles with the compiler we build with.
        std::optional<PriceExpression> expression;
        if (current) expression = current->value;
        // Read when the picker opens, not when the row is built. The local lives in the coroutine
        // frame, so the reference the opener receives stays valid while the editor is open.
        const QString shownTitle = title.text();
        const std::optional<PriceExpression> saved = co_await openEditor(context, shownTitle, modes, expression);
        if (!saved) co_return std::nullopt;
        co_return priceExpressionOption(*saved);
    };
    return new PriceExpressionField(
        title, value ? std::optional(priceExpressionOption(*value)) : std::nullopt, picker,
        [onChanged](const SelectOption<PriceExpression>& o) {
            if (onChanged) onChanged(o.value);
        },
        std::move(settings));
}
