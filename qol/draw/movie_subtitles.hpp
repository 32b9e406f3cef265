#pragma once

#include "frontend/canvas.hpp"
#include "qol/settings.hpp"

#include <optional>
#include <utility>

namespace qol {

// Where the bottom screen's subtitle box goes on a top canvas when the bottom screen is
// hidden: the 320-wide frame centred, the box as far from the canvas's bottom as it was from
// the bottom screen's top. Nothing with the bottom screen shown or an empty box.
std::optional<std::pair<int, int>> movieBubbleOffset(const Settings& settings, const vorel::frontend::IntRect& box,
                                                     int canvasW, int canvasH);

}  // namespace qol
