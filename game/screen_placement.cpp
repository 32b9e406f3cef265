/*
 * Works out where two stacked screens lie in a window of a given size. screensFor fetches the
 * hidden layout and hands it to placeScreens, and mouseScreenOf flips the resulting bottom
 * rectangle to a top-left origin, so mouse mapping follows the same layout.
 */
#include "game/screen_placement.hpp"

#include <algorithm>
#include <cmath>

namespace game_hud {

ScreenRects placeScreens(int width, int height, const qol::HiddenScreens& hidden) {
    if (hidden.hidden) return {hidden.top, hidden.bottom};
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float s = std::min(h / 480.0f, w / 400.0f);
    const float x0 = (w - 400.0f * s) / 2.0f;
    const float y0 = (h - 480.0f * s) / 2.0f;  // down from the window's top edge
    // lroundf rounds halves away from zero.
    const auto round = [](float value) { return static_cast<std::int32_t>(std::lroundf(value)); };
    // Edges are rounded and sizes taken as their differences, so the two screens meet at middle
    // without a gap or overlap. A window of 800x600 gives s 1.25 and x0 150: top is {150, 300,
    // 500, 300} and bottom {200, 0, 400, 300}.
    const std::int32_t left = round(x0);
    const std::int32_t right = round(x0 + 400.0f * s);
    const std::int32_t topEdge = round(y0);
    const std::int32_t middle = round(y0 + 240.0f * s);
    const std::int32_t bottomEdge = round(y0 + 480.0f * s);
    const std::int32_t bottomLeft = round(x0 + 40.0f * s);
    const std::int32_t bottomRight = round(x0 + 40.0f * s + 320.0f * s);
    ScreenRects rects;
    rects.top = {left, height - middle, right - left, middle - topEdge};
    rects.bottom = {bottomLeft, height - bottomEdge, bottomRight - bottomLeft, bottomEdge - middle};
    return rects;
}

ScreenRects screensFor(int width, int height) {
    return placeScreens(width, height, qol::hiddenScreens(width, height, 400, 240));
}

qol::MouseScreen mouseScreenOf(int windowWidth, int windowHeight) {
    const vorel::render::PixelRect bottom = screensFor(windowWidth, windowHeight).bottom;
    return {windowWidth, windowHeight, {bottom.x, windowHeight - (bottom.y + bottom.height), bottom.width, bottom.height}};
}

}  // namespace game_hud
