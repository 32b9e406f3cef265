/*
 * Exercises Canvas by comparing its bytes with results reached another way. Small cases use values
 * worked out by hand, region, mirroring and slicing cases build an expected canvas with setPixel()
 * and compare through difference(), and two seeded random tests repeat the same calls in the
 * reference namespace. The drawing tests mostly start from transparent(), so a pixel that was
 * wrongly touched shows up as clearly as one that was missed. The BMP tests read written files
 * back as bytes, through Pillow, and after writes that fail. Comparisons are exact to the byte, so
 * rounding is part of what is pinned down here.
 */
#include "frontend/canvas.hpp"

#include "tests/support/canvas_pixels.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/texture_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vorel::frontend {
namespace {

using testsupport::canvasPixel;
using testsupport::errorText;
using testsupport::Picture;
using testsupport::Rgba;

// Writes the four bytes directly, without blending, so expected canvases do not depend on the code
// under test. Pixel (1, 2) of a canvas 4 wide starts at byte (2 * 4 + 1) * 4 = 36. at() throws
// beyond the buffer, but an x past the row's end would land in the next row, so callers must keep
// x below the width.
void setPixel(Canvas& canvas, int x, int y, Rgba p) {
    const std::size_t at = (static_cast<std::size_t>(y) * canvas.width + x) * 4;
    canvas.pixels.at(at) = p.r;
    canvas.pixels.at(at + 1) = p.g;
    canvas.pixels.at(at + 2) = p.b;
    canvas.pixels.at(at + 3) = p.a;
}

// The int() casts make byte channels print as numbers instead of characters. Tests often compare
// these strings rather than the pixels, so that a failure prints both colours.
std::string show(Rgba p) {
    std::ostringstream out;
    out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
    return out.str();
}

// The first pixel where the canvases differ, or "" when they are equal.
std::string difference(const Canvas& got, const Canvas& want) {
    // Must come before the loops: they use the size of got to read both canvases.
    if (got.width != want.width || got.height != want.height) return "sizes differ";
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            if (!(canvasPixel(got, x, y) == canvasPixel(want, x, y))) {
                return "at (" + std::to_string(x) + ", " + std::to_string(y) + ") got " + show(canvasPixel(got, x, y)) +
                       " want " + show(canvasPixel(want, x, y));
            }
        }
    }
    return "";
}

// Does not compare the pixel count with width * height, so a picture must already hold exactly
// that many pixels in row order.
assets::Image imageOf(const Picture& picture) {
    assets::Image image;
    image.width = picture.width;
    image.height = picture.height;
    image.faces = 1;
    for (const Rgba& p : picture.pixels) image.rgba.insert(image.rgba.end(), {p.r, p.g, p.b, p.a});
    return image;
}

// A new canvas is opaque black, which could not be told from drawn black. With alpha 0 everywhere,
// an untouched pixel stays distinct from one drawn with any visible opacity.
Canvas transparent(int width, int height) {
    Canvas canvas(width, height);
    canvas.clearTransparent();
    return canvas;
}

// ---------------------------------------------------------------------------------------
// Construction, clearing and the blend rule

