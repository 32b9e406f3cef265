#pragma once

// The settings menu's geometry in window pixels (origin top left, y down): a scale from the
// window height, the tab bar, the centred panel of rows, the footer, the scrollbar and an open
// dropdown list; hit testing, scroll limits and the palette's contrast checks. Every function
// is pure: the navigation model asks for a fresh layout whenever it needs one.

#include "qol/menu_screen.hpp"

#include <cstdint>
#include <vector>

namespace qol {

// Half-open on both axes.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool operator==(const Rect&) const = default;
};

}  // namespace qol

namespace qol::ui {

// The defaults are the proportions the menu uses.
struct Proportions {
    double panelPerHeight = 1.3;
    double panelShare = 0.9;
    double controlShare = 0.45;
    double paddingPerRow = 0.5;
    double textPaddingPerSize = 0.6;
    double trackPerRow = 0.12;
    double knobPerRow = 0.5;
    double underlinePerHeight = 0.004;
    double borderPerHeight = 0.003;
    double scrollbarPerRow = 0.12;
};

struct Scale {
    int width = 0;
    int height = 0;
    float textSize = 0;
    int rowHeight = 0;
    int minRowHeight = 0;
    int padding = 0;
    int textPadding = 0;
    int underline = 0;
    int border = 0;
    int tabBarHeight = 0;
    int hintHeight = 0;
    int footerHeight = 0;
    int panelX = 0;
    int panelWidth = 0;
    int controlWidth = 0;
};

struct TabLayout {
    Rect box;
    Rect underline;
    bool selected = false;
    bool focused = false;
};

struct RowLayout {
    Rect row;
    Rect label;
    Rect control;
    Rect decrease;
    Rect increase;
    Rect value;
    Rect track;
    Rect knob;
    Rect readout;
    std::vector<Rect> cells;
    int focusCell = -1;
    Rect focusFill;
    Rect focusOutline;
    bool visible = false;
    bool focused = false;
};

struct UiLayout {
    Scale scale;
    Rect tabBar;
    std::vector<TabLayout> tabs;
    Rect header;
    std::vector<Rect> columnBoxes;
    Rect rowsArea;
    std::vector<RowLayout> rows;
    int scroll = 0;
    int maxScroll = 0;
    int contentHeight = 0;
    Rect scrollTrack;
    Rect scrollThumb;
    bool dropdownOpen = false;
    bool dropdownUp = false;
    Rect dropdownBox;
    std::vector<Rect> options;
    int firstOption = 0;
    Rect help;
    Rect footer;
    Rect back;
    Rect hint;
};

enum class HitTarget : std::int32_t { None = 0, Tab = 1, Back = 2, Row = 3, Option = 4, Scrollbar = 5 };
enum class HitPart : std::int32_t {
    None = 0, Whole = 1, Decrease = 2, Increase = 3, Value = 4, Track = 5, Readout = 6, Cell = 7
};

struct Hit {
    HitTarget target = HitTarget::None;
    HitPart part = HitPart::None;
    int index = -1;
    int cell = -1;

    bool operator==(const Hit&) const = default;
};

struct ContrastPair {
    const char* name = "";
    Color foreground;
    Color background;
};

// lround: halves away from zero. A value that is not finite counts as 0 and the result is
// limited to the int range, so no measure or fraction can make the conversion undefined.
int roundHalfAway(double v);

Scale computeScale(int width, int height, const Proportions& proportions);
// `measure` must be callable.
UiLayout computeLayout(const Screen& screen, const Measure& measure, const Proportions& proportions);

int clampScroll(const Screen& screen, int scroll, const Proportions& proportions);
int scrollToShowRow(const Screen& screen, int row, const Proportions& proportions);
// Positive steps scroll towards the end of the rows.
int wheelScroll(const Screen& screen, int steps, const Proportions& proportions);

bool contains(const Rect& r, int x, int y);
Hit hitTest(const UiLayout& layout, const Screen& screen, int x, int y);
// The pointer's fraction along a slider's track, snapped to `steps` when it is at least 1.
double sliderFractionAt(const RowLayout& row, int x, int steps);
// `count` boxes that tile the rectangle's width exactly; none for a count below 1.
std::vector<Rect> splitControl(const Rect& r, int count);

// The contrast ratio of two colours, 1 (equal) to 21 (black on white).
double contrastRatio(Color a, Color b);
// The eight foreground and background pairs painting puts on screen.
std::vector<ContrastPair> contrastPairs(const Palette& palette);

}  // namespace qol::ui
