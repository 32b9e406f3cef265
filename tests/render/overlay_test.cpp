/*
 * Checks the flat pictures drawn over or instead of the scene: HudOverlay's two rectangles,
 * FrontPresenter's stacked boxes, and the kept copy of a finished frame. The first tests cover
 * plain geometry and message text and need no GL; the OverlayGl tests draw small images into the
 * shared window, read it back and compare pixels. Two conventions meet here: overlay rectangles
 * count y from the bottom as GL does, while front boxes and read-back rows count from the top. The
 * fixture repaints a known background before a test, so a misplaced or missing picture shows as a
 * wrong colour.
 */
#include "render/frame_keep.hpp"
#include "render/frame_stats.hpp"
#include "render/front_presenter.hpp"
#include "render/hud_overlay.hpp"
#include "render/overlay_quad.hpp"
#include "render/window.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/gl_context.hpp"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vorel::render {
namespace {

using testsupport::errorText;

// ---- rectangles and boxes, worked out by hand or in double precision ----

TEST(OverlayQuad, CornersFollowTheRectangleWithTheImageTopOnTop) {
    struct Case {
        PixelRect rect;
        int w, h;
    };
    // By hand for {10, 20, 30, 40} in 64x64: left = 20 / 64 - 1 = -0.6875, right = 0.25, bottom =
    // -0.375 and top = 0.875. The last row reaches outside the window and its corners must not be
    // clamped: left is -1.25.
    const Case cases[] = {
        {{0, 0, 800, 600}, 800, 600}, {{150, 0, 500, 300}, 800, 600}, {{10, 20, 30, 40}, 64, 64},
        {{-8, 5, 16, 70}, 64, 64},
    };
    for (const Case& c : cases) {
        const OverlayQuad quad = overlayQuad(c.rect, c.w, c.h);
        const double left = 2.0 * c.rect.x / c.w - 1, right = 2.0 * (c.rect.x + c.rect.width) / c.w - 1;
        const double bottom = 2.0 * c.rect.y / c.h - 1, top = 2.0 * (c.rect.y + c.rect.height) / c.h - 1;
        // Vertex order is top left, top right, bottom left, bottom right, with v = 0 at the top,
        // so the image's first row lands uppermost.
        const double expected[4][4] = {{left, top, 0, 0}, {right, top, 1, 0}, {left, bottom, 0, 1}, {right, bottom, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            const float got[4] = {quad[i].x, quad[i].y, quad[i].u, quad[i].v};
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], expected[i][k], 1e-6) << c.rect.x << " vertex " << i;
        }
    }
    // A full-window quad must hit the edges exactly, with no tolerance, or a border row or column
    // could go uncovered.
    const OverlayQuad full = overlayQuad({0, 0, 64, 48}, 64, 48);
    EXPECT_EQ(full[0].x, -1.0f);
    EXPECT_EQ(full[0].y, 1.0f);
    EXPECT_EQ(full[0].v, 0.0f);
    EXPECT_EQ(full[3].x, 1.0f);
    EXPECT_EQ(full[3].y, -1.0f);
    EXPECT_EQ(full[3].v, 1.0f);
}

TEST(FrontLayout, StackedBoxesCentreThePairAndLetterbox) {
    struct Case {
        int w, h;
        FrontBox top, bottom;
    };
    // s = min(H / 480, W / 400): 1.25, 2 and 2.25 for the three windows.
    const Case cases[] = {
        {800, 600, {150, 0, 500, 300}, {200, 300, 400, 300}},
        {800, 1000, {0, 20, 800, 480}, {80, 500, 640, 480}},
        {1920, 1080, {510, 0, 900, 540}, {600, 540, 720, 540}},
        {0, 600, {0, 300, 0, 0}, {0, 300, 0, 0}},
    };
    for (const Case& c : cases) {
        // Arguments are the top width, the bottom width and the shared image height. At 800x600
        // the top is 400 * 1.25 = 500 wide at x = (800 - 500) / 2 = 150, and the bottom is 400
        // wide at x = 200, starting where the top ends. At width 0 the scale is 0, so both boxes
        // collapse to the middle height, 300.
        const std::array<FrontBox, 2> boxes = stackedFrontBoxes(400, 320, 240, c.w, c.h);
        const FrontBox want[2] = {c.top, c.bottom};
        for (int i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(boxes[i].x, want[i].x) << c.w << "x" << c.h << " box " << i;
            EXPECT_FLOAT_EQ(boxes[i].y, want[i].y) << c.w << "x" << c.h << " box " << i;
            EXPECT_FLOAT_EQ(boxes[i].width, want[i].width) << c.w << "x" << c.h << " box " << i;
            EXPECT_FLOAT_EQ(boxes[i].height, want[i].height) << c.w << "x" << c.h << " box " << i;
        }
    }
}

