/*
 * Checks what the settings menu paints by laying out a screen, recording the draw commands and
 * searching them by kind, colour, text or rectangle. Most tests go through paint(), which measures
 * and paints with the same chrome, and compare the result with pixel values worked out by hand.
 * That works because exactChrome() swaps the real font for simple metrics; the real font is used
 * where its own wiring is tested. Dialog geometry is computed directly through dialogOf(), with
 * the same simple metrics, so it can be compared with the painted dialog. Commands are kept in
 * paint order, so an index or a first and last position also says what lies on top.
 */
#include "qol/menu_painting.hpp"

#include "render/ui_font.hpp"
#include "tests/support/menu_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace vorel::testsupport {
namespace {

using namespace qol::ui;
using qol::Rect;
using render::UiClip;
using render::UiColour;
using render::UiCommand;
using render::UiDrawList;
using render::UiRect;

// These must equal the numbers the draw list stores in UiCommand::kind. If the two numberings
// drift apart, the searches below match the wrong commands or none.
constexpr int kFill = 0, kBorder = 1, kLine = 2, kDim = 3, kText = 4;

// With these metrics a byte is half the text size wide and a line is as high as the text size. At
// size 27, "Back" is 4 x 13.5 = 54 wide and 27 high, so the expected positions can be worked out
// by hand.
MenuChrome exactChrome() {
    MenuChrome c;
    c.measure = halfSizePerByte;
    c.lineHeight = lineAsHighAsSize;
    return c;
}

// Turns 0 to 255 channels into 0 to 1 with full opacity, so 22 becomes 22 / 255. sameColour()
// compares without a tolerance, so the painter has to arrive at exactly the same floats.
UiColour colourOf(Color c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f}; }

bool sameColour(const UiColour& a, const UiColour& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}
// Exact comparison works because whole pixel values of this size have exact float forms. A
// rectangle painted at a fraction of a pixel does not match.
bool sameRect(const UiRect& a, const Rect& b) {
    return a.x == static_cast<float>(b.x) && a.y == static_cast<float>(b.y) && a.width == static_cast<float>(b.w) &&
           a.height == static_cast<float>(b.h);
}

// Keeps the command list together with the layout it was painted from. The pointers that where(),
// texts() and fills() return point into this list, so they are valid only while this object lives
// and its list is not replaced.
struct Painted {
    UiDrawList list;
    UiLayout layout;

    const std::vector<UiCommand>& commands() const { return list.commands(); }
    // Keeps paint order, so index 0 of a result is the match painted first and lies under the
    // later ones.
    std::vector<const UiCommand*> where(const std::function<bool(const UiCommand&)>& test) const {
        std::vector<const UiCommand*> found;
        for (const UiCommand& c : list.commands())
            if (test(c)) found.push_back(&c);
        return found;
    }
    std::vector<const UiCommand*> texts(const std::string& text) const {
        return where([&](const UiCommand& c) { return c.kind == kText && c.text == text; });
    }
    std::vector<const UiCommand*> fills(Color colour) const {
        return where([&](const UiCommand& c) { return c.kind == kFill && sameColour(c.colour, colourOf(colour)); });
    }
    // Index of the first command that passes, or -1.
    int first(const std::function<bool(const UiCommand&)>& test) const {
        // The index doubles as a paint position: StepsRunInOrder compares these numbers and also
        // uses them to look up commands.
        for (std::size_t i = 0; i < list.commands().size(); ++i)
            if (test(list.commands()[i])) return static_cast<int>(i);
        return -1;
    }
};

// The layout takes its text measure from the same chrome that paints. With two different measures,
// boxes would be sized for one text width and the text centred for another.
Painted paint(const Screen& screen, const MenuChrome& chrome = exactChrome()) {
    Painted p;
    p.layout = computeLayout(screen, measureOf(chrome), Proportions{});
    paintMenu(p.list, screen, p.layout, chrome);
    return p;
}

// Expected colours come from a default palette, since no test here sets another one.
const Palette pal;

