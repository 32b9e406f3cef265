/*
 * Fills a fixed set of pedestrian slots near the viewer and empties them again when their room or
 * node no longer qualifies. loadLevel builds the slots, enterScene allows spawning at once, and
 * update then makes at most one spawn and one removal per call, or clears every live slot when
 * disabled. A shared countdown spaces the spawns by how many pedestrians are out. The order of
 * random draws matters, since every choice comes from the one generator passed in.
 */
#include "runtime/traffic/pedestrian_manager.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vorel::runtime {

namespace {

constexpr float kTiny = 1.1920929e-7f;  // 2^-23
// Both bits must be set for an attached node to count as hidden; one alone is not enough.
constexpr std::uint32_t kAttachedHidden = 0x20000 | 0x40000;

using Vec3 = std::array<float, 3>;

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 normalised(const Vec3& v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negated test so that a NaN length is caught along with zero; the vector then
    // comes back unchanged.
    if (!(l > 0.0f)) return v;
    return {v[0] / l, v[1] / l, v[2] / l};
}

bool layerBitSet(std::uint8_t group, std::uint8_t layerSlot, const std::array<std::uint16_t, 119>& layers) {
    if (group > 6) return false;
    // Seven groups of 17 entries make the 119. Layer slots above 16 share the last entry of their
    // group: group 2 with slot 40 reads 2 * 17 + 16 = 50.
    const std::size_t at = std::size_t{group} * 17 + std::min<std::size_t>(layerSlot, 16);
    return (layers[at] & 2) != 0;
}

// Counts down to the next spawn: 7 updates per pedestrian out, never raised.
void capCountdown(std::int32_t& countdown, std::uint64_t live) {
    const auto wait = static_cast<std::int32_t>(7 * live);
    // Zero counts as no wait set and takes the new value. With 3 out the wait is 21, so 0 or 30
    // becomes 21 while 10 stays.
    if (countdown == 0 || countdown > wait) countdown = wait;
}

}  // namespace

std::string pedestrianSlotName(std::uint64_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "Pedestrian%02u", static_cast<unsigned>(n));
    return text;
}

int levelRootIntegerAttribute(const assets::Level& level, const std::string& name, int fallback) {
    const std::uint32_t h = assets::nameHash(name);
    for (const std::vector<assets::LevelParam>* list : {&level.params, &level.extraParams}) {
        for (const assets::LevelParam& param : *list) {
            // The first entry with this hash and either low flag bit set decides, with params
            // searched before extraParams. If its type is not a number the fallback is returned
            // without looking further.
            if (param.nameHash != h || (param.flags & 3) == 0) continue;
            if (param.type == 5 || param.type == assets::kParamInteger) return static_cast<std::int32_t>(param.value);
            if (param.type == assets::kParamFloat) return saturatedInt32(std::bit_cast<float>(param.value));
            return fallback;
        }
    }
    return fallback;
}

int pedestriansMaxOf(const assets::Level& level) { return levelRootIntegerAttribute(level, "Pedestrians_Max", 5); }

std::pair<float, float> pedestrianSpawnWindow(const DistanceFadeTable& table, int tier) {
    if (tier < -1 || tier > 2) throw std::out_of_range("pedestrian fade tier " + std::to_string(tier));
    // Tier -1 is allowed and reads words 2 and 5. If the two words were 40 and 60, the window
    // would run from 20 to 90.
    return {0.5f * table.word(3 + tier), 1.5f * table.word(6 + tier)};
}

int pedestrianFadeTier(const PedestrianNode& node, const DistanceFadeTable& table) {
    if ((node.flags & 0x200) == 0 || (node.fadeFlags & 0x10) == 0) return -1;
    if ((node.fadeFlags & 0x20) != 0) return 1;
    // The first threshold above the size wins, and a size equal to one falls to the next tier. A
    // node as large as the last threshold gets no tier.
    for (int tier = 0; tier < 3; ++tier) {
        if (node.fadeSize < table.word(tier)) return tier;
    }
    return -1;
}

bool pedestrianNodeHidden(const PedestrianNode& node) {
    if (node.enabled == 0) return true;
    if (node.attachNode != 0 && (node.stateFlags & kAttachedHidden) == kAttachedHidden) return true;
    return (node.flags & (1u << 18)) != 0;
}