TEST(Canvas, StartsOpaqueBlackAndClears) {
    Canvas canvas(3, 2);
    ASSERT_EQ(canvas.pixels.size(), 24u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(canvasPixel(canvas, i % 3, i / 3), (Rgba{0, 0, 0, 255}));
    canvas.clearTransparent();
    // Clearing to transparent zeroes colour as well as alpha, which lets later tests compare
    // untouched pixels with Rgba{}.
    for (std::uint8_t b : canvas.pixels) EXPECT_EQ(b, 0);
    canvas.clear(1, 2, 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(canvasPixel(canvas, i % 3, i / 3), (Rgba{1, 2, 3, 255}));

    // A zero side is a valid, empty canvas; a negative side is an error.
    EXPECT_EQ(Canvas(0, 5).pixels.size(), 0u);
    EXPECT_EQ(errorText([] { Canvas(-1, 4); }), "canvas size out of range: -1x4");
    // Both sides are positive here, but the product is 2^28 pixels, or 2^30 bytes at four per
    // pixel, and the constructor must refuse it.
    EXPECT_EQ(errorText([] { Canvas(1 << 14, 1 << 14); }), "canvas size out of range: 16384x16384");
}

TEST(Canvas, BlendCompositesStraightAlpha) {
    struct Case {
        const char* what;
        Rgba before;
        float r, g, b, a;
        Rgba after;
    };
    const float nan = std::nanf("");
    // Over an opaque pixel the result stays opaque. Over alpha 0 the old colour has no weight, so
    // red stays 255 at half opacity and only alpha carries the 0.5: 127.5 rounds to 128. The last
    // case shows the clamping per channel: 300 becomes 255, and both -20 and NaN become 0.
    const Case cases[] = {
        {"half red over opaque black rounds 127.5 up", {0, 0, 0, 255}, 255, 0, 0, 0.5f, {128, 0, 0, 255}},
        {"half red over transparent black", {0, 0, 0, 0}, 255, 0, 0, 0.5f, {255, 0, 0, 128}},
        {"opaque colour replaces", {9, 9, 9, 255}, 10, 20, 30, 1.0f, {10, 20, 30, 255}},
        {"opaque colour over transparent", {9, 9, 9, 0}, 10, 20, 30, 1.0f, {10, 20, 30, 255}},
        // k = 128/255 * 0.75, m = 0.25 + k: (100k + 50) / m = 139.9, (50k + 25) / m = 69.95,
        // 12.5 / m = 19.95, 255 m = 159.75.
        {"quarter over half-transparent", {100, 50, 0, 128}, 200, 100, 50, 0.25f, {140, 70, 20, 160}},
        {"zero opacity changes nothing", {1, 2, 3, 4}, 255, 255, 255, 0.0f, {1, 2, 3, 4}},
        {"negative opacity changes nothing", {1, 2, 3, 4}, 255, 255, 255, -1.0f, {1, 2, 3, 4}},
        {"NaN opacity changes nothing", {1, 2, 3, 4}, 255, 255, 255, nan, {1, 2, 3, 4}},
        {"channels clamp to bytes", {0, 0, 0, 255}, 300, -20, nan, 1.0f, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Canvas canvas(4, 4);
        setPixel(canvas, 0, 0, c.before);
        canvas.blend(0, 0, c.r, c.g, c.b, c.a);
        EXPECT_EQ(show(canvasPixel(canvas, 0, 0)), show(c.after)) << c.what;
    }

    // Outside the canvas nothing changes.
    Canvas canvas(4, 4);
    const std::vector<std::uint8_t> before = canvas.pixels;
    // Each side is missed by one pixel, which catches an off-by-one in the bounds test. The
    // extreme pair requires that test to come before any offset is computed from x and y.
    const std::vector<std::pair<int, int>> outside = {{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {INT32_MIN, INT32_MAX}};
    for (const auto& [x, y] : outside) {
        canvas.blend(x, y, 255, 255, 255, 1.0f);
    }
    EXPECT_EQ(canvas.pixels, before);
}

// ---------------------------------------------------------------------------------------
// Unscaled and scaled pictures

TEST(CanvasDraw, CopiesTheRegionInsideImageAndCanvas) {
    const Picture picture = testsupport::patternPicture(8, 8);
    const assets::Image image = imageOf(picture);
    struct Case {
        const char* what;
        IntRect src;
        int x, y;
    };
    // Clipping must not shift what remains. For {5, -2, 6, 6} at (0, 0), source columns 5 to 7
    // land on canvas columns 0 to 2, and source rows 0 to 3 land on canvas rows 2 to 5, because
    // the two missing rows keep their place. The region starting at INT32_MIN ends at -1, before
    // the image, and draws nothing. In the last case 2 + INT32_MAX does not fit an int, so ends
    // have to be computed in a wider type or clipped first.
    const Case cases[] = {
        {"whole image", {0, 0, 8, 8}, 2, 1},
        {"region hanging off the image", {5, -2, 6, 6}, 0, 0},
        {"destination hanging off the canvas", {0, 0, 8, 8}, -3, 7},
        {"far outside", {0, 0, 8, 8}, INT32_MAX, INT32_MIN},
        {"huge region before the image", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0, 0},
        {"huge region from the image's corner", {0, 0, INT32_MAX, INT32_MAX}, 2, 1},
    };
    for (const Case& c : cases) {
        Canvas got = transparent(12, 10);
        got.draw(image, c.src, c.x, c.y, {0.25f, 1.0f, 1.0f, 1.0f});
        // Expected: each source pixel inside the image lands on its canvas pixel; with a
        // transparent canvas the blend keeps the source values, red scaled by 0.25 (16 x + 1
        // times 0.25 is never a half).
        Canvas want = transparent(12, 10);
        for (int dy = 0; dy < 10; ++dy) {
            for (int dx = 0; dx < 12; ++dx) {
                // The leading 0LL makes the whole sum 64-bit; dx - INT32_MIN would overflow an
                // int. j and i are offsets within the region, and sx and sy the source pixel they
                // select.
                const long long j = 0LL + dx - c.x, i = 0LL + dy - c.y;
                const long long sx = c.src.x + j, sy = c.src.y + i;
                // The region's own limits come first, then the image's below, since a region may
                // reach past the image on any side.
                if (j < 0 || i < 0 || j >= c.src.width || i >= c.src.height) continue;
                if (sx < 0 || sy < 0 || sx >= 8 || sy >= 8) continue;
                Rgba p = picture.at(int(sx), int(sy));
                p.r = static_cast<std::uint8_t>(std::lround(p.r * 0.25));
                setPixel(want, dx, dy, p);
            }
        }
        EXPECT_EQ(difference(got, want), "") << c.what;
    }
}

TEST(CanvasDraw, ScaledAtWholePixelsReproducesAndMirrors) {
    const Picture picture = testsupport::patternPicture(8, 8);
    const assets::Image image = imageOf(picture);
    struct Case {
        const char* what;
        float x, y, w, h;
        bool mirrorX, mirrorY;
        bool draws;
    };
    // The four drawing cases cover the same box, x 3 to 11 and y 2 to 10, whichever corner they
    // are given from, so one expected loop serves them. At this size the sample points fall
    // exactly on source pixel centres and the filter returns the source bytes unchanged.
    const Case cases[] = {
        {"same size", 3, 2, 8, 8, false, false, true},
        {"negative width mirrors into x - 8 .. x", 11, 2, -8, 8, true, false, true},
        {"negative height mirrors into y - 8 .. y", 3, 10, 8, -8, false, true, true},
        {"both negative", 11, 10, -8, -8, true, true, true},
        {"zero width", 3, 2, 0, 8, false, false, false},
        {"zero height", 3, 2, 8, 0, false, false, false},
    };
    for (const Case& c : cases) {
        Canvas got = transparent(16, 14);
        got.drawScaled(image, {0, 0, 8, 8}, c.x, c.y, c.w, c.h, {});
        Canvas want = transparent(16, 14);
        // For a zero width or height the expected canvas simply stays transparent.
        if (c.draws) {
            for (int i = 0; i < 8; ++i) {
                for (int j = 0; j < 8; ++j) {
                    setPixel(want, 3 + j, 2 + i, picture.at(c.mirrorX ? 7 - j : j, c.mirrorY ? 7 - i : i));
                }
            }
        }
        EXPECT_EQ(difference(got, want), "") << c.what;
    }

    // drawScaledFlipped is the same drawing with the mirroring as flags.
    Canvas flipped = transparent(16, 14);
    // Here the position is the box's top left corner and the sizes are positive. The same box in
    // drawScaled() is given from its bottom right corner, (11, 10), with negative sizes.
    flipped.drawScaledFlipped(image, {0, 0, 8, 8}, 3, 2, 8, 8, {}, true, true);
    Canvas mirrored = transparent(16, 14);
    mirrored.drawScaled(image, {0, 0, 8, 8}, 11, 10, -8, -8, {});
    EXPECT_EQ(difference(flipped, mirrored), "");
}

TEST(CanvasDraw, ScalingFiltersBilinearlyWithinTheRegion) {
    // Two pixels, black and white, stretched to four: the sample points fall at -0.25, 0.25,
    // 0.75 and 1.25 source pixels, so 0, 0.25, 0.75 and 1 of white.
    assets::Image pair = imageOf({2, 1, {{0, 0, 0, 255}, {255, 255, 255, 255}}});
    Canvas canvas(4, 1);
    canvas.drawScaled(pair, {0, 0, 2, 1}, 0, 0, 4, 1, {});
    // The canvas is one row high, so byte 4 * x is the red channel of pixel x. The outer two
    // samples lie beyond the pixel centres and are held at the edge, giving plain 0 and 255.
    EXPECT_EQ(canvas.pixels[0], 0);
    EXPECT_EQ(canvas.pixels[4], 64);   // 63.75
    EXPECT_EQ(canvas.pixels[8], 191);  // 191.25
    EXPECT_EQ(canvas.pixels[12], 255);

    // A rectangle at fractional coordinates draws every pixel it touches in full.
    Canvas partial = transparent(6, 4);
    partial.drawScaled(imageOf(testsupport::solidPicture(2, 2, {9, 8, 7, 255})), {0, 0, 2, 2}, 0.75f, 1.5f, 2.5f, 1.0f,
                       {});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The rectangle spans x 0.75 to 3.25 and y 1.5 to 2.5. Rounding the starts down and
            // the ends up gives columns 0 to 3 and rows 1 to 2, each drawn at full opacity however
            // small the overlap.
            const bool touched = x >= 0 && x <= 3 && y >= 1 && y <= 2;
            EXPECT_EQ(show(canvasPixel(partial, x, y)), show(touched ? Rgba{9, 8, 7, 255} : Rgba{})) << x << "," << y;
        }
    }

    // An atlas region never samples its neighbours: red region beside a blue one.
    Picture atlas = testsupport::solidPicture(4, 2, {255, 0, 0, 255});
    for (int y = 0; y < 2; ++y) {
        atlas.pixels[y * 4 + 2] = {0, 0, 255, 255};
        atlas.pixels[y * 4 + 3] = {0, 0, 255, 255};
    }
    Canvas stretched(16, 9);
    stretched.drawScaled(imageOf(atlas), {0, 0, 2, 2}, 0.3f, 0.6f, 15.0f, 7.7f, {});
    // Drawn from the right with negative sizes, so the mirrored path is held to the region's edge
    // as well. The source is opaque, so it replaces the red beneath it instead of mixing with it.
    stretched.drawScaled(imageOf(atlas), {2, 0, 2, 2}, 15.7f, 8.2f, -7.5f, -7.7f, {});
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 16; ++x) {
            const Rgba p = canvasPixel(stretched, x, y);
            // Red and blue together in one pixel could only come from filtering across the border
            // between source columns 1 and 2.
            EXPECT_TRUE(p.g == 0 && (p.r == 0 || p.b == 0)) << x << "," << y << " " << show(p);
        }
    }
}