TEST(FrontLayout, BlitTargetsRoundHalvesAwayFromZeroOrShowNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        FrontBox box;
        int h;
        std::optional<BlitTarget> want;
    };
    // The box counts y from the top and the target from the bottom, so y0 = H - round(y + height)
    // and y1 = H - round(y). Edges are rounded, not sizes: x = -0.5 with width 2 gives -1 and
    // round(1.5) = 2, three pixels wide. Empty, inverted, non-finite or out-of-range boxes give no
    // target.
    const Case cases[] = {
        {{150, 0, 500, 300}, 600, BlitTarget{150, 300, 650, 600}},
        {{0.5f, 0.5f, 1.0f, 1.0f}, 10, BlitTarget{1, 8, 2, 9}},
        {{-0.5f, 2.5f, 2.0f, 1.0f}, 10, BlitTarget{-1, 6, 2, 7}},
        {{1.49f, 0, 2.0f, 4.0f}, 10, BlitTarget{1, 6, 3, 10}},
        {{10, 10, 0, 5}, 64, std::nullopt},
        {{10, 10, 5, 0}, 64, std::nullopt},
        {{10, 10, -5, 5}, 64, std::nullopt},
        {{nan, 0, 5, 5}, 64, std::nullopt},
        {{0, 0, nan, 5}, 64, std::nullopt},
        {{0, 0, 5, inf}, 64, std::nullopt},
        {{3e9f, 0, 5, 5}, 64, std::nullopt},
        {{0, -2147483648.0f, 5, 5}, 64, std::nullopt},  // H - round(y + height) passes the 32-bit range
    };
    for (const Case& c : cases) {
        const std::optional<BlitTarget> got = frontBlitTarget(c.box, c.h);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.box.x << "," << c.box.y << " " << c.box.width;
        if (!got) continue;
        EXPECT_EQ(got->x0, c.want->x0) << c.box.x;
        EXPECT_EQ(got->y0, c.want->y0) << c.box.x;
        EXPECT_EQ(got->x1, c.want->x1) << c.box.x;
        EXPECT_EQ(got->y1, c.want->y1) << c.box.x;
    }
}

TEST(ScreenImages, BadImagesAndSizesAreNamed) {
    // A single byte stands behind images as large as 400x240, so the check may look at the pointer
    // and the sizes but not at the pixels.
    const std::uint8_t byte = 0;
    struct Case {
        Pixels image;
        std::string error;
    };
    const Case cases[] = {
        {{400, 240, &byte}, ""},
        {{200, 100, &byte}, ""},
        {{0, 0, nullptr}, ""},
        {{401, 240, &byte}, "screen image larger than its texture: 401x240"},
        {{400, 241, &byte}, "screen image larger than its texture: 400x241"},
        {{-1, 240, &byte}, "screen image size is negative: -1x240"},
        {{400, 240, nullptr}, "screen image has no pixels: 400x240"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { checkScreenImage(c.image, 400, 240); }), c.error);
    }
    EXPECT_EQ(errorText([] { checkScreenSizes(400, 320, 240); }), "");
    EXPECT_EQ(errorText([] { checkScreenSizes(400, 0, 240); }), "screen image sizes must be positive: 400, 0, 240");
    EXPECT_EQ(errorText([] { checkScreenSizes(-4, 320, 240); }), "screen image sizes must be positive: -4, 320, 240");
    EXPECT_EQ(errorText([] { checkScreenSizes(400, 320, 0); }), "screen image sizes must be positive: 400, 320, 0");
}

// ---- drawn pixels in the shared 64x64 test window ----

constexpr int kSize = 64;

using Rgba = std::array<int, 4>;

