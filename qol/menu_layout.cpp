/*
 * Turns a Screen into pixel rectangles, and turns pixel positions back into the element they hit.
 * computeScale derives the sizes and rowBand adds where the rows start and end. computeLayout and
 * the scroll functions share that band, so an offset limited by one also fits the other. hitTest
 * needs the layout together with the Screen it was made from, because the boxes come from the
 * first and the row kinds from the second. sliderFractionAt reverses the knob placement in
 * computeLayout, so those two must change together. The contrast functions at the end work on
 * colours alone.
 */
#include "qol/menu_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qol::ui {

namespace {

// The vertical band of the rows, shared by layout and the scroll functions.
struct RowBand {
    // Kept with the band so that callers do not compute the scale a second time.
    Scale scale;
    int rowsTop = 0;
    int rowsBottom = 0;
    int viewHeight = 0;
    int maxScroll = 0;
};

// Column titles take one row height off the top of the band. With the default proportions, a
// height of 1080 gives rows of 59 and a padding of 30, so without titles the band runs from 89 to
// 932 and is 843 high. Twenty rows need 1180 pixels, which leaves a maxScroll of 337.
RowBand rowBand(const Screen& screen, const Proportions& p) {
    RowBand b;
    b.scale = computeScale(screen.width, screen.height, p);
    const Scale& s = b.scale;
    b.rowsTop = s.tabBarHeight + s.padding + (screen.columnTitles.empty() ? 0 : s.rowHeight);
    b.rowsBottom = s.height - s.footerHeight - s.hintHeight - s.padding;
    b.viewHeight = b.rowsBottom - b.rowsTop;
    const std::int64_t content = static_cast<std::int64_t>(screen.rows.size()) * s.rowHeight;
    // Rows that fit give a negative difference, which becomes 0: no scrolling.
    b.maxScroll = static_cast<int>(std::clamp<std::int64_t>(content - b.viewHeight, 0, std::numeric_limits<int>::max()));
    return b;
}

int measured(const Measure& measure, std::string_view text, float size) {
    return roundHalfAway(static_cast<double>(measure(text, size)));
}

int right(const Rect& r) { return r.x + r.w; }

}  // namespace

int roundHalfAway(double v) {
    if (!std::isfinite(v)) return 0;
    // Both limits are exact in a double, so a clamped value fits in int.
    v = std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                   static_cast<double>(std::numeric_limits<int>::max()));
    return static_cast<int>(std::lround(v));
}

// Sizes follow the height, and only the panel also depends on the width. With the default
// proportions, 1920 by 1080 gives text of 27, rows of 59, a text padding of 16, a panel of 1404
// starting at 258 and a control column of 632.
Scale computeScale(int width, int height, const Proportions& p) {
    Scale s;
    s.width = width;
    s.height = height;
    const double h = height;
    s.textSize = static_cast<float>(0.025 * h);
    s.minRowHeight = roundHalfAway(40.0 * h / 1080.0);
    s.rowHeight = std::max(roundHalfAway(0.055 * h), s.minRowHeight);
    s.padding = roundHalfAway(s.rowHeight * p.paddingPerRow);
    s.textPadding = roundHalfAway(static_cast<double>(s.textSize) * p.textPaddingPerSize);
    // The floor of 2 pixels keeps the thin lines visible in low windows.
    s.underline = std::max(2, roundHalfAway(p.underlinePerHeight * h));
    s.border = std::max(2, roundHalfAway(p.borderPerHeight * h));
    s.tabBarHeight = s.rowHeight;
    s.hintHeight = s.rowHeight;
    s.footerHeight = s.rowHeight;
    // The smaller limit wins: at a height of 1080 a 1920 wide window is held to 1404 by its
    // height, while a 1440 wide one gets 1296, its share of the width.
    s.panelWidth = std::min(roundHalfAway(width * p.panelShare), roundHalfAway(h * p.panelPerHeight));
    s.panelX = (width - s.panelWidth) / 2;
    s.controlWidth = roundHalfAway(s.panelWidth * p.controlShare);
    return s;
}

