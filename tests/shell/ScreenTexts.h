#pragma once
// Reads every text on screen and tells the texts of one language from those of another. The
// wordings are those the views picked while recordWordings was on; a text is left in the former
// language when it holds a wording of that language whose wording in the new one differs.

#include "core/app/Localization.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QWidget>

namespace testsupport {

struct ScreenText {
    QString text;
    QString where;  // class and object name of the widget that shows it
};

// The texts of every visible widget of every window: labels, buttons, placeholders, combo-box
// entries, tree items, tool tips and accessible names (views that paint their text give it as
// their accessible name).
inline QList<ScreenText> screenTexts() {
    QList<ScreenText> texts;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->isVisible()) continue;
        const QString where = QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName();
        auto add = [&](const QString& text) {
            if (!text.trimmed().isEmpty()) texts.append({text, where});
        };
        if (auto* label = qobject_cast<QLabel*>(widget)) add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button->text());
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) add(edit->placeholderText());
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i) add(combo->itemText(i));
        if (auto* tree = qobject_cast<QTreeWidget*>(widget))
            for (QTreeWidgetItemIterator it(tree); *it; ++it) add((*it)->text(0));
        add(widget->toolTip());
        add(widget->accessibleName());
        add(widget->windowTitle());
    }
    return texts;
}

// The texts that still show a wording of `former` after the switch to `now`.
inline QStringList textsLeftIn(const KVLocalizations& former, const KVLocalizations& now) {
    QStringList left;
    const QList<RecordedWording> wordings = recordedWordings();
    for (const ScreenText& shown : screenTexts()) {
        for (const RecordedWording& w : wordings) {
            const QString old = w.in(former);
            const QString current = w.in(now);
            if (old == current || old.trimmed().size() < 2) continue;
            // The whole text, or a part of a composed text ("Price #2", "Folder \"A\" will be removed").
            const bool whole = shown.text == old;
            const bool part = old.trimmed().size() >= 4 && shown.text.contains(old) && !shown.text.contains(current);
            if (whole || part) {
                left << shown.where + QStringLiteral(": \"") + shown.text + QStringLiteral("\" (") + old +
                            QStringLiteral(" → ") + current + u')';
                break;
            }
        }
    }
    left.removeDuplicates();
    return left;
}

// Whether some text on screen is exactly the wording of `language` (the switch took place).
inline bool showsWordingOf(const QString& wording) {
    for (const ScreenText& shown : screenTexts())
        if (shown.text == wording) return true;
    return false;
}

}  // namespace testsupport
