/*
 * Builds waypoints from level objects and runs them from activation to completion. load fills the
 * set, setActive arms a waypoint, and update moves its phase along with a countdown timer while
 * testing the player and the vehicle against its trigger bound. Phases 0 and 1 fade in the marker
 * and the badge; a reach jumps to phase 2, and phase 3 completes the waypoint. update only reports
 * scripts, vehicle holds and completed names, and ScriptRunner::updateWaypoints applies them once
 * the loop has finished.
 */
#include "runtime/script/waypoints.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/script/script_runner.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vorel::runtime {

namespace {

using assets::lowerAscii;

// Name hashes of the class and object parameters that buildWaypoint reads through effectiveParam.
constexpr std::uint32_t kTriggerScript = 0xd3575d66;
constexpr std::uint32_t kVehicleReference = 0x7629ded9;
constexpr std::uint32_t kCompletesOnReach = 0xc93e4625;
constexpr std::uint32_t kHoldVehicle = 0x59521dda;
constexpr std::uint32_t kMarkerFadeTime = 0xd7954f4e;
constexpr std::uint32_t kCompleteTime = 0x190be976;
constexpr std::uint32_t kVehicleType = 0x5be19715;
constexpr std::uint32_t kGetIntoVehicle = 0xcae408a0;
// It has to be above 0, because update ignores a timer at 0 and phase 0 would never run.
constexpr float kTiny = 1.0f / 8388608.0f;  // 2^-23: the start step runs in the next update
constexpr float kReachDelay = 0.001f;
constexpr const char* kRemoteCar = "5-8_vehicle_rc";  // a foot waypoint does not mind this vehicle

// The parameter stores raw 32-bit data, so the bits are copied and not converted numerically.
float floatOf(const assets::LevelParam& p) {
    float f = 0;
    std::memcpy(&f, &p.value, sizeof f);
    return f;
}

bool isInteger(const assets::LevelParam& p) { return p.type == 5 || p.type == assets::kParamInteger; }

// A float counts by its integer part: 0.5 is off, 1.5 and -1 are on, and NaN is off. A missing
// parameter or one of another type is off.
bool flagParam(const assets::LevelParam* p) {
    if (!p) return false;
    if (p->type == assets::kParamFloat) {
        const float f = floatOf(*p);
        return !std::isnan(f) && std::trunc(f) != 0;
    }
    return isInteger(*p) && p->value != 0;
}

// An integer parameter reads as 0 here and is not converted, so times must be stored as floats.
float numberParam(const assets::LevelParam* p) { return p && p->type == assets::kParamFloat ? floatOf(*p) : 0.0f; }

// An integer parameter's value, a float parameter's integer part (saturated), else 0.
std::int32_t integerParam(const assets::LevelParam* p) {
    if (!p) return 0;
    if (isInteger(*p)) return static_cast<std::int32_t>(p->value);
    if (p->type == assets::kParamFloat) return static_cast<std::int32_t>(assets::truncatedLowBits(floatOf(*p), 32));
    return 0;
}

// Takes offsets from the bound's centre, already in its own axes. Shape 3 is a box with half
// extents, 2 a sphere of radius extentA, and 4 and 6 an upright cylinder of radius extentA and
// half height extentB. A point exactly on the surface is outside.
bool insideShape(const WaypointBound& b, float ex, float ey, float ez) {
    switch (b.shape) {
    case 3: return std::fabs(ex) < b.extentA && std::fabs(ey) < b.extentB && std::fabs(ez) < b.extentC;
    case 2: return std::sqrt(ex * ex + ey * ey + ez * ez) < b.extentA;
    case 4:
    case 6: return std::sqrt(ex * ex + ez * ez) < b.extentA && std::fabs(ey) < b.extentB;
    default: return false;
    }
}

void startRamp(WaypointRamp& ramp, float from, float to, float duration) { ramp = {from, to, duration, 0}; }

}  // namespace

float WaypointRamp::value() const {
    // Handles the instant ramp and keeps the division below from dividing by zero.
    if (duration <= 0) return to;
    // A ramp from 0 to 1 over 2 s gives 0.25 after 0.5 s. Capping elapsed holds the end value
    // however long the ramp keeps being advanced.
    const float v = from + (to - from) * std::min(elapsed, duration) / duration;
    return std::clamp(v, 0.0f, 1.0f);
}