TEST(CanvasDraw, TintAndOpacityMultiplyTheImage) {
    const assets::Image image = imageOf(testsupport::solidPicture(8, 8, {200, 100, 40, 255}));
    Canvas canvas(8, 8);
    canvas.drawScaled(image, {0, 0, 8, 8}, 0, 0, 8, 8, {0.5f, 0.25f, 1.0f, 0.5f});
    // Over opaque black with a = 0.5: 100 * 0.5, 25 * 0.5, 40 * 0.5.
    EXPECT_EQ(show(canvasPixel(canvas, 4, 4)), show({50, 13, 20, 255}));
}

TEST(CanvasDraw, NineSliceKeepsCornersAndStretchesTheRest) {
    // A 6x6 image cut by corners of 2 into nine solid pieces.
    const Rgba colours[3][3] = {{{10, 0, 0, 255}, {20, 0, 0, 255}, {30, 0, 0, 255}},
                                {{40, 0, 0, 255}, {50, 0, 0, 255}, {60, 0, 0, 255}},
                                {{70, 0, 0, 255}, {80, 0, 0, 255}, {90, 0, 0, 255}}};
    Picture picture = testsupport::solidPicture(6, 6, {});
    for (int y = 0; y < 6; ++y) {
        // Integer division maps rows and columns 0-1, 2-3 and 4-5 to pieces 0, 1 and 2. Each piece
        // is one colour, so stretching it cannot introduce new values, and a sample taken from a
        // neighbouring piece would show.
        for (int x = 0; x < 6; ++x) picture.pixels[y * 6 + x] = colours[y / 2][x / 2];
    }
    const assets::Image image = imageOf(picture);
    struct Case {
        const char* what;
        int w, h;
    };
    const Case cases[] = {
        {"wide and tall", 10, 8},
        {"width 2c skips the middle column", 4, 8},
        {"height below 2c skips the middle row and overlaps", 10, 3},
    };
    for (const Case& c : cases) {
        Canvas got = transparent(14, 12);
        // The three numbers after the image are the corner size 2, then x 1 and y 2, as the
        // expected starts below bear out.
        got.drawNineSlice(image, 2, 1, 2, c.w, c.h, {});
        Canvas want = transparent(14, 12);
        // For width 10 the left corner starts at 1, the middle covers 6 pixels from 3, and the
        // right corner starts at 9. Corners keep their 2 pixels whatever the width.
        const int xs[3][2] = {{1, 2}, {3, c.w - 4}, {1 + c.w - 2, 2}};  // start, width per column
        // For height 3 the middle row's size is -1 and is skipped. The bottom row then starts at 3
        // while the top row covers 2 and 3, so they overlap on canvas row 3.
        const int ys[3][2] = {{2, 2}, {4, c.h - 4}, {2 + c.h - 2, 2}};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Pieces are written from top to bottom and left to right, so where they overlap
                // the later one wins. drawNineSlice() has to give the same result, which makes its
                // drawing order part of the contract.
                if (xs[column][1] <= 0 || ys[row][1] <= 0) continue;
                for (int y = ys[row][0]; y < ys[row][0] + ys[row][1]; ++y) {
                    for (int x = xs[column][0]; x < xs[column][0] + xs[column][1]; ++x) {
                        setPixel(want, x, y, colours[row][column]);
                    }
                }
            }
        }
        EXPECT_EQ(difference(got, want), "") << c.what;
    }
}

