#pragma once

#include "save/slot_layout.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

// Typed readers of single slot fields. Each answers nothing for an argument out of range or a
// byte outside the view; none throws.
namespace vorel::save {

// Slot offset of a level's 2080-byte block: level 1 at 18728, levels 2..8 from offset 8.
std::optional<std::size_t> levelBlockOffset(std::uint32_t level);

std::optional<std::uint8_t> levelCollected(SlotView slot, std::uint32_t level);
std::optional<bool> flagBit(SlotView slot, std::uint32_t flag);
// Category 0..12 of level 2..8; category 7 counts the level's four flag bits.
std::optional<std::uint16_t> categoryCounter(SlotView slot, std::uint32_t category, std::uint32_t level);
std::optional<bool> characterBit(SlotView slot, std::uint32_t character, std::uint32_t bit);
std::optional<bool> extraSetBit(SlotView slot, std::uint32_t set, std::uint32_t index);
std::optional<bool> idSetBit(SlotView slot, std::uint32_t id, std::uint32_t bit);

}  // namespace vorel::save
