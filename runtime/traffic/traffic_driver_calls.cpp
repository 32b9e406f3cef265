/*
 * Works on plain structs that the caller owns, reaching rooms, nodes and pushes through hooks and
 * handing back what the caller must apply. Race trim and release share one held-car id, so at most
 * one car is held at a time. The contact slide marks, pushes and then limits a move. The whistle
 * is an update number that is set once and compared later. Brake lamps keep their level between
 * frames and report changes, and an ended glow has to be fed back before its slot can start again.
 */
#include "runtime/traffic/traffic_driver_calls.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vorel::runtime {

namespace {

template <typename Hook>
const Hook& needHook(const Hook& hook, const char* name) {
    // An empty hook is reported by name here, instead of as the bare std::bad_function_call that
    // calling it would raise.
    if (!hook) throw std::logic_error(std::string("traffic driver call needs the hook ") + name);
    return hook;
}

constexpr std::uint8_t kNodeTestBits = 0x30;
constexpr std::uint32_t kPushExcluded = 0x2;
constexpr std::uint32_t kIgnoredThisSlide = 0x80;

// A lamp level as an opacity byte. Levels outside 0..1 (a stored level or a negative step)
// saturate instead of wrapping, and NaN is dark.
std::uint8_t lampLevelByte(float level) {
    const float scaled = 255.0f * level;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
}

}  // namespace

// Returns 1 when the trim is on and 0 when it is off or the car has no driver record.
std::uint32_t setTrafficRaceTrim(TrafficRaceTrimCar& car, float value, TrafficHeldCar& held) {
    if (car.record == nullptr) return 0;
    if (car.raceStart == nullptr) throw std::logic_error("VehicleSetRaceTrim needs the driver's steering bytes");
    // Only a true +0.0 turns the trim off: -0.0 is a value the script passed on purpose.
    if (std::bit_cast<std::uint32_t>(value) == 0) {
        car.record->flags &= static_cast<std::uint8_t>(~kDriverFullPursuitSpeed);
        releaseTrafficHeldCar(car, held);
        return 0;
    }
    car.record->flags |= kDriverFullPursuitSpeed;
    *car.raceStart = 1;
    // The first car to get here becomes the held one. While another is held, a later car still
    // gets the speed flag and start byte, but its node bytes and the hold stay untouched.
    if (held.id == 0) {
        if (car.nodeBytes != nullptr) {
            car.nodeBytes->level = 255;
            car.nodeBytes->flags &= static_cast<std::uint8_t>(~kNodeTestBits);
        }
        held.id = car.id;
    }
    return 1;
}

std::uint32_t releaseTrafficHeldCar(TrafficRaceTrimCar& car, TrafficHeldCar& held) {
    // Nothing to release: the answer is 0 when no car is held, or the id of the other car that is.
    // An actual release answers 4, the value also left in resultState.
    if (held.id == 0 || held.id != car.id) return held.id;
    if (car.record == nullptr) throw std::logic_error("the held car has no driver record");
    if (car.nodeBytes != nullptr) car.nodeBytes->flags2 |= kNodeTestBits;
    car.record->flags &= static_cast<std::uint8_t>(~kDriverActive);
    car.record->requestedState = 0;
    car.resultState = 4;
    held.id = 0;
    return 4;
}

TrafficBodyPlacement placeTrafficBody(TrafficPlacedBody& body, const AiPose& pose, std::uint32_t room,
                                      std::uint8_t flag, const TrafficPlacementHooks& hooks) {
    body.flags &= ~(0x8000u | 0x80000u);
    // The room is looked up only when the caller gave none, so roomAt may be empty for callers
    // that pass a room.
    if (room == 0) room = needHook(hooks.roomAt, "roomAt")(pose[3]);
    if (room == 0) return {};

    TrafficBodyPlacement result;
    result.room = room;
    if ((body.mode & 2u) != 0) {
        result.kinematic = 1;
    } else {
        result.other = 1;
    }
    body.velocity = {};
    body.force = {};
    body.timers = {};
    body.working = body.workingDefault;
    std::fill(body.wheelContacts.begin(), body.wheelContacts.end(), 0.0f);
    result.cleared = 1;
    // Bodies with mode bit 0 or 1 set skip the wake-up: mode 1 reports `other` and mode 2 reports
    // `kinematic`, yet both keep their activation and sleep time.
    if ((body.mode & 3u) == 0) {
        if (body.activation != 4 && body.activation != 5) body.activation = 1;
        body.sleepTime = 0;
    }
    const std::uint32_t node = needHook(hooks.roomNode, "roomNode")(room);
    if (node != body.roomNode) {
        body.roomNode = node;
        result.nodeChanged = 1;
    }
    result.placed = 1;
    result.flag = flag;
    return result;
}

