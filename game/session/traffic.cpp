// The level's road traffic: the traffic rules loaded with the level and entered into the
// scene, one spawning and removal update in phase 0, the junction lights and the drive in
// phase 2, with a log line for every traffic event; the session places, hides and fades the
// vehicles that stand for the traffic cars.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/pregen_traffic.hpp"
#include "assets/printable_text.hpp"
#include "runtime/player/angles.hpp"
#include "runtime/traffic/cop_whistle.hpp"
#include "runtime/traffic/traffic_ground.hpp"
#include "runtime/world/room_layers.hpp"

#include <cmath>
#include <iostream>

namespace game_traffic {
namespace {

// The room-layer table of the level start, made once per run.
const vorel::runtime::RoomLayers& startupLayers() {
    // A function-local static is built on the first call and kept, so later calls from makeStep
    // pay nothing for it.
    static const vorel::runtime::RoomLayers startup = vorel::runtime::startupRoomLayers();
    return startup;
}

// The three junction texts end in a space because driveCars prints the junction number straight
// after them. The default text stands on its own, and driveCars adds no number for
// kTrafficDriveLeftLane.
const char* driveEventText(std::uint32_t kind) {
    switch (kind) {
    case vorel::runtime::kTrafficDriveBrakeOn: return "stopped at junction ";
    case vorel::runtime::kTrafficDriveBrakeOff: return "goes on at junction ";
    case vorel::runtime::kTrafficDriveEnteredLane: return "lane of junction ";
    default: return "left the junction lane";
    }
}

// The kinds are bare numbers here: 0, 1 and 2 have their own text and every other value shares the
// last one.
const char* stateEventText(std::uint32_t kind) {
    switch (kind) {
    case 0: return "placed by its driver";
    case 1: return "driver state 6";
    case 2: return "destroyed by its driver";
    default: return "throw (no throw objects)";
    }
}

}  // namespace

// Pose row c fills elements 4c to 4c+2, so the position in row 3 lands in elements 12 to 14;
// pose[3][1], for example, becomes matrix[13].
std::array<float, 16> poseMatrix(const vorel::runtime::AiPose& pose) {
    std::array<float, 16> matrix{};
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t r = 0; r < 3; ++r) matrix[4 * c + r] = pose[c][r];
    }
    // Elements 3, 7 and 11 stay zero from the initialiser; with this 1 the matrix is a plain
    // affine transform.
    matrix[15] = 1;
    return matrix;
}

// Elements 3, 7, 11 and 15 are dropped, so going through a pose and back through poseMatrix gives
// the same matrix only when those were 0, 0, 0 and 1.
vorel::runtime::AiPose matrixPose(const std::array<float, 16>& matrix) {
    vorel::runtime::AiPose pose{};
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t r = 0; r < 3; ++r) pose[c][r] = matrix[4 * c + r];
    }
    return pose;
}

// Builds a new string on each call and throws std::out_of_range for a slot past the end. The
// hidden set, the disabled check and the vehicle lookup all go by this spelling, so a name taken
// straight from the slot could miss them.
std::string LevelTraffic::carName(std::size_t slot) const { return vorel::assets::lowerAscii(system.cars.at(slot).name); }

void LevelTraffic::load(const vorel::assets::Level& level,
                        const std::function<float(const vorel::assets::LevelObject&)>& height,
                        vorel::assets::PlacedObjectState& state) {
    // Hiding uses the same lower-cased key that the placeCar callback of makeStep later erases, so
    // a car stays hidden until it has been placed successfully.
    for (const vorel::runtime::TrafficCarSlot& car : system.loadLevel(level, height, random)) {
        state.hidden.insert(vorel::assets::lowerAscii(car.name));
    }
}

// Walks the slots in order and lower-cases each name as it goes. The argument has to be lower-case
// already, since one with a capital in it can match nothing; no match gives nullopt.
std::optional<std::size_t> LevelTraffic::carOf(const std::string& name) const {
    for (std::size_t slot = 0; slot < system.cars.size(); ++slot) {
        if (carName(slot) == name) return slot;
    }
    return std::nullopt;
}

