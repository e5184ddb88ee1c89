/*
 * Runs the application's modal dialogs as overlays on their window and lets coroutines wait for
 * their answers. A ContentDialog takes its host window from the context, lays a card over it, and
 * stays in a shared list while it is shown, so the last one shown is the top one. Key and mouse
 * handlers end in accept or reject; the resulting finished signal resumes the coroutine suspended
 * in execDialog, on which the confirmation dialog and the header's showAppDialog build. An answer
 * must therefore be stored before the dialog is closed. Destroying an unfinished dialog also emits
 * finished, so its opener is not left waiting.
 */
#include "shell/ui/Dialogs.h"

#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/FocusOrder.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/LocalTexts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace {
// The dialogs open now, in the order they opened.
QList<QPointer<ContentDialog>>& openDialogList() {
    static QList<QPointer<ContentDialog>> list;
    return list;
}

// A window that lies over another only while it is up (a flyout, a menu) is no place for a
// dialog: the dialog lies over the window under it.
QWidget* hostWindowOf(QWidget* context) {
    QWidget* window = context ? context->window() : nullptr;
    // Climbs through nested popups: from a menu over a flyout over the main window it ends at the
    // main window. A popup without a parent is kept as the host, and a null context gives no host.
    while (window && (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}
}  // namespace

ContentDialog::ContentDialog(QWidget* context, QSize maxSize)
    : QDialog(hostWindowOf(context), Qt::FramelessWindowHint | Qt::Dialog), m_maxSize(maxSize) {
    if (QWidget* window = parentWidget()) {
        // A child of the window, over its contents: the window's own painting dims the page.
        setWindowFlags(Qt::Widget);
        setProperty("kvOverlay", true);
        window->installEventFilter(this);
    }
    setWindowModality(Qt::WindowModal);
    // Connected before a caller can connect, so the flag is set before other handlers run, and the
    // destructor knows not to report the end twice.
    connect(this, &QDialog::finished, this, [this] { m_finished = true; });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("kvDialogCard"));
    m_card->setProperty("kvPopup", true);
    m_card->setMaximumSize(maxSize);
    // The minimum may not exceed the maximum, or Qt lets the minimum win: the default width of 368
    // gives 280, the saving indicator's 96 gives 96.
    m_card->setMinimumWidth(std::min(280, maxSize.width()));
    m_card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    outer->addWidget(m_card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    m_title = new QLabel(m_card);
    applyTextStyle(m_title, appThemeOf(this).darkHeadlineStyle());
    m_title->setWordWrap(true);
    m_title->setVisible(false);
    column->addWidget(m_title);
    column->addSpacing(8);
    m_body = new QVBoxLayout;
    m_body->setSpacing(0);
    column->addLayout(m_body, 1);
    column->addSpacing(24);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    m_actions->addStretch(1);
    column->addLayout(m_actions);
    m_card->installEventFilter(this);
    if (isOverlay()) placeOverWindow();
}

void ContentDialog::fitCard() {
    // The size limit holds for content that scrolls; a message that wraps below a field grows
    // the card instead of being squeezed over the field (up to the window's height).
    if (!m_card->hasHeightForWidth() || m_card->width() <= 0) return;
    // With a limit of 756 in a window 900 high the cap is max(756, 900 - 32) = 868: content
    // needing 400 keeps the limit of 756, 800 raises it to 800, and 1000 stops at 868. The 32 px
    // are the overlay's two 16 px margins.
    const int needed = m_card->heightForWidth(m_card->width());
    int cap = QWIDGETSIZE_MAX;
    if (isOverlay()) cap = std::max(m_maxSize.height(), parentWidget()->height() - 32);
    const int height = std::min(std::max(m_maxSize.height(), needed), cap);
    // Setting the height triggers new layout events that lead back here through eventFilter; the
    // comparison ends that loop.
    if (m_card->maximumHeight() != height) m_card->setMaximumHeight(height);
}

ContentDialog::~ContentDialog() {
    // Set before finished is emitted, since execDialog's handler reads it to put off the resume
    // until the destructor is done.
    m_destroying = true;
    openDialogList().removeAll(this);
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finished(QDialog::Rejected);
    }
}

void ContentDialog::setTitle(const LocalText& title) {
    setLocalText(m_title, title);
    m_title->setVisible(!title.isEmpty());
}

QString ContentDialog::title() const { return m_title->text(); }

QList<ContentDialog*> ContentDialog::openDialogs() {
    QList<ContentDialog*> open;
    for (const QPointer<ContentDialog>& dialog : std::as_const(openDialogList()))
        if (dialog && dialog->isVisible()) open << dialog.data();
    return open;
}

