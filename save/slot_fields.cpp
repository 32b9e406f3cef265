/*
 * Turns small indexes into typed reads of one slot field. Each reader checks its index first, then
 * leaves the byte bounds to SlotView, so an empty result means either a bad index or a view too
 * short. levelBlockOffset is the base for the reads inside a level block.
 */
#include "save/slot_fields.hpp"

namespace vorel::save {

std::optional<std::size_t> levelBlockOffset(std::uint32_t level) {
    if (level == 1) return slot::kLevelOneBlock;
    // Level 2 starts at 8 and level 8 at 8 + 6 * 2080 = 12488; level 1 does not follow this
    // stride.
    if (level >= 2 && level <= 8) return slot::kLevelBlocks + (level - 2) * block::kSize;
    return std::nullopt;
}

std::optional<std::uint8_t> levelCollected(SlotView slot, std::uint32_t level) {
    const std::optional<std::size_t> offset = levelBlockOffset(level);
    if (!offset) return std::nullopt;
    return slot.u8(*offset + block::kCollected);
}

std::optional<bool> flagBit(SlotView slot, std::uint32_t flag) {
    if (flag > 27) return std::nullopt;
    return slot.bit(slot::kFlagBits, flag);
}

std::optional<std::uint16_t> categoryCounter(SlotView slot, std::uint32_t category, std::uint32_t level) {
    if (category > 12 || level < 2 || level > 8) return std::nullopt;
    if (category == 7) {
        std::uint16_t count = 0;
        for (std::uint32_t i = 0; i < 4; ++i) {
            // Level 2 owns flags 0..3 and level 8 owns 24..27, which is flagBit's upper limit.
            const std::optional<bool> set = flagBit(slot, 4 * (level - 2) + i);
            if (!set) return std::nullopt;
            count = static_cast<std::uint16_t>(count + (*set ? 1 : 0));
        }
        return count;
    }
    // The level is already within 2..8, so the offset is present.
    return slot.u16(*levelBlockOffset(level) + block::kCounters + 2 * category);
}

std::optional<bool> characterBit(SlotView slot, std::uint32_t character, std::uint32_t bit) {
    if (character >= slot::kCharacterCount || bit > 1) return std::nullopt;
    return slot.bit(slot::kCharacterBits, 2 * character + bit);
}

std::optional<bool> extraSetBit(SlotView slot, std::uint32_t set, std::uint32_t index) {
    if (set > 1 || index > 20) return std::nullopt;
    return slot.bit(slot::kExtraSets[set], index);
}

std::optional<bool> idSetBit(SlotView slot, std::uint32_t id, std::uint32_t bit) {
    if (id < 1 || id > 41 || bit > 1) return std::nullopt;
    // Ids start at 1: id 41, bit 1 is bit 81, in byte 20973.
    return slot.bit(slot::kIdBits, 2 * (id - 1) + bit);
}

}  // namespace vorel::save
