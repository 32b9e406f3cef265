#pragma once

#include "runtime/player/locomotion.hpp"
#include "runtime/player/stick_intent.hpp"
#include "runtime/player/vertical_motion.hpp"
#include "runtime/world/collision_world.hpp"

#include <cstdint>

namespace vorel::runtime {

struct PlayerMotionStep {
    LocomotionStep locomotion;
    VerticalStep vertical;
    std::uint8_t inLandingPause = 0;  // in the landing pause and did not move
    std::uint8_t slidOffHold = 0;     // fell off a slope edge less than half a second ago: not steered
    std::uint8_t airborne = 0;        // in a jump
    float fallDistance = 0;           // before this step; 0 in a jump
    std::uint8_t runJump = 0;         // a jump started this step while the stick was active
};

// Surface 19 is never a wall for the player.
inline constexpr unsigned kPlayerIgnoredWallSurfaces = 0x80000;

// The one call per update that moves the player under stick control: locomotion for the
// vertical mode, the move slid along walls, vertical motion at the new position, then the run
// timer and the slope factor settled from the outcome.
PlayerMotionStep playerMotionUpdate(LocomotionState& locomotion, VerticalState& vertical,
                                    const JumpProfiles& profiles, const CollisionWorld& world,
                                    const StickIntent& intent, bool jumpPressed, float dt);

// The same for a move that a script, an attack or an arrest dictates: a ready horizontal move
// and a rise instead of the stick.
PlayerMotionStep playerRootStepUpdate(LocomotionState& locomotion, VerticalState& vertical,
                                      const CollisionWorld& world, float moveX, float moveZ, float dt, float rise);

// After a script places the player: no fall in progress, and the placement effects set.
void resetControllerAfterPlacement(VerticalState& vertical, bool keepFlags);

// Whether a character updates: 2 to update it, 0 when a held scene freezes it, 1 for the
// player while it is not controllable. While the director holds the scene only characters it
// keeps active update (the player only when controllable).
int characterControl(bool directorHolds, bool isPlayer, bool playerControllable, bool activeDuringDirector);

}  // namespace vorel::runtime
