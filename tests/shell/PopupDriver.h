#pragma once
// Drives the real popup menus and dialogs of the shell the way a user does. A QMenu opened with exec() runs
// its own event loop, so the test arms the answer before the press that opens it: once the menu
// shows, its entries are recorded and the chosen one is clicked (or the menu is closed with
// Escape). Everything is bounded: a menu that never opens leaves the answer unused, and one that
// an answer failed to close is closed after a second.

#include "shell/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace testsupport {

struct MenuAnswer {
    bool opened = false;
    QStringList entries;      // the texts of the menu's entries, in order
    QStringList checked;      // the texts of the checked entries
    QRect geometry;           // where the menu opened (global coordinates)
};

// Arms the answer to the next popup menu: click the entry whose text is `choice`, or press Escape
// when `choice` is empty. The returned record fills in when the menu has opened.
inline std::shared_ptr<MenuAnswer> answerNextMenu(const QString& choice, int timeoutMs = 3000) {
    auto answer = std::make_shared<MenuAnswer>();
    auto* poll = new QTimer(qApp);
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, elapsed, answer, choice, timeoutMs] {
        QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            if (elapsed->elapsed() > timeoutMs) {
                delete elapsed;
                poll->deleteLater();
                poll->stop();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        delete elapsed;
        answer->opened = true;
        answer->geometry = menu->geometry();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible()) continue;
            answer->entries << action->text();
            if (action->isChecked()) answer->checked << action->text();
            if (action->text() == choice) chosen = action;
        }
        if (chosen) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else QTest::keyClick(menu, Qt::Key_Escape);
        QTimer::singleShot(1000, qApp, [menu] {
            if (menu && menu->isVisible()) menu->close();
        });
    });
    poll->start(10);
    return answer;
}

// The content dialogs open now.
inline QList<ContentDialog*> openDialogs() { return ContentDialog::openDialogs(); }

// The button of a dialog that shows the text.
inline QPushButton* buttonWithText(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible()) return button;
    return nullptr;
}

// Presses the button of the one open dialog and waits until the dialog is gone, i.e. until the
// code that awaited its answer has run on.
inline void answerDialog(const QString& buttonText) {
    QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 3000);
    QPointer<ContentDialog> dialog = openDialogs().first();
    QPushButton* button = buttonWithText(dialog, buttonText);
    QVERIFY2(button, qPrintable(buttonText));
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 3000);
}

// Picks the entry of a combo box that shows the text, the way a keyboard user does: focus the
// box and step to the entry with the arrow keys (each step is a choice the box reports).
inline void chooseComboEntry(QComboBox* combo, const QString& text) {
    QVERIFY(combo);
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setFocus();
    for (int steps = 0; combo->currentIndex() != index && steps <= combo->count(); ++steps)
        QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(combo->currentIndex(), index);
}

}  // namespace testsupport
