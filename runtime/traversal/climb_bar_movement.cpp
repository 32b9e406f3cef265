/*
 * Moves a player who already holds a bar, one update at a time, as a state machine kept in
 * ClimbBarRider. climbBarUpdate picks the branch by state: arriveUpdate glides the player to the
 * hang line, cornerUpdate follows a corner rail, and the rest handles hanging, shimmying, rail
 * entry, jumps and drops. Each step starts from the input position, so the returned position has
 * to come back in the next input. climbBarGrab must have set the bar and state 1 first. A rail
 * ends in a fresh grab test, which leads back to arriveUpdate or drops the player.
 */
#include "runtime/traversal/climb_bar_movement.hpp"

#include "runtime/player/angles.hpp"
#include "runtime/traversal/acrobat_poles.hpp"
#include "runtime/traversal/clip_rate.hpp"
#include "runtime/traversal/root_motion_sample.hpp"

#include <cmath>
#include <cstdint>

namespace vorel::runtime {
namespace {

using V3 = std::array<float, 3>;

constexpr float kShimmyStep = 0.065f;  // per update without root motion

float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A weighted sum of these axes takes a local point to the world; dot products with them take a
// world offset back to local.
std::array<V3, 3> yawAxes(float yawDegrees) {
    const float a = yawDegrees * 0.017453292f;
    return {V3{std::cos(a), 0, -std::sin(a)}, V3{0, 1, 0}, V3{std::sin(a), 0, std::cos(a)}};
}

// The feet hang on the bar's +Z side, so the player faces half a turn from the bar's yaw, back
// toward it.
short barFacing(const ClimbBar& bar) { return barFacingHeading(bar.yaw * 0.017453292f + 3.1415927f); }

// The unsigned cast puts negative headings in the upper half of the turn: -16384 counts as 49152.
float headingAngle(short heading) { return static_cast<float>(static_cast<std::uint16_t>(heading)) / kHeadingsPerRadian; }

float rootX(const assets::RootMotion& motion, float frame) { return rootMotionAt(motion, frame)[0]; }

ClimbBarStep step(bool active, const V3& position, short heading, int clip, int leave) {
    ClimbBarStep s;
    s.active = active;
    s.position = position;
    s.heading = heading;
    s.clip = clip;
    s.leave = leave;
    return s;
}

// Recording lastBar keeps climbBarGrabTest from catching the same bar while the player still
// overlaps it.
ClimbBarStep leaveBar(ClimbBarRider& rider, const ClimbBarInput& input, int leave) {
    rider.lastBar = rider.bar;
    rider.state = 0;
    return step(false, input.position, input.heading, 0, leave);
}

// dir: +1 toward the bar's -X end, -1 toward +X, 0 none. True when a push meets an end.
bool placeOnBar(const ClimbBar& bar, ClimbBarRider& rider, int dir, const ClimbBarInput& input, V3& position) {
    // The shift is measured along the bar's +X, so dir +1 gives -0.065. This fixed step stands on
    // the first push from a hang, when the state is still 2 and selects no clip.
    float shift = -kShimmyStep * static_cast<float>(dir);
    const assets::RootMotion* motion =
        rider.state == 3 ? input.shimmyMotionPlus : rider.state == 4 ? input.shimmyMotionMinus : nullptr;
    if (motion && motion->offsets.size() >= 2) {
        const float last = static_cast<float>(motion->offsets.size() - 1);
        const float old = rider.frame;
        const float next = old + input.dt * traversalClipRate(input.shimmyRate);
        rider.frame = next;
        if (next < last) {
            // On an ordinary bar the player faces half a turn from the bar's yaw, so the clip's X
            // runs against the bar's X and the sign flips.
            shift = -(rootX(*motion, next) - rootX(*motion, old));
        } else {
            // Wrapping past the clip's end adds the wrapped part's displacement.
            shift = -((rootX(*motion, last) - rootX(*motion, old)) + (rootX(*motion, next - last) - rootX(*motion, 0)));
            // With 31 offsets last is 30: a step of 1 from frame 29.5 covers 29.5 to 30 and 0 to
            // 0.5, and the clip goes on at 0.5.
            rider.frame = next - last;
        }
    }
    const V3 q = hangPoint(bar, position, shift);
    // hangPoint clamps at the ends, so a push that leaves X and Z unchanged has nowhere to go.
    const bool stopped = dir != 0 && std::fabs(q[0] - position[0]) < 1e-5f && std::fabs(q[2] - position[2]) < 1e-5f;
    position = q;
    return stopped;
}

// Glides straight to the hang line at 8 units per second, or 0.4 for a dt of 0.05, and snaps onto
// it once the rest is within reach, so it cannot overshoot.
ClimbBarStep arriveUpdate(ClimbBarRider& rider, const ClimbBarSet& set, const ClimbBarInput& input) {
    // jumpHeld outlives a jump off a bar, so a button still held at the next grab does not throw
    // the player off again.
    if (input.jumpPressed && !rider.jumpHeld) {
        rider.jumpHeld = true;
        return leaveBar(rider, input, 2);
    }
    if (input.dropPressed) return leaveBar(rider, input, 1);
    const ClimbBar& bar = set.bars.at(static_cast<std::size_t>(rider.bar));
    const V3 target = hangPoint(bar, input.position, 0);
    V3 d{target[0] - input.position[0], target[1] - input.position[1], target[2] - input.position[2]};
    const float length = std::sqrt(dot(d, d));
    const float reach = input.dt * 8.0f;
    V3 at = target;
    if (length > reach) {
        if (length > 1.1920929e-7f) {
            for (float& v : d) v /= length;
        }
        for (int k = 0; k < 3; ++k) at[k] = input.position[k] + d[k] * reach;
    } else {
        if (rider.state != 2) rider.frame = 0;
        rider.state = 2;
        rider.arrived = true;
    }
    return step(true, at, input.heading, 39, 0);
}

// railT runs between 0 and 3 at 6 per second, so a whole corner takes half a second. Jump and drop
// are not read on the way.
ClimbBarStep cornerUpdate(ClimbBarRider& rider, const ClimbBarSet& set, const ClimbBarInput& input) {
    const float t = rider.railT;
    if (t >= 3.0f || t < 0.0f || rider.rail < 0 || static_cast<std::size_t>(rider.rail) >= set.rails.size()) {
        const int i = climbBarGrabTest(set, rider, input.position.data(), input.heading, input.usable);
        if (i < 0) return leaveBar(rider, input, 1);
        const ClimbBarStep grab = climbBarGrab(rider, set, i, input);
        // arriveUpdate starts the glide in the same update but builds its own step, so the grab
        // sound has to be copied over.
        ClimbBarStep arrive = arriveUpdate(rider, set, input);
        arrive.sounds = grab.sounds;
        return arrive;
    }
    const CornerRail& rail = set.rails[static_cast<std::size_t>(rider.rail)];
    const bool forward = rider.state == 5;
    rider.railT = forward ? t + input.dt * 6.0f : t - input.dt * 6.0f;
    const V3 p = splinePoint(rail.points, t);
    // phi grows from 0 to a quarter turn. The offsets equal kBarHangForward and kBarHangUp, so the
    // feet swing round the rail from local +Z at t 0 to local +X at t 3.
    const float phi = t * 0.33333334f * 1.5707964f;
    const V3 local{p[0] + 0.36368772f * std::sin(phi), p[1] - 1.0606986f, p[2] + 0.36368772f * std::cos(phi)};
    const auto ax = yawAxes(rail.yaw);
    V3 at;
    for (int k = 0; k < 3; ++k) {
        at[k] = rail.position[k] + ax[0][k] * local[0] + ax[1][k] * local[1] + ax[2][k] * local[2];
    }
    const short heading = barFacingHeading(rail.yaw * 0.017453292f + 3.1415927f + phi);
    return step(true, at, heading, forward ? 40 : 41, 0);
}

}  // namespace

ClimbBarStep climbBarUpdate(ClimbBarRider& rider, const ClimbBarSet& set, const ClimbBarInput& input) {
    if (rider.state == 0 || rider.bar < 0 || static_cast<std::size_t>(rider.bar) >= set.bars.size()) return {};
    if (rider.state == 1) return arriveUpdate(rider, set, input);
    if (rider.state == 5 || rider.state == 6) return cornerUpdate(rider, set, input);
    const ClimbBar& bar = set.bars[static_cast<std::size_t>(rider.bar)];
    V3 position = input.position;

    // One settling update after arriveUpdate, before any input is read: it fixes the place and
    // turns the player to the bar.
    if (rider.arrived) {
        rider.arrived = false;
        if (bar.acrobatPole) {
            return step(true, acrobatPoleCentre(bar, kAcrobatHangUp, kAcrobatHangForward),
                        acrobatPoleFacing(bar, input.heading), 39, 0);
        }
        placeOnBar(bar, rider, 0, input, position);
        return step(true, position, barFacing(bar), 39, 0);
    }

    // Rails come before jump and drop, so entering a corner wins over a press in the same update.
    if (rider.state == 3 || rider.state == 4) {
        const float h = headingAngle(input.heading);
        for (std::size_t r = 0; r < set.rails.size(); ++r) {
            const CornerRail& rail = set.rails[r];
            V3 d{rail.position[0] - position[0], rail.position[1] - position[1], rail.position[2] - position[2]};
            const float length = std::sqrt(dot(d, d));
            if (length > 1.1920929e-7f) {
                for (float& v : d) v /= length;
            }
            // The rail's direction along the player's own X axis. The sign must match the shimmy,
            // so a rail behind the player is not entered.
            const float side = d[0] * std::cos(h) - d[2] * std::sin(h);
            if (!(rider.state == 4 ? side > 0.0f : side < 0.0f)) continue;
            const auto ax = yawAxes(rail.yaw);
            const V3 rel{position[0] - rail.position[0], position[1] - rail.position[1], position[2] - rail.position[2]};
            const V3 local{dot(rel, ax[0]), dot(rel, ax[1]), dot(rel, ax[2])};
            bool inside = true;
            for (int k = 0; k < 3; ++k) inside = inside && std::fabs(local[k] - rail.useCentre[k]) < rail.useHalfExtent[k];
            if (!inside) continue;
            const bool wasPlus = rider.state == 3;
            rider.rail = static_cast<int>(r);
            rider.state = wasPlus ? 5 : 6;
            // Ten samples per segment: four points give 30, from t 0.1 to 3.0. loadClimbBars keeps
            // rails with two points or more, so railT gets set.
            const int steps = 10 * (static_cast<int>(rail.points.size()) - 1);
            float bestDistance = 0;
            for (int k = 1; k <= steps; ++k) {
                const float t = static_cast<float>(k) / 10.0f;
                const V3 s = splinePoint(rail.points, t);
                const V3 off{s[0] - local[0], s[1] - local[1], s[2] - local[2]};
                const float distance = dot(off, off);
                if (k == 1 || distance < bestDistance) {
                    bestDistance = distance;
                    rider.railT = t;
                }
            }
            return step(true, position, input.heading, wasPlus ? 40 : 41, 0);
        }
    }

    if (input.jumpPressed) {
        if (!rider.jumpHeld) {
            rider.jumpHeld = true;
            return leaveBar(rider, input, 2);
        }
    } else {
        rider.jumpHeld = false;
    }
    if (input.dropPressed) return leaveBar(rider, input, 1);

    int dir = 0;
    if (input.stickActive) {
        const float s = headingAngle(input.stickHeading);
        const float a = bar.yaw * 0.017453292f;
        // The stick's component along the bar's +X. With yaw 0 and the stick at a quarter turn it
        // is 1, giving dir -1, state 3 and clip 40. Within about 17 degrees of straight toward or
        // away from the bar nothing moves.
        const float side = std::sin(s) * std::cos(a) - std::cos(s) * std::sin(a);
        if (side < -0.3f) dir = 1;
        if (side > 0.3f) dir = -1;
    }
    int clip = 39;
    if (dir != 0) {
        // This runs before the state changes, so placeOnBar still uses the clip of the previous
        // update's state.
        const bool blocked = placeOnBar(bar, rider, dir, input, position);
        const int wanted = dir > 0 ? 4 : 3;
        if (blocked) {
            if (rider.state != 2) rider.frame = 0;
            rider.state = 2;
        } else {
            if (rider.state != wanted) rider.frame = 0;
            rider.state = wanted;
            clip = wanted == 4 ? 41 : 40;
        }
    } else {
        placeOnBar(bar, rider, 0, input, position);
        if (rider.state != 2) rider.frame = 0;
        rider.state = 2;
    }
    const short heading = bar.acrobatPole ? acrobatPoleFacing(bar, input.heading) : barFacing(bar);
    return step(true, position, heading, clip, 0);
}

}  // namespace vorel::runtime
