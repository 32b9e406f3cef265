/*
 * Places the subtitle box of a hidden bottom screen on a top canvas instead. drawMovieSubtitles
 * supplies the active settings, drawMovieSubtitlesFor measures the box from the lines, and
 * movieBubbleOffset turns that rectangle into the shift used for drawing.
 */
#include "qol/draw/movie_subtitles.hpp"

#include "frontend/pages.hpp"
#include "qol/bottom_screen.hpp"

#include <cstdint>
#include <limits>

namespace qol {

std::optional<std::pair<int, int>> movieBubbleOffset(const Settings& settings, const vorel::frontend::IntRect& box,
                                                     int canvasW, int canvasH) {
    if (!bottomScreenHidden(settings) || box.width <= 0 || box.height <= 0) return std::nullopt;
    // Summed in 64 bits: a box from a huge layout must not overflow the offset.
    const std::int64_t dy = static_cast<std::int64_t>(canvasH) - 2 * static_cast<std::int64_t>(box.y) - box.height;
    // Half the width beyond 320: a 400-wide canvas gives 40. Halving keeps the result within int,
    // so only dy needs a range check.
    const std::int64_t dx = (static_cast<std::int64_t>(canvasW) - 320) / 2;
    if (dy < std::numeric_limits<int>::min() || dy > std::numeric_limits<int>::max()) return std::nullopt;
    // With canvasH 240, y 10 and height 40, dy is 180: the box top moves to 190 and its lower edge
    // to 230, 10 above the canvas bottom.
    return std::make_pair(static_cast<int>(dx), static_cast<int>(dy));
}

bool drawMovieSubtitlesFor(const Settings& settings, vorel::frontend::Canvas& canvas,
                           vorel::frontend::Resources& resources, const std::vector<std::string>& lines) {
    if (!bottomScreenHidden(settings) || lines.empty()) return false;
    const vorel::frontend::IntRect box = vorel::frontend::subtitleBoxRect(resources, lines);
    const std::optional<std::pair<int, int>> offset = movieBubbleOffset(settings, box, canvas.width, canvas.height);
    if (!offset) return false;
    vorel::frontend::drawSubtitleBox(canvas, resources, lines, offset->first, offset->second);
    return true;
}

bool drawMovieSubtitles(vorel::frontend::Canvas& canvas, vorel::frontend::Resources& resources,
                        const std::vector<std::string>& lines) {
    return drawMovieSubtitlesFor(activeSettings(), canvas, resources, lines);
}

}  // namespace qol
