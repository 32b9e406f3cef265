/*
 * Checks the arithmetic that places the top screen, the widened 3D view, the HUD parts and the
 * minimap in a window, using sizes whose results can be worked out by hand. The functions without
 * a settings argument read the active settings, so several tests check the plain result first,
 * call activateImproved and check again. The view layout is the base of the rest: the view region
 * and the HUD rectangles come from a view between 5:3 and 16:9 centred in the window or band.
 */
#include "qol/bottom_screen.hpp"

#include "tests/support/qol_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace vorel::testsupport {
namespace {

using qol::CameraKind;
using qol::HudPart;
using qol::ViewBox;
using render::PixelRect;

void expectRect(const PixelRect& got, const PixelRect& want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
}

// Gives the message of an invalid_argument. A call that does not throw gives an empty text, which
// no expected message equals, and other exception types pass through and fail the test.
std::string invalidText(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

// activateImproved changes settings that outlive a test body. The framework builds a new fixture
// for each test, so reset_ is made and destroyed once around each of them.
class BottomScreenTest : public ::testing::Test {
    ActiveSettingsReset reset_;
};

TEST_F(BottomScreenTest, HiddenScreensLetterboxTheTopScreen) {
    // Without the improved settings the bottom screen is not hidden, whatever the window size.
    EXPECT_FALSE(qol::hiddenScreens(1920, 1080, 400, 240).hidden);
    activateImproved();
    struct Case {
        int w, h;
        PixelRect top;
    };
    // The largest 5:3 rectangle centred in the window.
    const Case cases[] = {
        {1920, 1080, {60, 0, 1800, 1080}},
        {1280, 720, {40, 0, 1200, 720}},
        {1024, 768, {0, 77, 1024, 614}},
        {400, 240, {0, 0, 400, 240}},
        {401, 241, {0, 0, 401, 241}},
    };
    // For 1920x1080 the height decides: 1080 * 5 / 3 = 1800, leaving 60 on each side. For 1024x768
    // the width decides: 614.4 becomes 614 rows with 77 below. For 401x241 the height of 240.6
    // rounds up to 241, filling the window.
    for (const Case& c : cases) {
        const qol::HiddenScreens s = qol::hiddenScreens(c.w, c.h, 400, 240);
        EXPECT_TRUE(s.hidden);
        expectRect(s.top, c.top);
        expectRect(s.bottom, {});
    }
    // Any size not positive: nothing, all zero.
    for (const auto& sizes : {std::array<int, 4>{0, 1080, 400, 240}, std::array<int, 4>{1920, 1080, 400, 0},
                              std::array<int, 4>{1920, -5, 400, 240}}) {
        const qol::HiddenScreens s = qol::hiddenScreens(sizes[0], sizes[1], sizes[2], sizes[3]);
        EXPECT_FALSE(s.hidden);
        expectRect(s.top, {});
    }
    // These settings are passed in, so the improved ones still active play no part. The PC
    // controls alone leave the bottom screen in place; the widened view is the switch that hides
    // it.
    qol::Settings custom;
    custom.setSwitch(qol::Feature::PcControls, true);
    custom.setMaster(qol::Master::Custom);
    EXPECT_FALSE(qol::hiddenScreensFor(custom, 1920, 1080, 400, 240).hidden);
    custom.setSwitch(qol::Feature::WidenedView, true);
    EXPECT_TRUE(qol::hiddenScreensFor(custom, 1920, 1080, 400, 240).hidden);
}

TEST_F(BottomScreenTest, ViewLayoutStaysBetweenFiveByThreeAndSixteenByNine) {
    struct Case {
        int w, h;
        ViewBox view;
    };
    // An area wider than 16:9 loses width and one narrower than 5:3 loses height; anything between
    // is used whole. 2560x1080 keeps 1080 * 16 / 9 = 1920 columns starting at 320. In 17x9 the
    // single spare column halves to 0, so the view starts at the left edge.
    const Case cases[] = {
        {400, 240, {0, 0, 400, 240}},     {1920, 1080, {0, 0, 1920, 1080}}, {2560, 1080, {320, 0, 1920, 1080}},
        {1024, 768, {0, 77, 1024, 614}},  {5, 3, {0, 0, 5, 3}},             {16, 9, {0, 0, 16, 9}},
        {17, 9, {0, 0, 16, 9}},
    };
    for (const Case& c : cases) {
        const qol::ViewLayout l = qol::layoutInArea(c.w, c.h);
        EXPECT_EQ(l.view, c.view) << c.w << "x" << c.h;
        EXPECT_EQ(l.aspectWidth, c.view.w);
        EXPECT_EQ(l.aspectHeight, c.view.h);
        // The view keeps an aspect within 5:3 .. 16:9 (cross-multiplied).
        EXPECT_GE(3 * l.view.w, 5 * l.view.h - 5);
        // The width is cut down to a whole pixel, not rounded up, so the 16:9 limit holds without
        // slack: 17x9 gives 16 columns, and 9 * 16 equals 16 * 9.
        EXPECT_LE(9 * l.view.w, 16 * l.view.h);
    }
    // One column at 5:3 would be 0.6 of a row high, which leaves no whole row, so the call throws
    // instead of returning an empty view.
    EXPECT_EQ(invalidText([] { qol::layoutInArea(1, 1000); }), "view layout: area 1x1000 leaves no view");
    EXPECT_EQ(invalidText([] { qol::layoutInArea(0, 5); }), "view layout: area size must be positive, got 0x5");
    // The window form adds a minimum size that the area form does not have: 5x3 is a valid area.
    // The check for positive sizes comes first, so 0x300 is reported as not positive and not as
    // too small.
    EXPECT_EQ(invalidText([] { qol::computeViewLayout(399, 300); }),
              "view layout: window 399x300 is smaller than the minimum 400x240");
    EXPECT_EQ(invalidText([] { qol::computeViewLayout(0, 300); }),
              "view layout: window size must be positive, got 0x300");
    EXPECT_EQ(qol::computeViewLayout(2560, 1080).view, (ViewBox{320, 0, 1920, 1080}));
    // Sizes whose products overflow 32 bits still compare correctly.
    EXPECT_EQ(qol::layoutInArea(2000000000, 1000000000).view, (ViewBox{111111111, 0, 1777777777, 1000000000}));
}

TEST_F(BottomScreenTest, CameraKindsAndViewRegions) {
    // The last flag wins over the others, then the third. Only when both are off does the first
    // flag matter, where it separates Cutscene from Director.
    EXPECT_EQ(qol::cameraKindFor(true, true, true, true), CameraKind::Movie);
    EXPECT_EQ(qol::cameraKindFor(false, true, true, false), CameraKind::Scan);
    EXPECT_EQ(qol::cameraKindFor(true, true, false, false), CameraKind::Cutscene);
    EXPECT_EQ(qol::cameraKindFor(false, true, false, false), CameraKind::Director);
    EXPECT_EQ(qol::cameraKindFor(false, false, false, false), CameraKind::Follow);

    // With the improved settings off the region is the given rectangle itself, with the 400-wide
    // aspect of the top screen.
    const PixelRect stackedTop{160, 360, 400, 240};
    render::ViewRegion r = qol::topViewRegion(720, 600, stackedTop, CameraKind::Follow);
    expectRect(r.rect, stackedTop);
    EXPECT_EQ(r.aspectWidth, 400);

    activateImproved();
    // Hidden bottom screen: the whole 1024x768 window, bars above and below (y up).
    r = qol::topViewRegion(1024, 768, PixelRect{0, 77, 1024, 614}, CameraKind::Follow);
    expectRect(r.rect, {0, 77, 1024, 614});
    EXPECT_EQ(r.aspectWidth, 1024);
    EXPECT_EQ(r.aspectHeight, 614);
    r = qol::topViewRegion(1920, 1080, PixelRect{60, 0, 1800, 1080}, CameraKind::Follow);
    expectRect(r.rect, {0, 0, 1920, 1080});
    // Only the camera kind differs from the call before. A cutscene keeps the 5:3 rectangle and
    // its 240-high aspect, while the following camera gets the whole 16:9 window.
    r = qol::topViewRegion(1920, 1080, PixelRect{60, 0, 1800, 1080}, CameraKind::Cutscene);
    expectRect(r.rect, {60, 0, 1800, 1080});
    EXPECT_EQ(r.aspectHeight, 240);

    // A band of a taller area turns its y (down) into window y (up).
    r = qol::widenedViewRegion(PixelRect{10, 100, 1024, 768});
    // The area is 768 rows high and the view 614, so 77 rows stay free on either side, and the
    // area's own offset is added: 100 + 77 = 177.
    expectRect(r.rect, {10, 177, 1024, 614});
}

TEST_F(BottomScreenTest, HudPartsSitAtTheCornersOfTheWidenedView) {
    const PixelRect top{60, 0, 1800, 1080};
    // With no widened view there is no list of separate parts, and asking for one part gives the
    // top screen's rectangle unchanged.
    EXPECT_TRUE(qol::hudPartDraws(1920, top, CameraKind::Follow).empty());
    expectRect(qol::hudPartRect(HudPart::Studs, 1920, top, CameraKind::Follow), top);

    activateImproved();
    const std::vector<qol::HudPartDraw> draws = qol::hudPartDraws(1920, top, CameraKind::Follow);
    ASSERT_EQ(draws.size(), 5u);
    // The number stored in a draw is not its place in the list: the first two are exchanged.
    const std::uint8_t hudParts[] = {1, 0, 2, 3, 4};
    const PixelRect rects[] = {
        {0, 0, 1800, 1080}, {0, 0, 1800, 1080}, {120, 0, 1800, 1080}, {120, 0, 1800, 1080}, {0, 0, 1800, 1080}};
    // The 400x240 image is scaled by 1080 / 240 = 4.5 to 1800 wide. Parts at the left start at 0
    // and parts at the right at 1920 - 1800 = 120.
    for (std::size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i].part, static_cast<HudPart>(i));
        EXPECT_EQ(draws[i].hudPart, hudParts[i]);
        expectRect(draws[i].rect, rects[i]);
    }
    // Parts move to the corners only for the following camera. The other kinds keep them in the
    // top screen's rectangle, even with the improved settings on.
    for (CameraKind kind : {CameraKind::Cutscene, CameraKind::Director, CameraKind::Scan, CameraKind::Movie}) {
        expectRect(qol::hudPartRect(HudPart::Studs, 1920, top, kind), top);
    }
    // The band of a 4:3 window's letterboxed top screen is itself a 5:3 view: each part's
    // image is 400x240 scaled by 614/240 (1023.3 wide, rounded) with its corner on the band's.
    const PixelRect top4x3{0, 77, 1024, 614};
    expectRect(qol::hudPartRect(HudPart::Hearts, 1024, top4x3, CameraKind::Follow), {0, 77, 1023, 614});
    expectRect(qol::hudPartRect(HudPart::Studs, 1024, top4x3, CameraKind::Follow), {1, 77, 1023, 614});
    expectRect(qol::hudPartRect(HudPart::CameraLock, 1024, top4x3, CameraKind::Follow), {0, 77, 1023, 614});
    // A stacked top band in a wide window: the 533-wide view is centred in the band (x 233),
    // scale 1.25, parts at its corners.
    const PixelRect band{0, 300, 1000, 300};
    expectRect(qol::hudPartRect(HudPart::Hearts, 1000, band, CameraKind::Follow), {233, 300, 500, 300});
    // The right edge of the view is 233 + 533 = 766, and an image 500 wide that ends there starts
    // at 266.
    expectRect(qol::hudPartRect(HudPart::Studs, 1000, band, CameraKind::Follow), {266, 300, 500, 300});

