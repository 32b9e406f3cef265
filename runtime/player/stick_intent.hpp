#pragma once

#include <cstdint>

namespace vorel::runtime {

// What the level session reads off the pad and the camera for the stick intent.
struct StickIntentInput {
    float x = 0;
    float thresholdX = 0;
    float y = 0;
    float thresholdY = 0;
    std::int16_t state = 0;  // a player state number
    float cameraYaw = 0;     // radians
    std::uint8_t locked = 0;
};

inline constexpr std::uint16_t kMoveBit = 0x1;
inline constexpr std::uint16_t kWalkBit = 0x8;

// The heading and pace the stick asks for.
struct StickIntent {
    std::uint16_t heading = 0;
    std::uint16_t moveFlags = 0;  // kMoveBit alone: run; with kWalkBit: walk
    std::uint16_t lockA = 0;      // 3 when locked, else 0
    std::uint16_t lockB = 0;
    std::uint8_t active = 0;      // 1 when the stick asks for movement
};

StickIntent stickIntent(const StickIntentInput& input);

}  // namespace vorel::runtime
