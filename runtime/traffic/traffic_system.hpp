#pragma once

// The whole traffic of one level: the car slots and their manager, the routes and junctions
// built from the scene's levels, the scene's pregenerated spawn points and the car drivers.
// It knows neither the scene nor the renderer: the level session loads it, enters it into the
// scene and, every update, fills a step record and applies the events it gets back.

#include "assets/level.hpp"
#include "assets/pregen_traffic.hpp"
#include "runtime/traffic/pedestrian_manager.hpp"
#include "runtime/traffic/pedestrian_system.hpp"
#include "runtime/traffic/pregen_derive.hpp"
#include "runtime/traffic/traffic_car_bodies.hpp"
#include "runtime/traffic/traffic_drivers.hpp"
#include "runtime/traffic/traffic_junction_world.hpp"
#include "runtime/traffic/traffic_lights.hpp"
#include "runtime/traffic/traffic_manager.hpp"
#include "runtime/traffic/traffic_route_table.hpp"
#include "runtime/vehicles/floor_walk.hpp"
#include "runtime/world/game_random.hpp"
#include "runtime/world/visibility.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

struct TrafficCarSlot {
    std::string name;  // the car object's name as the level stores it
    float rideHeight = 0;
};

// One pregenerated spawn point with what the scene tells about it.
struct TrafficSpawnRecord {
    std::array<float, 3> position{};
    std::array<float, 3> direction{};
    std::optional<std::uint32_t> route;  // index into the route table; none when its path is no route
    float distance = 0;                  // along the path, in route points
    std::int32_t room = 0;               // 0: no room, so never spawned at
    std::int32_t floorCell = -1;
};

struct TrafficSceneEnter {
    std::vector<const assets::Level*> levels;                // their junctions and paths are used
    const std::vector<std::uint8_t>* pregenTraffic = nullptr;  // the scene's spawn file; null: none
    PregenRoomContext rooms;
    const FloorMesh* floor = nullptr;
};

// What `placeCar` receives when the manager brings a car onto a route.
struct TrafficCarPlacement {
    std::uint64_t slot = 0;
    std::array<float, 3> position{};  // the spawn point raised by the car's ride height
    std::array<float, 3> direction{};
    float distance = 0;
    std::int32_t room = 0;
    std::int32_t floorCell = -1;
    std::uint64_t spawnIndex = 0;  // into `spawnRecords`
    std::uint32_t routeIndex = 0;  // the point's route, 0 when it has none
};

// Filled by the level session for `update` and `enterScene`. The session's own names for the
// fields: `focus` is the player position, `carPresent` the car-enabled hook, `roomOf` the room
// hook, `placeCar` the place hook; `removeRadius` is the per-car distance limit (50).
struct TrafficSystemStep {
    std::array<float, 3> viewer{};  // the camera; spawn points come from the cell under it
    std::array<float, 3> focus{};   // spawn distances are measured from here in normal updates
    std::function<bool(std::uint64_t slot)> carPresent;
    PedestrianRoomOf roomOf;
    DistanceFadeTable fadeTable;
    std::array<std::uint16_t, 119> roomLayers{};
    float removeRadius = 0;
    // Shows the car at the placement; false refuses the spawn.
    std::function<bool(const TrafficCarPlacement&)> placeCar;
};

// The node every traffic car object has: layer 2, fade tiers in use, always tier 1.
PedestrianNode trafficCarNode();
// "Traffic%02u".
std::string trafficCarName(std::uint32_t n);
// "Traffic_FadeBound%02u".
std::string trafficFadeBoundName(std::uint32_t n);

struct TrafficSystem {
    TrafficManager manager;  // holds the route table
    std::vector<TrafficCarSlot> cars;
    std::vector<TrafficFadeBound> fadeBounds;
    std::vector<std::int32_t> slotRooms;  // per slot, 0 for none
    TrafficDrivers drivers;
    assets::PregenSpawns spawns;
    std::vector<TrafficSpawnRecord> spawnRecords;
    std::vector<std::uint64_t> frameSpawnIndex;  // per spawn point of the last frame, its spawn record
    TrafficRoutes routes;
    TrafficJunctions junctions;

    // The cars "Traffic01" to "Traffic32" (a missing number is skipped), the car limit, the fade
    // bounds and one driver per car. Nothing changes when a fade bound is faulty.
    const std::vector<TrafficCarSlot>& loadLevel(const assets::Level& level,
                                                 const std::function<float(const assets::LevelObject&)>& rideHeightOf,
                                                 GameRandom& random);
    // Rebuilds routes and junctions from the scene's levels, reads its spawn points (only when
    // some junction gives routes) and runs 64 manager updates so that the street is already
    // populated; returns all their events in order. The levels must outlive the scene.
    std::vector<TrafficEvent> enterScene(const TrafficSceneEnter& enter, const TrafficSystemStep& step,
                                         GameRandom& random);
    void leaveScene();
    // Spawning and removal.
    std::vector<TrafficEvent> update(const TrafficSystemStep& step, GameRandom& random);
    std::vector<TrafficJunctionLightEvent> updateJunctions(float dt);
    // All car motion; the step is handed to the drivers as it is.
    TrafficDriveResult driveCars(const TrafficDriveStep& step, GameRandom& random);
    // A contact of car `slot`; the car leaves its own junction queue whatever signal the hooks
    // are asked about.
    void carContact(std::uint64_t slot, bool flag, const TrafficCarContactMessage& message,
                    TrafficCarContactHooks hooks);
    std::uint64_t floorCellsFound() const;

    // The manager's slot fields that come from the session.
    void syncCars(const TrafficSystemStep& step);
    // The frame of one update: the spawn points of the cell under the viewer and a placement
    // that starts the driver and asks the session. The frame refers to this system and to
    // `step`, which must outlive it.
    TrafficFrame makeFrame(const TrafficSystemStep& step);

private:
    bool placeCar(std::uint64_t slot, std::uint64_t record, const TrafficSystemStep& step);
};

}  // namespace vorel::runtime
