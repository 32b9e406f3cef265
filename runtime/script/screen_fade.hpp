#pragma once

// The full-screen fade to and from black that the runner's fade words and the cutscene
// natives start and the level session draws as a black veil over one or both screens.

#include <cstdint>

namespace vorel::runtime {

// The screens a fade covers.
enum class FadeScreens : std::uint8_t { Both = 0, TopOnly = 1, BottomOnly = 2 };
enum class DisplayScreen : std::uint8_t { Top = 0, Bottom = 1 };

// The screens the fade words cover: only the top one while the dialog background is shown
// (the bottom screen keeps the dialogue), else both.
constexpr FadeScreens fadeScreensFor(bool dialogBackground) {
    return dialogBackground ? FadeScreens::TopOnly : FadeScreens::Both;
}

struct ScreenFade {
    bool running = false;
    float duration = 0;  // seconds, never negative
    float level = 0;     // 0 to duration
    float rate = 0;      // level change per second: positive brightens, negative darkens
    FadeScreens screens = FadeScreens::Both;

    // Starts at `startFraction` of the duration; a negative duration counts as 0.
    void start(float startFraction, float rateValue, float durationSeconds, FadeScreens covered);
    void update(float dt);

    // 1 when not running, 0 when the duration is 0 or less, else level / duration.
    float brightness() const;
    // Whether the fade has not reached its end yet (the fade words block on it).
    bool stillRunning() const;
    bool coversScreen(DisplayScreen screen) const;
    // The opacity of the black veil over a screen, on a 1/255 grid.
    float opacityOn(DisplayScreen screen) const;
};

}  // namespace vorel::runtime
