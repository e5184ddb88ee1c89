#pragma once
// Editing the time-of-use prices of a cost report: the dialog that edits one price expression
// and the price rows of the cost report form with their overlap note.

#include "core/model/ReportRecords.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PriceExpressionOptionField;

// The working copy of the price expression dialog.
struct PriceExpressionForm {
    QList<PriceTimeMode> modes;          // the modes the dialog offers
    std::optional<PriceTimeMode> mode;   // none until chosen (or when not offered)
    std::optional<QDateTime> from;       // only the weekday and the time of day count
    std::optional<QDateTime> to;
    std::optional<double> price;

    // The form of an expression placed at the reference (its window around now); empty for none.
    static PriceExpressionForm of(QList<PriceTimeMode> modes, const std::optional<PriceExpression>& current,
                                  const QDateTime& reference = QDateTime::currentDateTime());
    // Keeps the mode only when it is offered.
    void setMode(std::optional<PriceTimeMode> chosen);
    // "None" without a price; a daily or weekly period with its price; none while the mode, or
    // for daily and weekly the from, to or price, is missing.
    std::optional<PriceExpression> toPriceExpression() const;
};

// The dialog (at most 368 × 756, titled with the title): "Type", then for daily and weekly "From",
// "To" and "Price"; "Cancel" and "Save". Gives the saved expression, or none when cancelled.
QCoro::Task<std::optional<PriceExpression>> openPriceExpressionEditor(QWidget* context, const QString& title,
                                                                      const QList<PriceTimeMode>& modes,
                                                                      std::optional<PriceExpression> current);

// Whether the price rows can be changed: always while the saved configuration is edited;
// otherwise only when the saved configuration holds an empty list (an absent one does not
// count) and the page is not in configuration mode.
bool priceListEditable(bool editing, bool configurationMode, bool savedListIsEmpty);

// The price rows of the cost report form: one row "Price #n" per expression, an empty add row
// while the list can grow, and the overlap note in red when windows of two expressions overlap.
// Every change hands the whole new list to onChanged and redraws the rows.
class PriceListFields : public QWidget {
    Q_OBJECT
public:
    using Opener = std::function<QCoro::Task<std::optional<PriceExpression>>(
        QWidget* context, const QString& title, const QList<PriceTimeMode>& modes,
        std::optional<PriceExpression> current)>;

    PriceListFields(QList<PriceExpression> expressions, bool editable,
                    std::function<void(const QList<PriceExpression>&)> onChanged, QWidget* parent = nullptr,
                    Opener openEditor = &openPriceExpressionEditor);

    const QList<PriceExpression>& expressions() const { return m_expressions; }
    bool noteShown() const;
    // The rows as shown (the add row last, when present).
    QList<QWidget*> rows() const;

    // Row changes: a replacement of the expression at the row, the removal of a row, an
    // appended expression. A row whose expression is no longer in the list fails with
    // std::invalid_argument ("!!!Bad input--- invalid old expression: ..."); the rows catch
    // and log it.
    void replaceAt(qsizetype row, const PriceExpression& old, const PriceExpression& replacement);
    void removeAt(qsizetype row, const PriceExpression& old);
    void append(const PriceExpression& expression);

private:
    void rebuild();
    void changed();

    QList<PriceExpression> m_expressions;
    bool m_editable;
    std::function<void(const QList<PriceExpression>&)> m_onChanged;
    Opener m_openEditor;
    QWidget* m_rows = nullptr;
    QWidget* m_note = nullptr;
};
