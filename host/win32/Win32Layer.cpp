/*
 * Turns window handles, messages and system settings into the plain values the host works with,
 * and the host's wishes into Windows calls. Some functions serve the process (console, COM,
 * arguments), the others one window: its place, areas, icon and theme. Once enableCustomFrame has
 * changed a window's styles, its messages must pass through handleFrameMessage, which claims the
 * frame as client area and finds the resize borders with frameHitTest. Nothing is cached here, so
 * DPI, theme and placement are asked of the system at each use.
 */
#ifdef _WIN32

#include "host/win32/Win32Layer.h"

#include "host/CommandLine.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace win32 {

namespace {

// The DWM window attribute that turns the immersive dark title bar on or off.
constexpr DWORD kUseImmersiveDarkMode = 20;

HWND hwndOf(void* window) { return static_cast<HWND>(window); }

// Screen coordinates arrive packed as two signed 16-bit halves. The cast to short keeps points
// left of or above the primary monitor negative: 0xFFF6 gives -10, not 65526.
int signedLow(std::intptr_t value) { return static_cast<short>(static_cast<WORD>(value & 0xFFFF)); }
int signedHigh(std::intptr_t value) { return static_cast<short>(static_cast<WORD>((value >> 16) & 0xFFFF)); }

bool isMaximized(HWND window) {
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement needs the structure's length set beforehand. If the call fails, the
    // window counts as not maximised.
    placement.length = sizeof(placement);
    return GetWindowPlacement(window, &placement) && placement.showCmd == SW_SHOWMAXIMIZED;
}

// Thickness of the sizing frame Windows would draw for the window, in physical pixels.
int resizeBorderOf(HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    return GetSystemMetricsForDpi(SM_CXSIZEFRAME, dpi) + GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}

LRESULT hitCodeOf(host::FrameHit hit) {
    switch (hit) {
    case host::FrameHit::outside: return HTNOWHERE;
    case host::FrameHit::client: return HTCLIENT;
    case host::FrameHit::left: return HTLEFT;
    case host::FrameHit::right: return HTRIGHT;
    case host::FrameHit::top: return HTTOP;
    case host::FrameHit::bottom: return HTBOTTOM;
    case host::FrameHit::topLeft: return HTTOPLEFT;
    case host::FrameHit::topRight: return HTTOPRIGHT;
    case host::FrameHit::bottomLeft: return HTBOTTOMLEFT;
    case host::FrameHit::bottomRight: return HTBOTTOMRIGHT;
    }
    return HTCLIENT;
}

void openDebugConsole() {
    if (!AllocConsole()) return;
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

}  // namespace

void attachConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) openDebugConsole();
}

// SUCCEEDED also accepts S_FALSE (COM already initialised on this thread), which needs its own
// CoUninitialize as well. A thread already set to another model gives false and must not be
// balanced.
bool initializeCom() { return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }

void uninitializeCom() { CoUninitialize(); }

std::vector<std::string> commandLineArguments() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return {};
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    auto arguments = host::entryArgumentsFromUtf16(argc, reinterpret_cast<const char16_t* const*>(argv));
    // CommandLineToArgvW returns one block for the array and its strings, so it is freed once, and
    // only after the conversion has read it.
    LocalFree(argv);
    return arguments;
}

unsigned monitorDpiAt(int x, int y) {
    const HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = host::kBaseDpi;
    UINT dpiY = host::kBaseDpi;
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) return host::kBaseDpi;
    return dpiX;
}

