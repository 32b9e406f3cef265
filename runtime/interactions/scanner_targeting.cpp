// The scanner's first-person camera, the screen records of the scannable objects and the
// lock-on and hold-to-scan machine.
#include "runtime/interactions/scanner.hpp"

#include "runtime/player/follow_camera.hpp"

#include <algorithm>
#include <cmath>

namespace vorel::runtime {

namespace {

// Angles from the settings, such as turnSpeed, maxElevation and the cone widths, are in degrees,
// while pitch, yaw and both offsets are kept in radians. Multiply by this to go to radians and
// divide to go back.
constexpr float kRadiansPerDegree = 0.017453294f;
constexpr float kLongRange = 100;
constexpr float kScreenHalfWidth = 200;
constexpr float kScreenHalfHeight = 120;
constexpr std::uint32_t kSoundZoomStart = 46;
constexpr std::uint32_t kSoundZoomLoop = 45;
constexpr std::uint32_t kSoundLocked = 43;
constexpr std::uint32_t kSoundLockLost = 44;
constexpr std::uint32_t kSoundScanLoop = 238;
constexpr std::uint32_t kSoundScanned = 239;

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
};

float dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// The turn by `yaw` about the vertical axis after the turn by -pitch about the sideways axis.
Quaternion orientation(float yaw, float pitch) {
    // Pitch enters negated so that a positive pitch tilts the forward axis up. With yaw 0 and
    // pitch 0.5, forwardOf gives back pitch 0.5 and yaw 0, which lets updateCamera go from angles
    // to a quaternion and back without a sign change.
    const float s1 = std::sin(yaw * 0.5f), c1 = std::cos(yaw * 0.5f);
    const float s2 = std::sin(-pitch * 0.5f), c2 = std::cos(-pitch * 0.5f);
    return {c1 * s2, s1 * c2, -s1 * s2, c1 * c2};
}

struct Aim {
    float pitch = 0;
    float yaw = 0;
};

// Where the turned forward axis (0, 0, 1) points.
Aim forwardOf(const Quaternion& q) {
    const float fx = 2 * (q.x * q.z + q.w * q.y);
    const float fy = 2 * (q.y * q.z - q.w * q.x);
    const float fz = 1 - 2 * (q.x * q.x + q.y * q.y);
    return {std::atan2(fy, std::sqrt(fx * fx + fz * fz)), std::atan2(fx, fz)};
}

// Blends along the shorter arc and returns a unit quaternion. t is the share of the remaining
// angle to cover: 0 stays at `from`, 1 reaches `to`.
Quaternion slerp(const Quaternion& from, const Quaternion& to, float t) {
    Quaternion target = to;
    float d = dot(from, to);
    // q and -q are the same turn, so a negative dot product means the blend would go the long way
    // round; flipping the target avoids that.
    if (d < 0) {
        target = {-to.x, -to.y, -to.z, -to.w};
        d = -d;
    }
    float a = 1 - t, b = t;
    // Near-equal turns keep the plain linear weights, because sin(theta) would be close to 0 in
    // the divisions.
    if (d < 0.9999f) {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        a = std::sin((1 - t) * theta) / s;
        b = std::sin(t * theta) / s;
    }
    Quaternion blend{a * from.x + b * target.x, a * from.y + b * target.y, a * from.z + b * target.z,
                     a * from.w + b * target.w};
    const float length = std::sqrt(dot(blend, blend));
    if (length > 0) blend = {blend.x / length, blend.y / length, blend.z / length, blend.w / length};
    // Snaps to the target once the rest is negligible. Without it, repeated partial steps would
    // only creep closer. The absolute value accepts the flipped sign too.
    if (1 - std::fabs(dot(blend, to)) <= 1e-5f) return to;
    return blend;
}

}  // namespace