// The text search needs an exact match, so a hint whose double spaces were collapsed to one would
// not be found. The device value 3 stands for one without a hint and must give an empty text.
TEST(MenuPainting, DefaultHintsKeepTheirTwoSpaces) {
    const struct {
        InputDevice device;
        const char* hint;
    } cases[] = {
        {InputDevice::Keyboard, "Up/Down move  Left/Right change  Enter select  Esc back"},
        {InputDevice::Mouse, "Click select  Wheel scroll  Right-click back"},
        {InputDevice::Pad, "D-pad move  A select  B back  LB/RB tabs"},
        {static_cast<InputDevice>(3), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultHintText(c.device), c.hint);
        MenuChrome chrome = exactChrome();
        chrome.device = c.device;
        const Painted p = paint(menuScreen(1920, 1080, menuRows(2)), chrome);
        // An empty hint leaves no text to search for, so that case ends with the check of
        // defaultHintText().
        if (*c.hint) {
            // The Back button starts at 30 and is 54 + 32 = 86 wide, and a gap of 30 follows it:
            // 30 + 86 + 30 = 146 is where the hint begins.
            const auto hint = p.texts(c.hint);
            ASSERT_EQ(hint.size(), 1u) << c.hint;
            // Left-aligned in the hint box, centred on its line.
            EXPECT_FLOAT_EQ(hint[0]->rect.x, 146.0f);
            EXPECT_FLOAT_EQ(hint[0]->rect.y, 1021.0f + 16.0f);
            EXPECT_TRUE(sameColour(hint[0]->colour, colourOf(pal.text)));
        }
    }
    // A hint given by the caller replaces the device's default; the two are not shown together.
    MenuChrome chrome = exactChrome();
    chrome.hint = "Press F1";
    const Painted p = paint(menuScreen(1920, 1080), chrome);
    EXPECT_EQ(p.texts("Press F1").size(), 1u);
    EXPECT_TRUE(p.texts(defaultHintText(InputDevice::Keyboard)).empty());
}

// The radius is 0.12 of the row height: 0.12 x 59 = 7.08 and 0.12 x 13 = 1.56. The inset is 6 for
// rows of 59 and 2 for rows of 13. It comes off the top and bottom only, so the Back button keeps
// its full width of 86 while its height drops to 47.
TEST(MenuPainting, CornerRadiusAndInsetFollowTheRowHeight) {
    const struct {
        int w, h;
        float radius;
        Rect backFill;
    } cases[] = {
        {1920, 1080, 7.08f, {30, 1021 + 6, 86, 59 - 12}},
        {400, 240, 1.56f, {7, 227 + 2, 20, 13 - 4}},
    };
    for (const auto& c : cases) {
        const Painted p = paint(menuScreen(c.w, c.h, {menuRow(RowKind::Choice)}));
        const auto back = p.where([&](const UiCommand& k) { return k.kind == kFill && sameRect(k.rect, c.backFill); });
        ASSERT_EQ(back.size(), 1u) << c.w;
        EXPECT_FLOAT_EQ(back[0]->radius, c.radius);
        EXPECT_TRUE(sameColour(back[0]->colour, colourOf(pal.control)));
        // The choice row's control box shrinks by the same inset.
        const Rect control = p.layout.rows[0].control;
        // Must agree with the insets written into backFill above: 6 for the large window, 2 for
        // the small one.
        const int inset = c.w == 1920 ? 6 : 2;
        EXPECT_EQ(p.where([&](const UiCommand& k) {
                       return k.kind == kFill && sameRect(k.rect, {control.x, control.y + inset, control.w, control.h - 2 * inset}) &&
                              k.radius == c.radius;
                   }).size(),
                  1u);
    }
}

TEST(MenuPainting, BackdropPanelsAndPaletteColours) {
    Painted p = paint(menuScreen(1920, 1080, menuRows(3)));
    // The dim has to be the very first command, because anything painted before it would be
    // darkened too.
    const UiCommand& dim = p.commands().front();
    EXPECT_EQ(dim.kind, kDim);
    EXPECT_TRUE(sameColour(dim.colour, {0, 0, 0, 0.72f}));
    const auto panels = p.fills(pal.panel);
    // Paint order is top bar, bottom bar, body. The body is the rows area widened by the padding
    // of 30 on both sides: it starts at 258 - 30 = 228 and is 1404 + 60 = 1464 wide. It fills the
    // height between the bars, 1021 - 59 = 962.
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_TRUE(sameRect(panels[0]->rect, {0, 0, 1920, 59}));
    EXPECT_TRUE(sameRect(panels[1]->rect, {0, 1021, 1920, 59}));
    EXPECT_TRUE(sameRect(panels[2]->rect, {228, 59, 1464, 962}));
    // The channels are spelled out as numbers here because fills() already found the panels
    // through colourOf(), so checking with that helper again would prove nothing about it.
    EXPECT_FLOAT_EQ(panels[0]->colour.red, 22 / 255.0f);
    EXPECT_FLOAT_EQ(panels[0]->colour.green, 24 / 255.0f);
    EXPECT_FLOAT_EQ(panels[0]->colour.blue, 29 / 255.0f);
    EXPECT_FLOAT_EQ(panels[0]->colour.alpha, 1.0f);
    for (const UiCommand* c : panels) EXPECT_EQ(c->radius, 0.0f);

    // A scrollbar right of the panel widens the body to its edge plus the padding.
    p = paint(menuScreen(1920, 1080, menuRows(20)));
    // The width comes to 1692 + 7 + 30 - 228 = 1501, against 1464 without a scrollbar.
    EXPECT_TRUE(sameRect(p.fills(pal.panel)[2]->rect, {228, 59, 1692 + 7 + 30 - 228, 962}));
    const auto track = p.fills(pal.control);
    // The track is looked up by its rectangle because the rows' control boxes are filled with the
    // same colour.
    const auto bar = p.where([&](const UiCommand& c) { return c.kind == kFill && sameRect(c.rect, p.layout.scrollTrack); });
    ASSERT_EQ(bar.size(), 1u);
    // Half the bar's width of 7, which makes its ends fully round.
    EXPECT_FLOAT_EQ(bar[0]->radius, 3.5f);
    const auto thumb = p.where([&](const UiCommand& c) { return c.kind == kFill && sameRect(c.rect, p.layout.scrollThumb); });
    ASSERT_EQ(thumb.size(), 1u);
    EXPECT_TRUE(sameColour(thumb[0]->colour, colourOf(pal.sliderTrack)));
}

