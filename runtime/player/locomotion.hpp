#pragma once

#include "runtime/player/stick_intent.hpp"

#include <array>
#include <cstdint>

namespace vorel::runtime {

// The horizontal half of the player's movement, one per player.
struct LocomotionState {
    std::array<float, 2> position{};  // X, then Z
    std::uint16_t heading = 0;        // current facing
    std::int16_t targetHeading = 0;   // last heading the stick asked for
    float runTimer = 0;               // seconds of uninterrupted running
    std::uint8_t running = 0;         // the last step was a run step
    std::uint8_t carryPace = 0;       // carrying an object in carrying mode 2
    std::uint8_t slowPace = 0;        // detective mode
    std::int32_t runClip = 2;         // the clip the caller plays for running
    std::uint8_t sprinting = 0;       // runTimer has passed 1 second
    float slopeScale = 1;             // speed factor of the ground slope
};

// Units per second; `sprint` multiplies the run speed and is the sprint clip's rate.
struct RootMotionSpeeds {
    float walk = 0;
    float run = 0;
    float sprint = 0;
};

inline constexpr RootMotionSpeeds kPlayerSpeeds{2.3f, 6.9f, 1.5f};

// Clip ids shared with the level session.
inline constexpr std::int32_t kWalkClip = 1;
inline constexpr std::int32_t kRunClip = 2;
inline constexpr std::int32_t kSprintClip = 281;

struct LocomotionStep {
    std::int32_t mode = 0;  // 0 none, 1 walk, 2 run
    std::int32_t clip = 0;  // 0 none, kWalkClip, kRunClip or kSprintClip
    float clipRate = 0;
    float moveX = 0;
    float moveZ = 0;
};

// Turns toward the stick's heading, picks walk, run or sprint and moves `position` along the
// asked heading; collision is the caller's business.
LocomotionStep locomotionUpdate(LocomotionState& state, float dt, const StickIntent& intent,
                                const RootMotionSpeeds& speeds);
// While sliding down a slope: faces down the slope and lets the stick steer across it.
LocomotionStep slideLocomotionUpdate(LocomotionState& state, float dt, const StickIntent& intent,
                                     std::int16_t slideHeading, const RootMotionSpeeds& speeds);
// Keeps facing where the player faces: returns `heading` after making it the target and
// clearing `running` and `sprinting`.
std::uint16_t lockedFallLocomotion(LocomotionState& state);

// The facing turned toward `to` by 30% of the short way round, rounded up, at most 6400 units;
// the caller keeps the low 16 bits.
int turnFacing(std::int16_t from, std::int16_t to);
// The run clips that build up to a sprint.
bool runRoleSprints(int clip);
// The speed factor for moving along `heading` on ground with this normal: 1 downhill or flat,
// down to 0.45 straight up the steepest walkable ground.
float slopeFactor(std::int16_t heading, const float normal[3]);
// The heading down a slope of this normal.
std::int16_t slideHeading(const float normal[3]);

}  // namespace vorel::runtime
