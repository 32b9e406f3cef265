/*
 * Builds sample game tables and checks what the save code makes of them: the parsed new-game
 * tables, the 21040-byte slot of a new game, character unlock chains, level entries and option
 * resets. The slot tests turn sampleSaveTables or plainTables into NewGameTables, produce or edit
 * a slot and then read it back by byte offset or through bitSet. Failures are checked by their
 * exact text, and several cases also demand that the slot stays unchanged. The tests share no
 * state, so they can run in any order.
 */
#include "save/new_game.hpp"

#include "assets/table.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vorel::testsupport {
namespace {

// Bits count upwards from the lowest bit of the base byte: n = 61 from base 20924 is byte 20931,
// bit 5.
bool bitSet(const Bytes& slot, std::size_t base, std::size_t n) { return (slot[base + n / 8] >> (n % 8)) & 1; }

save::NewGameTables tablesOf(const SaveTables& tables) {
    return save::newGameTables(assets::parseTable(tables.levelsTable()), assets::parseTable(tables.charactersTable()));
}

TEST(NewGameTables, ReadFromTheTwoTables) {
    const SaveTables tables = sampleSaveTables();
    const save::NewGameTables read = tablesOf(tables);
    EXPECT_EQ(read.startBytes[0], tables.levels[1].levelRow[0]);
    EXPECT_EQ(read.startBytes[1], tables.levels[1].levelRow[1]);
    ASSERT_EQ(read.levelRows.size(), 9u);
    ASSERT_EQ(read.levelWords.size(), 9u);
    for (std::size_t l = 0; l < 9; ++l) {
        EXPECT_EQ(read.levelRows[l], tables.levels[l].levelRow) << l;
        EXPECT_EQ(read.levelWords[l], tables.levels[l].levelWord) << l;
    }
    ASSERT_EQ(read.characters.size(), 141u);
    for (std::size_t c = 0; c < 141; ++c) {
        const CharactersTableRow& row = tables.characters[c];
        // The order matters to the tests below, which write such rows by hand: start state,
        // whether column4 is zero, whether plus33 is exactly 1, linked character, next character.
        const std::array<std::uint8_t, 5> expected = {row.startState, static_cast<std::uint8_t>(row.column4 == 0),
                                                      static_cast<std::uint8_t>(row.plus33 == 1), row.linked, row.next};
        EXPECT_EQ(read.characters[c], expected) << c;
    }
    for (std::size_t j = 0; j < 64; ++j) EXPECT_EQ(read.lockedAbilities[j], tables.lockedAbilities[j]) << j;
}

TEST(NewGameTables, TableFaults) {
    const SaveTables tables = sampleSaveTables();
    const assets::Table levels = assets::parseTable(tables.levelsTable());
    const assets::Table characters = assets::parseTable(tables.charactersTable());

    TableSheetSpec wideField = levelsSheet(tables.levels);
    wideField.types[58] = 2;  // the field at +68 becomes a 16-bit word
    // A byte ends at 255; cut to eight bits, 300 would pass as 44, so the field has to be refused.
    wideField.rows[1][58] = TableCell(300);
    TableSheetSpec fewFields = charactersSheet(tables.characters);
    fewFields.types.resize(35);
    for (auto& row : fewFields.rows) row.resize(35, TableCell(0));
    const TableSheetSpec sheet0 = charactersSheet(tables.characters);
    const TableSheetSpec fewCharacters = charactersSheet({tables.characters.begin(), tables.characters.begin() + 140});
    TableSheetSpec noAbilityField = abilitiesSheet(tables.lockedAbilities);
    noAbilityField.types.resize(6);
    for (auto& row : noAbilityField.rows) row.resize(6, TableCell(0));
    TableSheetSpec fewAbilities = abilitiesSheet(tables.lockedAbilities);
    fewAbilities.rows.resize(63);
    // A filler for sheet 1, which puts the ability sheet at index 2, where it is looked up.
    TableSheetSpec other;
    other.types = {3};

    struct Case {
        const char* name;
        assets::Table levels, characters;
        std::string error;
    };
    // Each case damages one table and passes the other intact. The short sheets have one row too
    // few: 8 of 9 levels, 140 of 141 characters, 63 of 64 abilities.
    const Case cases[] = {
        {"levels without sheets", assets::Table{}, characters, "TablesLevels has no sheet 0"},
        {"levels of 8 rows",
         assets::parseTable(writeTable({levelsSheet({tables.levels.begin(), tables.levels.begin() + 8})})), characters,
         "TablesLevels sheet 0 is too short"},
        {"field +68 of 300", assets::parseTable(writeTable({wideField})), characters,
         "TablesLevels: field at byte +68 is not a byte"},
        {"140 characters", levels, assets::parseTable(writeTable({fewCharacters, other, abilitiesSheet(tables.lockedAbilities)})),
         "TablesCharacters sheet 0 is too short"},
        {"no field +35", levels, assets::parseTable(writeTable({fewFields, other, abilitiesSheet(tables.lockedAbilities)})),
         "TablesCharacters: no stored field at byte +35"},
        {"no sheet 2", levels, assets::parseTable(writeTable({sheet0, other})), "TablesCharacters has no sheet 2"},
        {"63 ability rows", levels, assets::parseTable(writeTable({sheet0, other, fewAbilities})),
         "TablesCharacters sheet 2 is too short"},
        {"no field +6", levels, assets::parseTable(writeTable({sheet0, other, noAbilityField})),
         "TablesCharacters sheet 2: no stored field at byte +6"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { save::newGameTables(c.levels, c.characters); }), c.error) << c.name;
    }
}

