#pragma once

// One driver per traffic car slot. Each update every car that has a body is driven: its
// hooks are built for the update, the driver machine runs its three steps, and the outcome is
// written back into the manager's slot and into a result the level session applies.

#include "assets/pregen_traffic.hpp"
#include "runtime/traffic/ai_driver_record.hpp"
#include "runtime/traffic/traffic_car_lights.hpp"
#include "runtime/traffic/traffic_contact.hpp"
#include "runtime/traffic/traffic_driver_calls.hpp"
#include "runtime/traffic/traffic_driver_states.hpp"
#include "runtime/traffic/traffic_ground.hpp"
#include "runtime/traffic/traffic_junction_world.hpp"
#include "runtime/traffic/traffic_manager.hpp"
#include "runtime/traffic/traffic_steering.hpp"
#include "runtime/world/game_random.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::runtime {

// One car's body as the session sees it this update.
struct TrafficCarBody {
    AiPose pose{};
    float halfWidth = 0;
    float halfHeight = 0;
    float halfLength = 0;
    float reach = 0;
    float speedCap = 0;
    float forwardSpeed = 0;
    float angularSpeed = 0;
    std::int32_t bodyMode = 0;
    std::uint32_t wheels = 0;
    std::uint32_t wheelsOnGround = 0;
};

// What the level session hands the drivers each update. Every per-car function takes the car
// slot first; any may be empty.
//
// The session names some members by their use: its pursuit markers are `setListed`, its car
// body `body`, its contact gather `gather`, its character test `ignorePair`, and its two-byte
// field of 0 and 19 is `pursuitEndFlag` then `slideFlags` (19 has bit 0 set: pushes only test
// for a hit; the other order would make every car touching a character push it for real).
struct TrafficDriveStep {
    float dt = 0;
    std::vector<TrafficObstacle> obstacles;
    TrafficGroundWorld ground;
    std::uint32_t update = 0;
    float clock = 0;
    std::function<std::optional<TrafficCarBody>(std::uint64_t)> body;
    std::function<void(std::uint64_t, bool)> setListed;
    std::function<std::vector<TrafficContactEntry>(std::uint64_t, const AiVector& centre, const AiVector& halfExtents,
                                                   const TrafficContactDescriptor&, std::uint32_t limit)>
        gather;
    std::function<bool(std::uint32_t otherId)> ignorePair;
    TrafficPushFunction push;
    std::function<TrafficPushFunction(std::uint64_t)> pushOf;  // a car's own push, preferred to `push`
    std::uint8_t pursuitEndFlag = 0;                           // carried into the pursuit-end event
    std::uint8_t slideFlags = 1;                               // bit 0: pushes only test for a hit
    std::function<void(std::uint64_t, bool)> setKinematic;
    std::function<void(std::uint64_t)> wakeBody;
    std::function<void(std::uint64_t)> normalGravity;
    std::function<void(std::uint64_t)> copyInputs;
    std::function<bool(std::uint64_t)> isKinematic;
    std::function<void(std::uint64_t, const AiVector&)> setVelocity;
    TrafficCarLights* lights = nullptr;
};

inline constexpr std::uint32_t kTrafficDriveBrakeOn = 0;
inline constexpr std::uint32_t kTrafficDriveBrakeOff = 1;
inline constexpr std::uint32_t kTrafficDriveEnteredLane = 2;
inline constexpr std::uint32_t kTrafficDriveLeftLane = 3;

struct TrafficDriveEvent {
    std::uint32_t kind = 0;
    std::uint64_t slot = 0;
    std::uint32_t signal = 0;
};

struct TrafficNodeMove {
    std::uint64_t slot = 0;
    AiPose pose{};
};

struct TrafficCarStateEvent {
    std::uint64_t slot = 0;
    TrafficStateEvent event;
};

struct TrafficDriveResult {
    std::vector<TrafficEvent> events;
    std::vector<TrafficDriveEvent> driveEvents;
    std::vector<TrafficNodeMove> nodes;
    std::vector<TrafficCarStateEvent> stateEvents;
};

struct TrafficDriverEntry {
    AiDriverRecord record;
    AiDriverVehicle vehicle;
    TrafficSteeringState steering;
    TrafficBrakeLights lights;
};

struct TrafficDrivers {
    std::vector<TrafficDriverEntry> entries;
    TrafficHeldCar held;
    TrafficWhistleStop whistle;

    void load(const std::vector<float>& rideHeights);
    void start(std::uint64_t slot, std::uint32_t route, std::uint32_t signal, float distance, const AiPose& pose);
    void leaveQueue(std::uint64_t slot, TrafficJunctionWorld& world);
    void removed(std::uint64_t slot, TrafficJunctionWorld& world);
    void removed(const std::vector<TrafficEvent>& events, TrafficJunctionWorld& world);
    TrafficDriveResult drive(TrafficManager& manager, TrafficJunctionWorld& world, const AiRouteFunctions& routes,
                             const TrafficDriveStep& step, GameRandom& random);
};

void requestTrafficDriverState(TrafficDrivers& drivers, std::uint64_t slot, std::uint8_t state);

// The junctions' route functions with `follow` searching the pregenerated route points of the
// spawn cell under the probe. All three must outlive the functions.
AiRouteFunctions trafficDriverRouteFunctions(const TrafficJunctions& junctions, const assets::PregenSpawns& spawns,
                                             const TrafficRouteTable& routeTable);

float vehicleTopGearSpeed(float rpm, int gear, float finalDrive, float wheelRadius);

}  // namespace vorel::runtime
