/*
 * Moves a camera that trails a subject, easing its eye and target while keeping obstacles out of
 * the way. layout turns the preset, zoom and clearance into distances, and placePivot anchors them
 * to the subject. update then builds a move and a rotation for desiredEye, lets avoidObstacles
 * change the move, and eases the visible eye after it. The clearance and holds set by the obstacle
 * pass shape the next update. reset, snap and takeOver place the camera at once instead, and each
 * entry ends in refreshPose, which publishes outEye and outTarget.
 */
#include "runtime/player/follow_camera.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

FollowCameraPreset FollowCameraPreset::inVehicle() {
    FollowCameraPreset preset;
    preset.distance = {4.5f, 5.5f, 6.5f};
    preset.height = {0.2f, 0.35f, 0.5f};
    preset.liftOffset = 0.25f;
    preset.lookHeight = {-0.5f, -0.5f, -0.5f};
    preset.lookAhead = {1.5f, 1.5f, 1.5f};
    preset.turnRate = 0.6f;
    preset.eyeSmoothing = 0.7f;
    preset.targetSmoothing = 0;
    preset.lowerSlope = 0.25f;
    preset.upperSlope = 0.2f;
    preset.autoTurn = 1;
    preset.vehicleLayout = true;
    return preset;
}

// Index 1 is the value met at zoom 1. The values at zoom 0 and 2 stay as they were, but zooms in
// between shift too, because the curve runs through all three.
FollowCameraPreset FollowCameraPreset::withVehicleOverrides(float newHeight, float newDistance,
                                                            float newLookHeight,
                                                            float newLookAhead) const {
    FollowCameraPreset preset = *this;
    preset.height[1] = newHeight;
    preset.distance[1] = newDistance;
    preset.lookHeight[1] = newLookHeight;
    preset.lookAhead[1] = newLookAhead;
    return preset;
}

}  // namespace vorel::runtime

// ---- The follow camera.

namespace vorel::runtime {

namespace {

using Vec3 = FollowCamera::Vec3;

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180;

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 scaled(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const Vec3& a) { return std::sqrt(dot(a, a)); }
float horizontalLength(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[2] * a[2]); }
Vec3 unit(Vec3 v) {
    normaliseVector(v.data());
    return v;
}
// Moves `value` toward `goal` by the share (1 - k).
void approach(Vec3& value, const Vec3& goal, float k) { value = add(value, scaled(sub(goal, value), 1 - k)); }

}  // namespace

// The parabola through a at t 0, b at t 0.5 and c at t 1. For 4.5, 5.5 and 6.5 it is a straight
// line, giving 5 at t 0.25.
float quadraticSpline(float a, float b, float c, float t) {
    return a + (4 * b - 3 * a - c) * t + 2 * (a - 2 * b + c) * t * t;
}

bool stickTurnsCamera(std::uint16_t state) { return (state >= 1 && state <= 5) || state == 284; }

float stickTurnInput(float axis, std::uint16_t state, std::uint8_t mode) {
    if (!stickTurnsCamera(state) || mode == 183) return 0;
    // Subtracting the dead zone and stretching the rest avoids a jump at its edge: 0.25 gives 0,
    // 0.625 gives 0.5 and 1 gives 1.
    if (axis > 0.25f) return (axis - 0.25f) * 4 / 3;
    if (axis < -0.25f) return (axis + 0.25f) * 4 / 3;
    return 0;
}

// Equal pressure on both sides cancels to 0, which the rest of the camera treats as not turning.
float shoulderTurnInput(float left, float right, bool inverted) {
    return inverted ? 2 * (left - right) : 2 * (right - left);
}

FollowCamera::FollowCamera(const FollowCameraPreset& activePreset, float height)
    : preset(activePreset), subjectHeight(height) {
    preset.subjectHeight = 0;
    preset.subjectHalfHeight = 0;
}

// Leaves the eye, pivot and clearance alone, so the next updates ease into the new framing rather
// than cutting to it.
void FollowCamera::setSubject(const FollowCameraPreset& activePreset, float height, float halfHeight) {
    preset = activePreset;
    preset.subjectHeight = 0;
    preset.subjectHalfHeight = 0;
    subjectHeight = height;
    subjectHalfHeight = halfHeight;
}

