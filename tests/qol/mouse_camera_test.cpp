/*
 * Checks how mouse motion turns the camera, first on the plain MouseCamera and then through its
 * SDL wrapper. update starts or ends a capture, motion moves a tracked pointer and collects
 * horizontal pixels, and take turns the collected pixels into a turn input and empties them.
 * Entering the bottom screen ends the capture and leaves a release position that can be taken
 * once. The SDL tests check that relative mouse mode follows the capture.
 */
#include "qol/mouse_camera.hpp"

#include "tests/support/dummy_video_fixture.hpp"
#include "tests/support/qol_settings.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <climits>
#include <cstdlib>

namespace vorel::testsupport {
namespace {

using qol::MouseCamera;
using qol::MouseScreen;
using qol::PixelPoint;
using qol::PixelRect;

// A 1280 by 720 window whose bottom screen covers x 480 to 799 and y 360 to 599.
const MouseScreen kScreen{1280, 720, PixelRect{480, 360, 320, 240}};

class MouseCameraTest : public ::testing::Test {
    ActiveSettingsReset reset_;
};

TEST_F(MouseCameraTest, RectanglesContainTheirHalfOpenArea) {
    const PixelRect r{480, 360, 320, 240};
    EXPECT_TRUE(r.contains({480, 360}));
    EXPECT_TRUE(r.contains({799, 599}));
    EXPECT_FALSE(r.contains({800, 400}));
    EXPECT_FALSE(r.contains({500, 600}));
    EXPECT_FALSE(r.contains({479, 400}));
    // A rectangle without width contains nothing, not even its own corner.
    EXPECT_FALSE((PixelRect{0, 0, 0, 10}).contains({0, 0}));
    // Left edge plus width exceeds INT_MAX here, so the test fails if contains adds them in an int
    // and wraps.
    EXPECT_TRUE((PixelRect{INT_MAX - 1, 0, 10, 10}).contains({INT_MAX, 5}));
}

TEST_F(MouseCameraTest, MotionIntoTheBottomScreenReleasesThere) {
    MouseCamera cam;
    cam.update(true, false, {640, 100}, kScreen);
    ASSERT_TRUE(cam.captured());
    // The pointer goes from (640, 100) to (640, 400), which lies inside the bottom screen.
    cam.motion(0, 300, kScreen);
    EXPECT_FALSE(cam.captured());
    EXPECT_EQ(cam.takeRelease(), (PixelPoint{640, 400}));
    EXPECT_FALSE(cam.takeRelease().has_value());
    // Inside the bottom screen no capture starts; outside with a button held neither.
    cam.update(true, false, {640, 400}, kScreen);
    EXPECT_FALSE(cam.captured());
    cam.update(true, true, {10, 10}, kScreen);
    EXPECT_FALSE(cam.captured());
    cam.update(true, false, {10, 10}, kScreen);
    EXPECT_TRUE(cam.captured());
    // A button pressed while captured does not release.
    cam.update(true, true, {10, 10}, kScreen);
    EXPECT_TRUE(cam.captured());
    // Switching the first argument off ends the capture wherever the pointer is.
    cam.update(false, false, {10, 10}, kScreen);
    EXPECT_FALSE(cam.captured());
}

TEST_F(MouseCameraTest, ThePointerStaysInTheWindow) {
    MouseCamera cam;
    const MouseScreen hidden{1280, 720, PixelRect{}};
    cam.update(true, false, {10, 10}, hidden);
    // 10 - 500 is clamped to 0, and 10 + 5000 to the last row, 719.
    cam.motion(-500, 5000, hidden);
    EXPECT_EQ(cam.pointer(), (PixelPoint{0, 719}));
    // Two such moves overflow an int if summed plainly, both in the pointer and in the collected
    // motion.
    cam.motion(INT_MAX, INT_MAX, hidden);
    cam.motion(INT_MAX, INT_MAX, hidden);
    EXPECT_EQ(cam.pointer(), (PixelPoint{1279, 719}));
    EXPECT_TRUE(cam.captured());  // no bottom screen: motion never releases
    // No value is checked; the call just has to cope with the huge collected motion.
    cam.take(1.0f);
}

TEST_F(MouseCameraTest, TakeTurnsPixelsIntoATurnInput) {
    MouseCamera cam;
    cam.update(true, false, {10, 10}, kScreen);
    cam.motion(300, 0, kScreen);
    cam.motion(-100, 7, kScreen);
    // 200 pixels at 0.0018 s per pixel over a 1/30 s update.
    EXPECT_NEAR(cam.take(1.0f / 30.0f), 200 * 0.0018 * 30, 1e-4);
    EXPECT_EQ(cam.take(1.0f / 30.0f), 0.0f);
    cam.motion(50, 0, kScreen);
    // A zero-length update yields 0 instead of dividing by zero.
    EXPECT_EQ(cam.take(0.0f), 0.0f);
    EXPECT_EQ(cam.take(1.0f), 0.0f);  // take(0) dropped the motion
    qol::Settings fast;
    fast.setMouseSensitivityStep(11);
    qol::setActiveSettings(fast);
    cam.motion(100, 0, kScreen);
    // Step 11 triples the turn: 100 * 3 * 0.0018 / 0.5 is 1.08.
    EXPECT_NEAR(cam.take(0.5f), 100 * 3 * 0.0018 / 0.5, 1e-5);
}

class MouseCameraSdlTest : public DummyVideoTest {
protected:
    void SetUp() override {
        DummyVideoTest::SetUp();
        // Without a video driver no window can be made, so setup stops here.
        if (!videoUp()) return;
        window_ = SDL_CreateWindow("t", 0, 0, 1280, 720, 0);
        ASSERT_NE(window_, nullptr);
    }
    ActiveSettingsReset reset_;
};

TEST_F(MouseCameraSdlTest, NeverCapturesWithThePcControlsOff) {
    qol::MouseCameraSdl mouse;
    mouse.frame(window_, false, kScreen);
    EXPECT_FALSE(mouse.camera().captured());
    EXPECT_FALSE(mouse.relative());
    EXPECT_EQ(mouse.camera().take(1.0f / 30.0f), 0.0f);
}

TEST_F(MouseCameraSdlTest, ReleaseAndFocusLossEndRelativeMode) {
    activateImproved();
    qol::MouseCameraSdl mouse;
    // The dummy window never gets input focus, so the test captures on the camera directly and
    // lets apply bring the SDL state in line.
    mouse.camera().update(true, false, {640, 100}, kScreen);
    mouse.apply(true);
    ASSERT_TRUE(mouse.relative());

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 0;
    motion.motion.yrel = 300;
    mouse.event(motion, window_, kScreen);
    EXPECT_FALSE(mouse.camera().captured());
    EXPECT_FALSE(mouse.relative());

    // The first release ended the capture, so it is started again for the focus loss.
    mouse.camera().update(true, false, {10, 10}, kScreen);
    mouse.apply(true);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    mouse.event(focus, window_, kScreen);
    EXPECT_FALSE(mouse.camera().captured());
    EXPECT_FALSE(mouse.relative());
    // Without input focus (the dummy window has none) a frame does not capture.
    mouse.frame(window_, false, kScreen);
    EXPECT_FALSE(mouse.camera().captured());
}

}  // namespace
}  // namespace vorel::testsupport