// A test image whose every texel differs, so a flipped, shifted or swapped picture shows.
struct Image {
    int width, height;
    std::vector<std::uint8_t> bytes;
    Pixels view() const { return Pixels{width, height, bytes.data()}; }
    // row counts from the top with four bytes a texel, so at(2, 1) in an 8-wide image starts at
    // byte (1 * 8 + 2) * 4 = 40.
    Rgba at(int x, int row) const {
        const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
};

// Red grows by 25 a column and green by 50 a row, so neighbours differ far beyond the tolerance of
// 1, and seed tells two images apart. Red must stay within a byte or it wraps: 8 columns with seed
// 60 end at 20 + 175 + 60 = 255, the limit.
Image pattern(int width, int height, int seed, int alpha = 255) {
    Image image{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.bytes.push_back(static_cast<std::uint8_t>(20 + 25 * x + seed));
            image.bytes.push_back(static_cast<std::uint8_t>(30 + 50 * y));
            image.bytes.push_back(static_cast<std::uint8_t>(200 - seed));
            image.bytes.push_back(static_cast<std::uint8_t>(alpha));
        }
    }
    return image;
}

Image solid(int width, int height, Rgba colour) {
    Image image{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        for (int c : colour) image.bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return image;
}

// A pixel of the read-back window at GL coordinates (x from the left, y from the bottom).
Rgba windowPixel(const std::vector<std::uint8_t>& window, int x, int y) {
    // The read-back stores the top row first, so GL y = 0 is row 63 and starts at byte 63 * 64 * 4
    // = 16128. This holds for a kSize by kSize read-back, not for the 800x600 one.
    const std::size_t i = (static_cast<std::size_t>(kSize - 1 - y) * kSize + static_cast<std::size_t>(x)) * 4;
    return {window[i], window[i + 1], window[i + 2], window[i + 3]};
}

// Alpha is left out of the comparison, so expected colours may carry an arbitrary fourth value.
bool near(const Rgba& a, const Rgba& b, int tolerance) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
}

std::string text(const Rgba& c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]);
}

const Rgba kBackground{40, 80, 120, 255};

