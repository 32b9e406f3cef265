#pragma once

// A grid of collision spheres a vehicle may carry besides its probe points, swept each step
// against the wall cells of the floor mesh near its path.

#include "runtime/vehicles/floor_contact.hpp"
#include "runtime/vehicles/floor_walk.hpp"
#include "runtime/vehicles/vehicle_body.hpp"

#include <cstdint>
#include <vector>

namespace vorel::runtime {

struct VehicleCollisionSpheres {
    std::vector<VehicleVec3> centres;  // body-local
    std::vector<float> radii;
    float boundingRadius = 0;
};

// The cells reported for the wall edges near a point (a cell may repeat), and per cell the
// byte mask of its wall edges that came near.
struct WallEdgeCells {
    std::vector<int> cells;
    std::vector<std::pair<int, std::uint8_t>> masks;

    std::uint8_t maskOf(int cell) const;
};

VehicleCollisionSpheres buildVehicleSpheres(const VehicleVec3& boxMin, const VehicleVec3& boxMax,
                                            const VehicleVec3& counts, float radius, bool extra);
WallEdgeCells findWallEdgeCells(const FloorMesh& mesh, const VehicleVec3& point, float radius, int startCell,
                                std::uint16_t edgeBit);
void sweepVehicleSpheres(const FloorMesh& mesh, const FloorTracker& tracker, const VehicleRigidBody& body,
                         const VehicleCollisionSpheres& spheres, bool driven, float dt, FloorContacts& contacts);
// True when a contact was added.
bool sweepSphereAgainstCell(const FloorMesh& mesh, int cell, float radius, float dt, const VehicleVec3& centre,
                            const VehicleVec3& velocity, FloorContacts& contacts);

}  // namespace vorel::runtime