TEST(CanvasDraw, RotatedTurnsClockwiseAboutTheCentre) {
    // [[red, blue], [green, white]] turned by a quarter: the left column becomes the top row.
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255}, white{255, 255, 255, 255};
    const assets::Image square = imageOf({2, 2, {red, blue, green, white}});
    Canvas canvas = transparent(8, 8);
    // The centre (4, 4) and size 2 put the box on pixels 3 and 4 in both directions. y grows
    // downwards, so a positive angle turns clockwise. The float angle is not exactly a quarter
    // turn, but the tiny error in the sample weights disappears when rounding to bytes.
    canvas.drawRotated(square, {0, 0, 2, 2}, 4, 4, 2, 2, std::numbers::pi_v<float> / 2, {});
    Canvas want = transparent(8, 8);
    setPixel(want, 3, 3, green);
    setPixel(want, 4, 3, red);
    setPixel(want, 3, 4, white);
    setPixel(want, 4, 4, blue);
    EXPECT_EQ(difference(canvas, want), "");

    // A pattern turned by a quarter: canvas (j, i) of the box shows source column i - top
    // and row 7 - (j - left).
    const Picture pattern = testsupport::patternPicture(8, 8);
    Canvas turned = transparent(12, 12);
    turned.drawRotated(imageOf(pattern), {0, 0, 8, 8}, 6, 5, 8, 8, std::numbers::pi_v<float> / 2, {});
    Canvas turnedWant = transparent(12, 12);
    // The centre (6, 5) with size 8 gives columns 2 to 9 and rows 1 to 8. Canvas pixel (2, 1)
    // shows source (0, 7): the bottom left corner has moved to the top left.
    for (int i = 1; i < 9; ++i) {
        for (int j = 2; j < 10; ++j) setPixel(turnedWant, j, i, pattern.at(i - 1, 7 - (j - 2)));
    }
    EXPECT_EQ(difference(turned, turnedWant), "");
}

TEST(CanvasDraw, RotatedByZeroCoversPixelsWhoseCentresLieInTheBox) {
    const assets::Image solid = imageOf(testsupport::solidPicture(8, 8, {7, 7, 7, 255}));
    // The box runs over x 3 to 8 and y 2.75 to 5.75. drawScaled() fills rows 2 to 5 because it
    // takes each touched pixel, while drawRotated() starts at row 3, since the centre of row 2 is
    // at 2.5, above the box.
    const float cx = 5.5f, cy = 4.25f, w = 5.0f, h = 3.0f;
    Canvas rotated = transparent(12, 10);
    rotated.drawRotated(solid, {0, 0, 8, 8}, cx, cy, w, h, 0.0f, {});
    Canvas scaled = transparent(12, 10);
    scaled.drawScaled(solid, {0, 0, 8, 8}, cx - w / 2, cy - h / 2, w, h, {});
    int skippedBorder = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool centreInside =
                x + 0.5 >= cx - w / 2 && x + 0.5 < cx + w / 2 && y + 0.5 >= cy - h / 2 && y + 0.5 < cy + h / 2;
            const bool drawnScaled = canvasPixel(scaled, x, y).a != 0;
            const bool drawnRotated = canvasPixel(rotated, x, y).a != 0;
            EXPECT_EQ(drawnRotated, drawnScaled && centreInside) << x << "," << y;
            if (drawnScaled && !centreInside) ++skippedBorder;
        }
    }
    // Without this the test could pass on a box where the two rules agree. Here row 2 is skipped
    // over columns 3 to 7, so five pixels are counted.
    EXPECT_GT(skippedBorder, 0);  // the box has a fractional top edge
}

TEST(CanvasDraw, RotatedRegionOutsideTheImageStaysInsideIt) {
    // The region must lie inside the image; one that does not samples the image's edge
    // instead of memory beyond it.
    const assets::Image solid = imageOf(testsupport::solidPicture(2, 2, {7, 8, 9, 255}));
    Canvas canvas = transparent(10, 10);
    canvas.drawRotated(solid, {-4, -4, 16, 16}, 5, 5, 8, 8, 0.3f, {});
    int drawn = 0;
    for (int i = 0; i < 100; ++i) {
        const Rgba p = canvasPixel(canvas, i % 10, i / 10);
        // Alpha 0 marks a pixel the rotated box did not cover. The source is a single opaque
        // colour, so any covered pixel must match it exactly, wherever its sample was clamped to.
        if (p.a == 0) continue;
        ++drawn;
        EXPECT_EQ(show(p), show({7, 8, 9, 255}));
    }
    // The box has an area of 64 pixels; the loose bound only shows that the drawing was not
    // skipped altogether.
    EXPECT_GT(drawn, 40);
}

TEST(CanvasDraw, DegenerateInputsDrawNothing) {
    const float inf = INFINITY, nan = std::nanf("");
    const assets::Image image = imageOf(testsupport::solidPicture(2, 2, {7, 8, 9, 255}));
    assets::Image short_ = image;
    // A 2x2 image needs 16 bytes, so the buffer length has to be checked against the claimed size
    // before any pixel is read.
    short_.rgba.resize(8);  // claims 2x2 but holds two pixels
    Canvas canvas = transparent(8, 8);
    canvas.draw(assets::Image{}, {0, 0, 4, 4}, 0, 0, {});
    canvas.draw(short_, {0, 0, 2, 2}, 0, 0, {});
    canvas.drawScaled(image, {0, 0, 2, 2}, nan, 0, 4, 4, {});
    canvas.drawScaled(image, {0, 0, 2, 2}, 0, 0, inf, 4, {});
    // -1e30 is finite but far outside the range of int, and converting it directly would be
    // undefined behaviour. The range has to be limited while the values are still floats.
    canvas.drawScaled(image, {0, 0, 2, 2}, -1e30f, -1e30f, 4, 4, {});
    // A negative size means mirroring only to drawScaled(). Here the mirroring is given by flags,
    // so a negative width draws nothing.
    canvas.drawScaledFlipped(image, {0, 0, 2, 2}, 0, 0, -4, 4, {}, false, false);
    canvas.drawRotated(image, {0, 0, 2, 2}, 4, 4, 0, 4, 0.5f, {});
    canvas.drawRotated(image, {0, 0, 2, 2}, nan, 4, 4, 4, 0.5f, {});
    canvas.drawRotated(image, {0, 0, 2, 2}, 4, 4, 4, 4, inf, {});
    canvas.drawLine(nan, 0, 4, 4, 2, {});
    // An empty region over a vanishing width samples at NaN (a fuzzing finding).
    canvas.drawScaled(image, {0, 0, 0, 2}, 0, 0, 1e-40f, 4, {});
    canvas.drawRotated(image, {0, 0, 0, 0}, 4, 4, 1e-40f, 1e-40f, 0.5f, {});
    // The calls above share this canvas. Their image is opaque and not black, so a single drawn
    // pixel would leave nonzero bytes.
    for (std::uint8_t b : canvas.pixels) ASSERT_EQ(b, 0);

    // Canvases without pixels take every call (a fuzzing finding: rows of an empty canvas).
    for (Canvas empty : {Canvas(0, 0), Canvas(0, 6), Canvas(6, 0)}) {
        empty.draw(image, {0, 0, 2, 2}, 0, 0, {});
        empty.drawScaled(image, {0, 0, 2, 2}, 0, 0, 4, 4, {});
        empty.drawRotated(image, {0, 0, 2, 2}, 1, 1, 4, 4, 0.5f, {});
        empty.drawLine(0, 0, 5, 5, 2, {});
        empty.blit(canvas, 0, 0);
        empty.dim(0.5f);
        // Besides not touching memory, the calls must leave the buffer empty.
        EXPECT_TRUE(empty.pixels.empty());
    }
}

