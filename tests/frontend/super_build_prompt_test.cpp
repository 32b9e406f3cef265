/*
 * Checks the build prompt at two levels: the scene it assembles (texts, colours, positions, hidden
 * elements, storyboard) and the pixels that scene produces. Every test works from a view, a plain
 * description of the prompt's state at one moment, and an archive holding a generated layout. Time
 * in the view counts from the start of the opening or closing storyboard, and a closed prompt
 * stays visible until the closing one has run out.
 */
#include "frontend/super_build_prompt.hpp"

#include "tests/support/canvas_pixels.hpp"
#include "tests/support/layout_writer.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace vorel::frontend {
namespace {

using testsupport::blankCanvas;
using testsupport::canvasPixel;
using testsupport::pictureFile;
using testsupport::Rgba;
using testsupport::solidPicture;

// Each picture is filled with one colour that differs from the others and from the white and grey
// of the texts, so a matching pixel tells which picture was drawn.
constexpr Rgba kDefault{60, 60, 60, 255};
constexpr Rgba kBuy{0, 200, 0, 255};
constexpr Rgba kFoo{250, 100, 200, 255};

// How many pixels of the rows [top, bottom) have exactly this colour.
int count(const Canvas& c, int top, int bottom, Rgba colour) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < c.width; ++x) n += canvasPixel(c, x, y) == colour ? 1 : 0;
    }
    return n;
}

// SetUp runs again for each test, so every test has its own archive and resources. All entries are
// added before the archive is opened.
class BuildPrompt : public ::testing::Test {
protected:
    void SetUp() override {
        archive.add("sprites/blend/breakandbuildmenu/breakandbuildmenu.bxaml",
                    testsupport::layoutFile(testsupport::buildPromptLayout()))
            .add("sprites/blend/breakandbuildmenu/images/default.bpng", pictureFile(solidPicture(16, 16, kDefault)))
            .add("sprites/blend/breakandbuildmenu/images/foo.bpng", pictureFile(solidPicture(16, 16, kFoo)))
            .add("sprites/blend/breakandbuildmenu/buy.bpng", pictureFile(solidPicture(16, 16, kBuy)))
            .add("localisation/extended_chars_utf8.txt", testsupport::extendedList({"\xC5\x93"}))
            .addFont("frontendfont", testsupport::blockFont(' ', 10, 7, std::vector<int>(95, 3)));
        resources = std::make_unique<Resources>(archive.open());
    }
    SuperBuildPromptView view(bool open, float time, bool canBuy = true) {
        return {"Tower", "1000", "abcd", "", canBuy, open, time};
    }
    testsupport::UiArchive archive;
    std::unique_ptr<Resources> resources;
};

TEST_F(BuildPrompt, AClosedPromptVanishesAtTheEndOfItsClosingStoryboard) {
    // "TransitionOff" lasts 0.4 s: its repeat count of -1 counts as 1.
    const struct {
        bool open;
        float time;
        bool visible;
    } cases[] = {{false, 0.0f, true}, {false, 0.39f, true}, {false, 0.4f, false}, {false, 5.0f, false},
                 {true, 0.0f, true},  {true, 100.0f, true}};
    for (const auto& c : cases) {
        // The end is exclusive: at 0.39 s the prompt still shows, at 0.4 s it is gone. An open
        // prompt ignores the time. The query and the drawing are checked on the same row because
        // they must agree.
        EXPECT_EQ(superBuildPromptVisible(*resources, view(c.open, c.time)), c.visible) << c.open << " " << c.time;
        Canvas canvas = blankCanvas();
        drawSuperBuildPrompt(canvas, *resources, view(c.open, c.time));
        EXPECT_EQ(canvas.pixels != blankCanvas().pixels, c.visible) << c.open << " " << c.time;
    }
}

