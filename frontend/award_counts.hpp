#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vorel::runtime {

// One level's award data as the level session gathers it from the save and the completion
// tables.
struct LevelAwardData {
    std::array<std::int16_t, 13> counters{};  // by category; 0 when absent
    std::array<std::uint8_t, 13> totals{};
    std::uint8_t levelTotal = 0;
    std::optional<std::uint8_t> levelCollected;
};

// The three award counts against their totals; every sum is 16-bit and wraps.
struct AwardCounts {
    std::uint16_t bronze = 0;
    std::uint16_t silver = 0;
    std::uint16_t gold = 0;
    std::uint16_t bronzeTotal = 0;
    std::uint16_t silverTotal = 0;
    std::uint16_t goldTotal = 0;
};

// The categories that count for bronze, in counting order (category 12 never counts).
inline constexpr std::array<int, 12> kAwardBronzeCategories{7, 8, 9, 10, 11, 0, 1, 5, 4, 3, 6, 2};

void addLevelAwards(AwardCounts& counts, const LevelAwardData& level);
// Item 1: all seven levels; 2 to 8: level item - 2 alone; anything else: all zero.
AwardCounts awardCountsOfItem(std::uint32_t item, const std::array<LevelAwardData, 7>& levels);

}  // namespace vorel::runtime