// The blend and scaled drawing written out once more, plainly, one channel and one pixel
// at a time, as the reference for the canvas's own (faster) arithmetic.
namespace reference {

// std::round takes halves away from zero, so 127.5 becomes 128. Clamping before the cast matters
// because a float outside the byte range has no defined conversion. The argument must not be NaN,
// which clamp would pass through.
std::uint8_t byteOf(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

// Expects an opacity of at most 1, otherwise the old pixel would get a negative weight.
// Coordinates outside the canvas are ignored, and draw() below relies on that for its clipping.
void blend(Canvas& canvas, int x, int y, float r, float g, float b, float a) {
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height || a <= 0) return;
    std::uint8_t* p = &canvas.pixels[(static_cast<std::size_t>(y) * canvas.width + x) * 4];
    const float s[3] = {r, g, b};
    // With old alpha 255 the general formula below has k = 1 - a and m = 1, so the division falls
    // away and alpha need not be written.
    if (p[3] == 255) {
        for (int c = 0; c < 3; ++c) p[c] = byteOf(p[c] * (1 - a) + s[c] * a);
        return;
    }
    // k is the weight left to the old pixel and m the combined alpha; dividing by m turns the
    // weighted sum back into straight colour. Over alpha 0, k is 0 and m is a, so the new colour
    // comes through unchanged. The early return for a <= 0 is what keeps m from being zero.
    const float k = (p[3] / 255.0f) * (1 - a);
    const float m = a + k;
    for (int c = 0; c < 3; ++c) p[c] = byteOf((p[c] * k + s[c] * a) / m);
    p[3] = byteOf(255 * m);
}

// Walks the canvas pixels the rectangle touches, maps each centre back into the region, mixes the
// four nearest source pixels and hands the result to blend(). Needs a region at least one pixel
// wide and high, because clamp requires its lower bound not to exceed the upper one.
void drawScaled(Canvas& canvas, const assets::Image& image, const IntRect& src, float x, float y, float w, float h,
                const Colour& colour) {
    bool flipX = false, flipY = false;
    if (w == 0 || h == 0) return;
    // A negative size is turned into a positive one from the opposite edge: x 11 with width -8
    // becomes x 3 with width 8, and the flag remembers the mirroring.
    if (w < 0) { x += w; w = -w; flipX = true; }
    if (h < 0) { y += h; h = -h; flipY = true; }
    // Rounding the end up here and the start down in the loops includes pixels that are only
    // partly covered. The limits of 0 and the canvas size do the clipping.
    const int rowEnd = std::min(canvas.height, static_cast<int>(std::ceil(y + h)));
    const int colEnd = std::min(canvas.width, static_cast<int>(std::ceil(x + w)));
    for (int i = std::max(0, static_cast<int>(std::floor(y))); i < rowEnd; ++i) {
        for (int j = std::max(0, static_cast<int>(std::floor(x))); j < colEnd; ++j) {
            // u and v are the pixel centre's position as a fraction of the rectangle, which is why
            // mirroring is just 1 - u. For pixels only partly covered they can fall slightly
            // outside 0 to 1; the clamps below absorb that.
            float u = (j + 0.5f - x) / w, v = (i + 0.5f - y) / h;
            if (flipX) u = 1 - u;
            if (flipY) v = 1 - v;
            // Subtracting 0.5 puts whole numbers on source pixel centres. For a region 2 wide
            // stretched to 4, canvas pixel 1 gives u = 0.375 and sx = 0.25, a quarter of the way
            // from pixel 0 to pixel 1.
            const float sx = src.width * u - 0.5f + src.x, sy = src.height * v - 0.5f + src.y;
            const float x0 = std::floor(sx), y0 = std::floor(sy);
            const float fx = sx - x0, fy = sy - y0;
            auto column = [&](float c) {
                // The region comes first so that neighbours in an atlas are not sampled, then the
                // image, because the region may hang off it. The order matters: with the region
                // starting at image.width, clamping to the region last would give an index outside
                // the image.
                c = std::clamp(c, float(src.x), float(src.x + src.width - 1));
                return static_cast<int>(std::clamp(c, 0.0f, float(image.width - 1)));
            };
            auto row = [&](float r) {
                r = std::clamp(r, float(src.y), float(src.y + src.height - 1));
                return static_cast<int>(std::clamp(r, 0.0f, float(image.height - 1)));
            };
            auto at = [&](int cx, int cy, int c) {
                return float(image.rgba[(static_cast<std::size_t>(cy) * image.width + cx) * 4 + c]);
            };
            float value[4];
            for (int c = 0; c < 4; ++c) {
                // fx and fy are the shares of the right and lower neighbours. At the region's last
                // column x0 + 1 clamps back to x0, so the edge pixel is mixed with itself and
                // keeps its value.
                const float top = at(column(x0), row(y0), c) * (1 - fx) + at(column(x0 + 1), row(y0), c) * fx;
                const float bottom =
                    at(column(x0), row(y0 + 1), c) * (1 - fx) + at(column(x0 + 1), row(y0 + 1), c) * fx;
                value[c] = top * (1 - fy) + bottom * fy;
            }
            // The four channels are filtered independently, without weighting colour by alpha.
            // Alpha becomes a fraction here, because blend() takes colours from 0 to 255 but
            // opacity from 0 to 1.
            blend(canvas, j, i, value[0] * colour.r, value[1] * colour.g, value[2] * colour.b,
                  value[3] / 255 * colour.a);
        }
    }
}

// One source pixel per canvas pixel, with no filtering. Only the image's bounds are checked here;
// blend() drops what falls off the canvas.
void draw(Canvas& canvas, const assets::Image& image, const IntRect& src, int x, int y, const Colour& colour) {
    for (int i = 0; i < src.height; ++i) {
        for (int j = 0; j < src.width; ++j) {
            const int sx = src.x + j, sy = src.y + i;
            if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
            const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(sy) * image.width + sx) * 4];
            blend(canvas, x + j, y + i, p[0] * colour.r, p[1] * colour.g, p[2] * colour.b, p[3] / 255.0f * colour.a);
        }
    }
}

