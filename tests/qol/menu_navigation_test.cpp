/*
 * Drives UiNav, the state machine behind the menu, with keys, mouse, wheel and captured input, and
 * checks both the Action it returns and the Screen it keeps. Each event goes through handle, which
 * answers with at most one action and has already updated the focus, scroll, tab, slider or list
 * when it returns. An open list takes events before the rows do, and a modal state answers with
 * actions of its own and leaves the focus, tab and scroll alone. Mouse cases rely on the layout of
 * a 1920x1080 window: rows start at y 89, each 59 high, and controls span x 1014 to 1645.
 */
#include "qol/menu_navigation.hpp"

#include "tests/support/menu_fixture.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <random>
#include <stdexcept>

namespace vorel::testsupport {
namespace {

using namespace qol::ui;

// Builds a menu ready for events. Setting the rows also puts the focus on the first enabled one,
// so tests that need another starting point call focusRow or focusTabs afterwards. Without an
// argument there are four tabs.
UiNav navAt(int width, int height, std::vector<RowSpec> rows, std::vector<std::string> tabs = {"A", "B", "C", "D"}) {
    UiNav nav(halfSizePerByte, Proportions{});
    nav.setWindow(width, height);
    nav.setTabs(std::move(tabs));
    nav.setRows(std::move(rows));
    return nav;
}

// The one action of an answer, or none.
std::optional<Action> only(const Actions& actions) {
    // Fails the test when an answer holds more than one action, so each caller checks that limit
    // too. The result can be empty, which is why callers assert on it before reading it wherever
    // an action might be absent.
    EXPECT_LE(actions.size(), 1u);
    if (actions.empty()) return std::nullopt;
    return actions.front();
}

// The table is indexed by the number of each Key, so reordering that enumeration breaks it. It has
// 19 entries, for 0 to 18, matching the bounds of the loop. Numbers outside it, negative ones
// included, must map to None instead of being used as an index.
TEST(MenuNavigation, KeyTable) {
    const Command expected[] = {Command::Up,     Command::Down,    Command::Left,    Command::Right,   Command::Select,
                                Command::Back,   Command::PrevTab, Command::NextTab, Command::PrevTab, Command::NextTab,
                                Command::Up,     Command::Down,    Command::Left,    Command::Right,   Command::Select,
                                Command::Back,   Command::PrevTab, Command::NextTab, Command::None};
    for (int k = 0; k <= 18; ++k) EXPECT_EQ(commandOf(static_cast<Key>(k)), expected[k]) << k;
    EXPECT_EQ(commandOf(Key::Delete), Command::None);
    for (int k : {19, 100, INT_MAX, -1, INT_MIN}) EXPECT_EQ(commandOf(static_cast<Key>(k)), Command::None) << k;
}

TEST(MenuNavigation, EventMakers) {
    const struct {
        Event e;
        EventKind kind;
        int x, y, delta;
    } cases[] = {
        {mouseMove(3, 4), EventKind::MouseMove, 3, 4, 0}, {mouseDown(5, 6), EventKind::MouseDown, 5, 6, 0},
        {mouseUp(7, 8), EventKind::MouseUp, 7, 8, 0},     {rightClick(9, 10), EventKind::RightClick, 9, 10, 0},
        {wheel(-2), EventKind::Wheel, 0, 0, -2},
    };
    // Fields a maker has no use for must stay zero or empty, as with the position of a wheel
    // event.
    for (const auto& c : cases) {
        EXPECT_EQ(c.e.kind, c.kind);
        EXPECT_EQ(c.e.x, c.x);
        EXPECT_EQ(c.e.y, c.y);
        EXPECT_EQ(c.e.delta, c.delta);
        EXPECT_TRUE(c.e.text.empty());
    }
    const Event k = keyEvent(Key::PadRB);
    EXPECT_EQ(k.kind, EventKind::Key);
    EXPECT_EQ(k.key, Key::PadRB);
    const Event in = promptInput(InputSource::Pad, "Button_A");
    EXPECT_EQ(in.kind, EventKind::Input);
    EXPECT_EQ(in.source, InputSource::Pad);
    EXPECT_EQ(in.text, "Button_A");
}

// An empty function is refused at construction, because each later layout needs it to size text.
TEST(MenuNavigation, ConstructorNeedsAMeasure) {
    EXPECT_THROW(UiNav(Measure{}, Proportions{}), std::invalid_argument);
}

TEST(MenuNavigation, TabsWrapAndResetTheScroll) {
    UiNav nav = navAt(1920, 1080, menuRows(20));
    // Three wheel steps of 59 pixels give 177, so the reset to 0 further down is visible.
    nav.handle(wheel(3));
    ASSERT_EQ(nav.screen().scroll, 177);
    // PageUp goes to the previous tab, and from tab 0 it wraps to the last one, 3. The action
    // carries the new tab index in its row field. The new tab starts at the top, with the focus on
    // a row again.
    auto a = only(nav.handle(keyEvent(Key::PageUp)));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, ActionKind::Tab);
    EXPECT_EQ(a->row, 3);
    EXPECT_EQ(nav.screen().selectedTab, 3);
    EXPECT_EQ(nav.screen().scroll, 0);
    EXPECT_EQ(nav.screen().focusedRow, 0);
    a = only(nav.handle(keyEvent(Key::PadRB)));
    EXPECT_EQ(a->row, 0);

