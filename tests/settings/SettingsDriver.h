#pragma once
// Drives the settings page and its editors the way a user does: the visible tabs and pane items
// in screen order, a walk through every tab and item (what shows a page, what is denied, what is
// an action), the dialogs open on top, and the fields of the editors (typing, choosing, ticking
// the entries of a picker, Save). Shared by the settings widget tests and the end-to-end tests.

#include "settings/SettingsPage.h"
#include "settings/SettingsPanes.h"
#include "settings/SettingsTabStrip.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Toast.h"
#include "tests/shell/PopupDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

namespace settingsdriver {

// The visible tab buttons of a settings page, left to right.
inline QList<QAbstractButton*> tabButtons(QWidget* page) {
    QCoreApplication::processEvents();  // rebuilt views show once the event loop runs
    QList<QAbstractButton*> out;
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
        if (b->objectName().startsWith(u"settingsTab:") && b->isVisible()) out << b;
    std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    return out;
}

inline QString tabLabel(QAbstractButton* tab) {
    const QList<QLabel*> labels = tab->findChildren<QLabel*>();
    for (QLabel* label : labels)
        if (!qobject_cast<IconLabel*>(label)) return label->text();
    return {};
}

// The visible items of a pane, top to bottom.
inline QList<AppButton*> itemButtons(QWidget* pane) {
    QCoreApplication::processEvents();
    QList<AppButton*> out;
    for (AppButton* b : pane->findChildren<AppButton*>())
        if (b->objectName().startsWith(u"settingsItem:") && b->isVisible()) out << b;
    std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return out;
}

// The item of a pane that shows the text.
inline AppButton* itemButton(QWidget* pane, const QString& text) {
    for (AppButton* b : itemButtons(pane))
        if (b->text() == text) return b;
    return nullptr;
}

inline SettingsPane* shownPane(SettingsPage* page) { return qobject_cast<SettingsPane*>(page->strip()->currentPage()); }

// Records the runs of the Other pane's actions, with the registered ones put back afterwards.
struct RecordedActions {
    QStringList runs;
    SettingsItemAction backup = settingsItemAction(SettingsItem::backup);
    SettingsItemAction restore = settingsItemAction(SettingsItem::restore);
    RecordedActions() {
        registerSettingsItemAction(SettingsItem::backup, [this](QWidget*) { runs << QStringLiteral("backup"); });
        registerSettingsItemAction(SettingsItem::restore, [this](QWidget*) { runs << QStringLiteral("restore"); });
    }
    ~RecordedActions() {
        registerSettingsItemAction(SettingsItem::backup, backup);
        registerSettingsItemAction(SettingsItem::restore, restore);
    }
    RecordedActions(const RecordedActions&) = delete;
    RecordedActions& operator=(const RecordedActions&) = delete;
};

// What a user finds, tab by tab: "Tab: Item=page|denied|action, …"; "no permission" when the
// page shows no tab at all.
inline QStringList walkThrough(SettingsPage* page, RecordedActions& actions) {
    QStringList seen;
    const int tabCount = tabButtons(page).size();
    for (int i = 0; i < tabCount; ++i) {
        QAbstractButton* tab = tabButtons(page).value(i);
        const QString label = tabLabel(tab);
        QTest::mouseClick(tab, Qt::LeftButton);
        QCoreApplication::processEvents();
        SettingsPane* pane = shownPane(page);
        if (!pane) return {QStringLiteral("(no pane)")};
        QStringList items;
        for (int k = 0; k < itemButtons(pane).size(); ++k) {
            AppButton* item = itemButtons(pane).value(k);
            const QString name = item->text();
            const int runsBefore = int(actions.runs.size());
            QWidget* pageBefore = pane->currentPage();
            QTest::mouseClick(item, Qt::LeftButton);
            QCoreApplication::processEvents();
            if (actions.runs.size() > runsBefore) {
                // An action leaves the page where it was.
                items << name + QStringLiteral("=action") + (pane->currentPage() == pageBefore ? "" : "(moved)");
            } else {
                items << name + (qobject_cast<NoPermissionView*>(pane->currentPage()) ? QStringLiteral("=denied")
                                                                                       : QStringLiteral("=page"));
            }
        }
        seen << label + QStringLiteral(": ") + items.join(QStringLiteral(", "));
    }
    if (tabCount == 0)
        seen << (qobject_cast<NoPermissionView*>(page->strip()->currentPage()) ? QStringLiteral("no permission")
                                                                               : QStringLiteral("(empty)"));
    return seen;
}

// The one content dialog open now (the account editor).
inline ContentDialog* editor() {
    ContentDialog* dialog = nullptr;
    [&] { QTRY_VERIFY_WITH_TIMEOUT(testsupport::openDialogs().size() == 1 && (dialog = testsupport::openDialogs().first()), 3000); }();
    return dialog;
}

// The content dialog on top once `count` of them are open; none when that takes over 5 s.
inline ContentDialog* topDialog(int count = 1) {
    ContentDialog* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            found = testsupport::openDialogs().size() == count
                        ? qobject_cast<ContentDialog*>(ContentDialog::topDialog())
                        : nullptr;
            return found != nullptr;
        },
        5000);
    return found;
}

