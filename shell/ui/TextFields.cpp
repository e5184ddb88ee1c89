/*
 * Builds both text boxes around a QLineEdit. Each constructor fills the box, lays a view inside
 * its end when one is wanted, hands it to setUpFrame and then installs the check and the message.
 * The signals are connected last, so the initial text reports nothing. After that textChanged,
 * sent for typing and for program changes alike, refreshes the message, while textEdited, sent for
 * the user's edits alone, carries the text to the owner's callback.
 */
#include "shell/ui/TextFields.h"

#include "shell/ui/LocalTexts.h"

#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"

#include <QHBoxLayout>
#include <QPointer>

namespace {
Qt::InputMethodHints hintsOf(KeyboardKind kind) {
    switch (kind) {
    case KeyboardKind::text: return Qt::ImhNone;
    case KeyboardKind::number: return Qt::ImhFormattedNumbersOnly;
    case KeyboardKind::phone: return Qt::ImhDialableCharactersOnly;
    case KeyboardKind::email: return Qt::ImhEmailCharactersOnly;
    }
    return Qt::ImhNone;
}

// Lays a view inside the box at its end and keeps the text clear of it.
void putInsideAtEnd(QLineEdit* edit, QWidget* view) {
    auto* layout = new QHBoxLayout(edit);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->addStretch(1);
    layout->addWidget(view);
    // The layout does not move the text by itself, so without this margin long text would run
    // under the view. A view 30 px wide reserves 34 px: its width and the 4 px gap at the end.
    edit->setTextMargins(0, 0, view->sizeHint().width() + 4, 0);
}
}  // namespace

AppTextField::AppTextField(std::function<void(const QString&)> onChanged, Options options, QWidget* parent)
    : FormField(parent), m_onChanged(std::move(onChanged)) {
    m_edit = new QLineEdit(this);
    m_edit->setText(options.initialText);
    m_edit->setInputMethodHints(hintsOf(options.keyboard));
    m_edit->setEnabled(options.enabled);
    setLocalPlaceholder(m_edit, options.placeholder);
    m_edit->setFont(appThemeOf(this).darkBodyStyle().font());
    if (!options.formatters.isEmpty()) {
        m_validator = new FormatterValidator(options.formatters, m_edit);
        // The initial text went in before the validator was attached and before textChanged is
        // connected, so the validator has to be told of it here.
        m_validator->setAcceptedText(m_edit->text());
        m_edit->setValidator(m_validator);
    }
    if (options.suffix) putInsideAtEnd(m_edit, options.suffix);
    setUpFrame(options.label, m_edit, options.required, options.trailing);
    // The check reads the box when it runs, so it judges the present, untrimmed text and not a
    // copy from construction.
    if (options.check) setCurrentCheck([this, check = options.check] { return check(m_edit->text()); });
    setMessage(options.message);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_validator) m_validator->setAcceptedText(text);
        refreshMessage();
    });
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The callback may delete this field, for example by rebuilding the form. The pointer is
        // then null and the refresh is skipped.
        const QPointer<AppTextField> self(this);
        if (m_onChanged) m_onChanged(text.trimmed());
        if (self) refreshMessage();  // checks may read the form, which holds the text now
    });
}

void AppTextField::setText(const QString& text) {
    // The validator learns the text before the box takes it, because textChanged would tell it
    // only afterwards. QLineEdit::setText does not send textEdited, so m_onChanged stays silent.
    if (m_validator) m_validator->setAcceptedText(text);
    m_edit->setText(text);
}

PasswordField::PasswordField(std::function<void(const QString&)> onChanged, Options options, QWidget* parent)
    : FormField(parent) {
    m_edit = new QLineEdit(this);
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setText(options.initialText);
    m_edit->setFont(appThemeOf(this).darkBodyStyle().font());
    if (options.revealable) {
        auto* reveal = new IconButton(Glyph::reveal, 16, appThemeOf(this).palette().grey(), {}, m_edit);
        // Without focus of its own, the button leaves the cursor in the box while it is held down.
        reveal->setFocusPolicy(Qt::NoFocus);
        connect(reveal, &QAbstractButton::pressed, m_edit, [this] { m_edit->setEchoMode(QLineEdit::Normal); });
        connect(reveal, &QAbstractButton::released, m_edit, [this] { m_edit->setEchoMode(QLineEdit::Password); });
        putInsideAtEnd(m_edit, reveal);
        m_reveal = reveal;
    }
    setUpFrame(options.label, m_edit, true);
    if (options.check) setCurrentCheck([this, check = options.check] { return check(m_edit->text()); });
    setMessage(options.message);
    connect(m_edit, &QLineEdit::textChanged, this, &PasswordField::refreshMessage);
    // The callback lives in this lambda, as the class keeps no member for it. The text goes out
    // untrimmed, since spaces can belong to a password.
    connect(m_edit, &QLineEdit::textEdited, this, [this, onChanged = std::move(onChanged)](const QString& text) {
        const QPointer<PasswordField> self(this);
        if (onChanged) onChanged(text);
        if (self) refreshMessage();  // checks may read the form, which holds the text now
    });
}