int clampScroll(const Screen& screen, int scroll, const Proportions& p) {
    return std::clamp(scroll, 0, rowBand(screen, p).maxScroll);
}

// Scrolls by the least amount that shows the whole row, and not at all if it is already in view.
// With rows of 59 and a view of 843, row 16 spans 944 to 1003, so an offset of 0 becomes 160. An
// index outside the rows only gets the current offset clamped.
int scrollToShowRow(const Screen& screen, int row, const Proportions& p) {
    const RowBand b = rowBand(screen, p);
    int scroll = screen.scroll;
    if (row >= 0 && row < static_cast<int>(screen.rows.size())) {
        const int top = row * b.scale.rowHeight;
        const int bottom = top + b.scale.rowHeight;
        if (scroll > top) scroll = top;
        if (bottom > scroll + b.viewHeight) scroll = bottom - b.viewHeight;
    }
    return std::clamp(scroll, 0, b.maxScroll);
}

int wheelScroll(const Screen& screen, int steps, const Proportions& p) {
    const RowBand b = rowBand(screen, p);
    // Computed in 64 bits, so a large step count cannot overflow before the clamp.
    const std::int64_t target = static_cast<std::int64_t>(screen.scroll) + static_cast<std::int64_t>(steps) * b.scale.rowHeight;
    return static_cast<int>(std::clamp<std::int64_t>(target, 0, b.maxScroll));
}

bool contains(const Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

std::vector<Rect> splitControl(const Rect& r, int count) {
    std::vector<Rect> boxes;
    if (count <= 0) return boxes;
    boxes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each edge is computed from the full width, so a box starts exactly where the previous
        // one ended and the rounding remainder is spread out. A width of 10 in 3 parts has edges
        // 0, 3, 6 and 10, giving widths 3, 3 and 4.
        const int x0 = r.w * i / count;
        const int x1 = r.w * (i + 1) / count;
        boxes.push_back({r.x + x0, r.y, x1 - x0, r.h});
    }
    return boxes;
}

