/*
 * Forwards window commands to a Qt window. The window is held weakly, so once it has been
 * destroyed each call does nothing.
 */
#include "host/QtWindowFrame.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

void QtWindowFrame::setMinimumSize(QSize size) {
    if (m_window) m_window->setMinimumSize(size);
}

// Uses the screen under the cursor, or else the primary one. In an available area of 1920×1040 at
// the origin, a frame of 1280×720 lands at (320, 160).
void QtWindowFrame::center() {
    if (!m_window) return;
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = m_window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_window->move(frame.topLeft());
}

void QtWindowFrame::setTitle(const QString& title) {
    if (m_window) m_window->setWindowTitle(title);
}

void QtWindowFrame::show() {
    if (m_window) m_window->show();
}

void QtWindowFrame::maximize() {
    if (m_window) m_window->showMaximized();
}

void QtWindowFrame::minimize() {
    if (m_window) m_window->showMinimized();
}

void QtWindowFrame::toggleMaximized() {
    if (!m_window) return;
    if (m_window->isMaximized()) m_window->showNormal();
    else m_window->showMaximized();
}

void QtWindowFrame::close() {
    if (m_window) m_window->close();
}

void QtWindowFrame::startDragging() {
    // The move is handed to the window system, which needs the native window to exist.
    if (m_window && m_window->windowHandle()) m_window->windowHandle()->startSystemMove();
}
