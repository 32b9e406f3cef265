#pragma once

#include "frontend/canvas.hpp"
#include "frontend/resources.hpp"
#include "qol/settings.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qol {

// Where the bottom screen's subtitle box goes on a top canvas when the bottom screen is
// hidden: the 320-wide frame centred, the box as far from the canvas's bottom as it was from
// the bottom screen's top. Nothing with the bottom screen shown or an empty box.
std::optional<std::pair<int, int>> movieBubbleOffset(const Settings& settings, const vorel::frontend::IntRect& box,
                                                     int canvasW, int canvasH);

// With the bottom screen hidden, draws the subtitle box the lines would take on the bottom
// screen onto the canvas at movieBubbleOffset; false when it drew nothing.
bool drawMovieSubtitlesFor(const Settings& settings, vorel::frontend::Canvas& canvas,
                           vorel::frontend::Resources& resources, const std::vector<std::string>& lines);
bool drawMovieSubtitles(vorel::frontend::Canvas& canvas, vorel::frontend::Resources& resources,
                        const std::vector<std::string>& lines);

}  // namespace qol
