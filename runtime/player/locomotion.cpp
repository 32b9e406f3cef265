/*
 * Turns stick intent into a facing, a clip choice and a horizontal displacement. All lasting state
 * sits in the caller's LocomotionState: each update first eases the facing toward the target
 * heading, then picks a speed and adds the movement to the position. The normal step moves along
 * the stick's heading, while the slide step faces down the slope and moves only across it. The run
 * flag and timer carry over between calls, so a sprint depends on the steps before it.
 */
#include "runtime/player/locomotion.hpp"

#include "runtime/player/angles.hpp"
#include "runtime/world/collision_world.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorel::runtime {

namespace {

constexpr int kMaxTurn = 6400;
constexpr float kCarryFactor = 2.5f;
constexpr float kSlowFactor = 1.4f;

void moveAlong(LocomotionState& state, LocomotionStep& step, float distance, std::uint16_t heading) {
    const float radians = headingRadians(static_cast<std::int16_t>(heading));
    step.moveX = distance * gameSin(radians);
    step.moveZ = distance * gameCos(radians);
    state.position[0] += step.moveX;
    state.position[1] += step.moveZ;
}

// The turn is taken once per call and does not scale with dt. turnFacing may leave the 16-bit
// range, so its result is wrapped before it is stored.
void turnTowardTarget(LocomotionState& state) {
    if (state.heading != static_cast<std::uint16_t>(state.targetHeading)) {
        state.heading = wrapHeading(turnFacing(static_cast<std::int16_t>(state.heading), state.targetHeading));
    }
}

}  // namespace

int turnFacing(std::int16_t from, std::int16_t to) {
    // The 16-bit cast wraps the difference to the short way round: from 32000 to -32000 gives
    // 1536, not -64000, and so a turn of 461. Rounding up makes even a difference of 1 turn by 1,
    // so the facing reaches its target.
    const int d = static_cast<std::int16_t>(to - from);
    if (d == 0) return from;
    // 30% of the difference rounded up, worked in integers: a float 0.3 would round products
    // such as 0.3 x 700 up past the whole number and turn one unit too far.
    const int turn = std::min((3 * std::abs(d) + 9) / 10, kMaxTurn);
    return d < 0 ? from - turn : from + turn;
}

bool runRoleSprints(int clip) {
    return clip == 2 || clip == 111 || clip == 131;
}

// An idle stick still finishes a turn begun earlier, without moving. The early returns for a zero
// speed come after the mode and clip are set, so the clip is still reported while the position
// stays put.
LocomotionStep locomotionUpdate(LocomotionState& state, float dt, const StickIntent& intent,
                                const RootMotionSpeeds& speeds) {
    LocomotionStep step;
    if (intent.active) {
        state.targetHeading = static_cast<std::int16_t>(intent.heading);
    } else if (state.heading == static_cast<std::uint16_t>(state.targetHeading)) {
        state.running = state.sprinting = 0;
        step.clipRate = 1;
        return step;
    }
    turnTowardTarget(state);
    if (!intent.active) {
        // The player finishes turning on the spot.
        state.running = state.sprinting = 0;
        step.clipRate = 1;
        return step;
    }

    float speed;
    if (intent.moveFlags & kWalkBit) {
        step.mode = 1;
        step.clip = kWalkClip;
        step.clipRate = 1;
        // Walking ends the run, so the next run step starts its timer from 0 again.
        state.running = state.sprinting = 0;
        speed = speeds.walk;
        if (state.carryPace) {
            if (speeds.walk == 0) return step;
            speed = state.slowPace ? kSlowFactor * speeds.walk : kCarryFactor * speeds.walk;
        } else if (state.slowPace && speeds.walk != 0) {
            speed = kSlowFactor * speeds.walk;
        }
    } else if (runRoleSprints(state.runClip)) {
        step.mode = 2;
        if (state.running) {
            // Uses the sprint flag left by the previous step, since the timer advances below. The
            // step that passes 1 second therefore reports the sprint clip but still moves at run
            // speed. The slope factor applies from the second run step on.
            speed = state.sprinting ? state.slopeScale * speeds.sprint * speeds.run : state.slopeScale * speeds.run;
        } else {
            speed = state.sprinting ? speeds.sprint * speeds.run : speeds.run;
            state.runTimer = 0;
        }
        state.running = 1;
        state.runTimer += dt;
        state.sprinting = state.runTimer > 1 ? 1 : 0;
        step.clip = state.sprinting ? kSprintClip : kRunClip;
        step.clipRate = state.sprinting ? speeds.sprint : 1.0f;
        if (state.carryPace) {
            // Also keeps the division by speeds.run below from meeting a zero, because a zero run
            // speed makes this speed zero.
            if (speed == 0) return step;
            // Slow pace wins over carrying. With kPlayerSpeeds on flat ground, carrying turns 6.9
            // into 2.5 x 2.3 = 5.75 and a sprint's 10.35 into 8.625, while slow pace gives 1.4 x
            // 2.3 = 3.22 in both.
            speed = state.slowPace ? kSlowFactor * speeds.walk : speed * kCarryFactor * speeds.walk / speeds.run;
        } else if (state.slowPace && speed != 0) {
            speed = kSlowFactor * speeds.walk;
        }
    } else {
        step.mode = 2;
        // Other run clips neither advance the timer nor use the slope factor. A timer already
        // running is kept, so changing back to a sprinting clip in mid-run resumes its count.
        if (!state.running) state.runTimer = 0;
        state.running = 1;
        state.sprinting = 0;
        step.clip = kRunClip;
        step.clipRate = 1;
        speed = speeds.run;
        if (state.carryPace) {
            if (speeds.run == 0) return step;
            speed = kCarryFactor * speeds.walk;
        }
        if (state.slowPace && speed != 0) speed = kSlowFactor * speeds.walk;
    }
    if (speed == 0) return step;
    // Along the asked heading, not the turned facing: a reversal moves the new way at once.
    moveAlong(state, step, dt * speed, intent.heading);
    return step;
}

