// A small Windows program over the host's Windows layer. Building it proves that the layer and
// the resources compile and link against the Windows libraries; run on Windows, it checks the
// layer against the system and the program's own version block, and exits non-zero on a fault.

#include "host/CommandLine.h"
#include "host/WindowRules.h"
#include "host/win32/Win32Layer.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Failed checks are counted rather than ending the run, so one run can report several; the exit
// code is taken from this count.
int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAIL: %s\n", what);
    }
}

// The system's strict UTF-16 to UTF-8 conversion; empty when the text is not valid UTF-16.
std::string systemUtf8(const std::u16string& text) {
    const auto* wide = reinterpret_cast<const wchar_t*>(text.c_str());
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    // With -1 as the input length the count includes the terminating zero: "a" gives 2, an empty
    // text 1 and invalid text 0.
    if (length <= 1) return {};
    std::string utf8(static_cast<std::size_t>(length - 1), '\0');
    // Writes length bytes, one more than the string's size; the last is the zero that falls on the
    // string's own terminator.
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, utf8.data(), length, nullptr, nullptr) == 0)
        return {};
    return utf8;
}

// The samples cover characters of one to four UTF-8 bytes, then a lone high surrogate, a lone low
// one and a high one followed by a letter. systemUtf8 answers empty for those last three, so
// utf16ToUtf8 has to do the same.
void checkUtf8AgreesWithSystem() {
    const std::vector<std::u16string> samples{
        u"", u"a", u"b c", u"Đồng hồ điện", u"電表", u"\U0001F50C plug",
        std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)),
        u"x" + std::u16string(1, char16_t(0xD83D)) + u"y"};
    for (const auto& sample : samples) check(host::utf16ToUtf8(sample) == systemUtf8(sample), "UTF-8 conversion");
}

void checkCommandLine() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    check(argv != nullptr, "CommandLineToArgvW");
    if (argv) LocalFree(argv);
    // Started with two arguments, argc is 3 and two entries are expected. The guard keeps an argc
    // of 0 from wrapping round to a huge size.
    check(win32::commandLineArguments().size() == static_cast<std::size_t>(argc > 0 ? argc - 1 : 0),
          "program name skipped");
}

// Reads one string from this program's own version block; a failed version query gives an empty
// text.
std::wstring versionString(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0) return {};
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data())) return {};
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) return {};
    // The value points into block, so the text is copied out before block goes. The length counts
    // the terminating zero, hence the one less.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

// Passes every message to Windows, so for this window handleFrameMessage runs only where
// checkCustomFrame calls it directly.
LRESULT CALLBACK plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs the layer on a window that is never shown. The hit tests near the end rely on the rectangle
// that placeWindow has set before them.
void checkCustomFrame() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = plainWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KorvanaLayerCheck";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Korvana", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    check(window != nullptr, "window created");
    if (!window) return;
    win32::enableCustomFrame(window);
    check((GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME) != 0, "resize frame style");
    win32::applyTitleBarTheme(window);
    win32::useApplicationIcon(window);
    // The class was registered without an icon, so a handle here can only come from
    // useApplicationIcon.
    check(GetClassLongPtrW(window, GCLP_HICON) != 0, "application icon on the window class");

    const unsigned dpi = win32::monitorDpiAt(10, 10);
    check(dpi >= host::kBaseDpi, "monitor DPI");
    const host::PixelRect rect = host::hostWindowRect(dpi);
    win32::placeWindow(window, rect);
    RECT placed{};
    GetWindowRect(window, &placed);
    check(placed.left == rect.x && placed.top == rect.y && placed.right - placed.left == rect.width,
          "window placed in physical pixels");

    std::intptr_t result = 0;
    // One pixel in from both edges, so inside both borders once they are two pixels thick. At 96
    // DPI the window starts at 10,10 and the point is 11,11.
    const LPARAM corner = MAKELPARAM(rect.x + 1, rect.y + 1);
    check(win32::handleFrameMessage(window, WM_NCHITTEST, 0, corner, &result) && result == HTTOPLEFT,
          "top-left resize corner");
    // At 96 DPI this is 650,370, far from the borders.
    const LPARAM middle = MAKELPARAM(rect.x + rect.width / 2, rect.y + rect.height / 2);
    check(!win32::handleFrameMessage(window, WM_NCHITTEST, 0, middle, &result), "client area left to the toolkit");
    // The handler answers true whether or not the theme value could be read.
    check(win32::handleFrameMessage(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0, &result) && result == 0,
          "theme re-applied on colour change");
    DestroyWindow(window);
}

