#pragma once

// A sequential-impulse contact solver: every manifold point gives a normal row and a friction
// row, relaxed a fixed number of times with accumulated impulses and warm starting from the
// last step; only velocities change.

#include "runtime/vehicles/vehicle_manifold.hpp"

#include <cstdint>
#include <vector>

namespace vorel::runtime {

struct BulletSolverInfo {
    float timeStep = 0;
    std::int32_t iterations = 10;
    float erp = 0.2f;
    bool splitImpulse = false;
    float splitPenetrationThreshold = -0.02f;
    float linearSlop = 0;
    float warmStartFactor = 0.85f;
    std::uint32_t mode = 0x104;  // bit value 4: warm starting
    std::int32_t restitutionLifetime = 2;
};

// The settings every vehicle solve uses.
inline BulletSolverInfo vehicleSolverInfo(float dt) { return {dt, 10, 0.2f, false, -0.02f, 0, 0.85f, 0x104, 2}; }

struct SolverManifold {
    ContactManifold* manifold = nullptr;
    std::int32_t indexA = -1;  // -1: the static world
    std::int32_t indexB = -1;
};

// One flag per body: it took part in a processed contact point.
std::vector<bool> solveContactGroup(const std::vector<VehicleRigidBody*>& bodies,
                                    const std::vector<SolverManifold>& manifolds, const BulletSolverInfo& info);
void solveVehicleContacts(VehicleRigidBody& body, std::vector<ContactManifold>& manifolds, const BulletSolverInfo& info);
void stepVehicleBoxContacts(VehicleRigidBody& body, VehicleBoxContacts& contacts, float dt);

}  // namespace vorel::runtime
