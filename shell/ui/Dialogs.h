#pragma once
// Modal dialogs: the content dialog every dialog of the application is drawn in, the message
// and confirmation dialogs, and the editor dialog frame.

#include "core/app/Localization.h"
#include "shell/ui/FormFieldFrame.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QSize>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

// A modal dialog laid over its window: a child overlay covering the window's contents, which it
// dims with a backdrop painted in the window itself (so it dims the page whatever the window
// system does with translucent windows), and a white card in its centre holding the title, the
// content and the action buttons. A tap on the backdrop closes it only when it is dismissible.
// Without a window to lie over it is a frameless window of its own.
//
// The keyboard rule of every dialog: it opens with the focus in its first input (a text, number,
// date or choice box, a switch, a check box or a picker), or on its primary button when it has
// none; Enter presses the primary button (a focused button presses itself; multi-line fields and
// item views keep Enter); Escape presses the cancel button when one is set, else closes the
// dialog when escapeCloses; Tab and Backtab stay inside the dialog and follow the screen (FocusOrder.h).
class ContentDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize kDefaultMaxSize{368, 756};

    explicit ContentDialog(QWidget* context, QSize maxSize = kDefaultMaxSize);
    // A dialog destroyed while open reports itself finished (rejected), so awaiting callers end.
    ~ContentDialog() override;
    bool isBeingDestroyed() const { return m_destroying; }

    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    bool isDismissible() const { return m_dismissible; }
    // Whether Escape closes the dialog (rejected); on by default.
    void setEscapeCloses(bool closes) { m_escapeCloses = closes; }
    // Title in the headline style; no title line when empty.
    void setTitle(const LocalText& title);
    QString title() const;
    QVBoxLayout* body() const { return m_body; }
    QHBoxLayout* actions() const { return m_actions; }
    QWidget* card() const { return m_card; }
    QSize maxSize() const { return m_maxSize; }

    // Closed by a tap outside the card (only when dismissible).
    bool closedByTapOutside() const { return m_tappedOutside; }

    // The button Enter presses; when none is set, the last button of the action row.
    void setPrimaryButton(QAbstractButton* button) { m_primaryButton = button; }
    QAbstractButton* primaryButton() const;
    // The button Escape presses (in place of closing the dialog).
    void setEscapeButton(QAbstractButton* button) { m_escapeButton = button; }
    // The widget that takes the focus when the dialog opens, in place of the first input.
    void setInitialFocus(QWidget* widget) { m_initialFocus = widget; }
    // Where the focus goes when the dialog opens.
    QWidget* initialFocusTarget() const;
    // Marks a widget as an input for the first-input rule (a picker's face is a button).
    static void markAsInput(QWidget* widget);
    static bool isInput(const QWidget* widget);

    // The dialogs open now, the top one last; the top one.
    static QList<ContentDialog*> openDialogs();
    static ContentDialog* topDialog();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeOverWindow();
    void fitCard();
    bool isOverlay() const { return !isWindow(); }
    bool isTabStop(const QWidget* widget) const;

    QWidget* m_card;
    QLabel* m_title;
    QVBoxLayout* m_body;
    QHBoxLayout* m_actions;
    QSize m_maxSize;
    bool m_dismissible = false;
    bool m_tappedOutside = false;
    bool m_escapeCloses = true;
    bool m_finished = false;
    bool m_destroying = false;
    QPointer<QAbstractButton> m_primaryButton;
    QPointer<QAbstractButton> m_escapeButton;
    QPointer<QWidget> m_initialFocus;
    QPointer<QWidget> m_focusBefore;
};

// A dialog whose title is the message, with one button; returns at once. The button closes it
// and then calls onClosed; a tap outside (when dismissible) closes it without calling onClosed.
ContentDialog* showMessageDialog(QWidget* context, const LocalText& buttonText, const LocalText& message,
                                 bool dismissible = true, std::function<void()> onClosed = {});

// Title, optional content, the cancel button and the confirm button (red text). A tap outside
// does not close it. True for confirm, false for cancel, none when closed another way.
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, LocalText cancelText, LocalText confirmText,
                                                   LocalText title, std::optional<LocalText> content = std::nullopt);

// The frame of editor dialogs: the title (none: no title line), 8 px, the header view and 4 px
// when given, the content, then "Cancel" (flat) and the accent "Save" button with the save
// glyph, 8 px apart, at the end. It closes nothing by itself: the buttons call the callbacks.
class EditorDialog : public ContentDialog {
    Q_OBJECT
public:
    struct Options {
        std::optional<LocalText> title{};
        QWidget* header = nullptr;
        std::optional<QSize> sizeLimit{};  // default at most 368 × 756
        std::optional<LocalText> saveText{};  // default "Save"
        bool saveGlyph = true;
    };
    EditorDialog(QWidget* context, QWidget* content, Options options, std::function<void()> onSave,
                 std::function<void()> onCancel);

    QPushButton* saveButton() const { return m_save; }
    QAbstractButton* cancelButton() const { return m_cancel; }

private:
    QPushButton* m_save;
    QAbstractButton* m_cancel;
};