// Turns on the tabs, column titles, a scrollbar, help, an open list and a dialog at once, so that
// one paint contains the steps to compare. The numbers beside the entries are the painter's steps,
// and some steps have more than one entry.
TEST(MenuPainting, StepsRunInOrder) {
    Screen s = menuScreen(1920, 1080, menuRows(20, RowKind::Dropdown));
    s.tabs = {"Game", "Display"};
    s.tabsFocused = false;
    s.columnTitles = {"Setting", "Value"};
    s.dropdownRow = 6;
    s.dropdownCount = 4;
    MenuChrome chrome = exactChrome();
    chrome.help = "Help line";
    chrome.options = {"o0", "o1", "o2", "o3"};
    chrome.dialog = MenuDialog{"Title", "Body", {"Yes", "No"}, 1, ""};
    const Painted p = paint(s, chrome);
    // Both helpers return the first match, so each looked-up text or rectangle should first appear
    // in the step it stands for.
    const auto text = [&](const char* t) { return p.first([&](const UiCommand& c) { return c.kind == kText && c.text == t; }); };
    const auto fillOf = [&](const Rect& r) { return p.first([&](const UiCommand& c) { return c.kind == kFill && sameRect(c.rect, r); }); };
    const int steps[] = {
        p.first([](const UiCommand& c) { return c.kind == kDim && c.colour.alpha == 0.72f; }),  // 2
        fillOf(p.layout.tabBar),                                                               // 3
        text("Game"),                                                                          // 4
        fillOf(p.layout.tabs[0].underline),                                                    // 4
        text("Setting"),                                                                       // 5
        text("Row 0"),                                                                         // 7
        fillOf(p.layout.scrollTrack),                                                          // 9
        text("Help line"),                                                                     // 10
        text("Back"),                                                                          // 11
        text("Up/Down move  Left/Right change  Enter select  Esc back"),                       // 12
        fillOf(p.layout.dropdownBox),                                                          // 13
        text("o3"),                                                                            // 13
        p.first([](const UiCommand& c) { return c.kind == kDim && c.colour.alpha == 0.5f; }),   // 14
        text("Title"),                                                                         // 14
        text("No"),                                                                            // 14
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // Checked apart from the order, because a missing first command gives -1 and the second
        // one would still count as coming after it.
        EXPECT_GE(steps[i], 0) << i;
        if (i > 0) {
            EXPECT_GT(steps[i], steps[i - 1]) << i;
        }
    }
    // Rows are clipped to the rows area; nothing before or after them is.
    const UiClip area{258, 148, 1404, 784};
    const int rowLabel = text("Row 0");
    EXPECT_TRUE(p.commands()[rowLabel].clipped);
    const auto rowFills = p.where([&](const UiCommand& c) { return c.kind == kFill && c.clipped && c.clip == area; });
    EXPECT_FALSE(rowFills.empty());
    EXPECT_FALSE(p.commands()[fillOf(p.layout.scrollTrack)].clipped);
    EXPECT_FALSE(p.commands()[fillOf(p.layout.dropdownBox)].clipped);
    // Clips must be closed as often as they are opened. One left open would go on cutting whatever
    // is added to the list afterwards.
    EXPECT_TRUE(p.list.clips().empty());
}