LocomotionStep slideLocomotionUpdate(LocomotionState& state, float dt, const StickIntent& intent,
                                     std::int16_t slideHeading, const RootMotionSpeeds& speeds) {
    LocomotionStep step;
    step.clipRate = 1;
    state.targetHeading = slideHeading;
    turnTowardTarget(state);
    state.running = 0;
    if (!intent.active) return step;
    float speed;
    if (intent.moveFlags & kWalkBit) {
        step.mode = 1;
        speed = speeds.walk;
    } else {
        step.mode = 2;
        speed = speeds.run;
    }
    // Steer across the slope toward the side the stick points: fully for a stick across the
    // slope, not at all for one along it.
    const int d = static_cast<std::int16_t>(slideHeading - static_cast<std::int16_t>(intent.heading));
    // With the slope heading at 0, a stick at 8192 gives d = -8192: the movement goes toward 16384
    // with a share of 0.5. A stick at 24576, pointing partly uphill, gives the same result.
    const int direction = d < 1 ? slideHeading + 16384 : slideHeading - 16384;
    const int size = std::abs(d);
    const float share = static_cast<float>(size <= 16384 ? size : 32768 - size) / 16384;
    const float radians = headingRadians(static_cast<std::int16_t>(wrapHeading(direction)));
    const float s = dt * speed;
    step.moveX = share * s * gameSin(radians);
    step.moveZ = share * s * gameCos(radians);
    state.position[0] += step.moveX;
    state.position[1] += step.moveZ;
    return step;
}

std::uint16_t lockedFallLocomotion(LocomotionState& state) {
    // With the target equal to the facing, a later idle update has no leftover turn to finish.
    state.targetHeading = static_cast<std::int16_t>(state.heading);
    state.running = state.sprinting = 0;
    return state.heading;
}

float slopeFactor(std::int16_t heading, const float normal[3]) {
    const float radians = headingRadians(heading);
    // The normal's horizontal part points downhill, so a negative dot product is uphill.
    const float dot = gameSin(radians) * normal[0] + gameCos(radians) * normal[2];
    if (dot >= 0) return 1;
    // The cap is reached at a dot product of -0.5 and keeps the result at 0.45 or above. For a dot
    // product of -0.3 and s = 0.5, k is 0.33 and the factor is 0.835.
    const float k = std::min(-1.1f * dot, 0.55f);
    // 0 on the steepest walkable ground, 1 on flat ground.
    const float s = std::max((normal[1] - kWalkableNormalY) / 0.391239f, 0.0f);
    return 1 - (1 - s) * k;
}

std::int16_t slideHeading(const float normal[3]) {
    float v[3] = {normal[0], 0, normal[2]};
    normaliseVector(v);
    return static_cast<std::int16_t>(radiansHeading(gameAtan2(v[0], v[2])));
}

}  // namespace vorel::runtime
