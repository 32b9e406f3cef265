#pragma once

// The super jump: its plan (heading, frame count, step per frame, apex), its horizontal
// step, and the vertical side that drives the player's vertical state along a jump
// animation while the AI carries the player.

#include "assets/anim.hpp"
#include "runtime/player/vertical_motion.hpp"

#include <array>
#include <cstdint>
#include <utility>

namespace vorel::runtime {

struct AiCharacter;

struct SuperJumpPlan {
    std::uint16_t heading = 0;
    std::uint16_t unused = 0;
    std::uint32_t frames = 0;
    float step = 0;  // horizontal distance per frame
    float apex = 0;  // height of the arc's top above the start
};

// `frames` is used when the target is not higher than the start; a rise shortens the jump
// to trunc((pi - asin(rise / (height + rise))) x 28 / pi) frames.
SuperJumpPlan planSuperJump(const std::array<float, 3>& from, const std::array<float, 3>& to, int frames,
                            float height);
// (dx, dz) of one update: `step` per frame at 30 frames per second along the heading.
std::pair<float, float> stepSuperJumpHorizontal(const SuperJumpPlan& plan, std::uint16_t heading, float dt);

// Drives the player's vertical state along the jump clip while the AI carries the player
// through a super jump, and hands the last drop over as a fall when it lets go. The
// vertical state points at `profile` while rising, so this object must outlive that.
struct AiSuperJumpVertical {
    bool active = false;
    JumpProfile profile;
    float lastHeight = 0;
    float drop = 0;
    float totalDrop = 0;

    void update(const AiCharacter* character, bool movedByAi, const assets::Animation& jumpAnimation,
                VerticalState& vertical);
};

}  // namespace vorel::runtime
