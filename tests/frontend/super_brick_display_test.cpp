/*
 * Checks the brick icon and its counter by drawing on a blank canvas and reading pixels back.
 * Model, texture, character list and font are generated and put in an archive, which Resources
 * opens and the drawing object reads from. The icon's model is loaded by the first drawIcon call,
 * not by the constructor, and the loaded flag exposes this. Colours are compared exactly, so the
 * tests fix the rounding of the tint as well as the placement.
 */
#include "frontend/super_brick_display.hpp"

#include "tests/support/canvas_pixels.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace vorel::frontend {
namespace {

using testsupport::blankCanvas;
using testsupport::BrickQuad;
using testsupport::canvasPixel;
using testsupport::Rgba;

constexpr const char* kModel = "models/pickup_debris_small/pickup_debris_small.bfnmdl";
constexpr const char* kTexture = "models/textures/pickup_debris.btga";

// The texture: red in its left half, blue in its right half.
testsupport::Picture halves() {
    testsupport::Picture p = testsupport::solidPicture(8, 8, {255, 0, 0, 255});
    for (int y = 0; y < 8; ++y) {
        for (int x = 4; x < 8; ++x) p.pixels[static_cast<std::size_t>(y) * 8 + x] = {0, 0, 255, 255};
    }
    return p;
}

// Members are destroyed in reverse order, so the drawing object goes before the resources it was
// built on, and those before the archive. Keep the declarations in this order.
struct Brick {
    explicit Brick(const std::vector<BrickQuad>& quads, const testsupport::Picture& texture) {
        archive.add(kModel, testsupport::brickModelFile(quads))
            .add(kTexture, testsupport::pictureFile(texture))
            .add("localisation/extended_chars_utf8.txt", testsupport::extendedList({"\xC5\x93"}))
            .addFont("frontendfont", testsupport::blockFont('0', 10, 7, std::vector<int>(10, 3)));
        resources = std::make_unique<Resources>(archive.open());
        draw = std::make_unique<SuperBrickDisplayDraw>(*resources);
    }
    testsupport::UiArchive archive;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<SuperBrickDisplayDraw> draw;
};

TEST(SuperBrickDisplayDrawTest, WhiteQuadDrawsTheTintAtTheIconCentre) {
    Brick brick({BrickQuad{}}, testsupport::solidPicture(8, 8, {255, 255, 255, 255}));
    // The tint (68, 151, 221) / 255 at 65 %, each channel truncated.
    const Rgba tint{68 * 65 / 100, 151 * 65 / 100, 221 * 65 / 100, 255};
    // 221 * 65 / 100 is 143.65: truncation gives 143 where rounding would give 144.
    ASSERT_EQ(tint, (Rgba{44, 98, 143, 255}));
    // The second place has fractions, so its centre is floored to (100, 50). The third puts the
    // centre at (3, 3), where the 41-pixel window reaches past the left and top edges of the
    // canvas.
    const struct {
        float x, y;
    } places[] = {{186.0f, 29.0f}, {100.4f, 50.9f}, {3.0f, 10.0f}};
    for (const auto& at : places) {
        Canvas canvas = blankCanvas();
        brick.draw->drawIcon(canvas, at.x, at.y, 0.0f);
        const int px = static_cast<int>(std::floor(at.x));
        // The icon's centre lies 7 pixels above the y passed in: y = 29 is drawn around row 22.
        const int py = static_cast<int>(std::floor(at.y)) - 7;
        EXPECT_EQ(canvasPixel(canvas, px, py), tint) << at.x << ", " << at.y;
        // 0.2 model units are 9.4 pixels: nothing is drawn 12 pixels away, and no pixel
        // beyond the 41-pixel window.
        EXPECT_EQ(canvasPixel(canvas, px + 12, py).a, 0);
        // A place whose row 12 below the centre fell past row 239 would compare the opaque centre
        // instead, so that no pixel outside the canvas is read.
        EXPECT_EQ(canvasPixel(canvas, px, py + 12 < 240 ? py + 12 : py).a, py + 12 < 240 ? 0 : 255);
    }
    EXPECT_TRUE(brick.draw->loaded);
    // One quad is two triangles, which makes six indices.
    EXPECT_EQ(brick.draw->indices.size(), 6u);
}

TEST(SuperBrickDisplayDrawTest, SpinOfAWholeTurnDrawsTheSamePicture) {
    Brick brick({BrickQuad{0.0f, 0.3f, 0.0f, 1.0f}}, halves());
    Canvas still = blankCanvas();
    brick.draw->drawIcon(still, 200.0f, 120.0f, 0.0f);
    Canvas turned = blankCanvas();
    // The float nearest to 2 pi is not exactly a full turn, so equality also requires that the
    // tiny leftover angle changes no pixel.
    brick.draw->drawIcon(turned, 200.0f, 120.0f, 2.0f * std::numbers::pi_v<float>);
    EXPECT_EQ(still.pixels, turned.pixels);
    Canvas half = blankCanvas();
    brick.draw->drawIcon(half, 200.0f, 120.0f, std::numbers::pi_v<float>);
    EXPECT_NE(still.pixels, half.pixels);  // half a turn swaps the red and blue halves
    // Five pixels left of the centre and 7 above y. The texture is multiplied by the tint, so pure
    // red keeps only the tint's 44 and pure blue only its 143.
    EXPECT_EQ(canvasPixel(still, 195, 113), (Rgba{44, 0, 0, 255}));
    EXPECT_EQ(canvasPixel(half, 195, 113), (Rgba{0, 0, 143, 255}));
}

TEST(SuperBrickDisplayDrawTest, TheHigherOfTwoOverlappingQuadsWinsInEitherOrder) {
    const BrickQuad lowRed{0.0f, 0.2f, 0.0f, 0.25f};
    const BrickQuad highBlue{0.1f, 0.2f, 0.75f, 1.0f};
    // With both orders tested, a renderer that let the last quad drawn win would fail one of them;
    // the result has to come from the height.
    for (const auto& quads : {std::vector<BrickQuad>{lowRed, highBlue}, std::vector<BrickQuad>{highBlue, lowRed}}) {
        Brick brick(quads, halves());
        Canvas canvas = blankCanvas();
        brick.draw->drawIcon(canvas, 200.0f, 120.0f, 0.0f);
        EXPECT_EQ(canvasPixel(canvas, 200, 113), (Rgba{0, 0, 143, 255}));
    }
}

TEST(SuperBrickDisplayDrawTest, EdgeOnQuadDrawsNothing) {
    // Seen along the tilt, a quad reduced to a line has no area.
    Brick brick({BrickQuad{0.0f, 0.0f, 0.0f, 1.0f}}, testsupport::solidPicture(8, 8, {255, 255, 255, 255}));
    Canvas canvas = blankCanvas();
    brick.draw->drawIcon(canvas, 200.0f, 120.0f, 0.0f);
    EXPECT_EQ(canvas.pixels, blankCanvas().pixels);
}

TEST(SuperBrickDisplayDrawTest, CountDrawsYellowOverABlackShadowAndZeroShows) {
    Brick brick({BrickQuad{}}, testsupport::solidPicture(8, 8, {255, 255, 255, 255}));
    runtime::SuperBrickDisplayView view;
    view.counterVisible = true;
    view.counterX = 202;
    view.counterY = 11;
    view.value = 0;
    Canvas canvas = blankCanvas();
    brick.draw->draw(canvas, view);
    // The glyph has to be drawn after its shadow. Here it covers the black, while 3 columns to the
    // right and 7 rows below only the shadow is left to see.
    EXPECT_EQ(canvasPixel(canvas, 202, 11), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(canvasPixel(canvas, 205, 11), (Rgba{0, 0, 0, 255}));  // shadow to the right
    EXPECT_EQ(canvasPixel(canvas, 202, 18), (Rgba{0, 0, 0, 255}));  // and below
    EXPECT_FALSE(brick.draw->loaded);                          // no icon asked for
}

TEST(SuperBrickDisplayDrawTest, AFailedLoadIsNotTriedAgain) {
    testsupport::UiArchive archive;
    archive.add(kModel, testsupport::Bytes{1, 2, 3}).add(kTexture, testsupport::pictureFile(halves()));
    Resources resources(archive.open());
    SuperBrickDisplayDraw draw(resources);
    Canvas canvas = blankCanvas();
    // Three bytes are no readable model, so the first call throws. The failure is remembered: the
    // second call returns quietly and draws nothing, so a damaged file raises one exception and
    // not one per frame.
    EXPECT_THROW(draw.drawIcon(canvas, 200, 120, 0), std::runtime_error);
    EXPECT_NO_THROW(draw.drawIcon(canvas, 200, 120, 0));
    EXPECT_EQ(canvas.pixels, blankCanvas().pixels);
}

}  // namespace
}  // namespace vorel::frontend
