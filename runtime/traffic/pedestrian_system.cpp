/*
 * Joins the slot manager, which decides on spawns and removals, to the bodies that walk. The
 * manager's slots, slotInfos, bodies and slotRooms are read with the same index, so they must keep
 * the same order and length. A level is loaded first, then a scene is entered, which builds the
 * numbered paths and spawn records. In update the bodies are copied into the slots, the manager
 * runs, and a new spawn is copied back to its body. In updateCharacters the walk changes the
 * bodies and the slots are refreshed from them.
 */
#include "runtime/traffic/pedestrian_system.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "runtime/world/room_number.hpp"

#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace vorel::runtime {

std::string pedestrianPathName(std::uint64_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "PedestrianPath%03u", static_cast<unsigned>(n));
    return text;
}

// The hashes of the levels' paths go into one set, so a path name found in two levels counts once.
// Null levels are skipped.
unsigned pedestrianPathCount(const std::vector<const assets::Level*>& levels) {
    std::set<std::uint32_t> hashes;
    for (const assets::Level* level : levels) {
        if (level == nullptr) continue;
        for (const assets::LevelPath& path : level->paths) hashes.insert(path.nameHash);
    }
    unsigned count = 0;
    for (std::uint64_t n = 1; n <= 128; ++n) {
        if (hashes.count(assets::pathNameHash(pedestrianPathName(n))) != 0) ++count;
    }
    return count;
}

bool levelHasPedestrianSystem(const assets::Level& level) {
    for (const assets::LevelObject& object : level.objects) {
        if (object.className == "props/pedestriansystem") return true;
    }
    return false;
}

PedestrianRoom pedestrianRoomObject(int room, bool shown) {
    PedestrianRoom out;
    out.kind = shown ? 2 : 0;
    out.shown = shown ? 1 : 0;
    out.layerSlot = 0;
    // The low byte tells the room's two numbers apart: room 3 gives 3 * 256 + 124 = 892 here and
    // 788 as its attach node.
    out.roomObject = static_cast<std::uint32_t>(room) * 256u + 124u;
    out.attachNode = pedestrianRoomAttachNode(room);
    return out;
}

// The room sits above the low byte, so shifting right by 8 gives it back: 788 >> 8 = 3. The update
// after a spawn relies on this.
std::uint32_t pedestrianRoomAttachNode(int room) { return static_cast<std::uint32_t>(room) * 256u + 20u; }

const std::vector<PedestrianSlotInfo>& PedestrianSystem::loadLevel(
    const assets::Level& level, const std::function<const assets::Level*(const std::string&)>& classLookup,
    const std::function<float(const assets::LevelObject&)>& radiusOf) {
    // Names are compared by hash, here and in the search below, so a slot name accepted by this
    // lookup also finds its object there.
    std::set<std::uint32_t> objectHashes;
    for (const assets::LevelObject& object : level.objects) objectHashes.insert(assets::nameHash(object.name));
    const std::vector<std::uint64_t> numbers = manager.loadLevel(
        [&](const std::string& name) { return objectHashes.count(assets::nameHash(name)) != 0; }, level);
    // The per-slot arrays are rebuilt together, one entry per returned number and in the same
    // order, because later code uses one index for them.
    slotInfos.clear();
    bodies.clear();
    slotRooms.clear();
    for (const std::uint64_t n : numbers) {
        const std::uint32_t h = assets::nameHash(pedestrianSlotName(n));
        const assets::LevelObject* object = nullptr;
        for (const assets::LevelObject& o : level.objects) {
            if (assets::nameHash(o.name) == h) {
                object = &o;
                break;
            }
        }
        PedestrianSlotInfo info;
        info.name = object->name;
        // Without a class lookup, a class level or an IsMale parameter, the default of male stays.
        if (const assets::Level* classLevel = classLookup ? classLookup(object->className) : nullptr) {
            if (const assets::LevelParam* param = assets::effectiveParam(*object, *classLevel, assets::nameHash("IsMale"))) {
                info.male = param->value != 0;
            }
        }
        info.radius = radiusOf(*object);
        PedestrianFrame frame{};
        frame[0] = {1, 0, 0};
        frame[1] = {0, 1, 0};
        frame[2] = {0, 0, 1};
        // An object without a start placement keeps the identity axes at the origin.
        if (const std::optional<assets::Placement> start = assets::objectStart(level, object->name)) frame[3] = start->position;
        slotInfos.push_back(info);
        bodies.push_back(pedestrianCreate(info.male, frame));
        // Room number 0 is read as no room by the update.
        slotRooms.push_back(roomNumber(object->roomName));
    }
    return slotInfos;
}

