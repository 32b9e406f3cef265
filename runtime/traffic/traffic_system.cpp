/*
 * Runs a level's traffic by joining the car manager, the junctions, the spawn points and the
 * drivers. loadLevel sets up a slot and a driver per car found; enterScene then builds routes,
 * junctions and spawn records and populates the street. Each update refreshes the manager's slots
 * from the step, builds a frame of nearby spawn points and runs the manager on it. The manager
 * spawns through the frame's canSpawn callback, which leads back to placeCar. The route table
 * lives in the manager, and updateJunctions and driveCars copy it into the junctions first.
 */
#include "runtime/traffic/traffic_system.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/traffic/traffic_junction.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <utility>

namespace vorel::runtime {

namespace {

std::string numberedName(const char* format, std::uint32_t n) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(n));
    return text;
}

const assets::LevelObject* objectNamed(const assets::Level& level, std::uint32_t hash) {
    for (const assets::LevelObject& object : level.objects) {
        if (assets::nameHash(object.name) == hash) return &object;
    }
    return nullptr;
}

std::optional<TrafficFadeBound> fadeBoundOf(const assets::Level& level, std::uint32_t n) {
    const std::uint32_t hash = assets::nameHash(trafficFadeBoundName(n));
    const auto found = std::find_if(level.bounds.begin(), level.bounds.end(),
                                    [hash](const assets::LevelBound& b) { return assets::nameHash(b.name) == hash; });
    if (found == level.bounds.end()) return std::nullopt;
    TrafficFadeBound bound;
    bound.centre = found->centre;
    bound.extents = found->extent;
    // Index 255 marks a bound without a matrix, which keeps its default axes. Any other index has
    // to exist in the level, or loading stops here.
    if (found->matrixIndex != 255) {
        if (found->matrixIndex >= level.boundMatrices.size()) {
            throw std::runtime_error("traffic fade bound " + found->name + ": matrix index out of range");
        }
        const std::array<float, 16>& m = level.boundMatrices[found->matrixIndex];
        // The matrix has four floats per row and the axes take the first three: axis 1 reads m[4],
        // m[5] and m[6]. The last row is not read.
        for (std::size_t axis = 0; axis < 3; ++axis) {
            for (std::size_t k = 0; k < 3; ++k) bound.axes[axis][k] = m[axis * 4 + k];
        }
        bound.rotated = 1;
    }
    return bound;
}

bool roomActive(std::int32_t room, const TrafficSystemStep& step) {
    return room != 0 && pedestrianRoomActive(step.roomOf(room), 0, step.roomLayers);
}

}  // namespace

PedestrianNode trafficCarNode() {
    PedestrianNode node;
    node.enabled = 1;
    node.flags = 0x4202;
    node.attachNode = 0;
    node.stateFlags = 0;
    node.fadeFlags = 0x31;
    node.fadeSize = 0;
    return node;
}

std::string trafficCarName(std::uint32_t n) { return numberedName("Traffic%02u", n); }

std::string trafficFadeBoundName(std::uint32_t n) { return numberedName("Traffic_FadeBound%02u", n); }

const std::vector<TrafficCarSlot>& TrafficSystem::loadLevel(
    const assets::Level& level, const std::function<float(const assets::LevelObject&)>& rideHeightOf,
    GameRandom& random) {
    // Everything is read before anything changes, so a faulty bound leaves the system as it was.
    std::vector<TrafficCarSlot> newCars;
    // Slots are numbered by what is found, not by the name: with Traffic02 absent from the level,
    // Traffic03 takes slot 1.
    for (std::uint32_t n = 1; n <= kTrafficSlotLimit; ++n) {
        const assets::LevelObject* object = objectNamed(level, assets::nameHash(trafficCarName(n)));
        if (object == nullptr) continue;
        newCars.push_back({object->name, rideHeightOf(*object)});
    }
    std::vector<TrafficFadeBound> newBounds;
    for (std::uint32_t n = 1; n <= 4; ++n) {
        if (std::optional<TrafficFadeBound> bound = fadeBoundOf(level, n)) newBounds.push_back(*bound);
    }
    const int limit = levelRootIntegerAttribute(level, "Traffic_MaxVehicles", 5);
    manager.loadLevel(static_cast<std::uint32_t>(newCars.size()), static_cast<std::uint32_t>(limit), random);
    cars = std::move(newCars);
    fadeBounds = std::move(newBounds);
    slotRooms.assign(cars.size(), 0);
    std::vector<float> heights;
    heights.reserve(cars.size());
    for (const TrafficCarSlot& car : cars) heights.push_back(car.rideHeight);
    drivers.load(heights);
    return cars;
}

