#include "game/screen_placement.hpp"
#include "game/touch_tracker.hpp"

#include "tests/support/dummy_video_fixture.hpp"
#include "tests/support/qol_settings.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

using game_hud::ScreenRects;
using vorel::render::PixelRect;

void expectRect(const PixelRect& got, const PixelRect& want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
}

// What the PC layer hands back: nothing hidden, or with the widened view on, for a 1920x1080
// window, the letterboxed top screen and no bottom screen.
const qol::HiddenScreens kShown{};
const qol::HiddenScreens kWidened{{60, 0, 1800, 1080}, {0, 0, 0, 0}, true};

TEST(ScreenPlacement, StacksTheScreensScaledAndCentred) {
    struct Case {
        int width, height;
        PixelRect top, bottom;
    } cases[] = {
        {400, 480, {0, 240, 400, 240}, {40, 0, 320, 240}},
        {800, 600, {150, 300, 500, 300}, {200, 0, 400, 300}},
        {1000, 480, {300, 240, 400, 240}, {340, 0, 320, 240}},
        {400, 600, {0, 300, 400, 240}, {40, 60, 320, 240}},  // taller: centred vertically
        // s = 0.5: halves round away from zero (10.5 to 11, 30.5 to 31, 190.5 to 191).
        {221, 240, {11, 120, 200, 120}, {31, 0, 160, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const ScreenRects rects = game_hud::placeScreens(c.width, c.height, kShown);
        expectRect(rects.top, c.top);
        expectRect(rects.bottom, c.bottom);
        // The default PC settings hide nothing.
        vorel::testsupport::ActiveSettingsReset defaults;
        const ScreenRects asked = game_hud::screensFor(c.width, c.height);
        expectRect(asked.top, c.top);
        expectRect(asked.bottom, c.bottom);
    }
}

TEST(ScreenPlacement, TakesTheHiddenLayoutUnchanged) {
    const ScreenRects rects = game_hud::placeScreens(1920, 1080, kWidened);
    expectRect(rects.top, kWidened.top);
    expectRect(rects.bottom, kWidened.bottom);
    // The same through the PC layer with its widened view on.
    vorel::testsupport::ActiveSettingsReset reset;
    vorel::testsupport::activateImproved();
    const ScreenRects asked = game_hud::screensFor(1920, 1080);
    expectRect(asked.top, {60, 0, 1800, 1080});
    expectRect(asked.bottom, {0, 0, 0, 0});
}

TEST(ScreenPlacement, AnyWindowHoldsBothScreensWithTheBottomCentred) {
    std::mt19937 random(19);
    std::uniform_int_distribution<int> size(1, 16384);
    for (int i = 0; i < 1000; ++i) {
        const int w = size(random);
        const int h = size(random);
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const ScreenRects r = game_hud::placeScreens(w, h, kShown);
        for (const PixelRect& rect : {r.top, r.bottom}) {
            ASSERT_GE(rect.x, 0);
            ASSERT_GE(rect.y, 0);
            ASSERT_LE(rect.x + rect.width, w);
            ASSERT_LE(rect.y + rect.height, h);
        }
        // The top screen sits right on the bottom one, both centred on the window's middle.
        ASSERT_EQ(r.top.y, r.bottom.y + r.bottom.height);
        ASSERT_LE(std::abs(2 * r.bottom.x + r.bottom.width - w), 2);
        ASSERT_LE(std::abs(2 * r.top.x + r.top.width - w), 2);
        ASSERT_LE(std::abs(2 * r.bottom.y + r.bottom.height + r.top.height - h), 2);
        // The block fills the window's width or its height, at 400:480 within rounding.
        const double scale = std::min(h / 480.0, w / 400.0);
        ASSERT_LE(std::abs(r.top.width - 400 * scale), 1.0);
        ASSERT_LE(std::abs(r.bottom.width - 320 * scale), 1.0);
        ASSERT_LE(std::abs(r.top.height + r.bottom.height - 480 * scale), 1.0);
    }
}

struct TouchCase {
    int x, y;
    bool clamp;
    bool stored;
    int tx, ty;
};

void expectTouches(int w, int h, const TouchCase* begin, const TouchCase* end) {
    for (const TouchCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::to_string(c->x) + "," + std::to_string(c->y) + (c->clamp ? " clamped" : ""));
        game_touch::Tracker tracker{true, -7, -7};
        EXPECT_EQ(tracker.place(w, h, kShown, c->x, c->y, c->clamp), c->stored);
        EXPECT_TRUE(tracker.active);  // the caller owns it
        EXPECT_EQ(tracker.x, c->stored ? c->tx : -7);
        EXPECT_EQ(tracker.y, c->stored ? c->ty : -7);
    }
}

TEST(TouchTracker, MapsTheBottomScreenAndRefusesPointsOffIt) {
    // 800x600: the bottom screen is window x 200..599, y 300..599 (y down), 1.25 pixels each.
    const TouchCase cases[] = {
        {200, 300, false, true, 0, 0},
        {599, 599, false, true, 319, 239},
        {400, 450, false, true, 160, 120},
        {199, 300, false, false, 0, 0},  // just left: refused, not the first column
        {200, 299, false, false, 0, 0},  // just above: refused, not the first row
        {600, 300, false, false, 0, 0},
        {300, 600, false, false, 0, 0},
        {1000, -5, true, true, 319, 0},  // a drag off the screen stays on its edge
        {199, 400, true, true, 0, 80},
        {-100000, 100000, true, true, 0, 239},
    };
    expectTouches(800, 600, std::begin(cases), std::end(cases));
    // 400x480 at scale 1: the screen is x 40..359, y 240..479.
    const TouchCase unit[] = {
        {40, 240, false, true, 0, 0}, {39, 300, false, false, 0, 0}, {100, 239, false, false, 0, 0},
        {359, 479, false, true, 319, 239}, {39, 239, true, true, 0, 0},
    };
    expectTouches(400, 480, std::begin(unit), std::end(unit));
}

TEST(TouchTracker, AgreesWithFloorDivisionEverywhere) {
    // 1000x700: s = 1.4583, bottom rectangle from placeScreens; every point maps by floor
    // division of its offset, computed here in doubles.
    const PixelRect screen = game_hud::placeScreens(1000, 700, kShown).bottom;
    const int topEdge = 700 - screen.y - screen.height;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> px(-50, 1050), py(-50, 750);
    for (int i = 0; i < 2000; ++i) {
        const int x = px(random);
        const int y = py(random);
        const double tx = std::floor((x - screen.x) * 320.0 / screen.width);
        const double ty = std::floor((y - topEdge) * 240.0 / screen.height);
        const bool inside = tx >= 0 && tx <= 319 && ty >= 0 && ty <= 239;
        game_touch::Tracker tracker;
        ASSERT_EQ(tracker.place(1000, 700, kShown, x, y, false), inside) << x << "," << y;
        if (inside) {
            ASSERT_EQ(tracker.x, static_cast<int>(tx));
            ASSERT_EQ(tracker.y, static_cast<int>(ty));
        }
    }
}

TEST(TouchTracker, TakesNoTouchWhileTheBottomScreenIsHidden) {
    game_touch::Tracker tracker{false, 5, 6};
    EXPECT_FALSE(tracker.place(1920, 1080, kWidened, 960, 900, false));
    EXPECT_FALSE(tracker.place(1920, 1080, kWidened, 960, 900, true));
    EXPECT_EQ(tracker.x, 5);
    EXPECT_EQ(tracker.y, 6);
    // A window too small for any bottom-screen pixel takes none either.
    EXPECT_FALSE(tracker.place(0, 0, kShown, 0, 0, true));
}

// The dummy driver is set for this test alone: left in the environment it would keep every
// later window of the same test program off the virtual display.
class TouchTrackerWindow : public vorel::testsupport::DummyVideoTest {};

TEST_F(TouchTrackerWindow, ReadsTheSizeOfAnSdlWindow) {
    window_ = SDL_CreateWindow("touch", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    SDL_Window* window = window_;
    game_touch::Tracker tracker;
    EXPECT_TRUE(tracker.place(window, 599, 599, false));
    EXPECT_EQ(tracker.x, 319);
    EXPECT_EQ(tracker.y, 239);
    EXPECT_FALSE(tracker.place(window, 199, 300, false));
    {
        // The widened view hides the bottom screen: the mouse never starts a touch.
        vorel::testsupport::ActiveSettingsReset reset;
        vorel::testsupport::activateImproved();
        EXPECT_FALSE(tracker.place(window, 400, 450, false));
        EXPECT_FALSE(tracker.place(window, 400, 450, true));
    }
    EXPECT_TRUE(tracker.place(window, 400, 450, false));
}

TEST(MouseScreen, IsTheBottomScreenMeasuredFromTheWindowTop) {
    struct Case {
        int width, height;
        qol::PixelRect bottom;  // worked out by hand from the 400x480 block, y down
    } cases[] = {
        {800, 600, {200, 300, 400, 300}},  // scale 1.25: the bottom half of a 500x600 block
        {400, 480, {40, 240, 320, 240}},   // scale 1: the block itself
        {1000, 480, {340, 240, 320, 240}}, // wide: centred, scale set by the height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const qol::MouseScreen screen = game_hud::mouseScreenOf(c.width, c.height);
        EXPECT_EQ(screen.width, c.width);
        EXPECT_EQ(screen.height, c.height);
        EXPECT_EQ(screen.bottom.x, c.bottom.x);
        EXPECT_EQ(screen.bottom.y, c.bottom.y);
        EXPECT_EQ(screen.bottom.w, c.bottom.w);
        EXPECT_EQ(screen.bottom.h, c.bottom.h);
    }
    // The widened view shows no bottom screen, so the mouse camera has none either.
    vorel::testsupport::ActiveSettingsReset reset;
    vorel::testsupport::activateImproved();
    const qol::MouseScreen widened = game_hud::mouseScreenOf(800, 600);
    EXPECT_EQ(widened.bottom.w, 0);
    EXPECT_EQ(widened.bottom.h, 0);
}

}  // namespace