class OverlayGl : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        std::string why;
        if (testsupport::sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        // Drops a frame kept by an earlier test, since that state outlives the test that made it.
        releaseKeptFrame();
        setScissorTest(false);
        setViewport({0, 0, kSize, kSize});
        clearWindow(ClearColour{40 / 255.0f, 80 / 255.0f, 120 / 255.0f, 1}, true);
    }
    void TearDown() override {
        std::string why;
        // googletest runs TearDown even when SetUp skipped, so there may be no context to make GL
        // calls on.
        if (testsupport::sharedGlContext(why) == nullptr) return;
        releaseKeptFrame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Every pixel of the rectangle shows the image at its own size, top row on top; returns
    // the number of mismatches.
    static int compareRect(const std::vector<std::uint8_t>& window, const Image& image, int x0, int y0) {
        int faults = 0;
        for (int row = 0; row < image.height; ++row) {
            for (int x = 0; x < image.width; ++x) {
                // Row 0 belongs at the highest GL y: for height 4 at y0 = 40 that is 43.
                const Rgba got = windowPixel(window, x0 + x, y0 + image.height - 1 - row);
                if (!near(got, image.at(x, row), 1)) {
                    ADD_FAILURE() << "texel " << x << "," << row << ": " << text(got) << " vs " << text(image.at(x, row));
                    ++faults;
                }
            }
        }
        return faults;
    }

    // HUD drawing ends with depth test and culling on, blending and scissor off.
    // FrontPresenter::present, checked further down, leaves depth test and culling off instead, so
    // the two are not interchangeable for code that draws afterwards.
    static void expectOverlayEndState() {
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
};

TEST_F(OverlayGl, HudImagesLandInTheirRectanglesTopRowUp) {
    HudOverlay overlay(8, 6, 4);
    const Image top = pattern(8, 4, 0);
    const Image bottom = pattern(6, 4, 90);
    GpuFrameTimer timer;
    timer.begin();
    setScissorTest(true);  // the overlay must not be cut by a scissor left behind
    overlay.draw(top.view(), bottom.view(), {4, 40, 8, 4}, {20, 10, 6, 4}, kSize, kSize);
    const FrameStats stats = timer.end();
    EXPECT_EQ(stats.drawCalls, 2);
    expectOverlayEndState();

    const std::vector<std::uint8_t> window = readWindowPixels(kSize, kSize);
    EXPECT_EQ(compareRect(window, top, 4, 40), 0);
    EXPECT_EQ(compareRect(window, bottom, 20, 10), 0);
    // Most probes lie one pixel beyond an edge: the top image covers x 4 to 11 and y 40 to 43, so
    // (3, 40), (12, 43), (4, 44) and (4, 39) are just outside it, and (26, 10) is just right of
    // the bottom image.
    for (auto [x, y] : {std::pair{3, 40}, std::pair{12, 43}, std::pair{4, 44}, std::pair{4, 39}, std::pair{26, 10}, std::pair{0, 0}}) {
        EXPECT_TRUE(near(windowPixel(window, x, y), kBackground, 0)) << x << "," << y;
    }
}

TEST_F(OverlayGl, HudImagesBlendByTheirAlpha) {
    HudOverlay overlay(4, 4, 4);
    const Image top = solid(4, 4, {255, 255, 0, 128});
    const Image clear = solid(4, 4, {255, 0, 0, 0});
    overlay.draw(top.view(), clear.view(), {0, 0, 4, 4}, {10, 0, 4, 4}, kSize, kSize);
    const std::vector<std::uint8_t> window = readWindowPixels(kSize, kSize);
    const double a = 128 / 255.0;
    // Works out to 148, 168, 60; red, for example, is 128 + 40 * 0.498 = 147.9. The fourth value
    // is ignored by near.
    const Rgba mixed{static_cast<int>(std::lround(255 * a + 40 * (1 - a))), static_cast<int>(std::lround(255 * a + 80 * (1 - a))),
                     static_cast<int>(std::lround(0 * a + 120 * (1 - a))), 0};
    EXPECT_TRUE(near(windowPixel(window, 1, 1), mixed, 1)) << text(windowPixel(window, 1, 1));
    EXPECT_TRUE(near(windowPixel(window, 11, 1), kBackground, 0)) << text(windowPixel(window, 11, 1));
}

TEST_F(OverlayGl, EmptyRectanglesShowNothingAndAreNotCounted) {
    HudOverlay overlay(4, 4, 4);
    const Image image = solid(4, 4, {255, 255, 255, 255});
    // If the corners were swapped instead of the rectangle being dropped, the negative sizes would
    // cover 4 to 8 on their axis, which is inside the 16x16 area checked below.
    const PixelRect empty[] = {{0, 0, 0, 4}, {0, 0, 4, 0}, {8, 8, -4, 4}, {8, 8, 4, -4}};
    for (const PixelRect& rect : empty) {
        GpuFrameTimer timer;
        timer.begin();
        overlay.draw(image.view(), image.view(), rect, rect, kSize, kSize);
        overlay.drawTop(image.view(), rect, kSize, kSize, true);
        EXPECT_EQ(timer.end().drawCalls, 0) << rect.width << "x" << rect.height;
    }
    const std::vector<std::uint8_t> window = readWindowPixels(kSize, kSize);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) ASSERT_TRUE(near(windowPixel(window, x, y), kBackground, 0)) << x << "," << y;
    }
}

TEST_F(OverlayGl, DrawTopUploadsOnlyWhenAsked) {
    HudOverlay overlay(8, 6, 4);
    const Image first = pattern(8, 4, 0);
    const Image second = pattern(8, 4, 60);
    const Image bottom = pattern(6, 4, 30);
    // Fills the top texture with first; the empty bottom rectangle keeps the bottom image out of
    // the window.
    overlay.draw(first.view(), bottom.view(), {0, 0, 8, 4}, {0, 0, 0, 0}, kSize, kSize);

    GpuFrameTimer timer;
    timer.begin();
    // Passing second without an upload must still show first, the picture already in the texture;
    // the next call uploads and shows second. With the two calls swapped, an ignored flag would go
    // unnoticed.
    overlay.drawTop(second.view(), {20, 20, 8, 4}, kSize, kSize, false);
    overlay.drawTop(second.view(), {40, 40, 8, 4}, kSize, kSize, true);
    EXPECT_EQ(timer.end().drawCalls, 2);
    expectOverlayEndState();
    const std::vector<std::uint8_t> window = readWindowPixels(kSize, kSize);
    EXPECT_EQ(compareRect(window, first, 20, 20), 0);
    EXPECT_EQ(compareRect(window, second, 40, 40), 0);
}