// Every pixel of the canvas, with the exact distance to the segment.
void drawLine(Canvas& canvas, float x0, float y0, float x1, float y1, float width, const Colour& colour) {
    const float half = width / 2;
    const float dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    for (int i = 0; i < canvas.height; ++i) {
        for (int j = 0; j < canvas.width; ++j) {
            const float px = j + 0.5f, py = i + 0.5f;
            // t is the position of the nearest point along the segment, and limiting it to 0 to 1
            // is what gives round ends. A segment of zero length is a dot, and needs its own case
            // to avoid dividing by zero.
            const float t = length2 == 0 ? 0.0f : std::clamp(((px - x0) * dx + (py - y0) * dy) / length2, 0.0f, 1.0f);
            // Coverage is 1 until half a pixel inside the edge, 0.5 on the edge and 0 from half a
            // pixel outside it. For width 2 a centre 0.5 away gives 1.5 - 0.5 = 1, and one 1.5
            // away gives 0.
            const float coverage = std::clamp(half + 0.5f - std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)), 0.0f, 1.0f);
            if (coverage > 0) blend(canvas, j, i, colour.r * 255, colour.g * 255, colour.b * 255, coverage * colour.a);
        }
    }
}

}  // namespace reference

TEST(CanvasDraw, AgreesWithThePlainArithmeticOnRandomInput) {
    // A fixed seed makes a failing round repeatable with the same standard library. The
    // distributions may yield other numbers with another library, so nothing here may depend on
    // particular values.
    std::mt19937 random(20240607);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Alpha bytes favour the two ends, where the blend takes its special paths.
    auto alphaByte = [&] { const int pick = integer(0, 3); return pick == 0 ? 0 : pick == 1 ? 255 : integer(1, 254); };
    for (int round = 0; round < 400; ++round) {
        assets::Image image;
        image.width = integer(1, 12);
        image.height = integer(1, 12);
        for (int i = 0; i < image.width * image.height; ++i) {
            image.rgba.insert(image.rgba.end(), {std::uint8_t(integer(0, 255)), std::uint8_t(integer(0, 255)),
                                                 std::uint8_t(integer(0, 255)), std::uint8_t(alphaByte())});
        }
        Canvas got(integer(1, 30), integer(1, 30));
        // Random starting pixels, rather than a cleared canvas, bring the opaque, transparent and
        // partial cases of the blend into each round.
        for (std::size_t i = 0; i < got.pixels.size(); i += 4) {
            for (int c = 0; c < 3; ++c) got.pixels[i + c] = std::uint8_t(integer(0, 255));
            got.pixels[i + 3] = std::uint8_t(alphaByte());
        }
        // Copied after the random fill, so both start from the same bytes. The three operations
        // below then build on one another's output in both canvases.
        Canvas want = got;
        // The region may begin up to two pixels before the image or exactly at its far edge, and
        // may be larger than it, so the clamping is tested as well as the filtering.
        const IntRect src{integer(-2, image.width), integer(-2, image.height), integer(1, image.width + 2),
                          integer(1, image.height + 2)};
        const float x = uniform(-8, 28), y = uniform(-8, 28);
        // Negative sizes occur about half the time in each direction and exercise the mirroring.
        const float w = uniform(-40, 40), h = uniform(-40, 40);
        const Colour colour{uniform(0, 1), uniform(0, 1), uniform(0, 1), integer(0, 1) ? 1.0f : uniform(0, 1)};
        got.drawScaled(image, src, x, y, w, h, colour);
        reference::drawScaled(want, image, src, x, y, w, h, colour);
        // ASSERT rather than EXPECT: once the canvases differ, the later comparisons would only
        // repeat the same difference.
        ASSERT_EQ(difference(got, want), "")
            << "round " << round << ": rect " << x << ", " << y << ", " << w << ", " << h;
        const int px = integer(-10, 25), py = integer(-10, 25);
        got.draw(image, src, px, py, colour);
        reference::draw(want, image, src, px, py, colour);
        ASSERT_EQ(difference(got, want), "") << "round " << round << ": draw at " << px << ", " << py;
        // The range includes -1 and the canvas size itself, one step outside on each side. Red
        // beyond the byte range and opacity below zero test the clamping and the early return.
        const int bx = integer(-1, got.width), by = integer(-1, got.height);
        const float br = uniform(-10, 300), bg = uniform(0, 255), bb = uniform(0, 255), ba = uniform(-0.2f, 1);
        got.blend(bx, by, br, bg, bb, ba);
        reference::blend(want, bx, by, br, bg, bb, ba);
        ASSERT_EQ(difference(got, want), "") << "round " << round << ": blend at " << bx << ", " << by;
    }
}

// ---------------------------------------------------------------------------------------
// Lines, dimming, copies

TEST(CanvasLine, CoverageFallsOffWithDistance) {
    // A dot of width 4 at (5, 5): coverage = clamp(2.5 - distance of the pixel centre).
    Canvas dot(10, 10);
    dot.drawLine(5, 5, 5, 5, 4, {1, 1, 1, 1});
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Pixel (6, 6) has its centre 1.5 from the dot in both directions, a distance of 2.12,
            // so its coverage is 0.379 and its value 97.
            const double coverage = std::clamp(2.5 - std::hypot(x + 0.5 - 5, y + 0.5 - 5), 0.0, 1.0);
            const auto want = static_cast<std::uint8_t>(std::lround(255 * coverage));
            EXPECT_EQ(show(canvasPixel(dot, x, y)), show({want, want, want, 255})) << x << "," << y;
        }
    }

    // A horizontal line of width 2 along y = 5 from x = 2 to 10 in half-transparent red.
    Canvas line(14, 10);
    line.drawLine(2, 5, 10, 5, 2, {1, 0, 0, 0.5f});
    for (int x = 2; x < 10; ++x) {
        // Rows 4 and 5 have their centres 0.5 from the line, so coverage is 1 and the colour's
        // opacity alone gives 127.5, rounded to 128. Row 3 is 1.5 away, exactly where coverage
        // reaches 0.
        EXPECT_EQ(show(canvasPixel(line, x, 4)), show({128, 0, 0, 255})) << x;
        EXPECT_EQ(show(canvasPixel(line, x, 5)), show({128, 0, 0, 255})) << x;
        EXPECT_EQ(show(canvasPixel(line, x, 3)), show({0, 0, 0, 255})) << x;
    }
    // The round end: the centre (1.5, 4.5) lies 0.707 from the end point, coverage 0.793.
    EXPECT_EQ(canvasPixel(line, 1, 4).r, std::lround(255 * 0.5 * (1.5 - std::hypot(0.5, 0.5))));
    // The centre (0.5, 4.5) is 1.58 from the end point (2, 5), just beyond the 1.5 where the line
    // stops.
    EXPECT_EQ(canvasPixel(line, 0, 4).r, 0);
}

