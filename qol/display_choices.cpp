/*
 * Finds the largest display mode in a list and holds a stored window size to it. The size is
 * swapped as a whole, never cut on one side, so a clamped size is a mode from the list.
 */
#include "qol/display_choices.hpp"

#include <algorithm>
#include <cstdint>

namespace qol {

namespace {

// The cast comes before the product, so the area is computed in 64 bits.
std::int64_t area(const Resolution& r) { return static_cast<std::int64_t>(r.w) * r.h; }

}  // namespace

bool choicesValid(const std::vector<Resolution>& modes) {
    return std::all_of(modes.begin(), modes.end(), [](const Resolution& r) { return resolutionValid(r); });
}

std::optional<Resolution> largestMode(const std::vector<Resolution>& modes) {
    std::optional<Resolution> best;
    for (const Resolution& r : modes) {
        if (!best || area(r) > area(*best) || (area(r) == area(*best) && r.w > best->w)) best = r;
    }
    return best;
}

Resolution clampToLargest(const Resolution& size, const std::vector<Resolution>& modes) {
    const std::optional<Resolution> largest = largestMode(modes);
    // One side too large is enough: with a largest mode of 1920x1080, 1600x1200 becomes 1920x1080,
    // so the width can grow.
    if (largest && (largest->w < size.w || largest->h < size.h)) return *largest;
    return size;
}

bool clampStoredResolution(Settings& settings, const std::vector<Resolution>& modes) {
    if (!settings.resolution || !choicesValid(modes)) return false;
    const Resolution before = *settings.resolution;
    const Resolution clamped = clampToLargest(before, modes);
    if (clamped == before) return false;
    return settings.setResolution(clamped);
}

}  // namespace qol
