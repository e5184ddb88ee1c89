#pragma once
// Toasts: short info bars at the bottom centre of the window that go away by themselves.

#include "core/app/Localization.h"
#include "core/model/Enums.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class QWidget;

// 2 s for success and info, 4 s for warning and error.
std::chrono::milliseconds toastDuration(MessageType kind);

// One toast: the severity icon, the title and, when given, the content below it. No close button.
class ToastBar : public QFrame {
    Q_OBJECT
public:
    ToastBar(const LocalText& title, MessageType kind, const std::optional<LocalText>& content, QWidget* parent);
    MessageType kind() const { return m_kind; }
    QString title() const { return m_title.text(); }
    QString content() const { return m_content.text(); }
    // Runs from show to removal.
    const QTimer& lifetime() const { return m_timer; }

private:
    MessageType m_kind;
    LocalText m_title;
    LocalText m_content;
    QTimer m_timer;
};

// Shows the toast over the window of the context and returns at once.
void showToast(const QWidget* context, const LocalText& title, MessageType kind,
               const std::optional<LocalText>& content = std::nullopt);
// "Successfully", kind success.
void showSuccessToast(const QWidget* context);
// The message, or "Failed" when none is given, kind error.
void showFailureToast(const QWidget* context, const std::optional<LocalText>& message = std::nullopt);

// The toasts shown now over a window, oldest first.
QList<ToastBar*> visibleToasts(const QWidget* window);
