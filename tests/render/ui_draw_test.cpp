/*
 * Draws batches into a real 64x64 GL window and reads the pixels back to check position, clipping,
 * blending and the order of shapes and text. The fixture resets what it needs of the shared
 * context before each test, or skips the test when there is no display or context. Most tests
 * record a UiDrawList, build its batch for the window and hand that to UiDraw. Others count draw
 * calls through a GpuFrameTimer, use UiText directly or compile small shaders. Colour packing is
 * tested without GL.
 */
#include "render/ui_draw.hpp"

#include "render/frame_stats.hpp"
#include "render/ui_font.hpp"
#include "render/ui_text.hpp"
#include "render/ui_text_layout.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/gl_context.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace vorel::render {
namespace {

using testsupport::errorText;
using Rgba = std::array<int, 4>;

constexpr UiColour kWhite{1, 1, 1, 1};
constexpr UiColour kBlack{0, 0, 0, 1};
constexpr UiColour kRed{1, 0, 0, 1};
constexpr UiColour kGreen{0, 1, 0, 1};
constexpr UiColour kBlue{0, 0, 1, 1};

TEST(UiTextColourTest, ChannelsPackRedLowest) {
    struct Case {
        UiColour colour;
        std::uint32_t packed;
    };
    // Each channel is limited to 0..1, scaled by 255 and rounded, with NAN counting as 0. Red
    // takes the lowest byte and alpha the highest. In the fifth row 0.2 gives 51, which is 0x33 in
    // the blue byte, and 0.002 gives 0.51, which becomes an alpha of 1.
    const Case cases[] = {
        {{1, 0, 0, 0}, 0x000000FFu},
        {{0, 1, 0, 0}, 0x0000FF00u},
        {{0, 0, 1, 1}, 0xFFFF0000u},
        {{1, 0.5f, 0, 2}, 0xFF0080FFu},  // 127.5 rounds away from zero; 2 is limited to 1
        {{-1, NAN, 0.2f, 0.002f}, 0x01330000u},  // 0.51 rounds up to 1
        {{0.001f, 0, 0, 0}, 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(packUiTextColour(c.colour), c.packed) << std::hex << c.packed;
}

// Every GL test draws into the one shared 64x64 context, from a black window.
class UiDrawTest : public ::testing::Test {
protected:
    static constexpr int W = 64;
    static constexpr int H = 64;

    void SetUp() override {
        std::string why;
        // GTEST_SKIP returns at once, so no GL call below runs without a context, and the test
        // body is skipped as well.
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display for the GL tests (DISPLAY is unset)";
        if (testsupport::sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        // glGetError hands back one recorded error at a time, so it is called until none is left.
        while (glGetError() != GL_NO_ERROR) {
        }  // errors left by earlier tests in this process are not ours
        // Must come before the clear, because glClear touches only the scissor box while the
        // scissor test is on.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The colour at window pixel (x, y) counted from the top-left, as the UI counts.
    static Rgba pixel(int x, int y) {
        std::array<std::uint8_t, 4> b{};
        // GL counts rows from the bottom, so the top row y = 0 is read from row 63.
        glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, b.data());
        return {b[0], b[1], b[2], b[3]};
    }

    // Allows a difference of 2 for rounding in blending and in the framebuffer. Alpha is not
    // compared.
    static void expectRgb(const Rgba& got, int r, int g, int b, const char* what) {
        EXPECT_NEAR(got[0], r, 2) << what;
        EXPECT_NEAR(got[1], g, 2) << what;
        EXPECT_NEAR(got[2], b, 2) << what;
    }

    // Returns how many draw calls the timer counted while work ran between begin and end.
    static int drawCalls(const std::function<void()>& work) {
        GpuFrameTimer timer;
        timer.begin();
        work();
        return timer.end().drawCalls;
    }
};

TEST_F(UiDrawTest, ShapesLandWhereTheTopLeftCountingPutsThem) {
    UiDraw draw;
    UiDrawList list;
    // Red goes under everything, so a pixel that a later shape fails to cover, or should not
    // cover, reads as red.
    list.fill({0, 0, 64, 64}, kRed, 0);
    list.pushClip({-20, -20, 50, 50});  // effective clip (0, 0, 30, 30)
    list.fill({0, 0, 64, 64}, kGreen, 0);
    list.popClip();
    list.fill({40, 40, 20, 10}, kBlue, 0);
    // Centred on y = 62 with a width of 2, so it covers rows 61 and 62 and leaves row 63 red.
    list.line(0, 62, 64, 62, 2, kWhite);
    draw.draw(buildUiBatch(list, W, H), W, H);

    expectRgb(pixel(0, 0), 0, 255, 0, "clipped corner");
    // Far edges are exclusive: a clip that is 30 wide from 0 ends with pixel 29, and pixel 30 is
    // already outside. The blue box ends at 59 and 49 in the same way.
    expectRgb(pixel(29, 29), 0, 255, 0, "inside the clip");
    expectRgb(pixel(30, 29), 255, 0, 0, "right of the clip");
    expectRgb(pixel(29, 30), 255, 0, 0, "below the clip");
    expectRgb(pixel(40, 40), 0, 0, 255, "blue box's top-left");
    expectRgb(pixel(59, 49), 0, 0, 255, "blue box's bottom-right");
    expectRgb(pixel(60, 49), 255, 0, 0, "right of the blue box");
    expectRgb(pixel(59, 50), 255, 0, 0, "below the blue box");
    expectRgb(pixel(10, 61), 255, 255, 255, "line");
    expectRgb(pixel(10, 63), 255, 0, 0, "below the line");

    // The drawing leaves the state the 3D passes expect.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // SetUp emptied the error queue, so an error found here was raised during this test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(UiDrawTest, RoundedCornersAndDimBlend) {
    UiDraw draw;
    UiDrawList list;
    // A radius of half the side turns the square into a disc. Pixel (5, 5) lies about 37 from the
    // centre, beyond the radius of 32, and keeps the black of the cleared window.
    list.fill({0, 0, 64, 64}, kWhite, 32);  // a disc
    // Black at half alpha takes white down to 255 * 0.5, about 128. The border is recorded after
    // it and so stays full blue.
    list.dim({0, 0, 0, 0.5f});
    list.border({0, 0, 64, 64}, kBlue, 4, 0);
    draw.draw(buildUiBatch(list, W, H), W, H);
    expectRgb(pixel(5, 5), 0, 0, 0, "outside the disc: dimmed black");
    expectRgb(pixel(32, 32), 128, 128, 128, "inside the disc: white at half");
    expectRgb(pixel(0, 30), 0, 0, 255, "left border");
    expectRgb(pixel(63, 30), 0, 0, 255, "right border");
    expectRgb(pixel(30, 3), 0, 0, 255, "top border");
    expectRgb(pixel(30, 4), 128, 128, 128, "inside the border");
}

// The drawn coverage of a glyph matches its rasterised bitmap, and text drawn between two
// ranges sits over the first and under the second.
TEST_F(UiDrawTest, TextIsDrawnInOrderWithItsCoverage) {
    UiDraw draw;
    // A separate atlas that serves only to find where layout puts the glyph. The drawing below
    // does not use it.
    UiGlyphAtlas probe(2048);
    const auto quads = layoutUiText(probe, "L", 40, 4, 0, nullptr);
    ASSERT_EQ(quads.size(), 1u);
    const UiGlyphBitmap glyph = rasteriseUiGlyph('L', 40);
    const int gx = static_cast<int>(quads[0].x0);
    const int gy = static_cast<int>(quads[0].y0);
    ASSERT_GE(gx, 0);
    // The glyph has to fit in the left half, because the green fill covers everything from x = 32
    // on.
    ASSERT_LE(gx + glyph.width, 32);
    ASSERT_LE(gy + glyph.height, H);

    UiDrawList list;
    list.fill({0, 0, 64, 64}, kWhite, 0);
    list.text("L", 40, 4, 0, kBlack);
    list.text("L", 40, 36, 0, kBlack);
    list.fill({32, 0, 32, 64}, kGreen, 0);  // covers the second text
    const UiBatch batch = buildUiBatch(list, W, H);
    ASSERT_EQ(batch.ranges.size(), 2u);
    // The two texts have no range between them, so they go out together in a single flush.
    EXPECT_EQ(drawCalls([&] { draw.draw(batch, W, H); }), 3);  // two ranges and one text flush

    int inked = 0;
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            const int coverage = glyph.pixels[static_cast<std::size_t>(y) * glyph.width + x];
            const Rgba got = pixel(gx + x, gy + y);
            // Black text over white leaves 255 minus the coverage: a fully covered pixel reads 0
            // and an untouched one 255.
            ASSERT_NEAR(got[0], 255 - coverage, 3) << x << "," << y;
            inked += coverage > 200;
        }
    }
    // Makes sure the glyph has solid pixels, since a blank bitmap would also pass the comparison
    // above.
    EXPECT_GT(inked, 20);
    for (int y = 0; y < H; ++y)
        for (int x = 32; x < W; ++x) ASSERT_EQ(pixel(x, y)[0], 0) << "green hides the second text at " << x << "," << y;

    // Text after the last range is drawn last, over it.
    UiDrawList over;
    // Red on green lets one pixel tell both stories: high red shows that the text is there, and
    // low green shows that it covers the fill.
    over.fill({0, 0, 64, 64}, kGreen, 0);
    over.text("L", 40, 4, 0, kRed);
    draw.draw(buildUiBatch(over, W, H), W, H);
    // One pixel in from the left and half way down, which lies on the upright of the L.
    const Rgba stem = pixel(gx + 1, gy + glyph.height / 2);
    EXPECT_GT(stem[0], 200);
    EXPECT_LT(stem[1], 60);
}

TEST_F(UiDrawTest, TextIsCutByItsClip) {
    UiDraw draw;
    UiDrawList list;
    list.fill({0, 0, 64, 64}, kBlack, 0);
    // Text of size 40 reaches well below row 20, so the clip has something to cut off.
    list.pushClip({0, 0, 64, 20});
    list.text("HH", 40, 2, 0, kWhite);
    draw.draw(buildUiBatch(list, W, H), W, H);
    int above = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < W; ++x) above += pixel(x, y)[0] > 128;
    // Without this, text that was not drawn at all would pass the check of the rows below the
    // clip.
    EXPECT_GT(above, 20);
    for (int y = 20; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(pixel(x, y)[0], 0) << x << "," << y;
}

TEST_F(UiDrawTest, EmptyWorkIssuesNoDrawAndTouchesNoState) {
    UiDraw draw;
    UiText text;
    // Sets a state that real drawing would change, so that any GL setup done for empty work shows
    // up afterwards.
    glEnable(GL_BLEND);
    glViewport(3, 4, 5, 6);
    EXPECT_EQ(drawCalls([&] {
                  draw.draw(UiBatch{}, W, H);
                  text.flush(W, H);
              }),
              0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[3], 6);
    // SetUp resets the viewport but not blending, so it is switched off here before anything else
    // is drawn in the shared context.
    glDisable(GL_BLEND);

    text.draw("ab", 16, 0, 0, 0xFFFFFFFFu, nullptr);
    // Each visible glyph is a quad of two triangles: 2 * 6 = 12.
    EXPECT_EQ(text.pendingVertices(), 12u);
    text.draw("   ", 16, 0, 0, 0xFFFFFFFFu, nullptr);
    // Spaces have no ink and add no vertices.
    EXPECT_EQ(text.pendingVertices(), 12u);
    EXPECT_EQ(drawCalls([&] { text.flush(W, H); }), 1);
    EXPECT_EQ(text.pendingVertices(), 0u);
    EXPECT_FALSE(text.atlas().dirty);  // uploaded by the flush
}

TEST_F(UiDrawTest, TheVertexBufferGrowsAndIsReused) {
    UiDraw draw;
    // Draws the given number of equal shapes through the same UiDraw and returns the centre pixel,
    // which all of them cover. A new colour each time means that stale vertices would show the
    // previous one.
    auto one = [&](UiColour colour, int shapes) {
        UiDrawList list;
        for (int i = 0; i < shapes; ++i) list.fill({0, 0, 64, 64}, colour, 30);
        draw.draw(buildUiBatch(list, W, H), W, H);
        return pixel(32, 32);
    };
    // The order matters: a small batch first, then one 200 times as large that forces growth, then
    // two that fit into the storage already there.
    expectRgb(one(kRed, 1), 255, 0, 0, "small");
    expectRgb(one(kGreen, 200), 0, 255, 0, "grown");
    expectRgb(one(kBlue, 1), 0, 0, 255, "small again");
    expectRgb(one(kWhite, 50), 255, 255, 255, "within the capacity");
}

TEST_F(UiDrawTest, ShaderFailuresNameTheProgram) {
    const char* vertex = "#version 460 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* fragment = "#version 460 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    const char* broken = "#version 460 core\nvoid main() { this is not glsl }\n";
    // Reads an input that the vertex stage never writes: compiles, but does not link.
    const char* unlinked = "#version 460 core\nin vec4 missing;\nout vec4 c;\nvoid main() { c = missing; }\n";
    // The message starts with the name exactly as it was passed in, and a failure in either stage
    // gives the same wording.
    EXPECT_EQ(errorText([&] { compileUiProgram(broken, fragment, "ui draw"); }), "ui draw shader failed to compile");
    EXPECT_EQ(errorText([&] { compileUiProgram(vertex, broken, "UI text"); }), "UI text shader failed to compile");
    EXPECT_EQ(errorText([&] { compileUiProgram(vertex, unlinked, "UI text"); }), "UI text shader failed to link");
    const unsigned program = compileUiProgram(vertex, fragment, "ui draw");
    EXPECT_NE(program, 0u);
    // The caller owns a program that was built successfully and has to delete it.
    glDeleteProgram(program);
}

}  // namespace
}  // namespace vorel::render
