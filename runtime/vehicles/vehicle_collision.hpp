#pragma once

// A vehicle on a floor mesh never passes through the floor or its walls: each step its probe
// points and collision spheres are swept along their motion, the body is integrated up to
// just before the earliest contact, the contacts push back with impulses, and the rest of the
// step runs again, at most six times. Points still under the floor are then pushed out.

#include "runtime/vehicles/floor_contact.hpp"
#include "runtime/vehicles/floor_walk.hpp"
#include "runtime/vehicles/vehicle.hpp"
#include "runtime/vehicles/vehicle_body.hpp"
#include "runtime/vehicles/vehicle_sphere_sweep.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorel::runtime {

struct VehicleBoxContacts;

struct VehicleCollisionBody {
    std::array<VehicleVec3, 8> probePoints{};  // body-local
    VehicleCollisionSpheres spheres;
    bool driven = false;
    float mass = 0;
    bool stopAtMarkedCells = false;  // entering a '%' cell counts as a wall
    bool spheresOn = true;
    std::uint16_t surfaceKind = 0;
};

using FloorContactHook = std::function<void(const VehicleRigidBody&, const FloorContact&)>;

// The floor-mesh side of a vehicle, owned by the level session.
struct VehicleFloor {
    FloorMesh mesh;
    FloorTracker tracker;
    VehicleCollisionBody collision;
    VehicleBoxContacts* boxContacts = nullptr;
    FloorContactHook onFloorContact;
};

std::array<VehicleVec3, 8> vehicleProbePoints(const VehicleVec3& boxMin, const VehicleVec3& boxMax,
                                              const std::vector<VehicleWheel>& wheels);
VehicleCollisionBody vehicleCollisionBody(const VehicleRecord& record, const VehicleVec3& boxMin,
                                          const VehicleVec3& boxMax, float massScale);
void vehicleShapeBox(const float* centre, const float* halfSize, const VehicleVec3& offset, VehicleVec3& outMin,
                     VehicleVec3& outMax);

// -1 when nothing was found or the point does not move, 0 for a touching contact, else the
// fraction of a swept contact; `cell` ends as the last cell entered.
float sweepFloorPoint(const FloorMesh& mesh, float dt, int& cell, const VehicleVec3& point,
                      const VehicleVec3& velocity, FloorContacts& contacts, bool stopAtMarked);
void floorContactImpulse(VehicleRigidBody& body, const FloorContact& contact, std::uint8_t surface, float friction,
                         float upY);
void floorPushImpulse(VehicleRigidBody& body, const FloorContact& contact, std::uint8_t surface, float friction,
                      float mass);
// Sets the contact's flags by the body's contact rule.
void applyFloorContactRule(const VehicleCollisionBody& collision, std::uint8_t surface, FloorContact& contact);
// Integrates the body against the floor; true when the floor was touched. `onContact` may be
// null or empty.
bool collideVehicleWithFloor(VehicleRigidBody& body, const FloorMesh& mesh, const VehicleCollisionBody& collision,
                             FloorTracker& tracker, float friction, float linearDamping, float angularDamping,
                             float dt, const FloorContactHook* onContact);

}  // namespace vorel::runtime
