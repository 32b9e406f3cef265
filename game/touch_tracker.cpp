#include "game/touch_tracker.hpp"

#include <SDL.h>

#include <algorithm>

namespace game_touch {

namespace {

// Division rounding toward minus infinity, so that points just left of or above the screen
// land on -1 rather than on the first column or row.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

}  // namespace

bool Tracker::place(SDL_Window* window, int pointX, int pointY, bool clampOutside) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return place(width, height, qol::hiddenScreens(width, height, 400, 240), pointX, pointY, clampOutside);
}

bool Tracker::place(int windowWidth, int windowHeight, const qol::HiddenScreens& hidden, int pointX, int pointY,
                    bool clampOutside) {
    const vorel::render::PixelRect screen = game_hud::placeScreens(windowWidth, windowHeight, hidden).bottom;
    if (screen.width <= 0 || screen.height <= 0) return false;
    const std::int64_t topEdge = std::int64_t{windowHeight} - screen.y - screen.height;  // down from the top
    const std::int64_t tx = floorDiv((std::int64_t{pointX} - screen.x) * 320, screen.width);
    const std::int64_t ty = floorDiv((std::int64_t{pointY} - topEdge) * 240, screen.height);
    const bool inside = tx >= 0 && tx <= 319 && ty >= 0 && ty <= 239;
    if (!inside && !clampOutside) return false;
    x = static_cast<std::int32_t>(std::clamp<std::int64_t>(tx, 0, 319));
    y = static_cast<std::int32_t>(std::clamp<std::int64_t>(ty, 0, 239));
    return true;
}

}  // namespace game_touch