// Closes the dialog that showAppDialog opened, with a value or with none. Copies share one
// dialog; only the first close counts, and closing a dialog that is gone does nothing.
template <typename T>
class AppDialogCloser {
public:
    struct State {
        QPointer<ContentDialog> dialog;
        std::optional<T> value;
        bool closed = false;
    };
    explicit AppDialogCloser(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    void close(T value) const {
        if (m_state->closed || !m_state->dialog) return;
        m_state->closed = true;
        m_state->value = std::move(value);
        m_state->dialog->accept();
    }
    void dismiss() const {
        if (m_state->closed || !m_state->dialog) return;
        m_state->closed = true;
        m_state->dialog->reject();
    }
    ContentDialog* dialog() const { return m_state->dialog; }

private:
    std::shared_ptr<State> m_state;
};

// What showAppDialog builds: the dialog over the context's window, given the closer that its
// buttons close it with.
template <typename T>
using AppDialogBuilder = std::function<ContentDialog*(QWidget* context, AppDialogCloser<T> closer)>;

// Opens the dialog the builder makes as a modal dialog over the context's window and completes
// with the value it was closed with, or none (closed with none, by Escape or a tap outside when
// dismissible, or destroyed). Not dismissible, neither a tap outside nor Escape closes it (an
// editor dialog's Escape still runs its Cancel). The dialog is deleted afterwards.
template <typename T>
QCoro::Task<std::optional<T>> showAppDialog(QWidget* context, AppDialogBuilder<T> builder, bool dismissible = false);

// The saving indicator of the edit dialogs: a modal progress ring (stroke 4.5 px) over the
// window that neither a tap outside nor Escape closes.
class SavingIndicator : public ContentDialog {
    Q_OBJECT
public:
    explicit SavingIndicator(QWidget* context);
};

// The save step of the edit dialogs that save while they stay open: the saving indicator covers
// the dialog while onSave runs with the value. When onSave answers true the indicator and the
// dialog close; when it answers false (or fails) only the indicator closes, and the dialog stays
// open with its input. Answers what onSave answered; a dialog gone meanwhile is left alone.
template <typename V>
QCoro::Task<bool> submitEditDialog(QPointer<ContentDialog> dialog, std::function<QCoro::Task<bool>(V)> onSave, V value);

// Runs an editor over a form: the content sits in a vertical scroll panel. "Cancel" closes the
// dialog with none; "Save"/"Done" asks the form for its record and closes with it, or, when
// the form gives none, turns the form's ShowErrors on and stays open.
template <typename R>
QCoro::Task<std::optional<R>> runEditorDialog(QWidget* context, QWidget* content, EditorDialog::Options options,
                                              std::function<std::optional<R>()> formResult,
                                              ShowErrors* showErrors);

// Opens the dialog (window-modal) and waits until it finishes; its result code.
QCoro::Task<int> execDialog(ContentDialog* dialog);

// ---- implementation ----

QWidget* makeEditorScrollPanel(QWidget* content);

template <typename T>
QCoro::Task<std::optional<T>> showAppDialog(QWidget* context, AppDialogBuilder<T> builder, bool dismissible) {
    auto state = std::make_shared<typename AppDialogCloser<T>::State>();
    QPointer<ContentDialog> dialog = builder(context, AppDialogCloser<T>(state));
    if (!dialog) co_return std::nullopt;
    state->dialog = dialog;
    dialog->setDismissible(dismissible);
    dialog->setEscapeCloses(dismissible);
    co_await execDialog(dialog);
    state->closed = true;
    if (dialog && !dialog->isBeingDestroyed()) dialog->deleteLater();
    co_return std::move(state->value);
}

QCoro::Task<bool> submitEditDialogWith(QPointer<ContentDialog> dialog, std::function<QCoro::Task<bool>()> save);

template <typename V>
QCoro::Task<bool> submitEditDialog(QPointer<ContentDialog> dialog, std::function<QCoro::Task<bool>(V)> onSave, V value) {
    std::function<QCoro::Task<bool>()> save = [onSave = std::move(onSave), value = std::move(value)]() {
        return onSave(value);
    };
    const bool saved = co_await submitEditDialogWith(std::move(dialog), std::move(save));
    co_return saved;
}

template <typename R>
QCoro::Task<std::optional<R>> runEditorDialog(QWidget* context, QWidget* content, EditorDialog::Options options,
                                              std::function<std::optional<R>()> formResult,
                                              ShowErrors* showErrors) {
    AppDialogBuilder<R> builder = [content, options = std::move(options), formResult, showErrors](
                                      QWidget* where, AppDialogCloser<R> closer) mutable -> ContentDialog* {
        return new EditorDialog(
            where, makeEditorScrollPanel(content), std::move(options),
            [closer, formResult, showErrors] {
                if (std::optional<R> r = formResult()) {
                    closer.close(std::move(*r));
                } else if (showErrors) {
                    showErrors->turnOn();
                }
            },
            [closer] { closer.dismiss(); });
    };
    std::optional<R> result = co_await showAppDialog<R>(context, std::move(builder));
    co_return result;
}