FollowCamera::Layout FollowCamera::layout() const {
    // Maps a zoom of 0 to 2 onto the spline's 0 to 1.
    const float m = 0.5f * zoom;
    Layout l;
    float d = quadraticSpline(preset.distance[0], preset.distance[1], preset.distance[2], m);
    float h = quadraticSpline(preset.height[0], preset.height[1], preset.height[2], m);
    if (preset.vehicleLayout) {
        d += 10;
        h += 2.5f;
    }
    l.fullDistance = d;
    l.fullHeight = h;
    // The full values are kept beside the scaled ones because the obstacle pass measures against
    // the unshortened reach.
    l.distance = d * clearance;
    l.height = h * clearance;
    l.lift = subjectHeight - preset.liftOffset;
    const float top = preset.vehicleLayout ? 2 * subjectHalfHeight : subjectHeight;
    // The look height is relative to the pivot, hence the subtracted lift. Outside the vehicle
    // layout the subject's height cancels out and the preset value plus liftOffset remains.
    l.lookHeight =
        (quadraticSpline(preset.lookHeight[0], preset.lookHeight[1], preset.lookHeight[2], m) + top - l.lift) *
        clearance;
    l.lookAhead = quadraticSpline(preset.lookAhead[0], preset.lookAhead[1], preset.lookAhead[2], m) * clearance;
    return l;
}

void FollowCamera::placePivot(const Vec3& position, float heading, const Layout& l) {
    pivot = {position[0], position[1] + l.lift, position[2]};
    lookOffset = {std::sin(heading) * l.lookAhead, l.lookHeight, std::cos(heading) * l.lookAhead};
}

void FollowCamera::settleAtDesiredEye() {
    // takeOver reads 360 as the sign that the camera has been placed before.
    storedHeading = 360;
    eye = desiredEye;
    smoothPivot = pivot;
    smoothLookOffset = lookOffset;
    lastPivot = pivot;
    refreshPose();
}

void FollowCamera::reset(const Vec3& position, float yaw, float heading) {
    // Must come before layout, which scales its distances by the clearance.
    clearance = 1;
    verticalHold = 0;
    turnHold = 0;
    const Layout l = layout();
    placePivot(position, heading, l);
    // The eye goes opposite to the yaw direction: yaw 0 looks along +z, so the eye sits at -z from
    // the pivot. The world is not probed here.
    desiredEye = add(pivot, {-std::sin(yaw) * l.distance, l.lookHeight + l.height, -std::cos(yaw) * l.distance});
    settleAtDesiredEye();
}

// Tries the candidate angles in order and leaves the choice in desiredEye; if none is accepted,
// the last one tried stays. With blockedOnly a candidate must have a free line from the pivot.
// Otherwise a blocked candidate is accepted too, pulled in front of the obstacle.
void FollowCamera::placeCandidates(const Layout& l, float heading, bool blockedOnly) {
    CameraResetProbe probe;
    const bool probing = world != nullptr && !world->entries.empty();
    if (probing) {
        probe.world = world;
        probe.ignoreOwner = ignoreOwner;
        probe.includeMask = -1;
        probe.excludeMask = 0x30;
        probe.triangleSkipMask = 0x1000010;  // surfaces 4 and 24
        probe.valid = true;
    }
    for (const float degrees : kCandidateDegrees) {
        const float angle = heading + degrees * kDegrees;
        desiredEye = add(pivot, {l.distance * std::sin(angle), l.height, l.distance * std::cos(angle)});
        // Without a world to test against, the first candidate is taken.
        if (!probing) return;
        if (blockedOnly) {
            if (!probe.segmentBlocked(pivot, desiredEye)) return;
            continue;
        }
        const CameraProbeResult hit = probe.nearestHit(pivot, desiredEye);
        if (!hit.hit) return;
        const Vec3 toHit = sub(hit.point, pivot);
        const float d = length(toHit);
        if (d < 0.1f) continue;
        // Stops 0.25 short of the hit: an obstacle 2 away puts the eye 1.75 from the pivot.
        desiredEye = add(pivot, scaled(toHit, (d - 0.25f) / d));
        return;
    }
}

void FollowCamera::snap(const Vec3& position, float heading) {
    clearance = 1;
    const Layout l = layout();
    placePivot(position, heading, l);
    placeCandidates(l, heading, false);
    settleAtDesiredEye();
}

