#pragma once

// The plain records the parts of the settings menu hand to each other: what the menu shows
// (Screen and its rows), what a page answers (MenuOutcome), the dialog and the rest painting
// needs (MenuDialog, MenuChrome), and the menu's fixed palette. No behaviour lives here.

#include "qol/keep_settings.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace qol::ui {

// Width in pixels of a text at a size in pixels, and the line height of a size.
using Measure = std::function<float(std::string_view, float)>;
using LineHeight = std::function<float(float)>;

// Any other value is a row with a label only.
enum class RowKind : std::int32_t { Slider = 0, Choice = 1, Toggle = 2, Button = 3, Dropdown = 4 };

// One row of the shown page. A value-initialised row is a disabled, empty Slider.
struct RowSpec {
    std::string label;
    RowKind kind = RowKind::Slider;
    std::string value;
    double fraction = 0;
    bool enabled = false;
    std::vector<std::string> cells;
    int steps = 0;  // below 1: the navigation model's default
    std::string widestValue;
};

// A page's row of a label, a kind and a value text, enabled unless said otherwise.
inline RowSpec menuRow(std::string label, RowKind kind, std::string value, bool enabled = true) {
    RowSpec r;
    r.label = std::move(label);
    r.kind = kind;
    r.value = std::move(value);
    r.enabled = enabled;
    return r;
}

// The navigation state that layout and painting read.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<std::string> tabs;
    int selectedTab = 0;
    std::vector<RowSpec> rows;
    std::vector<std::string> columnTitles;
    int focusedRow = -1;
    int focusedCell = 0;
    bool tabsFocused = false;
    int scroll = 0;
    int dropdownRow = -1;
    int dropdownCount = 0;
    int dropdownScroll = 0;
    std::string backLabel = "Back";
};

// A page's answer to an action. A value-initialised outcome asks for nothing.
struct MenuOutcome {
    bool changed = false;
    std::optional<std::string> question;
    DisplayValues before;
    DisplayValues after;
    bool keep = false;
    std::string message;
    bool quits = false;
    bool settings = false;
};

struct MenuDialog {
    std::string title;
    std::string message;  // may hold line breaks; wrapped by the dialog layout
    std::vector<std::string> buttons;
    int focus = 0;
    std::string note;
};

enum class InputDevice : std::int32_t { Keyboard = 0, Mouse = 1, Pad = 2 };

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    bool operator==(const Color&) const = default;
};

// The menu's palette; every member defaults to the colour the menu uses.
struct Palette {
    Color panel{0x16, 0x18, 0x1D};
    Color text{0xF2, 0xF2, 0xF2};
    Color disabledText{0xA6, 0xAA, 0xB3};
    Color focusBar{0x2F, 0x5F, 0xA8};
    Color focusText{0xFF, 0xFF, 0xFF};
    Color focusBorder{0xFF, 0xFF, 0xFF};
    Color control{0x2A, 0x2E, 0x37};
    Color sliderTrack{0x8A, 0x92, 0xA0};
    Color sliderFill{0x7F, 0xB2, 0xFF};
    Color tabUnderline{0x7F, 0xB2, 0xFF};
};

// Everything painting needs besides the screen and the layout.
struct MenuChrome {
    Palette palette;
    std::string help;
    InputDevice device = InputDevice::Keyboard;
    std::string hint;  // empty: the device's default hint
    float dim = 0.72f;
    float dialogDim = 0.5f;
    std::vector<std::string> options;
    int highlight = 0;
    int current = -1;
    std::optional<MenuDialog> dialog;
    Measure measure;        // empty: the UI font's width
    LineHeight lineHeight;  // empty: the UI font's line height
};

}  // namespace qol::ui
