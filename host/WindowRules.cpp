/*
 * Pure arithmetic for the host window's frame: start-up pixels, title bar mode and hit tests,
 * worked out from the arguments and the header's constants alone, with no state kept.
 */
#include "host/WindowRules.h"

namespace host {

int scaleByDpi(int logicalPixels, unsigned dpi) {
    const double scale = static_cast<double>(dpi) / static_cast<double>(kBaseDpi);
    // At 120 DPI the scale is 1.25, so 10 logical pixels become 12.5 and are cut to 12.
    return static_cast<int>(static_cast<double>(logicalPixels) * scale);
}

PixelRect hostWindowRect(unsigned dpi) {
    const PixelRect& logical = kHostWindowLogicalRect;
    return {scaleByDpi(logical.x, dpi), scaleByDpi(logical.y, dpi), scaleByDpi(logical.width, dpi),
            scaleByDpi(logical.height, dpi)};
}

std::optional<bool> darkModeForAppsUseLightTheme(std::optional<std::uint32_t> appsUseLightTheme) {
    if (!appsUseLightTheme) return std::nullopt;
    return *appsUseLightTheme == 0;
}

FrameHit frameHitTest(const PixelRect& window, int x, int y, int border, bool maximized) {
    const int right = window.x + window.width;
    const int bottom = window.y + window.height;
    // The right and bottom edges are exclusive: a window at x 10 and 1280 wide ends with pixel
    // 1289.
    if (x < window.x || x >= right || y < window.y || y >= bottom) return FrameHit::outside;
    if (maximized || border <= 0) return FrameHit::client;
    const bool onLeft = x < window.x + border;
    const bool onRight = x >= right - border;
    const bool onTop = y < window.y + border;
    const bool onBottom = y >= bottom - border;
    // Corners come before sides, since a corner point also lies on two sides.
    if (onTop && onLeft) return FrameHit::topLeft;
    if (onTop && onRight) return FrameHit::topRight;
    if (onBottom && onLeft) return FrameHit::bottomLeft;
    if (onBottom && onRight) return FrameHit::bottomRight;
    if (onLeft) return FrameHit::left;
    if (onRight) return FrameHit::right;
    if (onTop) return FrameHit::top;
    if (onBottom) return FrameHit::bottom;
    return FrameHit::client;
}

}  // namespace host
