/*
 * Moves the player's height through five modes: ground, jump, fall, slide and landing pause.
 * `verticalUpdate` runs one handler for the mode held at the start of the update, and a mode set
 * by that handler gets its own handler on the next call. The handlers look for ground through
 * `probeGround`, which also stores the contact's normal and surface in the state, where
 * `startSlide` and `slideUpdate` read them. `fallStep`, `startSlide` and `land` make most of the
 * mode changes, so the speeds, distances and timers they reset have to agree with what the next
 * mode reads.
 */
#include "runtime/player/vertical_motion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorel::runtime {

namespace {

constexpr float kDefaultClipRate = 15;
constexpr float kSlideSpeed = 0.3f;
constexpr float kFastSlideSpeed = 0.5f;  // on surface 6
constexpr std::uint8_t kFastSlideSurface = 6;
constexpr float kMaxFallStep = 0.8f;
constexpr float kLeastFallDrop = 0.05f;
constexpr float kSoftLandingFall = 0.05f;
// A fall that began by sliding off an edge and lasts no longer than this has no pause.
constexpr std::uint32_t kSlideOffTicks = 1500;

GroundProbe baseProbe(const VerticalState& state, const VerticalInput& input, float moveLength) {
    GroundProbe probe;
    probe.position = {input.x, state.y, input.z};
    probe.dirX = input.dirX;
    probe.dirZ = input.dirZ;
    probe.moveLength = moveLength;
    probe.dt = input.dt;
    return probe;
}

// fallSpeed is a distance per update, not per second. At dt 1/30 it grows by 0.05 a step, so three
// steps from rest drop 0.05, 0.10 and 0.15, and it stops growing at 0.8.
void fallStep(VerticalState& state, float dt) {
    state.mode = kFallMode;
    const float s = std::min(1.5f * dt + state.fallSpeed, kMaxFallStep);
    state.fallDistance += s;
    state.y -= s;
    state.fallSpeed = s;
}

void startSlide(VerticalState& state, VerticalStep& step) {
    state.fallSpeed = state.groundKind == kFastSlideSurface ? kFastSlideSpeed : kSlideSpeed;
    // Starts straight down and loses the part that points into the slope. Normal (0.8, 0.6, 0) and
    // speed 0.3 give (0.144, -0.192, 0). groundNormal must come from a contact found just before.
    state.slideVelocity = {0, -state.fallSpeed, 0};
    projectOntoPlane(state.groundNormal, state.slideVelocity);
    state.mode = kSlideMode;
    // fallDistance is not reset, so height fallen before the slide still counts when `land` judges
    // the landing after it.
    state.slidOff = 0;
    state.jump = nullptr;
    step.slideStarted = 1;
}

// Ends a fall, slide or jump in one of three ways: a long fall pauses with the hard clip even
// while moving; a moving player, or a drop of at most 0.05, goes straight to ground mode; the rest
// pause with the soft clip. `hard` is set for jumps, whose fallDistance is 0 and would otherwise
// count as too small for a pause.
void land(VerticalState& state, bool moving, VerticalStep& step, bool hard) {
    step.landed = 1;
    step.hardLanding = state.fallDistance >= kHardLandingFall;
    if (state.fallDistance >= kHardLandingFall) {
        state.fallSpeed = state.fallDistance = 0;
        state.slidOff = 0;
        state.mode = kLandingMode;
        state.landingTicks = 0;
        state.hardLanded = 1;
        state.landingClip = state.hardLanding;
    } else if (moving || (!hard && !(state.fallDistance > kSoftLandingFall))) {
        state.fallSpeed = state.fallDistance = 0;
        state.slidOff = 0;
        state.mode = kGroundMode;
    } else {
        state.fallSpeed = state.fallDistance = 0;
        state.mode = kLandingMode;
        state.landingTicks = 0;
        state.hardLanded = 0;
        state.landingClip = state.softLanding;
        // A clip of 0 frames is finished at the first landing update, whatever its ticks. The
        // limit of 1500 ticks is half a second.
        if (state.slidOff && state.slidOffTicks <= kSlideOffTicks) state.landingClip = {0, kDefaultClipRate};
    }
}

// Ground under a standing or falling player: steep ground starts a slide, other ground
// carries the player (and ends a fall), no ground starts or continues a fall.
void commonProbe(VerticalState& state, const CollisionWorld& world, const VerticalInput& input, VerticalStep& step) {
    // With no collision loaded the player keeps height and mode instead of falling.
    if (world.entries.empty()) return;
    const bool falling = state.mode == kFallMode;
    GroundProbe probe = baseProbe(state, input, input.moveLength);
    if (falling) {
        probe.useFixedDrop = true;
        // The probe reaches as far as the last fall step, and at least 0.05 when the fall has just
        // begun at speed 0.
        probe.fixedDrop = std::max(std::fabs(state.fallSpeed), kLeastFallDrop);
    }
    const std::optional<GroundContact> ground = probeGround(state, world, probe);
    if (!ground) {
        fallStep(state, input.dt);
    } else if (isSteepGround(ground->normal)) {
        startSlide(state, step);
    } else {
        state.y = ground->height;
        if (falling) land(state, input.moving, step, false);
    }
}

void slideUpdate(VerticalState& state, const CollisionWorld& world, const VerticalInput& input, VerticalStep& step) {
    GroundProbe probe = baseProbe(state, input, input.moveLength);
    probe.minDrop = std::fabs(state.fallSpeed);
    const std::optional<GroundContact> ground = probeGround(state, world, probe);
    if (!ground) {
        // Set before the fall begins, so that `verticalUpdate` counts the ticks of this fall from
        // this very update.
        state.slidOff = 1;
        state.slidOffTicks = 0;
        fallStep(state, input.dt);
        return;
    }
    if (!isSteepGround(ground->normal)) {
        state.y = ground->height;
        land(state, input.moving, step, false);
        return;
    }
    if (!(state.fallSpeed > 0)) {
        state.fallSpeed = state.groundKind == kFastSlideSurface ? kFastSlideSpeed : kSlideSpeed;
    }
    // Down the slope by the distance the player stands above the slid-to height.
    const float drop = state.y - ground->height - state.fallSpeed;
    std::array<float, 3> along{0, drop, 0};
    projectOntoPlane(state.groundNormal, along);
    normaliseVector(along.data());
    float dx = along[0] * -drop;
    float dz = along[2] * -drop;
    const float dy = along[1] * -drop;
    slideAlongWalls(world, input.x, state.y, input.z, input.dirX, input.dirZ, dx, dz, kPlayerGroundBox, 0, 0);
    state.y = ground->height + dy;
    state.slideVelocity = {dx, dy, dz};
    step.slideMoveX = dx;
    step.slideMoveZ = dz;
}

void jumpUpdate(VerticalState& state, const CollisionWorld& world, const VerticalInput& input, VerticalStep& step) {
    const float oldY = state.y;
    state.jumpTime += input.dt;
    // Height is taken from the take-off height and the curve, not added up per step, so uneven
    // update times do not build up an error.
    state.y = state.jumpBaseY + (state.jump ? state.jump->offsetAt(state.jumpTime) : 0.0f);
    // Ground is looked for only when the player is not rising; otherwise the floor just left could
    // end the jump at once.
    if (!(state.y > oldY)) {
        const float fall = oldY - state.y;
        const GroundProbe probe =
            baseProbe(state, input, std::sqrt(input.moveLength * input.moveLength + fall * fall));
        if (const std::optional<GroundContact> ground = probeGround(state, world, probe)) {
            if (isSteepGround(ground->normal)) {
                startSlide(state, step);
            } else {
                state.y = ground->height;
                state.fallDistance = 0;
                land(state, input.moving, step, true);
            }
            return;
        }
    }
    const float duration = state.jump ? state.jump->duration() : 0.0f;
    if (state.jumpTime >= duration) {
        state.mode = kFallMode;
        // The fall after a jump starts from rest, and only height lost from here on counts towards
        // a hard landing.
        state.fallSpeed = state.fallDistance = 0;
        state.jump = nullptr;
        step.jumpEnded = 1;
    }
}

void groundUpdate(VerticalState& state, const CollisionWorld& world, const VerticalInput& input, VerticalStep& step) {
    if (input.jump) {
        state.mode = kJumpMode;
        state.jump = input.jump;
        state.jumpTime = 0;
        // Only the start is recorded; the height first changes in the next update, through
        // `jumpUpdate`.
        state.jumpBaseY = state.y;
        step.jumpStarted = 1;
        return;
    }
    // A lift does not start a fall: when the probe finds nothing, the raised height stays and so
    // does ground mode.
    if (input.lift > 0) {
        state.y += input.lift;
        if (!input.moved) {
            // Tells the caller that the height changed without a ground check in this update.
            state.liftedUnprobed = 1;
            return;
        }
        if (const std::optional<GroundContact> ground =
                probeGround(state, world, baseProbe(state, input, input.moveLength))) {
            if (isSteepGround(ground->normal)) {
                startSlide(state, step);
            } else {
                state.y = ground->height;
            }
        }
        return;
    }
    // A player who stands still is not probed, so height and mode stay as they are and onGround
    // reads 0.
    if (input.moveLength == 0) return;
    commonProbe(state, world, input, step);
}

void fallUpdate(VerticalState& state, const CollisionWorld& world, const VerticalInput& input, VerticalStep& step) {
    if (state.forceFall) {
        // A negative fallSpeed means rising. From -0.1 the player goes up 0.1, then 0.05, then 0;
        // at 0.05 the forced part ends with a fall step. No ground is looked for in all this, nor
        // in the one update that skipFallStep passes over.
        if (state.fallSpeed > 0) {
            state.forceFall = 0;
            state.skipFallStep = 1;
            fallStep(state, input.dt);
        } else {
            // Still rising from a bounce.
            state.y -= state.fallSpeed;
            state.fallSpeed += 0.05f;
        }
        return;
    }
    if (state.skipFallStep) {
        state.skipFallStep = 0;
        return;
    }
    commonProbe(state, world, input, step);
}

}  // namespace

