/*
 * Checks how per-level award data is summed into bronze, silver and gold counts with their totals.
 * addLevelAwards adds one level to a running AwardCounts, and awardCountsOfItem picks which levels
 * go into the sum for a menu item. The cases concentrate on the edges: missing or excessive
 * collected values, levels with nothing to collect, item numbers out of range and 16-bit overflow.
 */
#include "frontend/award_counts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace vorel::runtime {
namespace {

LevelAwardData level(std::uint8_t total, std::optional<std::uint8_t> collected) {
    LevelAwardData d;
    d.levelTotal = total;
    d.levelCollected = collected;
    return d;
}

struct Silver {
    std::uint16_t silver, silverTotal, gold, goldTotal;
};

TEST(AwardCounts, OneLevelSilverAndGold) {
    struct Case {
        std::uint8_t total;
        std::optional<std::uint8_t> collected;
        Silver want;
    };
    // A level's last collectable counts as its gold, so the silver total is one less than the
    // level total. With 5 to collect, 3 found give silver 3 of 4 and 5 found give 4 of 4 plus the
    // gold; 9 found are capped the same way.
    const Case cases[] = {
        {5, 3, {3, 4, 0, 1}},
        {5, 5, {4, 4, 1, 1}},
        {5, 9, {4, 4, 1, 1}},
        {5, 4, {4, 4, 0, 1}},
        {5, std::nullopt, {0, 4, 0, 1}},
        {5, 0, {0, 4, 0, 1}},
        // A level with nothing to collect adds no silver share instead of wrapping to 65535.
        {0, std::nullopt, {0, 0, 0, 1}},
        {0, 1, {0, 0, 1, 1}},
        {1, 1, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        AwardCounts counts;
        addLevelAwards(counts, level(c.total, c.collected));
        EXPECT_EQ(counts.silver, c.want.silver) << int(c.total);
        EXPECT_EQ(counts.silverTotal, c.want.silverTotal) << int(c.total);
        EXPECT_EQ(counts.gold, c.want.gold) << int(c.total);
        EXPECT_EQ(counts.goldTotal, c.want.goldTotal) << int(c.total);
    }
}

TEST(AwardCounts, AllLevelsAddEachLevelsShare) {
    std::array<LevelAwardData, 7> levels{level(5, 3), level(6, 6), level(0, std::nullopt), level(0, std::nullopt),
                                         level(0, std::nullopt), level(0, std::nullopt), level(0, std::nullopt)};
    // Item 1 sums all seven levels. The five empty ones add no silver, yet each adds one to the
    // gold total, which makes 7.
    const AwardCounts all = awardCountsOfItem(1, levels);
    // 3 of 4 and a complete level's 5 of 5, not the running total 9 of 9.
    EXPECT_EQ(all.silver, 8);
    EXPECT_EQ(all.silverTotal, 9);
    EXPECT_EQ(all.gold, 1);
    EXPECT_EQ(all.goldTotal, 7);
    // The same levels the other way round give the same sums.
    std::array<LevelAwardData, 7> reversed = levels;
    std::swap(reversed[0], reversed[1]);
    const AwardCounts again = awardCountsOfItem(1, reversed);
    EXPECT_EQ(again.silver, 8);
    EXPECT_EQ(again.silverTotal, 9);

    // Item 3 is a single level, levels[1], with 6 of 6 collected: silver 5 and gold 1.
    const AwardCounts second = awardCountsOfItem(3, levels);
    EXPECT_EQ(second.silver, 5);
    EXPECT_EQ(second.gold, 1);
    EXPECT_EQ(second.goldTotal, 1);
    // Item numbers outside the list give zero counts instead of reading past the array.
    for (const std::uint32_t item : {0u, 9u, 100u}) {
        const AwardCounts none = awardCountsOfItem(item, levels);
        EXPECT_EQ(none.goldTotal, 0) << item;
        EXPECT_EQ(none.silverTotal, 0) << item;
    }
}

TEST(AwardCounts, BronzeSumsTwelveCategoriesAndWraps) {
    LevelAwardData d;
    int expected = 0;
    int expectedTotal = 0;
    // The totals sum to 780, more than the 8 bits of a single entry can hold.
    for (int c = 0; c < 13; ++c) {
        d.counters[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(c + 1);
        d.totals[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(10 * (c + 1));
        if (c != 12) {
            expected += c + 1;
            expectedTotal += 10 * (c + 1);
        }
    }
    AwardCounts counts;
    addLevelAwards(counts, d);
    EXPECT_EQ(counts.bronze, expected);  // 78: category 12's 13 left out
    EXPECT_EQ(counts.bronzeTotal, expectedTotal);

    LevelAwardData big;
    big.counters.fill(30000);
    AwardCounts wrapped;
    addLevelAwards(wrapped, big);
    // 360000 wraps to 32320. Counting category 12 as well would give 62320.
    EXPECT_EQ(wrapped.bronze, static_cast<std::uint16_t>(12 * 30000 % 65536));
}

}  // namespace
}  // namespace vorel::runtime