TEST(NewGameTables, FromAnArchive) {
    const SaveTables tables = sampleSaveTables();
    TempDir dir;
    ArchiveWriter writer;
    addSaveTables(writer, tables);
    const auto [qar, csv] = writer.writeTo((dir.path() / "full").string());
    assets::VaskArchive archive(qar);
    archive.loadNames(csv);
    EXPECT_EQ(save::newGameTables(archive).levelRows[4], tables.levels[4].levelRow);

    ArchiveWriter levelsOnly;
    levelsOnly.add("tables/tableslevels.bxls", tables.levelsTable());
    const auto [qar2, csv2] = levelsOnly.writeTo((dir.path() / "partial").string());
    assets::VaskArchive partial(qar2);
    partial.loadNames(csv2);
    EXPECT_EQ(errorText([&] { save::newGameTables(partial); }), "not in archive: tables/tablescharacters.bxls");
}

TEST(NewGameSlot, LaysOutANewGame) {
    SaveTables spec = sampleSaveTables();
    spec.characters[9].plus33 = 1;
    spec.characters[110].plus33 = 0;
    const save::NewGameTables tables = tablesOf(spec);
    const Bytes slot = save::newGameSlot(tables);
    ASSERT_EQ(slot.size(), kSaveSlotBytes);

    EXPECT_EQ(slot[6], 2);
    EXPECT_EQ(slot[7], 0x04);
    EXPECT_EQ(slot[20923], 1);
    // Level bits come in pairs, two per level: level 2 starts at bit 4, which is 0x10 in byte
    // 20960.
    EXPECT_EQ(slot[20960], 0x10);
    EXPECT_EQ(slot[20961], 0);
    EXPECT_EQ(slot[21003], 0x20);
    EXPECT_EQ(slot[20915], tables.startBytes[0]);
    EXPECT_EQ(slot[20916], tables.startBytes[1]);
    EXPECT_EQ(Bytes(slot.begin(), slot.begin() + 6), Bytes(6, 0));           // play time, per mille
    EXPECT_EQ(Bytes(slot.begin() + 8, slot.begin() + 20816), Bytes(20808, 0));  // blocks, studs

    for (std::size_t j = 0; j < 64; ++j) {
        // The stored sense is inverted: a locked ability leaves its bit clear and an open one sets
        // it.
        EXPECT_EQ(bitSet(slot, 20974, j), !spec.lockedAbilities[j]) << j;
    }

    // 9 and 10 start unlocked with both bits, 10 brings 11 and its chain 12, 20 is discounted.
    const std::set<std::size_t> bothBits = {9, 10, 11, 12};
    // 9 is absent although both its bits are set: character 9 gets no first-unlock bit, as the
    // chain test below shows again.
    const std::set<std::size_t> firstUnlocks = {10, 11, 12, 20};
    for (std::size_t c = 0; c < 141; ++c) {
        EXPECT_EQ(bitSet(slot, 20924, 2 * c), bothBits.count(c) || c == 20) << c;
        EXPECT_EQ(bitSet(slot, 20924, 2 * c + 1), bothBits.count(c) > 0) << c;
        EXPECT_EQ(bitSet(slot, 21009, c), firstUnlocks.count(c) > 0) << c;
    }

    const Bytes party = {
        0, 0, 0, 0, 2, 0,     9, 9, 10, 1, 0, 9,    18, 0, 20, 15, 2, 19, 27, 0, 30, 20, 2, 29,
        34, 0, 40, 29, 2, 39, 44, 0, 48, 36, 2, 49, 49, 0, 58, 1, 2, 59,   81, 7, 93, 68, 2, 69,
    };
    EXPECT_EQ(Bytes(slot.begin() + 20816, slot.begin() + 20864), party);
}

