/*
 * Shows short messages in a stack over the bottom centre of a window. showToast finds or creates
 * the stack as a direct child of the context's window and adds a bar to it. The bar starts its own
 * timer in its constructor and deletes itself when that runs out. The stack places itself again
 * when a bar comes or goes, when its layout asks and when the window resizes. Bars belong to the
 * stack and the stack to the window, so closing down a window takes its toasts along.
 */
#include "shell/ui/Toast.h"

#include "core/app/Localization.h"
#include "core/model/Failure.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LocalTexts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

std::chrono::milliseconds toastDuration(MessageType kind) {
    switch (kind) {
    case MessageType::success:
    case MessageType::info: return std::chrono::milliseconds(2000);
    case MessageType::warning:
    case MessageType::error: return std::chrono::milliseconds(4000);
    }
    return std::chrono::milliseconds(2000);
}

namespace {
char32_t severityGlyph(MessageType kind) {
    switch (kind) {
    case MessageType::info: return Glyph::info;
    case MessageType::warning: return Glyph::warning;
    case MessageType::error: return Glyph::error;
    case MessageType::success: return Glyph::checkMark;
    }
    return Glyph::info;
}

// The stack of toasts of one window, laid over its bottom centre.
class ToastStack : public QWidget {
public:
    explicit ToastStack(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("kvToastStack"));
        // Covers the bars inside the stack too, so clicks reach the page below a toast.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        window->installEventFilter(this);
    }

    static ToastStack* of(QWidget* window, bool create) {
        // ToastStack has no Q_OBJECT, so by type alone the search would match any direct QWidget
        // child. The name is what picks out the stack and keeps it to one per window.
        auto* stack = window->findChild<ToastStack*>(QStringLiteral("kvToastStack"), Qt::FindDirectChildrenOnly);
        if (!stack && create) stack = new ToastStack(window);
        return stack;
    }

    void add(ToastBar* toast) {
        layout()->addWidget(toast);
        // A child added to a parent that is already visible stays hidden until it is shown, which
        // is the case from the second toast on.
        toast->show();
        // The signal comes while the bar is still being destroyed. Queueing lets place() run once
        // the bar is gone, and the call is dropped if the stack goes first.
        connect(toast, &QObject::destroyed, this, [this] { QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection); });
        show();
        place();
    }

    void place() {
        QWidget* window = parentWidget();
        // The width keeps 16 px free on both sides within 200 to 480 px: a window 1000 px wide
        // gives 480, one of 400 gives 368, one of 210 gives 200.
        const int width = qMin(480, qMax(200, window->width() - 32));
        // Brings the layout up to date first, so that the height counts the bars present now.
        layout()->activate();
        const int height = layout()->sizeHint().height();
        // In a window of 1000×700 a stack 60 px high gets x = 260 and y = 616, which leaves 24 px
        // below it.
        setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
        raise();
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) place();
        return QWidget::event(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A child added later lies above the stack, so place() is called for its raise() as well
        // as for the new size. Returning false lets the window handle the event as usual.
        if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
            place();
        return false;
    }
};
}  // namespace

ToastBar::ToastBar(const LocalText& title, MessageType kind, const std::optional<LocalText>& content, QWidget* parent)
    : QFrame(parent), m_kind(kind), m_title(title), m_content(content.value_or(LocalText())) {
    const AppTheme& theme = appThemeOf(this);
    setProperty("kvToast", enumName(kind));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(new IconLabel(severityGlyph(kind), 18, theme.severityColor(kind), this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(this);
    setLocalText(titleLabel, title);
    applyTextStyle(titleLabel, theme.darkSubtitleStyle());
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    if (content) {
        auto* contentLabel = new QLabel(this);
        setLocalText(contentLabel, *content);
        applyTextStyle(contentLabel, theme.darkBodyStyle());
        contentLabel->setWordWrap(true);
        texts->addWidget(contentLabel);
    }
    row->addLayout(texts, 1);
    m_timer.setSingleShot(true);
    m_timer.setInterval(toastDuration(kind));
    // The timer is a member of the bar, so deleting the bar at once would destroy the timer inside
    // its own signal. deleteLater waits for the event loop.
    connect(&m_timer, &QTimer::timeout, this, &QObject::deleteLater);
    m_timer.start();
}

void showToast(const QWidget* context, const LocalText& title, MessageType kind,
               const std::optional<LocalText>& content) {
    if (!context) return;
    QWidget* window = context->window();
    ToastStack* stack = ToastStack::of(window, true);
    stack->add(new ToastBar(title, kind, content, stack));
}

void showSuccessToast(const QWidget* context) {
    showToast(context, tr3(QStringLiteral("成功"), QStringLiteral("Thành công"), QStringLiteral("Successfully")),
              MessageType::success);
}

void showFailureToast(const QWidget* context, const std::optional<LocalText>& message) {
    showToast(context, message ? *message : failedText(), MessageType::error);
}

QList<ToastBar*> visibleToasts(const QWidget* window) {
    // Asking must not create a stack, hence false. The cast is there because of() takes a
    // non-const window for the case where it creates one.
    ToastStack* stack = ToastStack::of(const_cast<QWidget*>(window), false);
    if (!stack) return {};
    QList<ToastBar*> toasts;
    // A bar whose time is up remains a child until its deferred deletion, so the timer decides
    // whether it still counts.
    for (ToastBar* t : stack->findChildren<ToastBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (t->lifetime().isActive()) toasts << t;
    return toasts;
}
