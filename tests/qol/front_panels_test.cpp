/*
 * Checks the arithmetic that places the front end's pictures in the window and maps clicks back. A
 * 400 x 240 picture and a 320 x 240 page are each scaled to fit and centred; settings, screen and
 * swallowed updates decide which of them show. A window point is then turned into a page point,
 * matched against an ordered target list and kept as one pending action. Most functions take their
 * settings as arguments, while frontPanels reads the active ones, which is why the fixture holds
 * an ActiveSettingsReset.
 */
#include "qol/front_panels.hpp"

#include "tests/support/qol_settings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace vorel::testsupport {
namespace {

using qol::Box;
using qol::ClickAction;
using qol::ClickTarget;
using qol::PageRect;

// Compares field by field with gtest's float tolerance, since scaled sizes such as 240 * 1.6 need
// not be exact.
void expectBox(const Box& got, const Box& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.w, want.w);
    EXPECT_FLOAT_EQ(got.h, want.h);
}

void expectPage(const PageRect& got, const PageRect& want) {
    expectBox(Box{got.x, got.y, got.w, got.h}, Box{want.x, want.y, want.w, want.h});
    EXPECT_FLOAT_EQ(got.scale, want.scale);
}

class FrontPanelsTest : public ::testing::Test {
    ActiveSettingsReset reset_;
};

TEST_F(FrontPanelsTest, PanelsOnlyWithTheBottomScreenHidden) {
    // Has to come before activateImproved: it relies on the settings a test starts with.
    EXPECT_FALSE(qol::frontPanels(1280, 720, 400, 240).shown);
    activateImproved();
    const qol::FrontPanels p = qol::frontPanels(1280, 720, 400, 240);
    EXPECT_TRUE(p.shown);
    // The height limits both: min(1280 / 400, 720 / 240) = 3 gives a picture of 1200 x 720 with 40
    // left on each side, and the page becomes 960 x 720 with 160 on each side.
    expectBox(p.top, {40, 0, 1200, 720});
    expectPage(p.page, {160, 0, 960, 720, 3});
    // A tall window: both fitted to the width, centred vertically.
    const qol::FrontPanels tall = qol::frontPanels(640, 1000, 400, 240);
    // Here the width limits: the picture gets scale 1.6 and y = (1000 - 384) / 2 = 308, the page
    // scale 2 and y = (1000 - 480) / 2 = 260.
    expectBox(tall.top, {0, 308, 640, 384});
    expectPage(tall.page, {0, 260, 640, 480, 2});
    // A window or picture without a size has no usable scale, so nothing is shown.
    EXPECT_FALSE(qol::frontPanels(0, 720, 400, 240).shown);
    EXPECT_FALSE(qol::frontPanels(1280, 720, 400, 0).shown);

    // While a movie plays the picture keeps its place but the page rectangle is empty; with the
    // flag false the page is back.
    const qol::FrontPanels movie = qol::frontMoviePanelsFor(qol::activeSettings(), true, 1280, 720, 400, 240);
    EXPECT_TRUE(movie.shown);
    expectBox(movie.top, {40, 0, 1200, 720});
    expectPage(movie.page, {});
    expectPage(qol::frontMoviePanelsFor(qol::activeSettings(), false, 1280, 720, 400, 240).page,
               {160, 0, 960, 720, 3});

    // The menu's page does not depend on the settings: with the defaults it gets the same
    // rectangle.
    qol::setActiveSettings(qol::Settings{});
    expectPage(qol::menuPageRect(1280, 720), {160, 0, 960, 720, 3});
    expectPage(qol::menuPageRect(0, 720), {});
}

TEST_F(FrontPanelsTest, PictureOnlyScreensAndSkippedUpdatesShowNoPage) {
    using frontend::Screen;
    qol::Settings improved;
    improved.master = qol::Master::Improved;
    // The picture-only screens by name, not by the mask the code keeps.
    const Screen pictureOnly[] = {Screen::Logos, Screen::Quimbel, Screen::Intro, Screen::Done};
    // Runs past the named screens on purpose. A number that names no screen must count as a page,
    // and shifting a mask by more than its width would be undefined.
    for (int n = 0; n < 256; ++n) {
        const auto screen = static_cast<Screen>(n);
        bool view = false;
        for (Screen p : pictureOnly) view = view || p == screen;
        // True means the picture is viewed alone, without the page.
        EXPECT_EQ(qol::frontPageView(screen, false), view) << n;
        // Swallowed updates hide the page whatever the screen is.
        EXPECT_TRUE(qol::frontPageView(screen, true)) << n;
        const qol::FrontPanels panels = qol::frontPagePanelsFor(improved, screen, false, 1280, 720, 400, 240);
        EXPECT_TRUE(panels.shown) << n;
        expectBox(panels.top, {40, 0, 1200, 720});
        expectPage(panels.page, view ? PageRect{} : PageRect{160, 0, 960, 720, 3});
    }
    // Slot normally has a page, so its absence here comes from the skipping flag alone.
    const qol::FrontPanels skipping = qol::frontPagePanelsFor(improved, Screen::Slot, true, 1280, 720, 400, 240);
    EXPECT_TRUE(skipping.shown);
    expectBox(skipping.top, {40, 0, 1200, 720});
    expectPage(skipping.page, {});
    EXPECT_FALSE(qol::frontPagePanelsFor(qol::Settings{}, Screen::Slot, false, 1280, 720, 400, 240).shown);
}

