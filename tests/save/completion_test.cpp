/*
 * Checks the completion count of a save slot and the totals it is measured against. Totals are
 * read from three tables, directly or through an archive, and are then combined with a slot's
 * bytes to give collected and total counts and a capped per mille. The count is compared with a
 * second one worked out here from byte offsets, so a layout change has to be made in both places.
 * Other tests cover short views, ids out of range, unsigned wrap and malformed tables.
 */
#include "save/completion.hpp"

#include "assets/table.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <random>

namespace vorel::testsupport {
namespace {

// Counts set bits from first to last, both included. Bit n is in byte base + n / 8, lowest bit
// first, so bit 18 is bit 2 of the third byte.
std::uint32_t bitsSet(const Bytes& slot, std::size_t base, std::size_t first, std::size_t last) {
    std::uint32_t count = 0;
    for (std::size_t n = first; n <= last; ++n) count += (slot[base + n / 8] >> (n % 8)) & 1;
    return count;
}

// The count worked out straight from the slot layout, in 64 bits and before any subtraction.
struct Expected {
    std::int64_t collected = 0;
    std::int64_t total = 0;
};

// Signed 64-bit sums keep a result below zero visible here, where the 32-bit count under test
// wraps.
Expected expectedCount(const Bytes& slot, const save::CompletionTotals& totals) {
    Expected e;
    for (std::uint32_t level = 2; level <= 8; ++level) {
        const std::size_t block = levelBlockStart(level);
        // The level's own collected count is a single byte at offset 2079 of its block. Levels run
        // from 2 to 8, so the totals are indexed by level - 2.
        e.collected += slot[block + 2079];
        e.total += totals.levelTotals[level - 2];
        for (std::uint32_t c = 0; c < 13; ++c) {
            // Category 7 is not read from the level block but from a shared bit field with four
            // bits per level. Seven levels take 28 bits, bytes 20986 to 20989. The other
            // categories are little-endian 16-bit counters at the start of the block.
            e.collected += c == 7 ? bitsSet(slot, 20986, 4 * (level - 2), 4 * (level - 2) + 3)
                                  : slot[block + 2 * c] | slot[block + 2 * c + 1] << 8;
            e.total += totals.categoryTotals[c][level - 2];
        }
    }
    e.collected += bitsSet(slot, 20917, 0, 20) + bitsSet(slot, 20920, 0, 20);
    // Bits 18 to 281 are 264 bits, matching the 132 x 2 added to the total; bits 0 to 81 are 82,
    // matching 41 x 2.
    e.collected += bitsSet(slot, 20924, 18, 281) + bitsSet(slot, 20963, 0, 81);
    e.total += 21 * 2 + 132 * 2 + 41 * 2;
    const auto d = static_cast<std::int64_t>(totals.discountedCharacters.size());
    // Discounted characters come off both sides, so collected can fall below zero on an empty
    // slot.
    e.collected -= d;
    e.total -= d;
    return e;
}

save::CompletionTotals sampleTotals() {
    save::CompletionTotals totals;
    for (std::size_t l = 0; l < 7; ++l) totals.levelTotals[l] = static_cast<std::uint8_t>(30 + l);
    for (std::size_t c = 0; c < 13; ++c) {
        for (std::size_t l = 0; l < 7; ++l) totals.categoryTotals[c][l] = static_cast<std::uint8_t>(c + l + 1);
    }
    // 9 and 140 are the lowest and highest ids accepted, so both ends of the range are used.
    totals.discountedCharacters = {9, 33, 140};
    return totals;
}

// Random bytes; with `modest` the counters and collected counts stay small, so that the per
// mille lands below the cap.
Bytes randomSlot(unsigned seed, bool modest = false) {
    std::mt19937 random(seed);
    Bytes slot(kSaveSlotBytes);
    for (std::uint8_t& b : slot) b = static_cast<std::uint8_t>(random());
    if (modest) {
        for (std::uint32_t level = 2; level <= 8; ++level) {
            const std::size_t block = levelBlockStart(level);
            // Counters of 0 to 5 and level counts of 0 to 24 bound the result. Even with every bit
            // set, collected is at most 168 + 420 + 28 + 388 - 3 = 1001, against a sample total of
            // 1526.
            for (std::size_t c = 0; c < 13; ++c) setU16(slot, block + 2 * c, random() % 6);
            slot[block + 2079] = static_cast<std::uint8_t>(random() % 25);
        }
    }
    return slot;
}

TEST(CompletionCount, AgreesWithACountFromTheLayout) {
    const save::CompletionTotals totals = sampleTotals();
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // Even seeds give modest slots, which exercise the division itself; with odd seeds the
        // counters are free to run past the total and meet the cap.
        const Bytes slot = randomSlot(seed, seed % 2 == 0);
        const std::optional<save::CompletionCount> count = save::completionCounts({slot.data(), slot.size()}, totals);
        ASSERT_TRUE(count);
        const Expected e = expectedCount(slot, totals);
        EXPECT_EQ(count->collected, e.collected) << seed;
        EXPECT_EQ(count->total, e.total) << seed;
        const std::optional<std::uint16_t> permille = save::completionPermille({slot.data(), slot.size()}, totals);
        EXPECT_EQ(permille, std::min<std::int64_t>(1000, e.collected * 1000 / e.total)) << seed;
        if (seed % 2 == 0) {
            EXPECT_LT(*permille, 1000) << seed;
        }
    }
}

TEST(CompletionCount, ViewsAndTotalsThatCannotBeCounted) {
    const Bytes slot = randomSlot(7);
    const save::CompletionTotals totals = sampleTotals();
    struct Case {
        std::size_t size;
        bool counted;
    };
    // The last byte needed is 20989, the end of the category 7 bits, so 20990 bytes is the
    // shortest view that can be counted.
    for (const Case c : {Case{20000, false}, Case{20989, false}, Case{20990, true}, Case{21040, true}}) {
        EXPECT_EQ(save::completionCounts({slot.data(), c.size}, totals).has_value(), c.counted) << c.size;
        EXPECT_EQ(save::completionPermille({slot.data(), c.size}, totals).has_value(), c.counted) << c.size;
    }
    EXPECT_FALSE(save::completionCounts({nullptr, 21040}, totals));
    // Ids on either side of the range 9 to 140 make the whole count fail; they are not skipped.
    for (const std::uint8_t id : {0, 8, 141, 255}) {
        save::CompletionTotals bad = totals;
        bad.discountedCharacters.push_back(id);
        EXPECT_FALSE(save::completionCounts({slot.data(), slot.size()}, bad)) << int{id};
    }
}

TEST(CompletionCount, ANeverUsedSlotWrapsButShowsNoCompletion) {
    const Bytes slot(kSaveSlotBytes, 0);
    const save::CompletionTotals totals = sampleTotals();
    const std::optional<save::CompletionCount> count = save::completionCounts({slot.data(), slot.size()}, totals);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->collected, 0xFFFFFFFDu);  // 0 - 3 discounted characters
    EXPECT_GT(count->collected, count->total);
    // The overload taking two counts caps anything above its total at 1000, so for this wrapped
    // count the slot overload has to arrive at 0 by itself.
    EXPECT_EQ(save::completionPermille({slot.data(), slot.size()}, totals), 0);

