#include "shell/ui/Dialogs.h"

#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/ConfigFailure.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/Buttons.h"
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

#include <QApplication>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

ContentDialog::ContentDialog(QWidget* context, QSize maxSize)
    : QDialog(context ? context->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog), m_maxSize(maxSize) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::WindowModal);
    connect(this, &QDialog::finished, this, [this] { m_finished = true; });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("kvDialogCard"));
    m_card->setProperty("kvPopup", true);
    m_card->setMaximumSize(maxSize);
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
}

ContentDialog::~ContentDialog() {
    m_destroying = true;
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

void ContentDialog::placeOverWindow() {
    if (QWidget* window = parentWidget()) {
        const QRect frame = window->geometry();
        setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), frame.size()));
    } else {
        adjustSize();
    }
}

void ContentDialog::showEvent(QShowEvent* event) {
    placeOverWindow();
    QDialog::showEvent(event);
}

void ContentDialog::mousePressEvent(QMouseEvent* event) {
    if (!m_card->geometry().contains(event->position().toPoint())) {
        if (m_dismissible) {
            m_tappedOutside = true;
            reject();
        }
        return;
    }
    QDialog::mousePressEvent(event);
}

void ContentDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !m_escapeCloses) return;
    QDialog::keyPressEvent(event);
}

void ContentDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colorWithOpacity(appThemeOf(this).palette().black(), 0.3));
}

namespace {
// The end of one dialog, as its opener awaits it.
struct DialogEnd {
    std::optional<int> code;
    std::coroutine_handle<> waiting;
};

struct DialogEndAwaiter {
    std::shared_ptr<DialogEnd> end;
    bool await_ready() const noexcept { return end->code.has_value(); }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { end->waiting = waiting; }
    int await_resume() const noexcept { return *end->code; }
};
}  // namespace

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
        dialog->accept();
        if (onClosed) onClosed();
    });
    dialog->actions()->addWidget(button);
    dialog->open();
    return dialog;
}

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
    QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data(), choice] {
        *choice = false;
        d->reject();
    });
    QObject::connect(confirm, &QPushButton::clicked, dialog, [d = dialog.data(), choice] {
        *choice = true;
        d->accept();
    });
    co_await execDialog(dialog);
    if (dialog && !dialog->isBeingDestroyed()) dialog->deleteLater();
    co_return *choice;
}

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
    m_save->setDefault(true);  // Enter in a field saves, whatever buttons the content holds
    actions()->addWidget(m_cancel);
    actions()->addWidget(m_save);
}

void EditorDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_cancel->click();
        event->accept();
        return;
    }
    ContentDialog::keyPressEvent(event);
}

QWidget* makeEditorScrollPanel(QWidget* content) { return new ScrollPanel(content); }


SavingIndicator::SavingIndicator(QWidget* context) : ContentDialog(context, QSize(96, 96)) {
    setObjectName(QStringLiteral("savingIndicator"));
    setDismissible(false);
    setEscapeCloses(false);
    body()->addWidget(new ProgressRing(this), 0, Qt::AlignCenter);
}

QCoro::Task<bool> submitEditDialogWith(QPointer<ContentDialog> dialog, std::function<QCoro::Task<bool>()> save) {
    QPointer<SavingIndicator> indicator;
    if (dialog) {
        indicator = new SavingIndicator(dialog);
        indicator->open();
    }
    bool saved = false;
    try {
        QCoro::Task<bool> saving = save();
        saved = co_await std::move(saving);
    } catch (...) {
        writeLog(QStringLiteral("save error: ") + failureText(std::current_exception()));
        saved = false;
    }
    if (indicator) {
        indicator->reject();
        indicator->deleteLater();
    }
    if (saved && dialog && !dialog->isBeingDestroyed()) dialog->accept();
    co_return saved;
}
