#pragma once

// A vehicle as one rigid body: a point mass with a box-shaped inertia, moved by forces and
// impulses and integrated in fixed steps of 1/30 s, with a sleep rule.

#include "runtime/vehicles/vehicle.hpp"
#include "runtime/vehicles/vehicle_specs.hpp"

#include <array>
#include <optional>
#include <string>

namespace vorel::runtime {

using VehicleQuat = std::array<float, 4>;  // x, y, z, w

// The fixed physics step and the sleep thresholds.
inline constexpr float kVehicleStep = 0.033333335f;
inline constexpr float kSleepSpeedSquared = 0.64000005f;
inline constexpr float kSleepSpinSquared = 1.0f;
inline constexpr float kSleepDelay = 0.75f;
inline constexpr float kVehicleGravity = 39.0f;

struct VehicleRigidBody {
    VehicleVec3 position{};
    VehicleQuat orientation{0, 0, 0, 1};  // body to world
    VehicleVec3 velocity{};
    VehicleVec3 angularVelocity{};  // world space
    float inverseMass = 0;           // 0: immovable
    VehicleVec3 inverseInertia{};    // about the side, up and forward axes
    VehicleVec3 force{};
    VehicleVec3 torque{};
    float sleepTimer = 0;
};

struct VehicleAxes {
    VehicleVec3 side{};
    VehicleVec3 up{};
    VehicleVec3 forward{};
};

VehicleAxes bodyAxes(const VehicleRigidBody& body);
VehicleVec3 bodyToWorld(const VehicleRigidBody& body, const VehicleVec3& local);
VehicleQuat headingOrientation(float heading);
VehicleVec3 pointVelocity(const VehicleRigidBody& body, const VehicleVec3& point);
VehicleVec3 worldInverseInertia(const VehicleRigidBody& body, const VehicleVec3& v);
float forwardSpeed(const VehicleRigidBody& body);
// The model's matrix: the body axes, placed so that the model origin lies at `nodeOffset`
// (the record's centre of mass) behind the body centre.
std::array<float, 16> vehicleNodeMatrix(const VehicleRigidBody& body, const VehicleVec3& nodeOffset);

void addForceAtPoint(VehicleRigidBody& body, const VehicleVec3& force, const VehicleVec3& point);
// `arm` is relative to the body centre.
void applyImpulse(VehicleRigidBody& body, const VehicleVec3& impulse, const VehicleVec3& arm);
void limitForwardSpeed(VehicleRigidBody& body, float limit);
void applyRigidBodyForces(VehicleRigidBody& body, float dt);
void integrateRigidBody(VehicleRigidBody& body, float linearDamping, float angularDamping, float dt);
void stepRigidBody(VehicleRigidBody& body, float linearDamping, float angularDamping, float dt);
// False when the body falls (or stays) asleep.
bool updateVehicleActivation(VehicleRigidBody& body, float dt);
// Whole 1/30 s steps for a frame (at most 2), keeping the fraction in `carry`.
int vehicleWorldSteps(float& carry, float frameTime);
float vehicleLinearDamping(float drag, float speed);

VehicleVec3 vehicleClassInverseInertia(const std::string& className);
VehicleVec3 vehicleLocalInertia(float mass, const VehicleVec3& boxMin, const VehicleVec3& boxMax,
                                const std::optional<VehicleVec3>& scale);
VehicleRigidBody vehicleRigidBody(const VehicleRecord& record, const VehicleVec3& position, float heading);
VehicleRigidBody vehicleRigidBody(const VehicleRecord& record, const VehicleVec3& position, float heading,
                                  const VehicleVec3& boxMin, const VehicleVec3& boxMax, float massScale);
void setVehicleMassScale(VehicleRigidBody& body, const VehicleRecord& record, const VehicleVec3& boxMin,
                         const VehicleVec3& boxMax, float massScale);

// Small vector helpers the vehicle physics share.
inline VehicleVec3 add(const VehicleVec3& a, const VehicleVec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline VehicleVec3 sub(const VehicleVec3& a, const VehicleVec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline VehicleVec3 scale(const VehicleVec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline float dot(const VehicleVec3& a, const VehicleVec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline VehicleVec3 cross(const VehicleVec3& a, const VehicleVec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

}  // namespace vorel::runtime
