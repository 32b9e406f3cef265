#pragma once

// All vehicle bodies of a level stepped together so that they push each other: each awake
// vehicle runs its own physics, its box meets the level boxes, every pair of vehicles meets
// box against box, all contacts are solved together and the sleep flags are updated.

#include "runtime/vehicles/vehicle_collision.hpp"
#include "runtime/vehicles/vehicle_damage.hpp"
#include "runtime/vehicles/vehicle_manifold.hpp"
#include "runtime/vehicles/vehicle_solver.hpp"
#include "runtime/vehicles/vehicle_wheels.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vorel::runtime {

using VehicleImpactHook = std::function<void(float speed, const ContactOther& other, const VehicleVec3& point)>;

struct VehicleWorldBody {
    std::uint64_t id = 0;
    VehicleRigidBody* body = nullptr;
    DrivetrainState* drivetrain = nullptr;
    bool* awake = nullptr;
    const VehicleRecord* record = nullptr;
    BodyInputs inputs;
    bool reducedContactSpin = false;
    VehicleFloor* floor = nullptr;
    std::vector<WheelState>* wheelStates = nullptr;
    VehicleImpactHook onImpact;
    bool wrecked = false;
    bool isPlayer = false;
    bool drivenElsewhere = false;  // the caller moves it (traffic cars)
    std::int32_t groundedWheels = 0;
};

// Manifolds of vehicle pairs by (smaller id, larger id), kept by the caller across calls.
using VehiclePairCache = std::map<std::pair<std::uint64_t, std::uint64_t>, std::optional<ContactManifold>>;

void stepVehicleBodies(std::vector<VehicleWorldBody>& bodies, VehiclePairCache& cache, const WheelRay& worldRay,
                       int steps);
bool stepVehicleWorld(VehicleRigidBody& body, DrivetrainState& drivetrain, bool& awake, const VehicleRecord& record,
                      const BodyInputs& inputs, const WheelRay& worldRay, int steps, VehicleFloor* floor,
                      std::vector<WheelState>* wheelStatesOut);
void applyPairContactRule(ManifoldPoint& point, const VehicleWorldBody& a, const VehicleWorldBody& b);
std::array<VehicleVec3, 4> vehicleShapeBoxes(const VehicleRecord& record, const float* centre, const float* halfSize);
bool vehicleHasDynamicBody(const VehicleRecord& record, bool forced, bool disabled);
float vehicleMassScale(bool playerVehicle);

}  // namespace vorel::runtime