// The callbacks put into the step hold this object and `state` by reference, so the step must not
// outlive either. The callers hand it to the system within the same call and then let it go. The
// room and place functions are copied out of the inputs.
vorel::runtime::TrafficSystemStep LevelTraffic::makeStep(const SystemInputs& inputs,
                                                         vorel::assets::PlacedObjectState& state) {
    vorel::runtime::TrafficSystemStep step;
    step.focus = inputs.player;
    step.viewer = inputs.viewer;
    // Only a disabled object counts as absent. A car that is merely hidden is still present, which
    // is what leaves a car waiting for its first spawn available to the rules.
    step.carPresent = [this, &state](std::uint64_t slot) { return !state.isDisabled(carName(slot)); };
    // roomShown has to be set in the inputs: calling an empty std::function throws.
    step.roomOf = [shown = inputs.roomShown](int room) -> std::optional<vorel::runtime::PedestrianRoom> {
        return vorel::runtime::pedestrianRoomObject(room, shown(room));
    };
    step.fadeTable.distances = kTrafficFadeDistances;
    step.roomLayers = startupLayers();
    step.removeRadius = kTrafficDistanceLimit;
    // The car is unhidden only once the session has accepted the placement; a declined one stays
    // in the hidden set. The way back is in report, which hides a car again when it is removed.
    step.placeCar = [this, &state, place = inputs.place](const vorel::runtime::TrafficCarPlacement& placement) {
        const std::string name = carName(placement.slot);
        const bool placed = place(name, placement);
        if (placed) state.hidden.erase(name);
        return placed;
    };
    return step;
}

void LevelTraffic::applyPathRequests(const SystemInputs& inputs) {
    // Requests run in the order they were made, so when one path is named twice the later request
    // is applied last. Each gets its line, without regard to what the call did.
    for (const vorel::runtime::TrafficPathRequest& request : inputs.paths) {
        vorel::runtime::runEnableTrafficPath(system.manager.routes, request.path, request.enable);
        std::cout << "traffic: path " << vorel::assets::printableText(request.path)
                  << (request.enable ? " enabled" : " disabled") << " at update " << inputs.update << '\n';
    }
}

void LevelTraffic::applyLimitRequests(const SystemInputs& inputs) {
    // Every value goes through the native in turn, but the line shows the manager's resulting
    // maxVehicles once. Limits of 5 and then 8 make two calls and one line.
    for (const float value : inputs.limits) vorel::runtime::runSetTrafficMaxVehicles(system.manager, {value});
    if (!inputs.limits.empty()) {
        std::cout << "traffic: limit " << system.manager.maxVehicles << " at update " << inputs.update << '\n';
    }
}

std::vector<vorel::runtime::TrafficJunctionLightEvent> LevelTraffic::updateJunctions(float dt, std::uint32_t update) {
    std::vector<vorel::runtime::TrafficJunctionLightEvent> changes = system.updateJunctions(dt);
    for (const vorel::runtime::TrafficJunctionLightEvent& event : changes) {
        // An event whose phase stayed the same is left out of the log only. It remains in the
        // returned list, which the session passes on whole to its light changes.
        if (event.change.phase == event.change.previous) continue;
        std::cout << "traffic junction " << event.junction << ": pair " << event.change.pair << ' '
                  << vorel::runtime::trafficLightPhaseName(event.change.phase) << " at update " << update << '\n';
    }
    return changes;
}

void LevelTraffic::updateSystem(const SystemInputs& inputs, vorel::assets::PlacedObjectState& state) {
    // An empty switch leaves the running flag as it was. The switch, the paths and the limits are
    // all applied ahead of the update, so that it already works with them.
    if (inputs.enable) system.manager.running = *inputs.enable;
    applyPathRequests(inputs);
    applyLimitRequests(inputs);
    const vorel::runtime::TrafficSystemStep step = makeStep(inputs, state);
    // The update unhides cars through placeCar while it runs; report then hides those it removed.
    report(system.update(step, random), inputs.update, state);
}

std::vector<vorel::runtime::TrafficNodeMove> LevelTraffic::driveCars(const vorel::runtime::TrafficDriveStep& step,
                                                                     std::uint32_t update,
                                                                     vorel::assets::PlacedObjectState& state) {
    // The drive shares one random generator with loading, scene entry and the spawning update, so
    // an added or dropped draw in any of them shifts the numbers the others get.
    vorel::runtime::TrafficDriveResult result = system.driveCars(step, random);
    for (const vorel::runtime::TrafficDriveEvent& event : result.driveEvents) {
        std::cout << "traffic car " << vorel::assets::printableText(logName(event.slot)) << ": "
                  << driveEventText(event.kind);
        // The number printed is one less than the signal, so signal 4 is logged as junction 3. A
        // car that left its lane has no junction to name.
        if (event.kind != vorel::runtime::kTrafficDriveLeftLane) std::cout << event.signal - 1;
        std::cout << " at update " << update << '\n';
    }
    for (const vorel::runtime::TrafficCarStateEvent& event : result.stateEvents) {
        std::cout << "traffic car " << vorel::assets::printableText(logName(event.slot)) << ": "
                  << stateEventText(event.event.kind) << " at update " << update << '\n';
    }
    report(result.events, update, state);
    // The nodes are a member of a local object, which a return statement does not move by itself;
    // without std::move the list would be copied.
    return std::move(result.nodes);
}