    // With the tab strip focused, Left and Right switch tabs and keep the strip focused.
    nav.focusTabs();
    a = only(nav.handle(keyEvent(Key::Left)));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->row, 3);
    EXPECT_EQ(nav.screen().focusedRow, -1);
    a = only(nav.handle(keyEvent(Key::Right)));
    EXPECT_EQ(a->row, 0);
    // Enter does nothing on the tab strip.
    EXPECT_FALSE(only(nav.handle(keyEvent(Key::Enter))));

    // With one tab there is nowhere to go, so no action is sent, even for a jump of -7. With no
    // tabs the selection must stay at 0 and the wrap must not divide by the tab count.
    UiNav single = navAt(1920, 1080, menuRows(2), {"Only"});
    EXPECT_FALSE(only(single.handle(keyEvent(Key::E))));
    EXPECT_FALSE(only(single.switchTab(-7)));
    UiNav none = navAt(1920, 1080, menuRows(2), {});
    EXPECT_FALSE(only(none.handle(keyEvent(Key::Q))));
    EXPECT_EQ(none.screen().selectedTab, 0);
}

TEST(MenuNavigation, TabSettersKeepTheSelectionInRange) {
    UiNav nav = navAt(1920, 1080, menuRows(2));
    nav.selectTab(3);
    EXPECT_EQ(nav.screen().selectedTab, 3);
    // An index outside the tabs is ignored, not clamped: 4 and -1 both leave tab 3 selected.
    // Shrinking the list does clamp, from 3 to 1 with two tabs and to 0 with none.
    nav.selectTab(4);
    nav.selectTab(-1);
    EXPECT_EQ(nav.screen().selectedTab, 3);
    nav.setTabs({"A", "B"});
    EXPECT_EQ(nav.screen().selectedTab, 1);
    nav.setTabs({});
    EXPECT_EQ(nav.screen().selectedTab, 0);
}

// Up and Down skip disabled rows. Down stops at the last enabled row, here 2, because row 3 is
// disabled. Up from the first enabled row goes to the tab strip and stays there. Neither wraps,
// and neither sends an action, since the focus is read from the screen.
TEST(MenuNavigation, UpAndDownWalkEnabledRows) {
    UiNav nav = navAt(1920, 1080,
                      {menuRow(RowKind::Choice, "a"), menuRow(RowKind::Choice, "b", false), menuRow(RowKind::Choice, "c"),
                       menuRow(RowKind::Choice, "d", false)});
    nav.focusTabs();
    const struct {
        Key key;
        int focused;
        bool tabs;
    } steps[] = {
        {Key::Down, 0, false}, {Key::Down, 2, false},   {Key::PadDown, 2, false}, {Key::Up, 0, false},
        {Key::Up, -1, true},   {Key::PadUp, -1, true},  {Key::Down, 0, false},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(nav.handle(keyEvent(s.key)).empty());
        EXPECT_EQ(nav.screen().focusedRow, s.focused);
        EXPECT_EQ(nav.screen().tabsFocused, s.tabs);
    }
    // From no focus at all, Up goes to the tab strip and Down to the first enabled row.
    UiNav fresh = navAt(1920, 1080, {menuRow(RowKind::Choice, "a", false), menuRow(RowKind::Choice, "b")});
    fresh.focusRow(-1, false);
    fresh.handle(keyEvent(Key::Down));
    EXPECT_EQ(fresh.screen().focusedRow, 1);
    fresh.focusRow(-1, false);
    fresh.handle(keyEvent(Key::Up));
    EXPECT_TRUE(fresh.screen().tabsFocused);
    // No rows: Up changes nothing.
    UiNav empty = navAt(1920, 1080, {});
    empty.handle(keyEvent(Key::Up));
    EXPECT_FALSE(empty.screen().tabsFocused);
}

TEST(MenuNavigation, FocusMovesScrollTheRowIntoView) {
    UiNav nav = navAt(1920, 1080, menuRows(20));
    // Row 14 ends at 15 x 59 = 885, so the view moves by just the 42 pixels that do not fit in
    // 843.
    for (int i = 0; i < 14; ++i) nav.handle(keyEvent(Key::Down));
    EXPECT_EQ(nav.screen().focusedRow, 14);
    EXPECT_EQ(nav.screen().scroll, 15 * 59 - 843);
    for (int i = 0; i < 10; ++i) nav.handle(keyEvent(Key::Down));
    EXPECT_EQ(nav.screen().focusedRow, 19);
    EXPECT_EQ(nav.screen().scroll, 337);
    // Nineteen steps lead from row 19 to row 0; one more would leave the rows for the tab strip.
    for (int i = 0; i < 19; ++i) nav.handle(keyEvent(Key::Up));
    EXPECT_EQ(nav.screen().focusedRow, 0);
    EXPECT_EQ(nav.screen().scroll, 0);
}

