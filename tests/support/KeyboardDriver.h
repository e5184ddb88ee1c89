#pragma once
// Drives forms from the keyboard alone: every key goes to the focused widget, drop-downs are
// turned with the arrow keys, pickers opened with Space and their entries ticked with Space,
// Enter does the primary action. Each helper checks where the focus is before it types, and
// says where the focus is when it is not where the walk expects it.

#include "shell/ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace keyboard {

inline QWidget* focused() { return QApplication::focusWidget(); }

// What holds the focus, for the failure messages.
inline QString focusPath() {
    QStringList path;
    for (QWidget* w = focused(); w && path.size() < 4; w = w->parentWidget())
        path << QString::fromLatin1(w->metaObject()->className()) + u'#' + w->objectName();
    return path.isEmpty() ? QStringLiteral("(no focus)") : path.join(QStringLiteral(" < "));
}

// Where a key goes: the popup open now (a menu, a drop-down's list), else the focus, else the
// active window.
inline QWidget* keyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    return focused() ? focused() : QApplication::activeWindow();
}

// After a failed step the walk types nothing more (the keys would land anywhere).
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QTest::currentTestFailed()) return;
    QWidget* target = keyTarget();
    QVERIFY2(target, "no focus");
    QTest::keyClick(target, key, modifiers);
    QCoreApplication::processEvents();
}

inline void type(const QString& text) {
    if (QTest::currentTestFailed()) return;
    QWidget* target = keyTarget();
    QVERIFY2(target, "no focus");
    QTest::keyClicks(target, text);
    QCoreApplication::processEvents();
}

// Whether the focus lies in the widget with the name, or is a widget of the class.
inline bool focusIn(const QString& nameOrClass) {
    for (QWidget* w = focused(); w; w = w->parentWidget())
        if (w->objectName() == nameOrClass || w->metaObject()->className() == nameOrClass) return true;
    return false;
}

// Tab until the focus is in the named field; at most 40 presses.
inline void tabTo(const QString& name) {
    if (QTest::currentTestFailed()) return;
    for (int i = 0; i < 40 && !focusIn(name); ++i) press(Qt::Key_Tab);
    QVERIFY2(focusIn(name), qPrintable(name + QStringLiteral(": the focus is on ") + focusPath()));
}

// Tab until the focus is on the widget; at most 40 presses.
inline void tabTo(QWidget* widget) {
    if (QTest::currentTestFailed()) return;
    QVERIFY(widget);
    for (int i = 0; i < 40 && focused() != widget; ++i) press(Qt::Key_Tab);
    QVERIFY2(focused() == widget, qPrintable(widget->objectName() + QStringLiteral(": the focus is on ") + focusPath()));
}

// Turns the focused drop-down to the entry with the arrow keys (a form that builds the
// drop-down again on each choice hands the focus to the new one).
inline void pick(const QString& entry) {
    if (QTest::currentTestFailed()) return;
    const auto combo = [] { return qobject_cast<QComboBox*>(focused()); };
    QVERIFY2(combo(), qPrintable(focusPath()));
    QVERIFY2(combo()->findText(entry) >= 0, qPrintable(entry));
    for (int i = 0; i < 60 && combo() && combo()->currentText() != entry; ++i)
        press(combo()->currentIndex() < combo()->findText(entry) ? Qt::Key_Down : Qt::Key_Up);
    QVERIFY2(combo(), qPrintable(entry + QStringLiteral(": the focus is on ") + focusPath()));
    QCOMPARE(combo()->currentText(), entry);
}

// Turns the focused drop-down to its first entry when it shows none; answers the entry shown.
inline QString pickAny() {
    auto* combo = qobject_cast<QComboBox*>(focused());
    if (!combo) return {};
    if (combo->currentText().isEmpty()) press(Qt::Key_Down);
    return combo->currentText();
}

// Tabs to the check box showing the text (in the dialog on top) and ticks it with Space.
inline void tick(const QString& text) {
    if (QTest::currentTestFailed()) return;
    for (int i = 0; i < 40; ++i) {
        auto* box = qobject_cast<QCheckBox*>(focused());
        if (box && box->text() == text) break;
        press(Qt::Key_Tab);
    }
    auto* box = qobject_cast<QCheckBox*>(focused());
    QVERIFY2(box && box->text() == text, qPrintable(text + QStringLiteral(": the focus is on ") + focusPath()));
    const bool before = box->isChecked();
    press(Qt::Key_Space);
    QCOMPARE(box->isChecked(), !before);
}

// Tabs to the button showing the text (its own text, or a label inside it).
inline void tabToButton(const QString& text) {
    if (QTest::currentTestFailed()) return;
    const auto showing = [&text](QWidget* w) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button) return false;
        if (button->text() == text) return true;
        for (QLabel* label : button->findChildren<QLabel*>())
            if (label->text() == text) return true;
        return false;
    };
    for (int i = 0; i < 40 && !showing(focused()); ++i) press(Qt::Key_Tab);
    QVERIFY2(showing(focused()), qPrintable(text + QStringLiteral(": the focus is on ") + focusPath()));
}

inline int openCount() { return int(ContentDialog::openDialogs().size()); }

inline void closeDialogs() {
    for (int round = 0; round < 5 && openCount() > 0; ++round) {
        for (ContentDialog* d : ContentDialog::openDialogs()) d->reject();
        QCoreApplication::processEvents();
    }
}

}  // namespace keyboard