    save::CompletionTotals none = totals;
    none.discountedCharacters.clear();
    const std::optional<save::CompletionCount> plain = save::completionCounts({slot.data(), slot.size()}, none);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->collected, 0u);
    EXPECT_EQ(save::completionPermille({slot.data(), slot.size()}, none), 0);
}

TEST(CompletionCount, PermilleOfCounts) {
    struct Case {
        std::uint32_t collected, total;
        std::uint16_t permille;
    };
    // A total of 0 gives 0 instead of dividing, fractions are dropped (2000 / 3 gives 666), and
    // collected above total is held at 1000.
    const Case cases[] = {
        {5, 0, 0}, {0, 0, 0}, {3, 2, 1000}, {1, 3, 333}, {2, 3, 666}, {999, 1000, 999},
        // Large enough that collected × 1000 leaves 32 bits.
        {5000000, 10000000, 500}, {4294967295u, 4294967295u, 1000}, {4294967295u, 4294967294u, 1000},
    };
    for (const Case& c : cases) EXPECT_EQ(save::completionPermille(c.collected, c.total), c.permille) << c.collected;
}

assets::Table table(const TableSheetSpec& sheet) { return assets::parseTable(writeTable({sheet})); }

TEST(CompletionTotals, ReadFromTheThreeTables) {
    SaveTables tables = sampleSaveTables();
    tables.characters[5].column4 = 1;   // rows below 9 never count
    tables.characters[40].column4 = 2;  // only 1 discounts
    const save::CompletionTotals totals = save::completionTotals(
        assets::parseTable(tables.levelsTable()), assets::parseTable(tables.superCountersTable()),
        assets::parseTable(tables.charactersTable()));
    for (std::uint32_t level = 2; level <= 8; ++level) {
        EXPECT_EQ(totals.levelTotals[level - 2], tables.levels[level].total);
    }
    for (std::size_t c = 0; c < 13; ++c) EXPECT_EQ(totals.categoryTotals[c], tables.categoryTotals[c]) << c;
    std::vector<std::uint8_t> discounted;
    // The expected ids are in ascending row order, and the vectors are compared element by
    // element, so order matters as well as content.
    for (std::size_t c = 9; c < 141; ++c) {
        if (tables.characters[c].column4 == 1) discounted.push_back(static_cast<std::uint8_t>(c));
    }
    EXPECT_EQ(totals.discountedCharacters, discounted);
    // Guards the comparison above: two empty lists would match without proving anything.
    EXPECT_FALSE(discounted.empty());
}