TEST(MenuNavigation, SliderSteps) {
    const struct {
        double fraction;
        int steps;
        int defaultSteps;
        Key key;
        std::optional<double> result;
    } cases[] = {
        {0.25, 10, 10, Key::Right, 0.4},  // 2.5 goes to step 3 first
        {0.3, 10, 10, Key::Right, 0.4},
        {1.0, 10, 10, Key::Right, std::nullopt},
        {0.0, 10, 10, Key::Left, std::nullopt},
        {0.05, 10, 10, Key::Left, 0.0},
        {0.0, 0, 10, Key::Right, 0.1},
        {0.0, 28, 10, Key::Right, 1.0 / 28},
        {0.0, 0, 4, Key::PadRight, 0.25},
        {0.5, -3, 0, Key::Right, 1.0},  // no usable step count at all: one step
        {0.999999999999, 10, 10, Key::Right, std::nullopt},
    };
    for (const auto& c : cases) {
        UiNav nav = navAt(1920, 1080, {sliderRow(c.fraction, c.steps)});
        nav.setSliderSteps(c.defaultSteps);
        const auto a = only(nav.handle(keyEvent(c.key)));
        SCOPED_TRACE(std::to_string(c.fraction) + " " + std::to_string(c.steps));
        ASSERT_EQ(a.has_value(), c.result.has_value());
        if (!a) continue;
        EXPECT_EQ(a->kind, ActionKind::Change);
        EXPECT_EQ(a->row, 0);
        // The comparison with Key::Left is enough because the table has no other key that moves
        // left.
        EXPECT_EQ(a->delta, c.key == Key::Left ? -1 : 1);
        EXPECT_DOUBLE_EQ(a->fraction, *c.result);
        // The navigation updates its own copy of the row, so a second key press before the caller
        // sends new rows starts from the new value.
        EXPECT_DOUBLE_EQ(nav.screen().rows[0].fraction, *c.result);
    }
    // Repeated steps continue from the new position.
    UiNav nav = navAt(1920, 1080, {sliderRow(0.0, 10)});
    // Two more presses than there are steps, to show that the value stops at 1.0.
    for (int i = 1; i <= 12; ++i) nav.handle(keyEvent(Key::Right));
    EXPECT_DOUBLE_EQ(nav.screen().rows[0].fraction, 1.0);
    // A disabled slider does not move.
    UiNav disabled = navAt(1920, 1080, {sliderRow(0.5, 10, false)});
    // focusRow accepts a disabled row, so the key really reaches the slider and is refused there.
    disabled.focusRow(0, false);
    EXPECT_FALSE(only(disabled.handle(keyEvent(Key::Right))));
}

// Enter moves a toggle forward but does nothing on a choice, which only changes with Left and
// Right. A dropdown opens its list only when a list function is installed and reports at least one
// option; otherwise Enter activates it like a button. Disabled rows and an unknown kind give no
// action.
TEST(MenuNavigation, SelectAndChangeByRowKind) {
    const DropdownInfo none{0, 0};
    const DropdownInfo list{5, 2};
    const struct {
        RowSpec row;
        std::optional<DropdownInfo> info;  // nullopt: no list function installed
        Key key;
        std::optional<ActionKind> kind;
        int delta;
        int cell;
    } cases[] = {
        {menuRow(RowKind::Toggle), std::nullopt, Key::Enter, ActionKind::Change, 1, -1},
        {menuRow(RowKind::Toggle), std::nullopt, Key::Left, ActionKind::Change, -1, -1},
        {menuRow(RowKind::Choice), std::nullopt, Key::Enter, std::nullopt, 0, -1},
        {menuRow(RowKind::Choice), std::nullopt, Key::PadLeft, ActionKind::Change, -1, -1},
        {menuRow(RowKind::Choice), std::nullopt, Key::Right, ActionKind::Change, 1, -1},
        {menuRow(RowKind::Button), std::nullopt, Key::PadA, ActionKind::Activate, 0, -1},
        {menuRow(RowKind::Button), std::nullopt, Key::Right, std::nullopt, 0, -1},
        {cellRow({"a", "b", "c"}), std::nullopt, Key::Enter, ActionKind::Activate, 0, 0},
        {menuRow(RowKind::Dropdown), std::nullopt, Key::Enter, ActionKind::Activate, 0, -1},
        {menuRow(RowKind::Dropdown), none, Key::Enter, ActionKind::Activate, 0, -1},
        {menuRow(RowKind::Dropdown), list, Key::Enter, ActionKind::DropdownOpened, 0, -1},
        {menuRow(RowKind::Dropdown), list, Key::Right, std::nullopt, 0, -1},
        {sliderRow(0.5), std::nullopt, Key::Enter, std::nullopt, 0, -1},
        {menuRow(RowKind::Toggle, "off", false), std::nullopt, Key::Enter, std::nullopt, 0, -1},
        {menuRow(RowKind::Button, "off", false), std::nullopt, Key::Enter, std::nullopt, 0, -1},
        {menuRow(static_cast<RowKind>(9)), std::nullopt, Key::Enter, std::nullopt, 0, -1},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i++);
        UiNav nav = navAt(1920, 1080, {c.row});
        nav.focusRow(0, false);
        // Installed after the rows and before the key: the function is asked for the option count
        // and selection when the list opens.
        if (c.info) nav.setDropdownInfo([info = *c.info](int) { return info; });
        const auto a = only(nav.handle(keyEvent(c.key)));
        ASSERT_EQ(a.has_value(), c.kind.has_value());
        if (!a) continue;
        EXPECT_EQ(a->kind, *c.kind);
        EXPECT_EQ(a->row, 0);
        EXPECT_EQ(a->delta, c.delta);
        EXPECT_EQ(a->cell, c.cell);
        // Only sliders report a position, and no slider in this table gives an action, so fraction
        // stays at 0.
        EXPECT_EQ(a->fraction, 0.0);
    }
}