void LevelTraffic::report(const std::vector<vorel::runtime::TrafficEvent>& events, std::uint32_t update,
                          vorel::assets::PlacedObjectState& state) {
    for (const vorel::runtime::TrafficEvent& event : events) {
        std::cout << "traffic car " << vorel::assets::printableText(logName(event.slot)) << ": ";
        // This is where a removed car's vehicle goes out of sight: its name joins the hidden set,
        // and the next accepted placement takes it out.
        if (event.kind == vorel::runtime::kTrafficEventRemoved) {
            state.hidden.insert(carName(event.slot));
            std::cout << "removed";
        } else if (event.kind == vorel::runtime::kTrafficEventSpawned) {
            // The event carries an index into frameSpawnIndex, not the point's own id. The lookup
            // therefore belongs right after the update that produced the events, while that table
            // still matches them.
            const std::uint64_t id = system.frameSpawnIndex.at(event.point);
            const std::array<float, 3>& at = system.manager.slots.at(event.slot).position;
            // The cast makes the fade print as a number even if its type is a character-sized
            // integer. The position before it is read from the manager's slot, not from the event.
            std::cout << "spawned at point " << id << " (" << at[0] << ' ' << at[1] << ' ' << at[2] << "), fade "
                      << static_cast<unsigned>(event.fade);
        } else {
            // Every kind other than removed and spawned is logged as a change of fade.
            std::cout << "fade " << static_cast<unsigned>(event.fade);
        }
        std::cout << " at update " << update << '\n';
    }
}

// The enable switch in the inputs is not applied here. Because trafficInputs leaves it pending,
// the next updateSystem still receives it; the path and limit lists are emptied when read and have
// to be used now.
void LevelTraffic::enterScene(vorel::assets::VaskArchive& archive, const vorel::assets::Level& level,
                              const std::string& levelPath, const SceneRooms& rooms,
                              const vorel::runtime::FloorMesh* floor, const SystemInputs& inputs,
                              vorel::assets::PlacedObjectState& state) {
    applyPathRequests(inputs);
    // The limits a startup script asked for are taken with these inputs: applied here, or lost.
    applyLimitRequests(inputs);
    vorel::runtime::TrafficSceneEnter enter;
    enter.levels = {&level};
    if (std::optional<std::vector<std::uint8_t>> bytes =
            vorel::assets::readPregenSpawnFile(archive, vorel::assets::PregenSpawnKind::Traffic, levelPath)) {
        // The bytes move into the member because the system gets a pointer to them, and the local
        // optional ends with this block. With no spawn file for the level, pregenTraffic keeps its
        // default.
        spawnBytes = std::move(*bytes);
        enter.pregenTraffic = &spawnBytes;
    }
    enter.rooms = {rooms.rooms, rooms.boxes, rooms.room};
    enter.floor = floor;
    const vorel::runtime::TrafficSystemStep step = makeStep(inputs, state);
    // A junction fault raised while the scene is entered comes out as a std::runtime_error whose
    // text starts with the level path and a colon, so the message tells which level's data is at
    // fault.
    const std::vector<vorel::runtime::TrafficEvent> events =
        namingLevelJunctions(levelPath, [&] { return system.enterScene(enter, step, random); });
    std::cout << "traffic: " << system.cars.size() << " cars, limit " << system.manager.maxVehicles << ", "
              << system.spawnRecords.size() << " spawn points, " << system.manager.routes.routes.size() << " routes, "
              << system.floorCellsFound() << " floor cells, spawn data "
              << (system.manager.routes.ready ? "loaded" : "not loaded") << '\n';
    // Reported after the summary, so the log gives the totals before the lines of the cars spawned
    // on entry.
    report(events, inputs.update, state);
}

}  // namespace game_traffic