ContentDialog* ContentDialog::topDialog() {
    const QList<ContentDialog*> open = openDialogs();
    return open.isEmpty() ? nullptr : open.last();
}

void ContentDialog::markAsInput(QWidget* widget) {
    if (widget) widget->setProperty("kvInput", true);
}

// An explicit mark wins over the type. Read-only text is no input, and a button counts only when
// checkable, as check boxes are; keyPressEvent relies on this too, so Enter on a check box presses
// the primary button, not the box.
bool ContentDialog::isInput(const QWidget* widget) {
    if (!widget) return false;
    if (widget->property("kvInput").toBool()) return true;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->isCheckable();
    return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractItemView*>(widget);
}

QAbstractButton* ContentDialog::primaryButton() const {
    if (m_primaryButton) return m_primaryButton;
    for (int i = m_actions->count() - 1; i >= 0; --i)
        if (auto* button = qobject_cast<QAbstractButton*>(m_actions->itemAt(i)->widget())) return button;
    return nullptr;
}

bool ContentDialog::isTabStop(const QWidget* widget) const { return isScreenTabStop(this, widget); }

QWidget* ContentDialog::initialFocusTarget() const {
    if (m_initialFocus && isTabStop(m_initialFocus)) return m_initialFocus;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isTabStop(w) && isInput(w)) {
            // Inputs of the content, not the action row.
            bool inActions = false;
            for (int i = 0; i < m_actions->count(); ++i)
                if (QWidget* a = m_actions->itemAt(i)->widget(); a && (a == w || a->isAncestorOf(w))) inActions = true;
            if (!inActions) return w;
        }
    if (QAbstractButton* primary = primaryButton(); primary && isTabStop(primary)) return primary;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isTabStop(w)) return w;
    return nullptr;
}

void ContentDialog::setVisible(bool visible) {
    if (visible && !isVisible()) {
        // Read before showing, which may move the focus, and only when the dialog was hidden, so a
        // second show does not overwrite it.
        QWidget* before = QApplication::focusWidget();
        if (!before && parentWidget()) before = parentWidget()->window()->focusWidget();
        if (before && !isAncestorOf(before)) m_focusBefore = before;
    }
    QDialog::setVisible(visible);
    if (visible) {
        openDialogList().removeAll(this);
        openDialogList().append(this);
        // The Tab reason makes a line edit select its text, so typing replaces it.
        if (QWidget* first = initialFocusTarget()) first->setFocus(Qt::TabFocusReason);
        else setFocus(Qt::OtherFocusReason);
    } else {
        openDialogList().removeAll(this);
        // The focus goes back where it was before the dialog opened (another dialog under it,
        // or the page).
        if (isOverlay() && m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
    }
}

void ContentDialog::placeOverWindow() {
    if (isOverlay()) {
        setGeometry(parentWidget()->rect());
        raise();
    } else if (QWidget* window = parentWidget()) {
        const QRect frame = window->geometry();
        setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), frame.size()));
    } else {
        adjustSize();
    }
}

void ContentDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    placeOverWindow();
}

bool ContentDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isOverlay()) setGeometry(parentWidget()->rect());
    if (watched == m_card && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) fitCard();
    return QDialog::eventFilter(watched, event);
}

// A press outside the card is accepted even when it closes nothing, because Qt hands ignored mouse
// events on to the parent, here the window under the dialog.
void ContentDialog::mousePressEvent(QMouseEvent* event) {
    if (!m_card->geometry().contains(event->position().toPoint())) {
        event->accept();
        if (m_dismissible) {
            // Set before reject, which runs the finished handlers at once; a resumed opener can
            // already ask closedByTapOutside.
            m_tappedOutside = true;
            reject();
        }
        return;
    }
    QDialog::mousePressEvent(event);
}

bool ContentDialog::focusNextPrevChild(bool next) {
    // Tab goes through the dialog's own stops in screen order; the page under it is out of reach.
    return focusNextInScreenOrder(this, next, [this](const QWidget* w) { return isTabStop(w); });
}

