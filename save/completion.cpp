/*
 * Measures how much of a save slot is complete against what the game's tables offer.
 * completionTotals turns three tables into a CompletionTotals, and rawCount walks the slot against
 * it, summing collected and total side by side. completionCounts and the slot overload of
 * completionPermille both start from that sum and take the discounted characters off, but treat a
 * result below zero differently. A slot field that cannot be read yields nullopt, whereas a table
 * of the wrong shape throws.
 */
#include "save/completion.hpp"

#include "save/slot_fields.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vorel::save {

namespace {

// The count before the discounted characters are taken off.
struct RawCount {
    std::uint32_t collected = 0;
    std::uint32_t total = 0;
    // Kept apart from the two sums because the callers subtract it differently: one lets it wrap,
    // the other stops at zero.
    std::uint64_t discounted = 0;
};

// One for each bit the counts below visit: 42 extra bits, 264 character bits, 82 id bits.
constexpr std::uint32_t kBitTotal = 388;

// A single unreadable field abandons the whole count, so callers never see a partial sum.
std::optional<RawCount> rawCount(SlotView slot, const CompletionTotals& totals) {
    RawCount count;
    for (std::uint32_t level = 2; level <= 8; ++level) {
        const std::optional<std::uint8_t> collected = levelCollected(slot, level);
        if (!collected) return std::nullopt;
        count.collected += *collected;
        // The array starts at level 2, so level 8 uses the last of its seven entries, index 6.
        count.total += totals.levelTotals[level - 2];
    }
    // False means the bit could not be read; a clear bit is a success that adds 0.
    const auto addBit = [&count](std::optional<bool> bit) {
        if (!bit) return false;
        count.collected += *bit ? 1 : 0;
        return true;
    };
    for (std::uint32_t set = 0; set < 2; ++set) {
        for (std::uint32_t index = 0; index <= 20; ++index) {
            if (!addBit(extraSetBit(slot, set, index))) return std::nullopt;
        }
    }
    for (std::uint32_t character = 9; character < slot::kCharacterCount; ++character) {
        for (std::uint32_t bit = 0; bit < 2; ++bit) {
            if (!addBit(characterBit(slot, character, bit))) return std::nullopt;
        }
    }
    for (std::uint32_t id = 1; id <= 41; ++id) {
        for (std::uint32_t bit = 0; bit < 2; ++bit) {
            if (!addBit(idSetBit(slot, id, bit))) return std::nullopt;
        }
    }
    // The bit loops above add only to collected, and this constant is their share of the total: 2
    // × 21 + 132 × 2 + 41 × 2 = 388. Change a loop bound and kBitTotal must change with it.
    count.total += kBitTotal;
    for (std::uint32_t category = 0; category <= 12; ++category) {
        for (std::uint32_t level = 2; level <= 8; ++level) {
            const std::optional<std::uint16_t> counter = categoryCounter(slot, category, level);
            if (!counter) return std::nullopt;
            // The counter is added as stored, without a limit from its category total, so
            // collected may end up above total.
            count.collected += *counter;
            count.total += totals.categoryTotals[category][level - 2];
        }
    }
    // The character loop visits ids from 9 up, so taking off an id outside that range would
    // subtract something never counted.
    for (const std::uint8_t id : totals.discountedCharacters) {
        if (id < 9 || id >= slot::kCharacterCount) return std::nullopt;
    }
    count.discounted = totals.discountedCharacters.size();
    return count;
}

[[noreturn]] void fail(const std::string& table, const std::string& what) { throw std::runtime_error(table + what); }

// The result refers into the table, which must outlive it.
const assets::TableSheet& firstSheet(const assets::Table& table, const std::string& name, std::int32_t rows,
                                     std::size_t columns) {
    if (table.sheets.empty()) fail(name, " has no sheet");
    const assets::TableSheet& sheet = table.sheets[0];
    if (sheet.rows < rows || sheet.columns.size() < columns) fail(name, " sheet 0 is too small");
    return sheet;
}

// A missing cell is an error here, not a 0, so a damaged table cannot quietly lower the totals.
std::uint8_t byteCell(const assets::TableSheet& sheet, std::uint64_t row, std::uint64_t column,
                      const std::string& name) {
    const assets::TableValue value = assets::tableValue(sheet, row, column);
    if (!value.present || value.raw > 255) fail(name, " cell is not a stored byte");
    return static_cast<std::uint8_t>(value.raw);
}

}  // namespace

