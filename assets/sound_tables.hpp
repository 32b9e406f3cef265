#pragma once

#include "assets/table.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel::assets {

// One row of sheet 0 of the sound table. The eight values are the raw cells of columns
// 2, 3, 11, 12, 13, 14, 15 and 16; their meaning belongs to the sound-effect player.
struct SoundEffect {
    std::int32_t id = 0;  // the row number
    std::string name;
    std::array<std::uint32_t, 8> values{};
};

// The two mood tracks of a music set.
struct MusicSet {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};

struct SoundTables {
    std::vector<std::string> musicNames;
    std::vector<MusicSet> musicSets;
    std::vector<std::array<std::uint16_t, 34>> characterSounds;
};

std::vector<SoundEffect> parseSoundEffects(const Table& table);
// Null when the id is not below the number of effects.
const SoundEffect* findSoundEffect(const std::vector<SoundEffect>& effects, std::uint32_t id);
// The archive path of the effect's sound; empty for an effect without a sound.
std::string soundEffectPath(const SoundEffect& effect);

// Sheets 1 (music names), 2 (music sets) and 3 (character sounds) of the sound table.
SoundTables parseSoundTables(const Table& table);

std::uint32_t levelMusicSet(const Table& levels, std::uint64_t level);
std::int32_t characterSoundCategory(const Table& characters, std::uint64_t character);
std::uint32_t characterMeleeWeapon(const Table& characters, std::uint64_t character);
// The low 16 bits of columns 5 and 6 of the weapon's row, in that order.
std::array<std::uint16_t, 2> weaponSounds(const Table& weapons, std::uint64_t weapon);

}  // namespace vorel::assets