TEST(MenuNavigation, CellsMoveWithLeftAndRight) {
    UiNav nav = navAt(1920, 1080, {cellRow({"a", "b", "c"}), cellRow({"x", "y"}, false)});
    nav.focusRow(0, false);
    // Movement stops at the last cell rather than wrapping: the third Right leaves cell 2 focused.
    const struct {
        Key key;
        int cell;
    } steps[] = {{Key::Right, 1}, {Key::Right, 2}, {Key::Right, 2}, {Key::Left, 1}};
    for (const auto& s : steps) {
        EXPECT_TRUE(nav.handle(keyEvent(s.key)).empty());
        EXPECT_EQ(nav.screen().focusedCell, s.cell);
    }
    auto a = only(nav.handle(keyEvent(Key::Enter)));
    EXPECT_EQ(a->cell, 1);
    // Also on a disabled row the cell moves (and is clamped to its cells).
    nav.focusRow(1, false);
    nav.handle(keyEvent(Key::Right));
    EXPECT_EQ(nav.screen().focusedCell, 1);
    EXPECT_TRUE(nav.handle(keyEvent(Key::Enter)).empty());
    nav.focusRow(0, false);
    // A jump far past the first cell is clamped to 0.
    EXPECT_TRUE(nav.moveCell(-10).empty());
    EXPECT_EQ(nav.screen().focusedCell, 0);
}

// A 1080 window whose row 6 has room for 8 list items below it.
UiNav listNav(int count, int selected) {
    UiNav nav = navAt(1920, 1080, menuRows(10, RowKind::Dropdown));
    // The counts are captured by value because the function is called later, when the list opens,
    // after listNav has returned.
    nav.setDropdownInfo([=](int) { return DropdownInfo{count, selected}; });
    nav.focusRow(6, false);
    return nav;
}

TEST(MenuNavigation, OpenListKeepsTheSelectionInView) {
    UiNav nav = listNav(20, 12);
    auto a = only(nav.handle(keyEvent(Key::Enter)));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, ActionKind::DropdownOpened);
    EXPECT_EQ(a->row, 6);
    ASSERT_EQ(nav.layout().options.size(), 8u);
    EXPECT_EQ(nav.screen().dropdownRow, 6);
    EXPECT_EQ(nav.screen().dropdownCount, 20);
    // The list scrolls just far enough to show the selection as the last of its 8 visible options:
    // 12 - 8 + 1 = 5.
    EXPECT_EQ(nav.screen().dropdownScroll, 5);
    EXPECT_EQ(nav.dropdownSelected(), 12);

    const struct {
        Key key;
        int selected;
        // The list scrolls only when the selection would leave the view. Down to 14 moves the
        // scroll to 7; Up to 13 then leaves it there, because 7 to 14 are visible.
        int scroll;
    } steps[] = {{Key::Down, 13, 6}, {Key::PadDown, 14, 7}, {Key::Up, 13, 7}};
    for (const auto& s : steps) {
        EXPECT_TRUE(nav.handle(keyEvent(s.key)).empty());
        EXPECT_EQ(nav.dropdownSelected(), s.selected);
        EXPECT_EQ(nav.screen().dropdownScroll, s.scroll);
    }
    for (int i = 0; i < 30; ++i) nav.handle(keyEvent(Key::Up));
    EXPECT_EQ(nav.dropdownSelected(), 0);
    EXPECT_EQ(nav.screen().dropdownScroll, 0);
    // Tabs and Left/Right do nothing while the list is open; the wheel neither.
    EXPECT_TRUE(nav.handle(keyEvent(Key::E)).empty());
    EXPECT_TRUE(nav.handle(keyEvent(Key::Left)).empty());
    EXPECT_TRUE(nav.handle(wheel(2)).empty());
    EXPECT_EQ(nav.screen().selectedTab, 0);
    EXPECT_EQ(nav.screen().scroll, 0);
    for (int i = 0; i < 30; ++i) nav.handle(keyEvent(Key::Down));
    EXPECT_EQ(nav.dropdownSelected(), 19);
    // The last page is full: 20 options less the 8 shown give a scroll of 12.
    EXPECT_EQ(nav.screen().dropdownScroll, 12);
    a = only(nav.handle(keyEvent(Key::Enter)));
    EXPECT_EQ(a->kind, ActionKind::DropdownChosen);
    EXPECT_EQ(a->row, 6);
    // The chosen option is passed in the cell field, while row still names the dropdown it belongs
    // to.
    EXPECT_EQ(a->cell, 19);
    // Closing must clear all three list fields, because the layout opens a list whenever the row
    // exists and the count is above 0.
    EXPECT_EQ(nav.screen().dropdownRow, -1);
    EXPECT_EQ(nav.screen().dropdownCount, 0);
    EXPECT_EQ(nav.screen().dropdownScroll, 0);

    // A selection out of range is clamped; Escape cancels.
    UiNav other = listNav(3, 50);
    other.handle(keyEvent(Key::Enter));
    EXPECT_EQ(other.dropdownSelected(), 2);
    a = only(other.handle(keyEvent(Key::Escape)));
    EXPECT_EQ(a->kind, ActionKind::DropdownCancelled);
    EXPECT_EQ(a->row, 6);
}