void ContentDialog::keyPressEvent(QKeyEvent* event) {
    // The Enter key of the number pad carries the keypad modifier; without masking it that key
    // would not count as plain Enter.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        event->accept();
        QWidget* focus = QApplication::focusWidget();
        if (focus && !isAncestorOf(focus)) focus = nullptr;
        // A focused button other than an input's face presses itself; item views keep Enter.
        if (auto* button = qobject_cast<QAbstractButton*>(focus); button && !isInput(button)) {
            if (button->isEnabled()) button->click();
            return;
        }
        if (qobject_cast<QAbstractItemView*>(focus)) return;
        QAbstractButton* primary = primaryButton();
        if (primary && primary->isVisible() && primary->isEnabled()) primary->click();
        return;
    }
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        event->accept();
        // A visible but disabled escape button blocks Escape altogether; only a hidden or missing
        // one lets m_escapeCloses decide.
        if (m_escapeButton && m_escapeButton->isVisible()) {
            if (m_escapeButton->isEnabled()) m_escapeButton->click();
            return;
        }
        if (m_escapeCloses) reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ContentDialog::paintEvent(QPaintEvent*) {
    if (!isOverlay()) return;
    QPainter p(this);
    p.fillRect(rect(), colorWithOpacity(appThemeOf(this).palette().black(), 0.3));
}

namespace {
// The end of one dialog, as its opener awaits it.
struct DialogEnd {
    std::optional<int> code;
    std::coroutine_handle<> waiting;
};

// If the dialog ended before the await, the code is set and the coroutine does not suspend;
// otherwise the handle is stored for the finished handler. Both share the state, which can outlive
// the dialog.
struct DialogEndAwaiter {
    std::shared_ptr<DialogEnd> end;
    bool await_ready() const noexcept { return end->code.has_value(); }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { end->waiting = waiting; }
    int await_resume() const noexcept { return *end->code; }
};
}  // namespace

// Normally resumes the caller from inside the finished signal, so the dialog is still on the call
// stack then: callers must use deleteLater, not delete.
QCoro::Task<int> execDialog(ContentDialog* dialog) {
    auto end = std::make_shared<DialogEnd>();
    // The opener goes on as the dialog closes, before any other input is handled: what the
    // dialog answered is in the opener's form before a key typed ahead reaches the dialog
    // below it. A dialog destroyed while open (its owner may be half gone) ends the wait from
    // the event loop instead.
    QObject::connect(
        dialog, &QDialog::finished, dialog,
        [end, dialog](int code) {
            if (end->code) return;
            end->code = code;
            const std::coroutine_handle<> waiting = std::exchange(end->waiting, {});
            if (!waiting) return;
            // The timer belongs to qApp because one tied to the dialog would die with it and the
            // opener would never go on.
            if (dialog->isBeingDestroyed())
                QTimer::singleShot(0, qApp, [waiting] { waiting.resume(); });
            else
                waiting.resume();
        },
        Qt::DirectConnection);
    dialog->open();
    DialogEndAwaiter ended{end};
    const int code = co_await ended;
    co_return code;
}

// The message is shown as the title, with the body left empty. The dialog deletes itself once
// closed, so a caller that keeps the returned pointer needs a QPointer.
ContentDialog* showMessageDialog(QWidget* context, const LocalText& buttonText, const LocalText& message,
                                 bool dismissible, std::function<void()> onClosed) {
    auto* dialog = new ContentDialog(context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDismissible(dismissible);
    dialog->setEscapeCloses(dismissible);
    dialog->setTitle(message);
    auto* button = new QPushButton(dialog->card());
    setLocalText(button, buttonText);
    button->setFont(appThemeOf(dialog).darkLabelStyle().font());
    button->setMinimumWidth(96);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, onClosed = std::move(onClosed)] {
        // accept only schedules the deletion, so the callback held by this handler is still alive
        // on the next line; by then the dialog is hidden and may be followed by another.
        dialog->accept();
        if (onClosed) onClosed();
    });
    dialog->actions()->addWidget(button);
    dialog->setPrimaryButton(button);
    dialog->open();
    return dialog;
}

