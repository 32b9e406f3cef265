/*
 * Checks the pure geometry of the settings menu: a Screen describing rows, tabs, focus and scroll
 * goes into computeLayout, and the resulting UiLayout is compared rectangle by rectangle, then
 * handed to hitTest with single pixels. The expected numbers come from one fixed text measure and
 * the default Proportions, so a change to either shifts nearly all of them. The tests edit a
 * Screen and compute a new layout, because a UiLayout already held does not follow later edits.
 * The remaining tests cover the helpers for scrolling, splitting a control, reading a slider
 * position and colour contrast, and the default values of the menu records.
 */
#include "qol/menu_layout.hpp"

#include "tests/support/menu_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vorel::testsupport {
namespace {

using qol::Rect;
using namespace qol::ui;

const Proportions menu;
// Text width is half the text size per byte, so it depends on no real font. At 1080 the text size
// is 27 and each byte takes 13.5 pixels; the odd halves are what exercise the rounding in the
// expected widths.
const Measure measure = halfSizePerByte;

UiLayout layoutOf(const Screen& s) { return computeLayout(s, measure, menu); }

// The sizes follow the window height: text is height / 40, so 1080 gives 27 and 240 gives 6. The
// panel is 1.3 times the height (1080 gives 1404), except at 800x600, where 780 is cut to 720,
// nine tenths of the width. Underline and border stay at 2 at 400x240, although scaling 4 down
// from 1080 would give less than 1.
TEST(MenuLayout, ScaleOfTheMenuProportions) {
    const struct {
        int w, h;
        float text;
        int minRow, row, padding, textPadding, underline, border, panelX, panelWidth, control;
    } cases[] = {
        {1920, 1080, 27, 40, 59, 30, 16, 4, 3, 258, 1404, 632},
        {1280, 720, 18, 27, 40, 20, 11, 3, 2, 172, 936, 421},
        {800, 600, 15, 22, 33, 17, 9, 2, 2, 40, 720, 324},
        {400, 240, 6, 9, 13, 7, 4, 2, 2, 44, 312, 140},
    };
    for (const auto& c : cases) {
        const Scale s = computeScale(c.w, c.h, menu);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(s.width, c.w);
        EXPECT_EQ(s.height, c.h);
        EXPECT_FLOAT_EQ(s.textSize, c.text);
        EXPECT_EQ(s.minRowHeight, c.minRow);
        EXPECT_EQ(s.rowHeight, c.row);
        EXPECT_EQ(s.padding, c.padding);
        EXPECT_EQ(s.textPadding, c.textPadding);
        EXPECT_EQ(s.underline, c.underline);
        EXPECT_EQ(s.border, c.border);
        EXPECT_EQ(s.panelX, c.panelX);
        EXPECT_EQ(s.panelWidth, c.panelWidth);
        EXPECT_EQ(s.controlWidth, c.control);
        // The tab bar, hint and footer have no column of their own in the table because each must
        // equal the row height.
        EXPECT_EQ(s.tabBarHeight, c.row);
        EXPECT_EQ(s.hintHeight, c.row);
        EXPECT_EQ(s.footerHeight, c.row);
    }
}

TEST(MenuLayout, FixedAreasAndRowColumnsAt1080) {
    Screen s = menuScreen(1920, 1080, menuRows(3));
    s.tabs = {"Game", "Display", "Controls", "Quality of life"};
    s.selectedTab = 1;
    const UiLayout L = layoutOf(s);
    // Top to bottom the areas use up the full 1080 pixels: tab bar 59, padding 30, rows 843,
    // padding 30, help 59, footer 59. The row area is what remains after the fixed parts, so a
    // change to one of them changes the scroll range too.
    EXPECT_EQ(L.tabBar, (Rect{0, 0, 1920, 59}));
    EXPECT_EQ(L.rowsArea, (Rect{258, 89, 1404, 843}));
    EXPECT_EQ(L.help, (Rect{258, 962, 1404, 59}));
    EXPECT_EQ(L.footer, (Rect{0, 1021, 1920, 59}));
    // "Back": 4 bytes x 13.5 = 54, plus two text paddings, wider than two minimum rows.
    EXPECT_EQ(L.back, (Rect{30, 1021, 86, 59}));
    // The hint starts one padding after the Back button (30 + 86 + 30 = 146) and ends one padding
    // before the right edge, at 1890.
    EXPECT_EQ(L.hint, (Rect{146, 1021, 1744, 59}));
    EXPECT_EQ(L.header, Rect{});
    EXPECT_TRUE(L.columnBoxes.empty());
    ASSERT_EQ(L.rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const int y = 89 + 59 * i;
        EXPECT_EQ(L.rows[i].row, (Rect{258, y, 1404, 59}));
        // Label and control are inset by the text padding of 16: the label starts at 258 + 16 =
        // 274 and the control ends at 1014 + 632 = 1646, which is 16 short of the panel's right
        // edge at 1662.
        EXPECT_EQ(L.rows[i].label, (Rect{274, y, 726, 59}));
        EXPECT_EQ(L.rows[i].control, (Rect{1014, y, 632, 59}));
        EXPECT_TRUE(L.rows[i].visible);
        EXPECT_FALSE(L.rows[i].focused);
    }
    // Tab widths 86, 127 (94.5 rounds up), 140 and 235 (202.5 rounds up), centred.
    ASSERT_EQ(L.tabs.size(), 4u);
    // The four widths add up to 588, so the strip starts at (1920 - 588) / 2 = 666 and each box
    // begins where the previous one ends.
    const Rect boxes[] = {{666, 0, 86, 59}, {752, 0, 127, 59}, {879, 0, 140, 59}, {1019, 0, 235, 59}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(L.tabs[i].box, boxes[i]);
        EXPECT_EQ(L.tabs[i].selected, i == 1);
        EXPECT_FALSE(L.tabs[i].focused);
    }
    EXPECT_EQ(L.tabs[1].underline, (Rect{752, 55, 127, 4}));
    EXPECT_EQ(L.tabs[0].underline, Rect{});
    // The focus has no tab index of its own: with tabsFocused set, the selected tab is the focused
    // one.
    s.tabsFocused = true;
    EXPECT_TRUE(layoutOf(s).tabs[1].focused);
    EXPECT_FALSE(layoutOf(s).tabs[0].focused);
    // An empty title keeps the minimum tab width.
    s.tabs = {""};
    EXPECT_EQ(layoutOf(s).tabs[0].box, (Rect{940, 0, 40, 59}));
}

TEST(MenuLayout, RowsOfEachKind) {
    // A kind outside the handled ones must still give a usable row: it gets its row, label and
    // control rectangles, while value, arrows and knob stay empty.
    RowSpec other = menuRow(static_cast<RowKind>(9));
    Screen s = menuScreen(1920, 1080,
                          {sliderRow(0.5), menuRow(RowKind::Choice), menuRow(RowKind::Toggle),
                           cellRow({"W", "Up", ""}), menuRow(RowKind::Button), menuRow(RowKind::Dropdown), other});
    s.focusedRow = 3;
    // Deliberately past the last of the three cells, to show that the layout clamps it to cell 2
    // instead of dropping the focus.
    s.focusedCell = 7;
    const UiLayout L = layoutOf(s);

    // Slider: the readout holds "100" (40.5 rounds to 41) plus two paddings.
    const RowLayout& slider = L.rows[0];
    EXPECT_EQ(slider.readout, (Rect{1573, 89, 73, 59}));
    // The track ends one padding before the readout: 1573 - 1014 - 30 = 529. It is 7 high and
    // centred in the row, at 89 + (59 - 7) / 2 = 115.
    EXPECT_EQ(slider.track, (Rect{1014, 115, 529, 7}));
    // Knob 30 wide; 0.5 x (529 - 30) = 249.5 rounds away from zero.
    EXPECT_EQ(slider.knob, (Rect{1264, 103, 30, 30}));
    EXPECT_EQ(slider.value, Rect{});
    EXPECT_TRUE(slider.cells.empty());
    // A wider widest value widens the readout.
    s.rows[0].widestValue = "100000";
    EXPECT_EQ(layoutOf(s).rows[0].readout.w, 81 + 32);
    s.rows[0].widestValue.clear();

    // Choice and Toggle share one shape: an arrow of the minimum row height (40) at each end, and
    // the value box in the 632 - 2 x 40 = 552 pixels between them.
    for (int i : {1, 2}) {
        const int y = 89 + 59 * i;
        EXPECT_EQ(L.rows[i].decrease, (Rect{1014, y, 40, 59}));
        EXPECT_EQ(L.rows[i].increase, (Rect{1606, y, 40, 59}));
        EXPECT_EQ(L.rows[i].value, (Rect{1054, y, 552, 59}));
        EXPECT_EQ(L.rows[i].track, Rect{});
    }

    // The cell edges are i x 632 / 3 rounded down: 0, 210, 421 and 632. That gives widths of 210,
    // 211 and 211, which fill the control without a gap.
    const RowLayout& cells = L.rows[3];
    EXPECT_EQ(cells.value, cells.control);
    ASSERT_EQ(cells.cells.size(), 3u);
    EXPECT_EQ(cells.cells[0], (Rect{1014, 266, 210, 59}));
    EXPECT_EQ(cells.cells[1], (Rect{1224, 266, 211, 59}));
    EXPECT_EQ(cells.cells[2], (Rect{1435, 266, 211, 59}));
    EXPECT_EQ(cells.focusCell, 2);
    EXPECT_TRUE(cells.focused);
    EXPECT_EQ(cells.focusFill, cells.row);
    EXPECT_EQ(cells.focusOutline, cells.row);

    EXPECT_EQ(L.rows[4].value, L.rows[4].control);
    EXPECT_TRUE(L.rows[4].cells.empty());
    // -1 means that no cell has the focus, so drawing code can't mistake it for cell 0.
    EXPECT_EQ(L.rows[4].focusCell, -1);
    EXPECT_EQ(L.rows[4].focusFill, Rect{});
    EXPECT_EQ(L.rows[5].value, L.rows[5].control);

    const RowLayout& label = L.rows[6];
    EXPECT_EQ(label.control, (Rect{1014, 443, 632, 59}));
    EXPECT_EQ(label.value, Rect{});
    EXPECT_EQ(label.decrease, Rect{});
    EXPECT_EQ(label.knob, Rect{});

    // The tab strip holding the focus leaves every row unfocused.
    s.tabsFocused = true;
    const UiLayout T = layoutOf(s);
    EXPECT_FALSE(T.rows[3].focused);
    EXPECT_EQ(T.rows[3].focusCell, -1);

    // Fractions outside 0..1 and NaN stay on the track.
    for (double f : {-3.0, 0.0, std::nan("")}) {
        s.rows[0].fraction = f;
        EXPECT_EQ(layoutOf(s).rows[0].knob.x, 1014) << f;
    }
    // The knob travels the track width less its own width, 529 - 30 = 499, so at full value its
    // right edge meets the end of the track.
    s.rows[0].fraction = 7.0;
    EXPECT_EQ(layoutOf(s).rows[0].knob.x, 1014 + 499);
}

// The scroll range is the content height less the row area: 20 x 59 - 843 = 337. The scroll
// functions take the Screen and return the new offset without storing it, which is why the test
// assigns s.scroll itself.
TEST(MenuLayout, ScrollingTwentyRows) {
    Screen s = menuScreen(1920, 1080, menuRows(20));
    UiLayout L = layoutOf(s);
    EXPECT_EQ(L.contentHeight, 1180);
    EXPECT_EQ(L.maxScroll, 20 * 59 - 843);
    EXPECT_EQ(L.maxScroll, 337);
    // One wheel step moves the rows by one row height.
    EXPECT_EQ(wheelScroll(s, +1, menu), 59);
    EXPECT_EQ(wheelScroll(s, -1, menu), 0);
    EXPECT_EQ(wheelScroll(s, 1000000, menu), 337);
    EXPECT_EQ(clampScroll(s, 1000, menu), 337);
    EXPECT_EQ(clampScroll(s, -5, menu), 0);
    EXPECT_EQ(scrollToShowRow(s, 19, menu), 337);
    // Scrolls no further than needed: row 14 ends at 885, which is 42 below the 843 visible
    // pixels. Row 13 ends at 826 and needs no scrolling.
    EXPECT_EQ(scrollToShowRow(s, 14, menu), 15 * 59 - 843);
    EXPECT_EQ(scrollToShowRow(s, 13, menu), 0);
    s.scroll = 337;
    EXPECT_EQ(scrollToShowRow(s, 0, menu), 0);
    // An index outside the rows shows nothing in particular and returns the current scroll,
    // clamped to the range. With the scroll set to 1000 the same call therefore gives 337.
    EXPECT_EQ(scrollToShowRow(s, -1, menu), 337);
    EXPECT_EQ(scrollToShowRow(s, 20, menu), 337);
    s.scroll = 1000;
    EXPECT_EQ(scrollToShowRow(s, -1, menu), 337);
    EXPECT_EQ(layoutOf(s).scroll, 337);

    // Fourteen whole rows fit; the fifteenth is cut, the sixteenth is out of view.
    s.scroll = 0;
    L = layoutOf(s);
    EXPECT_TRUE(L.rows[14].visible);
    EXPECT_FALSE(L.rows[15].visible);
    // Scrollbar right of the panel; thumb 843 x 843 / 1180 = 602.
    EXPECT_EQ(L.scrollTrack, (Rect{1692, 89, 7, 843}));
    EXPECT_EQ(L.scrollThumb, (Rect{1692, 89, 7, 602}));
    s.scroll = 100;
    // 241 x 100 / 337 = 71.5, truncated.
    EXPECT_EQ(layoutOf(s).scrollThumb, (Rect{1692, 160, 7, 602}));
    s.scroll = 337;
    L = layoutOf(s);
    // At the full scroll the thumb ends exactly where the track ends: 330 + 602 = 89 + 843 = 932.
    EXPECT_EQ(L.scrollThumb, (Rect{1692, 330, 7, 602}));
    EXPECT_EQ(L.rows[0].row.y, 89 - 337);
    EXPECT_FALSE(L.rows[0].visible);
    EXPECT_TRUE(L.rows[19].visible);

    // Column titles move the rows down one row and take that room from the scroll range.
    s.columnTitles = {"Action", "Key", "Mouse"};
    s.scroll = 0;
    L = layoutOf(s);
    // The header takes 59 pixels from the top of the row area, so the rows start at 148 and 784
    // pixels remain visible. The largest scroll grows by the same 59, from 337 to 396.
    EXPECT_EQ(L.rowsArea, (Rect{258, 148, 1404, 784}));
    EXPECT_EQ(L.maxScroll, 1180 - 784);
    EXPECT_EQ(clampScroll(s, 1000, menu), 396);
    EXPECT_EQ(L.header, (Rect{258, 89, 1404, 59}));
    ASSERT_EQ(L.columnBoxes.size(), 3u);
    // The first title stands above the label column; the others share the control column, here 632
    // / 2 = 316 each, so they line up with the cells of a row that has two.
    EXPECT_EQ(L.columnBoxes[0], (Rect{274, 89, 726, 59}));
    EXPECT_EQ(L.columnBoxes[1], (Rect{1014, 89, 316, 59}));
    EXPECT_EQ(L.columnBoxes[2], (Rect{1330, 89, 316, 59}));
    EXPECT_EQ(L.rows[0].row.y, 148);
}

// The second point is where the scrollbar would stand if the rows overflowed. With no bar laid out
// it must hit nothing.
TEST(MenuLayout, NoRowsNoScrollbarAndNothingToHit) {
    const Screen s = menuScreen(1920, 1080);
    const UiLayout L = layoutOf(s);
    EXPECT_EQ(L.maxScroll, 0);
    EXPECT_EQ(L.scrollTrack, Rect{});
    EXPECT_EQ(L.scrollThumb, Rect{});
    EXPECT_EQ(hitTest(L, s, 500, 200), Hit{});
    EXPECT_EQ(hitTest(L, s, 1692, 100), Hit{});
}

// Box edges lie at i x width / n rounded down, so leftover pixels go to later boxes: 10 over 3
// gives widths 3, 3 and 4. With more boxes than pixels some are zero wide, but their number stays
// n. A count of 0 or less gives no boxes.
TEST(MenuLayout, SplitControl) {
    const struct {
        Rect r;
        int n;
        std::vector<Rect> boxes;
    } cases[] = {
        {{5, 7, 10, 3}, 3, {{5, 7, 3, 3}, {8, 7, 3, 3}, {11, 7, 4, 3}}},
        {{5, 7, 10, 3}, 1, {{5, 7, 10, 3}}},
        {{5, 7, 10, 3}, 0, {}},
        {{5, 7, 10, 3}, -2, {}},
        {{0, 0, 2, 1}, 4, {{0, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}, {1, 0, 1, 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitControl(c.r, c.n), c.boxes) << c.n;
}

// Rectangles include their left and top edge and exclude their right and bottom edge, so most
// cases test a border pixel and its neighbour. In a slider row, Track covers everything from the
// control's left edge to the readout at full row height: x 1572 and y 100 both lie outside the
// drawn bar, yet still count.
TEST(MenuLayout, HitTestParts) {
    Screen s = menuScreen(1920, 1080,
                          {sliderRow(0.5), menuRow(RowKind::Choice), cellRow({"W", "Up", ""}), menuRow(RowKind::Button),
                           menuRow(RowKind::Dropdown), menuRow(static_cast<RowKind>(9))});
    s.tabs = {"Game", "Display", "Controls", "Quality of life"};
    const UiLayout L = layoutOf(s);
    const auto row = [](int index, HitPart part, int cell = -1) { return Hit{HitTarget::Row, part, index, cell}; };
    const struct {
        int x, y;
        Hit hit;
    } cases[] = {
        {1014, 100, row(0, HitPart::Track)},
        {1572, 100, row(0, HitPart::Track)},
        {1573, 100, row(0, HitPart::Readout)},
        {1645, 147, row(0, HitPart::Readout)},
        {500, 100, row(0, HitPart::Whole)},
        {1013, 100, row(0, HitPart::Whole)},
        {1014, 160, row(1, HitPart::Decrease)},
        {1053, 160, row(1, HitPart::Decrease)},
        {1054, 160, row(1, HitPart::Value)},
        {1605, 160, row(1, HitPart::Value)},
        {1606, 160, row(1, HitPart::Increase)},
        {1646, 160, row(1, HitPart::Whole)},
        {1014, 210, row(2, HitPart::Cell, 0)},
        {1224, 210, row(2, HitPart::Cell, 1)},
        {1645, 210, row(2, HitPart::Cell, 2)},
        {1646, 210, row(2, HitPart::Whole)},
        {1014, 270, row(3, HitPart::Value)},
        {1300, 330, row(4, HitPart::Value)},
        {270, 330, row(4, HitPart::Whole)},
        {1300, 400, row(5, HitPart::Whole)},
        {1300, 500, Hit{}},  // below the last row
        {666, 0, Hit{HitTarget::Tab, HitPart::Whole, 0, -1}},
        {1253, 58, Hit{HitTarget::Tab, HitPart::Whole, 3, -1}},
        {1254, 58, Hit{}},
        {30, 1021, Hit{HitTarget::Back, HitPart::Whole, 0, -1}},
        {115, 1079, Hit{HitTarget::Back, HitPart::Whole, 0, -1}},
        {29, 1021, Hit{}},
        {116, 1021, Hit{}},
    };
    for (const auto& c : cases) EXPECT_EQ(hitTest(L, s, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(MenuLayout, HitTestScrollbarAndRowsCutByTheRowsArea) {
    Screen s = menuScreen(1920, 1080, menuRows(20));
    s.scroll = 30;
    const UiLayout L = layoutOf(s);
    EXPECT_EQ(hitTest(L, s, 1692, 89), (Hit{HitTarget::Scrollbar, HitPart::Whole, 0, -1}));
    // The last pixel of the bar: it covers x 1692 to 1698 and y 89 to 931.
    EXPECT_EQ(hitTest(L, s, 1698, 931), (Hit{HitTarget::Scrollbar, HitPart::Whole, 0, -1}));
    // Row 0 spans y 59..117 but only 89.. lies in the rows area.
    EXPECT_EQ(hitTest(L, s, 500, 70), Hit{});
    EXPECT_EQ(hitTest(L, s, 500, 89), (Hit{HitTarget::Row, HitPart::Whole, 0, -1}));
    EXPECT_EQ(hitTest(L, s, 500, 118), (Hit{HitTarget::Row, HitPart::Whole, 1, -1}));
}

// The list of `count` options on row `row`, with the window and scroll given.
UiLayout dropdownLayout(int width, int height, int rows, int row, int count, int dropdownScroll = 0) {
    Screen s = menuScreen(width, height, menuRows(rows, RowKind::Dropdown));
    s.dropdownRow = row;
    s.dropdownCount = count;
    s.dropdownScroll = dropdownScroll;
    return layoutOf(s);
}

// A list opens downwards when all its options fit there or when the room above is not larger;
// otherwise it opens upwards. The room above ends at the tab bar and the room below at the footer,
// and only whole rows count. The scroll is then clamped so that the last page stays full.
TEST(MenuLayout, DropdownOpensWhereItFits) {
    // A 21-pixel-high window has rows of 1 pixel: row 11 has room for 6 options below and 12
    // above; row 8 has 9 each way.
    UiLayout L = dropdownLayout(400, 21, 16, 11, 20, 15);
    ASSERT_EQ(L.scale.rowHeight, 1);
    ASSERT_EQ(L.rows[11].control.y, 13);
    EXPECT_TRUE(L.dropdownOpen);
    EXPECT_TRUE(L.dropdownUp);
    EXPECT_EQ(L.options.size(), 12u);
    // With 20 options and 12 shown, the first option can be at most 20 - 12 = 8, so the requested
    // 15 is cut.
    EXPECT_EQ(L.firstOption, 8);
    EXPECT_EQ(L.dropdownBox, (Rect{L.rows[11].control.x, 1, L.rows[11].control.w, 12}));
    L = dropdownLayout(400, 21, 16, 8, 20);
    // Nine rows fit on either side, and the tie goes downwards.
    EXPECT_FALSE(L.dropdownUp);
    EXPECT_EQ(L.options.size(), 9u);
    EXPECT_EQ(L.dropdownBox.y, 11);

    const struct {
        int row, count;
        bool up;
        std::size_t shown;
        int boxY;
    } cases[] = {
        // Row 12 at 1080: 738 pixels above (12 rows), 165 below (2 rows).
        {12, 20, true, 12, 797 - 12 * 59},
        {12, 3, true, 3, 797 - 3 * 59},
        {12, 2, false, 2, 856},
        // Row 6: 519 pixels below (8 rows), 384 above.
        {6, 20, false, 8, 502},
        {0, 1, false, 1, 148},
    };
    for (const auto& c : cases) {
        // The scroll of 1000 is beyond each list here, so firstOption must come out as count -
        // shown. That is 0 when the whole list fits.
        L = dropdownLayout(1920, 1080, 14, c.row, c.count, 1000);
        EXPECT_EQ(L.dropdownUp, c.up) << c.row << " " << c.count;
        ASSERT_EQ(L.options.size(), c.shown) << c.row << " " << c.count;
        EXPECT_EQ(L.firstOption, c.count - static_cast<int>(c.shown));
        EXPECT_EQ(L.dropdownBox, (Rect{1014, c.boxY, 632, static_cast<int>(c.shown) * 59}));
        for (std::size_t k = 0; k < c.shown; ++k) EXPECT_EQ(L.options[k], (Rect{1014, c.boxY + static_cast<int>(k) * 59, 632, 59}));
    }
    // No list for a row that does not exist or a count below 1.
    EXPECT_FALSE(dropdownLayout(1920, 1080, 14, 14, 5).dropdownOpen);
    EXPECT_FALSE(dropdownLayout(1920, 1080, 14, 3, 0).dropdownOpen);
}

// An open list takes all hits, even over parts that are still laid out. An option hit carries the
// index in the full list, not the position on screen: with the scroll at 4, the first visible
// option is 4 and the one three rows lower is 7.
TEST(MenuLayout, WhileAListIsOpenOnlyItsOptionsHit) {
    Screen s = menuScreen(1920, 1080, menuRows(14, RowKind::Dropdown));
    s.tabs = {"Game"};
    s.dropdownRow = 6;
    s.dropdownCount = 20;
    s.dropdownScroll = 4;
    const UiLayout L = layoutOf(s);
    EXPECT_EQ(hitTest(L, s, 40, 1040), Hit{});   // Back
    EXPECT_EQ(hitTest(L, s, 960, 10), Hit{});    // the tab
    EXPECT_EQ(hitTest(L, s, 500, 100), Hit{});   // a row
    EXPECT_EQ(hitTest(L, s, 1014, 502), (Hit{HitTarget::Option, HitPart::Whole, 4, -1}));
    EXPECT_EQ(hitTest(L, s, 1645, 502 + 3 * 59), (Hit{HitTarget::Option, HitPart::Whole, 7, -1}));
    EXPECT_EQ(hitTest(L, s, 1646, 502), Hit{});
}

// The number of visible options comes from dividing the free room by the row height, which is 0
// here. One option must remain, so firstOption is clamped to 20 - 1 = 19, and the point (0, 0)
// still hits nothing.
TEST(MenuLayout, AWindowWithoutASizeShowsOneOptionWithoutDividingByItsRowHeight) {
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{1920, 0}, std::pair{0, -50}}) {
        Screen s = menuScreen(w, h, menuRows(3, RowKind::Dropdown));
        s.dropdownRow = 1;
        s.dropdownCount = 20;
        s.dropdownScroll = 30;
        const UiLayout L = layoutOf(s);
        EXPECT_TRUE(L.dropdownOpen);
        EXPECT_EQ(L.options.size(), 1u);
        EXPECT_EQ(L.firstOption, 19);
        EXPECT_EQ(hitTest(L, s, 0, 0), Hit{});
    }
}

// The pointer holds the knob by its centre, so half the knob width is taken off before dividing by
// the travel. The result is clamped to 0..1 and then snapped to the nearest step: x 131 gives 26 /
// 80 = 0.325, which is 3.25 of 10 steps, so 0.3. With 0 steps the fraction is not snapped, so x
// 135 stays at 0.375.
TEST(MenuLayout, SliderFractionAt) {
    RowLayout r;
    r.track = {100, 0, 90, 4};
    r.knob = {0, 0, 10, 10};
    // d = 80; t = (x - 5 - 100) / 80.
    const struct {
        int x, steps;
        double fraction;
    } cases[] = {
        {105, 10, 0.0},  {185, 10, 1.0}, {0, 10, 0.0},     {5000, 10, 1.0},
        {115, 4, 0.25},  // t = 0.125: 0.5 of a step rounds away from zero
        {114, 4, 0.0},   {145, 0, 0.5},  {135, 0, 0.375}, {131, 10, 0.3}, {133, 10, 0.4},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(sliderFractionAt(r, c.x, c.steps), c.fraction) << c.x << " " << c.steps;
    // A track no wider than the knob leaves no travel, 0 here and -5 below. The answer must be 0
    // rather than a division by it.
    r.track.w = 10;
    EXPECT_EQ(sliderFractionAt(r, 150, 10), 0.0);
    r.track.w = 5;
    EXPECT_EQ(sliderFractionAt(r, 150, 10), 0.0);
}

// The ratio runs from 1 for equal colours to 21 for black and white, and swapping the two colours
// does not change it.
TEST(MenuLayout, ContrastOfThePalette) {
    EXPECT_DOUBLE_EQ(contrastRatio({0, 0, 0}, {255, 255, 255}), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio({255, 255, 255}, {0, 0, 0}), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio({0x2F, 0x5F, 0xA8}, {0x2F, 0x5F, 0xA8}), 1.0);
    const std::vector<ContrastPair> pairs = contrastPairs(Palette{});
    const struct {
        const char* name;
        double ratio;
    } expected[] = {
        {"text on panel", 15.86},          {"disabled text on panel", 7.63}, {"text on control", 12.15},
        {"focus text on focus bar", 6.32}, {"focus border on panel", 17.76}, {"slider track on panel", 5.67},
        {"slider fill on panel", 8.22},    {"tab underline on panel", 8.22},
    };
    // This has to be an ASSERT, since the loop below indexes pairs up to 7. The pairs are matched
    // by position, so their order in contrastPairs counts.
    ASSERT_EQ(pairs.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_STREQ(pairs[i].name, expected[i].name);
        EXPECT_DOUBLE_EQ(std::round(contrastRatio(pairs[i].foreground, pairs[i].background) * 100) / 100, expected[i].ratio)
            << pairs[i].name;
    }
    EXPECT_EQ(pairs[0].foreground, (Color{0xF2, 0xF2, 0xF2}));
    EXPECT_EQ(pairs[0].background, (Color{22, 24, 29}));
}

// These defaults carry meaning elsewhere: -1 stands for no focused row and no open list, and the
// label "Back" sets the 86-pixel button width the layout tests expect. Zero steps makes the
// navigation use its own default step count.
TEST(MenuScreen, ValueInitialisedRecordsAskForNothing) {
    const RowSpec row{};
    EXPECT_EQ(row.kind, RowKind::Slider);
    EXPECT_FALSE(row.enabled);
    EXPECT_TRUE(row.label.empty() && row.value.empty() && row.cells.empty() && row.widestValue.empty());
    EXPECT_EQ(row.fraction, 0.0);
    EXPECT_EQ(row.steps, 0);
    const MenuOutcome outcome{};
    EXPECT_FALSE(outcome.changed || outcome.keep || outcome.quits || outcome.settings);
    EXPECT_FALSE(outcome.question);
    EXPECT_TRUE(outcome.message.empty());
    const Screen screen{};
    EXPECT_EQ(screen.focusedRow, -1);
    EXPECT_EQ(screen.dropdownRow, -1);
    EXPECT_EQ(screen.backLabel, "Back");
    const MenuChrome chrome{};
    EXPECT_FLOAT_EQ(chrome.dim, 0.72f);
    EXPECT_FLOAT_EQ(chrome.dialogDim, 0.5f);
    EXPECT_EQ(chrome.current, -1);
    EXPECT_EQ(chrome.highlight, 0);
}

}  // namespace
}  // namespace vorel::testsupport