namespace game_level {

// The order matters: loading fixes the number of slots, the per-slot lists are sized from it and
// matched to vehicles, and the light setup at the end reads those matches.
void LevelSession::loadTraffic() {
    // The height is the record's height off the road less the vertical part of its centre of mass:
    // 0.9 with a centre at 0.3 gives 0.6. An object without a vehicle record gets 0.
    const auto height = [this](const vorel::assets::LevelObject& object) {
        const vorel::runtime::VehicleRecord* record = vehicles->set().find(vorel::assets::lowerAscii(object.name));
        return record == nullptr ? 0.0f : record->trafficHeightOffRoad - record->centreOfMass[1];
    };
    traffic.load(level, height, objectState);
    const std::size_t cars = traffic.system.cars.size();
    // A slot left at nullopt has no vehicle to show it. Placement then declines the car, and the
    // fades, node moves and lights pass over it.
    trafficVehicle.assign(cars, std::nullopt);
    // Starts at 255, full opacity, so applyTrafficFades sends nothing to the scene until a car's
    // fade differs from that.
    trafficFadeShown.assign(cars, 255);
    for (std::size_t slot = 0; slot < cars; ++slot) {
        const std::string name = traffic.carName(slot);
        // Of two vehicles of that name, the later one stands for the car.
        for (std::size_t row = 0; row < boardingVehicles.size(); ++row) {
            if (boardingVehicles[row].name == name) trafficVehicle[slot] = row;
        }
    }
    loadTrafficBodies();
    loadTrafficContact();
    setupTrafficCarLights();
}

// Reading the inputs uses them up: the limit and path lists are exchanged for empty ones, so each
// request reaches exactly one call. Calling this just to look would lose them. The enable switch
// is not cleared and is handed over again each time.
game_traffic::SystemInputs LevelSession::trafficInputs() {
    game_traffic::SystemInputs inputs;
    vorel::runtime::ProgressNativeState& requests = runner.progress;
    if (requests.trafficEnabledSet) inputs.enable = requests.trafficEnabled;
    inputs.limits = std::exchange(requests.trafficMaxVehicles, {});
    inputs.paths = std::exchange(requests.trafficPaths, {});
    // Without a player the position stays at the origin.
    if (player) {
        const std::array<float, 3> at = player->position();
        inputs.player = at;
    }
    inputs.viewer = refreshDrawnEye();
    inputs.roomShown = [this](int room) { return roomShown(room); };
    inputs.update = updates;
    // The name is ignored because the placement's slot already leads to the vehicle through
    // trafficVehicle.
    inputs.place = [this](const std::string&, const vorel::runtime::TrafficCarPlacement& placement) {
        return placeTrafficCar(placement);
    };
    return inputs;
}

void LevelSession::enterTrafficScene() {
    // The mesh lives in this function and is passed by pointer, so it is good only for the length
    // of the call; null stands for a level without one.
    const std::optional<vorel::runtime::FloorMesh> floor = vorel::runtime::floorMeshOf(collision);
    game_traffic::SceneRooms rooms;
    if (roomStreamer) rooms = {&roomStreamer->rooms, &roomStreamer->boxes, roomStreamer->current};
    traffic.enterScene(archive, level, options.levelPath, rooms, floor ? &*floor : nullptr, trafficInputs(),
                       objectState);
}

void LevelSession::updateTrafficSystem() { traffic.updateSystem(trafficInputs(), objectState); }

void LevelSession::updateTrafficJunctions(float dt) {
    applyTrafficLightChanges(traffic.updateJunctions(dt, updates));
}

// Returning false tells makeStep's placeCar that nothing was placed, so the car remains hidden. On
// success the visible vehicle and its traffic body are both set from the same pose.
bool LevelSession::placeTrafficCar(const vorel::runtime::TrafficCarPlacement& placement) {
    const std::optional<std::size_t> row = trafficVehicle.at(placement.slot);
    if (!row) return false;
    const vorel::runtime::AiPose rows = vorel::runtime::pedestrianPlacement(placement.position, placement.direction);
    const std::array<float, 16> matrix = game_traffic::poseMatrix(rows);
    placeVehicleAt(*row, matrix);
    trafficBodies.spawn(placement.slot, placement.floorCell, rows, trafficBodyFloor());
    VehicleDrive& drive = vehicleDrives[*row];
    // A spawn is a jump from wherever the vehicle last was. The floor tracker starts empty and the
    // matrix history starts at the new place, so neither carries the old position over.
    drive.floorTracker = {};
    drive.history = vorel::runtime::VehicleMatrixHistory(matrix);
    vorel::runtime::VehicleRecord& record = vehicles->set().records[boardingRecordIndices[*row]];
    // State and requested state are set alike and the pending mark is cleared, so no earlier state
    // change is left waiting on the reused vehicle.
    record.state = 1;
    record.requestedState = 1;
    record.statePending = false;
    return true;
}

void LevelSession::applyTrafficFades() {
    for (std::size_t slot = 0; slot < trafficVehicle.size(); ++slot) {
        const std::optional<std::size_t> row = trafficVehicle[slot];
        if (!row) continue;
        const int fade = traffic.system.manager.fades.at(slot);
        // Only a fade that differs from the last one sent goes on to the scene, which spares the
        // search through the vehicle parts for cars that are steady.
        if (fade == trafficFadeShown[slot]) continue;
        trafficFadeShown[slot] = fade;
        // Maps 0 to 255 onto 0 to 1: a fade of 51 gives 0.2.
        const float alpha = static_cast<float>(fade) / 255.0f;
        const std::uint64_t drawable = vehicleDrives[*row].drawableIndex;
        scene->setInstanceFade(propInstances[drawable], alpha);
        // Parts are scene instances of their own, tied to the vehicle by its drawable index. They
        // need the same fade, or they would stay solid while the body fades.
        for (const auto& [index, instance] : vehicleParts) {
            if (index == drawable) scene->setInstanceFade(instance, alpha);
        }
    }
}

void LevelSession::driveTrafficCars(float dt) {
    vorel::runtime::TrafficDriveStep step;
    step.dt = dt;
    step.update = vorel::runtime::gameClockAfter(updates);
    // Every vehicle in the world is in the cars' way, and so is the player.
    for (std::size_t row = 0; row < boardingVehicles.size(); ++row) {
        const vorel::runtime::BoardingVehicle& vehicle = boardingVehicles[row];
        if (objectState.isDisabled(vehicle.name)) continue;
        vorel::runtime::TrafficObstacle obstacle;
        obstacle.pose = game_traffic::matrixPose(vehicle.matrix);
        obstacle.halfWidth = vehicle.boxHalfSize[0];
        obstacle.halfHeight = vehicle.boxHalfSize[1];
        obstacle.halfLength = vehicle.boxHalfSize[2];
        // Only vehicles that stand for a traffic car carry a slot and the mark; the others keep
        // the obstacle's defaults.
        if (const std::optional<std::size_t> slot = trafficCarOf(row)) {
            obstacle.slot = static_cast<std::uint32_t>(*slot);
            obstacle.trafficCar = true;
        }
        step.obstacles.push_back(obstacle);
    }
    if (player) {
        // Heading 0 faces +z and a quarter turn faces +x, since the direction is (sin, 0, cos).
        // The zero height keeps the player's box upright.
        const float heading = vorel::runtime::headingRadians(static_cast<std::int16_t>(player->locomotion.heading));
        vorel::runtime::TrafficObstacle obstacle;
        obstacle.pose = vorel::runtime::pedestrianPlacement(player->position(), {std::sin(heading), 0, std::cos(heading)});
        obstacle.halfWidth = game_traffic::kPlayerHalfExtents[0];
        obstacle.halfHeight = game_traffic::kPlayerHalfExtents[1];
        obstacle.halfLength = game_traffic::kPlayerHalfExtents[2];
        step.obstacles.push_back(obstacle);
    }
    step.ground = vorel::runtime::trafficGroundWorld(collision, [](unsigned) {});
    step.setListed = [this](std::uint64_t slot, bool on) {
        if (trafficVehicle.at(slot)) runner.setVorelMarkers(boardingVehicles[*trafficVehicle[slot]].name, on);
    };
    step.body = [this](std::uint64_t slot) { return trafficCarBody(slot); };
    const vorel::runtime::TrafficBodyHooks hooks = trafficBodies.hooks(trafficBodyWorld);
    step.setKinematic = hooks.setKinematic;
    step.wakeBody = hooks.wakeBody;
    step.normalGravity = hooks.normalGravity;
    step.copyInputs = hooks.copyInputs;
    step.isKinematic = hooks.isKinematic;
    step.setVelocity = hooks.setVelocity;
    // The step borrows a plain pointer for the length of the drive; the session's shared pointer
    // keeps the ownership.
    step.lights = trafficLights.get();
    step.pursuitEndFlag = 0;
    step.slideFlags = 19;
    step.clock = trafficClock();
    feedTrafficCharacters(step);
    // The two syncs bracket the drive, true before it and false after, and have to stay on either
    // side of driveCars.
    syncTrafficDriverFields(true);
    const std::vector<vorel::runtime::TrafficNodeMove> nodes = traffic.driveCars(step, updates, objectState);
    syncTrafficDriverFields(false);
    reportTrafficPushes();
    // The moves are applied only after the drive has finished, so the obstacle list it was given
    // holds the vehicles' poses from before any of them.
    for (const vorel::runtime::TrafficNodeMove& move : nodes) {
        if (const std::optional<std::size_t> row = trafficVehicle.at(move.slot)) {
            placeVehicleAt(*row, game_traffic::poseMatrix(move.pose));
        }
    }
    // Comes after the moves because the glows are positioned from the vehicles' matrices; run
    // earlier, they would trail their cars.
    applyTrafficCarLights();
}

}  // namespace game_level
