/*
 * Drives an icon that fades in, holds and fades out, by calling trigger, update and hide in turn
 * and reading back state and alpha. The three constructor values are the fade-in time, the
 * fade-out time and the hold time in seconds. The field since counts the time within the current
 * state, and alpha is worked out from it, so a change of direction in mid-fade has to adjust since
 * to avoid a jump.
 */
#include "runtime/player/camera_lock_icon.hpp"

#include <gtest/gtest.h>

namespace {

using vorel::runtime::CameraLockIcon;

// The level session's head icon.
CameraLockIcon headIcon() { return CameraLockIcon{0.15f, 0.15f, 0.1f}; }

TEST(CameraLockIcon, FadesInHoldsAndFadesOut) {
    CameraLockIcon icon = headIcon();
    EXPECT_EQ(icon.alpha(), 0);
    icon.update(0.05f);
    EXPECT_EQ(icon.state, CameraLockIcon::kHidden);  // nothing shows it by itself
    icon.trigger();
    EXPECT_EQ(icon.state, CameraLockIcon::kFadingIn);
    // Half of the 0.15 s fade-in, hence alpha 0.5.
    icon.update(0.075f);
    EXPECT_NEAR(icon.alpha(), 0.5f, 1e-5f);
    icon.update(0.075f);
    EXPECT_EQ(icon.state, CameraLockIcon::kShown);
    EXPECT_EQ(icon.alpha(), 1);
    icon.update(0.05f);
    EXPECT_EQ(icon.state, CameraLockIcon::kShown);
    // The hold has now lasted 0.05 + 0.06 = 0.11 s, past its 0.1 s. The spare 0.01 s is dropped:
    // alpha is still 1 here, and the next step of 0.05 s counts from zero.
    icon.update(0.06f);
    EXPECT_EQ(icon.state, CameraLockIcon::kFadingOut);
    EXPECT_EQ(icon.alpha(), 1);
    icon.update(0.05f);
    EXPECT_NEAR(icon.alpha(), 1 - 0.05f / 0.15f, 1e-5f);
    icon.update(0.1f);
    EXPECT_EQ(icon.state, CameraLockIcon::kHidden);
    EXPECT_EQ(icon.alpha(), 0);
}

TEST(CameraLockIcon, TriggerWhileShownRestartsTheHold) {
    CameraLockIcon icon = headIcon();
    icon.trigger();
    icon.update(0.15f);
    ASSERT_EQ(icon.state, CameraLockIcon::kShown);
    icon.update(0.08f);
    icon.trigger();
    icon.update(0.08f);  // 0.16 s after it was shown, but only 0.08 s after the trigger
    EXPECT_EQ(icon.state, CameraLockIcon::kShown);
    // 0.08 + 0.03 = 0.11 s after the second trigger, just past the hold of 0.1 s.
    icon.update(0.03f);
    EXPECT_EQ(icon.state, CameraLockIcon::kFadingOut);
}

TEST(CameraLockIcon, TriggerWhileFadingOutResumesFromItsAlpha) {
    CameraLockIcon icon = headIcon();
    icon.trigger();
    icon.update(0.15f);
    icon.update(0.11f);
    ASSERT_EQ(icon.state, CameraLockIcon::kFadingOut);
    icon.update(0.05f);
    const float before = icon.alpha();
    EXPECT_NEAR(before, 1 - 0.05f / 0.15f, 1e-5f);
    // Alpha is about 0.67 at this point. To carry on from there, since must become about 0.1 s of
    // the 0.15 s fade-in; starting from 0 would make the icon blink out.
    icon.trigger();
    EXPECT_EQ(icon.state, CameraLockIcon::kFadingIn);
    EXPECT_NEAR(icon.alpha(), before, 1e-5f);
    icon.update(0.025f);
    EXPECT_NEAR(icon.alpha(), before + 0.025f / 0.15f, 1e-5f);
    // Triggering while fading in changes nothing.
    const float since = icon.since;
    icon.trigger();
    EXPECT_EQ(icon.since, since);
}

TEST(CameraLockIcon, HideFadesOutFromTheCurrentAlpha) {
    struct Case {
        float fadeOut;
        float fadeInTime;  // how long it faded in before hide
        int state;         // after hide
        float alpha;
    };
    const Case cases[] = {
        {0.5f, 0.2f, CameraLockIcon::kFadingOut, 0.4f},  // 0.2 of a 0.5 s fade-in
        {0.0f, 0.2f, CameraLockIcon::kHidden, 0.0f},
        {0.5f, 0.6f, CameraLockIcon::kFadingOut, 1.0f},  // already shown
        {0.0f, 0.6f, CameraLockIcon::kHidden, 0.0f},
    };
    for (const Case& c : cases) {
        // The negative hold keeps the icon from starting to fade out by itself in the 0.6 s cases,
        // so hide is what ends it.
        CameraLockIcon icon{0.5f, c.fadeOut, -1};
        icon.trigger();
        icon.update(c.fadeInTime);
        // With a fade-out time the icon goes on from its present alpha, 0.2 / 0.5 = 0.4 in the
        // first case. With a fade-out time of 0 it is hidden at once.
        icon.hide();
        EXPECT_EQ(icon.state, c.state) << c.fadeOut << " " << c.fadeInTime;
        EXPECT_NEAR(icon.alpha(), c.alpha, 1e-5f) << c.fadeOut << " " << c.fadeInTime;
    }
    CameraLockIcon hidden = headIcon();
    // Hiding an icon that is already hidden must not start a fade-out.
    hidden.hide();
    EXPECT_EQ(hidden.state, CameraLockIcon::kHidden);
}

TEST(CameraLockIcon, NegativeHoldStaysUntilHiddenAndZeroFadesJump) {
    CameraLockIcon icon{0, 0, -1};
    icon.trigger();
    // Read before any update, so trigger alone has to give full alpha, and a fade time of 0 must
    // not lead to a division by zero.
    EXPECT_EQ(icon.alpha(), 1);  // no fade-in time: fully in at once
    for (int i = 0; i < 100; ++i) icon.update(1);
    EXPECT_EQ(icon.state, CameraLockIcon::kShown);
    icon.hide();
    EXPECT_EQ(icon.state, CameraLockIcon::kHidden);
}

}  // namespace
