#pragma once
// Window rules of the host that do not depend on the toolkit: the start-up placement scaled by
// the monitor's DPI, the title bar's dark mode and the resize borders of the custom frame.
// Qt-free, so the Windows layer can use them too.

#include <cstdint>
#include <optional>

namespace host {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The host window's start-up origin and size in logical pixels (96 DPI).
inline constexpr PixelRect kHostWindowLogicalRect{10, 10, 1280, 720};
inline constexpr unsigned kBaseDpi = 96;

// logicalPixels × dpi / 96, truncated towards zero.
int scaleByDpi(int logicalPixels, unsigned dpi);

// The host window's start-up rectangle in physical pixels on a monitor of the given DPI.
PixelRect hostWindowRect(unsigned dpi);

// The title bar's dark mode for the value "AppsUseLightTheme": dark when the value is 0, light
// for any other value, and no change when the value could not be read.
std::optional<bool> darkModeForAppsUseLightTheme(std::optional<std::uint32_t> appsUseLightTheme);

// Where a point lies on the custom frame: inside the client area or on one of the resize borders.
enum class FrameHit { outside, client, left, right, top, bottom, topLeft, topRight, bottomLeft, bottomRight };

// Hit test of a point (screen coordinates) against a window rectangle with resize borders of the
// given thickness along its inner edges. A maximised window has no resize borders.
FrameHit frameHitTest(const PixelRect& window, int x, int y, int border, bool maximized);

}  // namespace host
