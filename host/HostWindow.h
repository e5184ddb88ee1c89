#pragma once
// The host's top-level window: frameless (the application draws its own title bar), hidden until
// the application's window set-up shows it through the window-frame plugin, and ending the event
// loop when it is closed.

#include <QWidget>

#include <QRect>

#include <memory>
#include <optional>

class HostWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Korvana";

    HostWindow();

    // When set, closing the window ends the event loop with exit code 0.
    void setQuitOnClose(bool quit) { m_quitOnClose = quit; }
    bool quitOnClose() const { return m_quitOnClose; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool m_quitOnClose = false;
};

// Creates the host window, hidden, at its start-up place: origin (10, 10) and 1280×720 logical
// pixels, scaled for the monitor nearest to that origin. Null when the toolkit cannot create the
// native window.
std::unique_ptr<HostWindow> createHostWindow();

// What the window system reports of the window, in physical pixels: the part of the window on its
// monitor (what the user sees of it) and its client area (where the toolkit draws). Only the
// Windows layer reports them; elsewhere they are empty.
struct NativeWindowAreas {
    QRect shown;
    QRect client;
};
std::optional<NativeWindowAreas> nativeWindowAreas(QWidget* window);