bool slideTrafficCarContacts(const TrafficContactCar& car, AiVector& move, std::vector<TrafficContactEntry>& entries,
                             const TrafficContactSlideHooks& hooks) {
    if (entries.empty()) return false;
    // The ignore marks live only for this call, also when a hook throws.
    struct ClearMarks {
        std::vector<TrafficContactEntry>& entries;
        ~ClearMarks() {
            for (TrafficContactEntry& entry : entries) entry.kinds &= ~kIgnoredThisSlide;
        }
    } clearMarks{entries};

    const auto& ignorePair = needHook(hooks.ignorePair, "ignorePair");
    // The loop below does not test this mark itself; it travels with the list that each push
    // receives.
    for (TrafficContactEntry& entry : entries) {
        if (ignorePair(entry.id)) entry.kinds |= kIgnoredThisSlide;
    }
    bool pushed = false;
    // Every push gets the same `move`, so a later contact sees it as already changed by earlier
    // ones. A nonzero car.flag asks for bare hit tests and stops at the first hit; zero asks for
    // full pushes and goes through the whole list.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TrafficContactEntry& entry = entries[i];
        if (entry.key == 0 || entry.extra == car.id || entry.key == car.secondId || (entry.kinds & kPushExcluded) != 0)
            continue;
        if (needHook(hooks.push, "push")(move, i, entries, car.flag == 0)) {
            pushed = true;
            if (car.flag != 0) break;
        }
    }
    if (!pushed) return false;

    // A pushed move may cover at most half the reach: with reach 2 the limit is 1, so a move of
    // length 4 is scaled by 0.25. A move that nothing pushed returns earlier at its full length.
    const float limit = 0.5f * car.reach;
    const float length = std::sqrt(move[0] * move[0] + move[1] * move[1] + move[2] * move[2]);
    if (length > limit) {
        const float scale = limit > 0.0f ? limit / length : 0.0f;
        for (float& component : move) component *= scale;
    }
    return true;
}

// The stop lasts 120 updates plus the remainder of the draw: at update 1000 a draw of 90 adds 30,
// giving 1150. The comparison is strict, so 1149 is the last stopped update.
std::uint32_t startTrafficWhistleStop(TrafficWhistleStop& stop, std::uint32_t update, GameRandom& random) {
    stop.until = update + 120 + random.next() % 60;
    return stop.until;
}

bool trafficWhistleStops(const TrafficWhistleStop& stop, std::uint32_t update) { return update < stop.until; }

TrafficBrakeLightResult runTrafficBrakeLights(TrafficBrakeLights& lights, const TrafficBrakeLightFrame& frame) {
    TrafficBrakeLightResult result;
    // The first lamp node decides whether the car has brake lights at all; without it neither
    // glows nor level are touched.
    if (lights.lampNodes[0] == -1) return result;
    const bool lit = (frame.switches[0] == 0.0f || frame.switches[1] != 0.0f) && frame.braking > 0.0f;
    // Off, the lamp fades over half a second.
    const float level = lit ? 1.0f : std::max(0.0f, lights.level - 2.0f * frame.dt);
    const bool glowsRun = lit && frame.switches[2] == 0.0f;
    // Slots are only reported here. glowIds is not written, so a start is reported again each
    // frame until the caller stores the new particle's id.
    for (std::size_t k = 0; k < lights.glowNodes.size(); ++k) {
        if (lights.glowNodes[k] == -1) continue;
        if (glowsRun) {
            if (lights.glowIds[k] == 0) result.glowStarts.push_back(k);
        } else if (lights.glowIds[k] != 0) {
            result.glowEnds.push_back(k);
        }
    }
    // A steady lamp reports nothing. While fading, a frame of 0.1 s takes the level from 1.0 to
    // 0.8, and both lamps get the same packed value.
    if (level != lights.level) {
        lights.level = level;
        const std::uint8_t byte = lampLevelByte(level);
        const std::uint64_t packed = (byte != 0 ? std::uint64_t{1} << 32 : 0) | (std::uint64_t{byte} << 40);
        for (std::size_t k = 0; k < lights.lampNodes.size(); ++k) {
            if (lights.lampNodes[k] == -1) continue;
            result.lampChanges.push_back(packed | static_cast<std::uint32_t>(lights.lampNodes[k]));
        }
    }
    return result;
}

// Frees the slot that holds the ended particle, so the next braking frame can report a start for
// it. Event kinds other than 2 leave the slots alone.
void endTrafficBrakeGlow(TrafficBrakeLights& lights, std::uint32_t glowId, std::int32_t eventKind) {
    if (eventKind != 2) return;
    for (std::uint32_t& id : lights.glowIds) {
        if (id == glowId) id = 0;
    }
}

}  // namespace vorel::runtime