std::vector<TrafficEvent> TrafficSystem::enterScene(const TrafficSceneEnter& enter, const TrafficSystemStep& step,
                                                    GameRandom& random) {
    // The scene is built aside and taken over whole, so a faulty junction or spawn file leaves
    // the previous scene's routes, junctions and spawn points in place.
    std::vector<TrafficJunctionFill> fills = trafficJunctionFills(enter.levels);
    TrafficRouteTable table = manager.routes;
    TrafficRoutes newRoutes = setUpTrafficJunctionRoutes(table, trafficJunctionLayouts(fills));
    TrafficJunctions newJunctions = keepTrafficJunctions(std::move(fills), enter.levels, newRoutes.signals);
    assets::PregenSpawns newSpawns;
    std::vector<TrafficSpawnRecord> newRecords;
    if (newRoutes.junctionCount >= 1 && enter.pregenTraffic != nullptr) {
        newSpawns = assets::parsePregenSpawns(*enter.pregenTraffic, assets::PregenSpawnKind::Traffic);
        const std::vector<PregenSpawnField> fields = deriveSpawnFields(newSpawns, enter.levels, enter.rooms);
        const std::vector<std::int32_t> cells = deriveTrafficFloorCells(newSpawns, enter.floor);
        newRecords.reserve(newSpawns.points.size());
        for (std::size_t i = 0; i < newSpawns.points.size(); ++i) {
            const assets::PregenSpawnPoint& point = newSpawns.points[i];
            TrafficSpawnRecord record;
            record.position = {point.x, point.y, point.z};
            record.direction = fields[i].direction;
            // A point that is not on a path keeps an empty route, and placeCar then falls back to
            // route 0.
            if (fields[i].onPath) record.route = trafficPointRoute(table, point.pathId);
            record.distance = point.pathPosition;
            record.room = fields[i].room;
            record.floorCell = cells[i];
            newRecords.push_back(record);
        }
        // Set on the working copy, so the manager gets the flag together with the new routes.
        // leaveScene clears it again.
        table.ready = true;
    }
    applyPendingTrafficRoutes(table);
    manager.routes = std::move(table);
    routes = std::move(newRoutes);
    junctions = std::move(newJunctions);
    spawns = std::move(newSpawns);
    spawnRecords = std::move(newRecords);

    // This has to follow the takeover above: makeFrame reads the new spawns and records, and its
    // callback looks routes up in the new table.
    syncCars(step);
    const TrafficFrame frame = makeFrame(step);
    std::vector<TrafficEvent> events;
    manager.startRoom(frame, random, &events);
    drivers.removed(events, junctions);
    return events;
}

void TrafficSystem::leaveScene() {
    // With the spawn cells gone, makeFrame offers no spawn points until the next enterScene. The
    // routes and junctions themselves stay in place for updateJunctions and driveCars.
    manager.routes.ready = false;
    spawns = {};
    spawnRecords.clear();
}

std::vector<TrafficEvent> TrafficSystem::update(const TrafficSystemStep& step, GameRandom& random) {
    syncCars(step);
    const TrafficFrame frame = makeFrame(step);
    std::vector<TrafficEvent> events;
    manager.update(frame, random, &events);
    drivers.removed(events, junctions);
    return events;
}

std::vector<TrafficJunctionLightEvent> TrafficSystem::updateJunctions(float dt) {
    // The junctions hold their own copy of the route table. The manager's is the master and is
    // copied over before each use, so a change made directly to the junctions' copy is lost.
    junctions.routes = manager.routes;
    return runTrafficJunctionUpdates(junctions, dt);
}

TrafficDriveResult TrafficSystem::driveCars(const TrafficDriveStep& step, GameRandom& random) {
    junctions.routes = manager.routes;
    const AiRouteFunctions functions = trafficDriverRouteFunctions(junctions, spawns, manager.routes);
    TrafficDriveResult result = drivers.drive(manager, junctions, functions, step, random);
    drivers.removed(result.events, junctions);
    return result;
}

void TrafficSystem::carContact(std::uint64_t slot, bool flag, const TrafficCarContactMessage& message,
                               TrafficCarContactHooks hooks) {
    // The hooks come in by value, so this replaces the queue hook of the copy and leaves the
    // caller's object as it was. The signal argument is ignored because the slot already tells
    // which car leaves.
    hooks.leaveQueue = [this, slot](unsigned) { drivers.leaveQueue(slot, junctions); };
    trafficCarContact(drivers.entries.at(slot).record, flag, message, hooks);
}