// Whether the window procedure below places a maximised window on its monitor's work area, as the
// toolkit does for a frameless window, instead of leaving the place to Windows (past the monitor
// by the frame thickness).
bool maximizeOntoWorkArea = false;

LRESULT CALLBACK customFrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETMINMAXINFO && maximizeOntoWorkArea) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // The maximised position counts from the monitor's corner, not the virtual screen's:
            // with a monitor starting at x 1920 and its work area at 1980, x is 60.
            info->ptMaxPosition = POINT{monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top};
            info->ptMaxSize = POINT{monitor.rcWork.right - monitor.rcWork.left, monitor.rcWork.bottom - monitor.rcWork.top};
        }
        return 0;
    }
    std::intptr_t result = 0;
    // Messages go to the layer first; only what it declines reaches DefWindowProcW, which would
    // otherwise lay out a caption and borders of its own.
    if (win32::handleFrameMessage(window, message, wParam, lParam, &result)) return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A maximised window with the custom frame shows its client area exactly on the monitor's work
// area, wherever the maximised window itself was placed.
void checkMaximizedClientArea(bool ontoWorkArea, const char* what) {
    // Must be set before the window exists, as Windows sends WM_GETMINMAXINFO while creating and
    // maximising it.
    maximizeOntoWorkArea = ontoWorkArea;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = customFrameWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KorvanaLayerCheckMaximized";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Korvana", WS_POPUP, 100, 100, 640, 480, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    check(window != nullptr, "maximised window created");
    if (!window) return;
    win32::enableCustomFrame(window);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    check(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor) != 0, "monitor of the window");
    const RECT& work = monitor.rcWork;
    const auto client = win32::clientAreaOnScreen(window);
    check(IsZoomed(window) && client.has_value(), what);
    if (client) {
        std::fprintf(stderr, "%s: client area %d,%d %dx%d, work area %ld,%ld %ldx%ld\n", what, client->x, client->y,
                     client->width, client->height, work.left, work.top, work.right - work.left, work.bottom - work.top);
        check(client->x == work.left && client->y == work.top && client->width == work.right - work.left &&
                  client->height == work.bottom - work.top,
              what);
    }
    DestroyWindow(window);
    // Lets the next call register the same class name again. Windows refuses this while a window
    // of the class exists, so DestroyWindow comes first.
    UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    win32::attachConsole();
    const bool com = win32::initializeCom();
    checkUtf8AgreesWithSystem();
    checkCommandLine();
    checkCustomFrame();
    checkMaximizedClientArea(false, "maximised by Windows: the client area is the work area");
    checkMaximizedClientArea(true, "maximised onto the work area: the client area is the work area");
    const auto theme = win32::readAppsUseLightTheme();
    // Holds whatever the user's settings are: a value that was read must give a mode, and an
    // absent one must give none.
    check(host::darkModeForAppsUseLightTheme(theme).has_value() == theme.has_value(), "dark mode from theme value");
    check(versionString(L"FileVersion") == KORVANA_EXPECTED_FILE_VERSION, "FileVersion");
    check(versionString(L"ProductName") == L"Korvana", "ProductName");
    if (com) win32::uninitializeCom();
    std::fprintf(stderr, "%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