TEST(MenuNavigation, MouseOnAnOpenList) {
    UiNav nav = listNav(20, 12);
    nav.handle(keyEvent(Key::Enter));
    // Options 5..12 lie from y 502 down, 59 pixels each.
    EXPECT_TRUE(nav.handle(mouseMove(1300, 502 + 59 + 10)).empty());
    EXPECT_EQ(nav.dropdownSelected(), 6);
    // Leaving the list with the pointer keeps the last selection, so Enter would still have an
    // option to choose.
    EXPECT_TRUE(nav.handle(mouseMove(10, 10)).empty());
    EXPECT_EQ(nav.dropdownSelected(), 6);
    EXPECT_TRUE(nav.handle(mouseUp(1300, 502)).empty());
    // A right click cancels even when it lands on an option.
    auto a = only(nav.handle(rightClick(1300, 502)));
    EXPECT_EQ(a->kind, ActionKind::DropdownCancelled);
    EXPECT_EQ(a->row, 6);

    nav.handle(keyEvent(Key::Enter));
    // Opening the list again asks for the selection anew, so it is back at 12 with the scroll at
    // 5, whatever the pointer selected before. The press on the third visible option therefore
    // chooses 5 + 2 = 7.
    a = only(nav.handle(mouseDown(1300, 502 + 2 * 59)));
    EXPECT_EQ(a->kind, ActionKind::DropdownChosen);
    EXPECT_EQ(a->cell, 7);
    nav.handle(keyEvent(Key::Enter));
    // A press on the Back button while the list is open only closes the list.
    a = only(nav.handle(mouseDown(40, 1040)));
    EXPECT_EQ(a->kind, ActionKind::DropdownCancelled);
}

TEST(MenuNavigation, MouseWithoutAList) {
    UiNav nav = navAt(1920, 1080,
                      {sliderRow(0.0, 10), menuRow(RowKind::Choice), cellRow({"a", "b", "c"}),
                       menuRow(RowKind::Toggle, "off", false), menuRow(RowKind::Button)});
    // Hover focuses rows (disabled ones too), cells and the tab strip.
    nav.handle(mouseMove(500, 89 + 3 * 59 + 5));
    EXPECT_EQ(nav.screen().focusedRow, 3);
    // The cells of this row start at x 1014, 1224 and 1435, so 1300 lies in the middle one.
    nav.handle(mouseMove(1300, 89 + 2 * 59 + 5));
    EXPECT_EQ(nav.screen().focusedRow, 2);
    EXPECT_EQ(nav.screen().focusedCell, 1);
    const int tabX = nav.layout().tabs[2].box.x;
    nav.handle(mouseMove(tabX, 5));
    EXPECT_TRUE(nav.screen().tabsFocused);
    EXPECT_EQ(nav.screen().focusedRow, -1);
    // Hovering focuses the strip but keeps the selected tab; it takes a press to switch.
    EXPECT_EQ(nav.screen().selectedTab, 0);

    auto a = only(nav.handle(mouseDown(tabX, 5)));
    EXPECT_EQ(a->kind, ActionKind::Tab);
    EXPECT_EQ(a->row, 2);
    EXPECT_TRUE(nav.screen().tabsFocused);
    EXPECT_EQ(only(nav.handle(mouseDown(40, 1040)))->kind, ActionKind::Back);
    // Outside a list and a modal state, a right click means Back wherever it lands.
    EXPECT_EQ(only(nav.handle(rightClick(900, 500)))->kind, ActionKind::Back);

    const struct {
        int x, y;
        std::optional<ActionKind> kind;
        int delta;
        int cell;
    } presses[] = {
        {1020, 89 + 59 + 5, ActionKind::Change, -1, -1},        // decrease arrow
        {1300, 89 + 59 + 5, ActionKind::Change, 1, -1},         // value box
        {1620, 89 + 59 + 5, ActionKind::Change, 1, -1},         // increase arrow
        {500, 89 + 59 + 5, std::nullopt, 0, -1},                // label
        {1440, 89 + 2 * 59 + 5, ActionKind::Activate, 0, 2},    // third cell
        {500, 89 + 2 * 59 + 5, std::nullopt, 0, -1},            // a cell row outside its cells
        {1300, 89 + 3 * 59 + 5, std::nullopt, 0, -1},           // disabled toggle
        {500, 89 + 4 * 59 + 5, ActionKind::Activate, 0, -1},    // a plain button anywhere
        {1600, 89 + 5, std::nullopt, 0, -1},                    // slider readout
        {1692, 200, std::nullopt, 0, -1},                       // nothing there
    };
    // All presses go to the same UiNav, one after another, so each also runs with the focus the
    // previous one left. The last point gives nothing because five rows fit without a scrollbar.
    for (const auto& p : presses) {
        const auto got = only(nav.handle(mouseDown(p.x, p.y)));
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        ASSERT_EQ(got.has_value(), p.kind.has_value());
        if (!got) continue;
        EXPECT_EQ(got->kind, *p.kind);
        EXPECT_EQ(got->delta, p.delta);
        EXPECT_EQ(got->cell, p.cell);
    }
    // A press on a disabled row still focuses it.
    nav.handle(mouseDown(1300, 89 + 3 * 59 + 5));
    EXPECT_EQ(nav.screen().focusedRow, 3);
    EXPECT_FALSE(nav.screen().tabsFocused);
}

