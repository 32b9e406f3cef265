#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Where the fields of a save slot and of a level block sit. Every reader and writer of the
// save layer names its bytes through these, so the layout is written down once.
namespace vorel::save {

inline constexpr std::size_t kSlotSize = 21040;

namespace slot {
inline constexpr std::size_t kPlayTicks = 0;       // uint32
inline constexpr std::size_t kPermille = 4;        // uint16
inline constexpr std::size_t kCurrentLevel = 6;    // uint8
inline constexpr std::size_t kFlags = 7;           // bit 2 in use, bit 0 level-row lock
inline constexpr std::size_t kLevelBlocks = 8;     // levels 2..8, one block each
inline constexpr std::size_t kLevelOneBlock = 18728;
inline constexpr std::size_t kStuds = 20808;       // uint64
inline constexpr std::size_t kPartyRecords = 20816;
inline constexpr std::size_t kSuperBricks = 20880;  // uint32
inline constexpr std::size_t kStartBytes = 20915;
inline constexpr std::size_t kExtraSets[2] = {20917, 20920};
inline constexpr std::size_t kPartyGroup = 20923;
inline constexpr std::size_t kCharacterBits = 20924;
inline constexpr std::size_t kLevelBits = 20960;
inline constexpr std::size_t kIdBits = 20963;
inline constexpr std::size_t kAbilities = 20974;
inline constexpr std::size_t kFlagBits = 20986;
inline constexpr std::size_t kLevelRow = 20993;
inline constexpr std::size_t kStudType = 21003;   // bits 2..4; bit 5 set in a new game
inline constexpr std::size_t kFirstUnlock = 21009;
// What the last save request saved shares its word with the super bricks.
inline constexpr std::size_t kSaveRequestKind = kSuperBricks;  // uint32
inline constexpr std::size_t kRedBricksBought = 20920;        // bit n: red brick n bought
inline constexpr std::size_t kRacingCarCheck = 20968;         // bit 1 tested when the racing car is awarded
inline constexpr std::size_t kRacingCarMark = 20973;          // bit 0 set when it is awarded
inline constexpr std::size_t kRacesWon = 20992;               // bit r - 2: race r won
inline constexpr std::size_t kRacingCarAwarded = 21004;       // bit 0
inline constexpr std::size_t kRacingCarNotice = 21032;        // bit 1 set on an award while 20968 bit 1 is clear

inline constexpr std::uint32_t kCharacterCount = 141;
inline constexpr std::uint8_t kInUse = 0x04;
inline constexpr std::uint8_t kLevelRowLock = 0x01;
}  // namespace slot

namespace block {
inline constexpr std::size_t kSize = 2080;
inline constexpr std::size_t kCounters = 0;  // thirteen uint16
inline constexpr std::size_t kLength = 26;   // uint16
inline constexpr std::size_t kStory = 28;    // int16
inline constexpr std::size_t kPresent = 30;
inline constexpr std::size_t kRecords = 31;
inline constexpr std::size_t kRecordArea = 2048;
inline constexpr std::size_t kCollected = 2079;
}  // namespace block

// A read-only view of slot bytes. Each read checks the bytes it touches against the size and
// answers nothing for a byte outside the view or a null pointer, never reading past either.
struct SlotView {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    bool holds(std::size_t offset, std::size_t width) const {
        return data != nullptr && offset <= size && size - offset >= width;
    }
    std::optional<std::uint8_t> u8(std::size_t offset) const {
        if (!holds(offset, 1)) return std::nullopt;
        return data[offset];
    }
    std::optional<std::uint16_t> u16(std::size_t offset) const {
        if (!holds(offset, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
    }
    std::optional<std::uint32_t> u32(std::size_t offset) const {
        if (!holds(offset, 4)) return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(data[offset + i]) << (8 * i);
        return value;
    }
    // Bit n of a bit set that starts at `base`: bit n mod 8 of byte base + n div 8.
    std::optional<bool> bit(std::size_t base, std::size_t n) const {
        const std::optional<std::uint8_t> byte = u8(base + n / 8);
        if (!byte) return std::nullopt;
        return ((*byte >> (n % 8)) & 1) != 0;
    }
};

// Writers over slot bytes the caller owns; the caller has checked the range.
namespace detail {
inline void putU16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void putU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void putU64(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void setBit(std::uint8_t* base, std::size_t n) {
    base[n / 8] = static_cast<std::uint8_t>(base[n / 8] | (1u << (n % 8)));
}
}  // namespace detail

}  // namespace vorel::save