TEST_F(BuildPrompt, WithoutAClosingStoryboardAClosedPromptIsNeverDrawn) {
    testsupport::UiArchive other;
    assets::UiLayout layout = testsupport::buildPromptLayout();
    // Relies on the layout fixture storing the closing storyboard last. Without it the closing
    // takes no time, so even time 0 is already past its end. Visibility needs the layout alone;
    // this archive holds no pictures or font.
    layout.storyboards.pop_back();
    other.add("sprites/blend/breakandbuildmenu/breakandbuildmenu.bxaml", testsupport::layoutFile(layout));
    Resources r(other.open());
    EXPECT_FALSE(superBuildPromptVisible(r, view(false, 0.0f)));
    EXPECT_TRUE(superBuildPromptVisible(r, view(true, 0.0f)));
}

TEST_F(BuildPrompt, WhoCannotBuySeesAGreyPromptAndNoBuyButton) {
    Canvas can = blankCanvas();
    drawSuperBuildPrompt(can, *resources, view(true, 1.0f, true));
    // The button picture is 16 pixels high and placed at row 196, so it fills rows 196 to 211.
    // Below, its absence is checked over the wider band from 190 to 240, so that a shifted button
    // is caught too.
    EXPECT_GT(count(can, 196, 212, kBuy), 0);
    EXPECT_GT(count(can, 198, 214, {255, 255, 255, 255}), 0);
    EXPECT_EQ(count(can, 198, 214, {130, 130, 130, 255}), 0);

    Canvas cannot = blankCanvas();
    drawSuperBuildPrompt(cannot, *resources, view(true, 1.0f, false));
    EXPECT_EQ(count(cannot, 190, 240, kBuy), 0);
    EXPECT_GT(count(cannot, 198, 214, {130, 130, 130, 255}), 0);
    EXPECT_EQ(count(cannot, 198, 214, {255, 255, 255, 255}), 0);
    EXPECT_GT(count(cannot, 18, 34, {255, 255, 255, 255}), 0);  // the name stays white

    const LayoutScene scene = superBuildPromptScene(*resources, view(true, 1.0f, false));
    EXPECT_EQ(scene.hidden, (std::set<std::string>{"brickPlaceholder1", "brickPlaceholder2", "buyButton"}));
    // The floats are compared exactly, so the grey has to be computed as 130 / 255 in single
    // precision. Only the prompt text turns grey; the cost stays white.
    EXPECT_EQ(scene.texts.at("prompts").colour, (std::array<float, 3>{130.0f / 255, 130.0f / 255, 130.0f / 255}));
    EXPECT_EQ(scene.texts.at("objectCost").colour, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(scene.storyboard, "TransitionOn");
    EXPECT_EQ(superBuildPromptScene(*resources, view(false, 0.25f)).storyboard, "TransitionOff");
}

TEST_F(BuildPrompt, BuyButtonSitsLeftOfTheCentredPrompt) {
    SuperBuildPromptView v = view(true, 1.0f);
    // prompts centre 200, button half width 8, 20 pixels of gap: 172 - w / 2.
    EXPECT_EQ(superBuildPromptScene(*resources, v).positions.at("buyButton"), (std::array<float, 2>{166, 196}));
    // Each glyph is 3 pixels wide. "abcd" is 12 wide and puts the button at 172 - 6 = 166; eight
    // letters are 24 wide and put it at 172 - 12 = 160. The row does not depend on the text.
    v.prompt = "abcdefgh";
    EXPECT_EQ(superBuildPromptScene(*resources, v).positions.at("buyButton"), (std::array<float, 2>{160, 196}));
}

TEST_F(BuildPrompt, PictureComesFromTheLayoutsImagesFolder) {
    SuperBuildPromptView v = view(true, 1.0f);
    Canvas own = blankCanvas();
    drawSuperBuildPrompt(own, *resources, v);
    EXPECT_EQ(canvasPixel(own, 24, 24), kDefault);
    v.picture = "Foo.png";
    // The name in the view is mapped to an archive entry: lower case, the extension .bpng, and the
    // images folder beside the layout. "Foo.png" thus finds images/foo.bpng.
    EXPECT_EQ(superBuildPromptScene(*resources, v).pictures.at("objectImage"),
              "sprites/blend/breakandbuildmenu/images/foo.bpng");
    Canvas chosen = blankCanvas();
    drawSuperBuildPrompt(chosen, *resources, v);
    EXPECT_EQ(canvasPixel(chosen, 24, 24), kFoo);
}

}  // namespace
}  // namespace vorel::frontend