std::uint64_t TrafficSystem::floorCellsFound() const {
    return static_cast<std::uint64_t>(std::count_if(spawnRecords.begin(), spawnRecords.end(),
                                                    [](const TrafficSpawnRecord& r) { return r.floorCell >= 0; }));
}

void TrafficSystem::syncCars(const TrafficSystemStep& step) {
    // All cars share one node, so one tier serves every slot. The check comes before the loop, so
    // a throw leaves the slots unchanged.
    const int tier = pedestrianFadeTier(trafficCarNode(), step.fadeTable);
    if (tier < 0) throw std::runtime_error("traffic car without a LOD class");
    for (std::size_t i = 0; i < manager.slots.size(); ++i) {
        TrafficManagerSlot& slot = manager.slots[i];
        slot.free = step.carPresent(i) ? 0 : 1;
        slot.fadeTier = static_cast<std::uint32_t>(tier);
        slot.removeRadius = step.removeRadius;
        slot.roomActive = roomActive(slotRooms.at(i), step) ? 1 : 0;
    }
}

TrafficFrame TrafficSystem::makeFrame(const TrafficSystemStep& step) {
    TrafficFrame frame;
    frame.viewer = step.viewer;
    frame.focus = step.focus;
    for (int t = 0; t < 3; ++t) {
        // The two words of a band lie three apart: band 0 takes words 3 and 6, band 2 takes words
        // 5 and 8.
        frame.bands[static_cast<std::size_t>(t)] = {step.fadeTable.word(3 + t), step.fadeTable.word(6 + t)};
    }
    frame.fadeBounds = fadeBounds;
    // Rebuilt with each frame and filled in step with frame.spawnPoints, so equal positions in
    // both lists mean the same point. canSpawn depends on that pairing.
    frameSpawnIndex.clear();
    if (!spawns.cells.empty()) {
        const std::int32_t cell = assets::findPregenSpawnCell(spawns, step.viewer[0], step.viewer[2]);
        if (cell >= 0) {
            for (const std::uint16_t k : spawns.cells[static_cast<std::size_t>(cell)].pointIndices) {
                const TrafficSpawnRecord& record = spawnRecords.at(k);
                const std::uint8_t active = roomActive(record.room, step) ? 1 : 0;
                frame.spawnPoints.push_back({record.position, record.direction, record.route, record.distance, active});
                frameSpawnIndex.push_back(k);
            }
        }
    }
    // The manager hands back a point of this frame's own list, whose place in the list finds its
    // spawn record. The list's storage moves with the frame, so its base stays valid.
    const TrafficSpawnPoint* base = frame.spawnPoints.data();
    // The base is taken after the last push_back, as a growing list could move its storage. The
    // index list is captured by copy, so a later makeFrame does not disturb this frame, while the
    // step is held by reference.
    frame.canSpawn = [this, &step, base, indices = frameSpawnIndex](std::uint64_t slot,
                                                                    const TrafficSpawnPoint& point) {
        // std::less orders pointers even when they belong to different arrays, which plain < does
        // not promise. A point copied out of the frame therefore ends in the exception instead of
        // a wrong index.
        const std::less<const TrafficSpawnPoint*> before;
        if (indices.empty() || before(&point, base) || !before(&point, base + indices.size())) {
            throw std::out_of_range("traffic spawn point is not in the frame");
        }
        return placeCar(slot, indices[static_cast<std::size_t>(&point - base)], step);
    };
    return frame;
}

// Starts the driver before asking the step's hook, so the hook runs with the driver already
// started on its route. The slot's position and room are written after the hook agrees; a refusal
// returns false and leaves those two as they were.
bool TrafficSystem::placeCar(std::uint64_t slot, std::uint64_t record, const TrafficSystemStep& step) {
    const TrafficSpawnRecord& r = spawnRecords.at(record);
    std::array<float, 3> position = r.position;
    position[1] += cars.at(slot).rideHeight;
    const std::uint32_t routeIndex = r.route.value_or(0);
    const std::uint32_t hash = manager.routes.routes.at(routeIndex);
    const AiPose pose = pedestrianPlacement(position, r.direction);
    const std::uint32_t signal = trafficSignalId(trafficSignalForRoute(routes.signals, hash));
    drivers.start(slot, hash, signal, r.distance, pose);
    const TrafficCarPlacement placement{slot, position, r.direction, r.distance, r.room, r.floorCell, record,
                                        routeIndex};
    if (!step.placeCar(placement)) return false;
    manager.slots.at(slot).position = position;
    slotRooms.at(slot) = r.room;
    return true;
}

}  // namespace vorel::runtime