// Returns nothing for other classes or when the class definition cannot be found, because
// parameters are resolved against the class and the bound comes from it alone.
std::optional<Waypoint> WaypointSet::buildWaypoint(const assets::Level& level, const assets::LevelObject& object,
                                                   const assets::ClassLookup& classLookup) {
    if (object.className != "props/map_waypoint" && object.className != "props/map_vehiclewaypoint" &&
        object.className != "props/map_getintovehiclewaypoint") {
        return std::nullopt;
    }
    const assets::Level* cls = classLookup ? classLookup(object.className) : nullptr;
    if (!cls) return std::nullopt;
    const auto param = [&](std::uint32_t hash) { return assets::effectiveParam(object, *cls, hash); };

    Waypoint w;
    w.name = lowerAscii(object.name);
    w.room = object.roomName;
    if (const assets::LevelParam* p = param(kTriggerScript);
        p && p->type == assets::kParamText && !p->blocks.empty()) {
        const auto& block = p->blocks[0];
        // The text ends at the first zero byte, or at the end of the block if there is none.
        const auto zero = std::find(block.begin(), block.end(), std::uint8_t{0});
        w.triggerScript.assign(block.begin(), zero);
    }
    if (const auto start = assets::objectStart(level, object.name)) {
        w.position = start->position;
        w.yaw = start->rotation[1];
    }
    const assets::LevelParam* vehicleRef = param(kVehicleReference);
    // Having a reference parameter is enough to make this a vehicle waypoint, even if it resolves
    // to no object. In that case vehicle stays empty and the vehicle type decides.
    w.vehicleWaypoint = vehicleRef && vehicleRef->type == assets::kParamReference;
    w.completesOnReach = flagParam(param(kCompletesOnReach));
    w.holdVehicle = flagParam(param(kHoldVehicle));
    w.markerFadeTime = numberParam(param(kMarkerFadeTime));
    w.completeTime = numberParam(param(kCompleteTime));
    for (const assets::LevelBound& bound : cls->bounds) {
        // Only the first bound of this name is used. Without one hasBound is not set, and the
        // waypoint can never be reached.
        if (bound.name != "TriggerBound") continue;
        w.hasBound = true;
        w.bound = {bound.centre, bound.extent[0], bound.extent[1], bound.extent[2], bound.shape, bound.extraByte != 0};
        break;
    }
    if (w.vehicleWaypoint) {
        const std::uint32_t target = assets::objectReferenceHash(*vehicleRef);
        for (const assets::LevelObject& other : level.objects) {
            if (assets::nameHash(other.name) == target) {
                w.vehicle = lowerAscii(other.name);
                break;
            }
        }
    }
    // The type is a fallback for waypoints that name no vehicle. It is cut to 8 bits, and 0 lets
    // vehicleMatches accept any vehicle.
    if (w.vehicle.empty()) w.vehicleType = static_cast<std::uint8_t>(integerParam(param(kVehicleType)));
    w.waypointType = integerParam(param(assets::nameHash("WaypointType")));
    w.getIntoVehicle = flagParam(param(kGetIntoVehicle));
    w.badgeFadeInTime = numberParam(param(assets::nameHash("BadgeFadeInTime")));
    return w;
}

void WaypointSet::load(const assets::Level& level, const assets::ClassLookup& classLookup) {
    *this = WaypointSet{};
    for (const assets::LevelObject& object : level.objects) {
        if (auto w = buildWaypoint(level, object, classLookup)) waypoints.push_back(std::move(*w));
    }
}

// Appends one more waypoint to the set, so it has to run after load, which starts from an empty
// set. The prefixed name keeps it apart from a level waypoint of the same name.
void WaypointSet::loadCarryItWaypoint(const assets::Level& level, const assets::ClassLookup& classLookup) {
    carryItWaypoint.clear();
    for (const assets::LevelObject& object : level.objects) {
        if (lowerAscii(object.name) != "waypointforcarryit") continue;
        if (auto w = buildWaypoint(level, object, classLookup)) {
            w->name = "bits.waypointforcarryit";
            carryItWaypoint = w->name;
            waypoints.push_back(std::move(*w));
        }
        // The search ends at the first object with this name, even if no waypoint could be built
        // from it.
        return;
    }
}