TEST(MenuPainting, EveryTextIsClippedToItsBox) {
    // The label is 200 x 13.5 = 2700 pixels wide, far more than its box of 726, so it has to be
    // cut. It still starts at the box's left edge, as a short label does.
    Screen s = menuScreen(1920, 1080, {menuRow(RowKind::Choice, std::string(200, 'L'))});
    s.tabs = {"Game"};
    const Painted p = paint(s);
    for (const UiCommand& c : p.commands()) {
        if (c.kind == kText) {
            EXPECT_TRUE(c.clipped) << c.text;
        }
    }
    const auto label = p.texts(std::string(200, 'L'));
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0]->clip, (UiClip{274, 89, 726, 59}));
    EXPECT_FLOAT_EQ(label[0]->rect.x, 274.0f);
    const auto tab = p.texts("Game");
    ASSERT_EQ(tab.size(), 1u);
    // The single tab is 54 + 32 = 86 wide and centred in the window: (1920 - 86) / 2 = 917.
    EXPECT_EQ(tab[0]->clip, (UiClip{917, 0, 86, 59}));
    // Centred: (86 - 54) / 2 past the box's left edge; the line centred in the 59 rows.
    EXPECT_FLOAT_EQ(tab[0]->rect.x, 917.0f + 16.0f);
    EXPECT_FLOAT_EQ(tab[0]->rect.y, 16.0f);
    EXPECT_FLOAT_EQ(tab[0]->textSize, 27.0f);
}

TEST(MenuPainting, ATextLeavingTheRowsAreaIsDropped) {
    // Row 0's text line is 16..43 below its top; the rows area starts at y 89.
    const struct {
        int scroll;
        bool drawn;
    } cases[] = {{0, true}, {42, true}, {43, false}, {58, false}};
    // At scroll 42 the line covers 63 to 90 with the end excluded, so its last pixel row is 89,
    // the first of the area. At 43 it ends one row higher and is dropped whole. At 58 the row
    // itself still shows one pixel, which is why its box is expected in all four cases.
    for (const auto& c : cases) {
        Screen s = menuScreen(1920, 1080, menuRows(20));
        s.scroll = c.scroll;
        const Painted p = paint(s);
        // Without a visible row the missing text would prove nothing, so this has to hold before
        // the text is counted.
        ASSERT_TRUE(p.layout.rows[0].visible);
        EXPECT_EQ(p.texts("Row 0").size(), c.drawn ? 1u : 0u) << c.scroll;
        // The row's control box is still drawn, cut by the rows area.
        const int y = 89 - c.scroll + 6;
        // The box is the 59 high control less 6 at the top and bottom, which gives 47. Its
        // rectangle keeps its full size when scrolled; the clip does the cutting.
        const auto box = p.where([&](const UiCommand& k) { return k.kind == kFill && sameRect(k.rect, {1014, y, 632, 47}); });
        ASSERT_EQ(box.size(), 1u);
        EXPECT_EQ(box[0]->clip, (UiClip{258, 89, 1404, 843}));
    }
    // The 15th row, cut at the bottom: its text line 931..958 still touches the area's last row.
    Screen s = menuScreen(1920, 1080, menuRows(20));
    s.scroll = 0;
    EXPECT_EQ(paint(s).texts("Row 14").size(), 1u);
    // Row 15 starts at 89 + 15 x 59 = 974, below the area's end at 932, so nothing of it can show.
    EXPECT_EQ(paint(s).texts("Row 15").size(), 0u);
}

TEST(MenuPainting, Sliders) {
    Screen s = menuScreen(1920, 1080, {sliderRow(0.0, 10, true), sliderRow(0.5, 10, false)});
    const Painted p = paint(s);
    const auto fills = p.fills(pal.sliderFill);
    // Only the enabled slider fills, up to its knob's centre (half a knob at fraction 0).
    ASSERT_EQ(fills.size(), 1u);
    // The track is 7 high and centred in the row: 89 + (59 - 7) / 2 = 115. The knob is 30 wide, so
    // at fraction 0 its centre lies 15 from the left end, and that is the width of the fill.
    EXPECT_TRUE(sameRect(fills[0]->rect, {1014, 115, 15, 7}));
    EXPECT_FLOAT_EQ(fills[0]->radius, 3.5f);
    const auto knobs = p.where([&](const UiCommand& c) {
        return c.kind == kFill && (sameRect(c.rect, p.layout.rows[0].knob) || sameRect(c.rect, p.layout.rows[1].knob));
    });
    // Both knobs are painted, in row order, so index 0 is the enabled slider and index 1 the
    // disabled one, which differs by its greyed colour.
    ASSERT_EQ(knobs.size(), 2u);
    EXPECT_TRUE(sameColour(knobs[0]->colour, colourOf(pal.text)));
    EXPECT_TRUE(sameColour(knobs[1]->colour, colourOf(pal.disabledText)));
    EXPECT_FLOAT_EQ(knobs[0]->radius, 15.0f);
    // The readout: shrunk box, value centred in the unshrunk readout.
    const Rect readout = p.layout.rows[0].readout;
    EXPECT_EQ(p.where([&](const UiCommand& c) {
                   return c.kind == kFill && sameRect(c.rect, {readout.x, readout.y + 6, readout.w, readout.h - 12});
               }).size(),
              1u);
    const auto values = p.texts("50");
    ASSERT_EQ(values.size(), 2u);
    // "50" is 2 x 13.5 = 27 wide in a readout of 73, so it starts 23 pixels in.
    EXPECT_FLOAT_EQ(values[0]->rect.x, static_cast<float>(readout.x) + (73.0f - 27.0f) / 2.0f);
    EXPECT_TRUE(sameColour(values[1]->colour, colourOf(pal.disabledText)));
}

