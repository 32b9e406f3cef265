/*
 * Checks the heading, dialogue, information and tip pages by their pixels, and the lookups for
 * button words, portraits, character names and level headings. The drawing tests fill an archive
 * through addUi, open Resources on it and draw on a blank canvas, while the table lookups get an
 * archive with little more than the table they read. With glyphs 3 wide and a line pitch of 4,
 * text widths and box edges can be worked out by hand. A box reaches 16 pixels beyond its half
 * width and half height on each side.
 */
#include "frontend/script_text_pages.hpp"

#include "tests/support/canvas_pixels.hpp"
#include "tests/support/overlay_fixture.hpp"
#include "tests/support/table_writer.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/ui_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorel::frontend {
namespace {

using testsupport::blankCanvas;
using testsupport::canvasPixel;
using testsupport::pictureFile;
using testsupport::Rgba;
using testsupport::solidPicture;

// Several pictures share kFrame, so where it is expected the position tells which one was drawn.
// The other colours belong to one picture each.
constexpr Rgba kBox{0, 0, 255, 255};
constexpr Rgba kFrame{90, 90, 90, 255};
constexpr Rgba kPortrait{200, 100, 50, 255};
constexpr Rgba kWestIcon{0, 255, 0, 255};

// The font's printable ASCII glyphs are blocks 3 wide and 7 tall in a font of height 10, so
// the boxes' line pitch is 4.
void addUi(testsupport::UiArchive& archive) {
    // Portraits and tables are left to the tests that need them. The 95 glyph widths run from the
    // space to the tilde.
    archive.add("sprites/ui_dialog/ui_dialog_box.btga", pictureFile(solidPicture(40, 40, kBox)))
        .add("sprites/ui_hud/blend/images/heartsbg_generic.bpng", pictureFile(solidPicture(16, 16, kFrame)))
        .add("sprites/ui_dialog/ui_dialog_infoicon.btga", pictureFile(solidPicture(8, 8, kFrame)))
        .add("sprites/ui_dialog/ui_dialog_badge.btga", pictureFile(solidPicture(8, 8, kFrame)))
        .add("sprites/blend/ui_frontend/images/screen_selectbutton.bpng", pictureFile(solidPicture(8, 8, kFrame)))
        .add("sprites/buttons/dsbuttony_16.btga", pictureFile(solidPicture(16, 8, kWestIcon)))
        .add("localisation/extended_chars_utf8.txt", testsupport::extendedList({"\xC5\x93"}))
        .addFont("frontendfont", testsupport::blockFont(' ', 10, 7, std::vector<int>(95, 3)));
}

TEST(ScriptTextPagesTest, LineTopsAroundACentre) {
    EXPECT_EQ(lineTop(100, 20, 3, 0), 70.0f);
    EXPECT_EQ(lineTop(100, 20, 3, 2), 110.0f);
    EXPECT_EQ(lineTop(186, 4, 1, 0), 184.0f);
}

TEST(ScriptTextPagesTest, ButtonWordsInAnyCase) {
    const struct {
        const char* word;
        const char* path;
    } cases[] = {
        {"<EAST>", "sprites/buttons/dsbuttona_16.btga"}, {"<east>", "sprites/buttons/dsbuttona_16.btga"},
        {"<South>", "sprites/buttons/dsbuttonb_16.btga"}, {"<north>", "sprites/buttons/dsbuttonx_16.btga"},
        {"<west>", "sprites/buttons/dsbuttony_16.btga"},  {"<L>", "sprites/buttons/dsbuttonl.btga"},
        {"<r>", "sprites/buttons/dsbuttonr.btga"},        {"<STICK>", "sprites/buttons/button_analog.btga"},
        {"east", ""},                                     {"<east> ", ""},
        {"", ""},
    };
    // The word must match as a whole, brackets included, so a missing bracket or a trailing space
    // gives an empty path.
    for (const auto& c : cases) EXPECT_EQ(buttonIconFile(c.word), c.path) << c.word;
}

TEST(ScriptTextPagesTest, PortraitTableBelongsToItsResources) {
    testsupport::UiArchive first;
    first.add("tables/tablescharacters.bxls", testsupport::charactersTable({{"", 0}, {"cop", 0x11}, {"x", 0}}));
    testsupport::UiArchive second;
    // Row 1 differs between the two tables and row 2 exists only in the first, so a table
    // remembered from the wrong Resources shows up in either lookup.
    second.add("tables/tablescharacters.bxls", testsupport::charactersTable({{"", 0}, {"robber", 0x22}}));
    testsupport::UiArchive corrupt;
    corrupt.add("tables/tablescharacters.bxls", testsupport::Bytes{0xFF, 0x00, 0x13});
    testsupport::UiArchive none;
    none.add("other.txt", testsupport::Bytes{1});

    Resources a(first.open());
    Resources b(second.open());
    Resources bad(corrupt.open());
    Resources empty(none.open());
    EXPECT_EQ(dialoguePortraitName(a, 1), "cop");
    EXPECT_EQ(dialoguePortraitName(b, 1), "robber");  // not the first archive's table
    EXPECT_EQ(dialoguePortraitName(a, 2), "x");
    EXPECT_EQ(dialoguePortraitName(b, 2), "");        // beyond the rows
    EXPECT_EQ(dialoguePortraitName(a, 147), "");
    EXPECT_EQ(dialoguePortraitName(bad, 0), "");      // the archive is not touched for 0 and 147
    EXPECT_EQ(dialoguePortraitName(bad, 147), "");
    // A table that cannot be read throws once a row is needed from it, whereas an archive without
    // the table gives an empty name and key 0.
    EXPECT_THROW(dialoguePortraitName(bad, 1), std::runtime_error);
    EXPECT_EQ(dialoguePortraitName(empty, 1), "");

    EXPECT_EQ(characterNameKey(a, 1), 0x11u);
    EXPECT_EQ(characterNameKey(b, 1), 0x22u);
    EXPECT_EQ(characterNameKey(b, 7), 0u);
    EXPECT_EQ(characterNameKey(empty, 1), 0u);
}

TEST(ScriptTextPagesTest, LevelHeadingKeyComparesTheTablesNamesLowerCased) {
    testsupport::UiArchive archive;
    archive.add("tables/tableslevels.bxls",
                testsupport::levelsTable({{"Hub", 0x10}, {"LVL_02_Docks", 0x20}, {"lvl_02_docks", 0x30}}));
    Resources resources(archive.open());
    EXPECT_EQ(levelHeadingKey(resources, "hub"), 0x10u);
    EXPECT_EQ(levelHeadingKey(resources, "lvl_02_docks"), 0x20u);  // the first equal row
    // Only the names in the table are lower-cased. The caller has to pass lower case already, or
    // even an exact spelling such as "Hub" finds nothing.
    EXPECT_EQ(levelHeadingKey(resources, "Hub"), 0u);
    EXPECT_EQ(levelHeadingKey(resources, "nowhere"), 0u);

    testsupport::UiArchive narrow;
    testsupport::TableSheetSpec sheet;
    // This sheet is only two columns wide. Its row does hold "hub", yet the lookup must give 0,
    // the same as for no match.
    sheet.types = {1, 5};
    sheet.rows = {{7, "hub"}};
    narrow.add("tables/tableslevels.bxls", testsupport::writeTable({sheet}));
    Resources few(narrow.open());
    EXPECT_EQ(levelHeadingKey(few, "hub"), 0u);
}

TEST(ScriptTextPagesTest, HeadingBoxFadesWithItsOpacity) {
    testsupport::UiArchive archive;
    addUi(archive);
    Resources resources(archive.open());
    Canvas faint = blankCanvas(320);
    // At this opacity 255 / 512 is just under 0.5, less than one step of an 8-bit channel, and the
    // canvas must stay exactly as it was.
    drawHeadingBox(faint, resources, "AB", 1.0f / 512);
    EXPECT_EQ(faint.pixels, blankCanvas(320).pixels);

    Canvas full = blankCanvas(320);
    drawHeadingBox(full, resources, "AB", 1.0f);
    // "AB" is 6 pixels wide: half width 4 (even), so the box spans x 140 to 179, y 2 to 57.
    Canvas want = blankCanvas(320);
    const float boxAlpha = (240.0f / 255) * (240.0f / 255);
    // The expected box goes through the same nine-slice drawing, so its blended colour, with an
    // alpha of about 0.89, need not be worked out by hand. Its width is 2 x (4 + 16) = 40.
    want.drawNineSlice(resources.image("sprites/ui_dialog/ui_dialog_box.btga"), 16, 140, 2, 40, 56,
                       Colour{1, 1, 1, boxAlpha});
    EXPECT_EQ(canvasPixel(full, 141, 3), canvasPixel(want, 141, 3));
    EXPECT_EQ(canvasPixel(full, 139, 3).a, 0);
    EXPECT_EQ(canvasPixel(full, 141, 1).a, 0);
    // The 6 pixels of text are centred on x 160 and start at 157, so x 158 is inside the A. The
    // extra parentheses keep the commas in Rgba from splitting the macro's arguments.
    EXPECT_EQ(canvasPixel(full, 158, 26), (Rgba{255, 255, 255, 255}));  // text top at 30 - 10 / 2
}

TEST(ScriptTextPagesTest, OneLineDialogueBoxRestsAtY186WithItsPortraitOnlyWhenTheFileExists) {
    for (bool portraitFile : {false, true}) {
        testsupport::UiArchive archive;
        addUi(archive);
        // The table names the character in both passes and only the picture file comes and goes,
        // so a name without a file must still draw the box and not fail.
        archive.add("tables/tablescharacters.bxls", testsupport::charactersTable({{"", 0}, {"cop", 0}}));
        if (portraitFile) archive.add("sprites/portraits/cop.bpng", pictureFile(solidPicture(16, 16, kPortrait)));
        Resources resources(archive.open());
        Canvas canvas = blankCanvas(400);
        drawDialogueBox(canvas, resources, 1, "Hi", 1.0f);
        // Centre y 186, half height 20: the frame runs from y 150 to 221; half width 144.
        EXPECT_EQ(canvasPixel(canvas, 60, 150), kBox);
        // The first row is 186 - 20 - 16 = 150, and 186 + 20 + 16 = 222 is the first row below the
        // box.
        EXPECT_EQ(canvasPixel(canvas, 60, 149).a, 0);
        EXPECT_EQ(canvasPixel(canvas, 60, 221), kBox);
        EXPECT_EQ(canvasPixel(canvas, 60, 222).a, 0);
        // The left edge is tested at row 200 because the portrait overlaps the box higher up but
        // does not reach down this far.
        EXPECT_EQ(canvasPixel(canvas, 50, 200), kBox);
        EXPECT_EQ(canvasPixel(canvas, 49, 200).a, 0);
        // The portrait is centred on (49, 185), left of the box.
        if (portraitFile) {
            EXPECT_EQ(canvasPixel(canvas, 42, 178), kPortrait);
        } else {
            EXPECT_EQ(canvasPixel(canvas, 42, 178).a, 0);
        }
    }
}

TEST(ScriptTextPagesTest, InformationBoxKeepsARowForItsPromptAndSelectIcon) {
    testsupport::UiArchive archive;
    addUi(archive);
    Resources resources(archive.open());
    Canvas canvas = blankCanvas(400);
    drawInformationBox(canvas, resources, "Hi", "OK");
    // Two rows of pitch 4 still give the least half height, 20: centre y 186, half width 120.
    EXPECT_EQ(canvasPixel(canvas, 65, 150), kBox);
    EXPECT_EQ(canvasPixel(canvas, 63, 150).a, 0);
    // The right edge is 200 + 120 + 16 = 336, so 335 is the last column inside.
    EXPECT_EQ(canvasPixel(canvas, 335, 221), kBox);
    EXPECT_EQ(canvasPixel(canvas, 336, 221).a, 0);
    // The select icon centred on (314, 204): 8 x 8 from (310, 200).
    EXPECT_EQ(canvasPixel(canvas, 310, 200), kFrame);
    EXPECT_EQ(canvasPixel(canvas, 317, 207), kFrame);
    // The prompt ends at x 296, centred on y 204: its last glyph covers x 293 to 295.
    EXPECT_EQ(canvasPixel(canvas, 295, 204), (Rgba{255, 169, 22, 255}));
    // The box shows again one column past the last glyph, which fixes the right end of the prompt.
    // "OK" is 6 wide and so starts at x 290.
    EXPECT_EQ(canvasPixel(canvas, 296, 204), kBox);
}

TEST(ScriptTextPagesTest, TipPageDrawsButtonWordsAsPictures) {
    testsupport::UiArchive archive;
    addUi(archive);
    Resources resources(archive.open());
    Canvas canvas = blankCanvas(320);
    // The bracketed word counts with the width of its picture: 25 pixels centred on 160 start at
    // 147.5, drawn from 148. The 8 high icon is centred in the 10 high line, hence 118 + 1 = 119.
    drawTipPage(canvas, resources, "<west> go", 1.0f);
    // One line of 16 + 3 + 6 pixels from x 148, top 118; the icon 8 high at y 119.
    EXPECT_EQ(canvasPixel(canvas, 148, 119), kWestIcon);
    EXPECT_EQ(canvasPixel(canvas, 163, 126), kWestIcon);
    // The g starts after the icon and the space, at 148 + 16 + 3 = 167, so this pixel lies in its
    // middle column.
    EXPECT_EQ(canvasPixel(canvas, 168, 119), (Rgba{74, 173, 255, 255}));
}

}  // namespace
}  // namespace vorel::frontend