// The parameters are taken by value because the coroutine can outlive the calling expression. The
// result has three states: Escape rejects without touching choice and gives none, while the cancel
// button stores false.
QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, LocalText cancelText, LocalText confirmText,
                                                   LocalText title, std::optional<LocalText> content) {
    QPointer<ContentDialog> dialog = new ContentDialog(context);
    dialog->setDismissible(false);
    dialog->setTitle(title);
    if (content) {
        auto* text = new QLabel(dialog->card());
        setLocalText(text, *content);
        applyTextStyle(text, appThemeOf(dialog).darkBodyStyle());
        text->setWordWrap(true);
        dialog->body()->addWidget(text);
    }
    auto choice = std::make_shared<std::optional<bool>>();
    const AppTheme& theme = appThemeOf(dialog);
    auto* cancel = new QPushButton(dialog->card());
    setLocalText(cancel, cancelText);
    cancel->setObjectName(QStringLiteral("kvCancel"));
    cancel->setFont(theme.darkLabelStyle().font());
    auto* confirm = new QPushButton(dialog->card());
    setLocalText(confirm, confirmText);
    confirm->setObjectName(QStringLiteral("kvConfirm"));
    confirm->setFont(theme.dangerLabelStyle().font());
    confirm->setStyleSheet(QStringLiteral("color: %1;").arg(theme.palette().danger().name()));
    for (auto* b : {cancel, confirm}) {
        b->setMinimumWidth(96);
        dialog->actions()->addWidget(b);
    }
    dialog->setPrimaryButton(confirm);
    // The answer is stored before reject or accept, since closing resumes this coroutine at once
    // and it reads choice.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data(), choice] {
        *choice = false;
        d->reject();
    });
    QObject::connect(confirm, &QPushButton::clicked, dialog, [d = dialog.data(), choice] {
        *choice = true;
        d->accept();
    });
    co_await execDialog(dialog);
    // The dialog may have died with its window during the wait; when alive it is still emitting
    // finished, hence the deferred delete.
    if (dialog && !dialog->isBeingDestroyed()) dialog->deleteLater();
    co_return *choice;
}

// Content and header are reparented to the card by the layout, which makes the dialog their owner.
// The buttons only run the callbacks, so a save handler that finds bad input can leave the dialog
// open.
EditorDialog::EditorDialog(QWidget* context, QWidget* content, Options options, std::function<void()> onSave,
                           std::function<void()> onCancel)
    : ContentDialog(context, options.sizeLimit.value_or(kDefaultMaxSize)) {
    setDismissible(false);
    if (options.title) setTitle(*options.title);
    if (options.header) {
        body()->addWidget(options.header);
        body()->addSpacing(4);
    }
    body()->addWidget(content, 1);

    const AppTheme& theme = appThemeOf(this);
    auto* cancelLabel = new QLabel(card());
    setLocalText(cancelLabel, tr3(QStringLiteral("取消"), QStringLiteral("Hủy"), QStringLiteral("Cancel")));
    applyTextStyle(cancelLabel, theme.darkLabelStyle());
    auto* cancel = new FlatButton(cancelLabel, std::move(onCancel), card());
    cancel->setFixedHeight(32);
    m_cancel = cancel;
    const LocalText saveText =
        options.saveText.value_or(tr3(QStringLiteral("保存"), QStringLiteral("Lưu"), QStringLiteral("Save")));
    m_save = new PrimaryButton(saveText, options.saveGlyph ? std::optional<char32_t>(Glyph::save) : std::nullopt,
                               std::move(onSave), card());
    setPrimaryButton(m_save);
    // Escape is the "Cancel" button: it runs the cancel callback and closes nothing itself.
    setEscapeButton(m_cancel);
    actions()->addWidget(m_cancel);
    actions()->addWidget(m_save);
}


QWidget* makeEditorScrollPanel(QWidget* content) { return new ScrollPanel(content); }


// The card is 96 px wide, of which the 24 px margins leave 48 for the ring. With taps and Escape
// turned off, it is closed from code, as submitEditDialogWith does.
SavingIndicator::SavingIndicator(QWidget* context) : ContentDialog(context, QSize(96, 96)) {
    setObjectName(QStringLiteral("savingIndicator"));
    setDismissible(false);
    setEscapeCloses(false);
    body()->addWidget(new ProgressRing(this), 0, Qt::AlignCenter);
    // Nothing to press while it saves: Enter and Escape reach no button.
    setFocusPolicy(Qt::StrongFocus);
}

QCoro::Task<bool> submitEditDialogWith(QPointer<ContentDialog> dialog, std::function<QCoro::Task<bool>()> save) {
    QPointer<SavingIndicator> indicator;
    if (dialog) {
        // An overlay dialog is not a window itself, so the indicator's host is the window under it
        // and the ring covers the dialog as a raised sibling.
        indicator = new SavingIndicator(dialog);
        indicator->open();
    }
    bool saved = false;
    try {
        // Both the call and the wait lie in the try block: an exception from either is logged and
        // counts as not saved.
        QCoro::Task<bool> saving = save();
        saved = co_await std::move(saving);
    } catch (...) {
        writeLog(QStringLiteral("save error: ") + failureText(std::current_exception()));
        saved = false;
    }
    // The indicator closes first, giving the focus back to the dialog; after a good save the
    // dialog then closes and gives it back to what was focused before. Either may be gone by now,
    // hence the QPointers.
    if (indicator) {
        indicator->reject();
        indicator->deleteLater();
    }
    if (saved && dialog && !dialog->isBeingDestroyed()) dialog->accept();
    co_return saved;
}