TEST(CanvasLine, AgreesWithThePlainArithmeticOnRandomInput) {
    std::mt19937 random(20261218);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 300; ++round) {
        Canvas got(integer(1, 40), integer(1, 30));
        for (std::size_t i = 0; i < got.pixels.size(); i += 4) {
            for (int c = 0; c < 3; ++c) got.pixels[i + c] = std::uint8_t(integer(0, 255));
            const int pick = integer(0, 2);
            // A third of the pixels each are opaque, fully transparent and in between, so each
            // path of the blend is met often.
            got.pixels[i + 3] = std::uint8_t(pick == 0 ? 255 : pick == 1 ? 0 : integer(1, 254));
        }
        Canvas want = got;
        // Short segments and dots as a ring draws them, long ones, and ends off the canvas.
        const float x0 = uniform(-10, 50), y0 = uniform(-10, 40);
        // About a quarter of the rounds draw a dot of zero length; the rest are split evenly
        // between segments up to 4 long and up to 60 long.
        const float reach = integer(0, 3) == 0 ? 0.0f : integer(0, 1) ? uniform(0, 4) : uniform(0, 60);
        const float turn = uniform(0, 6.3f);
        const float x1 = x0 + reach * std::cos(turn), y1 = y0 + reach * std::sin(turn);
        const float width = integer(0, 1) ? 2.0f : uniform(0, 7);
        const Colour colour{uniform(0, 1), uniform(0, 1), uniform(0, 1), integer(0, 2) == 0 ? 1.0f : uniform(0, 1)};
        got.drawLine(x0, y0, x1, y1, width, colour);
        reference::drawLine(want, x0, y0, x1, y1, width, colour);
        ASSERT_EQ(difference(got, want), "")
            << "round " << round << ": " << x0 << ", " << y0 << " to " << x1 << ", " << y1 << " width " << width;
    }
}

TEST(Canvas, DimScalesColourButNotAlpha) {
    struct Case {
        Rgba before;
        float factor;
        Rgba after;
    };
    // Factors above 1 brighten up to the byte limit, 400 becoming 255, and negative factors act as
    // 0. Alpha stays as it was in each case.
    const Case cases[] = {
        {{255, 101, 3, 77}, 0.5f, {128, 51, 2, 77}},  // 127.5, 50.5 and 1.5 round up
        {{200, 100, 0, 255}, 2.0f, {255, 200, 0, 255}},
        {{200, 100, 1, 9}, 0.0f, {0, 0, 0, 9}},
        {{200, 100, 1, 9}, -1.0f, {0, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        Canvas canvas(2, 1);
        // The second pixel is used so that a loop stopping after the first one is noticed. The
        // first is black, which no factor can change.
        setPixel(canvas, 1, 0, c.before);
        canvas.dim(c.factor);
        EXPECT_EQ(show(canvasPixel(canvas, 1, 0)), show(c.after)) << c.factor;
        EXPECT_EQ(show(canvasPixel(canvas, 0, 0)), show({0, 0, 0, 255}));
    }
}

TEST(Canvas, BlitCopiesBytesAndClips) {
    Canvas source(3, 2);
    // Alpha runs from 0 to 50, so blending these pixels would give other results than copying
    // them. Pixel 0 has alpha 0 and must still replace the grey beneath it.
    for (int i = 0; i < 6; ++i) setPixel(source, i % 3, i / 3, {std::uint8_t(i), 1, 2, std::uint8_t(10 * i)});
    struct Case {
        int x, y;
    };
    // At (-1, 1) the source loses its left column, and at (3, -1) only its bottom left pixel
    // lands, on (3, 0). (4, 3) lies just past the far corner, and the INT32 offsets would overflow
    // int arithmetic if added to a position unchecked.
    for (const Case c : {Case{0, 0}, Case{-1, 1}, Case{3, -1}, Case{4, 3}, Case{INT32_MIN, 0}, Case{0, INT32_MAX}}) {
        Canvas got(4, 3);
        got.clear(9, 9, 9);
        got.blit(source, c.x, c.y);
        Canvas want(4, 3);
        want.clear(9, 9, 9);
        for (int i = 0; i < 6; ++i) {
            const long long x = 0LL + c.x + i % 3, y = 0LL + c.y + i / 3;
            if (x >= 0 && x < 4 && y >= 0 && y < 3) setPixel(want, int(x), int(y), canvasPixel(source, i % 3, i / 3));
        }
        EXPECT_EQ(difference(got, want), "") << c.x << "," << c.y;
    }
}

TEST(Canvas, ComposeScreensStacksTopAndCentredBottom) {
    Canvas top(400, 240);
    top.clear(200, 0, 0);
    Canvas bottom(320, 240);
    bottom.clear(0, 200, 0);
    const Canvas screens = composeScreens(top, bottom);
    ASSERT_EQ(screens.width, 400);
    ASSERT_EQ(screens.height, 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 400; ++x) {
            Rgba want{0, 0, 0, 255};
            if (y < 240) want = {200, 0, 0, 255};
            else if (x >= 40 && x < 360) want = {0, 200, 0, 255};
            ASSERT_EQ(show(canvasPixel(screens, x, y)), show(want)) << x << "," << y;
        }
    }
}

// ---------------------------------------------------------------------------------------
// BMP files

TEST(CanvasBmp, HeaderAndRowsFollowTheFormat) {
    testsupport::TempDir dir;
    Canvas one(1, 1);
    setPixel(one, 0, 0, {10, 20, 30, 40});
    const std::string path = (dir.path() / "one.bmp").string();
    one.writeBmp(path);
    // The file size of 58 is 54 header bytes plus one row, whose 3 colour bytes are padded to 4.
    // Pixels are stored as blue, green, red, and the alpha of 40 is not written.
    const testsupport::Bytes want = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                                     40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,  // 1 x 1, 1 plane, 24 bits
                                     0, 0, 0, 0, 4, 0, 0, 0,                            // no compression, 4 bytes
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // resolutions, palette
                                     30, 20, 10, 0};
    EXPECT_EQ(testsupport::readFileBytes(path), want);

    // stride is 3 * width rounded up to a multiple of four: 6 becomes 8, 12 stays 12 and 15
    // becomes 16. An empty canvas still produces the 54 header bytes.
    struct Case {
        int width, height;
        std::size_t stride;
    };
    for (const Case c : {Case{2, 3, 8}, Case{4, 1, 12}, Case{5, 2, 16}, Case{0, 0, 0}}) {
        Canvas canvas(c.width, c.height);
        for (int i = 0; i < c.width * c.height; ++i) {
            setPixel(canvas, i % c.width, i / c.width, {std::uint8_t(i), 7, 9, 0});
        }
        const std::string file = (dir.path() / "c.bmp").string();
        canvas.writeBmp(file);
        const testsupport::Bytes bytes = testsupport::readFileBytes(file);
        ASSERT_EQ(bytes.size(), 54 + c.stride * c.height) << c.width;
        // The size fields are little-endian and four bytes long, but these files are small enough
        // for the low two. A 2x3 canvas gives 54 + 24 = 78.
        EXPECT_EQ(bytes[2] | bytes[3] << 8, static_cast<int>(bytes.size()));
        EXPECT_EQ(bytes[34] | bytes[35] << 8, static_cast<int>(c.stride * c.height));
        for (int y = 0; y < c.height; ++y) {
            // For a 2x3 canvas, row 0 starts at 54 + 8 * 2 = 70, after the two rows below it.
            const std::size_t row = 54 + c.stride * (c.height - 1 - y);  // bottom row first
            for (int x = 0; x < c.width; ++x) {
                EXPECT_EQ(bytes[row + 3 * x], 9);
                EXPECT_EQ(bytes[row + 3 * x + 1], 7);
                EXPECT_EQ(bytes[row + 3 * x + 2], y * c.width + x);
            }
            for (std::size_t pad = 3 * c.width; pad < c.stride; ++pad) EXPECT_EQ(bytes[row + pad], 0);
        }
    }
}

