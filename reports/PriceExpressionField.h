#pragma once
// One price row of the cost report form: a picker field over a price expression.

#include "core/model/ReportRecords.h"
#include "core/model/SelectOption.h"
#include "shell/ui/PickerFields.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// The price rows of the cost report editor: a picker field labelled "Price #<row>" over the
// price expression; the picker opens the report screens' price expression editor as a dialog
// (title, the time modes offered, the current expression) and answers the saved expression,
// or none on cancel. onChanged receives the bare expression.
using PriceExpressionEditorOpener = std::function<QCoro::Task<std::optional<PriceExpression>>(
    QWidget* context, const QString& title, const QList<PriceTimeMode>& modes, std::optional<PriceExpression> current)>;
using PriceExpressionField = PickerFormField<SelectOption<PriceExpression>>;
PriceExpressionField* priceExpressionField(int rowNumber, std::optional<PriceExpression> value,
                                           QList<PriceTimeMode> modes, PriceExpressionEditorOpener openEditor,
                                           std::function<void(const PriceExpression&)> onChanged,
                                           PriceExpressionField::Options settings = {});
