/*
 * Checks the round minimap cut from the bottom screen's image, first as plain pixels and then in a
 * GL window, along with the offset that moves a movie's subtitle box. The pixel tests use a
 * gradient whose colours encode the source position, so a wrong crop or shift shows in the values.
 * The GL test clears the window to blue, tries the cases in which drawing is refused, then draws
 * once and reads the pixels back.
 */
#include "qol/draw/movie_subtitles.hpp"
#include "qol/draw/round_minimap.hpp"

#include "render/window.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/qol_settings.hpp"
#include "tests/support/window_gl_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace vorel::testsupport {
namespace {

using frontend::Canvas;

// Red is the column, green the row, blue fixed, alpha 200: every output pixel names its source.
Canvas gradientBottom() {
    Canvas c(320, 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            std::uint8_t* p = c.pixels.data() + (static_cast<std::size_t>(y) * 320 + x) * 4;
            // Red keeps only the low eight bits of the column and blue takes the rest: column 300
            // gives red 44 and blue 1.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x >> 8);
            p[3] = 200;
        }
    }
    return c;
}

class RoundMinimapTest : public ::testing::Test {
    ActiveSettingsReset reset_;
};

TEST_F(RoundMinimapTest, CutsADiscAroundTheBottomScreensCentre) {
    const Canvas bottom = gradientBottom();
    Canvas out(400, 240);
    // The canvas starts out dirty, so pixels outside the disc pass only if the function clears
    // them itself.
    out.clear(9, 9, 9);
    qol::roundMinimapCanvas(bottom, out);
    int covered = 0;
    for (int i = 0; i < 240; ++i) {
        for (int j = 0; j < 400; ++j) {
            const std::uint8_t* p = out.pixels.data() + (static_cast<std::size_t>(i) * 400 + j) * 4;
            // The circle's coverage worked out in double precision from the pixel's centre.
            const double dist = std::hypot(j + 0.5 - 200.0, i + 0.5 - 120.0);
            // The edge fades over one pixel: full up to a distance of 119.5, nothing from 120.5.
            // At 120 the coverage is 0.5, which turns alpha 200 into 100.
            const double coverage = std::clamp(120.5 - dist, 0.0, 1.0);
            const long alpha = std::lround(coverage * 200);
            // A sliver of coverage can round to alpha 0, as 0.002 x 200 does. Such a pixel may
            // still carry colour, so the colour is checked for zero only where coverage is nil.
            if (coverage <= 0.0 || alpha == 0) {
                ASSERT_EQ(p[3], 0) << j << "," << i;
                if (coverage <= 0.0) {
                    ASSERT_EQ(p[0] | p[1] | p[2], 0) << j << "," << i;
                }
                continue;
            }
            ++covered;
            // The 320 columns sit centred in 400, a shift of 40: output column 200 reads source
            // column 160. Edge pixels keep the full source colour and only their alpha drops.
            const int source = j - 40;
            ASSERT_EQ(p[0], static_cast<std::uint8_t>(source)) << j << "," << i;
            ASSERT_EQ(p[1], i);
            ASSERT_EQ(p[2], source >> 8);
            ASSERT_NEAR(p[3], alpha, 1) << j << "," << i;
        }
    }
    // About the disc's area, pi x 120.5^2.
    EXPECT_NEAR(covered, 3.14159 * 120.5 * 120.5, 400);
}

TEST_F(RoundMinimapTest, OtherCanvasSizesKeepTheDiscCentred) {
    const Canvas bottom = gradientBottom();
    Canvas small(100, 300);  // taller than the source: rows below 240 stay clear
    qol::roundMinimapCanvas(bottom, small);
    const std::uint8_t* centre = small.pixels.data() + (static_cast<std::size_t>(150) * 100 + 50) * 4;
    EXPECT_EQ(centre[0], 160);  // column 50 - 50 + 160
    // Rows are not shifted, even on a taller canvas: output row 150 reads source row 150.
    EXPECT_EQ(centre[1], 150);
    EXPECT_EQ(centre[3], 200);
    for (int i = 240; i < 300; ++i) EXPECT_EQ(small.pixels[(static_cast<std::size_t>(i) * 100 + 50) * 4 + 3], 0);
    // A canvas without pixels has to be accepted without any access to its storage.
    Canvas empty(0, 0);
    qol::roundMinimapCanvas(bottom, empty);
}