bool FollowCamera::takeOver(const Vec3& position, float heading, const Vec3& otherEye, bool keep) {
    // Read before settleAtDesiredEye, which sets storedHeading to 360 and would make this always
    // true.
    const bool placed = storedHeading == 360;
    clearance = 1;
    const Layout l = layout();
    placePivot(position, heading, l);
    placeCandidates(l, heading, placed);
    bool kept = false;
    // The other camera's eye is adopted only if it is near the new pivot: with a middle distance
    // of 5.5, closer than 11. The return value tells whether that happened.
    if (keep && length(sub(pivot, otherEye)) < 2 * preset.distance[1]) {
        desiredEye = otherEye;
        kept = true;
    }
    settleAtDesiredEye();
    return kept;
}

void FollowCamera::restore(const Vec3& savedDesiredEye, const Vec3& savedEye, const Vec3& target,
                           const Vec3& position, float heading, float savedClearance, float savedVerticalHold) {
    desiredEye = savedDesiredEye;
    eye = savedEye;
    // The saved clearance has to be in place before layout uses it.
    clearance = savedClearance;
    verticalHold = savedVerticalHold;
    const Layout l = layout();
    placePivot(position, heading, l);
    smoothLookOffset = lookOffset;
    // Solved backwards so that smoothPivot plus smoothLookOffset gives exactly the saved target.
    smoothPivot = sub(target, lookOffset);
    refreshPose();
}

void FollowCamera::refreshPose() {
    // The next update compares its pivot with this one to tell whether the subject moved.
    lastPivot = pivot;
    outEye = eye;
    outTarget = add(smoothPivot, smoothLookOffset);
}

float FollowCamera::yaw() const {
    const float dx = outTarget[0] - outEye[0];
    const float dz = outTarget[2] - outEye[2];
    return dx == 0 && dz == 0 ? 0 : std::atan2(dx, dz);
}

float FollowCamera::pitch() const {
    return std::atan2(outTarget[1] - outEye[1], horizontalLength(sub(outTarget, outEye)));
}

void FollowCamera::projectionScales(float fieldOfView, float& x, float& y) {
    // The reciprocal of the tangent of half the angle verticalFieldOfView returns, so the two must
    // change together. For 90 degrees y is 1.333 and x is 0.8.
    y = (4.0f / 3.0f) / std::tan(fieldOfView * kDegrees / 2);
    x = y / (5.0f / 3.0f);
}

float FollowCamera::verticalFieldOfView(float fieldOfView) {
    return 2 * std::atan(0.75f * std::tan(fieldOfView * kDegrees / 2));
}

float FollowCamera::automaticTurn(const FollowCameraInput& in) const {
    if (preset.autoTurn == 0 || in.shoulderTurn != 0) return 0;
    const float dx = desiredEye[0] - in.position[0];
    const float dz = desiredEye[2] - in.position[2];
    const float s = std::sin(in.heading);
    const float c = std::cos(in.heading);
    // 0 straight behind the heading; its sign is opposite to the camera's angular offset.
    const float deviation = std::atan2(dx * c - dz * s, -(s * dx + c * dz));
    const float half = deviation / 2;
    const float limit = preset.autoTurn * in.dt;
    // Squaring half the deviation while keeping its sign makes small offsets turn gently, and the
    // clamp bounds large ones. With autoTurn 1, dt 1/30 and a deviation of 1, the 0.25 is cut to
    // 0.033 and then scaled by 0.8 to about 0.027. A turnHold of 0.4 or more stops the turn
    // altogether.
    return 2 * std::max(0.0f, 0.4f - turnHold) * std::clamp(std::fabs(half) * half, -limit, limit);
}

