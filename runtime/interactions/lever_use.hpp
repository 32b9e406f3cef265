#pragma once

// The player's side of pulling a lever: the clip the pull uses, when in it the lever acts,
// where the player stands and faces, the short walk and turn to that spot, and the pull with
// its turns and its hold.

#include "assets/anim.hpp"
#include "assets/model.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace vorel::runtime {

// The character clip of a lever pull: type 6 pulls with clip 185, type 7 with 191, type 0
// with the character's own switch clip, any other type with none (0).
int leverSwitchClip(int leverType, int characterSwitchClip);

struct LeverClipTiming {
    float length = 0;       // seconds
    float actionTime = -1;  // seconds into the clip at which the lever acts; -1: never
};

// The clip's length and the time of its first action step (a rise of more than 0.5 on the
// action track). A clip whose rate reads 0 counts at 15 frames per second, so that its pull
// still ends.
LeverClipTiming leverClipTiming(const assets::Animation& animation);

struct UseLerpTarget {
    std::array<float, 3> position{};
    std::int16_t heading = 0;
};

// The use spot of a lever model at its placement: its "char_pelmin_use" node's world point and
// facing; nothing when the model has no such node.
std::optional<UseLerpTarget> leverUseTarget(const assets::Model& model, const std::array<float, 16>& placement);

struct LeverUseSetup {
    UseLerpTarget target;
    bool hasTarget = false;
    LeverClipTiming timing;
    std::int32_t clip = 0;
    float turns = 0;  // "NumberOfTurns"
    bool hold = false;  // "HoldMe"
};

struct LeverUseResult {
    std::uint32_t phase = 0;  // the phase just entered, else the current one
    bool phaseChanged = false;
    bool requestSwitch = false;
    std::int32_t clipCommand = 0;  // 0 none, 1 start the turn clip, 2 release
    bool finished = false;
};

struct PlayerLeverUse {
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kFinished = 1;
    static constexpr std::int32_t kWalking = 20;
    static constexpr std::int32_t kPulling = 76;
    static constexpr std::int32_t kFinishedHolding = 77;
    static constexpr float kWalkSeconds = 0.2f;
    static constexpr int kWalkTurn = 3200;

    UseLerpTarget target;
    bool hasTarget = false;
    LeverClipTiming timing;
    std::int32_t clip = 0;
    float turns = 0;
    bool hold = false;
    std::uint64_t index = 0;
    std::int32_t phase = 0;
    std::int32_t pending = 0;  // entered at the next update
    float lerp = 0;
    float turnsLeft = 0;
    float clipTime = 0;
    bool actionDone = false;
    std::array<float, 3> startPosition{};
    std::array<float, 3> position{};  // the player's position to apply
    std::int16_t heading = 0;         // the player's heading to apply

    void start(std::uint64_t leverIndex, const float* playerPosition, short playerHeading, const LeverUseSetup& setup,
               float dt);
    void stepLerp(float dt);
    LeverUseResult update(float dt, bool held, bool turningOn);

private:
    bool actionDue() const;
};

}  // namespace vorel::runtime
