#include "qol/touch_viewport.hpp"

#include <algorithm>
#include <limits>

namespace vorel {

namespace {

// Window sizes near the int limits would overflow 32-bit products and sums; work in 64 bits
// and bring a result that cannot be shown back to the nearest int.
std::int32_t toInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

Viewport fitViewport(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return Viewport{x, y, 0, 0};
    const std::int64_t w = width;
    const std::int64_t h = height;
    const std::int64_t fitHeight = w * 240 / 320;
    if (h < fitHeight) {
        const std::int64_t fitWidth = h * 320 / 240;
        return Viewport{toInt(x + (w - fitWidth) / 2), y, toInt(fitWidth), height};
    }
    return Viewport{x, toInt(y + (h - fitHeight) / 2), width, toInt(fitHeight)};
}

bool mapTouch(const Viewport& viewport, int x, int y, TouchPoint& out) {
    if (viewport.width <= 0 || viewport.height <= 0) return false;
    const std::int64_t left = viewport.x;
    const std::int64_t top = viewport.y;
    if (x < left || y < top || x >= left + viewport.width || y >= top + viewport.height) return false;
    out.x = static_cast<std::int32_t>(std::clamp<std::int64_t>((x - left) * 320 / viewport.width, 0, 319));
    out.y = static_cast<std::int32_t>(std::clamp<std::int64_t>((y - top) * 240 / viewport.height, 0, 239));
    return true;
}

}  // namespace vorel
