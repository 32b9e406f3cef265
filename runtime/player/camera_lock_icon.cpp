/*
 * Steps an icon through its fade phases on a clock that only update advances, each phase being
 * timed from `since`, so trigger and hide move `since` along with the state.
 */
#include "runtime/player/camera_lock_icon.hpp"

#include <algorithm>

namespace vorel::runtime {

namespace {

float phaseShare(float elapsed, float length) { return std::clamp(elapsed / length, 0.0f, 1.0f); }

}  // namespace

void CameraLockIcon::trigger() {
    switch (state) {
    case kHidden:
        state = kFadingIn;
        since = clock;
        break;
    case kShown: since = clock; break;
    case kFadingOut: {
        // Start the fade-in where the fade-out stands, so the icon does not jump.
        const float a = alpha();
        state = kFadingIn;
        // With alpha 0.25 and a fade-in of 2 seconds, the phase is dated 0.5 seconds back and
        // alpha gives 0.25 again.
        since = clock - a * fadeIn;
        break;
    }
    default: break;
    }
}

void CameraLockIcon::update(float dt) {
    clock += dt;
    switch (state) {
    case kFadingIn:
        // One call moves on by at most one phase; time left over is not carried into the next.
        if (clock - since >= fadeIn) {
            state = kShown;
            since = clock;
        }
        break;
    case kShown:
        if (hold >= 0 && clock - since >= hold) {
            state = kFadingOut;
            since = clock;
        }
        break;
    case kFadingOut:
        if (clock - since >= fadeOut) state = kHidden;
        break;
    default: break;
    }
}

void CameraLockIcon::hide() {
    if (state == kFadingIn) {
        const float a = alpha();
        // Mirrors trigger: at alpha 0.25, three quarters of the fade-out count as already past.
        since = clock - (1 - a) * fadeOut;
        state = fadeOut <= 0 ? kHidden : kFadingOut;
    } else if (state == kShown) {
        since = clock;
        state = fadeOut <= 0 ? kHidden : kFadingOut;
    }
}

float CameraLockIcon::alpha() const {
    switch (state) {
    case kShown: return 1;
    case kFadingIn: return fadeIn <= 0 ? 1 : phaseShare(clock - since, fadeIn);
    case kFadingOut: return fadeOut <= 0 ? 0 : 1 - phaseShare(clock - since, fadeOut);
    default: return 0;
    }
}

}  // namespace vorel::runtime
