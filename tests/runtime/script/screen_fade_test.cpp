// The screen fade as the fade words and the session's veil use it.
#include "runtime/script/screen_fade.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel::runtime;

TEST(ScreenFade, ABlackFadeDarkensStepByStep) {
    ScreenFade fade;
    EXPECT_EQ(fade.brightness(), 1.0f);
    EXPECT_FALSE(fade.stillRunning());
    EXPECT_EQ(fade.opacityOn(DisplayScreen::Top), 0.0f);
    fade.start(1, -1, 0.5f, FadeScreens::TopOnly);
    EXPECT_EQ(fade.opacityOn(DisplayScreen::Top), 0.0f);
    // A step of 1/30 s is 1/15 of the half second, or 17 of 255. The values run one below the
    // multiples of 17, so step 15 reaches 254 and full black takes a sixteenth step; the
    // seventeenth shows that it then stays there.
    const int expected[] = {16, 33, 50, 67, 84, 101, 118, 135, 152, 169, 186, 203, 220, 237, 254, 255, 255};
    for (int step = 0; step < 17; ++step) {
        fade.update(1.0f / 30);
        EXPECT_NEAR(fade.opacityOn(DisplayScreen::Top) * 255, expected[step], 1e-3) << "step " << step;
        EXPECT_EQ(fade.opacityOn(DisplayScreen::Bottom), 0.0f);
    }
    EXPECT_FALSE(fade.stillRunning());
    EXPECT_TRUE(fade.running);  // it keeps covering its screen until the next start
    EXPECT_EQ(fade.brightness(), 0.0f);
}

// Zero, negative and nan durations all end up as 0. With a zero duration the fade must not divide
// by it: a whole second of update leaves the level at 0, not at nan or infinity.
TEST(ScreenFade, ScreensAndDegenerateDurations) {
    ScreenFade fade;
    fade.start(0, 1, 0, FadeScreens::BottomOnly);
    EXPECT_EQ(fade.brightness(), 0.0f);
    EXPECT_EQ(fade.opacityOn(DisplayScreen::Bottom), 1.0f);
    EXPECT_EQ(fade.opacityOn(DisplayScreen::Top), 0.0f);
    fade.start(0.5f, 1, -2, FadeScreens::Both);
    EXPECT_EQ(fade.duration, 0.0f);
    EXPECT_TRUE(fade.coversScreen(DisplayScreen::Top));
    EXPECT_TRUE(fade.coversScreen(DisplayScreen::Bottom));
    EXPECT_TRUE(fade.stillRunning());  // rate up, fraction 0
    fade.start(0.5f, 1, std::nanf(""), FadeScreens::Both);
    EXPECT_EQ(fade.duration, 0.0f);
    fade.update(1);
    EXPECT_EQ(fade.level, 0.0f);
}

}  // namespace
