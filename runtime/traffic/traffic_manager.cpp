/*
 * Keeps track of which car slots are in use, driven by one update per step. A running update
 * lowers the countdown, lets at most one free slot from the shuffled spawnOrder try to spawn, then
 * walks the cars and removes at most one. slots and fades run in parallel and are sized by
 * loadLevel, so that must come before anything that indexes them. Spawns and removals both feed
 * the countdown that spaces the next spawn, and results go out through the optional events list.
 */
#include "runtime/traffic/traffic_manager.hpp"

#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vorel::runtime {

// With near 20 and far 40 a starting room accepts distances 0 to 40, so cars may stand right by
// the viewer; afterwards the band is 14 to 70.
std::pair<float, float> trafficSpawnBand(const TrafficSpawnBand& band, bool startingRoom) {
    if (startingRoom) return {0.0f, band.far};
    return {0.7f * band.near, 1.75f * band.far};
}

void TrafficManager::loadLevel(std::uint32_t count, std::optional<std::uint32_t> limit, GameRandom& random) {
    if (count > kTrafficSlotLimit) throw std::invalid_argument("traffic: more than 32 Traffic%02u objects");
    slots.assign(count, TrafficManagerSlot{});
    fades.assign(count, 255);
    maxVehicles = std::min(limit.value_or(5u), count);
    spawnOrder.resize(kTrafficSlotLimit);
    for (std::uint32_t k = 0; k < kTrafficSlotLimit; ++k) spawnOrder[k] = k;
    // Swaps only within the first count entries, which hold 0 to count - 1, so the cut below
    // leaves each slot in the order exactly once. A count of 0 never reaches the modulo.
    for (std::uint32_t swap = 0; swap < count; ++swap) {
        const std::uint32_t a = random.next() % count;
        const std::uint32_t b = random.next() % count;
        std::swap(spawnOrder[a], spawnOrder[b]);
    }
    spawnOrder.resize(count);
}

void TrafficManager::setMaxVehicles(float value) {
    const auto count = static_cast<std::uint32_t>(slots.size());
    maxVehicles = std::min(static_cast<std::uint32_t>(saturatedInt32(value)), count);
}

void runSetTrafficMaxVehicles(TrafficManager& manager, const std::vector<float>& args) {
    if (args.size() != 1)
        throw std::invalid_argument("SetTrafficMaxVehicles: expected 1 number, got " + std::to_string(args.size()));
    manager.setMaxVehicles(args[0]);
}

bool TrafficManager::routeEnabled(std::uint32_t route) const {
    // setRouteEnabled grows only the flags, so a flag may exist for a route the table does not
    // hold; that route reads as disabled.
    if (route >= routes.routes.size() || route >= routes.enabled.size()) return false;
    return routes.enabled[route];
}

void TrafficManager::setRouteEnabled(std::uint32_t route, bool on) {
    if (routes.enabled.size() <= route) routes.enabled.resize(std::size_t{route} + 1, false);
    routes.enabled[route] = on;
}

void TrafficManager::lowerCountdown(std::uint32_t n) {
    // Integer division: 1 car gives 3 updates, 2 give 9, 3 give 12. A running countdown is only
    // shortened, while 0 takes the new value.
    const std::uint32_t c = 3 * (n + n / 2);
    if (countdown == 0 || countdown > c) countdown = c;
}

void TrafficManager::despawnCar(std::uint64_t slot, std::vector<TrafficEvent>* events) {
    // The stored fade is not touched here; the callers reset it to 255.
    slots[slot].free = 1;
    if (events) events->push_back({kTrafficEventRemoved, slot, 255, 0});
}

void TrafficManager::leaveTraffic(std::uint64_t slot, std::vector<TrafficEvent>* events) {
    TrafficManagerSlot& s = slots.at(slot);
    if (s.free == 0) despawnCar(slot, events);
    fades.at(slot) = 255;
}

void TrafficManager::fadeAt(std::uint64_t slot, const std::array<float, 3>& position, bool started,
                            const TrafficFrame& frame, std::vector<TrafficEvent>* events) {
    float target = 255.0f;
    if (started) {
        for (const TrafficFadeBound& bound : frame.fadeBounds) {
            const std::array<float, 3> rel{position[0] - bound.centre[0], position[1] - bound.centre[1],
                                           position[2] - bound.centre[2]};
            std::array<float, 3> local = rel;
            if (bound.rotated != 0)
                for (int a = 0; a < 3; ++a)
                    local[a] = rel[0] * bound.axes[a][0] + rel[1] * bound.axes[a][1] + rel[2] * bound.axes[a][2];
            if (!(std::fabs(local[0]) < bound.extents[0] && std::fabs(local[1]) < bound.extents[1] &&
                  std::fabs(local[2]) < bound.extents[2]))
                continue;
            // The negative half along local z gives 0, the positive half ramps up: with extent 10,
            // local z 4 gives 102. The first bound that holds the point decides, even when a later
            // one holds it too.
            target = local[2] < 0.0f ? 0.0f : local[2] / bound.extents[2] * 255.0f;
            break;
        }
    }
    // Only a change of the stored byte is news; the ramp would otherwise report every refresh.
    const auto byte = static_cast<std::uint8_t>(std::clamp(target, 0.0f, 255.0f));
    if (byte == fades[slot]) return;
    fades[slot] = byte;
    if (events) events->push_back({kTrafficEventFade, slot, byte, 0});
}

void TrafficManager::refreshFade(std::uint64_t slot, const TrafficFrame& frame, std::vector<TrafficEvent>* events) {
    fadeAt(slot, slots.at(slot).position, slots[slot].started != 0, frame, events);
}

