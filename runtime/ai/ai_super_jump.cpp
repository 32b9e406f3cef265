/*
 * Plans a jump arc, gives the horizontal step along it and steers the vertical state through it.
 * planSuperJump fixes frame count, step and apex; AiSuperJumpVertical takes the apex from the plan
 * stored in the character's jump when that jump begins.
 */
#include "runtime/ai/ai_super_jump.hpp"

#include "runtime/ai/ai.hpp"
#include "runtime/ai/ai_heading.hpp"
#include "runtime/player/angles.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorel::runtime {

SuperJumpPlan planSuperJump(const std::array<float, 3>& from, const std::array<float, 3>& to, int frames,
                            float height) {
    SuperJumpPlan plan;
    plan.heading = aiHeading(from, to);
    const float rise = to[1] - from[1];
    int count = frames;
    if (rise > 0) {
        // A negative height can put the ratio outside asin's domain; it is held to it so the
        // frame count stays a number.
        const float ratio = rise / (height + rise);
        if (!std::isnan(ratio)) {
            const float clamped = std::clamp(ratio, -1.0f, 1.0f);
            // Height 3 and rise 3 give a ratio of 0.5, so (pi - pi/6) x 8.912677 = 23.3, cut to 23
            // frames.
            count = static_cast<int>(std::trunc((std::numbers::pi_v<float> - std::asin(clamped)) * 8.912677f));
        }
    }
    // At least one frame, since the step below divides by it.
    plan.frames = static_cast<std::uint32_t>(std::max(count, 1));
    plan.step = horizontalDistance(from, to) / static_cast<float>(plan.frames);
    plan.apex = std::max(rise, 0.0f) + height;
    return plan;
}

std::pair<float, float> stepSuperJumpHorizontal(const SuperJumpPlan& plan, std::uint16_t heading, float dt) {
    const float angle = static_cast<float>(heading) * kRadiansPerHeading;
    const float length = dt * 30.0f * plan.step;
    return {gameSin(angle) * length, gameCos(angle) * length};
}

void AiSuperJumpVertical::update(const AiCharacter* character, bool movedByAi, const assets::Animation& jumpAnimation,
                                 VerticalState& vertical) {
    if (character && movedByAi && character->jump) {
        // The first update only sets the jump up; drops are measured from the next one on, against
        // lastHeight.
        if (!active) {
            profile = makeJumpProfile(jumpAnimation, character->jump->plan.apex);
            vertical.mode = kJumpMode;
            vertical.jump = &profile;
            vertical.jumpTime = 0;
            vertical.fallSpeed = 0;
            vertical.fallDistance = 0;
            vertical.jumpBaseY = vertical.y;
            lastHeight = vertical.y;
            drop = totalDrop = 0;
            active = true;
            return;
        }
        drop = std::max(lastHeight - vertical.y, 0.0f);
        lastHeight = vertical.y;
        totalDrop += drop;
        return;
    }
    if (!active) return;
    // Only a state still in jump mode becomes a fall; one changed meanwhile keeps its mode.
    // Heights of 5, 4.8 and 4.5 hand over a speed of 0.3 and a distance of 0.5.
    if (vertical.mode == kJumpMode) {
        vertical.mode = kFallMode;
        vertical.jump = nullptr;
        vertical.fallSpeed = drop;
        vertical.fallDistance = totalDrop;
    }
    active = false;
}

}  // namespace vorel::runtime
