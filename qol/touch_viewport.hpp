#pragma once

#include <cstdint>

namespace vorel {

// A rectangle in window pixels.
struct Viewport {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A point on the 320x240 touch screen.
struct TouchPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The largest 320:240 area centred in the rectangle; empty for an empty rectangle.
Viewport fitViewport(int x, int y, int width, int height);
// The touch-screen point under a window point; false (and `out` untouched) outside the viewport.
bool mapTouch(const Viewport& viewport, int x, int y, TouchPoint& out);

}  // namespace vorel
