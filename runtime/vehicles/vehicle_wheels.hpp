#pragma once

// One ray per wheel: each fixed step casts the wheel rays, turns each wheel's compression into
// a suspension force, lets the tyres push the body along the ground, runs the drivetrain and
// integrates the body.

#include "runtime/vehicles/vehicle.hpp"
#include "runtime/vehicles/vehicle_body.hpp"
#include "runtime/vehicles/vehicle_drivetrain.hpp"
#include "runtime/world/collision_world.hpp"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace vorel::runtime {

struct WheelHit {
    VehicleVec3 point{};
    VehicleVec3 normal{};
};

using WheelRay = std::function<std::optional<WheelHit>(const VehicleVec3& from, const VehicleVec3& to)>;

struct WheelState {
    VehicleVec3 attach{};   // world position of the side-offset attach point
    VehicleVec3 contact{};  // attach + down * travel when in the air
    VehicleVec3 normal{};   // the body's up axis when in the air
    float length = 0;       // the ray length when in the air
    float force = 0;        // along the normal
    bool onGround = false;
};

struct VehicleFloor;
struct FloorMesh;

// Suspension curves at compression 0, 0.1, ..., 1.
inline constexpr std::array<float, 11> kStiffnessTable{0,          0.0031622779f, 0.017888544f, 0.049295034f,
                                                       0.10119289f, 0.17677669f,  0.27885482f,  0.4099634f,
                                                       0.57243341f, 0.76843357f,  1};
inline constexpr std::array<float, 11> kDampingTable{2,          1.9936755f, 1.9642229f, 1.90141f,
                                                     1.7976142f, 1.6464466f, 1.4422903f, 1.1800733f,
                                                     0.85513318f, 0.46313286f, 0.25f};

// The nearest front-facing triangle crossed by the segment among the entries that collide
// and that the filter does not skip (true skips).
std::optional<WheelHit> castWheelRay(const CollisionWorld& world, const VehicleVec3& from, const VehicleVec3& to,
                                     const std::function<bool(const CollisionWorld::Entry&)>& filter);

// The wheel ray on a floor mesh: from the body position's cell to `from`, then along the
// floor to `to`; nothing when the walk leaves the mesh.
std::optional<WheelHit> castFloorWheelRay(const FloorMesh& mesh, int cell, const VehicleVec3& origin,
                                          const VehicleVec3& from, const VehicleVec3& to);

float suspensionStiffnessCurve(float x);
float suspensionDampingCurve(float x);
float wheelRayLength(const WheelSuspension& suspension);
// Never negative; relativeSpeed is positive away from the ground.
float suspensionForce(const WheelSuspension& suspension, float length, float relativeSpeed, float strength);
std::vector<WheelState> applyWheelForces(VehicleRigidBody& body, const std::vector<VehicleWheel>& wheels,
                                         float strength, const WheelRay& ray);
// One fixed step of one vehicle; with a floor it drives on the floor mesh. While the floor has
// lost the body (tracked cell -1) the body is held: it neither moves nor gathers velocity.
std::vector<WheelState> stepVehiclePhysics(VehicleRigidBody& body, DrivetrainState& drivetrain,
                                           const VehicleRecord& record, const BodyInputs& inputs, bool justWoken,
                                           const WheelRay& worldRay, float dt, VehicleFloor* floor);
DrivetrainState vehicleDrivetrain(const VehicleRecord& record);

}  // namespace vorel::runtime