TEST_F(OverlayGl, DestroyedOverlaysLeaveNoProgramInUse) {
    const Image image = solid(4, 4, {255, 255, 255, 255});
    {
        HudOverlay overlay(4, 4, 4);
        overlay.drawTop(image.view(), {0, 0, 4, 4}, kSize, kSize, true);
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_NE(current, 0);
    }
    // GL keeps a deleted program alive while it is in use, so the overlay has to unbind it on
    // destruction for the current program to read 0.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

TEST_F(OverlayGl, BadImagesThrowBeforeAnythingIsDrawn) {
    HudOverlay overlay(8, 6, 4);
    FrontPresenter presenter(8, 6, 4);
    const Image fits = pattern(6, 4, 0);
    const Image wide = pattern(9, 4, 0);
    // The request must survive the failures: a call that throws neither keeps a frame nor uses up
    // the request.
    requestFrameKeep();
    // The top image is fine and the bottom one is too wide, so both have to be checked before the
    // first is drawn; the probe at (2, 2) would show otherwise.
    EXPECT_EQ(errorText([&] { overlay.draw(fits.view(), wide.view(), {0, 0, 8, 4}, {0, 8, 6, 4}, kSize, kSize); }),
              "screen image larger than its texture: 9x4");
    EXPECT_EQ(errorText([&] { overlay.drawTop(wide.view(), {0, 0, 8, 4}, kSize, kSize, true); }),
              "screen image larger than its texture: 9x4");
    EXPECT_EQ(errorText([&] { presenter.present(Pixels{8, 4, nullptr}, fits.view(), kSize, kSize); }),
              "screen image has no pixels: 8x4");
    EXPECT_EQ(errorText([] { HudOverlay bad(0, 6, 4); }), "screen image sizes must be positive: 0, 6, 4");
    EXPECT_EQ(errorText([] { FrontPresenter bad(8, 6, -1); }), "screen image sizes must be positive: 8, 6, -1");
    EXPECT_TRUE(frameKeepRequested());
    EXPECT_FALSE(frameKept());
    const std::vector<std::uint8_t> window = readWindowPixels(kSize, kSize);
    EXPECT_TRUE(near(windowPixel(window, 2, 2), kBackground, 0));
    EXPECT_TRUE(near(windowPixel(window, 2, 9), kBackground, 0));
}

TEST_F(OverlayGl, OverlayShaderFailuresAreNamed) {
    // Compiles as a vertex shader but has no main, so the failure comes at the link step and not
    // before.
    const char* noMain = "#version 460 core\nvoid helper() {}\n";
    EXPECT_EQ(errorText([] { compileOverlayProgram("not a shader", shaders::hudFragment, "overlay"); }),
              "overlay shader failed to compile");
    EXPECT_EQ(errorText([] { compileOverlayProgram(shaders::hudVertex, "#version 460 core\nbroken", "debug overlay"); }),
              "debug overlay shader failed to compile");
    EXPECT_EQ(errorText([&] { compileOverlayProgram(noMain, shaders::hudFragment, "overlay"); }),
              "overlay shader failed to link");
    const unsigned program = compileOverlayProgram(shaders::hudVertex, shaders::hudFragment, "overlay");
    EXPECT_TRUE(glIsProgram(program));
    // The shaders were released once linked: only the program holds them now.
    GLint attached = -1;
    // A deleted shader lives on while attached to a program, so both still count here; their names
    // must be fetched now, while the program exists.
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
    std::array<GLuint, 2> stages{};
    glGetAttachedShaders(program, 2, nullptr, stages.data());
    // With the program gone, shaders already marked for deletion vanish; one that was never
    // deleted would still answer glIsShader below.
    glDeleteProgram(program);
    EXPECT_EQ(attached, 2);
    EXPECT_FALSE(glIsShader(stages[0]));
    EXPECT_FALSE(glIsShader(stages[1]));
}

TEST_F(OverlayGl, PresentStacksScalesAndLetterboxes) {
    // 8x3 over 6x3 in 64x64: s = min(64 / 6, 64 / 8) = 8, top box (0, 8, 64, 24), bottom box
    // (8, 32, 48, 24) from the top, black bands of 8 above and below.
    FrontPresenter presenter(8, 6, 3);
    Image top = solid(8, 3, {255, 0, 0, 255});
    // Row 0 is the first 8 * 4 = 32 bytes and stays red, so a flipped image would put green at the
    // top.
    for (std::size_t i = 8 * 1 * 4; i < top.bytes.size(); i += 4) {  // rows 1 and 2 green
        top.bytes[i] = 0;
        top.bytes[i + 1] = 255;
    }
    const Image bottom = solid(6, 3, {0, 0, 255, 255});
    setScissorTest(false);
    presenter.present(top.view(), bottom.view(), kSize, kSize);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    const std::vector<std::uint8_t> window = readWindowPixels(kSize, kSize);
    struct Probe {
        int x, yFromTop;
        Rgba colour;
    };
    // From the top, y 8 to 15 shows the red row, 16 to 31 the green ones and 32 to 55 the bottom
    // image, which spans x 8 to 55. The probes at y 3 and 60 fall in the bands, and those at x 3
    // and 60 fall beside the bottom image.
    const Probe probes[] = {
        {32, 3, {0, 0, 0, 255}},    {32, 9, {255, 0, 0, 255}}, {32, 28, {0, 255, 0, 255}},
        {32, 45, {0, 0, 255, 255}}, {12, 45, {0, 0, 255, 255}}, {3, 45, {0, 0, 0, 255}},
        {60, 45, {0, 0, 0, 255}},   {32, 60, {0, 0, 0, 255}},   {1, 9, {255, 0, 0, 255}},
    };
    for (const Probe& p : probes) {
        const Rgba got = windowPixel(window, p.x, kSize - 1 - p.yFromTop);
        EXPECT_TRUE(near(got, p.colour, 0)) << p.x << "," << p.yFromTop << ": " << text(got);
    }
}

// The picture at full size: the shared window grows to 800x600 for this test (the same
// context, so the process-wide programs stay valid) and is put back afterwards. A 400x240
// green top image over a 320x240 blue one: scale 1.25, top box (150, 0, 500, 300) and bottom
// box (200, 300, 400, 300) from the top-left, black everywhere else.
TEST_F(OverlayGl, PresentFillsAnEightHundredBySixHundredWindow) {
    std::string why;
    testsupport::GlContext* gl = testsupport::sharedGlContext(why);
    ASSERT_NE(gl, nullptr) << why;
    // A destructor does the restoring so that it also happens when the skip below returns early;
    // the other tests draw and read at 64x64.
    struct Restore {
        testsupport::GlContext* gl;
        ~Restore() {
            SDL_SetWindowSize(gl->window(), kSize, kSize);
            gl->makeCurrent();
            setViewport({0, 0, kSize, kSize});
        }
    } restore{gl};
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    SDL_SetWindowSize(gl->window(), kWidth, kHeight);
    gl->makeCurrent();
    // The back buffer follows the window once the display server has the new size.
    bool grown = false;
    for (int attempt = 0; attempt < 50 && !grown; ++attempt) {
        setViewport({0, 0, kWidth, kHeight});
        clearWindow(ClearColour{1, 1, 1, 1}, false);
        const std::vector<std::uint8_t> probe = readWindowPixels(kWidth, kHeight);
        // Reads the red byte of the first and the last pixel, which are opposite corners. Pixels
        // outside the real window have undefined contents, so the new size is taken as reached
        // once both corners show the white just cleared.
        grown = probe[0] == 255 && probe[probe.size() - 4] == 255;
        if (!grown) {
            SDL_Delay(20);
            gl->swap();
            gl->makeCurrent();
        }
    }
    if (!grown) GTEST_SKIP() << "the test window did not grow to 800x600";

    FrontPresenter presenter(400, 320, 240);
    const Image top = solid(400, 240, {0, 255, 0, 255});
    const Image bottom = solid(320, 240, {0, 0, 255, 255});
    presenter.present(top.view(), bottom.view(), kWidth, kHeight);
    const std::vector<std::uint8_t> window = readWindowPixels(kWidth, kHeight);
    int faults = 0;
    for (int y = 0; y < kHeight; ++y) {  // y from the top: the read-back's first row is the top one
        for (int x = 0; x < kWidth; ++x) {
            Rgba want{0, 0, 0, 255};
            if (x >= 150 && x < 650 && y < 300) want = {0, 255, 0, 255};
            if (x >= 200 && x < 600 && y >= 300) want = {0, 0, 255, 255};
            const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
            const Rgba got{window[i], window[i + 1], window[i + 2], window[i + 3]};
            // Counts the mismatches in full but reports the first five, as a misplaced box could
            // fail for thousands of pixels. The count goes up only when near fails, because &&
            // stops before it otherwise.
            if (!near(got, want, 0) && ++faults <= 5) ADD_FAILURE() << x << "," << y << ": " << text(got);
        }
    }
    EXPECT_EQ(faults, 0);
}

TEST_F(OverlayGl, PresentBoxesStretchesIntoBoxesBottomOverTop) {
    FrontPresenter presenter(8, 6, 4);
    const Image top = pattern(8, 4, 0);
    const Image bottom = pattern(6, 4, 90);
    // Boxes from the top-left: the top image at its own size, the bottom image over its corner.
    presenter.presentBoxes(top.view(), bottom.view(), kSize, kSize, {10.4f, 5.5f, 8, 4}, {16, 7, 6, 4});
    const std::vector<std::uint8_t> window = readWindowPixels(kSize, kSize);
    // x 10.4 -> 10; y 5.5 -> 6, so rows 6..9 from the top, GL y 54..57.
    int faults = 0;
    for (int row = 0; row < 4; ++row) {
        for (int x = 0; x < 8; ++x) {
            const Rgba got = windowPixel(window, 10 + x, kSize - 1 - (6 + row));
            // The overlap is x 16 and 17 in rows 7 to 9, six pixels where the bottom image must
            // win over the top one.
            const bool underBottom = 10 + x >= 16 && 6 + row >= 7;
            const Rgba want = underBottom ? bottom.at(10 + x - 16, 6 + row - 7) : top.at(x, row);
            if (!near(got, want, 1)) ++faults;
        }
    }
    EXPECT_EQ(faults, 0);
    // Pixels outside the boxes are black rather than the fixture's background, which shows that
    // presentBoxes cleared the window.
    EXPECT_TRUE(near(windowPixel(window, 9, kSize - 1 - 6), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(near(windowPixel(window, 40, 10), {0, 0, 0, 255}, 0));

    // A zero or inverted box shows nothing; the window is still cleared.
    presenter.presentBoxes(top.view(), bottom.view(), kSize, kSize, {0, 0, 0, 4}, {30, 30, -6, 4});
    const std::vector<std::uint8_t> cleared = readWindowPixels(kSize, kSize);
    for (std::size_t i = 0; i < cleared.size(); i += 4) {
        ASSERT_EQ(cleared[i] + cleared[i + 1] + cleared[i + 2], 0) << i / 4;
    }
}

TEST_F(OverlayGl, WholeFramesAreKeptButTopOnlyDrawsAreNot) {
    HudOverlay overlay(4, 4, 4);
    FrontPresenter presenter(4, 4, 4);
    const Image red = solid(4, 4, {255, 0, 0, 255});
    const Image blue = solid(4, 4, {0, 0, 255, 255});
    struct Step {
        const char* name;
        std::function<void()> frame;
    };
    const Step steps[] = {
        {"draw", [&] { overlay.draw(red.view(), blue.view(), {0, 0, 4, 4}, {4, 0, 4, 4}, kSize, kSize); }},
        {"present", [&] { presenter.present(red.view(), blue.view(), kSize, kSize); }},
        {"presentBoxes",
         [&] { presenter.presentBoxes(red.view(), blue.view(), kSize, kSize, {0, 0, 8, 8}, {8, 8, 8, 8}); }},
    };
    for (const Step& step : steps) {
        // Without this, the frame kept in the previous round would make the frameKept check after
        // drawTop fail.
        releaseKeptFrame();
        requestFrameKeep();
        // A top-only draw is not a whole frame, so the request must stay pending for the step that
        // follows.
        overlay.drawTop(red.view(), {0, 0, 4, 4}, kSize, kSize, true);
        EXPECT_TRUE(frameKeepRequested()) << step.name;
        EXPECT_FALSE(frameKept()) << step.name;
        step.frame();
        EXPECT_FALSE(frameKeepRequested()) << step.name;
        ASSERT_TRUE(frameKept()) << step.name;
        const std::vector<std::uint8_t> shown = readWindowPixels(kSize, kSize);
        // Green appears in neither image, so a drawKeptFrame that drew nothing could not pass the
        // comparison.
        clearWindow(ClearColour{0, 1, 0, 1}, false);
        drawKeptFrame(kSize, kSize);
        EXPECT_EQ(readWindowPixels(kSize, kSize), shown) << step.name;
    }
}

}  // namespace
}  // namespace vorel::render
