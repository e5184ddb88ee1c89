#include "settings/TextLabels.h"

#include "shell/ui/AppTheme.h"
#include "shell/ui/LocalTexts.h"

#include <QLabel>

QLabel* plainTextLabel(LocalText text, const AppTextStyle& style, QWidget* parent, LabelWrap wrap) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap == LabelWrap::words);
    applyTextStyle(label, style);
    // A fixed text (a name, a value) is written once: the code that shows it may change it later.
    if (text.followsLanguage()) setLocalText(label, std::move(text));
    else label->setText(text.text());
    return label;
}

LocalText labelledText(LocalText label, LocalText value, const QString& separator) {
    return LocalText::joined({std::move(label), std::move(value)}, separator);
}
