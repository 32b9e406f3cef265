#pragma once

// One boardable vehicle of a level: what its class level and placed object say about it
// (wheels, suspension, engine, steering, mass, camera, brake lights, debris, flags) and the
// few run-time fields that the natives, the damage rules and the level session change.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/placements.hpp"
#include "assets/table.hpp"
#include "runtime/vehicles/vehicle_specs.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

// Bits of VehicleRecord::flags.
inline constexpr std::uint8_t kVehicleCameraOverride = 0x01;
inline constexpr std::uint8_t kVehicleLocked = 0x02;
inline constexpr std::uint8_t kVehicleInvulnerable = 0x04;
inline constexpr std::uint8_t kVehicleRemoteControlled = 0x10;
inline constexpr std::uint8_t kVehicleBigHitOnContact = 0x20;
inline constexpr std::uint8_t kVehicleJumpOutBlocked = 0x40;
inline constexpr std::uint8_t kVehicleDestroyedByMessage = 0x80;
// Bit of VehicleRecord::extraFlags: the vehicle plays its music.
inline constexpr std::uint8_t kVehiclePlaysMusic = 0x04;

struct VehicleWheel {
    std::string name;  // of the placement it was found on, as written
    assets::Placement placement;
    WheelSuspension suspension;
    WheelGripSpec grip;
};

struct VehicleRecord {
    std::string name;
    std::string className;
    std::string roomName;
    std::uint16_t state = 0;
    std::uint16_t requestedState = 0;
    bool statePending = false;
    std::uint16_t vehicleType = 0;  // row of the vehicle table; also picks camera behaviour
    std::uint16_t musicTrack = 0;
    std::uint8_t flags = 0;
    std::uint8_t extraFlags = 0;
    bool forcedStop = false;
    float stuckTimer = 0;
    std::uint8_t maxHearts = 0;
    std::uint8_t hearts = 0;
    std::uint8_t heartHealth = 100;
    float hitCooldown = 0;
    float impactTimer = 0;
    std::uint8_t flashStep = 15;  // 15: no flash runs
    bool flashStarted = false;
    std::uint32_t debrisColour = 0xFFFFFFFF;
    std::uint32_t debrisColour2 = 0xFFFF00FF;
    std::int32_t debrisAmount = 6;
    float debrisRatio = 0;
    bool wrecked = false;
    bool bumpCollision = false;
    std::optional<VehicleVec3> driverPosition;
    VehicleVec3 centreOfMass{};
    float trafficHeightOffRoad = 1.0f;
    std::array<std::string, 2> brakeLightModels;
    std::array<std::string, 4> brakeLightLocators;
    std::int32_t brakeLightParticle = 242;
    float cameraPosY = 0;
    float cameraPosZ = 0;
    float cameraLookY = 0;
    float cameraLookZ = 0;
    float panScale = 1.0f;
    float topSpeed = 0;
    float dampingLinear = 0;
    float dampingAngular = 0;
    float wheelSuspensionScale = 0;
    float mass = 1400;
    std::optional<VehicleVec3> inertiaScale;
    std::optional<VehicleVec3> collSpheres;
    float collRadius = 0.49f;
    bool extraColSpheres = false;
    EngineSpec engine = makeEngineSpec(0, 0, 0, 0, 0, 0, 0, 0, 2 * 1400.0f, 0.2f, SteeringSpec{});
    float speedLimit = 0;
    bool speedLimited = false;
    std::uint8_t numWheels = 0;
    std::vector<VehicleWheel> wheels;
};

// One row of the vehicle data table; each number is its column's raw cell cut to the width.
struct VehicleTableRow {
    std::string name;
    std::int32_t column2 = 0;
    std::int32_t hearts = 0;
    std::int32_t column4 = 0;
    std::uint8_t column5 = 0;
    std::uint8_t column6 = 0;
    std::uint16_t column7 = 0;
    std::uint8_t column8 = 0;
};

struct ParamReader {
    const assets::LevelObject& object;
    const assets::Level& classLevel;
};

// The vehicle rows: the table's second sheet; empty when it has none or no rows.
std::vector<VehicleTableRow> parseVehicleTable(const assets::Table& table);

// Fills the record's parameter fields from one object.
void readParameters(const ParamReader& reader, const std::vector<VehicleTableRow>& table, VehicleRecord& record);

// The wheel count (class level only), the wheels found on the class level's "WheelNN"
// placements, their parameters, then steering and engine. Runs after readParameters.
void readWheelsAndEngine(const ParamReader& reader, const assets::ClassLookup& classLookup, VehicleRecord& record);

// A copy whose springs, dampers and tyre force are scaled for a body of that mass scale.
VehicleRecord vehicleRecordAtMassScale(const VehicleRecord& record, float scale);

}  // namespace vorel::runtime
