/*
 * Lays out a form field with its label row above and a note below, and decides which note shows.
 * FormField keeps the message, the overriding note, the check and the switch; each setter stores
 * its value and calls refreshMessage, which passes the outcome to FormFieldFrame::setNote. A
 * derived field calls setUpFrame first, since without a frame there is nowhere to show a note.
 */
#include "shell/ui/FormFieldFrame.h"

#include "shell/ui/LocalTexts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

FormFieldFrame::FormFieldFrame(const LocalText& label, QWidget* field, bool required, QWidget* trailing,
                               std::optional<AppTextStyle> labelStyle, QWidget* parent)
    : QWidget(parent), m_field(field) {
    const AppTheme& theme = appThemeOf(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // A given label style is merged over the theme's, and the required mark uses the same result.
    const AppTextStyle style = labelStyle ? theme.darkLabelStyle().merged(*labelStyle) : theme.darkLabelStyle();
    m_labelRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_labelRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_label = new QLabel(m_labelRow);
    setLocalText(m_label, label);
    applyTextStyle(m_label, style);
    row->addWidget(m_label);
    if (required) {
        m_requiredMark = new QLabel(QStringLiteral("*"), m_labelRow);
        applyTextStyle(m_requiredMark, style);
        row->addWidget(m_requiredMark);
    }
    if (trailing) row->addWidget(trailing);
    row->addStretch(1);
    // An empty label hides the whole row, the required mark and trailing view included.
    m_labelRow->setVisible(!label.isEmpty());
    column->addWidget(m_labelRow);

    column->addWidget(field);

    m_noteLabel = new QLabel(this);
    applyTextStyle(m_noteLabel, theme.dangerBodyStyle());
    m_noteLabel->setWordWrap(true);
    m_noteLabel->setVisible(false);
    column->addWidget(m_noteLabel);
}

void FormFieldFrame::setNote(const LocalText& note) {
    m_note = note;
    setLocalText(m_noteLabel, note);
    m_noteLabel->setVisible(!note.isEmpty());
}

LocalText requiredHeading(const LocalText& heading) {
    return heading.mapped([](const QString& text) { return text + QStringLiteral(" *"); });
}

// Gives "Name *" for a required field labelled "Name", and nothing for an empty label even when
// the field is required.
QString FormFieldFrame::labelText() const {
    if (m_label->text().isEmpty()) return {};
    return m_requiredMark ? m_label->text() + QStringLiteral(" *") : m_label->text();
}

void FormField::setUpFrame(const LocalText& label, QWidget* field, bool required, QWidget* trailing,
                           std::optional<AppTextStyle> labelStyle) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new FormFieldFrame(label, field, required, trailing, labelStyle, this);
    layout->addWidget(m_frame);
}

void FormField::setMessage(const LocalText& message) {
    m_message = message;
    refreshMessage();
}

void FormField::attachShowErrors(ShowErrors* showErrors) {
    m_showErrors = showErrors;
    if (showErrors) connect(showErrors, &ShowErrors::changed, this, &FormField::refreshMessage);
    refreshMessage();
}

// The function is kept and run again at each refresh, so whatever it captures must stay valid as
// long as the field.
void FormField::setCurrentCheck(std::function<bool()> accepts) {
    m_accepts = std::move(accepts);
    refreshMessage();
}

// A message shows when it isn't empty, the switch is on or absent, and the check is absent or
// rejects the value.
bool FormField::messageShown() const {
    if (m_message.isEmpty()) return false;
    if (m_showErrors && !m_showErrors->isOn()) return false;
    return !(m_accepts && m_accepts());
}

void FormField::setOverridingNote(const LocalText& note) {
    m_overridingNote = note;
    refreshMessage();
}

// The overriding note wins even while the switch is off. Passing an empty text hides the note
// label again.
void FormField::refreshMessage() {
    if (!m_frame) return;
    if (!m_overridingNote.isEmpty()) m_frame->setNote(m_overridingNote);
    else m_frame->setNote(messageShown() ? m_message : LocalText());
}
