#pragma once

// Fixtures for the settings menu's screen model: text metrics that make every box exact (each
// byte half the text size wide, a line as high as the size) and row builders.

#include "qol/menu_screen.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vorel::testsupport {

inline float halfSizePerByte(std::string_view text, float size) { return 0.5f * size * static_cast<float>(text.size()); }
inline float lineAsHighAsSize(float size) { return size; }

inline qol::ui::RowSpec menuRow(qol::ui::RowKind kind, std::string label = "Row", bool enabled = true) {
    qol::ui::RowSpec row;
    row.label = std::move(label);
    row.kind = kind;
    row.enabled = enabled;
    row.value = "On";
    return row;
}

inline qol::ui::RowSpec sliderRow(double fraction, int steps = 0, bool enabled = true) {
    qol::ui::RowSpec row = menuRow(qol::ui::RowKind::Slider, "Volume", enabled);
    row.fraction = fraction;
    row.steps = steps;
    row.value = "50";
    return row;
}

inline qol::ui::RowSpec cellRow(std::vector<std::string> cells, bool enabled = true) {
    qol::ui::RowSpec row = menuRow(qol::ui::RowKind::Button, "Jump", enabled);
    row.cells = std::move(cells);
    return row;
}

// `count` enabled rows of one kind.
inline std::vector<qol::ui::RowSpec> menuRows(int count, qol::ui::RowKind kind = qol::ui::RowKind::Choice) {
    std::vector<qol::ui::RowSpec> rows;
    for (int i = 0; i < count; ++i) rows.push_back(menuRow(kind, "Row " + std::to_string(i)));
    return rows;
}

// A screen of that size with the rows given.
inline qol::ui::Screen menuScreen(int width, int height, std::vector<qol::ui::RowSpec> rows = {}) {
    qol::ui::Screen s;
    s.width = width;
    s.height = height;
    s.rows = std::move(rows);
    return s;
}

}  // namespace vorel::testsupport
