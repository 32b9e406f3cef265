#pragma once

#include "game/screen_placement.hpp"

#include <cstdint>

struct SDL_Window;

namespace game_touch {

// The mouse standing in for the touch screen: the left button holds a touch on the bottom
// screen at a point of its 320x240 pixels.
struct Tracker {
    bool active = false;  // changed by the caller, never by place
    std::int32_t x = 0;   // 0..319
    std::int32_t y = 0;   // 0..239

    // Maps a window point (SDL mouse coordinates, y down) to the bottom screen of the window's
    // current layout under the active PC settings; see the overload.
    bool place(SDL_Window* window, int pointX, int pointY, bool clampOutside);
    // Maps a window point to the bottom screen of the layout for a window of the given size and
    // the PC layer's hidden layout (game_hud::placeScreens), and stores it. A point off the screen is refused (false,
    // nothing stored) unless clampOutside, which moves it onto the nearest edge. A hidden or
    // empty bottom screen takes no touches at all.
    bool place(int windowWidth, int windowHeight, const qol::HiddenScreens& hidden, int pointX, int pointY,
               bool clampOutside);
};

}  // namespace game_touch
