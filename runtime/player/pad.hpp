#pragma once

#include <cstdint>

namespace vorel::runtime {

// One update's handheld input, zero-filled before the game program builds it from the PC
// action state. The rules only ever read the pad through the device built from this.
struct PadState {
    std::uint32_t buttons = 0;  // handheld button bits, see kButton*
    std::int16_t stickX = 0;    // circle pad, + right, handheld units
    std::int16_t stickY = 0;    // circle pad, + up
    std::uint8_t touching = 0;  // 1 while the bottom screen is touched
    std::int16_t touchX = 0;    // bottom-screen pixels 0..319
    std::int16_t touchY = 0;    // bottom-screen pixels 0..239
};

inline constexpr std::uint32_t kButtonA = 0x1;
inline constexpr std::uint32_t kButtonB = 0x2;
inline constexpr std::uint32_t kButtonSelect = 0x4;
inline constexpr std::uint32_t kButtonStart = 0x8;
inline constexpr std::uint32_t kButtonRight = 0x10;
inline constexpr std::uint32_t kButtonLeft = 0x20;
inline constexpr std::uint32_t kButtonUp = 0x40;
inline constexpr std::uint32_t kButtonDown = 0x80;
inline constexpr std::uint32_t kButtonR = 0x100;
inline constexpr std::uint32_t kButtonL = 0x200;
inline constexpr std::uint32_t kButtonX = 0x400;
inline constexpr std::uint32_t kButtonY = 0x800;

}  // namespace vorel::runtime
