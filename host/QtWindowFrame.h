/*
 * Declares a window frame that passes the application's window commands on to a widget it does not
 * own.
 */
#pragma once
#include "core/app/PlatformPlugins.h"

#include <QPointer>
#include <QWidget>

// Native half of the window-frame plugin over a Qt top-level window.
class QtWindowFrame : public WindowFrame {
public:
    explicit QtWindowFrame(QWidget* window) : m_window(window) {}
    void setMinimumSize(QSize size) override;
    void center() override;
    void setTitle(const QString& title) override;
    void show() override;
    void maximize() override;
    void minimize() override;
    void toggleMaximized() override;
    void close() override;
    void startDragging() override;

private:
    // Becomes null when the widget is destroyed, which each method checks before using it.
    QPointer<QWidget> m_window;
};
