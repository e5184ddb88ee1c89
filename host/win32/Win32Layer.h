#pragma once
// The Windows-only parts of the host, behind a small interface that needs no Qt header. Window
// handles travel as void* (an HWND). Everything here exists on Windows builds only.

#ifdef _WIN32

#include "host/WindowRules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win32 {

// Attaches to the parent process's console; when there is none and a debugger is present, opens
// a console of its own and points the standard streams at it. Otherwise the process runs without
// a console.
void attachConsole();

// COM for the apartment-threaded model on the calling thread. Uninitialise only when the
// initialisation succeeded.
bool initializeCom();
void uninitializeCom();

// The process's command line (read again from the system), every argument after the program
// name in UTF-8; an argument that is not valid UTF-16 arrives as an empty text.
std::vector<std::string> commandLineArguments();

// The DPI of the monitor nearest to a point of the virtual screen (96 when it cannot be read).
unsigned monitorDpiAt(int x, int y);

// Moves and sizes a window in physical pixels without activating it or changing its z-order.
void placeWindow(void* window, const host::PixelRect& physical);

// The window's client area on the screen in physical pixels, as the system reports it; empty when
// the window is gone.
std::optional<host::PixelRect> clientAreaOnScreen(void* window);

// The part of the window (frame included) on its monitor, in physical pixels: what of it the user
// can see when it lies on one monitor. Empty when the window is gone.
std::optional<host::PixelRect> windowAreaOnMonitor(void* window);

// Gives the window's class the program's icon (icon group resource kApplicationIconId), so the
// title bar, the task bar and the window switcher show it.
inline constexpr int kApplicationIconId = 101;
void useApplicationIcon(void* window);

// The value "AppsUseLightTheme" of the current user's personalisation settings, when it is there
// and a DWORD.
std::optional<std::uint32_t> readAppsUseLightTheme();

// Sets the window's immersive dark mode from "AppsUseLightTheme"; leaves it as it is when the
// value cannot be read.
void applyTitleBarTheme(void* window);

// Gives a frameless window the styles that let Windows resize, snap, minimise and maximise it,
// while the whole window stays client area.
void enableCustomFrame(void* window);

// The custom frame's share of a window message: no non-client area (a maximised window's client
// area is kept to its monitor's work area), resize borders through the hit test, and the title
// bar theme again when the colour settings change. Answers true with the
// message's result when it handled the message.
bool handleFrameMessage(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                        std::intptr_t* result);

}  // namespace win32

#endif  // _WIN32