void placeWindow(void* window, const host::PixelRect& physical) {
    SetWindowPos(hwndOf(window), nullptr, physical.x, physical.y, physical.width, physical.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<host::PixelRect> clientAreaOnScreen(void* window) {
    RECT client{};
    POINT origin{0, 0};
    // A client rectangle starts at 0,0 in its own coordinates, so its position on the screen has
    // to come from converting that point.
    if (!GetClientRect(hwndOf(window), &client) || !ClientToScreen(hwndOf(window), &origin)) return std::nullopt;
    return host::PixelRect{origin.x, origin.y, client.right - client.left, client.bottom - client.top};
}

std::optional<host::PixelRect> windowAreaOnMonitor(void* window) {
    RECT bounds{};
    if (!GetWindowRect(hwndOf(window), &bounds)) return std::nullopt;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // Stays the full window rectangle when the monitor cannot be read. Otherwise a window from
    // -8,-8 to 1928,1048 on a 1920x1080 monitor at 0,0 is cut to 1920x1048 at 0,0.
    RECT shown = bounds;
    if (GetMonitorInfoW(MonitorFromRect(&bounds, MONITOR_DEFAULTTONEAREST), &monitor))
        IntersectRect(&shown, &bounds, &monitor.rcMonitor);
    return host::PixelRect{shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top};
}

void useApplicationIcon(void* window) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto load = [instance](int size) {
        return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kApplicationIconId), IMAGE_ICON, size, size, 0));
    };
    const UINT dpi = GetDpiForWindow(hwndOf(window));
    // The icon is set on the window class, so every window of that class gets it. The class keeps
    // the handle, so it must not be destroyed here; when loading fails, the class keeps what it
    // had.
    if (HICON largeIcon = load(GetSystemMetricsForDpi(SM_CXICON, dpi)))
        SetClassLongPtrW(hwndOf(window), GCLP_HICON, reinterpret_cast<LONG_PTR>(largeIcon));
    if (HICON smallIcon = load(GetSystemMetricsForDpi(SM_CXSMICON, dpi)))
        SetClassLongPtrW(hwndOf(window), GCLP_HICONSM, reinterpret_cast<LONG_PTR>(smallIcon));
}

std::optional<std::uint32_t> readAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

void applyTitleBarTheme(void* window) {
    const std::optional<bool> dark = host::darkModeForAppsUseLightTheme(readAppsUseLightTheme());
    if (!dark) return;
    // DWM reads a four-byte BOOL here, so the one-byte bool cannot be passed directly.
    const BOOL useDark = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(hwndOf(window), kUseImmersiveDarkMode, &useDark, sizeof(useDark));
}

void enableCustomFrame(void* window) {
    const HWND hwnd = hwndOf(window);
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR frameStyles = WS_THICKFRAME | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_POPUP)) | frameStyles);
    // Windows keeps the old frame until SWP_FRAMECHANGED makes it send WM_NCCALCSIZE again, so
    // this must follow the style change. The zero position and size are ignored because of the
    // NOMOVE and NOSIZE flags.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The result is written only when the answer is true; on false the caller must leave the message
// to its usual handling.
bool handleFrameMessage(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                        std::intptr_t* result) {
    const HWND hwnd = hwndOf(window);
    switch (message) {
    case WM_NCCALCSIZE: {
        // With FALSE, lParam points to a plain RECT rather than NCCALCSIZE_PARAMS, so that form is
        // left to the default handling.
        if (wParam == FALSE) return false;
        // The whole window is client area, except that a maximised window's client area is kept to
        // its monitor's work area: Windows places a maximised window past the monitor by its frame
        // thickness, while the toolkit places a frameless one on the work area exactly (its
        // WM_GETMINMAXINFO), so a fixed inset by the frame would cut into the second and leave a
        // strip around it that nothing paints.
        if (isMaximized(hwnd)) {
            // rgrc[0] holds the proposed window rectangle on entry and is read back as the client
            // rectangle. Proposed as -8,-8 to 1928,1048 with a work area of 0,0 to 1920,1040, it
            // becomes that work area. If the monitor cannot be read or nothing overlaps, the
            // proposal stands.
            auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
            const RECT proposed = params->rgrc[0];
            MONITORINFO monitor{};
            monitor.cbSize = sizeof(monitor);
            RECT kept{};
            if (GetMonitorInfoW(MonitorFromRect(&proposed, MONITOR_DEFAULTTONEAREST), &monitor) &&
                IntersectRect(&kept, &proposed, &monitor.rcWork))
                params->rgrc[0] = kept;
        }
        *result = 0;
        return true;
    }
    case WM_NCHITTEST: {
        RECT rect{};
        if (!GetWindowRect(hwnd, &rect)) return false;
        const host::PixelRect bounds{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
        const host::FrameHit hit =
            host::frameHitTest(bounds, signedLow(lParam), signedHigh(lParam), resizeBorderOf(hwnd), isMaximized(hwnd));
        if (hit == host::FrameHit::client) return false;  // the toolkit handles its own client area
        *result = hitCodeOf(hit);
        return true;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyTitleBarTheme(window);
        *result = 0;
        return true;
    default:
        return false;
    }
}

}  // namespace win32

#endif  // _WIN32