// Turns input into a wanted view (baseYaw plus clamped offsets), then moves the actual pitch and
// yaw part of the way there. Run it before updateRecords, which projects with the fov, pitch and
// yaw left here.
void Scanner::updateCamera(const ScannerInput& input, std::vector<ScannerEvent>& events) {
    // The first call only sets up the view along baseYaw with no offsets and no smoothing, so the
    // camera doesn't swing in from stale angles. The input of that update is ignored.
    if (!cameraReady) {
        fov = defaultFov;
        elevationOffset = 0;
        yawOffset = 0;
        cameraReady = true;
        const Aim aim = forwardOf(orientation(baseYaw, 0));
        pitch = aim.pitch;
        yaw = aim.yaw;
        return;
    }
    const float r = turnSpeed * input.dt * kRadiansPerDegree;
    const float z = (input.zoomOut - input.zoomIn) * zoomSpeed * input.dt;
    fov += z;
    if (fov >= fovMax) {
        fov = fovMax;
    } else if (fov < fovMin) {
        fov = fovMin;
    }
    // Buttons replace the stick value instead of adding to it, so the turn speed isn't doubled.
    // With both directions held, down wins over up and right over left.
    float e = input.lookY * r;
    if (input.lookUp) e = r;
    if (input.lookDown) e = -r;
    float y = input.lookX * r;
    if (input.lookLeft) y = -r;
    if (input.lookRight) y = r;

    if (z != 0) {
        // zoomSound is 0 when silent, 1 once the start sound was requested and 2 once the loop
        // was. The loop waits until the start sound has finished playing.
        if (zoomSound == 0) {
            if (!playing(input, kSoundZoomStart)) {
                sound(SoundRequest::Kind::Play, kSoundZoomStart, events);
                zoomSound = 1;
            }
        } else if (zoomSound == 1) {
            if (!playing(input, kSoundZoomStart)) {
                sound(SoundRequest::Kind::Play, kSoundZoomLoop, events);
                zoomSound = 2;
            }
        }
    } else {
        sound(SoundRequest::Kind::Stop, kSoundZoomStart, events);
        sound(SoundRequest::Kind::Stop, kSoundZoomLoop, events);
        zoomSound = 0;
    }

    // At either limit the stops (and fully zoomed in, the trigger) repeat every update.
    const float f = zoomFraction();
    // An exact comparison works here because fov was set to the limit itself above, not merely
    // brought near it.
    if (f == 1 || f == 0) {
        sound(SoundRequest::Kind::Stop, kSoundZoomStart, events);
        sound(SoundRequest::Kind::Stop, kSoundZoomLoop, events);
        if (f == 0 && zoneIndex >= 0 && static_cast<std::size_t>(zoneIndex) < zones.size()) {
            fire(zones[static_cast<std::size_t>(zoneIndex)].zoomedInTrigger, events);
        }
    }

    // Turning slows as the view zooms in. With zoomTurnScale 0.6 the factor is 1 zoomed out, 0.7
    // halfway and 0.4 fully zoomed in.
    const float s = 1 - (1 - f) * zoomTurnScale;
    elevationOffset += e * s;
    yawOffset += y * s;
    // A limit of 0 means no limit on that side. Clamping the stored offset, not just the view,
    // makes the camera turn back at once when the input reverses.
    if (maxElevation != 0 && elevationOffset > maxElevation * kRadiansPerDegree) {
        elevationOffset = maxElevation * kRadiansPerDegree;
    } else if (minElevation != 0 && elevationOffset < minElevation * kRadiansPerDegree) {
        elevationOffset = minElevation * kRadiansPerDegree;
    }
    if (yawLimit != 0) {
        const float limit = yawLimit * kRadiansPerDegree;
        yawOffset = std::clamp(yawOffset, -limit, limit);
    }

    const Quaternion target = orientation(yawOffset + baseYaw, elevationOffset);
    const Quaternion current = orientation(yaw, pitch);
    // smoothing is applied per call and isn't scaled by dt, so the speed of the glide follows the
    // update rate.
    const Aim aim = forwardOf(slerp(current, target, smoothing));
    pitch = aim.pitch;
    yaw = aim.yaw;
}