TEST(CanvasBmp, PillowReadsTheSameRgbPixels) {
    const char* python = "/usr/bin/python3";
    // Importing the module in a separate run tells a machine without Python or Pillow, where the
    // test is skipped, from a BMP that Pillow cannot read, which must fail.
    if (testsupport::runProgram(python, {"-c", "import PIL"}).exitCode != 0) {
        GTEST_SKIP() << "python3-pil is not installed; the BMP is not checked against Pillow";
    }
    testsupport::TempDir dir;
    Canvas canvas(7, 5);  // a row of 21 bytes needs padding
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            // The channels follow different formulas, so swapped channels, flipped rows or a wrong
            // stride would change the output. The products stay within a byte, at most 180, 200
            // and 24.
            setPixel(canvas, x, y, {std::uint8_t(30 * x), std::uint8_t(50 * y), std::uint8_t(x * y), 17});
        }
    }
    const std::string path = (dir.path() / "shot.bmp").string();
    canvas.writeBmp(path);
    const auto result = testsupport::runProgram(
        python, {"-c",
                 "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                 "print(im.format, im.mode, *im.size)\n"
                 "print(' '.join(str(v) for p in im.getdata() for v in p))",
                 path});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::ostringstream want;
    want << "BMP RGB 7 5\n";
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const Rgba p = canvasPixel(canvas, x, y);
            // x + y is zero only for the first pixel, so the separator goes before each pixel but
            // that one, matching Python's join.
            want << (x + y ? " " : "") << int(p.r) << " " << int(p.g) << " " << int(p.b);
        }
    }
    want << "\n";
    EXPECT_EQ(result.out, want.str());
}

TEST(CanvasBmp, UnwritableFilesAreErrorsThatNameTheFileAndTheCause) {
    testsupport::TempDir dir;
    const Canvas canvas(4, 4);
    const std::string missingFolder = (dir.path() / "no" / "such" / "shot.bmp").string();
    EXPECT_EQ(errorText([&] { canvas.writeBmp(missingFolder); }),
              "cannot write " + missingFolder + ": No such file or directory");
    // A folder as the target has to be reported with its own cause, just like a missing parent
    // folder.
    EXPECT_EQ(errorText([&] { canvas.writeBmp(dir.path().string()); }),
              "cannot write " + dir.path().string() + ": Is a directory");
    // A device is never replaced by a file, nor taken for a written screenshot.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(errorText([&] { canvas.writeBmp("/dev/full"); }), "cannot write /dev/full: not a regular file");
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
    // An existing, longer file is replaced.
    const std::string path = dir.write("old.bmp", testsupport::Bytes(500, 0xEE));
    canvas.writeBmp(path);
    // The old file had 500 bytes and the new one has 102, so leftover bytes from the old contents
    // would show in the size.
    EXPECT_EQ(testsupport::readFileBytes(path).size(), 54u + 12 * 4);
}

// The disk fills up half-way (the file-size limit of a child process stands in for it): the
// error names the screenshot and the cause, the older screenshot stays whole and no temporary
// file is left beside it.
TEST(CanvasBmp, AFullDiskLeavesTheOlderScreenshotWhole) {
    testsupport::TempDir dir;
    const testsupport::Bytes old(100, 0xEE);
    const std::string path = dir.write("shot.bmp", old);
    // The file size limit applies to a whole process and, once lowered, can stay in force for the
    // tests that follow, so it is set in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when a write goes over the limit. Ignored, the
        // write fails with an ordinary error that writeBmp() can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The screenshot needs 54 + 1200 * 240 = 288054 bytes, so writing fails well before the
        // end, though not necessarily at the first byte.
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string error = errorText([&] { Canvas(400, 240).writeBmp(path); });
        // The exit status is the child's only report, since a failed expectation there would not
        // reach the parent. _exit also ends the child without running exit handlers or flushing
        // stdio buffers copied from the parent.
        _exit(error == "cannot write " + path + ": File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if a signal ended the child, in which case there is no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testsupport::readFileBytes(path), old);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    // The folder held just the older screenshot, so a second entry would be a partly written file
    // left behind.
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace vorel::frontend
