/*
 * Builds save files, slots and the game tables behind them as raw bytes. Row structs become
 * sheets, SaveTables groups the sheets into tables, and addSaveTables puts these in an archive.
 * newGameSlotBytes reads the same row structs, so slot and tables agree when both come from one
 * SaveTables. Slots are edited in place at fixed offsets, and writeSaveFile joins two of them
 * behind the header and options.
 */
#include "tests/support/save_writer.hpp"

#include "tests/support/vehicle_fixture.hpp"

#include <stdexcept>

namespace vorel::testsupport {

std::uint32_t bitwiseSaveChecksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in without a branch. An empty range returns the start value 0xFFFFFFFF.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

Bytes writeSaveFile(const SaveFileSpec& spec) {
    // Fixed sizes keep the slots at their offsets: 24 header bytes + 540 options = 564, and 564 +
    // 21040 = 21604 for the second slot.
    if (spec.options.size() != 540 || spec.slots[0].size() != kSaveSlotBytes || spec.slots[1].size() != kSaveSlotBytes) {
        throw std::logic_error("save writer: options or slot of the wrong size");
    }
    Bytes out;
    putU32(out, 0);
    putU16(out, spec.size);
    putU16(out, spec.version);
    Bytes signature = textBytes(spec.signature);
    signature.resize(16, 0);
    putBytes(out, signature);
    putBytes(out, spec.options);
    putBytes(out, spec.slots[0]);
    putBytes(out, spec.slots[1]);
    // Filled in last, as it covers everything from byte 24 on. The size, version and signature lie
    // outside it, so changing them leaves the checksum as it was.
    setU32(out, 0, spec.checksum.value_or(bitwiseSaveChecksum(out.data() + 24, out.size() - 24)));
    return out;
}

Bytes levelStateRecords(const std::vector<std::pair<std::uint32_t, Bytes>>& records, std::size_t trailing,
                        bool endMarker) {
    Bytes out;
    for (const auto& [id, data] : records) {
        putU32(out, id);
        // The size field is one byte, so a record can describe at most 255 data bytes; with 3 data
        // bytes it takes 4 + 4 + 3 = 11 in all.
        putU8(out, static_cast<std::uint32_t>(data.size()));
        putU8(out, 0);
        putU16(out, 0);
        putBytes(out, data);
    }
    if (endMarker) putU32(out, 0xFFFFFFFFu);
    out.insert(out.end(), trailing, 0);
    return out;
}

std::size_t levelBlockStart(std::uint32_t level) {
    if (level == 1) return 18728;
    // Level 3 starts at 8 + 2080 = 2088 and level 8 at 12488. Level 1 does not follow this formula
    // and has its own place behind them.
    if (level >= 2 && level <= 8) return 8 + (level - 2) * 2080;
    throw std::logic_error("save writer: no block for level " + std::to_string(level));
}

void putLevelBlock(Bytes& slot, std::uint32_t level, const Bytes& records, std::int16_t story, std::uint8_t present) {
    const std::size_t start = levelBlockStart(level);
    if (records.size() > 2048) throw std::logic_error("save writer: record data over 2048 bytes");
    setU16(slot, start + 26, static_cast<std::uint32_t>(records.size()));
    setU16(slot, start + 28, static_cast<std::uint16_t>(story));
    slot.at(start + 30) = present;
    // The whole 2048-byte area is cleared first, so that a shorter record list leaves nothing of a
    // longer earlier one.
    std::fill(slot.begin() + static_cast<std::ptrdiff_t>(start + 31),
              slot.begin() + static_cast<std::ptrdiff_t>(start + 31 + 2048), 0);
    std::copy(records.begin(), records.end(), slot.begin() + static_cast<std::ptrdiff_t>(start + 31));
}

void setSlotBit(Bytes& slot, std::size_t base, std::size_t n) {
    // Bits count from the low end of each byte: n = 10 sets value 4 in byte base + 1.
    slot.at(base + n / 8) = static_cast<std::uint8_t>(slot.at(base + n / 8) | (1u << (n % 8)));
}

namespace {

constexpr std::uint8_t kByte = 3;
constexpr std::uint8_t kWord = 1;
constexpr std::uint8_t kText = 5;

// The levels sheet's columns: bytes, the location key word at column 11, the scene text at
// column 21, the total byte at column 26, and byte columns on to +76.
std::vector<std::uint8_t> levelsTypes() {
    std::vector<std::uint8_t> types(67, kByte);
    types[11] = kWord;
    types[21] = kText;
    return types;
}

std::size_t columnAt(const std::vector<TableCellPlace>& places, std::uint64_t offset) {
    for (std::size_t c = 0; c < places.size(); ++c) {
        if (places[c].size != 0 && places[c].offset == offset) return c;
    }
    throw std::logic_error("save writer: no column at byte +" + std::to_string(offset));
}

}  // namespace

TableSheetSpec levelsSheet(const std::vector<LevelsTableRow>& rows) {
    TableSheetSpec sheet;
    sheet.types = levelsTypes();
    std::uint64_t stride = 0;
    const std::vector<TableCellPlace> places = tableCellPlaces(sheet.types, {}, stride);
    for (const LevelsTableRow& row : rows) {
        std::vector<TableCell> cells(sheet.types.size(), TableCell(0));
        cells[11] = TableCell(row.locationKey);
        cells[21] = TableCell(row.scene);
        cells[26] = TableCell(std::uint32_t{row.total});
        // Looked up by byte offset, because the word and text columns are wider than one byte and
        // shift the later columns away from their index.
        for (std::size_t i = 0; i < 8; ++i) cells[columnAt(places, 67 + i)] = TableCell(std::uint32_t{row.levelRow[i]});
        cells[columnAt(places, 75)] = TableCell(static_cast<std::uint32_t>(row.levelWord & 0xFF));
        cells[columnAt(places, 76)] = TableCell(static_cast<std::uint32_t>(row.levelWord >> 8));
        sheet.rows.push_back(cells);
    }
    return sheet;
}

TableSheetSpec charactersSheet(const std::vector<CharactersTableRow>& rows) {
    TableSheetSpec sheet;
    // Every column a byte, so column c sits at byte +c; wide enough for the player's melee
    // weapon (column 71) and sound category (column 95).
    sheet.types.assign(96, kByte);
    for (const CharactersTableRow& row : rows) {
        std::vector<TableCell> cells(96, TableCell(0));
        cells[71] = TableCell(std::uint32_t{row.meleeWeapon});
        cells[95] = TableCell(std::uint32_t{row.soundCategory});
        cells[12] = TableCell(std::uint32_t{row.startState});
        cells[4] = TableCell(std::uint32_t{row.column4});
        cells[33] = TableCell(std::uint32_t{row.plus33});
        cells[34] = TableCell(std::uint32_t{row.linked});
        cells[35] = TableCell(std::uint32_t{row.next});
        // Mask bit 10 is bit 2 of the second byte, so it puts the value 4 in column 16.
        for (std::size_t i = 0; i < 8; ++i) cells[15 + i] = TableCell(static_cast<std::uint32_t>((row.abilities >> (8 * i)) & 0xFFu));
        cells[23] = TableCell(std::uint32_t{row.attackKind});
        cells[28] = TableCell(std::uint32_t{row.flags28});
        sheet.rows.push_back(cells);
    }
    return sheet;
}

TableSheetSpec abilitiesSheet(const std::array<bool, 64>& locked) {
    TableSheetSpec sheet;
    sheet.types.assign(7, kByte);
    for (std::size_t j = 0; j < 64; ++j) {
        // Row j holds j in the six columns before the lock column, which is 3 for a locked ability
        // and 0 otherwise.
        std::vector<TableCell> cells(7, TableCell(static_cast<int>(j)));
        cells[6] = TableCell(locked[j] ? 3 : 0);
        sheet.rows.push_back(cells);
    }
    return sheet;
}

TableSheetSpec superCountersSheet(const CategoryTotals& totals) {
    TableSheetSpec sheet;
    sheet.types.assign(8, kByte);
    for (std::size_t c = 0; c < 13; ++c) {
        std::vector<TableCell> cells(8, TableCell(0));
        cells[0] = TableCell(static_cast<int>(c));
        // Column 0 is the category, so level 2 (l = 0) lands in column 1 and level 8 in column 7.
        for (std::size_t l = 0; l < 7; ++l) cells[l + 1] = TableCell(std::uint32_t{totals[c][l]});
        sheet.rows.push_back(cells);
    }
    return sheet;
}

Bytes SaveTables::levelsTable() const { return writeTable({levelsSheet(levels)}); }

Bytes SaveTables::charactersTable() const {
    return writeTable({charactersSheet(characters), vehicleSheet(vehicles), abilitiesSheet(lockedAbilities)});
}

Bytes SaveTables::superCountersTable() const { return writeTable({superCountersSheet(categoryTotals)}); }

SaveTables sampleSaveTables() {
    SaveTables tables;
    const char* const scenes[9] = {"Hub", "Precinct", "Downtown", "Harbour", "Museum",
                                   "Rooftops", "Sewers", "Tower", "Finale"};
    for (std::uint32_t l = 0; l < 9; ++l) {
        LevelsTableRow row;
        row.scene = scenes[l];
        row.locationKey = 0x1000u + l;
        row.total = static_cast<std::uint8_t>(l == 0 ? 0 : 20 + 3 * l);
        // Steps of 16 keep the rows' values apart: row 1 gets 17 to 24, row 2 gets 33 to 40.
        for (std::size_t i = 0; i < 8; ++i) row.levelRow[i] = static_cast<std::uint8_t>(16 * l + i + 1);
        row.levelWord = static_cast<std::uint16_t>(0x0100u * l + 0x11u);
        tables.levels.push_back(row);
    }
    tables.characters.assign(141, CharactersTableRow{});
    for (std::size_t c = 0; c < 141; ++c) {
        CharactersTableRow& row = tables.characters[c];
        // This replaces the struct's default of 1, so characters below 30 get 0 here; character 20
        // is set back to 1 further down.
        row.column4 = (c >= 30 && c % 3 == 0) ? 1 : 0;
        row.plus33 = c % 2 == 0 ? 1 : 0;
    }
    tables.characters[9].startState = 0;
    tables.characters[10].startState = 1;
    tables.characters[10].linked = 11;
    tables.characters[11].next = 12;
    tables.characters[20].startState = 0;
    tables.characters[20].column4 = 1;
    tables.vehicles = {{"Taxi", 3}, {"Van", 5}};
    for (std::size_t j : {3u, 17u, 40u, 63u}) tables.lockedAbilities[j] = true;
    for (std::size_t c = 0; c < 13; ++c) {
        for (std::size_t l = 0; l < 7; ++l) tables.categoryTotals[c][l] = static_cast<std::uint8_t>((c * 7 + l * 5) % 11);
    }
    return tables;
}

namespace {

// Sets the bits of character c, then of its linked character by recursion and of its `next` chain
// by the loop; 0 ends either. In the sample tables character 10 sets bits 20 and 21, 11 sets 22
// and 23, and 12, reached through 11, sets 24 and 25.
void unlockFrom(Bytes& slot, const SaveTables& tables, std::size_t c) {
    while (c < 141) {
        const CharactersTableRow& row = tables.characters.at(c);
        for (std::size_t b = 0; b < 2; ++b) {
            // A discounted character gets just the first of its two bits: character 20 sets bit 40
            // but not 41.
            if (b == 1 && row.column4 != 0) break;
            const std::size_t n = 2 * c + b;
            // Has to look at bit n before the next line sets it, as a newly gained bit is what
            // marks the character in the set at 21009. Character 9 is left out of that set.
            if (!((slot[20924 + n / 8] >> (n % 8)) & 1) && c != 9) setSlotBit(slot, 21009, c);
            setSlotBit(slot, 20924, n);
        }
        if (row.linked != 0) unlockFrom(slot, tables, row.linked);
        c = row.next;
        if (c == 0) return;
    }
    throw std::logic_error("save writer: character id outside the character bits");
}

}  // namespace

Bytes newGameSlotBytes(const SaveTables& tables) {
    Bytes slot(kSaveSlotBytes, 0);
    slot[6] = 2;
    slot[7] = 0x04;
    slot[20923] = 1;
    slot[20915] = tables.levels.at(1).levelRow[0];
    slot[20916] = tables.levels.at(1).levelRow[1];
    for (std::size_t c = 9; c < 141; ++c) {
        if (tables.characters.at(c).startState < 2) unlockFrom(slot, tables, c);
    }
    for (std::size_t j = 0; j < 64; ++j) {
        if (!tables.lockedAbilities[j]) setSlotBit(slot, 20974, j);
    }
    setSlotBit(slot, 20960, 4);
    const std::uint8_t party[8][5] = {{0, 0, 0, 0, 0},      {9, 9, 10, 1, 9},     {18, 0, 20, 15, 19},
                                      {27, 0, 30, 20, 29},  {34, 0, 40, 29, 39},  {44, 0, 48, 36, 49},
                                      {49, 0, 58, 1, 59},   {81, 7, 93, 68, 69}};
    for (std::size_t j = 0; j < 8; ++j) {
        const std::size_t at = 20816 + 6 * j;
        std::copy(party[j], party[j] + 4, slot.begin() + static_cast<std::ptrdiff_t>(at));
        // The fifth value is a character id that goes to +5 and whose plus33 picks the byte at +4;
        // id 0 uses character 110 for the lookup. Record 1 has id 9, which is odd and so has
        // plus33 0 in the sample tables: byte 20826 becomes 2.
        const std::size_t owner = party[j][4] == 0 ? 110 : party[j][4];
        slot[at + 4] = tables.characters.at(owner).plus33 == 1 ? 0 : 2;
        slot[at + 5] = party[j][4];
    }
    slot[21003] = 0x20;
    return slot;
}

void addSaveTables(ArchiveWriter& writer, const SaveTables& tables) {
    writer.add("tables/tablescharacters.bxls", tables.charactersTable());
    writer.add("tables/tablessupercounters.bxls", tables.superCountersTable());
    writer.add("tables/tableslevels.bxls", tables.levelsTable());
}

}  // namespace vorel::testsupport