TEST_F(FrontPanelsTest, TheSpinnerSitsOnTheLoadingPageOnly) {
    using frontend::Screen;
    qol::Settings improved;
    improved.master = qol::Master::Improved;
    // A null settings pointer stands for the defaults, which keep the spinner off even on the
    // loading screen.
    const struct {
        const qol::Settings* settings;
        Screen screen;
        bool skipping;
        bool shown;
    } cases[] = {
        {&improved, Screen::Loading, false, true},  {&improved, Screen::Loading, true, false},
        {&improved, Screen::Saving, false, false},  {&improved, Screen::Slot, false, false},
        {nullptr, Screen::Loading, false, false},
    };
    const qol::Settings original;
    for (const auto& c : cases) {
        const qol::SpinnerSpot spot = qol::loadingSpinnerFor(c.settings ? *c.settings : original, c.screen, c.skipping);
        EXPECT_EQ(spot.shown, c.shown) << static_cast<int>(c.screen) << " " << c.skipping;
        // The 28-pixel square ends at (296, 226), inside the 320 x 240 page; a hidden spinner must
        // have all fields zero.
        const std::array<float, 3> want = c.shown ? std::array<float, 3>{268, 198, 28} : std::array<float, 3>{};
        EXPECT_EQ((std::array<float, 3>{spot.x, spot.y, spot.size}), want);
    }
}

TEST_F(FrontPanelsTest, ClicksOnThePage) {
    const PageRect page{160, 0, 960, 720, 3};
    // (161 - 160) / 3 and 1 / 3: the page origin is taken off before dividing by the scale.
    const auto p = qol::pagePoint(page, 161, 1);
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->first, 1.0 / 3, 1e-6);
    EXPECT_NEAR(p->second, 1.0 / 3, 1e-6);
    EXPECT_FALSE(qol::pagePoint(page, 1120, 300).has_value());  // u = 320
    EXPECT_FALSE(qol::pagePoint(page, 159, 300).has_value());
    // A default rectangle has no extent, so even its own origin is outside.
    EXPECT_FALSE(qol::pagePoint(PageRect{}, 0, 0).has_value());

    // The list order decides: the first target under the point that yields an action wins.
    const std::vector<ClickTarget> targets{
        {{0, 200, 100, 40}, false, 0, 2},      // B button
        {{100, 200, 100, 40}, false, 0, 0},    // a button without a code
        {{0, 0, 320, 240}, true, 5, 0},        // an item under everything
        {{200, 200, 100, 40}, false, 0, 3},    // Y, below the item: never reached
    };
    EXPECT_EQ(qol::classifyClick(targets, 10, 210), (ClickAction{std::nullopt, 2}));
    // The button here has code 0, so the search goes on to the item behind it, which gives index 5
    // with an A press.
    EXPECT_EQ(qol::classifyClick(targets, 110, 210), (ClickAction{5, 1}));
    EXPECT_EQ(qol::classifyClick(targets, 250, 210), (ClickAction{5, 1}));
    EXPECT_TRUE(qol::classifyClick(targets, 330, 10).empty());
    // A box of zero width contains nothing, not even a point on its left edge.
    EXPECT_TRUE(qol::classifyClick({{{0, 0, 0, 10}, true, 1, 0}}, 0, 5).empty());
    // Window point (190, 630) is page point (10, 210), the B button again.
    EXPECT_EQ(qol::panelClick(page, targets, 160 + 30, 3 * 210), (ClickAction{std::nullopt, 2}));
    EXPECT_TRUE(qol::panelClick(page, targets, 1120, 300).empty());

    // Boxes include their left and top edges but not the right and bottom ones, so neighbours
    // never both claim a point.
    EXPECT_TRUE(qol::contains(Box{0, 0, 1, 1}, 0, 0));
    EXPECT_FALSE(qol::contains(Box{0, 0, 1, 1}, 1, 0));
}

TEST_F(FrontPanelsTest, TheQueueKeepsTheLastClick) {
    qol::FrontClickQueue q;
    EXPECT_FALSE(q.add(ClickAction{}));
    EXPECT_TRUE(q.add(ClickAction{3, 1}));
    EXPECT_TRUE(q.add(ClickAction{std::nullopt, 2}));
    // An empty action is refused and must not erase the B press queued before it.
    EXPECT_FALSE(q.add(ClickAction{}));
    EXPECT_EQ(q.take(), (ClickAction{std::nullopt, 2}));
    EXPECT_TRUE(q.take().empty());
}

TEST_F(FrontPanelsTest, DarkenScalesColourOnly) {
    struct Case {
        float factor;
        std::array<unsigned char, 8> want;
    };
    // Two RGBA pixels; 77 and 128 are the alpha values and stay the same in each case.
    const std::array<unsigned char, 8> start{200, 101, 3, 77, 255, 0, 1, 128};
    // Results are cut, not rounded: 101 * 0.5 gives 50 and 255 * 0.5 gives 127. Factors above 1,
    // NaN and infinity leave the pixels alone, and a negative factor counts as 0.
    const Case cases[] = {
        {0.5f, {100, 50, 1, 77, 127, 0, 0, 128}},
        {2.0f, start},
        {-1.0f, {0, 0, 0, 77, 0, 0, 0, 128}},
        {std::numeric_limits<float>::quiet_NaN(), start},
        {std::numeric_limits<float>::infinity(), start},
    };
    for (const Case& c : cases) {
        std::array<unsigned char, 8> px = start;
        // The count is in pixels, not bytes: 2 covers all eight values.
        qol::darken(px.data(), 2, c.factor);
        EXPECT_EQ(px, c.want) << c.factor;
    }
}

}  // namespace
}  // namespace vorel::testsupport