    // The point (400, 240) is the image's top right corner. It lands on the same corner of the
    // view, at 320 + 1920 = 2240 across and 1080 up, not on the window's edge at 2560.
    const qol::HudAnchor right = qol::hudAnchor(qol::layoutInArea(2560, 1080), qol::Corner::TopRight);
    const auto p = qol::hudPosition(right, 400, 240);
    EXPECT_DOUBLE_EQ(p.first, 2240);
    EXPECT_DOUBLE_EQ(p.second, 1080);
}

TEST_F(BottomScreenTest, MinimapPlacement) {
    struct Case {
        int w, h, size;
        PixelRect rect;
    };
    // The size is a fifth of the window height, and the 5:3 image is that high: 216 rows by 360
    // columns. Column 320 then lies 288 pixels in, so x is 1920 - 288 = 1632. The same sum with
    // 2560 gives 2272.
    const Case cases[] = {
        {1920, 1080, 216, {1632, 567, 360, 216}},
        {400, 240, 48, {336, 126, 80, 48}},
        // Wider than 16:9: the view's top right corner is inside the window, the image still
        // meets the window's right edge at its column 320.
        {2560, 1080, 216, {2272, 567, 360, 216}},
    };
    for (const Case& c : cases) {
        const qol::MinimapPlacement m = qol::minimapPlacement(c.w, c.h);
        EXPECT_TRUE(m.shown);
        EXPECT_EQ(m.size, c.size);
        expectRect(m.rect, c.rect);
        // Column 320 of the 400-wide image lies on the right edge.
        EXPECT_NEAR(m.rect.x + 320.0 * m.rect.width / 400.0, c.w, 0.5);
    }
    // A window without width shows no minimap and reports size 0, where other functions here
    // throw.
    EXPECT_FALSE(qol::minimapPlacement(0, 240).shown);
    EXPECT_EQ(qol::minimapPlacement(0, 240).size, 0);
    // Taller than the drop: the circle's top is clamped into the window.
    const qol::MinimapPlacement tiny = qol::minimapPlacement(2, 2);
    // A fifth of 2 is less than a pixel, so the size is held at 1 and the map does not vanish.
    EXPECT_EQ(tiny.size, 1);
    EXPECT_GE(tiny.rect.y, 0);
}

}  // namespace
}  // namespace vorel::testsupport
