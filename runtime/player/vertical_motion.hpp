#pragma once

#include "assets/anim.hpp"
#include "assets/model_collision.hpp"
#include "runtime/player/locomotion.hpp"
#include "runtime/player/placement_effects.hpp"
#include "runtime/world/collision_world.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorel::runtime {

// The length of a pause clip: frame count - 1 (0 below 2 frames) at its frame rate.
struct StunAnimation {
    float frames = 0;
    float fps = 0;
};

// A jump's height curve: one offset per frame of the jump clip, the first 0.
struct JumpProfile {
    std::vector<float> offsets;
    float fps = 15;
    float scale = 0;

    // (count - 1) / fps; 0 with fewer than 2 offsets.
    float duration() const;
    // The height at t seconds, interpolated between frames; the last offset from the end on.
    float offsetAt(float t) const;
};

// The level session builds both from the player's jump clips with a height of 2.1.
struct JumpProfiles {
    const JumpProfile* standing = nullptr;
    const JumpProfile* running = nullptr;
};

inline constexpr std::int32_t kGroundMode = 0;
inline constexpr std::int32_t kJumpMode = 1;
inline constexpr std::int32_t kFallMode = 2;
inline constexpr std::int32_t kLandingMode = 3;
inline constexpr std::int32_t kSlideMode = 4;

// A fall of at least this many units ends in the hard landing pause.
inline constexpr float kHardLandingFall = 12;

// The player's height and posture, one per player beside its LocomotionState.
struct VerticalState {
    std::int32_t mode = kGroundMode;
    float y = 0;             // feet
    float fallSpeed = 0;     // drop per update while falling (negative: rising); slide speed
    float fallDistance = 0;  // fallen since the fall began
    std::uint32_t landingTicks = 0;  // 1/3000 s spent in the landing pause
    StunAnimation landingClip;       // length of the current landing pause
    StunAnimation softLanding;       // "land"
    StunAnimation hardLanding;       // "fallland"
    std::uint8_t hardLanded = 0;     // the current pause is a hard landing
    std::array<float, 3> groundNormal{0, 1, 0};  // of the last ground contact
    std::uint8_t groundKind = 0;                 // surface byte of the last ground contact
    const JumpProfile* jump = nullptr;           // the profile being jumped, or none
    float jumpTime = 0;
    float jumpBaseY = 0;
    std::array<float, 3> slideVelocity{};  // last slide displacement
    // The triangle of the last ground contact, for finding the object stood on. It points into
    // the collision world and goes stale when CollisionWorld::moveObject re-derives its entry:
    // compare it (CollisionWorld::ownerOf) only before the world's objects move again, and
    // never read through it.
    const assets::CollisionTriangle* groundTriangle = nullptr;
    std::uint8_t forceFall = 0;     // set by callers to launch a fall (a bounce)
    std::uint8_t skipFallStep = 0;  // skip the next fall update
    std::uint8_t slidOff = 0;       // the fall began by sliding off an edge
    std::uint32_t slidOffTicks = 0;
    PlacementEffects effects;
    std::array<float, 3> pendingOffset{};  // X, Y lift, Z: added once by the next motion step
    std::uint8_t probed = 0;               // a ground probe ran this update
    std::uint8_t onGround = 0;             // that probe found ground
    std::uint8_t liftedUnprobed = 0;       // a lift raised the player without a probe
};

struct VerticalInput {
    float x = 0;  // the new horizontal position
    float z = 0;
    float dirX = 0;  // gameSin and gameCos of the facing
    float dirZ = 0;
    float moveLength = 0;
    float dt = 0;
    std::uint32_t ticks = 0;  // dt in 1/3000 s
    std::uint8_t moving = 0;  // the stick is active
    const JumpProfile* jump = nullptr;  // profile to start, or none
    float lift = 0;           // a positive vertical offset
    std::uint8_t moved = 0;   // the horizontal move was not zero
};

struct VerticalStep {
    std::uint8_t landed = 0;
    std::uint8_t hardLanding = 0;
    std::uint8_t landingEnded = 0;
    std::uint8_t inLanding = 0;
    std::uint8_t jumpStarted = 0;
    std::uint8_t jumpEnded = 0;
    std::uint8_t slideStarted = 0;
    float slideMoveX = 0;  // the caller adds these to the position
    float slideMoveZ = 0;
};

struct LandingAnimations {
    StunAnimation soft;
    StunAnimation hard;
};

// Ground whose normal has a y between 0 and this (exclusive) is too steep to stand on.
bool isSteepGround(const std::array<float, 3>& normal);

// One update's vertical motion at the new horizontal position.
VerticalStep verticalUpdate(VerticalState& state, const CollisionWorld& world, const VerticalInput& input);

// The profile of a jump clip, scaled so the root's height range spans `height`; empty for a
// clip without root motion.
JumpProfile makeJumpProfile(const assets::Animation& animation, float height);
// {0.8 walk, 0.8 run, sprint}: the horizontal speeds in the air.
RootMotionSpeeds jumpSpeeds(const RootMotionSpeeds& speeds);
StunAnimation stunAnimation(const assets::Animation& animation);
bool stunFinished(const StunAnimation& animation, std::uint32_t ticks);
LandingAnimations landingAnimations(const assets::Animation& land, const assets::Animation& hardLand);

// A clip's frame rate, a rate field that reads 0 fps counting as 15: such a clip would
// otherwise make an endless jump or a landing pause that never ends.
float clipFramesPerSecond(const assets::Animation& animation);
// round(dt x 3000); 0 for a negative or NaN dt.
std::uint32_t updateTicks(float dt);

// Removes from v its component into the plane when v points into it.
void projectOntoPlane(const std::array<float, 3>& normal, std::array<float, 3>& v);
// groundContact with the player's ground box; sets probed and onGround and, on a hit, the
// ground normal, surface byte and triangle.
std::optional<GroundContact> probeGround(VerticalState& state, const CollisionWorld& world, const GroundProbe& probe);

// The posture number that pedestrians and the cop whistle read: jump 4, fall 5, landing 6
// (7 hard), slide 8; on the ground 1 for clip 0, 3 for walk, 2 for run and sprint, else 0.
int playerControllerState(const VerticalState& state, int locomotionClip);

}  // namespace vorel::runtime