TEST(MenuNavigation, SliderDragEmitsOneActionPerStepCrossed) {
    UiNav nav = navAt(1920, 1080, {sliderRow(0.0, 10)});
    const RowLayout row = nav.layout().rows[0];
    ASSERT_EQ(row.track, (qol::Rect{1014, 115, 529, 7}));
    // Pressing where the knob already is changes nothing but starts the drag.
    EXPECT_TRUE(nav.handle(mouseDown(1014 + 15, 118)).empty());
    EXPECT_EQ(nav.dragRow(), 0);
    std::vector<double> fractions;
    // The knob travels 499 pixels and the loop goes 40 beyond that, so the far end is also checked
    // for extra actions. The pointer is at y 600, well below the row: a drag follows x alone.
    for (int x = 1014 + 15; x <= 1014 + 15 + 499 + 40; ++x) {
        for (const Action& a : nav.handle(mouseMove(x, 600))) {
            EXPECT_EQ(a.kind, ActionKind::Change);
            // Delta 0 marks a position set by the pointer; a key step sends -1 or 1.
            EXPECT_EQ(a.delta, 0);
            fractions.push_back(a.fraction);
        }
    }
    // The value snaps to the nearest of 10 steps and an action is sent only when it changes. The
    // first comes 25 pixels along, where 25 / 499 of 10 steps is just over 0.5 and rounds to 1.
    ASSERT_EQ(fractions.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(fractions[i], (i + 1) / 10.0);
    EXPECT_TRUE(nav.handle(mouseUp(0, 0)).empty());
    EXPECT_EQ(nav.dragRow(), -1);
    // After the release moves only hover.
    EXPECT_TRUE(nav.handle(mouseMove(1014, 118)).empty());
    EXPECT_DOUBLE_EQ(nav.screen().rows[0].fraction, 1.0);
    // A press on the track jumps there.
    auto a = only(nav.handle(mouseDown(1014 + 15 + 250, 118)));
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->fraction, 0.5);
    // A modal change ends the drag.
    nav.setModal(Modal::Question);
    EXPECT_EQ(nav.dragRow(), -1);
}

TEST(MenuNavigation, WheelScrollsTheRows) {
    UiNav nav = navAt(1920, 1080, menuRows(20));
    auto a = only(nav.handle(wheel(1)));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, ActionKind::Scroll);
    // A scroll action carries the new offset in its cell field, not the distance moved.
    EXPECT_EQ(a->cell, 59);
    EXPECT_EQ(nav.screen().scroll, 59);
    // A huge step count must end at the limit of 337 without overflowing when multiplied by the
    // row height. At the limit, further wheel steps in that direction send nothing.
    a = only(nav.handle(wheel(INT_MAX)));
    EXPECT_EQ(a->cell, 337);
    EXPECT_TRUE(nav.handle(wheel(3)).empty());
    EXPECT_EQ(only(nav.handle(wheel(INT_MIN)))->cell, 0);
    EXPECT_TRUE(nav.handle(wheel(-1)).empty());
    EXPECT_TRUE(nav.handle(promptInput(InputSource::Key, "A")).empty());
}

// What each input gives in each modal state (no list open).
TEST(MenuNavigation, ModalStatesTable) {
    struct Expect {
        std::optional<ActionKind> kind;
        int button = 0;
    };
    // Three differences between the states matter most. Enter confirms a question but cancels a
    // swap. In a capture, Escape cancels while the pad's B key gives nothing. Delete and captured
    // input only count in a capture. Presses are passed on as clicks with their position, button 1
    // for left and 3 for right.
    const Expect none{};
    const auto act = [](ActionKind k, int button = 0) { return Expect{k, button}; };
    const struct {
        const char* name;
        Event event;
        Expect capture, question, swap;
    } cases[] = {
        {"up", keyEvent(Key::Up), none, none, none},
        {"down", keyEvent(Key::PadDown), none, none, none},
        {"left", keyEvent(Key::Left), none, none, none},
        {"enter", keyEvent(Key::Enter), none, act(ActionKind::Confirm), act(ActionKind::Cancel)},
        {"pad a", keyEvent(Key::PadA), none, act(ActionKind::Confirm), act(ActionKind::Cancel)},
        {"escape", keyEvent(Key::Escape), act(ActionKind::CancelCapture), act(ActionKind::Cancel), act(ActionKind::Cancel)},
        {"pad b", keyEvent(Key::PadB), none, act(ActionKind::Cancel), act(ActionKind::Cancel)},
        {"prev tab", keyEvent(Key::Q), none, none, none},
        {"next tab", keyEvent(Key::PadRB), none, none, none},
        {"delete", keyEvent(Key::Delete), act(ActionKind::ClearInput), none, none},
        {"unknown key", keyEvent(static_cast<Key>(40)), none, none, none},
        {"input", promptInput(InputSource::Mouse, "Mouse_4"), act(ActionKind::Input), none, none},
        {"move", mouseMove(40, 1040), none, none, none},
        {"press", mouseDown(40, 1040), act(ActionKind::Click, 1), act(ActionKind::Click, 1), act(ActionKind::Click, 1)},
        {"release", mouseUp(40, 1040), none, none, none},
        {"right click", rightClick(40, 1040), act(ActionKind::Click, 3), act(ActionKind::Cancel), act(ActionKind::Cancel)},
        {"wheel", wheel(2), none, none, none},
    };
    for (const auto& c : cases) {
        for (const auto& [modal, expected] :
             {std::pair{Modal::Capture, c.capture}, std::pair{Modal::Question, c.question}, std::pair{Modal::Swap, c.swap}}) {
            // Each pair of event and state gets a fresh menu, so one event can't influence the
            // next. Twenty rows give the menu room to scroll, without which the check that the
            // wheel leaves the scroll alone would prove nothing.
            UiNav nav = navAt(1920, 1080, menuRows(20));
            nav.focusRow(2, false);
            nav.setModal(modal);
            // A copy, so that the comparison below uses the state from before the event.
            const Screen before = nav.screen();
            const auto a = only(nav.handle(c.event));
            SCOPED_TRACE(std::string(c.name) + " in modal " + std::to_string(static_cast<int>(modal)));
            ASSERT_EQ(a.has_value(), expected.kind.has_value());
            // A modal state never moves the focus, the tab or the scroll.
            EXPECT_EQ(nav.screen().focusedRow, before.focusedRow);
            EXPECT_EQ(nav.screen().selectedTab, before.selectedTab);
            EXPECT_EQ(nav.screen().scroll, before.scroll);
            if (!a) continue;
            EXPECT_EQ(a->kind, *expected.kind);
            if (a->kind == ActionKind::Click) {
                EXPECT_EQ(a->button, expected.button);
                // The point lies on the Back button, yet in a modal state it must come back as a
                // plain click with its coordinates.
                EXPECT_EQ(a->x, 40);
                EXPECT_EQ(a->y, 1040);
            }
            if (a->kind == ActionKind::Input) {
                EXPECT_EQ(a->source, InputSource::Mouse);
                EXPECT_EQ(a->text, "Mouse_4");
            }
        }
    }
}