// Lays out every row, including those scrolled out of view; these keep their boxes and have
// visible set to false. Row and option indexes in the result match those in the Screen.
UiLayout computeLayout(const Screen& screen, const Measure& measure, const Proportions& p) {
    const RowBand band = rowBand(screen, p);
    UiLayout L;
    L.scale = band.scale;
    const Scale& s = L.scale;
    const float size = s.textSize;

    // 1. Tabs, centred side by side.
    L.tabBar = {0, 0, s.width, s.tabBarHeight};
    std::vector<int> tabWidths;
    tabWidths.reserve(screen.tabs.size());
    int tabsTotal = 0;
    for (const std::string& title : screen.tabs) {
        // A short title still gets a tab at least minRowHeight wide, so it stays easy to click.
        tabWidths.push_back(std::max(measured(measure, title, size) + 2 * s.textPadding, s.minRowHeight));
        tabsTotal += tabWidths.back();
    }
    // Negative when the tabs are wider than the window, so they then stick out on both sides.
    int tabX = (s.width - tabsTotal) / 2;
    L.tabs.reserve(screen.tabs.size());
    for (std::size_t i = 0; i < screen.tabs.size(); ++i) {
        TabLayout t;
        t.box = {tabX, 0, tabWidths[i], s.tabBarHeight};
        t.selected = static_cast<int>(i) == screen.selectedTab;
        if (t.selected) {
            t.underline = {tabX, s.tabBarHeight - s.underline, tabWidths[i], s.underline};
            t.focused = screen.tabsFocused;
        }
        L.tabs.push_back(t);
        tabX += tabWidths[i];
    }

    // The label ends before the control by padding minus textPadding. With a panel of 1404 at 258,
    // the label runs from 274 to 1000 and the control starts at 1014, a gap of 14. Titles and rows
    // share both values, which keeps the columns aligned.
    const int labelWidth = s.panelWidth - s.controlWidth - s.padding - s.textPadding;
    const int controlX = s.panelX + s.panelWidth - s.controlWidth - s.textPadding;

    // 2. Column titles: the first over the labels, the others sharing the control column.
    if (!screen.columnTitles.empty()) {
        const int y = s.tabBarHeight + s.padding;
        L.header = {s.panelX, y, s.panelWidth, s.rowHeight};
        L.columnBoxes.push_back({s.panelX + s.textPadding, y, labelWidth, s.rowHeight});
        const std::vector<Rect> rest =
            splitControl({controlX, y, s.controlWidth, s.rowHeight}, static_cast<int>(screen.columnTitles.size()) - 1);
        L.columnBoxes.insert(L.columnBoxes.end(), rest.begin(), rest.end());
    }

    // 3. Fixed areas.
    const int footerY = s.height - s.footerHeight;
    L.help = {s.panelX, s.height - s.footerHeight - s.hintHeight, s.panelWidth, s.hintHeight};
    L.footer = {0, footerY, s.width, s.footerHeight};
    // A window too low for the band gives an area of height 0, not a negative one.
    L.rowsArea = {s.panelX, band.rowsTop, s.panelWidth, std::max(0, band.rowsBottom - band.rowsTop)};

    // 4. Back button at the window's left edge, the hint beside it.
    const int backWidth = std::max(measured(measure, screen.backLabel, size) + 2 * s.textPadding, 2 * s.minRowHeight);
    L.back = {s.padding, footerY, backWidth, s.footerHeight};
    // The three paddings are the ones left of the button, between button and hint, and right of
    // the hint.
    L.hint = {backWidth + 2 * s.padding, footerY, std::max(0, s.width - backWidth - 3 * s.padding), s.footerHeight};

    // 5. Scrolling.
    const int rowCount = static_cast<int>(screen.rows.size());
    L.contentHeight = rowCount * s.rowHeight;
    L.maxScroll = band.maxScroll;
    L.scroll = std::clamp(screen.scroll, 0, L.maxScroll);
    if (L.maxScroll > 0) {
        const int bar = std::max(2, roundHalfAway(s.rowHeight * p.scrollbarPerRow));
        const int x = s.panelX + s.panelWidth + s.padding;
        const std::int64_t view = L.rowsArea.h;
        // The thumb covers the same share of the track as the view covers of the content: with a
        // view of 843 and a content of 1180 it is 602 high. Long lists stop at minRowHeight, so
        // the thumb does not vanish.
        const int thumb = std::max<int>(s.minRowHeight, static_cast<int>(view * view / L.contentHeight));
        L.scrollTrack = {x, band.rowsTop, bar, L.rowsArea.h};
        // The thumb travels only the part of the track it does not cover, so at maxScroll its
        // lower edge meets the end of the track.
        const int offset = static_cast<int>((view - thumb) * L.scroll / L.maxScroll);
        L.scrollThumb = {x, band.rowsTop + offset, bar, thumb};
    }

    // 6. Rows.
    L.rows.resize(screen.rows.size());
    const bool rowFocusable = !screen.tabsFocused;
    for (int i = 0; i < rowCount; ++i) {
        const RowSpec& spec = screen.rows[static_cast<std::size_t>(i)];
        RowLayout& r = L.rows[static_cast<std::size_t>(i)];
        const int y = band.rowsTop - L.scroll + i * s.rowHeight;
        r.row = {s.panelX, y, s.panelWidth, s.rowHeight};
        r.label = {s.panelX + s.textPadding, y, labelWidth, s.rowHeight};
        r.control = {controlX, y, s.controlWidth, s.rowHeight};
        // Plain overlap test: a partly shown row counts as visible, one that merely touches the
        // edge of the area does not.
        r.visible = r.row.x < right(L.rowsArea) && L.rowsArea.x < right(r.row) && r.row.y < L.rowsArea.y + L.rowsArea.h &&
                    L.rowsArea.y < r.row.y + r.row.h;
        // The focus is on the tabs or on a row, so a leftover focusedRow is not drawn while the
        // tabs have it.
        r.focused = i == screen.focusedRow && rowFocusable;
        switch (spec.kind) {
        case RowKind::Slider: {
            // Sized for the widest value the row can show, not the current one, so the track keeps
            // its length while the value changes.
            const int readoutWidth =
                roundHalfAway(std::max(static_cast<double>(measure(spec.widestValue, size)),
                                       static_cast<double>(measure("100", size)))) +
                2 * s.textPadding;
            r.readout = {right(r.control) - readoutWidth, y, readoutWidth, s.rowHeight};
            const int length = s.controlWidth - readoutWidth - s.padding;
            const int thickness = std::max(2, roundHalfAway(p.trackPerRow * s.rowHeight));
            r.track = {r.control.x, y + (s.rowHeight - thickness) / 2, length, thickness};
            const int knob = std::max(thickness, roundHalfAway(p.knobPerRow * s.rowHeight));
            // A NaN position shows at the start rather than converting to garbage.
            const double fraction = std::isnan(spec.fraction) ? 0.0 : std::clamp(spec.fraction, 0.0, 1.0);
            // The knob travels the track length minus its own width, so it stays inside the track
            // at both 0 and 1.
            r.knob = {r.control.x + roundHalfAway(fraction * (length - knob)), y + (s.rowHeight - knob) / 2, knob, knob};
            break;
        }
        case RowKind::Choice:
        case RowKind::Toggle: {
            // On a narrow control each arrow is limited to a third, which leaves the value box at
            // least as much room.
            const int arrow = std::min(s.minRowHeight, s.controlWidth / 3);
            r.decrease = {r.control.x, y, arrow, s.rowHeight};
            r.increase = {right(r.control) - arrow, y, arrow, s.rowHeight};
            r.value = {r.control.x + arrow, y, s.controlWidth - 2 * arrow, s.rowHeight};
            break;
        }
        case RowKind::Button:
            r.value = r.control;
            r.cells = splitControl(r.control, static_cast<int>(spec.cells.size()));
            // focusedCell is shared by all rows and may come from a row with more cells, so it is
            // limited to this row's last cell.
            if (r.focused && !r.cells.empty())
                r.focusCell = std::clamp(screen.focusedCell, 0, static_cast<int>(r.cells.size()) - 1);
            break;
        case RowKind::Dropdown:
            r.value = r.control;
            break;
        default:
            break;
        }
        if (r.focused) {
            r.focusFill = r.row;
            r.focusOutline = r.row;
        }
    }

    // 7. The open list: below the row when the wanted height fits there, else above.
    if (screen.dropdownRow >= 0 && screen.dropdownRow < rowCount && screen.dropdownCount > 0) {
        const Rect& c = L.rows[static_cast<std::size_t>(screen.dropdownRow)].control;
        // The list opens upwards only when it does not fit below and there is more room above.
        // Take a control from 741 to 800, a footer at 1021 and rows of 59: below offers 221 and
        // above 682. Three options need 177 and open below; ten need 590 and open above.
        const std::int64_t below = static_cast<std::int64_t>(s.height - s.footerHeight) - (c.y + c.h);
        const std::int64_t above = static_cast<std::int64_t>(c.y) - s.tabBarHeight;
        const std::int64_t wanted = std::min(above, static_cast<std::int64_t>(screen.dropdownCount) * s.rowHeight);
        L.dropdownUp = !(below >= wanted);
        const std::int64_t room = L.dropdownUp ? above : below;
        // A window not sized yet has rows of height 0: one option shows, nothing divides by 0.
        const std::int64_t fits = s.rowHeight > 0 ? room / s.rowHeight : 1;
        const int shown = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(screen.dropdownCount, fits)));
        const int listHeight = shown * s.rowHeight;
        // Limits the first option so that the list has no empty places after the last one.
        L.firstOption = std::clamp(screen.dropdownScroll, 0, screen.dropdownCount - shown);
        L.dropdownBox = {c.x, L.dropdownUp ? c.y - listHeight : c.y + c.h, c.w, listHeight};
        L.options.reserve(static_cast<std::size_t>(shown));
        for (int k = 0; k < shown; ++k) L.options.push_back({c.x, L.dropdownBox.y + k * s.rowHeight, c.w, s.rowHeight});
        L.dropdownOpen = true;
    }
    return L;
}

