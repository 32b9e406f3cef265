/*
 * Moves the player through one update by joining horizontal movement, wall sliding and vertical
 * motion. playerMotionUpdate() is driven by the stick, playerRootStepUpdate() by a move the caller
 * supplies. Both take the pending offset from VerticalState, slide the move along walls at the
 * height before the vertical step, and only then call verticalUpdate() with the new position. The
 * slide it returns is added last.
 */
#include "runtime/player/player_motion.hpp"

#include "runtime/player/angles.hpp"

#include <array>
#include <cmath>

namespace vorel::runtime {

namespace {

// A clip rate of the jump while the run before it was a sprint.
constexpr float kSprintJumpRate = 1.5f;

struct Facing {
    float dirX = 0;
    float dirZ = 0;
};

Facing facingOf(const LocomotionState& locomotion) {
    const float radians = headingRadians(static_cast<std::int16_t>(locomotion.heading));
    return {gameSin(radians), gameCos(radians)};
}

// Takes the pending offset out of the state.
std::array<float, 3> takePending(VerticalState& vertical) {
    // Copied before it is cleared, so that an offset is applied by one update only.
    const std::array<float, 3> pending = vertical.pendingOffset;
    vertical.pendingOffset = {};
    return pending;
}

bool anySet(const std::array<float, 3>& v) {
    return v[0] != 0 || v[1] != 0 || v[2] != 0;
}

// The length of a move; the pending rise counts when any pending component was set.
float moveLength(float moveX, float moveZ, const std::array<float, 3>& pending) {
    // A move of (3, 0) with a pending rise of 4 counts as 5.
    if (anySet(pending)) return std::sqrt(moveX * moveX + moveZ * moveZ + pending[1] * pending[1]);
    return std::sqrt(moveX * moveX + moveZ * moveZ);
}

void slideMove(const CollisionWorld& world, const LocomotionState& locomotion, const VerticalState& vertical,
               const Facing& facing, float& moveX, float& moveZ, float dy) {
    // With no move or no collision entries the move stays as it was.
    if ((moveX == 0 && moveZ == 0) || world.entries.empty()) return;
    slideAlongWalls(world, locomotion.position[0], vertical.y, locomotion.position[1], facing.dirX, facing.dirZ,
                    moveX, moveZ, kPlayerGroundBox, kPlayerIgnoredWallSurfaces, dy);
}

// Multiplies clipRate, so it must run after the locomotion update has filled in step.locomotion.
void applySlope(LocomotionState& locomotion, const VerticalState& vertical, PlayerMotionStep& step) {
    locomotion.slopeScale =
        slopeFactor(static_cast<std::int16_t>(locomotion.heading), vertical.groundNormal.data());
    step.locomotion.clipRate *= locomotion.slopeScale;
}

// Settles slope scale and run state from the mode that verticalUpdate() has just left behind. The
// slope counts only on the ground: during a run, or on landing with the stick idle while the run
// mode still holds.
void settle(LocomotionState& locomotion, const VerticalState& vertical, const StickIntent& intent, float dt,
            PlayerMotionStep& step) {
    const std::int32_t mode = vertical.mode;
    const bool run = step.locomotion.mode == 2;
    if (!step.vertical.landed) {
        locomotion.slopeScale = 1;
        if (mode == kGroundMode && run) applySlope(locomotion, vertical, step);
    } else if (mode != kGroundMode) {
        locomotion.slopeScale = 1;
    } else if (intent.active && run) {
        // Landing at a run keeps the run going, a sprint included.
        locomotion.running = 1;
        // The added second keeps a sprint above the threshold below: with dt 0.03 a sprint gives
        // 1.03 and goes on, a plain run gives 0.03 and starts counting again.
        locomotion.runTimer = dt + (locomotion.sprinting ? 1.0f : 0.0f);
        locomotion.sprinting = locomotion.runTimer > 1 ? 1 : 0;
        applySlope(locomotion, vertical, step);
    } else if (intent.active || !run) {
        locomotion.slopeScale = 1;
        return;
    } else {
        applySlope(locomotion, vertical, step);
    }
    // Falling or sliding ends the run. A jump is left out, so its sprint is still known when it
    // lands.
    if (mode == kFallMode || mode == kSlideMode) {
        locomotion.runTimer = 0;
        locomotion.running = locomotion.sprinting = 0;
    }
}

}  // namespace

PlayerMotionStep playerMotionUpdate(LocomotionState& locomotion, VerticalState& vertical,
                                    const JumpProfiles& profiles, const CollisionWorld& world,
                                    const StickIntent& intent, bool jumpPressed, float dt) {
    PlayerMotionStep step;
    step.locomotion.clipRate = 1;
    VerticalInput input;
    input.dt = dt;
    input.ticks = updateTicks(dt);
    input.moving = intent.active;

    // Skips locomotion, walls and settle(), so the run state is not touched; the stick only
    // reaches verticalUpdate() as input.moving.
    if (vertical.mode == kLandingMode) {
        // The pause only counts; an offset that arrives now is applied at once.
        const std::array<float, 3> pending = takePending(vertical);
        locomotion.position[0] += pending[0];
        locomotion.position[1] += pending[2];
        vertical.y += pending[1];
        const Facing facing = facingOf(locomotion);
        input.x = locomotion.position[0];
        input.z = locomotion.position[1];
        input.dirX = facing.dirX;
        input.dirZ = facing.dirZ;
        step.vertical = verticalUpdate(vertical, world, input);
        step.inLandingPause = 1;
        return step;
    }

    // In a jump the pending offset waits until the jump ends.
    const std::array<float, 3> pending = vertical.mode == kJumpMode ? std::array<float, 3>{} : takePending(vertical);
    const std::array<float, 2> start = locomotion.position;
    switch (vertical.mode) {
    case kJumpMode: {
        // The jump's own locomotion update may change the run state, so it is saved and put back
        // for settle() to read on landing.
        const float runTimer = locomotion.runTimer;
        const std::uint8_t running = locomotion.running;
        const std::uint8_t sprinting = locomotion.sprinting;
        step.locomotion = locomotionUpdate(locomotion, dt, intent, jumpSpeeds(kPlayerSpeeds));
        locomotion.runTimer = runTimer;
        locomotion.running = running;
        locomotion.sprinting = sprinting;
        step.locomotion.clipRate = sprinting ? kSprintJumpRate : 1.0f;
        step.airborne = 1;
        break;
    }
    case kSlideMode:
        step.locomotion = slideLocomotionUpdate(locomotion, dt, intent, slideHeading(vertical.slideVelocity.data()),
                                                kPlayerSpeeds);
        break;
    case kFallMode:
        // The hold ends after 1500 ticks even if the player is still falling; from then on the
        // stick steers again.
        if (vertical.slidOff && vertical.slidOffTicks <= 1500) {
            // Just off a slope's edge: the player keeps its facing and is not steered.
            lockedFallLocomotion(locomotion);
            step.locomotion = locomotionUpdate(locomotion, dt, StickIntent{}, kPlayerSpeeds);
            input.moving = 0;
            step.slidOffHold = 1;
            break;
        }
        step.locomotion = locomotionUpdate(locomotion, dt, intent, kPlayerSpeeds);
        break;
    default: step.locomotion = locomotionUpdate(locomotion, dt, intent, kPlayerSpeeds); break;
    }
    // Locomotion moved the position freely; the move goes through the walls from the start.
    locomotion.position = start;

    float moveX = pending[0] + step.locomotion.moveX;
    float moveZ = pending[2] + step.locomotion.moveZ;
    // Measured before the walls shorten the move, while input.moved below is taken afterwards.
    // Pushing straight into a wall can thus give a length without any movement.
    input.moveLength = moveLength(moveX, moveZ, pending);
    const Facing facing = facingOf(locomotion);
    const bool dropping = vertical.mode == kFallMode || vertical.mode == kSlideMode;
    // While dropping, the wall test also gets this update's descent: a fallSpeed of 0.3 and no
    // pending rise give -0.3.
    slideMove(world, locomotion, vertical, facing, moveX, moveZ, dropping ? pending[1] - vertical.fallSpeed : pending[1]);
    locomotion.position[0] += moveX;
    locomotion.position[1] += moveZ;

    input.x = locomotion.position[0];
    input.z = locomotion.position[1];
    input.dirX = facing.dirX;
    input.dirZ = facing.dirZ;
    input.lift = pending[1] > 0 ? pending[1] : 0.0f;
    input.moved = moveX != 0 || moveZ != 0;
    // A press outside ground mode is ignored here and not stored. The profile depends on whether
    // the stick is active, and runJump stays unset if that profile is missing.
    if (jumpPressed && vertical.mode == kGroundMode) {
        input.jump = intent.active ? profiles.running : profiles.standing;
        if (input.jump) step.runJump = intent.active;
    }
    // Read before verticalUpdate() can change it, so the step reports the distance fallen up to
    // now; a jump reports 0.
    step.fallDistance = vertical.mode == kJumpMode ? 0.0f : vertical.fallDistance;
    step.vertical = verticalUpdate(vertical, world, input);
    locomotion.position[0] += step.vertical.slideMoveX;
    locomotion.position[1] += step.vertical.slideMoveZ;

    settle(locomotion, vertical, intent, dt, step);
    return step;
}

// Uses no stick or jump and never calls settle(), so run timers and slope scale stay as they were.
// Unlike the stick update, it takes the pending offset in a jump too, and its reported move is
// what the walls left over.
PlayerMotionStep playerRootStepUpdate(LocomotionState& locomotion, VerticalState& vertical,
                                      const CollisionWorld& world, float moveX, float moveZ, float dt, float rise) {
    PlayerMotionStep step;
    step.locomotion.clipRate = 1;
    VerticalInput input;
    input.dt = dt;
    input.ticks = updateTicks(dt);
    const Facing facing = facingOf(locomotion);
    input.dirX = facing.dirX;
    input.dirZ = facing.dirZ;

    const std::array<float, 3> pending = takePending(vertical);
    float x = moveX + pending[0];
    float z = moveZ + pending[2];
    input.moveLength = moveLength(x, z, pending);
    slideMove(world, locomotion, vertical, facing, x, z, pending[1]);
    step.locomotion.moveX = x;
    step.locomotion.moveZ = z;
    locomotion.position[0] += x;
    locomotion.position[1] += z;

    // Added directly to the height after the wall slide, so neither the wall test nor input.lift
    // sees it.
    vertical.y += rise;
    input.x = locomotion.position[0];
    input.z = locomotion.position[1];
    input.lift = pending[1] > 0 ? pending[1] : 0.0f;
    input.moved = x != 0 || z != 0;
    step.vertical = verticalUpdate(vertical, world, input);
    locomotion.position[0] += step.vertical.slideMoveX;
    locomotion.position[1] += step.vertical.slideMoveZ;
    return step;
}

void resetControllerAfterPlacement(VerticalState& vertical, bool keepFlags) {
    // Drops the fall so far, so that it does not carry on from the new place.
    vertical.fallSpeed = vertical.fallDistance = 0;
    placePlayerEffects(vertical.effects, keepFlags);
}

// While the director holds, the result is 2 only for a character active during it that is not a
// locked player, otherwise 0. Without the director, a player that is not controllable gives 1 and
// everyone else 2.
int characterControl(bool directorHolds, bool isPlayer, bool playerControllable, bool activeDuringDirector) {
    if (directorHolds) return activeDuringDirector && (playerControllable || !isPlayer) ? 2 : 0;
    return isPlayer && !playerControllable ? 1 : 2;
}

}  // namespace vorel::runtime