TEST(MenuPainting, ArrowsAndTheFocusedRow) {
    Screen s = menuScreen(1920, 1080, {menuRow(RowKind::Choice, "Pick"), menuRow(RowKind::Dropdown, "List")});
    s.focusedRow = 0;
    const Painted p = paint(s);
    const auto lines = p.where([](const UiCommand& c) { return c.kind == kLine; });
    // Each arrow is two strokes that meet at its tip. The choice row has a left and a right arrow
    // and the dropdown row one pointing down, which makes 3 x 2 = 6 lines.
    ASSERT_EQ(lines.size(), 6u);
    // About 8.26 pixels. The arrow centres lie 20 inside the control, which spans 1014 to 1646, so
    // at 1034 and 1626. Vertically they sit mid-row, at 89 + 29.5 = 118.5 and 148 + 29.5 = 177.5.
    const float a = 0.14f * 59;
    const struct {
        float x0, y0, x1, y1;
    } expected[] = {
        {1034 + a / 2, 118.5f - a, 1034 - a / 2, 118.5f},      // "<"
        {1034 - a / 2, 118.5f, 1034 + a / 2, 118.5f + a},
        {1626 - a / 2, 118.5f - a, 1626 + a / 2, 118.5f},      // ">"
        {1626 + a / 2, 118.5f, 1626 - a / 2, 118.5f + a},
        {1626 - a, 177.5f - a / 2, 1626, 177.5f + a / 2},      // "v"
        {1626, 177.5f + a / 2, 1626 + a, 177.5f - a / 2},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        // A small tolerance is needed because the end points are sums of rounded fractions, unlike
        // the whole pixel rectangles elsewhere.
        EXPECT_NEAR(lines[i]->rect.x, expected[i].x0, 1e-3) << i;
        EXPECT_NEAR(lines[i]->rect.y, expected[i].y0, 1e-3) << i;
        EXPECT_NEAR(lines[i]->endX, expected[i].x1, 1e-3) << i;
        EXPECT_NEAR(lines[i]->endY, expected[i].y1, 1e-3) << i;
        EXPECT_EQ(lines[i]->thickness, 3.0f);
        EXPECT_TRUE(sameColour(lines[i]->colour, colourOf(pal.text)));
    }
    const auto bar = p.fills(pal.focusBar);
    ASSERT_EQ(bar.size(), 1u);
    // The focus bar and its outline cover the full row with square corners; the inset used for
    // control boxes does not apply to them.
    EXPECT_TRUE(sameRect(bar[0]->rect, {258, 89, 1404, 59}));
    const auto outline = p.where([](const UiCommand& c) { return c.kind == kBorder; });
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_TRUE(sameRect(outline[0]->rect, {258, 89, 1404, 59}));
    EXPECT_EQ(outline[0]->thickness, 3.0f);
    EXPECT_EQ(outline[0]->radius, 0.0f);
    EXPECT_TRUE(sameColour(p.texts("Pick")[0]->colour, colourOf(pal.focusText)));
    EXPECT_TRUE(sameColour(p.texts("List")[0]->colour, colourOf(pal.text)));
    // The dropdown's value sits left in the control, past the text padding.
    const auto value = p.where([](const UiCommand& c) { return c.kind == kText && c.text == "On" && c.rect.y > 148; });
    ASSERT_EQ(value.size(), 1u);
    // The clip starts 16 inside the control and ends at 1030 + 576 = 1606, leaving the last 40
    // pixels to the arrow.
    EXPECT_EQ(value[0]->clip, (UiClip{1030, 148, 632 - 40 - 16, 59}));
}

