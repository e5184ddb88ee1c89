#pragma once
// Drives the alarm rule editors as a user does, on top of the board editors' driver: choices
// that rebuild fields, the level fields and their band dialog, the level message.

#include "shell/ui/PickerFields.h"
#include "tests/boards/EditorDriver.h"

#include <QLabel>
#include <QPointer>

namespace alarmtests {
using namespace boardtests;

// A choice, then the fields it rebuilds are in place (the former ones deleted).
inline bool chooseIn(QWidget* dialog, const QString& name, const QString& text) {
    const bool chosen = choose(dialog, name, text);
    QTest::qWait(20);
    return chosen;
}

inline PickerFieldBase* levelField(QWidget* dialog, const char* level) {
    return shown<PickerFieldBase>(dialog, QStringLiteral("level_") + QString::fromLatin1(level));
}

// The text under the level fields (empty when none shows).
inline QString levelError(QWidget* dialog) {
    auto* label = shown<QLabel>(dialog, QStringLiteral("levelError"));
    return label ? label->text() : QString();
}

// Opens the level's band dialog from the editor, types the bounds and presses Done.
inline bool setBand(ContentDialog* editor, const char* level, const QString& min, const QString& max) {
    PickerFieldBase* field = levelField(editor, level);
    if (!field) return false;
    click(field->box());
    ContentDialog* dialog = dialogAbove(editor);
    if (!dialog) return false;
    if (!typeInto(dialog, QStringLiteral("levelMin"), min) || !typeInto(dialog, QStringLiteral("levelMax"), max))
        return false;
    QPointer<ContentDialog> band(dialog);
    pressSave(dialog);
    // Done once the band's dialog is gone (not only hidden): a click sent while it is still
    // being closed goes to it.
    return QTest::qWaitFor([&] { return !band && dialogAbove() == editor; }, 3000);
}
}  // namespace alarmtests
