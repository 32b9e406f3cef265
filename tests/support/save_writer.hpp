#pragma once

#include "tests/support/archive_writer.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/table_writer.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorel::testsupport {

inline constexpr std::size_t kSaveFileBytes = 42644;
inline constexpr std::size_t kSaveSlotBytes = 21040;
inline constexpr std::size_t kSaveSlotStarts[2] = {564, 21604};

// A save file described by values. The header fields default to a valid file; each can be
// overridden to build a broken one. The checksum is computed here bit by bit, apart from the
// library's table-driven one.
struct SaveFileSpec {
    Bytes options = Bytes(540, 0);
    std::array<Bytes, 2> slots = {Bytes(kSaveSlotBytes, 0), Bytes(kSaveSlotBytes, 0)};
    std::string signature = "KOLV_ENGINE_SAVE";
    std::uint16_t size = 42644;
    std::uint16_t version = 30;
    std::optional<std::uint32_t> checksum;  // replaces the computed one
};

Bytes writeSaveFile(const SaveFileSpec& spec);
// The file's CRC-32 register over the bytes without the final inversion, bit by bit.
std::uint32_t bitwiseSaveChecksum(const std::uint8_t* data, std::size_t size);

// Level-state record data: each record as id, size byte, three zero bytes and its data, then
// the end marker and the trailing zero bytes. `endMarker` false leaves the marker out.
Bytes levelStateRecords(const std::vector<std::pair<std::uint32_t, Bytes>>& records, std::size_t trailing = 0,
                        bool endMarker = true);
// Writes a level block (levels 1..8) into slot bytes: length, story progress, present byte and
// the record data.
void putLevelBlock(Bytes& slot, std::uint32_t level, const Bytes& records, std::int16_t story = 0,
                   std::uint8_t present = 1);
std::size_t levelBlockStart(std::uint32_t level);
// Bit n of the bit set that starts at `base`.
void setSlotBit(Bytes& slot, std::size_t base, std::size_t n);

// The game's tables as the save code reads them.
struct LevelsTableRow {
    std::string scene;               // column 21
    std::uint32_t locationKey = 0;   // column 11
    std::uint8_t total = 0;          // column 26: the level's collectables
    std::array<std::uint8_t, 8> levelRow{};  // fields at +67..+74
    std::uint16_t levelWord = 0;             // fields at +75 (low) and +76 (high)
};

struct CharactersTableRow {
    std::uint8_t startState = 2;  // field +12: below 2 unlocked at the start
    std::uint8_t column4 = 1;     // column 4 = field +4: 1 discounts the character, 0 gives both bits
    std::uint8_t plus33 = 0;      // field +33
    std::uint8_t linked = 0;      // field +34
    std::uint8_t next = 0;        // field +35
    std::uint8_t meleeWeapon = 0;    // column 71: row of the weapon table
    std::uint8_t soundCategory = 0;  // column 95: row of the sound table's character sounds
    std::uint64_t abilities = 0;     // columns 15 to 22: the ability mask, little-endian
    std::uint8_t attackKind = 0;     // column 23: the player's attack kind (row 9)
    std::uint8_t flags28 = 0;        // column 28
};

using CategoryTotals = std::array<std::array<std::uint8_t, 7>, 13>;  // [category][level - 2]

TableSheetSpec levelsSheet(const std::vector<LevelsTableRow>& rows);
TableSheetSpec charactersSheet(const std::vector<CharactersTableRow>& rows);
TableSheetSpec abilitiesSheet(const std::array<bool, 64>& locked);
TableSheetSpec superCountersSheet(const CategoryTotals& totals);

struct SaveTables {
    std::vector<LevelsTableRow> levels;
    std::vector<CharactersTableRow> characters;
    std::vector<std::pair<std::string, std::int32_t>> vehicles;  // the vehicle sheet's (name, hearts) rows
    std::array<bool, 64> lockedAbilities{};
    CategoryTotals categoryTotals{};

    Bytes levelsTable() const;      // tables/tableslevels.bxls
    Bytes charactersTable() const;  // tables/tablescharacters.bxls: characters, vehicles, abilities
    Bytes superCountersTable() const;
};

// Nine levels with scene names and totals, 141 characters (9, 10 and 20 unlocked at the start,
// 10 linked to 11 and chained on to 12, every third character from 30 discounted), a few
// locked abilities, varied category totals and the vehicles "Taxi" (3 hearts) and "Van" (5).
SaveTables sampleSaveTables();
// Adds the three tables under their archive names.
void addSaveTables(ArchiveWriter& writer, const SaveTables& tables);

// The slot a new game of these tables starts with, laid out here from the tables' values: the
// current level 2, in use, the party group byte, the start bytes, the characters that start
// unlocked with their links and chains, the abilities, level 2's unlock bit, the party records
// and the new-game bit. Chains must end (this fixture does not guard against loops).
Bytes newGameSlotBytes(const SaveTables& tables);

}  // namespace vorel::testsupport