void PedestrianSystem::enterScene(const PedestrianSceneEnter& enter) {
    if (!enter.enabled || pedestrianPathCount(enter.levels) == 0) {
        // An empty optional tells the manager that pedestrians are off or have no named path here;
        // the call at the end passes true or false for whether spawn bytes were given.
        manager.enterScene(std::nullopt);
        return;
    }
    pregen = {};
    spawnRecords.clear();
    paths.clear();
    if (enter.pregenBytes != nullptr) {
        pregen = assets::parsePregenSpawns(*enter.pregenBytes, assets::PregenSpawnKind::Pedestrians);
        // The derived fields are read in step with the spawn points: fields[i] belongs to
        // pregen.points[i].
        const std::vector<PregenSpawnField> fields = deriveSpawnFields(pregen, enter.levels, enter.roomContext);
        // Maps a level index and path index to the path's number, so spawn points on the same path
        // share one sampler. Points on paths A, B, A get the numbers 1, 2, 1.
        std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t> numbers;
        for (std::size_t i = 0; i < pregen.points.size(); ++i) {
            const assets::PregenSpawnPoint& point = pregen.points[i];
            const PregenSpawnField& field = fields[i];
            std::uint32_t number = 0;
            if (field.onPath) {
                const auto key = std::make_pair(field.level, field.path);
                const auto found = numbers.find(key);
                if (found != numbers.end()) {
                    number = found->second;
                } else {
                    paths.push_back(pedestrianLevelPath(enter.levels[field.level]->paths[field.path]));
                    // Taken after the push, the size is the new index plus one, which leaves 0
                    // free to mean no path.
                    number = static_cast<std::uint32_t>(paths.size());
                    numbers.emplace(key, number);
                }
            }
            spawnRecords.push_back({{point.x, point.y, point.z}, field.direction, number, point.pathPosition, field.room});
        }
    }
    manager.enterScene(enter.pregenBytes != nullptr);
}

void PedestrianSystem::leaveScene() {
    manager.leaveScene();
    // With the cells gone, leafAt returns an empty list, so updates after this offer the manager
    // no spawn points.
    pregen = {};
    spawnRecords.clear();
}

// Collects the spawn points of the one cell that holds (x, z). No cells, or a position outside
// them, gives an empty list. A point index past the spawn records throws through at().
std::vector<PedestrianSpawnPoint> PedestrianSystem::leafAt(float x, float z, const PedestrianRoomOf& roomOf) const {
    std::vector<PedestrianSpawnPoint> out;
    if (pregen.cells.empty()) return out;
    const std::int32_t cell = assets::findPregenSpawnCell(pregen, x, z);
    if (cell < 0) return out;
    for (const std::uint16_t index : pregen.cells[static_cast<std::size_t>(cell)].pointIndices) {
        const PedestrianSpawnRecord& record = spawnRecords.at(index);
        PedestrianSpawnPoint point;
        point.position = record.position;
        point.direction = record.direction;
        point.path = record.path;
        point.pathParam = record.pathParam;
        // Rooms are looked up at query time rather than when the scene is entered, so the point
        // carries the room's present state.
        if (record.room != 0) point.room = roomOf(record.room);
        out.push_back(point);
    }
    return out;
}

