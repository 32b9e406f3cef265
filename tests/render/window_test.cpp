/*
 * Checks the thin layer over OpenGL state, the read-back of window pixels, and the placing of a
 * view region inside a window. Tests that draw create a small real context, change state through
 * the wrappers, and then compare either the values GL reports or the pixels read back; they skip
 * where no context can be made. GL counts rows from the bottom while read-back images start with
 * the top row, so window y becomes image row height - 1 - y throughout. Size and aspect checks
 * need no context.
 */
#include "render/view_region.hpp"
#include "render/window.hpp"

#include "tests/support/gl_context.hpp"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

namespace vorel::render {
namespace {

using testsupport::GlContext;
using Rgba = std::array<std::uint8_t, 4>;

// The pixel at (x, y) counted from the top-left of an image stored top row first.
Rgba pixelAt(const std::vector<std::uint8_t>& image, int width, int x, int y) {
    // The casts come before the multiplication, so a large image cannot overflow int. With width
    // 64, pixel (7, 40) starts at byte (40 * 64 + 7) * 4 = 10268. The caller must pass coordinates
    // inside the image.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

// Fetches a state made of four integers, such as the viewport or the scissor box. GL decides how
// many values it writes, so a state with more than four would overrun the array.
std::array<GLint, 4> integers(GLenum what) {
    std::array<GLint, 4> out{};
    glGetIntegerv(what, out.data());
    return out;
}

TEST(GlState, SwitchesSetWhatTheyName) {
    std::string why;
    auto gl = GlContext::create(64, 48, why);
    if (!gl) GTEST_SKIP() << why;
    struct Switch {
        void (*set)(bool);
        GLenum capability;
    };
    const Switch switches[] = {{setDepthTest, GL_DEPTH_TEST}, {setCullFace, GL_CULL_FACE},
                               {setScissorTest, GL_SCISSOR_TEST}};
    // Each switch is turned on and then off, so a wrapper that ignores its argument fails whatever
    // state the context started in.
    for (const Switch& s : switches) {
        s.set(true);
        EXPECT_TRUE(glIsEnabled(s.capability));
        s.set(false);
        EXPECT_FALSE(glIsEnabled(s.capability));
    }
    setViewport(PixelRect{3, 4, 20, 10});
    EXPECT_EQ(integers(GL_VIEWPORT), (std::array<GLint, 4>{3, 4, 20, 10}));
    setScissorBox(PixelRect{5, 6, 7, 8});
    EXPECT_EQ(integers(GL_SCISSOR_BOX), (std::array<GLint, 4>{5, 6, 7, 8}));
    // GL keeps an error until it is asked for, so one check at the end covers the calls before it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GlState, ReadBackIsTopRowFirst) {
    std::string why;
    auto gl = GlContext::create(64, 48, why);
    if (!gl) GTEST_SKIP() << why;
    // The scissor box limits clears as well as drawing, so it has to be off for the blue clear to
    // reach the whole window.
    setScissorTest(false);
    clearWindow(ClearColour{0, 0, 1, 1}, true);
    // Bottom-left 8x8 red; GL counts y from the bottom.
    setScissorTest(true);
    setScissorBox(PixelRect{0, 0, 8, 8});
    clearWindow(ClearColour{1, 0, 0, 1}, false);
    setScissorTest(false);
    waitForGpu();
    const std::vector<std::uint8_t> image = readWindowPixels(64, 48);
    ASSERT_EQ(image.size(), 64u * 48u * 4u);
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    // With 48 rows, image row 47 is window y 0 and row 40 is y 7, the last red row. Row 39 is y 8,
    // already outside the square, just as column 8 is.
    EXPECT_EQ(pixelAt(image, 64, 0, 47), red);
    EXPECT_EQ(pixelAt(image, 64, 7, 40), red);
    EXPECT_EQ(pixelAt(image, 64, 8, 47), blue);
    EXPECT_EQ(pixelAt(image, 64, 0, 39), blue);
    EXPECT_EQ(pixelAt(image, 64, 0, 0), blue);
    EXPECT_EQ(pixelAt(image, 64, 63, 0), blue);
    // A read of part of the window is its lower-left corner, still top row first.
    const std::vector<std::uint8_t> corner = readWindowPixels(10, 10);
    // In a ten-row read, row 9 is window y 0 and row 1 is y 8, so the red square fills rows 2 to 9
    // here.
    EXPECT_EQ(pixelAt(corner, 10, 0, 9), red);
    EXPECT_EQ(pixelAt(corner, 10, 0, 1), blue);
    EXPECT_EQ(pixelAt(corner, 10, 9, 9), blue);
    // A size of zero is valid and gives an empty image, unlike the negative sizes tested below.
    EXPECT_TRUE(readWindowPixels(0, 0).empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GlState, ReadBackRefusesSizesWithoutAByteCount) {
    struct Size {
        int width, height;
    };
    // Checked before any GL call, so no context is needed.
    for (const Size s : {Size{-1, 4}, Size{4, -1}, Size{-2, -2}, Size{0x40000000, 1}, Size{0x7FFFFFFF, 0x7FFFFFFF}}) {
        // The pair -2 and -2 has a positive product, so each side must be checked by itself.
        // 0x40000000 by 1 is a valid pixel count, but at four bytes a pixel it needs 2^32 bytes,
        // more than an int holds.
        EXPECT_THROW(readWindowPixels(s.width, s.height), std::length_error) << s.width << "x" << s.height;
    }
}

TEST(ViewRegions, MakeChecksTheRectangleBeforeTheAspect) {
    struct Case {
        PixelRect rect;
        int aspectWidth, aspectHeight;
        std::string error;
    };
    const std::string badRect = "view region: rectangle size must be positive";
    const std::string badAspect = "view region: aspect terms must be positive";
    // The case with both a zero height and zero aspect terms expects the rectangle's message,
    // which fixes the order of the checks. A negative origin is allowed; the size alone must be
    // positive.
    const Case cases[] = {{{0, 0, 400, 240}, 400, 240, ""},     {{-5, 7, 1, 1}, 1, 1, ""},
                          {{0, 0, 0, 240}, 400, 240, badRect},   {{0, 0, 400, 0}, 0, 0, badRect},
                          {{0, 0, -3, 10}, 4, 3, badRect},       {{0, 0, 400, 240}, 0, 240, badAspect},
                          {{0, 0, 400, 240}, 400, -1, badAspect}};
    for (const Case& c : cases) {
        std::string error;
        ViewRegion region;
        try {
            region = makeViewRegion(c.rect, c.aspectWidth, c.aspectHeight);
        } catch (const std::invalid_argument& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        // After an exception the region still holds its default, so its fields are compared just
        // for the accepted cases.
        if (c.error.empty()) {
            EXPECT_EQ(region.rect.x, c.rect.x);
            EXPECT_EQ(region.rect.width, c.rect.width);
            EXPECT_EQ(region.aspectWidth, c.aspectWidth);
            EXPECT_EQ(region.aspectHeight, c.aspectHeight);
        }
    }
    // The aspect is 400 to 240 even though the rectangle is 800 by 600: the two are kept apart and
    // neither is fitted to the other.
    const ViewRegion original = originalViewRegion(PixelRect{10, 20, 800, 600});
    EXPECT_EQ(original.aspectWidth, 400);
    EXPECT_EQ(original.aspectHeight, 240);
    EXPECT_EQ(original.rect.y, 20);
    EXPECT_EQ(original.rect.height, 600);
    // Exact comparison works because the expected value is the same single float division.
    EXPECT_EQ(viewAspect(original), 400.0f / 240.0f);
    EXPECT_EQ(viewAspect(makeViewRegion(PixelRect{0, 0, 1, 1}, 16, 9)), 16.0f / 9.0f);
}

TEST(ViewRegions, BeginClearsTheWindowBlackAndTheRegionToItsColour) {
    std::string why;
    auto gl = GlContext::create(64, 48, why);
    if (!gl) GTEST_SKIP() << why;
    // Leave state behind that the region must not inherit.
    clearWindow(ClearColour{1, 1, 1, 1}, true);
    setViewport(PixelRect{0, 0, 5, 5});
    // If this 2 by 2 scissor box were still in force, the black clear would touch four pixels and
    // the white from before would show around the region.
    setScissorTest(true);
    setScissorBox(PixelRect{0, 0, 2, 2});
    const ViewRegion region = makeViewRegion(PixelRect{16, 8, 32, 24}, 400, 240);
    beginViewRegion(64, 48, region, ClearColour{0, 1, 0, 1});
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(integers(GL_SCISSOR_BOX), (std::array<GLint, 4>{16, 8, 32, 24}));
    EXPECT_EQ(integers(GL_VIEWPORT), (std::array<GLint, 4>{16, 8, 32, 24}));
    setScissorTest(false);
    const std::vector<std::uint8_t> image = readWindowPixels(64, 48);
    const Rgba black{0, 0, 0, 255};
    const Rgba green{0, 255, 0, 255};
    // Window y 8..31 is image row 16..39 counted from the top.
    EXPECT_EQ(pixelAt(image, 64, 16, 39), green);
    // The region covers x 16 to 47 and window y 8 to 31, so these two greens are opposite corners.
    // The four blacks that follow lie one pixel outside each edge.
    EXPECT_EQ(pixelAt(image, 64, 47, 16), green);
    EXPECT_EQ(pixelAt(image, 64, 15, 39), black);
    EXPECT_EQ(pixelAt(image, 64, 48, 16), black);
    EXPECT_EQ(pixelAt(image, 64, 16, 40), black);
    EXPECT_EQ(pixelAt(image, 64, 16, 15), black);
    EXPECT_EQ(pixelAt(image, 64, 63, 47), black);
    EXPECT_EQ(pixelAt(image, 64, 0, 0), black);
}

}  // namespace
}  // namespace vorel::render
