#pragma once

#include "assets/archive.hpp"
#include "assets/table.hpp"
#include "save/save_image.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vorel::save {

// What a new game and a level entry take from TablesLevels and TablesCharacters.
struct NewGameTables {
    std::array<std::uint8_t, 2> startBytes{};
    std::vector<std::array<std::uint8_t, 8>> levelRows;  // one per levels-table row
    std::vector<std::uint16_t> levelWords;
    // Per character: start state (below 2 unlocked), second bit with the first (1), the +33 flag,
    // linked character (0 none), next character of the chain (0 end).
    std::vector<std::array<std::uint8_t, 5>> characters;
    std::array<bool, 64> lockedAbilities{};
};

struct LevelEntry {
    std::uint32_t level = 0;
    std::uint64_t studs = 0;
    std::uint32_t superBricks = 0;
};

NewGameTables newGameTables(assets::VaskArchive& archive);
NewGameTables newGameTables(const assets::Table& levels, const assets::Table& characters);

std::vector<std::uint8_t> newGameSlot(const NewGameTables& tables);
// Unlocks a character with the characters linked to it and the rest of its chain. The slot
// pointer must reach the whole slot. Throws on an id outside the table or the character bits,
// and on a chain that leads back into itself.
void unlockCharacterChain(std::uint8_t* slot, const NewGameTables& tables, std::uint32_t character);
LevelEntry enterLevel(std::vector<std::uint8_t>& slot, std::uint32_t level, const NewGameTables& tables);
void resetSlotOptions(SaveImage& image, std::uint32_t slot);

}  // namespace vorel::save