// The counterpart to the modal table: Escape and the pad's B key now mean Back, while Delete and
// captured input are ignored.
TEST(MenuNavigation, NoModalStateTable) {
    const struct {
        const char* name;
        Event event;
        std::optional<ActionKind> kind;
    } cases[] = {
        {"escape", keyEvent(Key::Escape), ActionKind::Back}, {"pad b", keyEvent(Key::PadB), ActionKind::Back},
        {"delete", keyEvent(Key::Delete), std::nullopt},     {"input", promptInput(InputSource::Key, "A"), std::nullopt},
        {"page down", keyEvent(Key::PageDown), ActionKind::Tab},
    };
    for (const auto& c : cases) {
        UiNav nav = navAt(1920, 1080, menuRows(3));
        const auto a = only(nav.handle(c.event));
        ASSERT_EQ(a.has_value(), c.kind.has_value()) << c.name;
        if (a) {
            EXPECT_EQ(a->kind, *c.kind) << c.name;
        }
    }
}

TEST(MenuNavigation, SetRowsRepairsTheFocusForwardsOnly) {
    const auto rows = [](std::initializer_list<bool> enabled) {
        std::vector<RowSpec> r;
        for (bool e : enabled) r.push_back(menuRow(RowKind::Choice, "r", e));
        return r;
    };
    // New rows first clamp the old focus into range, then move it down to the next enabled row if
    // it landed on a disabled one. From row 2 the first case goes to 3. If no enabled row follows,
    // the focus stays where it is, disabled or not. No focus becomes the first enabled row, and an
    // empty list gives -1.
    const struct {
        int focusedBefore;
        std::vector<RowSpec> rows;
        int focused;
    } cases[] = {
        {2, rows({true, true, false, true}), 3},
        {9, rows({true, true, true, false}), 3},  // clamped onto a disabled last row: stays
        {1, rows({true, false, false}), 1},       // never moves backwards
        {-1, rows({false, true}), 1},
        {0, rows({}), -1},
    };
    for (const auto& c : cases) {
        UiNav nav = navAt(1920, 1080, menuRows(10));
        nav.focusRow(c.focusedBefore, false);
        nav.setRows(c.rows);
        EXPECT_EQ(nav.screen().focusedRow, c.focused) << c.focusedBefore;
    }
    UiNav nav = navAt(1920, 1080, menuRows(10));
    // While the tab strip has the focus, new rows must not pull it back to a row.
    nav.focusTabs();
    nav.setRows(menuRows(4));
    EXPECT_EQ(nav.screen().focusedRow, -1);
}

TEST(MenuNavigation, UpdateRowsKeepsStateOnlyWhenTheCountIsUnchanged) {
    UiNav nav = navAt(1920, 1080, menuRows(20, RowKind::Dropdown));
    nav.setDropdownInfo([](int) { return DropdownInfo{4, 1}; });
    nav.handle(wheel(2));
    nav.focusRow(5, false);
    nav.handle(keyEvent(Key::Enter));
    ASSERT_EQ(nav.screen().dropdownRow, 5);
    // The same number of rows counts as a refresh of the values, so the open list, its selection,
    // the focus and the scroll of 2 x 59 = 118 all survive.
    std::vector<RowSpec> same = menuRows(20, RowKind::Dropdown);
    same[5].value = "changed";
    nav.updateRows(same);
    EXPECT_EQ(nav.screen().rows[5].value, "changed");
    EXPECT_EQ(nav.screen().focusedRow, 5);
    EXPECT_EQ(nav.screen().scroll, 118);
    EXPECT_EQ(nav.screen().dropdownRow, 5);
    EXPECT_EQ(nav.screen().dropdownCount, 4);
    EXPECT_EQ(nav.dropdownSelected(), 1);

    // Another count closes the list. The focus stays on row 5, which still exists, but the scroll
    // is cut to the new limit of 42.
    nav.updateRows(menuRows(15, RowKind::Dropdown));
    EXPECT_EQ(nav.screen().rows.size(), 15u);
    EXPECT_EQ(nav.screen().dropdownRow, -1);
    EXPECT_EQ(nav.screen().dropdownCount, 0);
    EXPECT_EQ(nav.screen().focusedRow, 5);
    EXPECT_EQ(nav.screen().scroll, 15 * 59 - 843);

    // Column titles and window changes re-clamp the scroll.
    nav.setColumnTitles({"a", "b"});
    // A wheel turn past the end puts the scroll on the limit with titles, 101. Removing the titles
    // gives the rows 59 more pixels, so the limit falls back to 42 and the scroll has to follow.
    nav.handle(wheel(100));
    EXPECT_EQ(nav.screen().scroll, 15 * 59 - 784);
    nav.setColumnTitles({});
    EXPECT_EQ(nav.screen().scroll, 15 * 59 - 843);
    nav.setWindow(1280, 720);
    // At 720 a row is 40 high and the row area 560, so 15 rows leave 40 to scroll.
    EXPECT_EQ(nav.screen().scroll, 15 * 40 - 560);
}

