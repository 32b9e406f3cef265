#pragma once

#include "assets/archive.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::frontend {

// A save slot as the front end knows it: whether it holds a game and what the slot page shows.
struct SlotSummary {
    bool inUse = false;
    std::string playTime;  // as the save layer formats it; empty when not in use
    std::string percent;   // completion with the language's decimal separator; empty when not in use
    std::uint32_t locationKey = 0;  // gametext key of the current level's location; 0 for none
};

// Both slots of a save file, slot 0 first. Fails with "save file not found: <path>", "not a
// valid save file: <path>" or "TablesLevels missing in the archive"; the language only picks
// the decimal separator.
std::vector<SlotSummary> slotSummariesFromSave(const std::string& path, assets::VaskArchive& archive, int language);

}  // namespace vorel::frontend