std::optional<CompletionCount> completionCounts(SlotView slot, const CompletionTotals& totals) {
    const std::optional<RawCount> raw = rawCount(slot, totals);
    if (!raw) return std::nullopt;
    const auto discounted = static_cast<std::uint32_t>(raw->discounted);
    // With 0 collected and 3 discounted, the first value becomes 4294967293.
    return CompletionCount{raw->collected - discounted, raw->total - discounted};
}

std::uint16_t completionPermille(std::uint32_t collected, std::uint32_t total) {
    if (total == 0) return 0;
    // In 64 bits: collected × 1000 passes 2^32 once collected passes 4294967.
    const std::uint64_t permille = std::uint64_t{collected} * 1000 / total;
    // Division rounds down, so 1999 of 2000 gives 999 and 1000 needs collected to reach total. The
    // cap also keeps the value within 16 bits.
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(permille, 1000));
}

std::optional<std::uint16_t> completionPermille(SlotView slot, const CompletionTotals& totals) {
    const std::optional<RawCount> raw = rawCount(slot, totals);
    if (!raw) return std::nullopt;
    // A slot that has not unlocked the discounted characters would wrap below zero and read
    // as complete; it has collected nothing of what counts.
    const std::uint64_t collected = raw->collected > raw->discounted ? raw->collected - raw->discounted : 0;
    const std::uint64_t total = raw->total > raw->discounted ? raw->total - raw->discounted : 0;
    // Both values began as 32-bit sums and were only lowered, so the casts lose nothing.
    return completionPermille(static_cast<std::uint32_t>(collected), static_cast<std::uint32_t>(total));
}

CompletionTotals completionTotals(assets::VaskArchive& archive) {
    const assets::Table characters = archive.parseRequired("tables/tablescharacters.bxls", assets::parseTable);
    const assets::Table superCounters = archive.parseRequired("tables/tablessupercounters.bxls", assets::parseTable);
    const assets::Table levels = archive.parseRequired("tables/tableslevels.bxls", assets::parseTable);
    // All three arguments have the same type, so a mix-up would still compile; the order here is
    // not the order of loading.
    return completionTotals(levels, superCounters, characters);
}

CompletionTotals completionTotals(const assets::Table& levels, const assets::Table& superCounters,
                                  const assets::Table& characters) {
    CompletionTotals totals;
    const std::string levelsName = "TablesLevels";
    // The minimum size covers the furthest cell read below, row 8 and column 26.
    const assets::TableSheet& levelSheet = firstSheet(levels, levelsName, 9, 27);
    for (std::uint32_t level = 2; level <= 8; ++level) {
        totals.levelTotals[level - 2] = byteCell(levelSheet, level, 26, levelsName);
    }
    const std::string countersName = "TablesSuperCounters";
    const assets::TableSheet& counterSheet = firstSheet(superCounters, countersName, 13, 8);
    for (std::uint32_t category = 0; category <= 12; ++category) {
        for (std::uint32_t level = 2; level <= 8; ++level) {
            // Level 2 sits in column 1 and level 8 in column 7, hence the eight columns asked for
            // above.
            totals.categoryTotals[category][level - 2] = byteCell(counterSheet, category, level - 1, countersName);
        }
    }
    const std::string charactersName = "TablesCharacters";
    const assets::TableSheet& characterSheet = firstSheet(characters, charactersName, 141, 5);
    for (std::uint32_t character = 9; character < slot::kCharacterCount; ++character) {
        // Only the exact value 1 marks a character as discounted. The loop has the same bounds as
        // rawCount's range check, so the ids collected here pass it.
        if (byteCell(characterSheet, character, 4, charactersName) == 1) {
            totals.discountedCharacters.push_back(static_cast<std::uint8_t>(character));
        }
    }
    return totals;
}

}  // namespace vorel::save