// Compares the slot byte for byte with one that the test support builds from the unparsed spec, so
// a layout change has to be made on both sides.
TEST(NewGameSlot, MatchesTheFixtureLayout) {
    SaveTables spec = sampleSaveTables();
    EXPECT_EQ(save::newGameSlot(tablesOf(spec)), newGameSlotBytes(spec));
    for (std::size_t c = 9; c < 141; c += 4) spec.characters[c].startState = 1;
    spec.characters[60].next = 61;
    spec.characters[61].linked = 100;
    spec.characters[100].next = 12;
    EXPECT_EQ(save::newGameSlot(tablesOf(spec)), newGameSlotBytes(spec));
}

// Hand-made tables: characters with no links unless a case adds them.
save::NewGameTables plainTables() {
    // A 0 as linked or next character means that there is none, so no link can lead to character
    // 0.
    save::NewGameTables tables;
    tables.characters.assign(141, {2, 1, 0, 0, 0});
    tables.levelRows.assign(9, {});
    tables.levelWords.assign(9, 0);
    return tables;
}

// A walk follows both the linked and the next character of a row. Reaching a character twice by
// different routes is allowed; only a path that comes back to one of its own characters is an
// error.
TEST(CharacterChains, FollowLinksAndStopAtTheEnd) {
    save::NewGameTables tables = plainTables();
    tables.characters[30] = {0, 0, 0, 40, 31};  // 30: links 40, then goes on to 31
    tables.characters[31] = {0, 1, 0, 40, 0};   // 31 links 40 as well: no loop, just done
    tables.characters[40] = {0, 1, 0, 0, 41};
    tables.characters[41] = {0, 0, 0, 0, 0};
    // The last row written is 139, which names 140. Row 140 keeps its 0 and ends the chain; a next
    // of 141 would lie outside the bits.
    for (std::uint32_t c = 50; c < 140; ++c) tables.characters[c][4] = static_cast<std::uint8_t>(c + 1);
    Bytes slot(kSaveSlotBytes, 0);
    save::unlockCharacterChain(slot.data(), tables, 30);
    for (const std::size_t c : {30u, 31u, 40u, 41u}) EXPECT_TRUE(bitSet(slot, 20924, 2 * c)) << c;
    // The upper bit is set only where the second value of the row is 1: 31 and 40 have it, 30 and
    // 41 do not.
    EXPECT_FALSE(bitSet(slot, 20924, 2 * 30 + 1));
    EXPECT_TRUE(bitSet(slot, 20924, 2 * 31 + 1));
    EXPECT_TRUE(bitSet(slot, 20924, 2 * 40 + 1));
    EXPECT_FALSE(bitSet(slot, 20924, 2 * 41 + 1));
    EXPECT_TRUE(bitSet(slot, 21009, 41));

    save::unlockCharacterChain(slot.data(), tables, 50);  // a chain through every later id
    for (std::size_t c = 50; c <= 140; ++c) EXPECT_TRUE(bitSet(slot, 20924, 2 * c)) << c;

    // A bit that is already set does not count as a first unlock.
    Bytes again(kSaveSlotBytes, 0);
    setSlotBit(again, 20924, 2 * 41);
    save::unlockCharacterChain(again.data(), tables, 41);
    EXPECT_FALSE(bitSet(again, 21009, 41));
    // Here the bit was clear before the call, yet no first unlock is recorded: character 9 is an
    // exception.
    save::unlockCharacterChain(again.data(), tables, 9);
    EXPECT_FALSE(bitSet(again, 21009, 9));
    EXPECT_TRUE(bitSet(again, 20924, 2 * 9));
}

