#include "host/HostWindow.h"

#include "host/FrameEdgeResizer.h"
#include "host/WindowRules.h"

#ifdef _WIN32
#include "host/win32/Win32Layer.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWindow>

HostWindow::HostWindow() {
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle(QString::fromLatin1(kTitle));
}

void HostWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && m_quitOnClose) QCoreApplication::exit(0);
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef _WIN32
    if (eventType == "windows_generic_MSG") {
        const auto* msg = static_cast<const MSG*>(message);
        std::intptr_t handled = 0;
        if (win32::handleFrameMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam, &handled)) {
            *result = static_cast<qintptr>(handled);
            return true;
        }
    }
#endif
    return QWidget::nativeEvent(eventType, message, result);
}

std::unique_ptr<HostWindow> createHostWindow() {
    auto window = std::make_unique<HostWindow>();
    const host::PixelRect& logical = host::kHostWindowLogicalRect;
    // The toolkit scales logical pixels by the screen's device pixel ratio.
    window->setGeometry(logical.x, logical.y, logical.width, logical.height);
    window->winId();  // creates the native window, still hidden
    if (!window->windowHandle() || !window->windowHandle()->handle()) return nullptr;
#ifdef _WIN32
    // On Windows the start-up place follows the monitor's DPI exactly (truncated), and the
    // frameless window keeps the styles Windows needs to resize and snap it.
    void* hwnd = reinterpret_cast<void*>(window->winId());
    win32::enableCustomFrame(hwnd);
    win32::useApplicationIcon(hwnd);
    win32::applyTitleBarTheme(hwnd);
    win32::placeWindow(hwnd, host::hostWindowRect(win32::monitorDpiAt(logical.x, logical.y)));
#else
    // Elsewhere the window system draws no frame around a frameless window: its edges resize it.
    new FrameEdgeResizer(window.get());
#endif
    return window;
}

std::optional<NativeWindowAreas> nativeWindowAreas(QWidget* window) {
#ifdef _WIN32
    if (!window || !window->windowHandle()) return std::nullopt;
    void* hwnd = reinterpret_cast<void*>(window->winId());
    const auto shown = win32::windowAreaOnMonitor(hwnd);
    const auto client = win32::clientAreaOnScreen(hwnd);
    if (!shown || !client) return std::nullopt;
    return NativeWindowAreas{QRect(shown->x, shown->y, shown->width, shown->height),
                             QRect(client->x, client->y, client->width, client->height)};
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}
