#pragma once

// The bodies of the traffic car slots: kinematic while they follow their drivers, dynamic
// after a knock, with kind and world changes queued as one-byte commands that run before the
// next world step. Also a traffic car's contact rule and the copies between a driver's
// vehicle fields and the vehicle record.

#include "runtime/traffic/ai_driver_record.hpp"
#include "runtime/vehicles/floor_walk.hpp"
#include "runtime/vehicles/vehicle.hpp"
#include "runtime/vehicles/vehicle_body.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorel::runtime {

// Bits of a body's car flags.
inline constexpr std::uint32_t kTrafficBodyEnterGravity = 1u << 0;  // a dynamic body entering the world falls
inline constexpr std::uint32_t kTrafficBodyKeptKinematic = 1u << 5;
inline constexpr std::uint32_t kTrafficBodyCollideAll = 1u << 6;
inline constexpr std::uint32_t kTrafficBodySpawnCleared = (1u << 15) | (1u << 19);

// Bits of a body's world flags.
inline constexpr std::uint8_t kTrafficBodyInWorld = 1;
inline constexpr std::uint8_t kTrafficBodyRegistered = 2;

// Bits of a body's motion flags: bits 0-1 the kind (0 dynamic, 2 kinematic), bit 7 out of the
// world (the body is not stepped).
inline constexpr std::uint32_t kTrafficBodyKindBits = 3;
inline constexpr std::uint32_t kTrafficBodyKinematicKind = 2;
inline constexpr std::uint32_t kTrafficBodyOutOfWorld = 1u << 7;
inline constexpr std::uint32_t kTrafficBodyLoadedMotion = 0x180;

// Activation values.
inline constexpr std::int32_t kTrafficBodyActive = 1;
inline constexpr std::int32_t kTrafficBodySleeping = 2;
inline constexpr std::int32_t kTrafficBodyNeverSleeps = 4;
inline constexpr std::int32_t kTrafficBodyNotSimulated = 5;

// Collision groups and masks.
inline constexpr std::uint16_t kTrafficBodyDynamicGroup = 1;
inline constexpr std::uint16_t kTrafficBodyKinematicGroup = 2;
inline constexpr std::uint16_t kTrafficBodyDynamicMask = 63;   // the six named groups
inline constexpr std::uint16_t kTrafficBodyAllMask = 0xFFFF;
inline constexpr std::uint16_t kTrafficBodyKinematicMask = 61;  // every named group but the kinematic one

// Commands, run in order before the next world step.
inline constexpr std::uint8_t kTrafficBodyEnterWorld = 0;
inline constexpr std::uint8_t kTrafficBodyLeaveWorld = 1;
inline constexpr std::uint8_t kTrafficBodyMakeDynamic = 3;
inline constexpr std::uint8_t kTrafficBodyMakeKinematic = 4;

// A wheel as the car's vehicle record gives it: seven floats in this order.
struct TrafficBodyWheel {
    float radius = 0;
    float side = 0;  // the wheel's x
    float heightA = 0;
    float heightB = 0;
    float spinAngle = 0;
    float spinSpeed = 0;  // radians per second
    float restHeight = 0;  // heightA - heightB + radius, refreshed on each switch to kinematic
};

struct TrafficBodyState {
    std::uint32_t carFlags = 0;
    std::uint8_t worldFlags = kTrafficBodyRegistered;
    std::uint32_t motionFlags = kTrafficBodyLoadedMotion;  // bit 8 is set at load and kept
    std::int32_t activation = kTrafficBodyActive;
    float deactivationTime = 0;
    float gravity = 0;
    std::uint8_t kinematicByte = 0;
    std::uint16_t collisionGroup = kTrafficBodyDynamicGroup;
    std::uint16_t collisionMask = kTrafficBodyDynamicMask;
    AiVector centreOffset{};               // body centre in the node's frame
    std::array<AiVector, 3> axes{};        // side, up, forward
    AiVector position{};                   // body centre in the world
    std::array<AiVector, 3> previousAxes{};
    AiVector previousPosition{};
    AiVector velocity{};
    float forwardSpeed = 0;
    // Wheels on the ground. No traffic rule counts them for a traffic body (a car driven as a
    // rigid body reports its own), so readers see 0.
    std::int32_t groundedWheels = 0;
    FloorTracker tracker;
    std::int32_t stepRequest = 0;  // 4: a dynamic body asked in its step to turn kinematic
    std::vector<TrafficBodyWheel> wheels;
    std::vector<std::uint8_t> commands;
};