TEST(MenuPainting, CellsShrinkOnAllSides) {
    Screen s = menuScreen(1920, 1080, {cellRow({"W", "Up", ""})});
    s.focusedRow = 0;
    s.focusedCell = 1;
    const Painted p = paint(s);
    // Unlike the other controls, a cell loses the inset at its left and right too, which leaves a
    // gap between neighbours. The focused cell becomes 199 x 47, and its text is clipped to that
    // smaller box.
    const Rect c1{1224 + 6, 89 + 6, 211 - 12, 59 - 12};
    const auto border =
        p.where([&](const UiCommand& c) { return c.kind == kBorder && sameRect(c.rect, c1); });
    ASSERT_EQ(border.size(), 1u);
    EXPECT_FLOAT_EQ(border[0]->radius, 7.08f);
    const auto up = p.texts("Up");
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0]->clip, (UiClip{c1.x, c1.y, c1.w, c1.h}));
    // The control's 632 pixels divide into cells of 210, 211 and 211. Less 12, the first is 198
    // wide and the others 199, so exactly one fill has this width.
    EXPECT_EQ(p.where([](const UiCommand& c) { return c.kind == kFill && c.rect.width == 198.0f; }).size(), 1u);
}

TEST(MenuPainting, OpenListMarksTheHighlightAndTheCurrentOption) {
    Screen s = menuScreen(1920, 1080, menuRows(10, RowKind::Dropdown));
    s.dropdownRow = 6;
    s.dropdownCount = 20;
    s.dropdownScroll = 5;
    MenuChrome chrome = exactChrome();
    // Gives texts to options 0 to 10 only, although the list counts 20, so that the visible range
    // runs past the known texts.
    for (int i = 0; i < 11; ++i) chrome.options.push_back("opt" + std::to_string(i));
    chrome.highlight = 7;
    chrome.current = 9;
    const Painted p = paint(s, chrome);
    ASSERT_EQ(p.layout.options.size(), 8u);
    // Layout options count from the first visible one. With a scroll of 5, current option 9 is
    // index 9 - 5 = 4 and highlighted option 7 is index 2.
    const Rect current = p.layout.options[4];
    // No slider is on this screen, so the one fill in this colour is the marker at the left of the
    // current option.
    const auto marker = p.fills(pal.sliderFill);
    ASSERT_EQ(marker.size(), 1u);
    EXPECT_TRUE(sameRect(marker[0]->rect, {current.x, current.y, 6, 59}));
    const auto bar = p.fills(pal.focusBar);
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_TRUE(sameRect(bar[0]->rect, p.layout.options[2]));
    EXPECT_TRUE(sameColour(p.texts("opt7")[0]->colour, colourOf(pal.focusText)));
    EXPECT_TRUE(sameColour(p.texts("opt9")[0]->colour, colourOf(pal.text)));
    // The text starts after the 6 wide marker and 16 of padding, which leaves 632 - 22 = 610
    // pixels.
    EXPECT_EQ(p.texts("opt9")[0]->clip, (UiClip{1014 + 6 + 16, current.y, 632 - 22, 59}));
    // Options shown past the chrome's texts draw no text; the list is outlined last.
    EXPECT_TRUE(p.texts("opt4").empty());
    const int opened = static_cast<int>(p.where([](const UiCommand& c) { return c.kind == kText && c.text.rfind("opt", 0) == 0; }).size());
    EXPECT_EQ(opened, 6);  // options 5..10 of the 5..12 shown
    const UiCommand& last = p.commands().back();
    EXPECT_EQ(last.kind, kBorder);
    EXPECT_TRUE(sameRect(last.rect, p.layout.dropdownBox));
    // The open row itself gets a focus border around its shrunk control.
    const Rect c = p.layout.rows[6].control;
    EXPECT_EQ(p.where([&](const UiCommand& k) { return k.kind == kBorder && sameRect(k.rect, {c.x, c.y + 6, c.w, c.h - 12}); }).size(),
              1u);
}

const Scale at1080 = computeScale(1920, 1080, Proportions{});

// Uses the metrics of exactChrome(), so for the same dialog the result matches what paint() draws
// at this window size.
DialogLayout dialogOf(const MenuDialog& d, const Scale& s = at1080) {
    return computeDialogLayout(d, s, halfSizePerByte, lineAsHighAsSize);
}

