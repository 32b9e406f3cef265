#pragma once

// The driver of a car that drives by itself (a traffic car, or a script car handed to an AI
// driver): one record, one small state machine run in three steps per update, and a table of
// named hooks through which it reads and changes everything outside the record.
//
// A state change is only ever requested (`requestedState`) and carried out by the next
// runAiDriverStateChange.

#include "runtime/traffic/traffic_route_functions.hpp"
#include "runtime/world/game_random.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vorel::runtime {

struct ObjectiveState;

// Driver states.
inline constexpr std::uint8_t kDriverNone = 0;
inline constexpr std::uint8_t kDriverStart = 1;
inline constexpr std::uint8_t kDriverDriveRoute = 2;
inline constexpr std::uint8_t kDriverJunctionLane = 3;
inline constexpr std::uint8_t kDriverKnocked = 4;
inline constexpr std::uint8_t kDriverPursued = 5;
inline constexpr std::uint8_t kDriverStopping = 6;
inline constexpr std::uint8_t kDriverDestroy = 7;
inline constexpr std::uint8_t kDriverRejoin = 8;

// Bits of the driver's flag byte.
inline constexpr std::uint8_t kDriverActive = 1;
inline constexpr std::uint8_t kDriverThrowObjects = 2;  // rear effects while pursued
inline constexpr std::uint8_t kDriverFullPursuitSpeed = 4;
inline constexpr std::uint8_t kDriverQueued = 8;  // in a junction's queue
inline constexpr std::uint8_t kDriverListed = 0x10;

// Bits 4 and 5 of a car node's first flag byte (not the driver's): its node tests.
inline constexpr std::uint8_t kDriverNodeTests = 0x30;

// Right, up and forward axis rows, then the position row.
using DriverMatrix = AiPose;

struct AiDriverRecord {
    std::uint32_t signal = 0;  // junction index + 1 at the end of `route`, 0 for none
    std::uint32_t route = 0;
    std::uint32_t nextRoute = 0;
    AiVector target{};
    AiPose node{};
    AiVector savedPosition{};
    float distance = 0;
    float speed = 0;
    float cruiseSpeed = 0;
    float desiredSpeed = 0;
    float rideHeight = 0;
    std::uint8_t state = 0;
    std::uint8_t requestedState = 0;
    std::uint32_t stateTicks = 0;
    float knockTime = 0;
    std::uint8_t holdTicks = 0;
    std::uint8_t hiddenTicks = 0;
    std::uint8_t snapTicks = 0;
    std::uint8_t flags = 0;
};

struct AiDriverVehicle {
    float steer = 0;
    float throttle = 0;
    float brake = 0;
    float handbrake = 0;
    std::uint8_t health = 0;
    std::uint8_t hearts = 0;
    std::uint8_t maxHearts = 0;
    std::uint8_t stopped = 0;
    std::uint8_t startByte = 0;
};

// Another car the driver must not run into. `slot` and `trafficCar` tell the traffic drivers
// which car it is.
struct TrafficObstacle {
    AiPose pose{};
    float halfWidth = 0;
    float halfHeight = 0;
    float halfLength = 0;
    std::uint32_t slot = 0;
    bool trafficCar = false;
};

// The 21 hook slots, in slot order; an unset slot that is used throws naming it.
struct AiDriverHooks {
    std::function<void(const AiPose&, float dt)> steerToward;
    std::function<void()> copyInputs;
    std::function<void(const AiPose&)> setNodeMatrix;
    std::function<bool(std::uint32_t signal)> signalLetsPass;
    std::function<void(std::uint32_t signal)> leaveSignalQueue;
    std::function<void(bool)> setKinematic;
    std::function<void(bool)> setListed;
    std::function<void()> snapTarget;
    std::function<bool(AiDriverRecord&, std::uint32_t& junction)> chooseNextRoute;
    std::function<void()> leaveTraffic;
    std::function<void()> enterStopping;
    std::function<void()> destroy;
    std::function<void()> wakeBody;
    std::function<void(const AiVector& point)> rearEffect;
    std::function<bool()> stopAll;
    std::function<void(bool braking, float dt)> lights;
    std::function<bool()> stopAtRouteEnd;
    std::function<void(AiDriverRecord&)> moveAlongRoute;
    std::function<void()> normalGravity;
    std::function<void()> steerStep;
    std::function<bool()> nodeHidden;
};

inline constexpr std::array<const char*, 21> kAiDriverHookNames{
    "steerToward", "copyInputs",      "setNodeMatrix", "signalLetsPass", "leaveSignalQueue", "setKinematic",
    "setListed",   "snapTarget",      "chooseNextRoute", "leaveTraffic", "enterStopping",    "destroy",
    "wakeBody",    "rearEffect",      "stopAll",       "lights",         "stopAtRouteEnd",   "moveAlongRoute",
    "normalGravity", "steerStep",     "nodeHidden"};

struct AiDriverInputFrame {
    AiPose pose{};
    float halfWidth = 0;
    float halfHeight = 0;
    float halfLength = 0;
    float groundOffset = 0;
    float dt = 0;
    bool matchSpeed = false;
    float matchedSpeed = 0;
    bool resultFlag = false;
    std::uint8_t resultBits = 0;
    std::uint8_t resultValue = 0;
    std::span<const TrafficObstacle> obstacles;
    const AiRouteFunctions* routes = nullptr;
};

struct AiDriverStateFrame {
    AiPose pose{};
    AiPose transposed{};  // the pose with its rotation transposed
    float groundOffset = 0;
    float forwardSpeed = 0;
    std::int32_t bodyMode = 0;
    const AiRouteFunctions* routes = nullptr;
};

// The pose with its rotation rows transposed and its position kept: a state frame's
// `transposed`.
AiPose transposedDriverPose(const AiPose& pose);

struct AiDriverPostFrame {
    AiPose pose{};
    float dt = 0;
    float forwardSpeed = 0;
    float angularSpeed = 0;
    float clock = 0;
    std::uint32_t wheels = 0;
    std::uint32_t wheelsOnGround = 0;
    const AiRouteFunctions* routes = nullptr;
};

// A zeroed record holding the pose and ride height, active, with the body made kinematic.
AiDriverRecord createAiDriverRecord(float rideHeight, const AiPose& pose, const AiDriverHooks& hooks);

std::uint8_t runAiDriverInput(AiDriverRecord& record, const AiDriverVehicle& vehicle, const AiDriverInputFrame& frame,
                              const AiDriverHooks& hooks);
void runAiDriverStateChange(AiDriverRecord& record, AiDriverVehicle& vehicle, const AiDriverStateFrame& frame,
                            const AiDriverHooks& hooks, GameRandom& random);
void runAiDriverPostStep(AiDriverRecord& record, AiDriverVehicle& vehicle, const AiDriverPostFrame& frame,
                         const AiDriverHooks& hooks, GameRandom& random);

// ---- Script cars.
// The pursuit table of one level path: its running lengths (0, then the total after each
// segment, each measured in 10 straight pieces) and the whole length (0 for none).
struct VoreldPathTable {
    std::vector<float> lengths;
    float total = 0;
};

VoreldPathTable voreldPathTable(const assets::LevelPath& path);

// Sets "throw objects" when the value's bits are not all zero, clears it otherwise; nothing
// for null.
void setVehicleThrowObjects(AiDriverRecord* record, float value);
// The pursuit markers of a vehicle: its pursuit arrow and its member of the pursuit group.
void setTrafficVorelMarkers(ObjectiveState& objectives, const std::string& group, const std::string& vehicle, bool on,
                            bool visible);

}  // namespace vorel::runtime
