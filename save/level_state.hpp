#pragma once

#include "assets/level.hpp"
#include "save/slot_progress.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::save {

// The live values of the running level from which its saved state is rebuilt.
struct LevelStateInput {
    std::function<std::optional<float>(std::uint32_t)> lookup;  // may be empty
    std::vector<ObjectRecord> savedRecords;  // read from the slot when the level started
    std::vector<ObjectRecord> liveRecords;   // supplied by the running level now
    std::uint64_t trailingBytes = 0;
};

// The record bytes of the level's state; empty when they would not fit the 2048-byte area or
// a record would not fit its one-byte size field. The caller then keeps the old block.
std::optional<std::vector<std::uint8_t>> levelStateData(const assets::Level& level, const LevelStateInput& input);
std::optional<std::int32_t> storyProgressOf(const assets::Level& level, const LevelStateInput& input);
// Writes the record data into the level's block of the slot bytes; false, changing nothing,
// for a level without a block, a short slot or data over 2048 bytes.
bool writeLevelState(std::vector<std::uint8_t>& slot, std::uint32_t level, const std::vector<std::uint8_t>& data,
                     std::optional<std::int32_t> storyProgress);

}  // namespace vorel::save