// The comparison is exact and stored names are lower-cased, so callers must pass a lower-cased
// name. With duplicate names the first one wins.
Waypoint* WaypointSet::find(const std::string& name) {
    for (Waypoint& w : waypoints) {
        if (w.name == name) return &w;
    }
    return nullptr;
}

const Waypoint* WaypointSet::find(const std::string& name) const {
    for (const Waypoint& w : waypoints) {
        if (w.name == name) return &w;
    }
    return nullptr;
}

bool WaypointSet::known(const std::string& name) const { return find(name) != nullptr; }

bool WaypointSet::active(const std::string& name) const {
    const Waypoint* w = find(name);
    return w && w->active;
}

// Hands out the lowest free slot, or -1 when all are in use; a waypoint without a slot still
// works.
std::int32_t WaypointSet::takeMapSlot() {
    for (std::size_t i = 0; i < mapSlots.size(); ++i) {
        if (!mapSlots[i]) {
            mapSlots[i] = true;
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::int32_t WaypointSet::freeMapSlot(Waypoint& w) {
    const std::int32_t old = w.mapSlot;
    // The range check lets this be called on a waypoint that holds no slot.
    if (old >= 0 && static_cast<std::size_t>(old) < mapSlots.size()) mapSlots[static_cast<std::size_t>(old)] = false;
    w.mapSlot = -1;
    return old;
}

// Returns the state the waypoint ends up in, which need not be the one asked for. An unknown name
// simply echoes the request.
bool WaypointSet::setActive(const std::string& name, bool on) {
    Waypoint* w = find(name);
    if (!w) return on;
    // A waypoint that completes on reach cannot be switched off from here; it ends through phase 3
    // of update.
    if (!on && w->completesOnReach) return w->active;
    const bool namedVehicle = w->vehicleWaypoint && !w->vehicle.empty();
    if (on) {
        w->active = w->modelShown = true;
        // Activating a waypoint that is already active restarts its phases but keeps its slot, so
        // no second one is taken.
        if (w->mapSlot < 0) w->mapSlot = takeMapSlot();
        w->fadingOut = false;
        w->reached = false;
        w->phase = 0;
        w->timer = kTiny;
        w->markerRamp = w->badgeRamp = WaypointRamp{};
        if (namedVehicle && w->waypointType != 11 && !w->getIntoVehicle) vehicleTarget = w->name;
        return true;
    }
    w->active = false;
    if (namedVehicle) vehicleTarget.clear();
    freeMapSlot(*w);
    if (!carryItWaypoint.empty() && carryItWaypoint == w->name) w->modelShown = false;
    if (w->phase != 3) {
        // The marker fades over its own time while the badge vanishes almost at once. fadingOut
        // makes update keep advancing both ramps although the waypoint is now inactive.
        startRamp(w->markerRamp, 1, 0, w->markerFadeTime);
        startRamp(w->badgeRamp, 1, 0, kTiny);
        w->fadingOut = true;
    }
    return false;
}

// Turns the world offset into the waypoint's frame by its yaw in degrees, then subtracts the
// bound's centre. With a yaw of 90, a point 2 units along world x ends up at local z 2. A disabled
// bound contains nothing.
bool WaypointSet::inBound(const Waypoint& w, const std::array<float, 3>& point) {
    if (!w.hasBound || !w.bound.enabled) return false;
    const float a = w.yaw * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float dx = point[0] - w.position[0];
    const float dy = point[1] - w.position[1];
    const float dz = point[2] - w.position[2];
    const float lx = dx * c - dz * s;
    const float lz = dx * s + dz * c;
    return insideShape(w.bound, lx - w.bound.centre[0], dy - w.bound.centre[1], lz - w.bound.centre[2]);
}

// Clamps the bound's centre to the vehicle's box and tests the resulting point with inBound. This
// lets a long vehicle trigger the waypoint although its origin is still outside.
bool WaypointSet::vehicleInBound(const Waypoint& w, const WaypointVehicle& v) {
    if (!w.hasBound) return false;
    // The bound's centre in the world.
    const float a = w.yaw * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const std::array<float, 3>& b = w.bound.centre;
    const std::array<float, 3> world{w.position[0] + c * b[0] + s * b[2], w.position[1] + b[1],
                                     w.position[2] - s * b[0] + c * b[2]};
    // Into the vehicle's frame through the inverse of its 3x3 part and translation.
    const std::array<float, 16>& m = v.matrix;
    // The matrix is stored column by column: elements 0 to 2 are the first axis and 12 to 14 the
    // translation.
    const float m00 = m[0], m10 = m[1], m20 = m[2], m01 = m[4], m11 = m[5], m21 = m[6], m02 = m[8], m12 = m[9],
                m22 = m[10];
    const float det = m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
    // A singular matrix has no inverse, so such a vehicle counts as outside and the divisions
    // below are avoided.
    if (det == 0 || std::isnan(det)) return false;
    const float px = world[0] - m[12];
    const float py = world[1] - m[13];
    const float pz = world[2] - m[14];
    std::array<float, 3> local{
        ((m11 * m22 - m12 * m21) * px + (m02 * m21 - m01 * m22) * py + (m01 * m12 - m02 * m11) * pz) / det,
        ((m12 * m20 - m10 * m22) * px + (m00 * m22 - m02 * m20) * py + (m02 * m10 - m00 * m12) * pz) / det,
        ((m10 * m21 - m11 * m20) * px + (m01 * m20 - m00 * m21) * py + (m00 * m11 - m01 * m10) * pz) / det};
    for (std::size_t i = 0; i < 3; ++i) {
        // With a box centre of 0 and a half extent of 2, a coordinate of 5 becomes 2 and one of 1
        // stays 1. A bound centre inside the box is therefore tested as it is.
        local[i] = std::clamp(local[i], v.boxCentre[i] - v.boxHalfExtents[i], v.boxCentre[i] + v.boxHalfExtents[i]);
    }
    const std::array<float, 3> nearest{m00 * local[0] + m01 * local[1] + m02 * local[2] + m[12],
                                       m10 * local[0] + m11 * local[1] + m12 * local[2] + m[13],
                                       m20 * local[0] + m21 * local[1] + m22 * local[2] + m[14]};
    return inBound(w, nearest);
}

// Foot waypoints match whatever the player is in, and the reach test in update sorts out the wrong
// vehicle. For a vehicle waypoint a set name overrides the type, and being on foot never matches.
bool WaypointSet::vehicleMatches(const Waypoint& w, const WaypointVehicle* v) {
    if (!w.vehicleWaypoint) return true;
    if (!v) return false;
    if (!w.vehicle.empty()) return v->name == w.vehicle;
    return w.vehicleType == 0 || w.vehicleType == v->type;
}

WaypointUpdate WaypointSet::update(float dt, const std::array<float, 3>& player, const WaypointVehicle* vehicle,
                                   const std::function<bool(const std::string&)>& roomLoaded) {
    WaypointUpdate out;
    for (Waypoint& w : waypoints) {
        if (!w.active) {
            // An inactive waypoint only finishes its fade-out; its timer and phase are left alone.
            if (w.fadingOut) {
                w.markerRamp.elapsed += dt;
                w.badgeRamp.elapsed += dt;
                if (w.markerRamp.value() <= 0) w.fadingOut = false;
            }
            continue;
        }
        // While its room is not loaded the waypoint is frozen: ramps, timer and reach test all
        // wait. Without a room query every room counts as loaded.
        if (!w.room.empty() && roomLoaded && !roomLoaded(w.room)) continue;
        w.markerRamp.elapsed += dt;
        w.badgeRamp.elapsed += dt;
        if (w.timer > 0) {
            w.timer -= dt;
            // At most one phase step runs per update, and time left over from the old timer is not
            // carried into the next one.
            if (w.timer <= 0) {
                w.timer = 0;
                switch (w.phase) {
                case 0:
                    startRamp(w.markerRamp, 0, 1, w.markerFadeTime);
                    w.badgeRamp = WaypointRamp{};
                    w.timer = w.markerFadeTime;
                    w.phase = 1;
                    break;
                // The timer stays at 0 after this, so the waypoint rests in phase 1 until it is
                // reached or switched off.
                case 1: startRamp(w.badgeRamp, 0, 1, w.badgeFadeInTime); break;
                case 2:
                    startRamp(w.markerRamp, 1, 0, w.completeTime);
                    w.timer = w.completeTime;
                    w.phase = 3;
                    if (w.holdVehicle) vehicleHeld = true;
                    break;
                case 3:
                    // Completion is only reported here. The caller starts the script after the
                    // loop, so the script cannot change the waypoint list while it is being
                    // walked.
                    if (!w.triggerScript.empty()) out.completedScripts.push_back(w.triggerScript);
                    if (w.holdVehicle) {
                        vehicleHeld = false;
                        if (!w.reachedBy.empty()) out.vehicleActions.push_back({w.reachedBy, false});
                    }
                    // Clearing this first makes the reach test below skip the waypoint in the same
                    // update.
                    w.active = false;
                    freeMapSlot(w);
                    out.completed.push_back(w.name);
                    break;
                default: break;
                }
            }
        }
        // Passing vehicleMatches means that a vehicle waypoint has a non-null vehicle, which the
        // branches below rely on when they read its name.
        if (!w.active || !w.completesOnReach || !w.hasBound || w.reached || !vehicleMatches(w, vehicle)) continue;
        bool reached = false;
        const auto wrongVehicle = [&] {
            if (vehicle->name != kRemoteCar) out.wrongVehicle = true;
        };
        // The player's own point is tested first and the vehicle's box only if that fails, so a
        // vehicle can reach the waypoint before its occupant does.
        if (inBound(w, player)) {
            if (w.vehicleWaypoint) {
                reached = true;
                w.reachedBy = vehicle->name;
            } else if (!vehicle) {
                reached = true;
                // Clears a name left from an earlier reach, so completion does not release a
                // vehicle that had no part in this one.
                w.reachedBy.clear();
            } else {
                wrongVehicle();
            }
        } else if (vehicle && vehicleInBound(w, *vehicle)) {
            if (w.vehicleWaypoint) {
                reached = true;
                w.reachedBy = vehicle->name;
            } else {
                wrongVehicle();
            }
        }
        if (!reached) continue;
        // The latch stops further reaches while phases 2 and 3 run; setActive clears it. Setting
        // the timer also replaces a marker fade-in that is still pending.
        w.reached = true;
        w.phase = 2;
        w.timer = kReachDelay;
        if (!w.reachedBy.empty() && w.holdVehicle && !w.getIntoVehicle) {
            out.vehicleActions.push_back({w.reachedBy, true});
        }
    }
    return out;
}

// ---- The runner's glue.

std::vector<std::string> ScriptRunner::updateWaypoints(float step, const float* player,
                                                       const WaypointVehicle* vehicle) {
    // The pointer must be valid and lead to three floats; it is read without a null check.
    const std::array<float, 3> at{player[0], player[1], player[2]};
    const WaypointUpdate result = waypoints.update(step, at, vehicle, [this](const std::string& room) {
        return allRoomsLoaded || loadedRooms.count(lowerAscii(room)) != 0;
    });
    for (const WaypointVehicleAction& action : result.vehicleActions) {
        // A hold sets the forced stop to 1 and a release sets it back to 0. Only a hold also
        // limits the speed.
        vehicles_->apply(VehicleNativeKind::SetForcedStop, action.vehicle, action.hold ? 1.0f : 0.0f, "");
        if (action.hold) vehicles_->limitSpeed(action.vehicle, 12);
    }
    // The flag is raised at each update spent in the bound with the wrong vehicle, and each
    // showTip restarts the timer. The tip therefore stays up while the player is there and starts
    // closing about 0.5 s after leaving.
    if (result.wrongVehicle) textState.showTip(0xa0fc8748, 0.5f);
    // Objectives are updated before the scripts are created, so a new script already finds the
    // waypoint's objective inactive.
    for (const std::string& name : result.completed) objectives.setWaypointActive(name, false);
    for (const std::string& script : result.completedScripts) {
        // A name that matches no script is skipped here but still appears in the returned list.
        if (const assets::LevelScript* found = find(script)) create(*found);
    }
    return result.completedScripts;
}

}  // namespace vorel::runtime