inline bool isTrafficBodyKinematic(const TrafficBodyState& body) {
    return (body.motionFlags & kTrafficBodyKinematicKind) != 0;
}

// What the drivers may do to a car's body; every hook takes the car slot first and throws
// std::out_of_range for a slot beyond the bodies.
struct TrafficBodyHooks {
    std::function<void(std::uint64_t, bool)> setKinematic;
    std::function<void(std::uint64_t)> wakeBody;
    std::function<void(std::uint64_t)> normalGravity;
    std::function<void(std::uint64_t)> copyInputs;
    std::function<void(std::uint64_t, float dt)> step;
    std::function<void(std::uint64_t, bool)> setInWorld;
    std::function<int(std::uint64_t)> floorCell;
    std::function<bool(std::uint64_t)> isKinematic;
    std::function<void(std::uint64_t, const AiVector&)> setVelocity;
};

struct TrafficCarBodies {
    struct Car {
        AiVector centreOffset{};
        std::vector<TrafficBodyWheel> wheels;
        std::uint32_t flags = 0;
    };

    // The level session's answers. `nodePose` is the car-matrix hook: the slot's node as side,
    // up, forward and position rows. `inputCopy` hands a dynamic car's drive inputs to its body.
    struct World {
        std::function<AiPose(std::uint64_t)> nodePose;
        const FloorMesh* floor = nullptr;
        std::function<void(std::uint64_t)> inputCopy;
    };

    std::vector<TrafficBodyState> bodies;
    float gravity = 0;

    // One body per car, each at its node, kinematic, registered and out of the world.
    std::size_t load(const std::vector<Car>& cars, const std::vector<AiPose>& nodes, float gravity);
    void spawn(std::uint64_t slot, int cell, const AiPose& node, const FloorMesh* floor);
    // Runs every body's commands, then puts the kinematic bodies in the world back on their
    // nodes; `skip` (may be empty) leaves a slot where it is.
    void beforeWorldStep(const World& world, const std::function<bool(std::uint64_t)>& skip);
    // The hooks keep a copy of `world` and point at these bodies, which must outlive them.
    TrafficBodyHooks hooks(const World& world);
};

void runTrafficBodyCommands(TrafficBodyState& body, float gravity);
void makeTrafficBodyDynamicNow(TrafficBodyState& body, float gravity);
void switchTrafficBodyKinematic(TrafficBodyState& body, bool kinematic, const AiPose& node, float gravity);
void wakeTrafficBody(TrafficBodyState& body);
void setTrafficBodyVelocity(TrafficBodyState& body, const AiVector& velocity);
void setTrafficBodyInWorld(TrafficBodyState& body, bool in);
void placeTrafficBodyAtNode(TrafficBodyState& body, const AiPose& node);
bool trafficBodyFollowsNode(const TrafficBodyState& body, bool a, bool b);
// 0 kinematic, 1 dynamic and asked to turn kinematic, 2 dynamic.
int stepTrafficBody(TrafficBodyState& body, float dt, const FloorMesh* floor);
// The body as an immovable rigid body for the vehicle world's contacts.
VehicleRigidBody trafficKinematicRigidBody(const TrafficBodyState& body);
// The rotation whose columns are the side, up and forward axes, as a quaternion x, y, z, w.
VehicleQuat orientationFromAxes(const std::array<AiVector, 3>& axes);

// The vehicle-side fields of a driver and a vehicle record; a null record copies nothing.
void driverFieldsFromRecord(AiDriverVehicle& driverVehicle, const VehicleRecord* record);
void recordFieldsFromDriver(VehicleRecord* record, const AiDriverVehicle& driverVehicle);

struct TrafficCarContactMessage {
    std::uint8_t touching = 0;  // the other party is a vehicle
    float time = 0;             // the traffic clock, update count / 30
    std::uint8_t flagged = 0;
};

// The level session fills them by use: onFlaggedHit makes the body dynamic at once, onHit
// queues the make-dynamic command, and leaveQueue is replaced by the traffic system with its
// own junction queue exit.
struct TrafficCarContactHooks {
    std::function<void()> onFlaggedHit;
    std::function<void()> onHit;
    std::function<void(unsigned signal)> leaveQueue;
};

void trafficCarContact(AiDriverRecord& driver, bool kinematic, const TrafficCarContactMessage& message,
                       const TrafficCarContactHooks& hooks);

}  // namespace vorel::runtime