TEST(CharacterChains, BadLinksStopWithAnError) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::array<std::uint8_t, 5>>> rows;
        std::uint32_t start;
        std::string error;
    };
    // The ids run from 0 to 140, so 141 is the smallest bad one. Loops are found through linked,
    // next or a mix of both, and the text names the character the walk returned to.
    const Case cases[] = {
        {"next is 141", {{30, {0, 1, 0, 0, 141}}}, 30, "character id 141 outside the character bits"},
        {"link is 200", {{30, {0, 1, 0, 200, 0}}}, 30, "character id 200 outside the character bits"},
        {"start beyond the bits", {}, 141, "character id 141 outside the character bits"},
        {"next names itself", {{30, {0, 1, 0, 0, 30}}}, 30, "character chain leads back to character 30"},
        {"link names itself", {{30, {0, 1, 0, 30, 0}}}, 30, "character chain leads back to character 30"},
        {"a ring of three", {{30, {0, 1, 0, 0, 31}}, {31, {0, 1, 0, 0, 32}}, {32, {0, 1, 0, 0, 30}}}, 30,
         "character chain leads back to character 30"},
        {"a link back up the chain", {{30, {0, 1, 0, 0, 31}}, {31, {0, 1, 0, 35, 0}}, {35, {0, 1, 0, 0, 30}}}, 30,
         "character chain leads back to character 30"},
    };
    for (const Case& c : cases) {
        save::NewGameTables tables = plainTables();
        for (const auto& [id, row] : c.rows) tables.characters[id] = row;
        Bytes slot(kSaveSlotBytes, 0);
        EXPECT_EQ(errorText([&] { save::unlockCharacterChain(slot.data(), tables, c.start); }), c.error) << c.name;
        // The whole chain has to be checked before the first bit is written. A walk that set bits
        // as it went would leave 30, 31 and 32 unlocked in the ring of three.
        EXPECT_EQ(slot, Bytes(kSaveSlotBytes, 0)) << c.name;

        // A new game that starts one of these characters unlocked fails the same way.
        if (c.start < 141) {
            // Start state 0 means unlocked from the beginning. The condition above is needed
            // because id 141 has no row to change.
            tables.characters[c.start][0] = 0;
            EXPECT_EQ(errorText([&] { save::newGameSlot(tables); }), c.error) << c.name;
        }
    }

    save::NewGameTables shortTable = plainTables();
    shortTable.characters.resize(100);
    // 120 is within the 141 character bits but past the 100 rows that are left, so the second
    // limit, the table itself, stops it.
    shortTable.characters[50] = {0, 1, 0, 0, 120};
    Bytes slot(kSaveSlotBytes, 0);
    EXPECT_EQ(errorText([&] { save::unlockCharacterChain(slot.data(), shortTable, 50); }),
              "character id 120 outside TablesCharacters");
}