PedestrianFrame pedestrianPlacement(const Vec3& position, const Vec3& direction) {
    PedestrianFrame frame{};
    frame[3] = position;
    if (direction[0] == 0.0f && direction[1] == 0.0f && direction[2] == 0.0f) {
        // No direction to face: upright and along +Z rather than a frame of zero axes.
        frame[0] = {1, 0, 0};
        frame[1] = {0, 1, 0};
        frame[2] = {0, 0, 1};
        return frame;
    }
    // Near vertical, the up axis would be almost parallel to the direction and their cross product
    // would vanish, so the X axis stands in.
    const Vec3 reference = std::fabs(direction[1]) <= 0.98f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    // The direction is used as given and must have unit length, or the forward and up rows come
    // out scaled. Direction 0, 0, 1 gives right 1, 0, 0 and up 0, 1, 0.
    frame[2] = direction;
    frame[0] = normalised(cross(reference, frame[2]));
    frame[1] = cross(frame[2], frame[0]);
    return frame;
}

bool pedestrianRoomActive(const std::optional<PedestrianRoom>& room, std::uint8_t group,
                          const std::array<std::uint16_t, 119>& layers) {
    return room && room->kind == 2 && room->shown == 1 && layerBitSet(group, room->layerSlot, layers);
}

void PedestrianManager::init() {
    enabled = true;
    // Until enterScene is given true, update neither spawns nor removes while enabled.
    spawnDataLoaded = false;
}

std::vector<std::uint64_t> PedestrianManager::loadLevel(const std::function<bool(const std::string&)>& hasObject,
                                                        const assets::Level& level) {
    slots.clear();
    std::vector<std::uint64_t> numbers;
    for (std::uint64_t n = 1; n <= 20; ++n) {
        // Missing objects leave no gap, so a slot index is not the object number. With objects 1,
        // 2 and 5 present, slot 2 belongs to number 5, which the returned list records.
        if (!hasObject(pedestrianSlotName(n))) continue;
        PedestrianSlot slot;
        slot.node.enabled = 1;
        slots.push_back(slot);
        numbers.push_back(n);
    }
    limit = static_cast<std::uint32_t>(pedestriansMaxOf(level));
    return numbers;
}

void PedestrianManager::enterScene(std::optional<bool> spawnData) {
    // An empty value keeps the flag as it was.
    if (spawnData) spawnDataLoaded = *spawnData;
    spawnCountdown = 0;
}

void PedestrianManager::leaveScene() { spawnDataLoaded = false; }

std::uint64_t PedestrianManager::liveCount() const {
    return static_cast<std::uint64_t>(std::count_if(slots.begin(), slots.end(), [](const PedestrianSlot& s) { return s.live; }));
}

std::int32_t PedestrianManager::lowerCountdown(unsigned n) {
    const std::int32_t old = spawnCountdown;
    // Only ever shortens a running wait, but zero counts as none set and takes n. The value from
    // before the call is returned.
    if (static_cast<std::int64_t>(n) < spawnCountdown || spawnCountdown == 0) spawnCountdown = static_cast<std::int32_t>(n);
    return old;
}

bool PedestrianManager::spawn(std::uint64_t slotIndex, const PedestrianWorld& world, GameRandom& random) {
    PedestrianSlot& slot = slots.at(slotIndex);
    Vec3 centre = world.viewerPosition;
    if (world.lookAhead > 0.0f) {
        // Shifts the centre of the search half the look-ahead forward, so distances and directions
        // below are measured from there and not from the viewer.
        for (int k = 0; k < 3; ++k) centre[k] += world.viewerForward[k] * 0.5f * world.lookAhead;
    }
    if (world.spawnPoints == nullptr || world.spawnPoints->empty()) return false;
    const std::vector<PedestrianSpawnPoint>& points = *world.spawnPoints;
    // Both numbers are drawn before a point is sought, so a failed search uses them up too; having
    // no spawn points draws nothing.
    const std::uint32_t r1 = random.next();
    const std::uint32_t r2 = random.next();
    const PedestrianSpawnPoint* chosen = nullptr;
    // Up to eleven random picks, and the same point may come up again. A failed search leaves the
    // slot unchanged.
    for (int attempt = 0; attempt < 11 && chosen == nullptr; ++attempt) {
        const PedestrianSpawnPoint& point = points[random.next() % points.size()];
        const Vec3 v{point.position[0] - centre[0], point.position[1] - centre[1], point.position[2] - centre[2]};
        const float dist = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const Vec3 dir = dist <= kTiny ? Vec3{0, 0, 1} : Vec3{v[0] / dist, v[1] / dist, v[2] / dist};
        if (point.path == 0) continue;
        if (!point.room || point.room->kind != 2 || point.room->shown != 1) continue;
        if (!layerBitSet(slot.layerGroup, point.room->layerSlot, world.roomLayers)) continue;
        const auto [nearest, farthest] = pedestrianSpawnWindow(world.fadeTable, pedestrianFadeTier(slot.node, world.fadeTable));
        if (dist < nearest || dist > farthest) continue;
        const float facing = world.viewerForward[0] * dir[0] + world.viewerForward[1] * dir[1] + world.viewerForward[2] * dir[2];
        // For unit vectors this keeps points within about 37 degrees of the view direction.
        if (facing < 0.8f) continue;
        if (world.spawnBlocked && world.spawnBlocked(slotIndex, point.position)) continue;
        bool crowded = false;
        for (std::size_t other = 0; other < slots.size() && !crowded; ++other) {
            const PedestrianSlot& o = slots[other];
            if (other == slotIndex || !o.live || o.path != point.path) continue;
            const float dx = o.frame[3][0] - point.position[0], dz = o.frame[3][2] - point.position[2];
            // Another pedestrian on the same path within 8 units, height ignored, rules the point
            // out.
            crowded = dx * dx + dz * dz < 64.0f;
        }
        if (!crowded) chosen = &point;
    }
    if (chosen == nullptr) return false;
    slot.state = 0;
    // Requesting state 1 also shields the new pedestrian from the removal pass of the same update.
    slot.requestedState = 1;
    slot.path = chosen->path;
    slot.keepAlive = 0;
    slot.nodeInLayer = (slot.node.flags & 31) == world.nodeLayer;
    slot.forward = r1 % 20 > 9;
    // Gives -0.25 up to just under 0.25; low bits of 0x8000 give 0, the middle of the lane.
    slot.laneOffset = (static_cast<float>(r2 & 0xFFFF) / 65536.0f - 0.5f) * 0.5f;
    // Gives 2.0 up to just under 3.5.
    slot.speed = static_cast<float>(random.next() & 0xFFFF) / 65536.0f * 1.5f + 2.0f;
    slot.pathParam = chosen->pathParam;
    Vec3 d = chosen->direction;
    // Walking the path backwards turns the facing round as well, so the body looks where it goes.
    if (!slot.forward) d = {-d[0], -d[1], -d[2]};
    slot.frame = pedestrianPlacement(chosen->position, d);
    slot.room = chosen->room;
    // The room is present here, because a point without one was passed over in the search.
    slot.node.attachNode = chosen->room->attachNode;
    slot.live = true;
    return true;
}