bool TrafficManager::trySpawn(std::uint64_t slot, const TrafficFrame& frame, GameRandom& random,
                              std::vector<TrafficEvent>* events) {
    if (frame.spawnPoints.empty()) return false;
    TrafficManagerSlot& s = slots.at(slot);
    const std::array<float, 3>& from = startingRoom ? frame.viewer : frame.focus;
    for (int draw = 0; draw < 10; ++draw) {
        const std::size_t i = random.next() % frame.spawnPoints.size();
        const TrafficSpawnPoint& point = frame.spawnPoints[i];
        if (!point.route || !routeEnabled(*point.route) || point.roomActive == 0) continue;
        const float dx = point.position[0] - from[0], dy = point.position[1] - from[1], dz = point.position[2] - from[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const auto [near, far] = trafficSpawnBand(frame.bands.at(s.fadeTier), startingRoom);
        if (near > d || d > far) continue;
        bool blocked = false;
        // A car on the same route whose state or requestedState is not 0 blocks the point when it
        // is closer than 16 units on the ground (16 * 16 = 256); height is ignored.
        for (std::size_t j = 0; j < slots.size() && !blocked; ++j) {
            const TrafficManagerSlot& other = slots[j];
            if (j == slot || other.route != point.route || (other.state == 0 && other.requestedState == 0)) continue;
            const float ox = other.position[0] - point.position[0], oz = other.position[2] - point.position[2];
            blocked = ox * ox + oz * oz < 256.0f;
        }
        if (blocked) continue;
        // The new car's fade is that of the spawn point, not of where the slot's last car was;
        // it is taken before the slot counts as started, so a slot's first car starts shown.
        const TrafficManagerSlot before = s;
        const std::uint8_t fadeBefore = fades[slot];
        std::vector<TrafficEvent> fadeEvents;
        fadeAt(slot, point.position, s.started != 0, frame, events ? &fadeEvents : nullptr);
        s.state = 0;
        s.requestedState = 1;
        s.started = 1;
        s.route = point.route;
        s.distance = point.distance;
        // The hook is asked after the slot has been filled in, and a refusal ends the whole try
        // instead of drawing another point. Without a hook the point is accepted.
        if (frame.canSpawn && !frame.canSpawn(slot, point)) {
            // Refused: nothing happened, so the slot keeps no half-spawned car that would block others.
            s = before;
            fades[slot] = fadeBefore;
            return false;
        }
        s.free = 0;
        if (events) {
            events->insert(events->end(), fadeEvents.begin(), fadeEvents.end());
            events->push_back({kTrafficEventSpawned, slot, fades[slot], i});
        }
        return true;
    }
    return false;
}

void TrafficManager::update(const TrafficFrame& frame, GameRandom& random, std::vector<TrafficEvent>* events) {
    if (!running) {
        for (std::size_t k = 0; k < slots.size(); ++k) {
            if (slots[k].free != 0) continue;
            despawnCar(k, events);
            fades[k] = 255;
        }
        return;
    }
    if (!routes.ready) return;
    std::uint32_t active = 0;
    for (const TrafficManagerSlot& s : slots) active += s.free == 0 ? 1 : 0;
    // Lowered before it is tested, so a countdown of 3 lets the third update after it spawn.
    if (countdown > 0) --countdown;
    if (active < maxVehicles && countdown == 0 && !slots.empty()) {
        // Only the first free slot in the order gets a try, since the break follows success and
        // failure alike. A slot that spawned goes to the back so that the others get their turn.
        for (std::uint32_t k = 0; k < maxVehicles; ++k) {
            const std::uint32_t s = spawnOrder[k % slots.size()];
            if (slots[s].free == 0) continue;
            if (trySpawn(s, frame, random, events)) {
                spawnOrder.erase(spawnOrder.begin() + static_cast<std::ptrdiff_t>(k % slots.size()));
                spawnOrder.push_back(s);
                ++active;
                lowerCountdown(active);
            }
            break;
        }
    }
    for (std::size_t k = 0; k < slots.size(); ++k) {
        TrafficManagerSlot& s = slots[k];
        // trySpawn leaves requestedState at 1, so a car spawned above is not taken away in the
        // same update.
        if (s.free != 0 || s.requestedState == 1 || s.state == 1) continue;
        if (s.state == 2 || s.state == 3) refreshFade(k, frame, events);
        const float dx = s.position[0] - frame.viewer[0], dy = s.position[1] - frame.viewer[1],
                    dz = s.position[2] - frame.viewer[2];
        const bool far = s.hidden == 0 && dx * dx + dy * dy + dz * dz > s.removeRadius * s.removeRadius;
        if (s.roomActive == 0 || s.state == 0 || s.requestedState == 0 || fades[k] == 0 ||
            (fades[k] <= 32 && !(s.speed > 0.0f)) || far) {
            despawnCar(k, events);
            fades[k] = 255;
            // active still counts this car, so active - 1 is the number left and cannot wrap below
            // 0. Returning here also means that later slots get no fade refresh in this update.
            lowerCountdown(active - 1);
            return;
        }
    }
}

void TrafficManager::startRoom(const TrafficFrame& frame, GameRandom& random, std::vector<TrafficEvent>* events) {
    startingRoom = true;
    countdown = 0;
    // If each try succeeds and no car leaves, cars arrive in updates 1, 4, 13, 25 and 43, so 64
    // updates are enough for the default limit of five.
    for (int k = 0; k < 64; ++k) update(frame, random, events);
    startingRoom = false;
}

}  // namespace vorel::runtime
