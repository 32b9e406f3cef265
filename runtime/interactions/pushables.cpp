/*
 * Loads the objects a player can push or pull, moves them, sinks them at their destination and
 * runs the player's grip on their handles. pushGrabTest picks a handle, pushGripStart begins the
 * grip, and pushGripUpdate calls PushableSet::push while the stick is held along the handle's
 * axis. PushableSet::update carries out the movement and returns events that name objects by
 * index. An object goes from mode 0 (movable) through 1 (sinking) to 2 (done), where its handles
 * are disabled and the grip therefore ends.
 */
#include "runtime/interactions/pushables.hpp"

#include "assets/anim.hpp"
#include "assets/object_collision.hpp"
#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/interactions/turn_towards.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/traversal/poles.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace vorel::runtime {

namespace {

constexpr std::int32_t kPushableKind = 71;
constexpr std::int32_t kHandleKind = 72;
constexpr std::size_t kMaxHandles = 4;
constexpr std::uint8_t kSinkUpdates = 60;

// Reads parameters as they apply to one object of a class. It holds references only, so it must
// not outlive the object or the class level.
struct Params {
    const assets::LevelObject& object;
    const assets::Level& classLevel;

    const assets::LevelParam* get(const char* name) const {
        return assets::effectiveParam(object, classLevel, assets::nameHash(name));
    }
    float real(const char* name, float fallback) const {
        const assets::LevelParam* p = get(name);
        if (!p) return fallback;
        // A float parameter carries its raw bits in value, hence the bit cast; other types are
        // converted as numbers.
        return p->type == assets::kParamFloat ? std::bit_cast<float>(p->value) : static_cast<float>(p->value);
    }
    std::int32_t integer(const char* name) const {
        const assets::LevelParam* p = get(name);
        if (!p) return 0;
        if (p->type != assets::kParamFloat) return static_cast<std::int32_t>(p->value);
        return static_cast<std::int32_t>(assets::truncatedLowBits(std::bit_cast<float>(p->value), 32));
    }
};

// Returns four-element group c of the matrix without its last element: 0 to 2 are the axes, 3 the
// translation.
std::array<float, 3> column(const std::array<float, 16>& m, int c) { return {m[4 * c], m[4 * c + 1], m[4 * c + 2]}; }

float dot(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Disabling the handles makes pushHandleZoneHolds fail, which releases a grip at its next update.
void finish(PushableObject& p, std::size_t i, std::vector<PushableEvent>& events) {
    for (PushHandle& h : p.handles) h.enabled = false;
    events.push_back({4, i});
}

// Carries out a requested mode change; true when one was made.
bool takeRequestedMode(PushableObject& p, std::size_t i, std::vector<PushableEvent>& events) {
    // Equal modes mean that no request is open. Mode 1 reports event 3 and mode 2 event 4; a
    // return to mode 0 reports nothing.
    if (p.mode == p.requestedMode) return false;
    p.mode = p.requestedMode;
    if (p.mode == 1) events.push_back({3, i});
    if (p.mode == 2) finish(p, i, events);
    return true;
}

}  // namespace

// Builds the frame of a handle on one side face of the bounds, with z pointing out of the object:
// sides 0 to 3 face +z, -z, +x and -x. With a centre of 0 and a half size of 0.5 along z, side 0
// lies at z 0.5. The other two coordinates stay 0 and do not follow the bounds' centre.
std::array<float, 16> pushHandleLocal(int side, const float* c, const float* h) {
    std::array<float, 3> x, z, t;
    switch (side) {
    case 0: x = {1, 0, 0}; z = {0, 0, 1}; t = {0, 0, c[2] + h[2]}; break;
    case 1: x = {-1, 0, 0}; z = {0, 0, -1}; t = {0, 0, c[2] - h[2]}; break;
    case 2: x = {0, 0, -1}; z = {1, 0, 0}; t = {c[0] + h[0], 0, 0}; break;
    default: x = {0, 0, 1}; z = {-1, 0, 0}; t = {c[0] - h[0], 0, 0}; break;
    }
    return {x[0], x[1], x[2], 0, 0, 1, 0, 0, z[0], z[1], z[2], 0, t[0], t[1], t[2], 1};
}

// Computed from the current matrix on each call, so the handle moves along with the object.
std::array<float, 16> pushHandleWorld(const PushableObject& pushable, const PushHandle& handle) {
    return assets::multiply(handle.local, pushable.matrix);
}

bool pushHandleZoneHolds(const PushableObject& pushable, const PushHandle& handle, const float* p, short heading) {
    if (!handle.active || !handle.enabled) return false;
    const std::array<float, 16> w = pushHandleWorld(pushable, handle);
    const float a = headingRadians(heading);
    // The heading as a direction is (sin, cos) in x and z. A positive product with the handle's
    // outward z means that the player faces away from the object; exactly sideways still passes.
    if (std::sin(a) * w[8] + std::cos(a) * w[10] > 0) return false;
    const std::array<float, 3> d{p[0] - w[12], p[1] - w[13], p[2] - w[14]};
    for (int i = 0; i < 3; ++i) {
        const float local = dot(column(w, i), d);
        // The offset is measured along the handle's own axes. The comparison is strict, so a half
        // size of 0 on any axis holds nobody.
        if (!(handle.zoneHalf[i] > std::fabs(local - handle.zoneCentre[i]))) return false;
    }
    return true;
}

// Rebuilds the list from the level. Indices handed out before, such as those in a PushGrip, do not
// carry over to the new list.
void PushableSet::load(assets::VaskArchive& archive, const assets::Level& level, const assets::ClassLookup& classLookup) {
    objects.clear();
    std::unordered_map<std::uint32_t, std::string> names;
    // The table is filled before the main loop so that an object can refer to one that comes later
    // in the level.
    for (const assets::LevelObject& o : level.objects) names[assets::nameHash(o.name)] = assets::lowerAscii(o.name);
    const auto referenceName = [&names](const Params& params, const char* name) {
        const assets::LevelParam* p = params.get(name);
        if (!p) return std::string{};
        const auto it = names.find(assets::objectReferenceHash(*p));
        return it == names.end() ? std::string{} : it->second;
    };

    for (const assets::LevelObject& o : level.objects) {
        const assets::Level* classLevel = classLookup(o.className);
        if (!classLevel || (assets::objectKind(o, *classLevel) & 0xFF) != kPushableKind) continue;
        const auto start = assets::objectStart(level, o.name);
        if (!start) continue;
        const Params params{o, *classLevel};

        PushableObject p;
        p.name = assets::lowerAscii(o.name);
        p.destination = referenceName(params, "Destination");
        p.triggerObject = referenceName(params, "TriggerObject");
        p.triggerDistance = params.real("TriggerDistance", 0.75f);
        p.pushSpeed = params.real("PushSpeed", 0.06f);
        p.sinkHeight = params.real("SinkHeight", 1.0f);
        p.autoPush = params.integer("AutoPush") != 0;
        p.pushSound = static_cast<std::uint16_t>(params.integer("ATTR_SFX_PUSH") & 0xFFFF);
        const std::int32_t moveType = params.integer("MoveType");
        // MoveType 0 allows pushing, 1 pulling and 2 both; another value allows neither. A missing
        // parameter reads 0, so it means push only.
        p.canPush = moveType == 0 || moveType == 2;
        p.canPull = moveType == 1 || moveType == 2;
        p.matrix = assets::placementMatrix(*start);
        if (!start->meshName.empty()) {
            float centre[3], half[3];
            // The bounds must be known before the handles are built below, because pushHandleLocal
            // places them on the faces of these bounds.
            if (assets::modelBounds(archive, assets::meshModelPath(start->meshName), centre, half)) {
                std::copy_n(centre, 3, p.boundsCentre.begin());
                std::copy_n(half, 3, p.boundsHalf.begin());
            }
        }
        for (const assets::LevelObject& part : classLevel->objects) {
            if (p.handles.size() >= kMaxHandles) break;
            const assets::Level* partClass = classLookup(part.className);
            if (!partClass || (assets::objectKind(part, *partClass) & 0xFF) != kHandleKind) continue;
            // The side follows from the number of handles found so far, so the order of the parts
            // in the class level decides which face each one gets. The same number selects the
            // object's parameter that makes the handle active.
            const int side = static_cast<int>(p.handles.size());
            PushHandle h;
            h.name = p.name + "." + assets::lowerAscii(part.name);
            h.local = pushHandleLocal(side, p.boundsCentre.data(), p.boundsHalf.data());
            h.active = params.integer(kHandleSlotParams[static_cast<std::size_t>(side)]) != 0;
            for (const assets::LevelBound& b : partClass->bounds) {
                // Bounds with flag 0 are passed over; if several remain, the last one sets the
                // zone.
                if (assets::lowerAscii(b.name) != "usebound" || b.flag == 0) continue;
                h.zoneCentre = b.centre;
                h.zoneHalf = b.extent;
            }
            p.handles.push_back(std::move(h));
        }
        objects.push_back(std::move(p));
    }
}

void PushableSet::push(std::uint64_t index, const float* direction) {
    if (index >= objects.size()) return;
    PushableObject& p = objects[index];
    std::copy_n(direction, 3, p.pushDirection.begin());
    // Only marks the request: the next update turns it into pushPending and the one after that
    // moves the object. Several calls before an update give one move, in the direction of the last
    // call.
    p.pushRequested = true;
}

std::vector<PushableEvent> PushableSet::update(const std::function<bool(const std::string&)>& disabled,
                                               const std::function<bool(const std::string&, float*)>& positionOf) {
    std::vector<PushableEvent> events;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        PushableObject& p = objects[i];
        if (disabled(p.name)) continue;
        // A mode change takes up the whole update of this object; the new mode starts to act at
        // the next one.
        if (takeRequestedMode(p, i, events)) continue;
        if (p.mode == 0) {
            if (p.pushPending) {
                // The step is per update and not scaled by time: the default speed of 0.06 with a
                // unit direction moves the object 0.06.
                for (int k = 0; k < 3; ++k) p.matrix[12 + k] += p.pushSpeed * p.pushDirection[k];
                events.push_back({0, i});
                const float length = std::sqrt(dot(p.pushDirection, p.pushDirection));
                // For a positive speed this asks for a direction longer than 0.25, so a very weak
                // push moves the object without starting the sound.
                if (std::fabs(p.pushSpeed) * length > 0.25f * p.pushSpeed && !p.soundOn) {
                    p.soundOn = true;
                    events.push_back({1, i});
                }
                p.pushPending = false;
            } else if (p.soundOn) {
                p.soundOn = false;
                events.push_back({2, i});
            }
            float d[3];
            // Checked whether or not the object moved in this update, so a destination that comes
            // within range by itself also triggers the sinking.
            if (!p.destination.empty() && !disabled(p.destination) && positionOf(p.destination, d)) {
                const float dx = p.matrix[12] - d[0], dy = p.matrix[13] - d[1], dz = p.matrix[14] - d[2];
                if (p.triggerDistance > std::sqrt(dx * dx + dy * dy + dz * dz)) {
                    p.requestedMode = 1;
                    if (p.mode != 1) {
                        p.mode = 1;
                        events.push_back({3, i});
                    }
                }
            }
            takeRequestedMode(p, i, events);
        } else if (p.mode == 1) {
            float d[3];
            if (!p.destination.empty() && positionOf(p.destination, d)) {
                // Closes a tenth of the remaining horizontal distance per update; after 60 updates
                // about 0.2 percent of it is left.
                p.matrix[12] = 0.9f * p.matrix[12] + 0.1f * d[0];
                p.matrix[14] = 0.9f * p.matrix[14] + 0.1f * d[2];
                // The height starts from the destination, not from the object's own. With a half
                // height of 1, a sinkHeight of 1 and a counter of 30, the object is 1 below the
                // destination.
                p.matrix[13] = d[1] - 2.0f * p.boundsHalf[1] * p.sinkHeight * static_cast<float>(p.sinkCounter) / 60.0f;
            }
            p.sinkCounter = static_cast<std::uint8_t>(p.sinkCounter + 1);
            // A sinkHeight of 0 has nothing to sink, so the object is done after a single update
            // in mode 1.
            if (p.sinkCounter == kSinkUpdates || p.sinkHeight == 0) {
                p.requestedMode = 2;
                if (p.mode != 2) {
                    p.mode = 2;
                    finish(p, i, events);
                }
            } else {
                takeRequestedMode(p, i, events);
            }
        } else if (p.mode == 2 && p.soundOn) {
            p.soundOn = false;
            events.push_back({2, i});
        }
    }
    // Runs for disabled objects too: a push that was due while its object was disabled is dropped,
    // not kept for later.
    for (PushableObject& p : objects) {
        p.pushPending = p.pushRequested;
        p.pushRequested = false;
    }
    return events;
}

