#pragma once

// Reading back a screenshot of the game's window: its two screens, parts of them, and how many
// pixels of a part have a wanted colour. For the tests that play the demo through the game
// program and look at what it saved.

#include "game/screen_placement.hpp"
#include "tests/support/bitmap_reader.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/texture_writer.hpp"

#include <array>
#include <functional>
#include <set>
#include <utility>

namespace vorel::testsupport {

using Colour = std::array<int, 3>;  // red, green, blue

inline Colour rgbOf(const Bitmap& image, int x, int y) {
    const std::array<int, 3> bgr = image.bgr(x, y);
    return {bgr[2], bgr[1], bgr[0]};
}

inline Colour colourOf(Rgba c) { return {c.r, c.g, c.b}; }

// A rectangle of the window with y counted down from the top.
struct Area {
    int x0, y0, x1, y1;
};

inline int areaOf(const Area& a) { return (a.x1 - a.x0) * (a.y1 - a.y0); }

// The top and bottom screens of a window of the given size, y counted down from the top.
inline std::pair<Area, Area> windowScreens(int width, int height) {
    const game_hud::ScreenRects rects = game_hud::screensFor(width, height);
    const auto down = [height](const vorel::render::PixelRect& r) {
        return Area{r.x, height - (r.y + r.height), r.x + r.width, height - r.y};
    };
    return {down(rects.top), down(rects.bottom)};
}

// A part of an area by fractions of its width and height.
inline Area part(const Area& a, float fx0, float fy0, float fx1, float fy1) {
    const int w = a.x1 - a.x0;
    const int h = a.y1 - a.y0;
    return {a.x0 + static_cast<int>(fx0 * w), a.y0 + static_cast<int>(fy0 * h), a.x0 + static_cast<int>(fx1 * w),
            a.y0 + static_cast<int>(fy1 * h)};
}

inline int count(const Bitmap& image, const Area& area, const std::function<bool(const Colour&)>& wanted) {
    int n = 0;
    for (int y = area.y0; y < area.y1; ++y) {
        for (int x = area.x0; x < area.x1; ++x) n += wanted(rgbOf(image, x, y)) ? 1 : 0;
    }
    return n;
}

// The hub's background: the level's sky colour and the two greens of its ground.
inline bool hubBackground(const Colour& c) {
    static const std::set<Colour> colours = {
        {kGameRunBackground[0], kGameRunBackground[1], kGameRunBackground[2]}, {70, 130, 60}, {95, 160, 80}};
    return colours.count(c) != 0;
}

}  // namespace vorel::testsupport
