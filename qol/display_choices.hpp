#pragma once

#include "qol/settings.hpp"

#include <optional>
#include <vector>

namespace qol {

// Every mode at least 400x240; an empty list is valid.
bool choicesValid(const std::vector<Resolution>& modes);
// The mode with the largest area; on equal area the wider; on a full tie the earlier.
std::optional<Resolution> largestMode(const std::vector<Resolution>& modes);
// The largest mode when it is narrower or lower than the size, else the size.
Resolution clampToLargest(const Resolution& size, const std::vector<Resolution>& modes);
// Keeps a stored size within the largest mode; true when it changed the stored size.
bool clampStoredResolution(Settings& settings, const std::vector<Resolution>& modes);

}  // namespace qol