TEST(EnterLevel, MarksTheLevelAndCopiesItsRow) {
    const save::NewGameTables tables = tablesOf(sampleSaveTables());
    const Bytes fresh = save::newGameSlot(tables);
    struct Case {
        std::uint32_t level;
        // Goes into byte 7; bit 0 keeps the level row from being copied.
        std::uint8_t flags;
        std::uint32_t entered;
        std::uint8_t levelBits;  // byte 20960 after the entry (level 2 is unlocked in a new game)
        std::uint8_t current;
        bool rowCopied;
    };
    // Level 0 enters level 2, the current level of the fresh slot. Level 1 is entered without
    // becoming current or setting a bit in byte 20960. Level 3 adds bit 6, so 0x10 becomes 0x50.
    // Level 4 starts at bit 8, in the next byte, so 20960 stays as it was.
    const Case cases[] = {
        {0, 0x04, 2, 0x10, 2, true},
        {1, 0x04, 1, 0x10, 2, true},
        {3, 0x04, 3, 0x50, 3, true},
        {4, 0x05, 4, 0x10, 4, false},  // level-row lock
    };
    for (const Case& c : cases) {
        Bytes slot = fresh;
        slot[7] = c.flags;
        // The stud count has 64 bits, low half first: 0x55 above 0x11223344 gives 0x5511223344, so
        // swapped halves or a lost upper half would show.
        setU32(slot, 20808, 0x11223344);
        setU32(slot, 20812, 0x55);
        setU32(slot, 20880, 77);
        const save::LevelEntry entry = save::enterLevel(slot, c.level, tables);
        EXPECT_EQ(entry.level, c.entered) << c.level;
        EXPECT_EQ(entry.studs, 0x5511223344ull) << c.level;
        EXPECT_EQ(entry.superBricks, 77u) << c.level;
        EXPECT_EQ(slot[20960], c.levelBits) << c.level;
        EXPECT_EQ(slot[6], c.current) << c.level;
        const Bytes row(slot.begin() + 20993, slot.begin() + 21001);
        const std::array<std::uint8_t, 8>& expected = tables.levelRows[c.entered];
        EXPECT_EQ(row == Bytes(expected.begin(), expected.end()), c.rowCopied) << c.level;
        if (!c.rowCopied) {
            EXPECT_EQ(row, Bytes(8, 0)) << c.level;
        }
    }
    // Level 8 starts at bit 16, so its mark falls into the third byte, 20962, as bit 0.
    Bytes eight = fresh;
    save::enterLevel(eight, 8, tables);
    EXPECT_EQ(eight[20962], 0x01);

    Bytes small(21000, 0);
    EXPECT_EQ(errorText([&] { save::enterLevel(small, 2, tables); }), "the live slot is not 21040 bytes");
    Bytes beyond = fresh;
    EXPECT_EQ(errorText([&] { save::enterLevel(beyond, 9, tables); }), "level 9 outside TablesLevels");
    // The level is checked before anything is written, so a refused entry leaves no half-changed
    // slot.
    EXPECT_EQ(beyond, fresh);
    save::NewGameTables fewRows = tables;
    // levelWords keeps its 9 entries, so the limit follows the rows: 5 rows leave levels 0 to 4.
    fewRows.levelRows.resize(5);
    EXPECT_EQ(errorText([&] { save::enterLevel(beyond, 6, fewRows); }), "level 6 outside TablesLevels");
    EXPECT_EQ(beyond, fresh);
}

TEST(ResetSlotOptions, OnlySlotsZeroAndOne) {
    save::SaveImage image;
    std::fill(image.options(), image.options() + 540, 0x33);
    save::resetSlotOptions(image, 2);
    save::resetSlotOptions(image, 0xFFFFFFFF);
    EXPECT_EQ(Bytes(image.options(), image.options() + 540), Bytes(540, 0x33));
    save::resetSlotOptions(image, 1);
    Bytes expected(540, 0x33);
    // The offsets depend on the slot: 4 + slot becomes 10, 6 + slot becomes 8 and 492 + 24 * slot
    // becomes 0. Slot 1 gives 5, 7 and 516; slot 0 gives 4, 6 and 492.
    expected[5] = 10;
    expected[7] = 8;
    expected[516] = 0;
    EXPECT_EQ(Bytes(image.options(), image.options() + 540), expected);
    save::resetSlotOptions(image, 0);
    expected[4] = 10;
    expected[6] = 8;
    expected[492] = 0;
    EXPECT_EQ(Bytes(image.options(), image.options() + 540), expected);
}

}  // namespace
}  // namespace vorel::testsupport