TEST_F(RoundMinimapTest, BubbleOffsetMirrorsTheBoxToTheBottom) {
    const frontend::IntRect box{20, 150, 280, 60};
    EXPECT_FALSE(qol::movieBubbleOffset(qol::Settings{}, box, 400, 240).has_value());
    qol::Settings improved;
    improved.master = qol::Master::Improved;
    // Across, the box's centre moves from 160 to 200, the middle of 400. Down, the mirrored top is
    // 240 - 150 - 60 = 30, which is 120 less than 150.
    EXPECT_EQ(qol::movieBubbleOffset(improved, box, 400, 240), (std::pair<int, int>{40, -120}));
    EXPECT_FALSE(qol::movieBubbleOffset(improved, frontend::IntRect{0, 0, 0, 10}, 400, 240).has_value());
    // Mirroring this box would need an offset of 4,000,000,230, more than a 32-bit int holds, so
    // there is no result.
    EXPECT_FALSE(qol::movieBubbleOffset(improved, frontend::IntRect{0, -2000000000, 10, 10}, 400, 240).has_value());
}

class RoundMinimapGl : public WindowGlTest {
protected:
    void SetUp() override {
        WindowGlTest::SetUp();
        // Returning from the base SetUp does not end this one, so GL must not be called when no
        // window came up.
        if (gl_ == nullptr) return;
        render::clearWindow(render::ClearColour{0, 0, 1, 1}, true);
    }
    ActiveSettingsReset reset_;
};

TEST_F(RoundMinimapGl, DrawsAtThePlacementOnlyWhenAllowed) {
    const int w = gl_->width();
    const int h = gl_->height();
    Canvas bottom(320, 240);
    bottom.clear(255, 0, 0);
    render::HudOverlay overlay(400, 320, 240);
    // The default settings refuse the minimap. After Improved is active, a scanner overlay, a
    // cutscene movie or a zero width still does.
    EXPECT_FALSE(qol::drawRoundMinimap(bottom, overlay, {}, w, h));
    activateImproved();
    qol::MinimapPanels scanner;
    scanner.scannerOverlay = true;
    qol::MinimapPanels movie;
    movie.cutsceneMovie = true;
    EXPECT_FALSE(qol::drawRoundMinimap(bottom, overlay, scanner, w, h));
    EXPECT_FALSE(qol::drawRoundMinimap(bottom, overlay, movie, w, h));
    EXPECT_FALSE(qol::drawRoundMinimap(bottom, overlay, {}, 0, h));
    std::vector<std::uint8_t> window = render::readWindowPixels(w, h);
    EXPECT_EQ(window[0], 0);
    EXPECT_EQ(window[2], 255);

    ASSERT_TRUE(qol::drawRoundMinimap(bottom, overlay, {}, w, h));
    window = render::readWindowPixels(w, h);
    // The placement is computed from the same window size as the draw, so the sampled points
    // follow the layout instead of fixed coordinates.
    const render::PixelRect r = qol::minimapPlacement(w, h).rect;
    // The image's centre is the disc's: red. Its corner stays clear: the blue background.
    const int cx = r.x + r.width / 2;
    const int cy = r.y + r.height / 2;
    const std::uint8_t* centre = window.data() + (static_cast<std::size_t>(cy) * w + cx) * 4;
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[2], 0);
    const std::uint8_t* corner = window.data() + (static_cast<std::size_t>(r.y) * w + r.x) * 4;
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[2], 255);
}

}  // namespace
}  // namespace vorel::testsupport
