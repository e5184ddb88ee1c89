#pragma once
// How views follow a language change in place. A view keeps each text it shows as a LocalText
// and binds it to the place that shows it; the binding writes the text now and again after
// every language change, so a page keeps its state (typed text, selection, open dialogs) and
// shows nothing of the former language. Texts worked out from a view's state re-run their
// refresh through whenLanguageChanges.

#include "core/app/Localization.h"

#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// Writes the text through apply now and after every language change that reaches owner. One
// binding per owner and key: binding the same key again replaces the former text.
void bindLocalText(QWidget* owner, const char* key, LocalText text, std::function<void(const QString&)> apply);
// Runs refresh after every language change that reaches owner.
void whenLanguageChanges(QWidget* owner, std::function<void()> refresh);

void setLocalText(QLabel* label, LocalText text);
void setLocalText(QAbstractButton* button, LocalText text);
void setLocalPlaceholder(QLineEdit* edit, LocalText text);
void setLocalToolTip(QWidget* widget, LocalText text);
// The item's text in a combo box.
void setLocalItemText(QComboBox* combo, int index, LocalText text);

// Installs the language and tells every window (pages, dialogs, toasts, flyouts) at once.
void switchLanguage(const KVLocalizations& language);