void FollowCamera::update(const FollowCameraInput& in) {
    const float startClearance = clearance;
    const Layout l = layout();
    placePivot(in.position, in.heading, l);

    // Compares squared lengths, so the threshold is a step of 0.01.
    const bool moved = dot(sub(pivot, lastPivot), sub(pivot, lastPivot)) > 0.0001f;
    const float autoAngle = automaticTurn(in);
    if (moved) {
        // The holds run down only while the pivot moves; a standing subject keeps the camera where
        // the obstacle pass left it.
        verticalHold = std::max(0.0f, verticalHold - in.dt);
        turnHold = std::max(0.0f, turnHold - in.dt);
    }

    // Closes at most 0.3 of the height gap per update, and none of it while verticalHold is 0.5.
    const float dy = (pivot[1] + l.lookHeight + l.height - desiredEye[1]) * 0.6f * std::max(0.0f, 0.5f - verticalHold);

    const float ex = in.position[0] - desiredEye[0];
    const float ez = in.position[2] - desiredEye[2];
    const float e = std::sqrt(ex * ex + ez * ez);
    // A fixed direction for an eye straight above or below the subject, where dividing by e would
    // fail.
    float nx = 0, nz = 1;
    if (e > 0.000001f) {
        nx = ex / e;
        nz = ez / e;
    }
    // Positive when the eye is too far out: at 12 with a wanted 10, desiredEye moves 2 toward the
    // subject.
    const float diff = e - l.distance;
    Vec3 move{nx * diff, dy, nz * diff};

    // A NaN angle counts as a turn, as any other non-zero one.
    const float angle = (in.shoulderTurn + in.stickTurn) * in.dt * preset.turnRate + autoAngle;
    Vec3 rotation{};
    if (angle != 0) {
        const float x = desiredEye[0] - in.position[0];
        const float z = desiredEye[2] - in.position[2];
        const float ca = std::cos(angle), sa = std::sin(angle);
        // The displacement of a rotation about the vertical axis through the subject, not the
        // rotated point: a quarter turn takes the offset (0, 10) in x and z to (10, 0), so this
        // holds (10, 0, -10).
        rotation = {x * ca + z * sa - x, 0, z * ca - x * sa - z};
    }

    if (world != nullptr && !world->entries.empty()) avoidObstacles(in, l, moved, move, rotation);

    // The rotation goes straight into the visible eye, so turning has no lag; the move reaches it
    // only through the smoothing below.
    eye = add(eye, rotation);
    desiredEye = add(desiredEye, add(move, rotation));

    // The share of the gap that remains after dt. A smoothing of 0.7 leaves 0.7 after 1/30 and
    // 0.49 after 2/30, whether that is one step or two.
    const float k1 = std::pow(preset.eyeSmoothing, 30 * in.dt);
    const float k2 = std::pow(preset.targetSmoothing, 30 * in.dt);
    approach(eye, desiredEye, k1);
    approach(smoothPivot, pivot, k2);
    approach(smoothLookOffset, lookOffset, k2);

    // Uses the clearance from before avoidObstacles, the one this update's layout was built with.
    clampPitch(in, startClearance * zoom);
    if (sweepReady) snapToClearView();
    refreshPose();
}

void FollowCamera::clampPitch(const FollowCameraInput& in, float power) {
    // Written as a negation so that a NaN power also returns.
    if (preset.vehicleLayout || !(power > 0.99f)) return;
    const Vec3 look = add(smoothPivot, {0, smoothLookOffset[1], 0});
    const Vec3 view = unit(sub(look, eye));
    const Vec3 head{in.position[0], in.position[1] + subjectHeight, in.position[2]};
    const float d = std::max(10.0f, dot(view, sub(head, eye)));
    const float upper = in.position[1] + preset.upperSlope * d;  // from the feet
    const float lower = head[1] - preset.lowerSlope * d;         // from the head
    if (look[1] > upper) {
        // Shifts the pivot so that the look point lands exactly on the limit. With a slope of 0.2
        // and d at its minimum of 10, it may rise 2 above the feet.
        smoothPivot[1] = upper - smoothLookOffset[1];
    } else if (look[1] < lower) {
        smoothPivot[1] = lower - smoothLookOffset[1];
    }
}

