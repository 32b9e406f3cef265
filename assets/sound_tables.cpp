/*
 * Picks the sound-related columns out of generic tables. The two parsers check the column count of
 * a sheet once and then copy its rows into plain lists, where a row's position serves as its
 * index. The remaining lookups read single cells straight from the first sheet for a given row. A
 * table without sheets is refused with a message that names the table.
 */
#include "assets/sound_tables.hpp"

#include <stdexcept>

namespace vorel::assets {

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// The result points into the table, so it is valid only while the table is.
const TableSheet& firstSheet(const Table& table, const char* noSheets) {
    if (table.sheets.empty()) fail(noSheets);
    return table.sheets.front();
}

// A negative row count reads as 0; cast directly, it would become an enormous loop bound.
std::uint64_t rowCount(const TableSheet& sheet) { return sheet.rows > 0 ? static_cast<std::uint64_t>(sheet.rows) : 0; }

// The order here is the order of SoundEffect::values: column 2 goes to values[0] and column 11 to
// values[2].
constexpr std::array<std::uint64_t, 8> kEffectColumns = {2, 3, 11, 12, 13, 14, 15, 16};
constexpr std::uint64_t kCharacterSoundCount = 34;

}  // namespace

std::vector<SoundEffect> parseSoundEffects(const Table& table) {
    const TableSheet& sheet = firstSheet(table, "sound effect table has no sheets");
    // The highest column read below is 16, counted from 0, so 17 must exist.
    if (sheet.columns.size() < 17) fail("sound effect sheet has too few columns");
    std::vector<SoundEffect> effects;
    effects.reserve(rowCount(sheet));
    for (std::uint64_t row = 0; row < rowCount(sheet); ++row) {
        SoundEffect effect;
        // The id is the row number and not a stored value, and no row is skipped, not even one
        // without a name. That is what lets findSoundEffect use an id directly as an index.
        effect.id = static_cast<std::int32_t>(row);
        effect.name = tableValue(sheet, row, 1).text;
        for (std::size_t i = 0; i < kEffectColumns.size(); ++i) {
            effect.values[i] = tableValue(sheet, row, kEffectColumns[i]).raw;
        }
        effects.push_back(std::move(effect));
    }
    return effects;
}

const SoundEffect* findSoundEffect(const std::vector<SoundEffect>& effects, std::uint32_t id) {
    // Correct only for a list still in the order parseSoundEffects gave it. Being unsigned, a -1
    // passed as id becomes a huge number and gives null.
    return id < effects.size() ? &effects[id] : nullptr;
}

std::string soundEffectPath(const SoundEffect& effect) {
    if (effect.name.empty()) return {};
    return "sounds/" + effect.name + ".bwav";
}

SoundTables parseSoundTables(const Table& table) {
    // Sheet 0 belongs to parseSoundEffects; this function reads sheets 1 to 3, so four must be
    // present.
    if (table.sheets.size() < 4) fail("sound effect table has fewer than four sheets");
    SoundTables tables;

    const TableSheet& names = table.sheets[1];
    if (names.columns.size() < 2) fail("music name sheet has too few columns");
    for (std::uint64_t row = 0; row < rowCount(names); ++row) {
        tables.musicNames.push_back(tableValue(names, row, 1).text);
    }

    const TableSheet& sets = table.sheets[2];
    if (sets.columns.size() < 3) fail("music set sheet has too few columns");
    for (std::uint64_t row = 0; row < rowCount(sets); ++row) {
        MusicSet set;
        // Only the low 8 bits are kept: a cell of 0x1FF becomes 0xFF.
        set.first = static_cast<std::uint8_t>(tableValue(sets, row, 1).raw);
        set.second = static_cast<std::uint8_t>(tableValue(sets, row, 2).raw);
        tables.musicSets.push_back(set);
    }

    const TableSheet& characters = table.sheets[3];
    // Column 0 is not read, so the 34 sounds lie in columns 1 to 34 and the sheet needs 35.
    if (characters.columns.size() < kCharacterSoundCount + 1) fail("character sound sheet has too few columns");
    for (std::uint64_t row = 0; row < rowCount(characters); ++row) {
        std::array<std::uint16_t, 34> sounds{};
        for (std::uint64_t i = 0; i < kCharacterSoundCount; ++i) {
            sounds[i] = static_cast<std::uint16_t>(tableValue(characters, row, i + 1).raw);
        }
        tables.characterSounds.push_back(sounds);
    }
    return tables;
}

std::uint32_t levelMusicSet(const Table& levels, std::uint64_t level) {
    return tableValue(firstSheet(levels, "level table has no sheets"), level, 24).raw;
}

std::int32_t characterSoundCategory(const Table& characters, std::uint64_t character) {
    // The raw word is taken as signed, so 0xFFFFFFFF comes out as -1.
    return static_cast<std::int32_t>(tableValue(firstSheet(characters, "character table has no sheets"), character, 95).raw);
}

std::uint32_t characterMeleeWeapon(const Table& characters, std::uint64_t character) {
    return tableValue(firstSheet(characters, "character table has no sheets"), character, 71).raw;
}

std::array<std::uint16_t, 2> weaponSounds(const Table& weapons, std::uint64_t weapon) {
    const TableSheet& sheet = firstSheet(weapons, "weapon table has no sheets");
    // Each sound keeps the low 16 bits of its cell; column 5 comes first in the pair, then column
    // 6.
    return {static_cast<std::uint16_t>(tableValue(sheet, weapon, 5).raw),
            static_cast<std::uint16_t>(tableValue(sheet, weapon, 6).raw)};
}

}  // namespace vorel::assets
