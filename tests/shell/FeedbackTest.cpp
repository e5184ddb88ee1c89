/*
 * Drives the shell's toasts, busy overlay, progress rings, dialogs, buttons, pager and key
 * listener with simulated input, and checks what they show and report. Tests that need a window
 * put their widgets on a shown one, send keys or clicks, and compare counters, signal spies or
 * grabbed pixels. Dialogs opened by a coroutine hand back a task: the test finds the open dialog,
 * ends it in one of the possible ways, and only then waits for the task, which is finished by the
 * closing. The language is put back to English after each test, so a row that changes it does not
 * affect the next.
 */
#include "core/app/Localization.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/Pager.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Toast.h"
#include "tests/support/TestRegistry.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {
// A shown window to put views and dialogs on.
struct Window {
    QWidget widget;
    // The size leaves plenty of room around a dialog's card, which is at most 368 px wide, so that
    // a click at (3, 3) falls outside the card. QVERIFY returns from the constructor only: a
    // window that is not exposed fails the test, but its body still runs.
    Window() {
        widget.resize(900, 700);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }
};

// A page that remembers the regions it was asked to paint.
struct PaintRecorder : QWidget {
    using QWidget::QWidget;
    // One region for each paint event, in the page's own coordinates, so it can be compared with
    // the geometry of the page's children.
    QList<QRegion> painted;
    void paintEvent(QPaintEvent* event) override { painted << event->region(); }
};

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;
    // Returning false lets the event go on to the widget, so counting does not stop the painting.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// Waits up to two seconds, since a dialog opened by a coroutine need not be there as soon as the
// call returns. The result is null when nothing opened or when the top dialog is of another type.
ContentDialog* openDialog() {
    (void)QTest::qWaitFor([] { return qobject_cast<ContentDialog*>(ContentDialog::topDialog()) != nullptr; }, 2000);
    return qobject_cast<ContentDialog*>(ContentDialog::topDialog());
}
}  // namespace

class FeedbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En)); }

    void toastStaysForItsKind_data() {
        QTest::addColumn<MessageType>("kind");
        QTest::addColumn<int>("ms");
        QTest::newRow("info") << MessageType::info << 2000;
        QTest::newRow("success") << MessageType::success << 2000;
        QTest::newRow("warning") << MessageType::warning << 4000;
        QTest::newRow("error") << MessageType::error << 4000;
    }
    void toastStaysForItsKind() {
        QFETCH(MessageType, kind);
        QFETCH(int, ms);
        Window w;
        showToast(&w.widget, QStringLiteral("Saved"), kind, QStringLiteral("details"));
        const auto toasts = visibleToasts(&w.widget);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0]->kind(), kind);
        // The toast's own timer is read, which checks a four second stay without waiting for it.
        QCOMPARE(toasts[0]->lifetime().interval(), ms);
        QVERIFY(toasts[0]->lifetime().isActive());
        QVERIFY(toasts[0]->isVisible());
        // Bottom centre of the window.
        const QRect r(toasts[0]->mapTo(&w.widget, QPoint(0, 0)), toasts[0]->size());
        // Two pixels are allowed for rounding. With the window 700 px high, the toast's lower edge
        // must lie between 621 and 699.
        QVERIFY(qAbs(r.center().x() - w.widget.width() / 2) <= 2);
        QVERIFY(r.bottom() < w.widget.height() && r.bottom() > w.widget.height() - 80);
    }

    void successToastGoesAwayAfterTwoSeconds() {
        Window w;
        showSuccessToast(&w.widget);
        // At 1.5 seconds the toast must still be there. The wait after it ends at about three
        // seconds, which gives a slow machine one second more than the toast's two.
        QTest::qWait(1500);
        QCOMPARE(visibleToasts(&w.widget).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(visibleToasts(&w.widget).isEmpty(), 1500);
    }

    void toastTexts_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("which");  // 0 success, 1 failure without message, 2 failure with one
        QTest::addColumn<QString>("title");
        QTest::addColumn<MessageType>("kind");
        // The numbers in the language column are cast straight to KVLocalizations::Kind, so a new
        // order of that enum would change the language these rows ask for.
        QTest::newRow("success en") << 0 << 0 << QStringLiteral("Successfully") << MessageType::success;
        QTest::newRow("success vi") << 1 << 0 << QStringLiteral("Thành công") << MessageType::success;
        QTest::newRow("failed en") << 0 << 1 << QStringLiteral("Failed") << MessageType::error;
        QTest::newRow("failed zh") << 3 << 1 << QStringLiteral("失敗") << MessageType::error;
        QTest::newRow("message kept") << 1 << 2 << QStringLiteral("<b>Missing</b> connection") << MessageType::error;
    }
    void toastTexts() {
        QFETCH(int, language);
        QFETCH(int, which);
        QFETCH(QString, title);
        QFETCH(MessageType, kind);
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind(language)));
        Window w;
        if (which == 0) showSuccessToast(&w.widget);
        else if (which == 1) showFailureToast(&w.widget);
        else showFailureToast(&w.widget, QStringLiteral("<b>Missing</b> connection"));
        const auto toasts = visibleToasts(&w.widget);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0]->title(), title);
        QCOMPARE(toasts[0]->kind(), kind);
        bool shown = false;
        // Finds the label that carries the title and requires plain text. Under Qt's automatic
        // format the <b> in the last row would be taken as markup and the tags would vanish from
        // the message.
        for (QLabel* l : toasts[0]->findChildren<QLabel*>())
            if (l->text() == title) {
                shown = true;
                QCOMPARE(l->textFormat(), Qt::PlainText);
            }
        QVERIFY(shown);
    }

    // Sends nearly the same input twice, once while busy and once after. The second half matters
    // as much as the first: it proves that the zeros came from the overlay and not from input that
    // never worked.
    void busyOverlayBlocksKeysMouseAndShortcuts() {
        Window w;
        auto* page = new QWidget;
        auto* edit = new QLineEdit(page);
        auto* button = new QPushButton(QStringLiteral("Submit"), page);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(edit);
        layout->addWidget(button);
        auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), page);
        // In this context Ctrl+S fires wherever the focus is in the window, so keeping keys from
        // the field alone would not stop it.
        shortcut->setContext(Qt::WindowShortcut);
        auto* overlay = new BusyOverlay(page, false, &w.widget);
        overlay->resize(w.widget.size());
        overlay->show();
        w.widget.activateWindow();
        // Qt matches a window shortcut only in the active window, so without this wait the
        // shortcut might stay silent for the wrong reason.
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        QSignalSpy clicked(button, &QPushButton::clicked);
        QSignalSpy activated(shortcut, &QShortcut::activated);
        edit->setFocus();

        // The backdrop is itself the turning widget, so one object shows both that the page is
        // covered and that the animation runs only while busy.
        auto* ring = dynamic_cast<TurningWidget*>(overlay->backdrop());
        QVERIFY(ring && !ring->isTurning());
        overlay->setBusy(true);
        QVERIFY(overlay->backdrop()->isVisible());
        QVERIFY(ring->isTurning());
        // These events are addressed to the widgets themselves and the focus is moved by hand, so
        // merely lying on top of the page is not enough: the overlay has to stop input already
        // aimed at what is under it.
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QTest::keyClick(edit, Qt::Key_Return);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(&w.widget, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(activated.count(), 0);

        overlay->setBusy(false);
        QVERIFY(!overlay->backdrop()->isVisible());
        QVERIFY(!ring->isTurning());
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(&w.widget, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("abc"));
        // The space key is not sent again in this half, so the mouse accounts for the single
        // click.
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(activated.count(), 1);
    }

    // A ring turns only while it can be seen: one left in a hidden page or closed dialog would
    // wake the UI thread sixty times a second.
    void progressRingTurnsOnlyWhileShown() {
        Window w;
        auto* holder = new QWidget(&w.widget);
        auto* ring = new ProgressRing(holder);
        QVERIFY(!ring->isTurning());  // the window is shown, the holder not yet
        holder->show();
        QVERIFY(ring->isTurning());
        holder->hide();
        QVERIFY(!ring->isTurning());
        holder->show();
        QVERIFY(ring->isTurning());
        // The holder is not hidden itself here; the ring must also notice that a window further up
        // has gone.
        w.widget.hide();
        QVERIFY(!ring->isTurning());
    }

    // Rings on a page (two here, as a dashboard shows one a waiting value) step together at
    // most 30 times a second, and each step paints the rings alone: the page under them is
    // painted again only where a ring is.
    void progressRingsPaintOnlyThemselvesAtTheirPace() {
        Window w;
        auto* page = new PaintRecorder(&w.widget);
        page->setGeometry(0, 0, 400, 300);
        auto* first = new ProgressRing(page);
        first->move(20, 20);
        auto* second = new ProgressRing(page);
        second->move(200, 150);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
        PaintCounter firstPaints(first), secondPaints(second);
        QTest::qWait(100);
        // The first paints cover the whole page as it appears, so they are thrown away before the
        // measured second starts.
        page->painted.clear();
        firstPaints.count = secondPaints.count = 0;

        QTest::qWait(1000);
        // At 30 steps a second (60 would be twice that); fewer under a busy machine.
        QVERIFY2(firstPaints.count <= 33 && secondPaints.count <= 33,
                 qPrintable(QStringLiteral("%1 and %2 paints in a second").arg(firstPaints.count).arg(secondPaints.count)));
        // The lower bound shows that the rings did turn; without it a ring that stands still would
        // pass.
        QVERIFY(firstPaints.count >= 5 && secondPaints.count >= 5);
        const QRegion rings = QRegion(first->geometry()) + QRegion(second->geometry());
        // A region lies within the rings when cutting it with them leaves it unchanged. A repaint
        // of the full 400 by 300 page would shrink to the two ring rectangles and fail. Both rings
        // are joined first because one paint event may cover the two.
        for (const QRegion& region : std::as_const(page->painted))
            QVERIFY2((rings & region) == region,
                     qPrintable(QStringLiteral("painted %1,%2 %3x%4")
                                    .arg(region.boundingRect().x())
                                    .arg(region.boundingRect().y())
                                    .arg(region.boundingRect().width())
                                    .arg(region.boundingRect().height())));
    }

    void confirmDialogResults_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");  // -1 none, 0 false, 1 true
        QTest::newRow("cancel") << QStringLiteral("kvCancel") << 0;
        QTest::newRow("confirm") << QStringLiteral("kvConfirm") << 1;
        QTest::newRow("escape") << QStringLiteral("escape") << -1;
        QTest::newRow("closed by its window") << QStringLiteral("destroy") << -1;
    }
    // The result has three states: true for the confirming button, false for the cancelling one,
    // and no value when the dialog ended without an answer. The column's -1 stands for the last.
    void confirmDialogResults() {
        QFETCH(QString, action);
        QFETCH(int, expected);
        Window w;
        auto task = showConfirmDialog(&w.widget, QStringLiteral("Cancel"), QStringLiteral("Delete"),
                                      QStringLiteral("Delete the board?"), QStringLiteral("It cannot be undone."));
        ContentDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Delete the board?"));
        // A tap outside does not close it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(dialog->isVisible());
        auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("kvConfirm"));
        QCOMPARE(confirm->palette().color(QPalette::ButtonText), QColor(198, 40, 40));
        // For the two button rows the action is the object name of the button to press; the other
        // two rows are handled before that lookup.
        if (action == u"escape") QTest::keyClick(dialog, Qt::Key_Escape);
        else if (action == u"destroy") delete dialog;
        else QTest::mouseClick(dialog->findChild<QPushButton*>(action), Qt::LeftButton);
        // Runs the event loop until the task is done and has no time limit, so a dialog left open
        // would hang the test here.
        const std::optional<bool> result = QCoro::waitFor(task);
        QCOMPARE(result.has_value(), expected >= 0);
        if (result) QCOMPARE(int(*result), expected);
    }

    // A typed dialog: its buttons close it with a value or none; Escape and a tap outside close
    // it (with none) only when it is dismissible; a dialog destroyed while open gives none.
    void appDialogClosesWithItsValue_data() {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("expected");  // empty: none
        QTest::newRow("value") << false << QStringLiteral("pick") << true << QStringLiteral("COM3");
        QTest::newRow("value twice: the first counts") << false << QStringLiteral("pick twice") << true
                                                       << QStringLiteral("COM3");
        QTest::newRow("none") << false << QStringLiteral("none") << true << QString();
        QTest::newRow("tap outside, dismissible") << true << QStringLiteral("tap") << true << QString();
        QTest::newRow("tap outside, not dismissible") << false << QStringLiteral("tap") << false << QString();
        QTest::newRow("escape, dismissible") << true << QStringLiteral("escape") << true << QString();
        QTest::newRow("escape, not dismissible") << false << QStringLiteral("escape") << false << QString();
        QTest::newRow("closed by its window") << false << QStringLiteral("destroy") << true << QString();
    }
    void appDialogClosesWithItsValue() {
        QFETCH(bool, dismissible);
        QFETCH(QString, action);
        QFETCH(bool, closes);
        QFETCH(QString, expected);
        Window w;
        QWidget* builtFor = nullptr;
        AppDialogBuilder<QString> builder = [&builtFor](QWidget* context, AppDialogCloser<QString> closer) {
            builtFor = context;
            auto* dialog = new ContentDialog(context);
            dialog->setTitle(QStringLiteral("Available port"));
            auto* pick = new QPushButton(QStringLiteral("COM3"), dialog->card());
            pick->setObjectName(QStringLiteral("pick"));
            // Closes twice in one click. The second call, with COM4, must have no effect, so COM3
            // is expected in both rows that press this button.
            QObject::connect(pick, &QPushButton::clicked, [closer] {
                closer.close(QStringLiteral("COM3"));
                closer.close(QStringLiteral("COM4"));
            });
            auto* none = new QPushButton(QStringLiteral("Cancel"), dialog->card());
            none->setObjectName(QStringLiteral("none"));
            QObject::connect(none, &QPushButton::clicked, [closer] { closer.dismiss(); });
            dialog->body()->addWidget(pick);
            dialog->actions()->addWidget(none);
            return dialog;
        };
        auto task = showAppDialog<QString>(&w.widget, builder, dismissible);
        // Guarded, because the dialog may be deleted by the test itself or after it has closed,
        // and the last check waits for exactly that.
        QPointer<ContentDialog> dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(builtFor, &w.widget);
        QCOMPARE(dialog->title(), QStringLiteral("Available port"));
        QVERIFY(dialog->isModal());
        if (action == u"pick" || action == u"pick twice" || action == u"none")
            QTest::mouseClick(dialog->findChild<QPushButton*>(action == u"none" ? action : QStringLiteral("pick")),
                              Qt::LeftButton);
        else if (action == u"tap") QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        else if (action == u"escape") QTest::keyClick(dialog, Qt::Key_Escape);
        else if (action == u"destroy") delete dialog;
        // For the rows that must not close, the dialog is given 50 ms to do so wrongly and the
        // task must still be pending. The "none" button then ends it, so that the wait below can
        // finish, and the result is empty as the row expects.
        if (!closes) {
            QTest::qWait(50);
            QVERIFY(dialog && dialog->isVisible());
            QVERIFY(!task.isReady());
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("none")), Qt::LeftButton);
        }
        const std::optional<QString> result = QCoro::waitFor(task);
        QCOMPARE(result.value_or(QString()), expected);
        // Checked apart from the text, since value_or alone cannot tell no value from an empty
        // string.
        QCOMPARE(result.has_value(), !expected.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 2000);  // deleted once closed
    }

    // The runner of editor dialogs is a typed dialog too: Save closes it with the form's record.
    void editorRunnerGivesTheRecord() {
        Window w;
        // The field is made without a parent and handed to the runner. The lambda keeps a plain
        // pointer to it, so the field must still exist when Save reads it.
        auto* name = new QLineEdit(QStringLiteral("Pump"));
        auto task = runEditorDialog<QString>(&w.widget, name, {QStringLiteral("Add Item")},
                                             [name] { return std::optional<QString>(name->text()); }, nullptr);
        auto* editor = qobject_cast<EditorDialog*>(openDialog());
        QVERIFY(editor);
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(3, 3));  // not dismissible
        QVERIFY(editor->isVisible());
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(task), std::optional<QString>(QStringLiteral("Pump")));
    }

    void messageDialogCloses_data() {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<bool>("tapOutside");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("callbackRan");
        // The callback belongs to the button: a tap outside may close the dialog but must not run
        // it.
        QTest::newRow("button") << true << false << true << true;
        QTest::newRow("tap outside") << true << true << true << false;
        QTest::newRow("tap outside, not dismissible") << false << true << false << false;
    }
    void messageDialogCloses() {
        QFETCH(bool, dismissible);
        QFETCH(bool, tapOutside);
        QFETCH(bool, closed);
        QFETCH(bool, callbackRan);
        Window w;
        bool ran = false;
        QPointer<ContentDialog> dialog =
            showMessageDialog(&w.widget, QStringLiteral("OK"), QStringLiteral("Backup finished"), dismissible,
                              [&ran] { ran = true; });
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->title(), QStringLiteral("Backup finished"));
        QVERIFY(dialog->width() <= w.widget.width() + 1);
        QVERIFY(dialog->card()->width() <= 368);
        if (tapOutside) QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        else QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        // Closed may mean deleted or only hidden, so either is accepted. The guarded pointer makes
        // the first case safe to ask about.
        QCOMPARE(dialog.isNull() || !dialog->isVisible(), closed);
        QCOMPARE(ran, callbackRan);
        // A dialog that is still there goes before the window and the local flag its callback
        // refers to.
        if (dialog) delete dialog;
    }

    // A dialog lies over its window as a child: its backdrop is painted by the window itself, so
    // the page under it shows dimmed by 30 % black (not black, whatever the window system does
    // with translucent windows) and the dialog follows the window's size. The keyboard stays in
    // the dialog while it is open (Tab never reaches the page) and goes back where it was after.
    void dialogDimsThePageInsideItsWindow() {
        applyAppTheme(*qApp);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* pageField = new QLineEdit(&window);
        column->addWidget(pageField);
        column->addStretch(1);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        pageField->setFocus();
        // Near the lower left of the 900 by 700 window, away from the field and from the dialog's
        // card, so only the backdrop can change this pixel.
        const QPoint corner(4, 690);
        const QColor under = window.grab().toImage().pixelColor(corner);

        // Opened directly and without the runner, with callbacks that do nothing, so that the test
        // alone decides when it closes.
        QPointer<EditorDialog> dialog = new EditorDialog(&window, new QLineEdit, {}, [] {}, [] {});
        dialog->open();
        QVERIFY(!dialog->isWindow());
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->geometry(), window.rect());
        const QColor dimmed = window.grab().toImage().pixelColor(corner);
        // Black at 30 % leaves 70 % of each channel: a value of 250 becomes 175. Two steps either
        // way are allowed for rounding.
        for (auto [was, now] : {std::pair{under.red(), dimmed.red()}, std::pair{under.green(), dimmed.green()},
                                std::pair{under.blue(), dimmed.blue()}})
            QVERIFY2(qAbs(now - was * 0.7) <= 2, qPrintable(QStringLiteral("%1 -> %2").arg(was).arg(now)));

        QLineEdit* first = dialog->card()->findChild<QLineEdit*>();
        QCOMPARE(QApplication::focusWidget(), first);
        QSet<QWidget*> visited;
        // Six steps go twice round the three stops, so the wrap from the last stop to the first is
        // covered too.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(dialog->isAncestorOf(QApplication::focusWidget()), "Tab left the dialog");
            visited << QApplication::focusWidget();
        }
        // The exact set is compared: each of the three must be reachable, and nothing else may
        // take the focus.
        QCOMPARE(visited, (QSet<QWidget*>{first, dialog->cancelButton(), dialog->saveButton()}));
        // After two full rounds the focus is on the first field again, so going back from here has
        // to wrap inside the dialog instead of stepping out to the page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));

        window.resize(1000, 760);
        QTRY_COMPARE(dialog->geometry(), window.rect());
        dialog->reject();
        // The focus must be back as soon as reject returns; no events are processed in between.
        QCOMPARE(QApplication::focusWidget(), pageField);
        delete dialog.data();
    }

    // Enter presses the primary button from any single-line field; a focused button presses
    // itself (so Enter on a focused "Cancel" cancels); Escape is the editor's "Cancel".
    void enterAndEscapeInAnEditor() {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        int saves = 0, cancels = 0;
        auto* content = new QWidget;
        auto* fields = new QVBoxLayout(content);
        auto* name = new QLineEdit;
        auto* amount = new QSpinBox;
        fields->addWidget(name);
        fields->addWidget(amount);
        QPointer<EditorDialog> dialog =
            new EditorDialog(&w.widget, content, {}, [&saves] { ++saves; }, [&cancels] { ++cancels; });
        dialog->open();
        QCOMPARE(QApplication::focusWidget(), name);
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(saves, 1);
        amount->setFocus();
        // Selects the number already in the box, so that the typed 42 replaces it and is not added
        // to its digits.
        QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(amount, QStringLiteral("42"));
        // Key_Enter is the key of the number pad and Key_Return the main one; the field above used
        // the main one, so both are covered.
        QTest::keyClick(amount, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(saves, 2);
        QCOMPARE(amount->value(), 42);
        // From here Enter belongs to the focused button: the saves stay at 2 and the cancels go to
        // 1. Escape then brings the cancels to 2, although it is sent to the name field.
        dialog->cancelButton()->setFocus();
        QTest::keyClick(dialog->cancelButton(), Qt::Key_Return);
        QCOMPARE(std::pair(saves, cancels), std::pair(2, 1));
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(std::pair(saves, cancels), std::pair(2, 2));
        QVERIFY(dialog->isVisible());  // the callbacks close it, not the keys
        delete dialog.data();
    }

    void editorDialogFrame() {
        Window w;
        int saves = 0, cancels = 0;
        auto* dialog = new EditorDialog(&w.widget, new QLabel(QStringLiteral("content")), {},
                                        [&saves] { ++saves; }, [&cancels] { ++cancels; });
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->title().isEmpty());
        // The English text is expected, which holds because an earlier test cannot leave another
        // language set.
        QCOMPARE(dialog->saveButton()->text(), QStringLiteral("Save"));
        QCOMPARE(dialog->saveButton()->height(), 32);
        QVERIFY(dialog->card()->width() <= 368);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(saves, 1);
        QCOMPARE(cancels, 1);
        QVERIFY(dialog->isVisible());  // it closes nothing by itself
        delete dialog;
    }

    // Enter in a field is "Save", Escape is "Cancel"; neither closes the frame by itself.
    void editorDialogKeys() {
        Window w;
        int saves = 0, cancels = 0, others = 0;
        // A button of the content comes before the field.
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // Push buttons in a QDialog are auto-default, and Qt may give Enter to the first of them.
        // This one stands before the field to show that Enter reaches Save instead.
        auto* other = new QPushButton(QStringLiteral("Clear"));
        connect(other, &QPushButton::clicked, [&others] { ++others; });
        auto* name = new QLineEdit;
        column->addWidget(other);
        column->addWidget(name);
        auto* dialog = new EditorDialog(&w.widget, content, {QStringLiteral("Add Item")}, [&saves] { ++saves; },
                                        [&cancels] { ++cancels; });
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(saves, 1);
        QCOMPARE(others, 0);
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(cancels, 1);
        QCOMPARE(saves, 1);
        QVERIFY(dialog->isVisible());
        // Rejected is also the value of a dialog that has not finished, so this shows that Enter
        // did not accept it.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        delete dialog;
    }

    void editorRunnerEscapeGivesNothing() {
        Window w;
        // The reader would give 1 if it were used, so an empty result proves that Escape went past
        // it.
        auto task = runEditorDialog<int>(&w.widget, new QLineEdit, {}, [] { return std::optional<int>(1); }, nullptr);
        ContentDialog* dialog = openDialog();
        // Sent to the widget with the focus when there is one, as a real key press would be, and
        // to the dialog otherwise.
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        QCOMPARE(QCoro::waitFor(task), std::optional<int>());
    }

    // The icon, 8 px, the label; the outline in the style's colour, grey for a style without one.
    void appButtonLayoutAndOutline() {
        const AppTextStyle black = AppTheme::light().labelStyleWithColor(Qt::black);
        AppButton withIcon(QStringLiteral("Export"), {}, {black, Glyph::download});
        withIcon.resize(withIcon.sizeHint());
        const QImage image = withIcon.grab().toImage();
        // Columns holding ink: the icon first, then the label's first letter.
        auto inked = [&image](int x) {
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 100) return true;
            return false;
        };
        // Walks over the left margin, the icon and the gap, in that order. If the icon's last dark
        // column is 19, iconEnd is 20, and a label that starts at column 28 gives a gap of 8. More
        // is accepted, because a letter may begin with some blank space of its own. An icon with
        // an empty column inside it would end the walk too early.
        int x = 0;
        while (x < image.width() && !inked(x)) ++x;
        while (x < image.width() && inked(x)) ++x;
        const int iconEnd = x;
        while (x < image.width() && !inked(x)) ++x;
        QVERIFY(x < image.width());
        QVERIFY2(x - iconEnd >= 8, qPrintable(QStringLiteral("gap %1").arg(x - iconEnd)));

        AppTextStyle colourless = AppTheme::light().styles().label;
        AppButton grey(QStringLiteral("Bordered"), {}, {colourless, std::nullopt, true});
        grey.resize(grey.sizeHint());
        // The pixel at the left edge, halfway down, lies on the outline and clear of rounded
        // corners.
        QCOMPARE(QColor(grey.grab().toImage().pixel(0, grey.height() / 2)), QColor(117, 117, 117));
        AppButton accent(QStringLiteral("Bordered"), {}, {AppTheme::light().accentLabelStyle(), std::nullopt, true});
        accent.resize(accent.sizeHint());
        QCOMPARE(QColor(accent.grab().toImage().pixel(0, accent.height() / 2)), QColor(54, 146, 84));
    }

    void editorRunnerShowsErrorsUntilTheFormIsValid() {
        Window w;
        // Handed over by address and declared before the task, so it is still there whenever the
        // runner switches it on.
        ShowErrors showErrors;
        auto* name = new QLineEdit;
        auto task = runEditorDialog<QString>(
            &w.widget, name, {QStringLiteral("Add Item"), nullptr, QSize(540, 4000), QStringLiteral("Done"), false},
            [name]() -> std::optional<QString> {
                // No value means that the form is not valid, and the runner then keeps the dialog
                // open. The empty field fails this at the first press; "Pump" with its four
                // characters passes at the second.
                if (name->text().size() < 2) return std::nullopt;
                return name->text();
            },
            &showErrors);
        ContentDialog* dialog = openDialog();
        auto* done = dialog->findChild<QPushButton*>();
        QCOMPARE(done->text(), QStringLiteral("Done"));
        // The errors stay off until the first refused press, so a form just opened shows none.
        QVERIFY(!showErrors.isOn());
        QTest::mouseClick(done, Qt::LeftButton);
        QVERIFY(showErrors.isOn());
        QVERIFY(dialog->isVisible());
        name->setText(QStringLiteral("Pump"));
        QTest::mouseClick(done, Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(task), std::optional<QString>(QStringLiteral("Pump")));
    }

    void editorRunnerCancelGivesNothing() {
        Window w;
        // As with Escape, the reader has a value ready that must not come out after Cancel.
        auto task = runEditorDialog<int>(&w.widget, new QLabel(QStringLiteral("x")), {},
                                         [] { return std::optional<int>(1); }, nullptr);
        ContentDialog* dialog = openDialog();
        auto* editor = qobject_cast<EditorDialog*>(dialog);
        QVERIFY(editor);
        QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(task), std::optional<int>());
    }

    void pagerShowsItsWindow_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        // Pages are numbered from 0 in the code and from 1 on screen: current 1 is shown as [2].
        QTest::newRow("3 pages") << 1 << 3 << QStringLiteral("Previous 1 [2] 3 Next");
        QTest::newRow("first of 10") << 0 << 10 << QStringLiteral("Previous [1] 2 3 4 5 ... 10 Next");
        QTest::newRow("last of 10") << 9 << 10 << QStringLiteral("Previous 1 ... 6 7 8 9 [10] Next");
        // Current 4 is page 5. The window of five holds 3 to 7, and the first and last pages are
        // added with dots where pages are left out.
        QTest::newRow("middle of 10") << 4 << 10 << QStringLiteral("Previous 1 ... 3 4 [5] 6 7 ... 10 Next");
        // The window is 2 to 6 here, so pages 1 and 7 join it directly and no dots are needed.
        QTest::newRow("joined ends") << 3 << 7 << QStringLiteral("Previous 1 2 3 [4] 5 6 7 Next");
        // An index past the end is brought back to the last page, here from 25 to 3, shown as [4].
        QTest::newRow("beyond the end") << 25 << 4 << QStringLiteral("Previous 1 2 3 [4] Next");
        // Without pages there is nothing to show, not even Previous and Next; a negative count is
        // treated the same.
        QTest::newRow("no pages") << 0 << 0 << QString();
        QTest::newRow("negative count") << 0 << -2 << QString();
    }
    void pagerShowsItsWindow() {
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(QString, shown);
        Pager pager(current, count, 5, [](int) {});
        QCOMPARE(pager.describe(), shown);
    }

    void pagerButtonsReportPageIndexes() {
        QList<int> chosen;
        Pager first(0, 10, 5, [&chosen](int i) { chosen << i; });
        QVERIFY(!first.previousButton()->isEnabled());
        QTest::mouseClick(first.previousButton(), Qt::LeftButton);
        QTest::mouseClick(first.nextButton(), Qt::LeftButton);
        QTest::mouseClick(first.pageButtons().last(), Qt::LeftButton);  // page 10
        QTest::mouseClick(first.pageButtons().first(), Qt::LeftButton);  // the current page again
        Pager last(9, 10, 5, [&chosen](int i) { chosen << i; });
        QVERIFY(!last.nextButton()->isEnabled());
        QTest::mouseClick(last.previousButton(), Qt::LeftButton);
        // Next gives 1, page 10 gives 9, and the current page still reports its index 0. The
        // second pager's Previous gives 8. The disabled Previous of the first pager adds nothing.
        QCOMPARE(chosen, (QList<int>{1, 9, 0, 8}));
    }

    void shiftKeyListenerReportsShiftOnly() {
        Window w;
        QList<bool> reports;
        auto* edit = new QLineEdit;
        auto* listener = new ShiftKeyListener(edit, [&reports](bool down) { reports << down; }, &w.widget);
        listener->resize(300, 40);
        listener->show();
        edit->setFocus();
        QTest::keyPress(edit, Qt::Key_Shift);
        // Built by hand to set the last argument, which marks the press as an automatic repeat of
        // a held key.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString(), true);
        QApplication::sendEvent(edit, &repeat);
        QTest::keyClick(edit, Qt::Key_A);
        QTest::keyRelease(edit, Qt::Key_Shift);
        QCOMPARE(edit->text(), QStringLiteral("a"));  // the other key still reached the field
        // One report for going down and one for coming up: neither the repeat nor the letter may
        // add another.
        QCOMPARE(reports, (QList<bool>{true, false}));
    }
};

KORVANA_TEST(FeedbackTest)
#include "FeedbackTest.moc"