// No window size is set, so the row height is 0, yet opening and moving through the list must
// work. One option counts as visible, which makes the scroll equal to the selection at each step.
TEST(MenuNavigation, AListOpenedBeforeTheWindowHasASize) {
    UiNav nav(halfSizePerByte, Proportions{});
    nav.setTabs({"Display"});
    nav.setRows(menuRows(3, RowKind::Dropdown));
    nav.setDropdownInfo([](int) { return DropdownInfo{12, 7}; });
    auto a = only(nav.handle(keyEvent(Key::Enter)));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, ActionKind::DropdownOpened);
    EXPECT_EQ(nav.layout().options.size(), 1u);
    EXPECT_EQ(nav.screen().dropdownScroll, 7);
    nav.handle(keyEvent(Key::Down));
    EXPECT_EQ(nav.dropdownSelected(), 8);
    EXPECT_EQ(nav.screen().dropdownScroll, 8);
    EXPECT_TRUE(nav.handle(mouseMove(0, 0)).empty());
    // No option can be hit in a window without a size, so the press counts as outside the list and
    // cancels it.
    a = only(nav.handle(mouseDown(0, 0)));
    EXPECT_EQ(a->kind, ActionKind::DropdownCancelled);
    // Once the window has its size the same list shows several options.
    nav.setWindow(1920, 1080);
    nav.handle(keyEvent(Key::Enter));
    EXPECT_GT(nav.layout().options.size(), 1u);
}

// Random events of every kind, in every modal state, over rows of every kind: no exception,
// at most one action each, and the open list's selection stays inside the list.
TEST(MenuNavigation, HandleNeverThrowsOnInput) {
    // The fixed seed makes a run repeatable with the same standard library, so a failure can be
    // reproduced.
    std::mt19937 rng(28);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Besides two normal windows there is one without a size, one of 21 pixels whose rows shrink
    // to 1 pixel, and one with a negative width.
    const int sizes[][2] = {{0, 0}, {1920, 1080}, {400, 240}, {21, 21}, {-5, 9}};
    for (const auto& size : sizes) {
        // The rows include awkward values on purpose: a slider at NaN, one with no steps, a
        // disabled one at 2.0 with -1 steps, and a kind that does not exist.
        std::vector<RowSpec> rows{sliderRow(0.5, 0),      sliderRow(std::nan(""), 28), menuRow(RowKind::Choice),
                                  menuRow(RowKind::Toggle), cellRow({"a", "b"}),          menuRow(RowKind::Dropdown),
                                  menuRow(static_cast<RowKind>(-4)), sliderRow(2.0, -1, false)};
        UiNav nav = navAt(size[0], size[1], rows);
        // The only dropdown is row 5, for which this gives 9 options with option 5 selected.
        nav.setDropdownInfo([&](int row) { return DropdownInfo{row * 3 - 6, row * 5 - 20}; });
        for (int i = 0; i < 4000; ++i) {
            if (pick(0, 200) == 0) nav.setModal(static_cast<Modal>(pick(0, 3)));
            // Drags and keys change the stored sliders, so the starting values, NaN among them,
            // are put back from time to time.
            if (pick(0, 300) == 0) nav.setRows(rows);
            Event e;
            // The casts can yield numbers that no enumerator has, such as the keys -2 and -1, and
            // handle has to take those as well.
            e.kind = static_cast<EventKind>(pick(0, 7));
            e.key = static_cast<Key>(pick(-2, 20));
            // About a quarter of the positions come from the whole int range, to exercise the hit
            // testing and slider arithmetic at its limits. The rest stay near the window so that
            // they often hit something.
            e.x = pick(0, 3) == 0 ? pick(INT_MIN, INT_MAX) : pick(-10, 2000);
            e.y = pick(0, 3) == 0 ? pick(INT_MIN, INT_MAX) : pick(-10, 1100);
            e.delta = pick(0, 5) == 0 ? pick(INT_MIN, INT_MAX) : pick(-3, 3);
            e.source = static_cast<InputSource>(pick(0, 3));
            Actions actions;
            ASSERT_NO_THROW(actions = nav.handle(e));
            ASSERT_LE(actions.size(), 1u);
            const Screen& s = nav.screen();
            // The selection only has a meaning while a list is open; with dropdownRow at -1 the
            // count is 0 and no selection could satisfy the check.
            if (s.dropdownRow >= 0) {
                ASSERT_GE(nav.dropdownSelected(), 0);
                ASSERT_LT(nav.dropdownSelected(), s.dropdownCount);
            }
        }
    }
}

}  // namespace
}  // namespace vorel::testsupport
