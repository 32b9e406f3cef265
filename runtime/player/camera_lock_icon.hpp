#pragma once

namespace vorel::runtime {

// A fade-in, hold, fade-out timer giving an icon's alpha: the camera-locked icon, the
// board-vehicle icon over the player's head and the super-brick counter use it.
struct CameraLockIcon {
    static constexpr int kHidden = 0;
    static constexpr int kFadingIn = 1;
    static constexpr int kShown = 2;
    static constexpr int kFadingOut = 3;

    float fadeIn = 0;   // seconds
    float fadeOut = 0;  // seconds
    float hold = 0;     // seconds shown before fading out; negative holds until hidden
    int state = kHidden;
    float clock = 0;    // seconds
    float since = 0;    // the clock when the current phase began

    // Shows the icon: a hidden one fades in, a shown one restarts its hold, and one fading
    // out fades back in from its current alpha.
    void trigger();
    void update(float dt);
    // Starts fading out from the current alpha (hidden at once without a fade-out time).
    void hide();
    float alpha() const;
};

}  // namespace vorel::runtime