TEST(CompletionTotals, TableFaults) {
    const SaveTables tables = sampleSaveTables();
    const assets::Table levels = assets::parseTable(tables.levelsTable());
    const assets::Table counters = assets::parseTable(tables.superCountersTable());
    const assets::Table characters = assets::parseTable(tables.charactersTable());

    TableSheetSpec narrowLevels = levelsSheet(tables.levels);
    // Cutting to 26 columns removes index 26, the column the level totals are read from.
    narrowLevels.types.resize(26);
    for (auto& row : narrowLevels.rows) row.resize(26, TableCell(0));
    // Copied before any row grows: it has 27 column types while its rows still hold 26 cells. The
    // missing cell is added further down, when the smallest accepted sheet is built.
    TableSheetSpec wideEnough = narrowLevels;
    wideEnough.types.push_back(3);
    // Eight rows end at index 7, but level 8 needs row 8.
    TableSheetSpec shortLevels = levelsSheet({tables.levels.begin(), tables.levels.begin() + 8});
    TableSheetSpec bigCounter = superCountersSheet(tables.categoryTotals);
    bigCounter.types[3] = 1;  // a word column can hold 300
    bigCounter.rows[4][3] = TableCell(300);
    TableSheetSpec absentCounter = superCountersSheet(tables.categoryTotals);
    absentCounter.types[7] = 8;  // an optional byte the sheet does not store
    // Rows 0 to 139 leave out id 140, the last character that is read.
    TableSheetSpec fewCharacters = charactersSheet({tables.characters.begin(), tables.characters.begin() + 140});

    struct Case {
        const char* name;
        assets::Table levels, counters, characters;
        std::string error;
    };
    const Case cases[] = {
        {"levels without sheets", assets::Table{}, counters, characters, "TablesLevels has no sheet"},
        {"levels of 26 columns", table(narrowLevels), counters, characters, "TablesLevels sheet 0 is too small"},
        {"levels of 8 rows", table(shortLevels), counters, characters, "TablesLevels sheet 0 is too small"},
        {"counter of 300", levels, table(bigCounter), characters, "TablesSuperCounters cell is not a stored byte"},
        {"counter not stored", levels, table(absentCounter), characters, "TablesSuperCounters cell is not a stored byte"},
        {"counters without sheets", levels, assets::Table{}, characters, "TablesSuperCounters has no sheet"},
        {"140 characters", levels, counters, table(fewCharacters), "TablesCharacters sheet 0 is too small"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText([&] { save::completionTotals(c.levels, c.counters, c.characters); }), c.error) << c.name;
    }
    // 27 columns and 9 rows are enough (the total column is then the last one).
    TableSheetSpec exact = wideEnough;
    for (std::size_t l = 0; l < 9; ++l) exact.rows[l].push_back(TableCell(std::uint32_t{tables.levels[l].total}));
    // Index 6 is level 8, so this reads the last required row and the last required column
    // together.
    EXPECT_EQ(save::completionTotals(table(exact), counters, characters).levelTotals[6], tables.levels[8].total);
}

TEST(CompletionTotals, FromAnArchive) {
    const SaveTables tables = sampleSaveTables();
    TempDir dir;
    ArchiveWriter full;
    addSaveTables(full, tables);
    const auto [qar, csv] = full.writeTo((dir.path() / "full").string());
    assets::VaskArchive archive(qar);
    archive.loadNames(csv);
    const save::CompletionTotals totals = save::completionTotals(archive);
    EXPECT_EQ(totals.levelTotals[0], tables.levels[2].total);

    // With the levels and characters tables present, the counters table is the one that can fail,
    // whatever order they are read in.
    ArchiveWriter partial;
    partial.add("tables/tableslevels.bxls", tables.levelsTable());
    partial.add("tables/tablescharacters.bxls", tables.charactersTable());
    const auto [qar2, csv2] = partial.writeTo((dir.path() / "partial").string());
    assets::VaskArchive missing(qar2);
    missing.loadNames(csv2);
    EXPECT_EQ(errorText([&] { save::completionTotals(missing); }), "not in archive: tables/tablessupercounters.bxls");
}

}  // namespace
}  // namespace vorel::testsupport