TEST(MenuPainting, DialogLayoutGeometry) {
    const DialogLayout d = dialogOf({"Keep these settings?", "a\n\nb", {"Keep", "Revert"}, 0, "Reverting in 15 seconds"});
    // Box 1123 wide (0.8 x 1404 rounded), lines 34 high (27 x 1.25 rounded), total 335.
    EXPECT_EQ(d.box, (Rect{398, 372, 1123, 335}));
    EXPECT_EQ(d.title, (Rect{428, 402, 1063, 59}));
    EXPECT_EQ(d.lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.lineRects, (std::vector<Rect>{{428, 461, 1063, 34}, {428, 495, 1063, 34}}));
    EXPECT_EQ(d.note, (Rect{428, 529, 1063, 59}));
    EXPECT_EQ(d.buttons, (std::vector<Rect>{{845, 618, 86, 59}, {961, 618, 113, 59}}));
    // A button includes its left and top edges but not its right and bottom ones: 845 + 86 = 931
    // already lies in the gap, and 618 + 59 = 677 is below the button.
    EXPECT_EQ(hitDialogButton(d, 845, 618), 0);
    EXPECT_EQ(hitDialogButton(d, 930, 676), 0);
    EXPECT_EQ(hitDialogButton(d, 931, 618), -1);
    EXPECT_EQ(hitDialogButton(d, 961, 618), 1);
    EXPECT_EQ(hitDialogButton(d, 961, 677), -1);

    // No note, no buttons: the box shrinks around the title and lines.
    const DialogLayout bare = dialogOf({"Press a key", "", {}, 0, ""});
    EXPECT_EQ(bare.box.h, 30 + 59 + 30);
    // A missing note keeps its place and width but has height 0, so it adds nothing to the box.
    EXPECT_EQ(bare.note, (Rect{428, bare.title.y + 59, 1063, 0}));
    EXPECT_TRUE(bare.buttons.empty());
}

