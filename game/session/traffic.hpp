#pragma once
// The level's road traffic as the session holds it: the traffic rules with their own random
// generator and the scene's spawn file, the inputs the session builds for each call, and the
// log line of every traffic event. Until the level's cars are loaded it holds none, but its
// whistle stop already serves the player's cop whistle.
#include "assets/archive.hpp"
#include "assets/level.hpp"
#include "assets/object_collision.hpp"
#include "runtime/script/progress_natives.hpp"
#include "runtime/traffic/traffic_system.hpp"
#include "runtime/vehicles/floor_walk.hpp"
#include "runtime/vehicles/vehicle.hpp"
#include "runtime/vehicles/vehicle_collision.hpp"
#include "runtime/vehicles/vehicle_drivetrain.hpp"
#include "runtime/vehicles/vehicle_manifold.hpp"
#include "runtime/vehicles/vehicle_wheels.hpp"
#include "runtime/world/game_random.hpp"
#include "runtime/world/room_streaming.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace game_traffic {

inline constexpr std::uint32_t kTrafficSeed = 795581761u;
// How far from the viewer a car may drive before the rules take it away.
inline constexpr float kTrafficDistanceLimit = 50.0f;
// The node sizes that pick a fade tier, then the fade-in and fade-out distances of the three
// tiers. Traffic keeps them whatever the view-distance setting says.
inline constexpr std::array<float, 9> kTrafficFadeDistances{3, 6, 12, 36, 72, 108, 38, 76, 114};

// The player's box as the traffic cars meet it.
inline constexpr std::array<float, 3> kPlayerHalfExtents{0.6f, 0.85f, 0.52f};

// Runs a build of the junctions of the level read from `levelPath`; a fault in their data
// comes out with that entry in front of its text.
template <class Build>
decltype(auto) namingLevelJunctions(const std::string& levelPath, Build&& build) {
    try {
        return build();
    } catch (const vorel::runtime::TrafficJunctionFault& fault) {
        throw std::runtime_error(levelPath + ": " + fault.what());
    }
}

// A placement's four rows (axes, then position) as a column-order matrix, and back.
std::array<float, 16> poseMatrix(const vorel::runtime::AiPose& pose);
vorel::runtime::AiPose matrixPose(const std::array<float, 16>& matrix);

// A traffic car as the vehicle world meets it while a player's vehicle takes part: made at
// load, its shape the first time it joins, its body copied from the traffic body each time.
// The world bodies point into it, so the session keeps these in a list never resized after
// the load.
struct ContactBody {
    vorel::runtime::VehicleRigidBody body;
    vorel::runtime::DrivetrainState drivetrain;
    vorel::runtime::VehicleBoxContacts boxes;
    std::array<vorel::runtime::VehicleVec3, 2> bodyBox{};     // minimum, maximum
    std::array<vorel::runtime::VehicleVec3, 2> contactBox{};  // minimum, maximum
    vorel::runtime::VehicleRecord record;                     // the vehicle's record at mass scale 1
    vorel::runtime::VehicleFloor floor;
    std::vector<vorel::runtime::WheelState> wheels;
    bool awake = true;
    bool shapeMade = false;
};

// A car's bounds for the view test: the model bounds' centre and the length of their half
// extents, zero until found.
struct CullBounds {
    std::array<float, 3> centre{};
    float radius = 0;
};

// What one traffic call is given, built afresh for each call.
struct SystemInputs {
    std::optional<bool> enable;  // the pending "enabletrafficandpedestrians" switch
    std::vector<float> limits;   // "settrafficmaxvehicles" since the last call
    std::vector<vorel::runtime::TrafficPathRequest> paths;  // "enabletrafficpath" since the last call
    std::array<float, 3> player{};
    std::array<float, 3> viewer{};
    std::function<bool(int room)> roomShown;
    std::uint32_t update = 0;
    // Puts the named car at the placement; false declines it.
    std::function<bool(const std::string& name, const vorel::runtime::TrafficCarPlacement&)> place;
};

// The rooms the scene is entered with; all null and 0 without room streaming.
struct SceneRooms {
    const vorel::runtime::StreamRooms* rooms = nullptr;
    const vorel::runtime::RoomBoxes* boxes = nullptr;
    std::int32_t room = 0;
};

struct LevelTraffic {
    vorel::runtime::TrafficSystem system;
    std::vector<std::uint8_t> spawnBytes;  // the scene's spawn file, empty until entered
    vorel::runtime::GameRandom random{kTrafficSeed};

    // Loads the cars, routes and junctions; every car starts hidden (lower-cased name).
    void load(const vorel::assets::Level& level, const std::function<float(const vorel::assets::LevelObject&)>& height,
              vorel::assets::PlacedObjectState& state);
    vorel::runtime::TrafficSystemStep makeStep(const SystemInputs& inputs, vorel::assets::PlacedObjectState& state);
    void applyPathRequests(const SystemInputs& inputs);
    // Applies the limit requests; one line with the resulting limit when there was any.
    void applyLimitRequests(const SystemInputs& inputs);
    // Every light change of the update; a line for each whose phase changed.
    std::vector<vorel::runtime::TrafficJunctionLightEvent> updateJunctions(float dt, std::uint32_t update);
    void updateSystem(const SystemInputs& inputs, vorel::assets::PlacedObjectState& state);
    // The cars' placements by their drivers, after the drive's lines and events.
    std::vector<vorel::runtime::TrafficNodeMove> driveCars(const vorel::runtime::TrafficDriveStep& step,
                                                           std::uint32_t update,
                                                           vorel::assets::PlacedObjectState& state);
    void report(const std::vector<vorel::runtime::TrafficEvent>& events, std::uint32_t update,
                vorel::assets::PlacedObjectState& state);
    void enterScene(vorel::assets::VaskArchive& archive, const vorel::assets::Level& level,
                    const std::string& levelPath, const SceneRooms& rooms, const vorel::runtime::FloorMesh* floor,
                    const SystemInputs& inputs, vorel::assets::PlacedObjectState& state);
    // The first slot whose lower-cased car name is `name`.
    std::optional<std::size_t> carOf(const std::string& name) const;
    // The lower-cased name of a slot's car, which the placed-object state knows it by.
    std::string carName(std::size_t slot) const;
    // The name as the level stores it, which the log lines carry.
    const std::string& logName(std::size_t slot) const { return system.cars.at(slot).name; }
};

}  // namespace game_traffic