// The visible field of the dialog with the object name.
template <typename T = QWidget>
T* field(QWidget* dialog, const char* name) {
    QCoreApplication::processEvents();
    for (T* f : dialog->findChildren<T*>(QString::fromLatin1(name)))
        if (f->isVisible()) return f;
    return nullptr;
}

// The account editor's fields that show, in form order.
inline QStringList shownFields(ContentDialog* dialog) {
    QStringList out;
    for (const char* name : {"usernameField", "passwordField", "confirmPasswordField", "roleField", "permissionField"})
        if (field(dialog, name)) out << QString::fromLatin1(name);
    return out;
}

// The role choices the editor offers (none when it has no role field).
inline QStringList offeredRoles(ContentDialog* dialog) {
    auto* roleField = field<SelectFieldBase>(dialog, "roleField");
    if (!roleField) return {};
    QStringList offered = roleField->entryTexts();
    offered.removeAll(QString());
    return offered;
}

// Replaces the text of the box by typing; characters beyond ASCII come as key events that carry
// only their text, as an input method delivers them.
inline void typeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text) {
        if (c.unicode() < 128) QTest::keyClick(edit, char(c.unicode()));
        else QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Replaces the text of the dialog's field with the name by typing.
inline void typeInto(QWidget* dialog, const char* name, const QString& text) {
    QWidget* box = field(dialog, name);
    QVERIFY2(box, name);
    QLineEdit* edit = qobject_cast<QLineEdit*>(box);
    if (!edit) edit = box->findChild<QLineEdit*>();
    QVERIFY2(edit, name);
    typeInto(edit, text);
}

// Chooses the entry of the dialog's drop-down field with the name.
inline void choose(QWidget* dialog, const char* name, const QString& entry) {
    auto* select = field<SelectFieldBase>(dialog, name);
    QVERIFY2(select, name);
    const int index = select->comboBox()->findText(entry);
    QVERIFY2(index >= 0, qPrintable(entry));
    select->comboBox()->setCurrentIndex(index);
    emit select->comboBox()->activated(index);
    QTest::qWait(30);  // some choices lay the form out again
}

inline void click(QAbstractButton* button) {
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The titles of the toasts shown over the window, top to bottom.
inline QStringList toastsOf(QWidget* window) {
    QStringList out;
    for (ToastBar* toast : visibleToasts(window)) out << toast->title();
    return out;
}

// Opens the picker of the dialog's multi-select field, ticks exactly the entries (the "All" box
// left alone) and answers "Done"; the picker is closed afterwards.
inline void pickEntries(ContentDialog* dialog, const char* name, const QStringList& entries) {
    auto* picker = field<PickerFieldBase>(dialog, name);
    QVERIFY2(picker, name);
    const int open = int(testsupport::openDialogs().size());
    QTest::mouseClick(picker->box(), Qt::LeftButton);
    ContentDialog* pick = topDialog(open + 1);
    QVERIFY(pick);
    for (QCheckBox* box : pick->findChildren<QCheckBox*>()) {
        if (box->objectName() == QStringLiteral("kvSelectAll")) continue;
        if (entries.contains(box->text()) != box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    QTest::mouseClick(testsupport::buttonWithText(pick, QStringLiteral("Done")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(int(testsupport::openDialogs().size()), open, 3000);
}

inline void fill(ContentDialog* dialog, const QString& name, const QString& password, const QString& confirm) {
    typeInto(field<AppTextField>(dialog, "usernameField")->lineEdit(), name);
    typeInto(field<PasswordField>(dialog, "passwordField")->lineEdit(), password);
    typeInto(field<PasswordField>(dialog, "confirmPasswordField")->lineEdit(), confirm);
}

inline void chooseRole(ContentDialog* dialog, const QString& role) {
    auto* roles = field<SelectFieldBase>(dialog, "roleField");
    QVERIFY(roles);
    testsupport::chooseComboEntry(roles->comboBox(), role);
    QTest::qWait(50);  // the editor lays its fields out again
}

// Opens the permission picker, ticks the labels, answers "Done".
inline void choosePermissions(ContentDialog* dialog, const QStringList& labels) {
    auto* box = field<PickerFieldBase>(dialog, "permissionField");
    QVERIFY(box);
    QTest::mouseClick(box->box(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::openDialogs().size(), 2, 3000);
    ContentDialog* pick = nullptr;
    for (ContentDialog* d : testsupport::openDialogs())
        if (d != dialog) pick = d;
    for (QCheckBox* tick : pick->findChildren<QCheckBox*>())
        if (labels.contains(tick->text())) QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(6, tick->height() / 2));
    QPointer<ContentDialog> picker = pick;
    QTest::mouseClick(testsupport::buttonWithText(pick, QStringLiteral("Done")), Qt::LeftButton);
    // Gone, not only hidden: the editor has taken the choice by then.
    QTRY_VERIFY_WITH_TIMEOUT(!picker, 3000);
    QCOMPARE(testsupport::openDialogs().size(), 1);
}

inline void save(ContentDialog* dialog) { QTest::mouseClick(static_cast<EditorDialog*>(dialog)->saveButton(), Qt::LeftButton); }
inline void cancel(ContentDialog* dialog) { QTest::mouseClick(static_cast<EditorDialog*>(dialog)->cancelButton(), Qt::LeftButton); }

}  // namespace settingsdriver
