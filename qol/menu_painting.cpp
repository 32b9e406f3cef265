/*
 * Paints the settings menu from a Screen and its computed UiLayout by appending draw calls to a
 * UiDrawList, back to front, so the order of calls decides what covers what. paintMenu bundles the
 * list, scale, text measuring and two derived sizes into a Painter, and the row and dialog helpers
 * draw through it. Menu geometry arrives ready in the layout; dialog geometry is worked out here
 * from the message text, and the hit test for dialog buttons reads that same result. No state is
 * kept between calls.
 */
#include "qol/menu_painting.hpp"

#include "render/ui_font.hpp"

#include <algorithm>
#include <string_view>

namespace qol::ui {

namespace {

using vorel::render::UiClip;
using vorel::render::UiColour;
using vorel::render::UiDrawList;
using vorel::render::UiRect;

// Picks the horizontal placement only; Painter::text centres vertically in both cases.
enum class Align { Left = 0, Centre = 1 };

// Maps channels from 0..255 to 0..1, so 51 becomes 0.2. Alpha is fixed at 1; translucency comes
// only from the dim calls in paintMenu.
UiColour colourOf(Color c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f}; }

UiRect rectOf(const Rect& r) {
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
}

UiClip clipOf(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

// Smaller by `inset` on top and bottom.
Rect shrunkVertically(const Rect& r, int inset) { return {r.x, r.y + inset, r.w, r.h - 2 * inset}; }
// Nothing is clamped, so both sides need to exceed twice the inset: a box 40 high with an inset of
// 4 becomes 32 high.
Rect shrunk(const Rect& r, int inset) { return {r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset}; }

// Holds references, two of them to locals of paintMenu, so it must not outlive that call.
// paintMenu fills it by position, which ties the order of these fields to its brace list.
struct Painter {
    UiDrawList& list;
    const Scale& scale;
    const Measure& measure;
    const LineHeight& lineHeight;
    float radius = 0;
    int inset = 0;
    Rect rowsArea;
    // True only while rows are painted; it makes text() test lines against rowsArea as well.
    bool rowsClip = false;

    // Draws a single line, centred vertically by line height and clipped to its box. Empty text or
    // a box without area draws nothing, and callers rely on that for optional parts.
    void text(std::string_view s, const Rect& box, Align align, Color colour) const {
        if (s.empty() || box.w <= 0 || box.h <= 0) return;
        const float size = scale.textSize;
        const float w = measure(s, size);
        float x = static_cast<float>(box.x);
        // In a box 100 wide, text 60 wide moves right by 20. Text 140 wide would give -20; the
        // clamp to 0 keeps its beginning readable and lets the clip cut only the end.
        if (align == Align::Centre) x += std::max(0.0f, (static_cast<float>(box.w) - w) / 2.0f);
        const float lh = lineHeight(size);
        const float y = static_cast<float>(box.y) + (static_cast<float>(box.h) - lh) / 2.0f;
        if (rowsClip) {
            // A text whose line band has left the visible part of its box is dropped, not cut.
            const float top = static_cast<float>(std::max(box.y, rowsArea.y));
            const float bottom = static_cast<float>(std::min(box.y + box.h, rowsArea.y + rowsArea.h));
            // With a box at y 90, height 40 and line height 20, the text band is 100 to 120. A
            // rows area ending at 110 keeps the text, one ending at 100 drops it, since touching
            // edges do not count.
            if (!(y < bottom && y + lh > top)) return;
        }
        list.pushClip(clipOf(box));
        list.text(std::string(s), size, x, y, colourOf(colour));
        list.popClip();
    }

    void fill(const Rect& r, Color colour, float cornerRadius) const { list.fill(rectOf(r), colourOf(colour), cornerRadius); }

    void border(const Rect& r, Color colour, float cornerRadius) const {
        list.border(rectOf(r), colourOf(colour), static_cast<float>(scale.border), cornerRadius);
    }

    // Two strokes through three points.
    void chevron(float x0, float y0, float x1, float y1, float x2, float y2, Color colour) const {
        const float t = static_cast<float>(scale.border);
        list.line(x0, y0, x1, y1, t, colourOf(colour));
        list.line(x1, y1, x2, y2, t, colourOf(colour));
    }
};

// The focus bar goes down first so that label and control land on top of it. `index` is the row's
// position in screen.rows and serves only to recognise the row whose list is open.
void paintRow(const Painter& p, const Palette& pal, const Screen& screen, const RowSpec& spec, const RowLayout& r,
              int index) {
    const Scale& s = p.scale;
    const Color valueColour = spec.enabled ? pal.text : pal.disabledText;
    if (r.focused) {
        p.fill(r.focusFill, pal.focusBar, 0);
        p.border(r.focusOutline, pal.focusBorder, 0);
    }
    // Focus outranks the disabled state for the label colour, while the value keeps the disabled
    // colour.
    p.text(spec.label, r.label, Align::Left, r.focused ? pal.focusText : valueColour);
    switch (spec.kind) {
    case RowKind::Slider: {
        const float trackRadius = static_cast<float>(r.track.h) / 2.0f;
        p.fill(r.track, pal.sliderTrack, trackRadius);
        // The filled part runs from the track's left edge to the middle of the knob, so its end is
        // hidden once the knob is painted over it. Track x 100 with a knob at 140, 20 wide, gives
        // 140 + 10 - 100 = 50.
        const float reach = static_cast<float>(r.knob.x) + static_cast<float>(r.knob.w) / 2.0f - static_cast<float>(r.track.x);
        if (spec.enabled && reach > 0) {
            p.list.fill({static_cast<float>(r.track.x), static_cast<float>(r.track.y), reach, static_cast<float>(r.track.h)},
                        colourOf(pal.sliderFill), trackRadius);
        }
        p.fill(r.knob, spec.enabled ? pal.text : pal.disabledText, static_cast<float>(r.knob.w) / 2.0f);
        p.fill(shrunkVertically(r.readout, p.inset), pal.control, p.radius);
        p.text(spec.value, r.readout, Align::Centre, valueColour);
        break;
    }
    case RowKind::Choice:
    case RowKind::Toggle: {
        p.fill(shrunkVertically(r.control, p.inset), pal.control, p.radius);
        const auto arrow = [&](const Rect& box, float direction) {
            const float cx = static_cast<float>(box.x) + static_cast<float>(box.w) / 2.0f;
            const float cy = static_cast<float>(box.y) + static_cast<float>(box.h) / 2.0f;
            // Half the arrow's height: 5.6 for a box 40 high, and never below 2 so that it stays
            // visible in tiny rows.
            const float a = std::max(2.0f, 0.14f * static_cast<float>(box.h));
            // direction -1 draws "<", +1 draws ">".
            p.chevron(cx - direction * a / 2, cy - a, cx + direction * a / 2, cy, cx - direction * a / 2, cy + a, valueColour);
        };
        arrow(r.decrease, -1.0f);
        arrow(r.increase, 1.0f);
        p.text(spec.value, r.value, Align::Centre, valueColour);
        break;
    }
    case RowKind::Button:
        // Without cells the row is a single button showing its value; with cells each one becomes
        // a button of its own and the value is not drawn.
        if (spec.cells.empty()) {
            const Rect box = shrunkVertically(r.control, p.inset);
            p.fill(box, pal.control, p.radius);
            p.text(spec.value, box, Align::Centre, valueColour);
        } else {
            const std::size_t cells = std::min(spec.cells.size(), r.cells.size());
            for (std::size_t c = 0; c < cells; ++c) {
                const Rect box = shrunk(r.cells[c], p.inset);
                p.fill(box, pal.control, p.radius);
                // A negative focusCell matches no cell, so no outline is drawn.
                if (static_cast<int>(c) == r.focusCell) p.border(box, pal.focusBorder, p.radius);
                p.text(spec.cells[c], box, Align::Centre, valueColour);
            }
        }
        break;
    case RowKind::Dropdown: {
        const Rect box = shrunkVertically(r.control, p.inset);
        p.fill(box, pal.control, p.radius);
        if (screen.dropdownRow == index) p.border(box, pal.focusBorder, p.radius);
        // The text stops minRowHeight short of the right edge to leave room for the chevron. With
        // a control 200 wide, minRowHeight 30 and padding 8, text covers 8 to 170 and the chevron
        // is centred at 185.
        p.text(spec.value,
               {r.control.x + s.textPadding, r.control.y, std::max(0, r.control.w - s.minRowHeight - s.textPadding), r.control.h},
               Align::Left, valueColour);
        const float cx = static_cast<float>(r.control.x + r.control.w - s.minRowHeight / 2);
        const float cy = static_cast<float>(r.control.y) + static_cast<float>(r.control.h) / 2.0f;
        const float a = std::max(2.0f, 0.14f * static_cast<float>(r.control.h));
        p.chevron(cx - a, cy - a / 2, cx, cy + a / 2, cx + a, cy - a / 2, valueColour);
        break;
    }
    // Any other kind gets just the focus bar and its label.
    default:
        break;
    }
}

// Recomputes the dialog layout on every paint. A hit test matches what is drawn only if its layout
// comes from the same dialog, scale and measuring functions.
void paintDialog(const Painter& p, const Palette& pal, const MenuDialog& dialog) {
    const DialogLayout d = computeDialogLayout(dialog, p.scale, p.measure, p.lineHeight);
    p.fill(d.box, pal.panel, p.radius);
    p.border(d.box, pal.focusBorder, p.radius);
    p.text(dialog.title, d.title, Align::Centre, pal.text);
    // Safe to index in parallel because computeDialogLayout adds one rect per wrapped line, and
    // likewise one per button.
    for (std::size_t i = 0; i < d.lines.size(); ++i) p.text(d.lines[i], d.lineRects[i], Align::Centre, pal.text);
    p.text(dialog.note, d.note, Align::Centre, pal.text);
    for (std::size_t b = 0; b < d.buttons.size(); ++b) {
        // A focus value outside the button range highlights none of them.
        const bool focused = static_cast<int>(b) == dialog.focus;
        p.fill(d.buttons[b], focused ? pal.focusBar : pal.control, p.radius);
        if (focused) p.border(d.buttons[b], pal.focusBorder, p.radius);
        p.text(dialog.buttons[b], d.buttons[b], Align::Centre, focused ? pal.focusText : pal.text);
    }
}

}  // namespace

std::string defaultHintText(InputDevice device) {
    switch (device) {
    case InputDevice::Keyboard:
        return "Up/Down move  Left/Right change  Enter select  Esc back";
    case InputDevice::Mouse:
        return "Click select  Wheel scroll  Right-click back";
    case InputDevice::Pad:
        return "D-pad move  A select  B back  LB/RB tabs";
    }
    return "";
}

// A measuring function supplied by the chrome wins; an empty one falls back to the UI font.
// lineHeightOf follows the same rule, so supply both or neither to keep widths and heights from
// one font.
Measure measureOf(const MenuChrome& chrome) {
    if (chrome.measure) return chrome.measure;
    return [](std::string_view text, float size) { return vorel::render::uiTextWidth(text, size); };
}

LineHeight lineHeightOf(const MenuChrome& chrome) {
    if (chrome.lineHeight) return chrome.lineHeight;
    return [](float size) { return vorel::render::uiFontMetrics(size).lineHeight; };
}

// Wraps the message first, because the number of lines sets the box height and with it the
// vertical position of everything else.
DialogLayout computeDialogLayout(const MenuDialog& dialog, const Scale& s, const Measure& measure,
                                 const LineHeight& lineHeight) {
    DialogLayout d;
    // Takes 80% of the panel but leaves a padding free on each side of the window. Panel 1000,
    // window 1280 and padding 20 give min(800, 1240) = 800, and a text width of 760.
    const int boxWidth = std::min(roundHalfAway(s.panelWidth * 0.8), s.width - 2 * s.padding);
    const int textWidth = std::max(0, boxWidth - 2 * s.padding);
    const int lineH = roundHalfAway(static_cast<double>(lineHeight(s.textSize)) * 1.25);

    // Greedy wrap, paragraph by paragraph; a word alone on its line stays even when too wide.
    const auto fits = [&](const std::string& line) { return measure(line, s.textSize) <= static_cast<float>(textWidth); };
    std::string_view rest = dialog.message;
    while (true) {
        const std::size_t end = rest.find('\n');
        std::string_view paragraph = rest.substr(0, end);
        std::string line;
        // With room for five characters, "aa bb cc" grows to "aa bb", fails with "cc", and yields
        // two lines. An empty paragraph never enters the loop, so blank lines in the message take
        // no space, and runs of spaces collapse because empty words are skipped.
        while (!paragraph.empty() || !line.empty()) {
            const std::size_t space = paragraph.find(' ');
            const std::string_view word = paragraph.substr(0, space);
            paragraph = space == std::string_view::npos ? std::string_view{} : paragraph.substr(space + 1);
            if (!word.empty()) {
                std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
                if (line.empty() || fits(joined)) {
                    line = std::move(joined);
                } else {
                    d.lines.push_back(std::move(line));
                    // Gives the moved-from string a defined value again before it is next read.
                    line = std::string(word);
                }
            }
            // Stands outside the word test so that a paragraph ending in several spaces still
            // flushes its last line.
            if (paragraph.empty() && !line.empty()) {
                d.lines.push_back(std::move(line));
                line.clear();
            }
        }
        // Must come before the substr below: npos + 1 wraps to 0, which would start the same text
        // again without end.
        if (end == std::string_view::npos) break;
        rest = rest.substr(end + 1);
    }

    const int lineCount = static_cast<int>(d.lines.size());
    const bool hasNote = !dialog.note.empty();
    const bool hasButtons = !dialog.buttons.empty();
    // With padding 20, row height 40, two lines of 20, no note and buttons: 20 + 40 + 40 + 0 + 60
    // + 20 = 180. Any change here has to match the positions assigned below.
    const int total = s.padding + s.rowHeight + lineCount * lineH + (hasNote ? s.rowHeight : 0) +
                      (hasButtons ? s.padding + s.rowHeight : 0) + s.padding;
    const int spare = s.height - total;
    // A dialog taller than the window is pinned to the top, so the title stays in view and the
    // overflow falls off the bottom.
    d.box = {(s.width - boxWidth) / 2, spare > 1 ? spare / 2 : 0, boxWidth, total};
    const int x = d.box.x + s.padding;
    d.title = {x, d.box.y + s.padding, textWidth, s.rowHeight};
    int y = d.title.y + s.rowHeight;
    // Leaves y just below the last line, which is where the note starts.
    for (int i = 0; i < lineCount; ++i, y += lineH) d.lineRects.push_back({x, y, textWidth, lineH});
    d.note = {x, y, textWidth, hasNote ? s.rowHeight : 0};

    if (hasButtons) {
        const int count = static_cast<int>(dialog.buttons.size());
        std::vector<int> widths;
        int row = (count - 1) * s.padding;
        for (const std::string& label : dialog.buttons) {
            widths.push_back(std::max(2 * s.minRowHeight, roundHalfAway(measure(label, s.textSize)) + 2 * s.textPadding));
            row += widths.back();
        }
        // When the natural widths do not fit, all buttons share the space equally: text width 400,
        // three buttons and padding 20 give (400 - 40) / 3 = 120 each. Longer labels are then cut
        // by the clip in Painter::text.
        if (row > textWidth) {
            const int shared = std::max(1, (textWidth - (count - 1) * s.padding) / count);
            std::fill(widths.begin(), widths.end(), shared);
            row = count * shared + (count - 1) * s.padding;
        }
        int bx = d.box.x + (d.box.w - row) / 2;
        // Measured up from the bottom edge, which leaves the extra padding counted in total as the
        // gap above the buttons.
        const int by = d.box.y + total - s.padding - s.rowHeight;
        for (int w : widths) {
            d.buttons.push_back({bx, by, w, s.rowHeight});
            bx += w + s.padding;
        }
    }
    return d;
}

// Returns the index into the dialog's buttons, or -1 for the gaps between them and everywhere
// else.
int hitDialogButton(const DialogLayout& layout, int x, int y) {
    for (std::size_t b = 0; b < layout.buttons.size(); ++b) {
        if (contains(layout.buttons[b], x, y)) return static_cast<int>(b);
    }
    return -1;
}

// Expects a layout computed from this same screen, since tabs, titles and rows are paired by
// index. Each of those loops stops at the shorter of the two lists, so a mismatch leaves items out
// instead of reading past the end.
void paintMenu(UiDrawList& list, const Screen& screen, const UiLayout& layout, const MenuChrome& chrome) {
    // 1. Metrics and the two derived sizes.
    const Measure measure = measureOf(chrome);
    const LineHeight lineHeight = lineHeightOf(chrome);
    const Scale& s = layout.scale;
    // A row height of 40 gives a corner radius of 4.8 and an inset of 4; the inset never drops
    // below 2.
    Painter p{list, s, measure, lineHeight, 0.12f * static_cast<float>(s.rowHeight),
              std::max(2, roundHalfAway(0.1 * s.rowHeight)), layout.rowsArea, false};
    const Palette& pal = chrome.palette;

    // 2. The game behind, dimmed.
    list.dim({0, 0, 0, chrome.dim});

    // 3. Tab bar, footer and the panel body between them.
    p.fill(layout.tabBar, pal.panel, 0);
    p.fill(layout.footer, pal.panel, 0);
    const int panelRight = s.panelX + s.panelWidth;
    const int scrollRight = layout.scrollTrack.x + layout.scrollTrack.w;
    // A scrollbar reaching past the panel widens the body to sit behind it. Panel 200 to 1000,
    // padding 20 and a track ending at 1015 give a body from 180 to 1035, limited to the window.
    const bool barRight = layout.maxScroll > 0 && scrollRight > panelRight;
    const int bodyLeft = std::max(0, s.panelX - s.padding);
    const int bodyRight = std::min(s.width, (barRight ? scrollRight : panelRight) + s.padding);
    p.fill({bodyLeft, s.tabBarHeight, std::max(0, bodyRight - bodyLeft), std::max(0, layout.footer.y - s.tabBarHeight)},
           pal.panel, 0);

    // 4. Tabs.
    const std::size_t tabs = std::min(layout.tabs.size(), screen.tabs.size());
    for (std::size_t i = 0; i < tabs; ++i) {
        const TabLayout& t = layout.tabs[i];
        if (t.focused) {
            p.fill(t.box, pal.focusBar, 0);
            p.border(t.box, pal.focusBorder, 0);
        }
        p.text(screen.tabs[i], t.box, Align::Centre, t.focused ? pal.focusText : pal.text);
        // Selected and focused are independent: the underline marks the selected tab even while
        // focus is elsewhere, and is drawn last so the focus bar cannot cover it.
        if (t.selected) p.fill(t.underline, pal.tabUnderline, 0);
    }

    // 5. Column titles.
    const std::size_t titles = std::min(layout.columnBoxes.size(), screen.columnTitles.size());
    for (std::size_t i = 0; i < titles; ++i)
        p.text(screen.columnTitles[i], layout.columnBoxes[i], i == 0 ? Align::Left : Align::Centre, pal.disabledText);

    // 6-8. Rows, clipped to the rows area.
    list.pushClip(clipOf(layout.rowsArea));
    p.rowsClip = true;
    const std::size_t rows = std::min(layout.rows.size(), screen.rows.size());
    for (std::size_t i = 0; i < rows; ++i) {
        // Skipping keeps the index intact, which paintRow needs to compare with dropdownRow.
        if (!layout.rows[i].visible) continue;
        paintRow(p, pal, screen, screen.rows[i], layout.rows[i], static_cast<int>(i));
    }
    // Has to be reset before the footer texts, or text() would drop those lying outside the rows
    // area.
    p.rowsClip = false;
    list.popClip();

    // 9. Scrollbar.
    if (layout.maxScroll > 0) {
        const float barRadius = static_cast<float>(layout.scrollTrack.w) / 2.0f;
        p.fill(layout.scrollTrack, pal.control, barRadius);
        p.fill(layout.scrollThumb, pal.sliderTrack, barRadius);
    }

    // 10. Help line.
    p.text(chrome.help, {layout.help.x + s.textPadding, layout.help.y, layout.help.w - s.textPadding, layout.help.h},
           Align::Left, pal.text);

    // 11. Back button.
    p.fill(shrunkVertically(layout.back, p.inset), pal.control, p.radius);
    p.text(screen.backLabel, layout.back, Align::Centre, pal.text);

    // 12. Input hint.
    p.text(chrome.hint.empty() ? defaultHintText(chrome.device) : chrome.hint, layout.hint, Align::Left, pal.text);

    // 13. The open list over everything but a dialog.
    if (layout.dropdownOpen) {
        // Painted after the rows clip is popped, so the list may extend beyond the rows area.
        p.fill(layout.dropdownBox, pal.control, p.radius);
        for (std::size_t k = 0; k < layout.options.size(); ++k) {
            const Rect& box = layout.options[k];
            // Converts a slot in the visible window to an index in the full list: firstOption 5
            // and slot 2 give option 7. The highlight and the current choice are compared in those
            // terms.
            const int n = layout.firstOption + static_cast<int>(k);
            const bool highlighted = n == chrome.highlight;
            if (highlighted) p.fill(box, pal.focusBar, 0);
            if (n == chrome.current) p.fill({box.x, box.y, 2 * s.border, box.h}, pal.sliderFill, 0);
            // An index without a matching option yields an empty text, so the slot keeps its
            // background but shows no label.
            const std::string_view option =
                n >= 0 && n < static_cast<int>(chrome.options.size()) ? std::string_view(chrome.options[static_cast<std::size_t>(n)])
                                                                      : std::string_view{};
            // Reserves the width of the current-choice stripe in every slot, so labels line up
            // whether or not the stripe is there.
            const int indent = 2 * s.border + s.textPadding;
            p.text(option, {box.x + indent, box.y, std::max(0, box.w - indent), box.h}, Align::Left,
                   highlighted ? pal.focusText : pal.text);
        }
        // Comes after the options so that their fills do not cover the outline.
        p.border(layout.dropdownBox, pal.focusBorder, p.radius);
    }

    // 14. The modal dialog on top.
    if (chrome.dialog) {
        // A second dim over the finished menu, including an open list, sets the dialog apart from
        // it.
        list.dim({0, 0, 0, chrome.dialogDim});
        paintDialog(p, pal, *chrome.dialog);
    }
}

}  // namespace qol::ui
