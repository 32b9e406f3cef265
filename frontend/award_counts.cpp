#include "frontend/award_counts.hpp"

#include <algorithm>

namespace vorel::runtime {

namespace {

void add(std::uint16_t& sum, int value) { sum = static_cast<std::uint16_t>(sum + static_cast<std::uint16_t>(value)); }

}  // namespace

void addLevelAwards(AwardCounts& counts, const LevelAwardData& level) {
    for (const int category : kAwardBronzeCategories) {
        add(counts.bronze, level.counters[static_cast<std::size_t>(category)]);
        add(counts.bronzeTotal, level.totals[static_cast<std::size_t>(category)]);
    }
    // Each level's own silver share: a level of total 0 has none rather than wrapping the
    // total, and a complete level adds its share instead of jumping to the running total.
    const int share = std::max(static_cast<int>(level.levelTotal) - 1, 0);
    add(counts.silverTotal, share);
    add(counts.goldTotal, 1);
    if (!level.levelCollected || *level.levelCollected == 0) return;
    const std::uint8_t collected = *level.levelCollected;
    if (collected >= level.levelTotal) {
        add(counts.silver, share);
        add(counts.gold, 1);
    } else {
        add(counts.silver, collected);
    }
}

AwardCounts awardCountsOfItem(std::uint32_t item, const std::array<LevelAwardData, 7>& levels) {
    AwardCounts counts;
    if (item == 1) {
        for (const LevelAwardData& level : levels) addLevelAwards(counts, level);
    } else if (item >= 2 && item <= 8) {
        addLevelAwards(counts, levels[item - 2]);
    }
    return counts;
}

}  // namespace vorel::runtime
