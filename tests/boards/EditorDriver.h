#pragma once
// Drives the board editors as a user does: fields are found by their object names in the dialog
// on top; lists are opened and their entries clicked, texts are typed key by key, buttons are
// clicked. Every wait is bounded.

#include "shell/ui/Dialogs.h"
#include "shell/ui/FormFieldFrame.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "tests/shell/PopupDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace boardtests {

// The dialog on top once it is not `below` (the dialog that opened it).
inline ContentDialog* dialogAbove(ContentDialog* below = nullptr) {
    const auto top = [below] {
        auto* d = qobject_cast<ContentDialog*>(ContentDialog::topDialog());
        return d && d != below && d->isVisible() ? d : nullptr;
    };
    (void)QTest::qWaitFor([&] { return top() != nullptr; }, 3000);
    return top();
}

// The visible widget of that name and kind (a rebuilt field's old copy is hidden).
template <typename T = QWidget>
T* shown(QWidget* root, const QString& name) {
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisibleTo(root)) return w;
    return nullptr;
}

inline QStringList entries(QWidget* root, const QString& name) {
    auto* field = shown<SelectFieldBase>(root, name);
    return field ? field->entryTexts() : QStringList{QStringLiteral("<no field ") + name + u'>'};
}

// Opens the list of the combo box and clicks the entry with that text.
inline bool chooseInCombo(QComboBox* combo, const QString& text) {
    if (!combo) return false;
    const int index = combo->findText(text);
    if (index < 0) return false;
    QAbstractItemView* view = combo->view();
    // Right after another popup closed, the first opening may not take: try a few times.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        combo->showPopup();
        opened = QTest::qWaitFor([view] { return view->isVisible(); }, 500) &&
                 QTest::qWaitForWindowExposed(view->window(), 1000);
        if (!opened) combo->hidePopup();
    }
    if (!opened) {
        qWarning("the list did not open");
        return false;
    }
    const QModelIndex entry = view->model()->index(index, 0);
    view->scrollTo(entry);
    const QRect rect = view->visualRect(entry);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    if (!QTest::qWaitFor([view] { return !view->isVisible(); }, 2000)) {
        qWarning() << "the list stayed open" << rect << view->viewport()->rect();
        return false;
    }
    return combo->currentIndex() == index;
}

// Opens the list of the select field and clicks the entry with that text.
inline bool choose(QWidget* root, const QString& name, const QString& text) {
    auto* field = shown<SelectFieldBase>(root, name);
    return field && chooseInCombo(field->comboBox(), text);
}

// Replaces the text of the text field by typing: select all, erase, then the keys.
inline bool typeInto(QWidget* root, const QString& name, const QString& text) {
    auto* field = shown<AppTextField>(root, name);
    if (!field) return false;
    QLineEdit* edit = field->lineEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Key by key, each with its text (the test keyboard knows only ASCII key codes).
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    return true;
}

// The message shown under the field now (empty when none).
inline QString noteOf(QWidget* root, const QString& name) {
    auto* field = shown<FormField>(root, name);
    if (!field) return QStringLiteral("<no field ") + name + u'>';
    return field->frame() ? field->frame()->note() : QString();
}

inline bool press(QWidget* dialog, const QString& text) {
    QPushButton* button = testsupport::buttonWithText(dialog, text);
    if (!button) {
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if (!b->isVisible()) continue;
            for (QLabel* label : b->findChildren<QLabel*>())
                if (label->text() == text) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return true;
                }
        }
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

inline void click(QWidget* widget) {
    if (widget) QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

}  // namespace boardtests

namespace boardtests {
// The editor frame's "Save"/"Done" and "Cancel".
inline void pressSave(ContentDialog* dialog) {
    auto* editor = qobject_cast<EditorDialog*>(dialog);
    QVERIFY(editor);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
}
inline void pressCancel(ContentDialog* dialog) {
    auto* editor = qobject_cast<EditorDialog*>(dialog);
    QVERIFY(editor);
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton, {}, editor->cancelButton()->rect().center());
}
}  // namespace boardtests