void FollowCamera::avoidObstacles(const FollowCameraInput& in, const Layout& l, bool moved, Vec3& move,
                                  const Vec3& rotation) {
    const Vec3 proposed = add(desiredEye, add(rotation, move));
    // Uses the full reach, so the sweep still covers the space behind a camera that has been
    // pulled in.
    const float len = std::sqrt(l.fullDistance * l.fullDistance + l.fullHeight * l.fullHeight);
    CameraSweepSettings settings = preset.sweepSettings;
    settings.ignoreOwner = ignoreOwner;
    settings.reachLimit = reachLimit;
    sweep.prepare(*world, proposed, pivot, len, settings);
    sweepReady = true;
    // Fed back as the limit for the next update's sweep.
    reachLimit = sweep.reachDepth;

    const CameraSweep::SliceShape& side = sweep.slices[0];
    const CameraSweep::SliceShape& up = sweep.slices[1];
    const float lo = side.gap[0], hi = side.gap[1];
    const bool sideBlocked = side.gap[0] == 0 && side.gap[1] == 0;
    const bool upBlocked = up.gap[0] == 0 && up.gap[1] == 0;
    const bool turning = in.shoulderTurn != 0;

    enum class Treatment { recover, deepest, search };
    Treatment treatment;
    if (!turning) {
        // Without a shoulder turn, one side open to the edge is enough, or a gap at least 0.5
        // wide: -0.2 to 0.4 recovers, -0.1 to 0.2 searches.
        treatment = lo == -1 || hi == 1 || hi - lo >= 0.5f ? Treatment::recover : Treatment::search;
    } else {
        treatment = lo == -1 && hi == 1 ? Treatment::recover : Treatment::deepest;
    }
    if (treatment == Treatment::recover) {
        // Only a nearly full clearance grows by time here; a smaller one is measured again below
        // and blended toward the result.
        if (clearance >= 0.99f) {
            clearance = std::min(1.0f, clearance + 0.5f * in.dt);
        } else {
            treatment = turning ? Treatment::deepest : Treatment::search;
        }
    }
    if (treatment != Treatment::recover) {
        float q = 0;
        Vec3 toward = proposed;
        if (treatment == Treatment::deepest) {
            const float r = sweep.clearLength;
            q = std::min(1 - sweep.deepestObstacle(CameraSweep::Shape::horizontal, 1) / r,
                         1 - sweep.deepestObstacle(CameraSweep::Shape::vertical, 1) / r);
        } else {
            const Vec3 u = unit(sub(proposed, pivot));
            Vec3 probe = add(pivot, scaled(u, len));
            Vec3 step = scaled(u, len);
            // A halving search for the farthest distance with a wide enough gap. If gaps suffice
            // up to 0.6 of len, the probe goes 1, 0.5, 0.75, 0.625, 0.5625 and so on, ending
            // within about a thousandth of len.
            for (int i = 0; i < 10; ++i) {
                const CameraSweep::Gap g = sweep.sideGapAt(length(sub(probe, pivot)));
                step = scaled(step, 0.5f);
                probe = g.gap[1] - g.gap[0] >= 0.5f ? add(probe, step) : sub(probe, step);
            }
            q = horizontalLength(sub(probe, pivot)) / l.fullDistance;
            toward = probe;
        }
        // max picks 0.01 for a NaN share, so the clearance never leaves 0.01..1.
        clearance = 0.5f * clearance + 0.5f * (q > 1 ? 1.0f : std::max(0.01f, q));
        // The clearance has just been averaged with the new share, so from 1 a share of 0.4 gives
        // 0.7 and the camera closes in over several updates.
        const Vec3 placed = add(pivot, scaled(unit(sub(toward, pivot)), clearance * len));
        // Expressed as a difference because update adds both move and rotation to desiredEye,
        // which then lands on placed.
        move = sub(placed, add(desiredEye, rotation));
    }

    // During a shoulder turn the player steers, so no sideways or upward push is added and no hold
    // is set.
    if (turning) return;
    const auto nonZero = [](float x) { return std::fabs(x) > 0.001f; };
    if (nonZero(side.steer) || sideBlocked) {
        move = add(move, scaled(side.across, preset.sweepSettings.sideHalfWidth * side.steer));
        // Above the 0.4 that automaticTurn allows for, so from the next update the camera does not
        // turn back into the obstacle until the subject has moved a while.
        turnHold = 0.5f;
    }
    if (nonZero(up.steer) || upBlocked) {
        if (sideBlocked && moved) {
            // With the sides blocked and the subject moving, the vertical push is tripled and a
            // fixed sideways push is added to get past the obstacle.
            move = add(move, add(scaled(side.across, preset.sweepSettings.sideHalfWidth * 0.5f),
                                 scaled(up.across, 3 * preset.sweepSettings.upHalfWidth * up.steer)));
        } else {
            move = add(move, scaled(up.across, preset.sweepSettings.upHalfWidth * up.steer));
        }
        verticalHold = 0.5f;
    }
}

void FollowCamera::snapToClearView() {
    if (!sweepReady) return;
    const Vec3 target = add(smoothPivot, smoothLookOffset);
    nearDepth = cameraNearDepth(sweep, eye, target, projectionX, projectionY, 1);
    const float fromDesired = cameraNearDepth(sweep, desiredEye, target, projectionX, projectionY, 1);
    // Both depths are taken toward the same target. If desiredEye scores strictly higher, the eye
    // jumps there and skips the smoothing; on a tie the smoothed eye stays.
    if (fromDesired > nearDepth) {
        nearDepth = fromDesired;
        eye = desiredEye;
    }
}

}  // namespace vorel::runtime