bool isSteepGround(const std::array<float, 3>& normal) {
    // A normal that is level or points down is not steep, so callers treat such a contact as
    // ground to stand on.
    return normal[1] > 0 && normal[1] < kWalkableNormalY;
}

float JumpProfile::duration() const {
    if (offsets.size() < 2) return 0;
    // N offsets span N - 1 intervals: 31 offsets at 30 frames per second last one second.
    return static_cast<float>(offsets.size() - 1) / fps;
}

float JumpProfile::offsetAt(float t) const {
    if (offsets.empty()) return 0;
    float f = t * fps;
    const auto last = static_cast<float>(offsets.size() - 1);
    // Must come before the interpolation, which reads offset i + 1. With offsets 0, 1, 3 at 15
    // frames per second, t = 0.1 gives f = 1.5 and a result of 2.
    if (f >= last) return offsets.back();
    if (!(f >= 0)) f = 0;  // also NaN
    const float whole = std::floor(f);
    const auto i = static_cast<std::size_t>(whole);
    return offsets[i] + (offsets[i + 1] - offsets[i]) * (f - whole);
}

float clipFramesPerSecond(const assets::Animation& animation) {
    const float fps = assets::animationFramesPerSecond(animation);
    return fps > 0 ? fps : kDefaultClipRate;
}

