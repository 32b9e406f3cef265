#pragma once

// The level's walkable floor as a mesh of cells that know their neighbours, so that a moving
// point is followed from triangle to triangle instead of being searched for again. Walks run
// in the horizontal plane (x and z); heights come from the triangle planes.

#include "assets/model_collision.hpp"
#include "runtime/vehicles/vehicle_specs.hpp"
#include "runtime/world/collision_world.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vorel::runtime {

// Surface bytes the floor rules read.
inline constexpr std::uint8_t kSurfaceNeverCollides = '$';
inline constexpr std::uint8_t kSurfaceMarked = '%';

// A read-only view of the floor graph of one collision item; it owns nothing and lives as
// long as the collision world that holds the item.
struct FloorMesh {
    const assets::CollisionItem* item = nullptr;

    std::size_t cellCount() const { return item != nullptr && item->floorGraph ? item->floorGraph->cells.size() : 0; }
    const assets::FloorCell& cell(int index) const { return item->floorGraph->cells[static_cast<std::size_t>(index)]; }
    const assets::CollisionTriangle& triangle(int index) const;
    VehicleVec3 vertex(int index, int k) const;
};

// The floor of a collision world: its first entry whose item carries a floor graph.
std::optional<FloorMesh> floorMeshOf(const CollisionWorld& world);

struct FloorTracker {
    int cell = -1;
    VehicleVec3 lastPoint{};
};

enum class FloorWalkEdge { Fail = 0, Stop = 1, Clamp = 2 };

struct FloorRayHit {
    float fraction = 0;
    VehicleVec3 point{};
    int cell = -1;
    bool hit = false;
};

// The stored neighbour as a cell, or -1, -2, -3 for an edge on the mesh border.
int floorNeighbour(std::uint16_t raw);
// The neighbour across edge k, or a negative value for a border (also for a stored cell the
// mesh does not hold).
int floorNeighbourOf(const FloorMesh& mesh, int cell, int edge);
// The edge through which the line from p along d leaves the cell.
int floorExitEdge(const FloorMesh& mesh, int cell, const VehicleVec3& p, const VehicleVec3& d);
// Whether q lies strictly on the inner side of the edge a -> b.
bool floorInnerSide(const VehicleVec3& a, const VehicleVec3& b, const VehicleVec3& q);
// Whether the edge a -> b comes within `radius` of p in the horizontal plane.
bool floorEdgeNear(const VehicleVec3& a, const VehicleVec3& b, const VehicleVec3& p, float radius);

int walkFloor(const FloorMesh& mesh, int cell, const VehicleVec3& from, VehicleVec3& to, FloorWalkEdge rule);
FloorRayHit floorRay(const FloorMesh& mesh, int cell, const VehicleVec3& from, const VehicleVec3& direction,
                     float length);
std::vector<int> floorCellsWithin(const FloorMesh& mesh, float radius, const VehicleVec3& point, int startCell);
// Strictly inside the cell in the horizontal plane: a point on an edge is inside neither cell.
bool insideFloorCell(const FloorMesh& mesh, int cell, const VehicleVec3& point);
// The cell that holds the point strictly inside, else one it lies on the edge or corner of;
// -1 off the mesh.
int locateFloorCell(const FloorMesh& mesh, const VehicleVec3& point);
void trackFloorCell(const FloorMesh& mesh, FloorTracker& tracker, const VehicleVec3& point);
int secondFloorCell(const FloorMesh& mesh, const VehicleVec3& point, int cell);
std::pair<int, int> floorProjectionAxes(const VehicleVec3& normal);
bool floorProjectedContains(const VehicleVec3& a, const VehicleVec3& b, const VehicleVec3& c, const VehicleVec3& p,
                            std::pair<int, int> axes);

}  // namespace vorel::runtime
