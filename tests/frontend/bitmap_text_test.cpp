/*
 * Checks the measuring, drawing and wrapping of bitmap text against fonts made of solid blocks,
 * whose sizes make each expected pixel computable by hand. A fixture writes its font into an
 * archive and opens it through Resources, and the tests then use the font from there. Drawing is
 * judged by the bounds of the pixels it touched or by comparing whole canvases. Plain drawing
 * snaps to whole pixels, while scaled drawing keeps fractional positions.
 */
#include "frontend/bitmap_text.hpp"

#include "frontend/resources.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorel::frontend {
namespace {

using testsupport::BlockFont;
using testsupport::UiArchive;

// Glyphs A (5 wide) and B (7 wide), 9 pixels tall, in a font of height 12.
class TwoGlyphFont : public ::testing::Test {
protected:
    void SetUp() override {
        archive.addFont("frontendfont", testsupport::blockFont('A', 12, 9, {5, 7}))
            .add("localisation/extended_chars_utf8.txt", testsupport::extendedList({}));
        resources = std::make_unique<Resources>(archive.open());
        // Points into resources, so it is valid only as long as that object lives.
        font = &resources->font("frontendfont");
    }

    // The columns and rows where something was drawn on a transparent canvas.
    struct Ink {
        // The bounds are inclusive, and -1 means that nothing was drawn.
        int left = -1, right = -1, top = -1, bottom = -1;
    };
    // Looks at alpha alone, so the canvas must have been cleared to transparent before the
    // drawing. Rows are visited from the top down: the first one hit fixes top, and the last one
    // hit is left in bottom.
    static Ink ink(const Canvas& canvas) {
        Ink found;
        for (int y = 0; y < canvas.height; ++y) {
            for (int x = 0; x < canvas.width; ++x) {
                if (canvas.pixels[(static_cast<std::size_t>(y) * canvas.width + x) * 4 + 3] == 0) continue;
                if (found.left < 0 || x < found.left) found.left = x;
                if (x > found.right) found.right = x;
                if (found.top < 0) found.top = y;
                found.bottom = y;
            }
        }
        return found;
    }

