#pragma once
// The form of a report page in every configuration state: the saved configuration, read-only
// with an edit button in configuration mode, editable after it; in normal mode the fields the
// saved configuration leaves open, the time range and "Generate".

#include "reports/ReportController.h"
#include "shell/ui/FocusOrder.h"

#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class ReportConfigForm : public QWidget {
    Q_OBJECT
public:
    ReportConfigForm(ReportController* controller, const ReportConfigState& state, QString title,
                     QWidget* parent = nullptr);

    const ReportParamsRef& params() const { return m_params; }
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* saveButton() const { return m_save; }
    QWidget* editButton() const { return m_editButton; }
    // Whether the last state the controller sent is the echo of this form's own change.
    void stateEchoed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildFields();
    void buildTimePart(QVBoxLayout* column);
    // A field wrote into the params: report it, then rebuild the fields when the choices may
    // have changed, else only the buttons and the range message.
    void changed(bool rebuild);
    void refresh();
    bool fieldEnabled(bool savedValueAbsent) const;

    QPointer<ReportController> m_controller;
    bool m_canEdit;
    bool m_editing;
    ReportParamsRef m_params;
    QWidget* m_fields = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_generate = nullptr;
    QPushButton* m_save = nullptr;
    QWidget* m_editButton = nullptr;
    QLabel* m_rangeMessage = nullptr;
    QLabel* m_generateReason = nullptr;
    QWidget* m_rangeBox = nullptr;
    QPointer<QWidget> m_rangeTo;
    // The form's fields, for the keyboard to stay on one while they are built again.
    enum class FormKey { device, params, dataType, accuracy, currency, price, fractionDigits, range, from, to, priceList };
    FieldFocusKeeper m_focusKeeper;
};
