#pragma once

// The vehicle AI natives' state: the driver records of script cars by vehicle name, the
// pursuit tables of the paths they are pursued along, and the one-shot request to show a
// pursued car's target hearts. The traffic rules drive the records; the session reads them.

#include "assets/level.hpp"
#include "runtime/traffic/ai_driver_record.hpp"
#include "runtime/traffic/traffic_driver_calls.hpp"
#include "runtime/traffic/traffic_steering.hpp"
#include "runtime/vehicles/vehicle_drivetrain.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vorel::runtime {

// One script car: the driver record first, then what the driver record lacks, then the car's
// driving parts, so that one script-car driver points into one record.
struct VehicleAiRecord {
    AiDriverRecord driver;  // node = the matrix, rideHeight = the speed scale, route = the path
    std::uint8_t kinematic = 0;  // stored by the driver's setKinematic hook
    std::uint32_t pursuitPathHash = 0;  // the second copy of the pursuit path
    float pursuitValue = 0;
    float pursuitBase = 0;
    float pursuitCompanion = 0;
    std::int32_t counter = 0;
    std::uint16_t count = 0;
    std::uint8_t pursuitSetUp = 0;
    TrafficNodeBytes nodeBytes;
    std::array<std::int32_t, 6> nodeSlots{-1, -1, -1, -1, -1, -1};
    std::uint8_t last = 1;

    AiDriverVehicle vehicle;
    TrafficSteeringState steering;
    TrafficBrakeLights lights;
    BodyInputs inputs;
};

struct ScriptCarDriver;

// The script-car driver that drives this record's car (runtime/traffic/script_cars.hpp).
ScriptCarDriver scriptCarDriver(VehicleAiRecord& record);

struct VehicleAiNatives {
    std::map<std::string, VehicleAiRecord> records;  // by lower-cased vehicle name
    // The place along a level path nearest to a point: (path hash, point, search count, step).
    std::function<float(std::uint32_t, const float*, int, float)> nearestPathPlace;
    std::string heartsTarget;
    bool heartsPending = false;
    std::function<const assets::LevelPath*(std::uint32_t)> levelPath;
    std::map<std::uint32_t, VoreldPathTable> pathTables;
    // The current matrix of a named vehicle's node in the scene.
    std::function<std::optional<DriverMatrix>(const std::string&)> nodeMatrix;

    // A fresh record, replacing one of the same name.
    VehicleAiRecord& create(const std::string& name, const DriverMatrix& matrix);
    VehicleAiRecord& setAi(const std::string& name, const DriverMatrix& matrix);
    // Makes the car a pursuit target along a level path (restarting a pursuit it is in).
    void setVoreld(const std::string& name, const DriverMatrix& matrix, std::uint32_t pathHash, float value);
    DriverMatrix vehicleMatrix(const std::string& name, const DriverMatrix& fallback) const;
    const VehicleAiRecord* find(const std::string& name) const;
    VehicleAiRecord* mutableRecord(const std::string& name);
    const VoreldPathTable* pathTable(std::uint32_t pathHash) const;
    std::optional<std::string> takeTargetHeartsRequest();
};

}  // namespace vorel::runtime