// Rebuilds one record per target in the same order, so a record index held across updates, as in
// lockCandidate or scanRecord, keeps meaning the same object while targets is unchanged.
void Scanner::updateRecords() {
    records.assign(targets.size(), ScannerRecord{});
    float scaleX = 0, scaleY = 0;
    FollowCamera::projectionScales(fov, scaleX, scaleY);
    // g runs from 0 zoomed out to 1 zoomed in and blends both limits. With coneWide 20 and
    // coneNarrow 8, halfway gives a cone of 14 degrees.
    const float g = 1 - zoomFraction();
    const float cone = coneWide - (coneWide - coneNarrow) * g;
    const float range = (rangeNarrow - rangeWide) * g + rangeWide;
    const float cp = std::cos(pitch), sp = std::sin(pitch), cy = std::cos(yaw), sinYaw = std::sin(yaw);
    const std::array<float, 3> forward{cp * sinYaw, sp, cy * cp};
    const std::array<float, 3> right{cy, 0, -sinYaw};
    const std::array<float, 3> up{-sinYaw * sp, cp, -sp * cy};
    const auto along = [](const std::array<float, 3>& axis, const std::array<float, 3>& d) {
        return axis[0] * d[0] + axis[1] * d[1] + axis[2] * d[2];
    };
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ScannableObject& object = targets[i];
        ScannerRecord& record = records[i];
        const std::array<float, 3> d{object.position[0] - cameraPosition[0], object.position[1] - cameraPosition[1],
                                     object.position[2] - cameraPosition[2]};
        record.target = i;
        record.distance = std::sqrt(along(d, d));
        record.visible = record.distance < (object.longRange ? kLongRange : range);
        const float depth = along(forward, d);
        if (record.distance > 0 && cone > 0) {
            // Rounding can push the quotient just past 1, where acos would return NaN and the cone
            // test would let the target through; hence the clamp.
            const float angle = std::acos(std::clamp(depth / record.distance, -1.0f, 1.0f)) / kRadiansPerDegree;
            if (angle > cone) record.visible = false;
        }
        // A target in the camera's own plane (or at the eye) has no screen position: it is
        // treated as behind, rather than divided by a depth of 0.
        if (!(depth > 0)) {
            record.visible = false;
            continue;
        }
        // Perspective projection with y growing downwards. A target 1 to the right at depth 10
        // with scaleX 2 lands at 200 + 1 * 2 * 200 / 10 = 240, and a radius of 0.5 becomes 20
        // pixels. This is also done for targets already marked not visible, since inRange can
        // still be asked about them.
        record.screenX = kScreenHalfWidth + along(right, d) * scaleX * kScreenHalfWidth / depth;
        record.screenY = kScreenHalfHeight - along(up, d) * scaleY * kScreenHalfHeight / depth;
        record.screenRadius = object.radius * scaleX * kScreenHalfWidth / depth;
        const float dx = record.screenX - kScreenHalfWidth, dy = record.screenY - kScreenHalfHeight;
        record.centreDistanceSq = dx * dx + dy * dy;
    }
}

// Compares squares to avoid a root. With screenRadius 20 and lockMargin 10 the reach is 30: a
// target 40 pixels from the centre fails, as 1600 > 900. Visibility isn't checked here, and an
// index outside records gives false.
bool Scanner::inRange(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return false;
    const ScannerRecord& record = records[static_cast<std::size_t>(index)];
    const float reach = record.screenRadius + lockMargin;
    return record.centreDistanceSq <= reach * reach;
}