// Finds the handle for a grab that starts by touch, which only autoPush objects allow. The
// player's box must touch the object's bounds.
std::optional<std::size_t> pushGrabTest(const PushableObject& pushable, const float* p, short heading) {
    if (pushable.handles.empty() || !pushable.autoPush) return std::nullopt;
    const auto& m = pushable.matrix;
    if (!playerBoxTouches(&m[12], &m[0], &m[4], &m[8], pushable.boundsCentre.data(), pushable.boundsHalf.data(), p,
                          heading))
        return std::nullopt;
    std::size_t nearest = 0;
    float best = 0;
    for (std::size_t i = 0; i < pushable.handles.size(); ++i) {
        const auto w = pushHandleWorld(pushable, pushable.handles[i]);
        const float dx = w[12] - p[0], dy = w[13] - p[1], dz = w[14] - p[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (i == 0 || d < best) {
            nearest = i;
            best = d;
        }
    }
    // Only the nearest handle is tested, inactive ones included; if it fails, no other is tried.
    // At equal distance the lower index wins.
    if (!pushHandleZoneHolds(pushable, pushable.handles[nearest], p, heading)) return std::nullopt;
    return nearest;
}

void pushGripStart(PushGrip& grip, std::uint64_t pushable, std::uint64_t handle, const float* position) {
    grip.active = true;
    grip.pushable = static_cast<std::size_t>(pushable);
    grip.handle = static_cast<std::size_t>(handle);
    // The blend runs from the position stored here to the handle's zone, so the player is not
    // moved there in one jump.
    grip.blend = 0;
    std::copy_n(position, 3, grip.start.begin());
    grip.playerState = 84;
}

PushGripStep pushGripUpdate(PushGrip& grip, PushableSet& set, const PushGripInput& input) {
    PushGripStep step;
    step.position = input.position;
    step.heading = input.heading;
    // The indices may no longer fit the set; the grip then ends with the player's position and
    // heading unchanged.
    if (grip.pushable >= set.objects.size() || grip.handle >= set.objects[grip.pushable].handles.size()) {
        grip.active = false;
        step.released = true;
        return step;
    }
    const PushableObject& p = set.objects[grip.pushable];
    const PushHandle& h = p.handles[grip.handle];
    const std::array<float, 16> w = pushHandleWorld(p, h);
    const std::array<float, 3> z = column(w, 2);
    // The target heading looks against the handle's outward z, towards the object. The factor is
    // 65536 / 2 pi, from radians to heading units.
    const auto target = static_cast<std::int16_t>(
        assets::truncatedLowBits(gameAtan2(-z[0], -z[2]) * 10430.378f, 16));

    float d = 0;
    if (input.stickActive) {
        const float e = static_cast<float>(input.stickHeading) * 2.0f * std::numbers::pi_v<float> / 65536.0f;
        // Positive when the stick points away from the object (pull), negative when it points into
        // it (push).
        d = std::sin(e) * z[0] + std::cos(e) * z[2];
    }
    // An autoPush object that cannot be pulled is held by the stick alone and let go once the
    // stick stops pointing into it. In other cases the use button has to stay held.
    const bool letGo = p.autoPush && !p.canPull ? (!input.stickActive || !(d < 0)) : !input.useHeld;
    if (letGo || !pushHandleZoneHolds(p, h, input.position.data(), input.heading)) {
        grip.active = false;
        step.released = true;
        return step;
    }

    // Stays as it was when the stick asks for a direction the object does not allow.
    std::uint16_t s = grip.playerState;
    if (!input.stickActive) {
        s = 84;
    } else if (d > 0 && p.canPull) {
        s = 86;
        // The state changes at once, but the object moves only when the player has fully reached
        // the handle; min below makes the blend exactly 1.
        if (grip.blend == 1.0f) set.push(grip.pushable, z.data());
    } else if (d < 0 && p.canPush) {
        s = 85;
        const std::array<float, 3> away{-z[0], -z[1], -z[2]};
        if (grip.blend == 1.0f) set.push(grip.pushable, away.data());
    }
    if (s != grip.playerState) {
        step.playerState = s;
        step.stateChanged = true;
        grip.playerState = s;
    }

    // The world position of the zone's centre, where the player stands while gripping; it shifts
    // with the object and so carries the player along.
    const std::array<float, 3> q{w[0] * h.zoneCentre[0] + w[4] * h.zoneCentre[1] + w[8] * h.zoneCentre[2] + w[12],
                                 w[1] * h.zoneCentre[0] + w[5] * h.zoneCentre[1] + w[9] * h.zoneCentre[2] + w[13],
                                 w[2] * h.zoneCentre[0] + w[6] * h.zoneCentre[1] + w[10] * h.zoneCentre[2] + w[14]};
    // Only x and z are blended; the height stays the one passed in. The blend is used before it
    // advances, so the first update leaves the player at the start. It takes 0.2 seconds: at dt
    // 0.05 it grows by 0.25 per update.
    step.position[0] = grip.start[0] + (q[0] - grip.start[0]) * grip.blend;
    step.position[2] = grip.start[2] + (q[2] - grip.start[2]) * grip.blend;
    if (grip.blend < 1.0f) grip.blend = std::min(grip.blend + 5.0f * input.dt, 1.0f);

    // A rate of 0 would divide by zero, so it gives a step of 0. The division is whole-numbered: a
    // rate of 20 gives 3000 heading units per update.
    const int turnStep = input.turnRate == 0 ? 0 : static_cast<int>(60000u / input.turnRate);
    step.heading = turnTowards(input.heading, target, turnStep);
    step.clip = s == 85 ? 9 : s == 86 ? 7 : 8;
    return step;
}

}  // namespace vorel::runtime