std::uint32_t updateTicks(float dt) {
    // There are 3000 ticks in a second, so 1/60 s gives 50. Negative and NaN times give 0, and
    // huge ones saturate, because casting an out-of-range float is undefined.
    const float ticks = std::round(dt * 3000);
    if (!(ticks > 0)) return 0;
    if (ticks >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(ticks);
}

JumpProfile makeJumpProfile(const assets::Animation& animation, float height) {
    JumpProfile profile;
    profile.fps = clipFramesPerSecond(animation);
    const assets::RootMotion motion = assets::rootMotion(animation);
    if (!motion.valid) return profile;
    // Frame 0 is in the range, so minY <= 0 <= maxY and the divisor is never 0.
    const float maxY = motion.maximum[1] == 0 ? 1.0f : motion.maximum[1];
    // `height` is the whole span from lowest to highest point. A curve from -0.5 to 2 with height
    // 1.25 is scaled by 0.5 and peaks at 1.
    profile.scale = height / (maxY - motion.minimum[1]);
    profile.offsets.reserve(motion.offsets.size());
    for (const auto& offset : motion.offsets) profile.offsets.push_back(profile.scale * offset[1]);
    return profile;
}

RootMotionSpeeds jumpSpeeds(const RootMotionSpeeds& speeds) {
    return {0.8f * speeds.walk, 0.8f * speeds.run, speeds.sprint};
}

StunAnimation stunAnimation(const assets::Animation& animation) {
    // Only the low 14 bits hold the count. Fewer than two frames give length 0, which stunFinished
    // accepts at once.
    const std::uint32_t count = animation.frames & 0x3FFF;
    return {count >= 2 ? static_cast<float>(count - 1) : 0.0f, clipFramesPerSecond(animation)};
}

bool stunFinished(const StunAnimation& animation, std::uint32_t ticks) {
    // 30 frame steps at 15 frames per second are finished at 6000 ticks, two seconds.
    return animation.frames <= static_cast<float>(ticks) * animation.fps / 3000;
}

LandingAnimations landingAnimations(const assets::Animation& land, const assets::Animation& hardLand) {
    return {stunAnimation(land), stunAnimation(hardLand)};
}

void projectOntoPlane(const std::array<float, 3>& normal, std::array<float, 3>& v) {
    const float d = normal[0] * v[0] + normal[1] * v[1] + normal[2] * v[2];
    // Only a vector pointing into the plane is changed; one along it or away from it stays. The
    // normal must have length 1 for the result to lie in the plane.
    if (!(d < 0)) return;
    for (int i = 0; i < 3; ++i) v[i] -= normal[i] * d;
}

std::optional<GroundContact> probeGround(VerticalState& state, const CollisionWorld& world, const GroundProbe& probe) {
    std::optional<GroundContact> contact = groundContact(world, probe, kPlayerGroundBox);
    state.probed = 1;
    state.onGround = contact ? 1 : 0;
    // After a miss the normal, surface and triangle of the last contact stay, so onGround has to
    // be checked before they are taken as current.
    if (contact) {
        state.groundNormal = contact->normal;
        state.groundKind = contact->surface;
        state.groundTriangle = contact->triangle;
    }
    return contact;
}

VerticalStep verticalUpdate(VerticalState& state, const CollisionWorld& world, const VerticalInput& input) {
    state.probed = state.onGround = state.liftedUnprobed = 0;
    VerticalStep step;
    // Both flags belong to one fall; cleared here, they cannot carry over into a later one.
    if (state.mode != kFallMode) state.forceFall = state.skipFallStep = 0;
    switch (state.mode) {
    case kSlideMode: slideUpdate(state, world, input, step); break;
    case kLandingMode:
        state.landingTicks += input.ticks;
        if (stunFinished(state.landingClip, state.landingTicks)) {
            state.mode = kGroundMode;
            step.landingEnded = 1;
        }
        // Also set in the update that ends the pause, since ground movement resumes only with the
        // next call.
        step.inLanding = 1;
        break;
    case kJumpMode: jumpUpdate(state, world, input, step); break;
    case kGroundMode: groundUpdate(state, world, input, step); break;
    case kFallMode: fallUpdate(state, world, input, step); break;
    default: break;
    }
    // Tested after the handler, so the update that slid off the edge is counted and the one that
    // lands is not.
    if (state.mode == kFallMode && state.slidOff) state.slidOffTicks += input.ticks;
    locomotionStepEnded(state.effects);
    return step;
}

int playerControllerState(const VerticalState& state, int locomotionClip) {
    switch (state.mode) {
    case kJumpMode: return 4;
    case kFallMode: return 5;
    case kLandingMode: return state.hardLanded ? 7 : 6;
    case kSlideMode: return 8;
    case kGroundMode:
        if (locomotionClip == 0) return 1;
        if (locomotionClip == kWalkClip) return 3;
        if (locomotionClip == kRunClip || locomotionClip == kSprintClip) return 2;
        return 0;
    default: return 0;
    }
}

}  // namespace vorel::runtime
