#pragma once

#include "assets/archive.hpp"
#include "assets/table.hpp"
#include "save/slot_layout.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorel::save {

// What the game offers, against which a slot's completion is counted.
struct CompletionTotals {
    std::array<std::uint8_t, 7> levelTotals{};                     // levels 2..8
    std::array<std::array<std::uint8_t, 7>, 13> categoryTotals{};  // [category][level - 2]
    std::vector<std::uint8_t> discountedCharacters;                // ids 9..140 that count one bit less
};

struct CompletionCount {
    std::uint32_t collected = 0;
    std::uint32_t total = 0;
};

// The slot's collected count and total, the discounted characters taken off both in unsigned
// 32-bit arithmetic: for a slot that never unlocked them `collected` wraps above `total`, which
// is how a never-used slot shows itself.
std::optional<CompletionCount> completionCounts(SlotView slot, const CompletionTotals& totals);
// collected × 1000 / total, capped at 1000; 0 for a total of 0.
std::uint16_t completionPermille(std::uint32_t collected, std::uint32_t total);
// The slot's per mille. A count that would wrap below zero counts as nothing collected.
std::optional<std::uint16_t> completionPermille(SlotView slot, const CompletionTotals& totals);

CompletionTotals completionTotals(assets::VaskArchive& archive);
CompletionTotals completionTotals(const assets::Table& levels, const assets::Table& superCounters,
                                  const assets::Table& characters);

}  // namespace vorel::save