// Picks the best record, then runs two switches over lockState. The first handles gaining and
// losing the lock (0 to 4), the second the scan (5 to 8) and its start from 2. A lock completed in
// the first can therefore start a scan in the same update.
void Scanner::updateTarget(const ScannerInput& input, std::vector<ScannerEvent>& events) {
    std::int32_t best = -1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ScannerRecord& record = records[i];
        if (input.targetFilter && record.target < targets.size() && !input.targetFilter(targets[record.target].name)) {
            continue;
        }
        if (!record.visible || !inRange(static_cast<std::int32_t>(i))) continue;
        // The strict comparison keeps the earlier record on a tie, so two equally central targets
        // don't take the lock from each other.
        if (best < 0 || record.centreDistanceSq < records[static_cast<std::size_t>(best)].centreDistanceSq) {
            best = static_cast<std::int32_t>(i);
        }
    }
    bestRecord = best;
    const ScannerZone* z = zoneIndex >= 0 && static_cast<std::size_t>(zoneIndex) < zones.size()
                               ? &zones[static_cast<std::size_t>(zoneIndex)]
                               : nullptr;

    switch (lockState) {
    case 0:
        lockProgress = 0;
        lockCandidate = -1;
        if (best >= 0) {
            lockState = 1;
            lockCandidate = best;
        }
        break;
    case 1:
        if (best >= 0 && best == lockCandidate) {
            // A negative lockProgress holds the lock back without dropping the candidate.
            // Otherwise, with lockRate 1 and dt 0.25, the lock completes on the fourth update
            // after the one that chose the candidate.
            if (!(lockProgress < 0)) {
                if (lockProgress < 1) lockProgress += lockRate * input.dt;
                if (lockProgress >= 1) {
                    lockState = 2;
                    lockProgress = 1;
                    if (z) fire(z->lockedOnTrigger, events);
                    sound(SoundRequest::Kind::Play, kSoundLocked, events);
                }
            }
        } else {
            lockState = 3;
            lockProgress = 0;
            lockCandidate = -1;
        }
        break;
    case 2:
        if (best < 0 || best != lockCandidate || !inRange(best)) {
            lockState = 4;
            lockProgress = 0;
            lockCandidate = -1;
            sound(SoundRequest::Kind::Play, kSoundLockLost, events);
        }
        break;
    case 3:
    case 4:
        // States 3 and 4 last until the next update, which clears everything, and the one after
        // that may choose a new candidate. Moving to another target therefore always restarts the
        // lock from 0.
        lockState = 0;
        lockCandidate = -1;
        scanProgress = 0;
        scanRecord = -1;
        scanCandidate = -1;
        break;
    default: break;
    }

    const bool holding = best >= 0 && input.scanHeld > 0 && inRange(best);
    bool cancelled = false;
    // Cancelling acts on a running or finished scan through scanRecord. Without one it stops the
    // loop sound and keeps a scan from starting in this update. The new state 7 or 8 is picked up
    // by the switch below, so the meter starts falling at once.
    if (input.cancelPressed) {
        if (scanRecord >= 0) {
            scanCandidate = -1;
            lockState = lockState == 6 ? 8 : 7;
        }
        sound(SoundRequest::Kind::Stop, kSoundScanLoop, events);
        cancelled = true;
    }

    switch (lockState) {
    case 2:
        if (!cancelled && holding) {
            lockState = 5;
            scanProgress = 0;
            scanRecord = best;
            scanCandidate = best;
        }
        break;
    case 5:
        if (cancelled) break;
        if (holding && best == scanCandidate) {
            scanProgress += scanRate * input.dt;
            // Strictly above 1, unlike the lock: with scanRate 1 and dt 0.25 the meter stands at
            // exactly 1 after four updates and the fifth completes the scan.
            if (scanProgress > 1) {
                sound(SoundRequest::Kind::Stop, kSoundScanLoop, events);
                sound(SoundRequest::Kind::Play, kSoundScanned, events);
                lockState = 6;
                scanProgress = 1;
                scanCandidate = -1;
                if (scanRecord >= 0 && static_cast<std::size_t>(scanRecord) < records.size()) {
                    const std::uint64_t t = records[static_cast<std::size_t>(scanRecord)].target;
                    // The trigger fires once per object, however often it is scanned again.
                    // Objects without a trigger aren't marked as scanned here.
                    if (t < targets.size() && !targets[t].scannedTrigger.empty() && !targets[t].scanned) {
                        targets[t].scanned = true;
                        fire(targets[t].scannedTrigger, events);
                    }
                }
            }
        } else {
            if (scanRecord >= 0) {
                lockState = 7;
                scanCandidate = -1;
            }
            sound(SoundRequest::Kind::Stop, kSoundScanLoop, events);
        }
        break;
    case 6:
        if (scanRecord >= 0) {
            // A finished scan needs no button and no visibility. It lasts until its own target
            // leaves the reach of the screen centre, even if another record has become the best
            // one.
            if (!inRange(scanRecord)) {
                lockState = 8;
                scanCandidate = -1;
                sound(SoundRequest::Kind::Stop, kSoundScanLoop, events);
            }
        } else {
            sound(SoundRequest::Kind::Stop, kSoundScanLoop, events);
        }
        break;
    case 7:
    case 8:
        // Both closing states drain the meter and return to 0 only when it falls below 0. Until
        // then no new lock can begin, as the first switch ignores 7 and 8.
        scanProgress -= scanDecay * input.dt;
        if (scanProgress < 0) {
            scanProgress = 0;
            lockState = 0;
            scanRecord = -1;
            scanCandidate = -1;
        }
        break;
    default: break;
    }
}

}  // namespace vorel::runtime