    UiArchive archive;
    std::unique_ptr<Resources> resources;
    const BitmapFont* font = nullptr;
    const std::vector<std::string> none;
};

// Gaps count only between characters that have a glyph. "AxB" therefore has one gap and is 13
// wide, the same as "AB".
TEST_F(TwoGlyphFont, WidthSumsGlyphsAndSpacing) {
    struct Case {
        std::string text;
        int spacing;
        int width;
    };
    const Case cases[] = {
        {"", 1, 0},     {"xyz", 1, 0},  // no glyphs for these
        {"A", 9, 5},                    // one glyph: no gap
        {"AB", 1, 13},                  // 5 + 1 + 7
        {"AB", 3, 15},                  // 5 + 3 + 7
        {"AB", 0, 12},                  // glyphs touch
        {"AxB", 1, 13},                 // a character without a glyph takes no room
        {"ABA", 2, 21},                 // 5 + 7 + 5 + 2 * 2
        {"AB", -2, 10},                 // negative spacing overlaps
    };
    for (const Case& c : cases)
        EXPECT_EQ(textWidth(*font, none, c.text, c.spacing), c.width) << c.text << " " << c.spacing;
}

// The start is moved left by the width or half of it, then half a pixel is added and the fraction
// dropped: 99.6 becomes 100.1 and lands on 100. Vertical centring moves up by half the font's
// height of 12, not the glyph's 9: 10.6 - 6 + 0.5 = 5.1 gives row 5.
TEST_F(TwoGlyphFont, DrawTextPlacesTheFirstColumnAndRow) {
    struct Case {
        const char* what;
        std::string text;
        float x, y;
        Align align;
        int spacing;
        bool centreVertically;
        int left, top;
    };
    // "AB" with spacing 8 is 20 wide.
    const Case cases[] = {
        {"right at 100 starts 20 before", "AB", 100, 10, Align::Right, 8, false, 80, 10},
        {"centre at 100 starts 10 before", "AB", 100, 10, Align::Centre, 8, false, 90, 10},
        {"left at 100", "AB", 100, 10, Align::Left, 8, false, 100, 10},
        {"left rounds at the pixel centre", "AB", 99.6f, 10, Align::Left, 8, false, 100, 10},
        {"unknown alignment behaves as left", "AB", 100, 10, static_cast<Align>(7), 8, false, 100, 10},
        {"centre of an odd width", "A", 100, 10, Align::Centre, 1, false, 98, 10},  // 100 - 2.5 + 0.5
        {"y 10.6 puts the top at row 11", "AB", 100, 10.6f, Align::Left, 1, false, 100, 11},
        {"centred vertically on a font of 12", "AB", 100, 10.6f, Align::Left, 1, true, 100, 5},
    };
    for (const Case& c : cases) {
        Canvas canvas(140, 30);
        canvas.clearTransparent();
        drawText(canvas, *font, none, c.text, c.x, c.y, c.align, {}, c.spacing, c.centreVertically);
        const Ink drawn = ink(canvas);
        EXPECT_EQ(drawn.left, c.left) << c.what;
        EXPECT_EQ(drawn.top, c.top) << c.what;
        // Nine rows with both ends counted, so the bottom is the top plus 8.
        EXPECT_EQ(drawn.bottom, c.top + 8) << c.what;
    }
}

TEST_F(TwoGlyphFont, DrawTextBlendsEachGlyphWithTheColour) {
    Canvas got(40, 16);
    got.clearTransparent();
    drawText(got, *font, none, "BA", 3, 2, Align::Left, {1, 0.5f, 0, 1}, 3, false);
    // B at 3..9, A at pen 8 plus 1 * (3 - 1): 13..17; rows 2..10. White tinted by the colour.
    Canvas want(40, 16);
    want.clearTransparent();
    for (int y = 2; y < 11; ++y) {
        for (int x = 0; x < 40; ++x) {
            if ((x >= 3 && x <= 9) || (x >= 13 && x <= 17)) {
                const std::size_t at = (static_cast<std::size_t>(y) * 40 + x) * 4;
                // Only red, green and alpha are set. The tint has no blue, so that byte stays as
                // the clear left it.
                want.pixels[at] = 255;
                want.pixels[at + 1] = 128;  // 127.5
                want.pixels[at + 3] = 255;
            }
        }
    }
    // Comparing the whole buffer also catches stray pixels outside the two glyphs.
    EXPECT_EQ(got.pixels, want.pixels);

    // This canvas is not cleared; its contents are copied first, so the check holds whatever a new
    // canvas contains. Text that is empty or has no glyphs must leave each byte alone, whichever
    // drawing function is called.
    Canvas untouched(40, 16);
    const std::vector<std::uint8_t> before = untouched.pixels;
    drawText(untouched, *font, none, "", 3, 2, Align::Left, {}, 1, false);
    drawText(untouched, *font, none, "zz", 3, 2, Align::Centre, {}, 1, false);
    drawTextScaled(untouched, *font, none, "", 3, 2, Align::Left, {}, 1, 2, 2);
    EXPECT_EQ(untouched.pixels, before);
}

// The horizontal scale applies to the gap as well as the glyphs: 5 * 2 + 1 * 2 + 7 * 2 = 26. Right
// alignment at 40 thus starts at 14 and ends at column 39. Starting at 10.5, the text ends at
// 36.5, so columns 10 to 36 are touched.
TEST_F(TwoGlyphFont, DrawTextScaledStretchesGlyphsAtFractionalPlaces) {
    struct Case {
        Align align;
        float x;
        int left, right;
    };
    // "AB", spacing 1, scale 2 x 1.5: A over [x, x + 10), B over [x + 12, x + 26): 26 wide.
    const Case cases[] = {
        {Align::Left, 10, 10, 35},
        {Align::Right, 40, 14, 39},
        {Align::Centre, 40, 27, 52},
        {Align::Left, 10.5f, 10, 36},  // fractional edges cover the touched pixels
    };
    for (const Case& c : cases) {
        Canvas canvas(80, 30);
        canvas.clearTransparent();
        drawTextScaled(canvas, *font, none, "AB", c.x, 3, c.align, {}, 1, 2.0f, 1.5f);
        const Ink drawn = ink(canvas);
        EXPECT_EQ(drawn.left, c.left) << c.x;
        EXPECT_EQ(drawn.right, c.right) << c.x;
        EXPECT_EQ(drawn.top, 3);
        // The rows run from 3 to 16.5, so row 16 is half covered and still counts as drawn.
        EXPECT_EQ(drawn.bottom, 3 + 13);  // 9 * 1.5 = 13.5 rows
    }
}

// Every printable ASCII character is a block 3 wide, so a text of n characters is 4n - 1
// pixels wide with spacing 1.
class AsciiFont : public ::testing::Test {
protected:
    void SetUp() override {
        // 95 glyphs starting at the space reach up to '~'. The space is a block too, so it takes
        // up width like a letter.
        archive.addFont("frontendfont", testsupport::blockFont(' ', 8, 6, std::vector<int>(95, 3)));
        resources = std::make_unique<Resources>(archive.open());
    }
    UiArchive archive;
    std::unique_ptr<Resources> resources;
};

TEST_F(AsciiFont, WrapTextBreaksAtSpacesWithinTheWidth) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* what;
        std::string text;
        int maxWidth;
        Lines lines;
    };
    // "one two" has 7 characters and is 27 wide, which fits a limit of 27 but not 26. In the last
    // row even "aa" is 7 wide against a limit of 5, so each word gets a line of its own instead of
    // being cut. Newlines split first, and empty paragraphs are kept as empty lines.
    const Case cases[] = {
        {"empty text is one empty line", "", 100, {""}},
        {"paragraphs and an empty one", "a\n\nb", 100, {"a", "", "b"}},
        {"a trailing newline ends in an empty line", "a\n", 100, {"a", ""}},
        {"two words fit, the third does not", "one two three", 27, {"one two", "three"}},
        {"a width exactly the text's fits", "one two", 27, {"one two"}},
        {"one pixel less breaks", "one two", 26, {"one", "two"}},
        {"a long word stands alone uncut", "a enormous b", 10, {"a", "enormous", "b"}},
        {"two spaces make an empty word", "ab  cd", 100, {"ab  cd"}},
        {"words wrap again in each paragraph", "aa bb\ncc dd", 5, {"aa", "bb", "cc", "dd"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrapText(resources->font("frontendfont"), {}, c.text, c.maxWidth, 1), c.lines) << c.what;
    }
    // Spacing counts: "ab cd" is 5 glyphs, 15 + 4 * 3 = 27 wide with spacing 3.
    EXPECT_EQ(wrapText(resources->font("frontendfont"), {}, "ab cd", 26, 3), (Lines{"ab", "cd"}));
    EXPECT_EQ(wrapText(resources->font("frontendfont"), {}, "ab cd", 27, 3), (Lines{"ab cd"}));
}

}  // namespace
}  // namespace vorel::frontend