std::vector<std::array<float, 3>> PedestrianManager::otherLivePositions(std::uint64_t slot) const {
    std::vector<std::array<float, 3>> out;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i != slot && slots[i].live) out.push_back(slots[i].frame[3]);
    }
    return out;
}

PedestrianManagerUpdate PedestrianManager::update(const PedestrianWorld& world, GameRandom& random) {
    onceFlag = false;
    PedestrianManagerUpdate result;
    if (!enabled) {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i].live) continue;
            slots[i].live = false;
            result.removed.push_back({i, false});
        }
        return result;
    }
    std::uint64_t live = liveCount();
    const std::uint64_t n = slots.size();
    if (!spawnDataLoaded) return result;
    // A limit above the slot count stops spawning altogether; levels are built with that rule.
    if (live < limit && limit <= n) {
        const std::int32_t old = spawnCountdown;
        spawnCountdown = std::max(old - 1, 0);
        // An attempt happens when the countdown stood at 1 or 0. If it fails, or the drawn slot is
        // already live, the countdown stays 0 and the next update tries again.
        if (old <= 1) {
            const std::uint64_t s = random.next() % n;
            if (!slots[s].live && spawn(s, world, random)) {
                ++live;
                capCountdown(spawnCountdown, live);
                result.spawned = s;
            }
        }
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        PedestrianSlot& slot = slots[i];
        // A slot that is in state 1, or about to enter it, is left alone whatever its room does.
        if (!slot.live || slot.state == 1 || slot.requestedState == 1) continue;
        // These room tests remove even a pedestrian marked keepAlive; the node and state tests
        // that follow respect the mark.
        bool qualifies = !slot.room || slot.room->kind != 2 || slot.room->shown == 0 ||
                         !layerBitSet(slot.layerGroup, slot.room->layerSlot, world.roomLayers);
        if (!qualifies && slot.keepAlive == 0) {
            // The room can be read without a check, since a slot lacking one already qualified
            // above.
            qualifies = slot.node.attachNode == slot.room->roomObject || slot.node.enabled == 0 ||
                        (slot.node.attachNode != 0 && (slot.node.stateFlags & kAttachedHidden) == kAttachedHidden) ||
                        (slot.node.flags & (1u << 18)) != 0 || (slot.state == 0 && slot.requestedState == 0);
        }
        if (!qualifies) continue;
        slot.live = false;
        result.removed.push_back({i, slot.stopAnimation});
        // The slot was counted in live, so live - 1 cannot wrap. When the last pedestrian goes the
        // wait is 0, and a spawn may be tried on the next update.
        capCountdown(spawnCountdown, live - 1);
        // One removal per update; further slots that qualify wait for later calls.
        break;
    }
    return result;
}

}  // namespace vorel::runtime