TEST(MenuPainting, DialogWrapping) {
    const std::string x40(40, 'x');
    // A word too wide for a line, such as the 100 letters at 1350 pixels, gets a line of its own
    // and is not split. Empty lines vanish, and repeated or trailing spaces shrink to single
    // separators.
    const struct {
        std::string message;
        std::vector<std::string> lines;
    } cases[] = {
        // 78 bytes of 13.5 fit in 1063 pixels, 79 do not.
        {x40 + " " + std::string(37, 'y'), {x40 + " " + std::string(37, 'y')}},
        {x40 + " " + std::string(38, 'y'), {x40, std::string(38, 'y')}},
        {"a " + std::string(100, 'w') + " b", {"a", std::string(100, 'w'), "b"}},
        {"a\n\nb", {"a", "b"}},
        {"\n\n", {}},
        {"one  two ", {"one two"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(dialogOf({"T", c.message, {}, 0, ""}).lines, c.lines) << c.message;
}

TEST(MenuPainting, DialogButtonsAndPlacement) {
    const std::string wide(40, 'w');
    const DialogLayout d = dialogOf({"T", "", {wide, wide, wide}, 0, ""});
    // 3 x 572 + 2 x 30 is too wide: each gets (1063 - 60) / 3.
    ASSERT_EQ(d.buttons.size(), 3u);
    // The width is (1063 - 60) / 3 = 334, cut down, and with the gap of 30 each button starts 364
    // after the last. The row lies 30 + 59 + 30 = 119 below the box's top, as there are no lines
    // and no note.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(d.buttons[i], (Rect{428 + static_cast<int>(i) * 364, d.box.y + 119, 334, 59}));

    // Taller than the window: placed at the top.
    const DialogLayout tall = dialogOf({"T", std::string(40, '\n') + "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no\np\nq\nr\ns\nt\nu\nv\nw\nx\ny\nz\n1\n2\n3\n4", {"OK"}, 0, ""});
    EXPECT_GT(tall.box.h, 1080);
    EXPECT_EQ(tall.box.y, 0);
    // 28 lines: 119 + 28 x 34 = 1071 leaves 9 pixels, 4 above.
    std::string lines;
    // The line break at the end adds no 29th line.
    for (int i = 0; i < 28; ++i) lines += "l\n";
    EXPECT_EQ(dialogOf({"T", lines, {}, 0, ""}).box.y, 4);
    // A window too narrow for the padding still gives a box, never a negative text width.
    const Scale narrow = computeScale(40, 1080, Proportions{});
    const DialogLayout n = dialogOf({"T", "a b", {"x"}, 0, ""}, narrow);
    // The window's 40 pixels cannot hold 30 of padding on both sides, so the text width stops at
    // 0, and the button is kept at a width of 1.
    EXPECT_EQ(n.title.w, 0);
    EXPECT_EQ(n.buttons.size(), 1u);
    EXPECT_EQ(n.buttons[0].w, 1);
}

TEST(MenuPainting, DialogPainting) {
    MenuChrome chrome = exactChrome();
    chrome.dialog = MenuDialog{"Reset?", "Really", {"Yes", "No"}, 1, "note"};
    const Painted p = paint(menuScreen(1920, 1080, menuRows(2)), chrome);
    const DialogLayout d = dialogOf(*chrome.dialog);
    const auto box = p.where([&](const UiCommand& c) { return sameRect(c.rect, d.box); });
    // The box is matched twice at the same rectangle, first as the fill and then as the border
    // over it.
    ASSERT_EQ(box.size(), 2u);
    EXPECT_EQ(box[0]->kind, kFill);
    EXPECT_TRUE(sameColour(box[0]->colour, colourOf(pal.panel)));
    EXPECT_EQ(box[1]->kind, kBorder);
    EXPECT_FLOAT_EQ(box[1]->radius, 7.08f);
    const auto no = p.where([&](const UiCommand& c) { return sameRect(c.rect, d.buttons[1]); });
    // Button 1 has the focus, so it gets the focus colour and a border; the other has just its
    // fill. Both are painted at their full layout size, without the inset of the Back button.
    ASSERT_EQ(no.size(), 2u);
    EXPECT_TRUE(sameColour(no[0]->colour, colourOf(pal.focusBar)));
    EXPECT_EQ(no[1]->kind, kBorder);
    const auto yes = p.where([&](const UiCommand& c) { return sameRect(c.rect, d.buttons[0]); });
    ASSERT_EQ(yes.size(), 1u);
    EXPECT_TRUE(sameColour(yes[0]->colour, colourOf(pal.control)));
    EXPECT_TRUE(sameColour(p.texts("No")[0]->colour, colourOf(pal.focusText)));
    EXPECT_TRUE(sameColour(p.texts("Yes")[0]->colour, colourOf(pal.text)));
    EXPECT_EQ(p.texts("note").size(), 1u);
    EXPECT_EQ(p.texts("Really").size(), 1u);
}

TEST(MenuPainting, RealFontDefaultsAreWired) {
    const MenuChrome chrome;  // no metrics of its own
    const Measure measure = measureOf(chrome);
    const LineHeight lineHeight = lineHeightOf(chrome);
    EXPECT_FLOAT_EQ(measure("Back", 27), render::uiTextWidth("Back", 27));
    EXPECT_FLOAT_EQ(lineHeight(27), render::uiFontMetrics(27).lineHeight);
    // The line height is the font's own, not rounded.
    EXPECT_NE(lineHeight(27), std::round(lineHeight(27)));

    const Painted p = paint(menuScreen(1920, 1080, menuRows(1)), chrome);
    const float w = render::uiTextWidth("Back", 27);
    // The button is the rounded text width plus 32, but at least 80. The expected text position
    // uses the unrounded width, and does not go left of the button when the text is wider.
    ASSERT_EQ(p.layout.back.w, std::max(static_cast<int>(std::lround(w)) + 32, 80));
    const auto back = p.texts("Back");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FLOAT_EQ(back[0]->rect.x, 30.0f + std::max(0.0f, (static_cast<float>(p.layout.back.w) - w) / 2.0f));
    EXPECT_FLOAT_EQ(back[0]->rect.y, 1021.0f + (59.0f - render::uiFontMetrics(27).lineHeight) / 2.0f);

    // Metrics set on the chrome win over the font's defaults.
    MenuChrome own = exactChrome();
    EXPECT_FLOAT_EQ(measureOf(own)("Back", 27), 54.0f);
    EXPECT_FLOAT_EQ(lineHeightOf(own)(27), 27.0f);
}

TEST(MenuPainting, AScreenWithoutASizeAndAnOpenListPaints) {
    // A window of size 0 leaves no room for anything, yet the open list, focused cells and dialog
    // must still go through layout, painting and batching.
    Screen s = menuScreen(0, 0, {sliderRow(0.5), menuRow(RowKind::Dropdown), cellRow({"a", "b"})});
    s.tabs = {"Display"};
    s.dropdownRow = 1;
    s.dropdownCount = 9;
    s.focusedRow = 2;
    MenuChrome chrome = exactChrome();
    chrome.options = {"a", "b"};
    chrome.dialog = MenuDialog{"Keep?", "x y", {"Keep", "Revert"}, 0, "n"};
    // The first pass uses the simple metrics and two option texts, the second the real font and no
    // option texts, so the list is also painted without a text for its option. Both get the
    // dialog.
    for (const MenuChrome& c : {chrome, MenuChrome{}}) {
        MenuChrome withDialog = c;
        withDialog.dialog = chrome.dialog;
        const Painted p = paint(s, withDialog);
        EXPECT_TRUE(p.layout.dropdownOpen);
        // Nine options are asked for and none has room, but an open list still keeps one.
        EXPECT_EQ(p.layout.options.size(), 1u);
        EXPECT_EQ(hitTest(p.layout, s, 0, 0), Hit{});
        render::UiBatch batch;
        render::buildUiBatch(p.list, 0, 0, batch);
        // Texts may be recorded in the list, but with no window area none may reach the batch.
        EXPECT_TRUE(batch.texts.empty());
    }
}

}  // namespace
}  // namespace vorel::testsupport