PedestrianManagerUpdate PedestrianSystem::update(const PedestrianSystemStep& step, GameRandom& random) {
    // Bodies hold the lasting state; the slots are refreshed from them before the manager decides.
    // slotEnabled must be set, since calling an empty std::function throws.
    for (std::size_t i = 0; i < manager.slots.size(); ++i) {
        PedestrianSlot& slot = manager.slots[i];
        slot.live = step.slotEnabled(i);
        slot.stopAnimation = true;
        slot.state = bodies[i].state;
        slot.requestedState = bodies[i].requestedState;
        slot.keepAlive = bodies[i].keepAlive;
        slot.frame = bodies[i].frame;
        const std::int32_t r = slotRooms[i];
        if (r != 0) {
            slot.room = step.roomOf(r);
            slot.node.attachNode = pedestrianRoomAttachNode(r);
        } else {
            slot.room.reset();
            slot.node.attachNode = 0;
        }
    }
    // The probe position picks the cell of spawn points, while the viewer position and direction
    // go to the manager separately.
    const std::vector<PedestrianSpawnPoint> points = leafAt(step.probePosition[0], step.probePosition[2], step.roomOf);
    PedestrianWorld world;
    world.viewerPosition = step.viewerPosition;
    world.viewerForward = step.viewerForward;
    world.lookAhead = step.lookAhead;
    // The pointer refers to a local list, so it is good for this update alone.
    world.spawnPoints = points.empty() ? nullptr : &points;
    world.fadeTable = step.fadeTable;
    world.roomLayers = step.roomLayers;
    world.nodeLayer = step.nodeLayer;
    world.spawnBlocked = step.spawnBlocked;
    PedestrianManagerUpdate result = manager.update(world, random);
    // The manager writes a spawn into its slot. Without this copy the next update would overwrite
    // the slot with the body's old state.
    if (result.spawned) {
        const std::uint64_t s = *result.spawned;
        const PedestrianSlot& slot = manager.slots[s];
        PedestrianBody& body = bodies[s];
        body.state = slot.state;
        body.requestedState = slot.requestedState;
        body.forward = slot.forward ? 1 : 0;
        body.keepAlive = slot.keepAlive;
        body.speed = slot.speed;
        body.laneOffset = slot.laneOffset;
        body.pathParam = slot.pathParam;
        body.frame = slot.frame;
        body.sidestepCooldown = 0;
        // Recovers the room from the attach node the spawn left: 788 gives 3, and 0 gives no room.
        slotRooms[s] = static_cast<std::int32_t>(slot.node.attachNode >> 8);
    }
    return result;
}

std::vector<PedestrianCharacterUpdate> PedestrianSystem::updateCharacters(const PedestrianCharacterStep& step,
                                                                          GameRandom& random) {
    std::vector<PedestrianCharacterUpdate> out;
    for (std::size_t i = 0; i < manager.slots.size(); ++i) {
        PedestrianSlot& slot = manager.slots[i];
        if (!slot.live) continue;
        PedestrianWalkWorld world;
        world.dt = step.dt;
        // Path numbers start at 1. With 0 or a number past the list the walker gets no path and
        // keeps its present target.
        world.path = slot.path >= 1 && slot.path <= paths.size() ? &paths[slot.path - 1] : nullptr;
        world.radius = slotInfos[i].radius;
        world.playerPosition = step.playerPosition;
        world.playerDriving = step.playerDriving;
        world.playerState = step.playerState;
        // Slots are refreshed inside this loop, so positions for a later slot are gathered after
        // earlier walkers have moved.
        world.others = manager.otherLivePositions(i);
        // The walkers share one flag through this pointer: the first to find it clear sets it, and
        // the later ones see it set.
        world.onceFlag = &manager.onceFlag;
        world.drawnFallback = step.drawn ? step.drawn(i) : false;
        world.hiddenFallback = step.hidden ? step.hidden(i) : false;
        if (step.drawTest) world.drawTest = step.drawTest(i);
        if (step.block) {
            // The slot index is captured by value and the step by reference; the callbacks are
            // used within this iteration, while both exist.
            world.block = [&step, i](PedestrianBody& body, const PedestrianVector& position, PedestrianVector& move,
                                     const float& dt) { return step.block(i, body, position, move, dt); };
        }
        if (step.reposition) world.reposition = [&step, i](PedestrianVector& position) { step.reposition(i, position); };
        if (step.clipFinished) {
            world.clipFinished = [&step, i](const PedestrianClip& clip) { return step.clipFinished(i, clip); };
        }
        world.ground = step.ground;
        PedestrianWalkUpdate u = PedestrianWalk::update(bodies[i], world, random);
        const PedestrianBody& body = bodies[i];
        // Copies the walk's result back so that the manager's slot agrees with the body before the
        // next slot is handled.
        slot.state = body.state;
        slot.requestedState = body.requestedState;
        slot.keepAlive = body.keepAlive;
        slot.frame = body.frame;
        slot.forward = body.forward != 0;
        slot.pathParam = body.pathParam;
        out.push_back({i, std::move(u)});
    }
    return out;
}

}  // namespace vorel::runtime