// An open list takes the whole window: a point outside its options hits nothing, not what lies
// beneath.
Hit hitTest(const UiLayout& layout, const Screen& screen, int x, int y) {
    if (layout.dropdownOpen) {
        for (std::size_t k = 0; k < layout.options.size(); ++k) {
            if (contains(layout.options[k], x, y))
                return {HitTarget::Option, HitPart::Whole, layout.firstOption + static_cast<int>(k), -1};
        }
        return {};
    }
    if (contains(layout.back, x, y)) return {HitTarget::Back, HitPart::Whole, 0, -1};
    for (std::size_t i = 0; i < layout.tabs.size(); ++i) {
        if (contains(layout.tabs[i].box, x, y)) return {HitTarget::Tab, HitPart::Whole, static_cast<int>(i), -1};
    }
    if (layout.maxScroll > 0 && contains(layout.scrollTrack, x, y)) return {HitTarget::Scrollbar, HitPart::Whole, 0, -1};
    // Tested before the rows, because a partly scrolled row reaches beyond the area and must not
    // react there.
    if (!contains(layout.rowsArea, x, y)) return {};
    const std::size_t count = std::min(layout.rows.size(), screen.rows.size());
    for (std::size_t i = 0; i < count; ++i) {
        const RowLayout& r = layout.rows[i];
        if (!contains(r.row, x, y)) continue;
        Hit hit{HitTarget::Row, HitPart::Whole, static_cast<int>(i), -1};
        switch (screen.rows[i].kind) {
        case RowKind::Slider:
            // The whole height of the row counts as track, including the gap before the readout,
            // so the thin bar is easy to grab.
            if (x >= r.control.x && x < r.readout.x) hit.part = HitPart::Track;
            else if (contains(r.readout, x, y)) hit.part = HitPart::Readout;
            break;
        case RowKind::Choice:
        case RowKind::Toggle:
            if (contains(r.decrease, x, y)) hit.part = HitPart::Decrease;
            else if (contains(r.increase, x, y)) hit.part = HitPart::Increase;
            else if (contains(r.value, x, y)) hit.part = HitPart::Value;
            break;
        case RowKind::Button:
        case RowKind::Dropdown:
            // computeLayout fills cells only for buttons, so a dropdown passes through this loop
            // and reports Value.
            for (std::size_t c = 0; c < r.cells.size(); ++c) {
                if (contains(r.cells[c], x, y)) {
                    hit.part = HitPart::Cell;
                    hit.cell = static_cast<int>(c);
                    return hit;
                }
            }
            if (contains(r.control, x, y)) hit.part = HitPart::Value;
            break;
        default:
            break;
        }
        return hit;
    }
    return {};
}

