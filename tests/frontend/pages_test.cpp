/*
 * Draws front end pages onto plain canvases and checks single pixels against the fixture's flat
 * colours. Each picture in the fixture has a colour of its own, so one probe tells which element
 * lies on top at a place. Glyphs are 3 pixels wide, which lets the tests work out by hand where a
 * line starts, ends and wraps. Animated pages take their times as arguments, so any moment can be
 * drawn without running a clock. Partly transparent results are compared with a tolerance of 1 per
 * channel.
 */
#include "frontend/pages.hpp"

#include "tests/frontend/front_end_harness.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/layout_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace vorel::frontend {
namespace {

using testing::FrontData;
using testsupport::errorText;
using testsupport::Rgba;
using namespace testsupport::frontcolour;

using Rgb = std::array<int, 3>;

Rgb at(const Canvas& canvas, int x, int y) {
    // Pixels are stored row by row with four bytes each, so (x, y) starts at (y * width + x) * 4.
    // Nothing checks the range, so a probe must lie inside the canvas. The fourth byte is left out
    // of comparisons.
    const std::uint8_t* p = &canvas.pixels[(static_cast<std::size_t>(y) * canvas.width + x) * 4];
    return {p[0], p[1], p[2]};
}
Rgb rgb(Rgba c) { return {c.r, c.g, c.b}; }
Rgb scaled(Rgba c, float f) {
    // The colour as it looks at opacity f over black, rounded to the nearest integer.
    return {static_cast<int>(std::lround(c.r * f)), static_cast<int>(std::lround(c.g * f)),
            static_cast<int>(std::lround(c.b * f))};
}
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhiteText{255, 255, 255};

void expectNear(const Rgb& got, const Rgb& want, int tolerance, const std::string& where) {
    // The message names the place and the channel, because the three checks would otherwise look
    // alike.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << where << " channel " << c;
}

// A picture at opacity a over another, as the canvas blends straight alpha.
Rgb blended(Rgba top, Rgba under, float a) {
    return {static_cast<int>(std::lround(top.r * a + under.r * (1 - a))),
            static_cast<int>(std::lround(top.g * a + under.g * (1 - a))),
            static_cast<int>(std::lround(top.b * a + under.b * (1 - a)))};
}

// The right and bottom edges are exclusive: a box at x 8 that is 64 wide covers columns 8 to 71.
bool inside(int x, int y, int bx, int by, int bw, int bh) { return x >= bx && x < bx + bw && y >= by && y < by + bh; }

// ---- shared pages ----

TEST(Pages, SceneChangeBandAndBadge) {
    FrontData data;
    Canvas canvas(320, 240);
    // None of the expected colours is (9, 9, 9), so a checked pixel that the page failed to paint
    // would be noticed.
    canvas.clear(9, 9, 9);
    drawSceneChangeBottom(canvas, data.resources(), "ab");
    // The colours of rows 33 to 37 from top to bottom, the light edge above the dark band.
    const Rgb edges[5] = {{1, 85, 162}, {104, 191, 255}, {207, 235, 255}, {57, 170, 255}, {0, 57, 115}};
    for (int x = 0; x < 320; ++x) {
        for (int y = 0; y < 240; ++y) {
            // The badge is tested first because it lies over the black rows, the edge and the band
            // alike.
            if (inside(x, y, 8, 3, 64, 64)) {
                // ASSERT stops at the first wrong pixel, where EXPECT could report tens of
                // thousands.
                ASSERT_EQ(at(canvas, x, y), rgb(kBadge)) << x << "," << y;
            } else if (y <= 32 || y >= 235) {
                ASSERT_EQ(at(canvas, x, y), kBlack) << x << "," << y;
            } else if (y <= 37) {
                ASSERT_EQ(at(canvas, x, y), edges[y - 33]) << x << "," << y;
            } else if (y < 200) {
                // Rows 200 to 234 are left out of this loop, as the icon and the text lie there.
                // They get single probes below.
                ASSERT_EQ(at(canvas, x, y), (Rgb{0, 3, 7})) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(at(canvas, 300, 220), rgb(kIconA));
    // "ab" is 6 pixels wide and covers 284 to 289, so 287 hits a glyph and 283 lies just left of
    // the line.
    EXPECT_EQ(at(canvas, 287, 223), kWhiteText) << "the line ends at x 290";
    EXPECT_EQ(at(canvas, 283, 223), (Rgb{0, 3, 7}));
}

TEST(Pages, MissionCardBoxGrowsWithItsText) {
    FrontData data;
    // The box is the text's width + 24, centred with integer division.
    const struct {
        std::string text;
        int x;
        int width;
    } cases[] = {{"", 148, 24}, {"abcd", 142, 36}, {"abc", 143, 33}};
    // "abc" is 9 wide, which gives a box of 33, and (320 - 33) / 2 is cut from 143.5 to 143.
    // "abcd" gives 12 + 24 = 36 and x 142. An empty text still leaves a box of 24 pixels.
    for (const auto& c : cases) {
        Canvas canvas(320, 240);
        drawMissionCard(canvas, data.resources(), c.text);
        // The box covers rows 4 to 43. These probes take two opposite corners, then one pixel
        // outside on the left, on the right and below.
        EXPECT_EQ(at(canvas, c.x, 4), rgb(kTextBox)) << c.text;
        EXPECT_EQ(at(canvas, c.x + c.width - 1, 43), rgb(kTextBox)) << c.text;
        EXPECT_EQ(at(canvas, c.x - 1, 10), rgb(kCardBackground)) << c.text;
        EXPECT_EQ(at(canvas, c.x + c.width, 10), rgb(kCardBackground)) << c.text;
        EXPECT_EQ(at(canvas, c.x, 44), rgb(kCardBackground)) << c.text;
        EXPECT_EQ(at(canvas, 10, 200), rgb(kDialogA));
        EXPECT_EQ(at(canvas, 310, 200), rgb(kDialogB));
    }
}

TEST(Pages, DialogBackgroundAlwaysSpans320Columns) {
    FrontData data;
    // The canvas is wider than the page on purpose, so that the columns from 320 on show whether
    // the drawing stops there.
    Canvas canvas(400, 240);
    drawDialogBackground(canvas, data.resources(), 1);
    EXPECT_EQ(at(canvas, 199, 239), rgb(kDialogA));
    EXPECT_EQ(at(canvas, 200, 0), rgb(kDialogB));
    EXPECT_EQ(at(canvas, 319, 120), rgb(kDialogB));
    EXPECT_EQ(at(canvas, 320, 120), kBlack) << "the right part is cut at its 120th column";
    Canvas half(320, 240);
    drawDialogBackground(half, data.resources(), 0.5f);
    expectNear(at(half, 10, 10), scaled(kDialogA, 0.5f), 1, "half opacity");
}

TEST(Pages, TitleLayersAndBrightness) {
    FrontData data;
    Canvas canvas(400, 240);
    drawTitleTop(canvas, data.resources(), "uk", 1);
    // Layer k is smaller than layer k - 1, all drawn from (-56, -8).
    const std::pair<int, int> probes[5] = {{380, 230}, {300, 180}, {250, 140}, {150, 100}, {50, 50}};
    // Each probe lies inside layer k but outside the smaller layers drawn after it. The last, (50,
    // 50), is covered by all five and so shows the top one.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(at(canvas, probes[k].first, probes[k].second), rgb(kTitle[k])) << k;
    Canvas dim(400, 240);
    drawTitleTop(dim, data.resources(), "uk", 0.5f);
    expectNear(at(dim, 50, 50), scaled(kTitle[4], 0.5f), 1, "brightness");

    FrontData missing(testsupport::frontEndFixture().without(
        "sprites/ui_frontend/topscreen/ui_3dstopscreenlogobg_03_uk.btga"));
    Canvas partial(400, 240);
    EXPECT_EQ(errorText([&] { drawTitleTop(partial, missing.resources(), "uk", 1); }),
              "not in archive: sprites/ui_frontend/topscreen/ui_3dstopscreenlogobg_03_uk.btga");
    // The files count from 01, so the missing 03 is the third layer. 01 and 02 are already drawn
    // when the error comes, and kTitle[1] is the upper of the two.
    EXPECT_EQ(at(partial, 50, 50), rgb(kTitle[1])) << "the layers before the missing one stay";
    // There is no fallback to another language: the first layer already fails.
    EXPECT_EQ(errorText([&] { drawTitleTop(partial, data.resources(), "de", 1); }),
              "not in archive: sprites/ui_frontend/topscreen/ui_3dstopscreenlogobg_01_de.btga");
}

TEST(Pages, SaveSpinnerTurnsAndPulsesWithItsStoryboard) {
    FrontData data;
    // Returns the whole canvas, so that two moments can be compared pixel by pixel.
    auto spinner = [&](float time, float opacity) {
        Canvas canvas(320, 240);
        drawSaveSpinner(canvas, data.resources(), time, opacity);
        return canvas;
    };
    for (float t : {0.0f, 0.3f, 1.7f}) {
        Canvas at128(320, 240);
        // The plain version is the general one at (128, 180) with size 64, which is centred on a
        // 320-pixel screen: (320 - 64) / 2 = 128.
        drawSaveSpinnerAt(at128, data.resources(), t, 0.8f, 128, 180, 64);
        EXPECT_EQ(spinner(t, 0.8f).pixels, at128.pixels) << t;
    }
    // One turn and a pulse from 1 to 0.5 each second.
    EXPECT_EQ(spinner(0.3f, 1).pixels, spinner(1.3f, 1).pixels);
    // The time is 1.2 s, one full period after 0.2 s.
    EXPECT_EQ(spinner(0.2f, 1).pixels, spinner(-0.8f + 2.0f, 1).pixels);
    // (160, 212) is the centre of the icon, which the turn does not move, so the probe sees only
    // the pulse. Halfway from 1 to 0.5 it is 0.75, and with opacity 0.5 it is 0.375.
    expectNear(at(spinner(0.5f, 1), 160, 212), scaled(kSaveIcon, 0.75f), 1, "pulse at 0.5 s");
    expectNear(at(spinner(0.5f, 0.5f), 160, 212), scaled(kSaveIcon, 0.375f), 1, "pulse times opacity");
    EXPECT_EQ(at(spinner(0, 1), 129, 181), rgb(kSaveIcon)) << "unturned corner";
    // At 45 degrees the square reaches only 32 pixels from its centre along the diagonal, while
    // this corner is about 44 away.
    EXPECT_EQ(at(spinner(0.125f, 1), 129, 181), kBlack) << "an eighth of a turn clears the corner";

    // This layout has a storyboard under another name only. The spinner then neither turns nor
    // pulses: the corner stays covered and the colour is scaled by the opacity alone.
    FrontData still(testsupport::frontEndFixture().with(
        "sprites/blend/savegameflow/page_saveicon.bxaml",
        testsupport::layoutFile({testsupport::uiElement(1, "Root", 0, 0, 64, 64), {{"Other", {}}}})));
    Canvas canvas(320, 240);
    drawSaveSpinner(canvas, still.resources(), 0.125f, 0.5f);
    expectNear(at(canvas, 129, 181), scaled(kSaveIcon, 0.5f), 1, "no Activity: unturned");
}

TEST(Pages, BlackVeil) {
    FrontData data;
    Canvas base(400, 240);
    drawLoadingTop(base, data.resources());
    EXPECT_EQ(at(base, 399, 239), rgb(kLoading));
    // NaN needs a case of its own, since a check such as strength <= 0 is false for it and would
    // let it through.
    for (float strength : {0.0f, -1.0f, std::nanf("")}) {
        Canvas canvas = base;
        drawBlackVeil(canvas, strength);
        EXPECT_EQ(canvas.pixels, base.pixels) << strength;
    }
    Canvas one = base;
    Canvas two = base;
    drawBlackVeil(one, 1);
    // A strength above 1 counts as 1, which is fully black.
    drawBlackVeil(two, 2);
    EXPECT_EQ(one.pixels, two.pixels);
    EXPECT_EQ(at(one, 200, 100), kBlack);
    Canvas half = base;
    drawBlackVeil(half, 0.5f);
    expectNear(at(half, 200, 100), scaled(kLoading, 0.5f), 1, "half veil");
}

// ---- subtitle and warning boxes ----

TEST(SubtitleBoxes, PanelFollowsTheWrappedLineCount) {
    FrontData data;
    const std::string wide(95, 'a');  // 285 pixels: wider than 280
    // The height is 32 + 24 per line for up to three lines: 56, 80, 104. Four lines get 124
    // instead of 128, and the box starts at y 12. The last case is one string of 120 + 3 + 180 =
    // 303 pixels, too wide for 280, so it wraps and is counted as two lines. Without lines the box
    // is empty.
    const struct {
        std::vector<std::string> lines;
        IntRect box;
    } cases[] = {
        {{}, {0, 0, 0, 0}},
        {{"a"}, {-2, 10, 324, 56}},
        {{"a", "b"}, {-2, 10, 324, 80}},
        {{"a", "b", "c"}, {-2, 10, 324, 104}},
        {{"a", "b", "c", "d"}, {-2, 12, 324, 124}},
        {{wide.substr(0, 40) + " " + wide.substr(0, 60)}, {-2, 10, 324, 80}},
    };
    for (const auto& c : cases) {
        const IntRect box = subtitleBoxRect(data.resources(), c.lines);
        EXPECT_EQ((std::array<int, 4>{box.x, box.y, box.width, box.height}),
                  (std::array<int, 4>{c.box.x, c.box.y, c.box.width, c.box.height}))
            << c.lines.size();
    }
}

TEST(SubtitleBoxes, BoxAndLinesMoveWithTheOrigin) {
    FrontData data;
    Canvas canvas(320, 240);
    // The box for one line is at (-2, 10) and 56 high, so the origin (10, 20) moves it to (8, 30)
    // with its last row at 85. It is wider than what is left of the canvas and is cut at the right
    // edge.
    drawSubtitleBox(canvas, data.resources(), {"ab"}, 10, 20);
    EXPECT_EQ(at(canvas, 8, 30), rgb(kTextBox));
    EXPECT_EQ(at(canvas, 7, 30), kBlack);
    EXPECT_EQ(at(canvas, 8, 29), kBlack);
    EXPECT_EQ(at(canvas, 8, 85), rgb(kTextBox));
    EXPECT_EQ(at(canvas, 8, 86), kBlack);
    EXPECT_EQ(at(canvas, 170, 53), kWhiteText) << "line centred at (170, 53.5)";
    // The 6-pixel text around x 170 ends well before 175, so the panel shows here again.
    EXPECT_EQ(at(canvas, 175, 53), rgb(kTextBox));

    Canvas empty(320, 240);
    drawSubtitleBox(empty, data.resources(), {}, 0, 0);
    // Without lines not even the panel is drawn, so the canvas equals an untouched one.
    EXPECT_EQ(empty.pixels, Canvas(320, 240).pixels);
    drawSubtitleBubble(empty, data.resources(), {});
    EXPECT_EQ(at(empty, 160, 40), rgb(kDialogA)) << "the background shows without lines";
    Canvas bubble(320, 240);
    drawSubtitleBubble(bubble, data.resources(), {"ab"});
    // The same place showed the background a moment ago and is now covered by the panel. The line
    // is centred at y 33.5, so row 40 lies below its glyphs.
    EXPECT_EQ(at(bubble, 160, 40), rgb(kTextBox));
}

TEST(SubtitleBoxes, WarningDialog) {
    FrontData data;
    const Rgb orange{255, 169, 22};
    // 70 words of "aa" (6 pixels and a 3-pixel gap each) wrap at 280 into 31, 31 and 8.
    std::string text;
    // n words take 9 * n - 3 pixels: 31 words are 276 wide and fit into 280, while 32 would need
    // 285.
    for (int i = 0; i < 70; ++i) text += (i ? " " : "") + std::string("aa");
    Canvas canvas(400, 240);
    drawWarningDialog(canvas, data.resources(), text, "ok", "");
    // The two corners of the dialog, which spans 312 by 100 pixels.
    EXPECT_EQ(at(canvas, 44, 122), rgb(kTextBox));
    EXPECT_EQ(at(canvas, 355, 221), rgb(kTextBox));
    EXPECT_EQ(at(canvas, 200, 141), orange);
    EXPECT_EQ(at(canvas, 200, 158), orange);
    EXPECT_EQ(at(canvas, 200, 176), orange);
    // Between the second and the third line, so this shows that the lines are separate and not one
    // block.
    EXPECT_EQ(at(canvas, 200, 167), rgb(kTextBox));
    EXPECT_EQ(at(canvas, 60, 200), rgb(kTextBox)) << "no B icon without a B label";
    EXPECT_EQ(at(canvas, 330, 200), rgb(kIconA));
    // "ok" covers 310 to 315, so this probe is inside it.
    EXPECT_EQ(at(canvas, 313, 203), orange) << "the A label ends at 316";
    // Drawn again on the same canvas, now with an empty text and a B label, which brings the B
    // icon with it.
    drawWarningDialog(canvas, data.resources(), "", "ok", "no");
    EXPECT_EQ(at(canvas, 60, 200), rgb(kIconB));
    EXPECT_EQ(at(canvas, 87, 203), orange) << "the B label starts at 86";
}

// ---- alert page and shortcuts ----

TEST(AlertPages, OptionsIconsAndHiddenElements) {
    FrontData data;
    // The icon follows the option's code: 0 shows A, while 1 and 2 show B. The place follows the
    // order, so a lone "no" puts the B icon into the first box. A third option is not drawn.
    const struct {
        std::vector<PageButton> options;
        Rgb icon1;
        Rgb icon2;
    } cases[] = {
        {{}, kBlack, kBlack},
        {{{"yes", 0}}, rgb(kIconA), kBlack},
        {{{"no", 1}}, rgb(kIconB), kBlack},
        {{{"yes", 0}, {"no", 2}, {"third", 0}}, rgb(kIconA), rgb(kIconB)},
    };
    for (const auto& c : cases) {
        AlertPage page;
        page.options = c.options;
        page.time = 1;
        Canvas canvas(320, 240);
        drawAlertPage(canvas, data.resources(), page);
        // The probes are the centres of the two 32-pixel icon boxes at (116, 188) and (172, 188).
        EXPECT_EQ(at(canvas, 132, 204), c.icon1) << c.options.size();
        EXPECT_EQ(at(canvas, 188, 204), c.icon2) << c.options.size();
        // The fixture has elements in both top corners that the page must keep hidden. The test
        // rules out only their colour and leaves open what shows there instead.
        EXPECT_NE(at(canvas, 5, 5), rgb(kAlwaysHidden));
        EXPECT_NE(at(canvas, 305, 5), rgb(kAlwaysHidden));
    }
}

TEST(AlertPages, HeaderAndBodyPlaces) {
    FrontData data;
    // With a header the body lies in "Text_Info" (from y 48, 100 high), without one in
    // "Text_Info_NoHeader" (from y 32, 120 high). Two lines are 27 pixels apart, three 23.
    struct Case {
        std::string header;
        std::string text;
        std::vector<int> rows;   // the middle row of each body line at x 160
        std::vector<int> blank;  // rows at x 160 without text
    };
    // Two lines sit at 87 and 87 + 27 = 114, three at 76, 99 and 122. Row 87 holds text in the
    // first case and must be blank in the second, so the two spacings cannot be mixed up.
    const Case cases[] = {
        {"", "a\nb", {87, 114}, {100, 27}},
        {"", "a\nb\nc", {76, 99, 122}, {87, 110}},
        {"hh", "a", {107}, {92, 100}},
    };
    for (const Case& c : cases) {
        AlertPage page;
        page.header = c.header;
        page.text = c.text;
        page.time = 1;
        Canvas canvas(320, 240);
        drawAlertPage(canvas, data.resources(), page);
        for (int y : c.rows) EXPECT_EQ(at(canvas, 160, y), kWhiteText) << c.text << " row " << y;
        for (int y : c.blank) EXPECT_EQ(at(canvas, 160, y), kBlack) << c.text << " row " << y;
        // Row 27 crosses the header. An empty header must leave it black.
        EXPECT_EQ(at(canvas, 160, 27), c.header.empty() ? kBlack : kWhiteText) << "header";
    }
}

// The runs of non-background pixels along a row between two columns.
std::vector<std::pair<int, int>> runs(const Canvas& canvas, int y, int from, int to, Rgb background) {
    std::vector<std::pair<int, int>> out;
    for (int x = from; x < to; ++x) {
        if (at(canvas, x, y) == background) continue;
        // A run is kept as its first column and the one after its last, so a run whose end equals
        // x is continued by this pixel. A glyph over columns 5 to 7 gives {5, 8}.
        if (!out.empty() && out.back().second == x) {
            ++out.back().second;
        } else {
            out.push_back({x, x + 1});
        }
    }
    return out;
}

TEST(Shortcuts, SelectAndExtraButtons) {
    FrontData data;
    Canvas plain(320, 240);
    drawSelectShortcut(plain, data.resources(), "xx", "");
    EXPECT_EQ(at(plain, 150, 210), kBlack) << "no extra button without its label";
    EXPECT_EQ(at(plain, 20, 210), kBlack) << "no back button";
    // The empty extra label affects only that button, and the select button is drawn as usual.
    EXPECT_EQ(at(plain, 230, 210), rgb(kShortcutButton));
    EXPECT_NE(at(plain, 2, 2), rgb(kAlwaysHidden));
    // The select caption uses the scene's spacing 1: two separate glyphs.
    EXPECT_EQ(runs(plain, 220, 224, 320, rgb(kShortcutButton)).size(), 2u);
    EXPECT_EQ(at(plain, 315, 220), kWhiteText);

    Canvas extra(320, 240);
    drawSelectShortcut(extra, data.resources(), "xx", "yy");
    EXPECT_EQ(at(extra, 150, 210), rgb(kExtraButton));
    // The range starts at the extra button's left edge, x 110, and ends before the select button
    // at 220, so only this caption is counted.
    const auto caption = runs(extra, 220, 110, 210, rgb(kExtraButton));
    ASSERT_EQ(caption.size(), 1u) << "spacing 0: the glyphs touch";
    // Two touching glyphs are 6 wide and start 4 pixels into the button.
    EXPECT_EQ(caption[0], (std::pair<int, int>{114, 120}));
    EXPECT_EQ(at(extra, 115, 220), (Rgb{255, 200, 100}));
}

TEST(Shortcuts, BackSelectScene) {
    // The back button is given a storyboard and a time although it is not visible, to show that
    // neither reaches the scene.
    ShortcutView back{"back", "TransitionOn", 0.1f, false};
    ShortcutView select{"go", "TransitionOff", 0.2f, true};
    const LayoutScene scene = backSelectShortcutsScene(back, select);
    // Four of these buttons are not used by this pair of shortcuts. BackButton_3DS is in the set
    // only because back is not visible.
    EXPECT_EQ(scene.hidden, (std::set<std::string>{"BackButton_DS", "SelectButton_DS", "ExtraButton_DS",
                                                   "ExtraButton_3DS", "BackButton_3DS"}));
    EXPECT_EQ(scene.childStoryboards.count("BackButton_3DS"), 0u);
    EXPECT_EQ(scene.childStoryboards.at("SelectButton_3DS"), "TransitionOff");
    EXPECT_EQ(scene.childTimes.at("SelectButton_3DS"), 0.2f);
    EXPECT_EQ(scene.texts.at("SelectButton_3DS/Text_Title").text, "go");
    EXPECT_EQ(scene.texts.at("SelectButton_3DS/Text_Title").align, Align::Right);
    EXPECT_EQ(scene.letterSpacing, 1);

    FrontData data;
    // The same view is now drawn. At 0.1 s, half of the slide is done, so the button is still 20
    // pixels right of its rest place and begins at x 20.
    back.visible = true;
    Canvas canvas(320, 240);
    drawBackSelectShortcuts(canvas, data.resources(), back, select);
    // The back button's "TransitionOn" slides its picture from 40 pixels right in 0.2 s.
    EXPECT_EQ(at(canvas, 19, 210), kBlack);
    EXPECT_EQ(at(canvas, 21, 210), rgb(kShortcutButton));
    EXPECT_EQ(at(canvas, 230, 210), rgb(kShortcutButton));
    EXPECT_EQ(at(canvas, 150, 210), kBlack);
}

// ---- slot and loading pages ----

const std::vector<SlotRow> kRows = {{1, "free", false, "", "", ""}, {2, "free", true, "12:34", "1.0%", "loc"}};

Canvas slotPage(Resources& resources, const std::vector<SlotRow>& rows, unsigned selected, float transition,
                float highlight, float chosen) {
    Canvas canvas(320, 240);
    // The labels are fixed, so differences between canvases come from the rows and the times.
    // selected counts from 0, while the number stored in a row starts at 1. A negative chosen time
    // means that no slot has been chosen.
    drawSlotPage(canvas, resources, "info", "ok", "more", rows, selected, transition, highlight, chosen);
    return canvas;
}

TEST(SlotPage, RowsShowTheirData) {
    FrontData data;
    // At transition time 1 the slide-in, which takes 0.5 s, is over and the items are at rest.
    const Canvas canvas = slotPage(data.resources(), kRows, 1, 1, 0.267f, -1);
    // Item 1 at (24, 48), item 2 at (24, 124): the label or the time at (64, 60 + 76 k), the
    // percent right-aligned 37 pixels in from x 288, the location at (64, 84 + 76 k).
    EXPECT_EQ(at(canvas, 65, 67), kWhiteText) << "row 1 label";
    // Row 1 is not selected, so its button is half transparent over the panel. Seeing that blend
    // here means that no text was drawn.
    EXPECT_EQ(at(canvas, 244, 67), blended(kSlotButton, kSlotPanel, 0.5f)) << "row 1 has no percent";
    EXPECT_EQ(at(canvas, 65, 91), blended(kSlotButton, kSlotPanel, 0.5f)) << "row 1 has no location";
    EXPECT_EQ(at(canvas, 65, 143), kWhiteText) << "row 2 time";
    EXPECT_EQ(at(canvas, 244, 143), kWhiteText) << "row 2 percent";
    EXPECT_EQ(at(canvas, 250, 143), rgb(kSlotButton));
    EXPECT_EQ(at(canvas, 65, 167), kWhiteText) << "row 2 location";
    EXPECT_EQ(at(canvas, 37, 67), kWhiteText) << "row 1 number";
    EXPECT_EQ(at(canvas, 150, 210), rgb(kExtraButton)) << "the selected row holds a game";
    EXPECT_EQ(at(canvas, 9, 13), kWhiteText) << "info";
    EXPECT_EQ(at(canvas, 310, 202), rgb(kSlotBackground));
    EXPECT_NE(at(canvas, 8, 208), rgb(kAlwaysHidden));

    // With the selection on the empty row the full colour moves to item 1, item 2 turns half
    // transparent, and the extra button goes.
    const Canvas first = slotPage(data.resources(), kRows, 0, 1, 0.267f, -1);
    EXPECT_EQ(at(first, 150, 210), rgb(kSlotBackground)) << "the selected row is empty: no extra button";
    EXPECT_EQ(at(first, 40, 100), rgb(kSlotButton)) << "only the selected row is highlighted";
    EXPECT_EQ(at(first, 40, 176), blended(kSlotButton, kSlotPanel, 0.5f));
    // An index past the last row is accepted and treated like a row without a game.
    EXPECT_EQ(at(slotPage(data.resources(), kRows, 2, 1, 0.267f, -1), 150, 210), rgb(kSlotBackground)) << "no such row";

    const Canvas single = slotPage(data.resources(), {kRows[1], kRows[1], kRows[1]}, 0, 1, 0.267f, -1);
    EXPECT_EQ(at(single, 40, 176), blended(kSlotButton, kSlotPanel, 0.5f)) << "a third row changes nothing";
    // With a single row the page does not touch item 2 at all, so it is neither dimmed nor given a
    // time.
    const Canvas one = slotPage(data.resources(), {kRows[0]}, 0, 1, 0.267f, -1);
    EXPECT_EQ(at(one, 40, 176), rgb(kSlotButton)) << "item 2 keeps its layout's look";
    EXPECT_EQ(at(one, 65, 143), rgb(kSlotButton));
}

TEST(SlotPage, ChoosingASlotPlaysItsStoryboardAndHidesTheList) {
    FrontData data;
    // "Select_Slot2" fades item 1 out over 0.3 s.
    const Canvas chosen = slotPage(data.resources(), kRows, 1, 1, 0.267f, 0.1f);
    const Rgb item = at(chosen, 40, 100);
    EXPECT_NE(item, rgb(kSlotButton));
    EXPECT_NE(item, rgb(kSlotPanel));
    EXPECT_EQ(at(chosen, 230, 210), rgb(kShortcutButton)) << "the shortcut stays until 0.3 s";
    // From 0.3 s on, the items, the panel and the shortcut are all gone, and only the background
    // and the info line are left.
    const Canvas gone = slotPage(data.resources(), kRows, 1, 1, 0.267f, 0.3f);
    EXPECT_EQ(at(gone, 40, 100), rgb(kSlotBackground));
    EXPECT_EQ(at(gone, 40, 176), rgb(kSlotBackground));
    EXPECT_EQ(at(gone, 20, 45), rgb(kSlotBackground)) << "the panel goes too";
    EXPECT_EQ(at(gone, 230, 210), rgb(kSlotBackground));
    EXPECT_EQ(at(gone, 9, 13), kWhiteText) << "the info line stays";
    // Transition time 0 holds item 1 300 pixels to the left, so the panel is visible at this
    // pixel. Had NaN counted as chosen and finished, the background would be here.
    const Canvas nan = slotPage(data.resources(), kRows, 1, 0, 0.267f, std::nanf(""));
    EXPECT_EQ(at(nan, 40, 100), rgb(kSlotPanel)) << "NaN counts as not chosen: item 1 still off screen at time 0";
}

TEST(LoadingPage, WordsWrapAndCentre) {
    FrontData data;
    auto page = [&](const std::string& text) {
        Canvas canvas(320, 240);
        drawLoadingBottom(canvas, data.resources(), text);
        return canvas;
    };
    // Glyphs are 3 wide and touch; a space is a 3-pixel gap. "ab <EAST> cd ef" is 43 wide and
    // starts at 139: ab 139..144, the icon 148..163, cd 167..172, ef 176..181.
    const Canvas icon = page("ab <EAST> cd ef");
    EXPECT_EQ(at(icon, 139, 160), kWhiteText);
    EXPECT_EQ(at(icon, 138, 160), rgb(kTextBox));
    EXPECT_EQ(at(icon, 146, 160), rgb(kTextBox));
    // The tag in the text is replaced by a 16-pixel picture. The two probes are its opposite
    // corners, (148, 158) and (163, 173).
    EXPECT_EQ(at(icon, 148, 158), rgb(kIconA));
    EXPECT_EQ(at(icon, 163, 173), rgb(kIconA));
    EXPECT_EQ(at(icon, 165, 160), rgb(kTextBox));
    EXPECT_EQ(at(icon, 167, 160), kWhiteText);
    EXPECT_EQ(at(icon, 181, 160), kWhiteText);
    EXPECT_EQ(at(icon, 182, 160), rgb(kTextBox));
    EXPECT_EQ(at(icon, 160, 20), rgb(kBadge));
    EXPECT_EQ(at(icon, 5, 80), rgb(kTextBox));

    // 31 words of "ab": 30 fit in 267 pixels, the last opens a second line.
    std::string text = "ab";
    // 30 words take 30 * 9 - 3 = 267 pixels and start at 27 when centred. With the 31st word the
    // line would be 276 wide.
    for (int i = 1; i < 31; ++i) text += " ab";
    const Canvas two = page(text);
    EXPECT_EQ(at(two, 27, 149), kWhiteText);
    EXPECT_EQ(at(two, 26, 149), rgb(kTextBox));
    // The word left over is centred by itself: 6 pixels from 157. Two lines sit 11 pixels above
    // and below the place of a single one, so row 160 between them is blank.
    EXPECT_EQ(at(two, 157, 171), kWhiteText);
    EXPECT_EQ(at(two, 156, 171), rgb(kTextBox));
    EXPECT_EQ(at(two, 157, 160), rgb(kTextBox));

    // Two spaces make an empty word and one more gap: 18 pixels from 151.
    const Canvas spaced = page("ab  cd");
    EXPECT_EQ(at(spaced, 151, 160), kWhiteText);
    EXPECT_EQ(at(spaced, 160, 160), rgb(kTextBox));
    EXPECT_EQ(at(spaced, 163, 160), kWhiteText);
    EXPECT_EQ(at(spaced, 169, 160), rgb(kTextBox));
}

}  // namespace
}  // namespace vorel::frontend
