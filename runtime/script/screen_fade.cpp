/*
 * Keeps a fade as a level in seconds that moves between 0 and the duration; brightness, the end
 * test and the veil opacity come from the ratio of the two, and reaching the end does not clear
 * the running flag.
 */
#include "runtime/script/screen_fade.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

void ScreenFade::start(float startFraction, float rateValue, float durationSeconds, FadeScreens covered) {
    running = true;
    screens = covered;
    rate = rateValue;
    duration = durationSeconds > 0 ? durationSeconds : 0;  // NaN counts as 0 too
    level = startFraction * duration;
}

void ScreenFade::update(float dt) {
    if (!running) return;
    level = std::clamp(level + dt * rate, 0.0f, duration);
}

float ScreenFade::brightness() const {
    if (!running) return 1;
    if (duration <= 0) return 0;
    return level / duration;
}

bool ScreenFade::stillRunning() const {
    if (!running) return false;
    const float f = duration <= 0 ? 0 : level / duration;
    return rate >= 0 ? f < 1 : f > 0;
}

bool ScreenFade::coversScreen(DisplayScreen screen) const {
    switch (screens) {
    case FadeScreens::TopOnly: return screen == DisplayScreen::Top;
    case FadeScreens::BottomOnly: return screen == DisplayScreen::Bottom;
    default: return true;
    }
}

float ScreenFade::opacityOn(DisplayScreen screen) const {
    if (!running || !coversScreen(screen)) return 0;
    if (duration <= 0) return 1;
    const float veil = std::fabs(1 - level / duration) * 255;
    // Cut down to a whole step of 255: level 1 of duration 4 gives 0.75 * 255 = 191.25, so the
    // opacity is 191/255.
    return std::trunc(veil) / 255;
}

}  // namespace vorel::runtime