double sliderFractionAt(const RowLayout& row, int x, int steps) {
    const int d = row.track.w - row.knob.w;
    // The knob has no room to travel, and dividing by the distance would fail or reverse the
    // direction.
    if (d < 1) return 0.0;
    const double t = std::clamp(static_cast<double>(x - row.knob.w / 2 - row.track.x) / d, 0.0, 1.0);
    if (steps >= 1) return static_cast<double>(roundHalfAway(t * steps)) / steps;
    return t;
}

namespace {

// Converts an sRGB channel to linear light, as the WCAG contrast formula requires; averaging the
// raw channel values would misjudge dark colours.
double linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(Color c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

}  // namespace

double contrastRatio(Color a, Color b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05 also
    // keeps black from causing a division by zero: black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The names are string literals, so the plain pointers in ContrastPair stay valid for the whole
// run.
std::vector<ContrastPair> contrastPairs(const Palette& p) {
    return {
        {"text on panel", p.text, p.panel},
        {"disabled text on panel", p.disabledText, p.panel},
        {"text on control", p.text, p.control},
        {"focus text on focus bar", p.focusText, p.focusBar},
        {"focus border on panel", p.focusBorder, p.panel},
        {"slider track on panel", p.sliderTrack, p.panel},
        {"slider fill on panel", p.sliderFill, p.panel},
        {"tab underline on panel", p.tabUnderline, p.panel},
    };
}

}  // namespace qol::ui
