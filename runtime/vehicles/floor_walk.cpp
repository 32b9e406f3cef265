/*
 * Finds and follows the floor triangle under a point, and meets rays with the floor, on a mesh
 * whose cells know their neighbours. Walks and rays share one scheme in the x and z plane: pick
 * the edge by which the motion leaves the cell, stop if the target lies before it, else step to
 * the neighbour. A tracked body walks on from its last point and is searched for across the mesh
 * only when it has no cell. A negative cell means none.
 */
#include "runtime/vehicles/floor_walk.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorel::runtime {

namespace {

// These limit the cells tested in one walk or ray, so links that lead in circles cannot hold the
// loops for ever.
constexpr int kWalkCells = 30;
constexpr int kRayCells = 29;

// Positive on the side the normal points to: with normal (0, 1, 0) and distance 2, a point at y =
// 5 gives 3.
float planeHeight(const assets::CollisionTriangle& t, const VehicleVec3& p) {
    return t.normal[0] * p[0] + t.normal[1] * p[1] + t.normal[2] * p[2] - t.distance;
}

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

const assets::CollisionTriangle& FloorMesh::triangle(int index) const {
    const assets::FloorCell& c = cell(index);
    return c.inItem ? item->triangles[c.triangle] : item->floorGraph->triangles[c.triangle];
}

VehicleVec3 FloorMesh::vertex(int index, int k) const {
    const assets::FloorCell& c = cell(index);
    const std::vector<float>& vertices = c.inItem ? item->vertices : item->floorGraph->vertices;
    // Corners number vertices, not floats, so corner 4 starts at float 12. They index the vertex
    // array of the source that holds the triangle.
    const std::size_t at = std::size_t{triangle(index).corners[static_cast<std::size_t>(k)]} * 3;
    return {vertices[at], vertices[at + 1], vertices[at + 2]};
}

std::optional<FloorMesh> floorMeshOf(const CollisionWorld& world) {
    for (const CollisionWorld::Entry& entry : world.entries) {
        // The mesh points into the world's entry, so the world must outlive it and keep its
        // entries in place.
        if (entry.item.floorGraph) return FloorMesh{&entry.item};
    }
    return std::nullopt;
}

int floorNeighbour(std::uint16_t raw) {
    const auto s = static_cast<std::int16_t>(raw);
    // Only -1 to -3 stay negative, as marks for no neighbour; other values are unsigned cell
    // numbers. 65533 becomes -3, while 40000, negative as a signed 16-bit value, stays 40000.
    return s < -3 ? int{raw} : int{s};
}

int floorNeighbourOf(const FloorMesh& mesh, int cell, int edge) {
    const int n = floorNeighbour(mesh.cell(cell).neighbours[static_cast<std::size_t>(edge)]);
    // The reader admits only cells of the mesh; a hand-built graph may not.
    return n < static_cast<int>(mesh.cellCount()) ? n : -1;
}

int floorExitEdge(const FloorMesh& mesh, int cell, const VehicleVec3& p, const VehicleVec3& d) {
    float s[3];
    for (int k = 0; k < 3; ++k) {
        const VehicleVec3 v = mesh.vertex(cell, k);
        s[k] = (v[2] - p[2]) * d[0] - (v[0] - p[0]) * d[2];
    }
    // Each value tells on which side of the travel line a corner lies, and the exit edge is the
    // one where it falls from positive to not positive. For corners (0, 0), (0, 4), (4, 0) in x
    // and z, a move along +x from (1, 1) gives -1, 3, -1 and so edge 1.
    if (s[0] > 0) return s[1] > 0 ? 1 : 0;
    return s[2] <= 0 ? 1 : 2;
}

bool floorInnerSide(const VehicleVec3& a, const VehicleVec3& b, const VehicleVec3& q) {
    // A point exactly on the edge does not count, so a walk ending there goes on to the neighbour.
    return (b[2] - a[2]) * (q[0] - a[0]) - (b[0] - a[0]) * (q[2] - a[2]) > 0;
}

bool floorEdgeNear(const VehicleVec3& a, const VehicleVec3& b, const VehicleVec3& p, float radius) {
    const float ex = b[0] - a[0], ez = b[2] - a[2];
    const float px = p[0] - a[0], pz = p[2] - a[2];
    const float r2 = radius * radius;
    const float l2 = ex * ex + ez * ez;
    // An edge with no horizontal length has no line to measure from: it is never near, rather
    // than dividing by its zero length.
    if (l2 == 0) return false;
    const float across = ex * pz - ez * px;
    if (!(across * across / l2 < r2)) return false;
    // Left unnormalised, so 0 to l2 spans the edge; beyond that the nearer end decides. For an
    // edge from (0, 0) to (4, 0) and a point at (5, 0), along is 20 against 16, and the end is 1
    // away.
    const float along = ex * px + ez * pz;
    if (along >= 0 && along <= l2) return true;
    const float qx = p[0] - b[0], qz = p[2] - b[2];
    return std::min(px * px + pz * pz, qx * qx + qz * qz) < r2;
}

// The start point must lie in the given cell. Where the floor ends, Fail gives -1, Clamp pulls the
// target back before the edge, and any other rule returns the border cell with the target
// unchanged.
int walkFloor(const FloorMesh& mesh, int cell, const VehicleVec3& from, VehicleVec3& to, FloorWalkEdge rule) {
    if (cell < 0 || cell >= static_cast<int>(mesh.cellCount())) return -1;
    const VehicleVec3 d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    // A target straight above or below the start crosses no edge (the exit edge of no
    // direction would be an arbitrary one): a point at rest on an edge of its cell stays in it.
    if (d[0] == 0 && d[2] == 0) return cell;
    for (int n = 0; n < kWalkCells; ++n) {
        const int edge = floorExitEdge(mesh, cell, from, d);
        const VehicleVec3 a = mesh.vertex(cell, edge);
        const VehicleVec3 b = mesh.vertex(cell, (edge + 1) % 3);
        if (floorInnerSide(a, b, to)) return cell;
        const int next = floorNeighbourOf(mesh, cell, edge);
        if (next >= 0) {
            cell = next;
            continue;
        }
        if (rule == FloorWalkEdge::Fail) return -1;
        if (rule == FloorWalkEdge::Clamp) {
            const VehicleVec3 e{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            // Signed distances of both points from the edge, positive inside. Values of 1 and -3
            // give u = 0.25, and the factor 0.999 keeps the clamped point just short of the edge.
            const float df = (e[2] * (from[0] - a[0]) - e[0] * (from[2] - a[2])) / length;
            const float dt = (e[2] * (to[0] - a[0]) - e[0] * (to[2] - a[2])) / length;
            if (df - dt != 0) {
                const float u = df / (df - dt);
                for (int i = 0; i < 3; ++i) to[static_cast<std::size_t>(i)] = from[static_cast<std::size_t>(i)] + d[static_cast<std::size_t>(i)] * 0.999f * u;
            }
        }
        return cell;
    }
    return -1;
}

FloorRayHit floorRay(const FloorMesh& mesh, int cell, const VehicleVec3& from, const VehicleVec3& direction,
                     float length) {
    FloorRayHit none;
    if (cell < 0 || cell >= static_cast<int>(mesh.cellCount())) return none;
    if (planeHeight(mesh.triangle(cell), from) < 0) return none;
    const VehicleVec3 along{direction[0] * length, direction[1] * length, direction[2] * length};
    const VehicleVec3 end{from[0] + along[0], from[1] + along[1], from[2] + along[2]};
    for (int n = 0; n < kRayCells; ++n) {
        const int edge = floorExitEdge(mesh, cell, from, along);
        const VehicleVec3 a = mesh.vertex(cell, edge);
        const VehicleVec3 b = mesh.vertex(cell, (edge + 1) % 3);
        const assets::CollisionTriangle& t = mesh.triangle(cell);
        const float e = planeHeight(t, end);
        if (e < 0) {
            const float h = planeHeight(t, from);
            // The fraction where the height reaches 0: from 2 above to 6 below gives 2 / 8 = 0.25.
            // A crossing past the exit edge lies outside this triangle, so the ray goes on to the
            // next cell.
            const float f = h / (h - e);
            const VehicleVec3 q{from[0] + along[0] * f, from[1] + along[1] * f, from[2] + along[2] * f};
            if (floorInnerSide(a, b, q)) return {f, q, cell, true};
        }
        // Must follow the plane test, since an end within this cell may still lie under its floor.
        if (floorInnerSide(a, b, end)) return none;
        const int next = floorNeighbourOf(mesh, cell, edge);
        if (next < 0) return none;
        cell = next;
    }
    return none;
}

std::vector<int> floorCellsWithin(const FloorMesh& mesh, float radius, const VehicleVec3& point, int startCell) {
    std::vector<int> result{startCell};
    // The result doubles as the queue of cells to expand, so it grows while it is read; an index
    // survives the reallocation where an iterator would not. The start cell is included untested.
    for (std::size_t at = 0; at < result.size(); ++at) {
        const int c = result[at];
        for (int k = 0; k < 3; ++k) {
            const int next = floorNeighbourOf(mesh, c, k);
            if (next < 0 || contains(result, next)) continue;
            if (floorEdgeNear(mesh.vertex(c, k), mesh.vertex(c, (k + 1) % 3), point, radius)) result.push_back(next);
        }
    }
    return result;
}

namespace {

// The three edge values of p against a cell: all below 0 inside, 0 on an edge.
std::array<float, 3> floorEdgeValues(const FloorMesh& mesh, int cell, const VehicleVec3& p) {
    const VehicleVec3 v0 = mesh.vertex(cell, 0), v1 = mesh.vertex(cell, 1), v2 = mesh.vertex(cell, 2);
    const auto e = [&](const VehicleVec3& a, const VehicleVec3& b) {
        return (b[0] - a[0]) * (p[2] - a[2]) - (b[2] - a[2]) * (p[0] - a[0]);
    };
    // The order is edge 0, edge 2, edge 1, so an entry's index is not its edge number.
    return {e(v0, v1), e(v2, v0), e(v1, v2)};
}

// Inside or on an edge of a cell that encloses an area (a flat or wrongly wound triangle
// holds no point this way).
bool onFloorCell(const FloorMesh& mesh, int cell, const VehicleVec3& p) {
    const VehicleVec3 v0 = mesh.vertex(cell, 0), v1 = mesh.vertex(cell, 1), v2 = mesh.vertex(cell, 2);
    // A triangle squashed to a line gives three zeros along that line and would pass the edge test
    // below.
    if (!((v1[0] - v0[0]) * (v2[2] - v0[2]) - (v1[2] - v0[2]) * (v2[0] - v0[0]) < 0)) return false;
    const std::array<float, 3> e = floorEdgeValues(mesh, cell, p);
    return e[0] <= 0 && e[1] <= 0 && e[2] <= 0;
}

// The first cell that holds p, tested outward from the bracket of cells whose first corner
// lies nearest.
template <typename Holds>
int searchFloorCells(const FloorMesh& mesh, const VehicleVec3& p, Holds holds) {
    const int count = static_cast<int>(mesh.cellCount());
    const auto distance = [&](int c) {
        const VehicleVec3 v = mesh.vertex(c, 0);
        const float dx = p[0] - v[0], dy = p[1] - v[1], dz = p[2] - v[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    int i = 0, j = count - 1;
    // Nothing here requires cells to be ordered by place, so this halving only guesses a good
    // start, and the scan below can still reach every cell. mid lies strictly between i and j, so
    // the two are equal only in a mesh of one cell.
    while (i + 1 < j) {
        const int mid = i + (j - i) / 2;
        if (distance(j) > distance(i)) {
            j = mid;
        } else {
            i = mid;
        }
    }
    if (i == j) return holds(i) ? i : -1;
    // Outward from the bracket, down to cell 0 as well: stopping at cell 1 would leave the
    // first cell of the mesh unreachable.
    while (j < count || i >= 0) {
        if (j < count) {
            if (holds(j)) return j;
            ++j;
        }
        if (i >= 0) {
            if (holds(i)) return i;
            --i;
        }
    }
    return -1;
}

}  // namespace

bool insideFloorCell(const FloorMesh& mesh, int cell, const VehicleVec3& p) {
    const std::array<float, 3> e = floorEdgeValues(mesh, cell, p);
    return e[0] < 0 && e[1] < 0 && e[2] < 0;
}

int locateFloorCell(const FloorMesh& mesh, const VehicleVec3& p) {
    // The search would read cell -1 of an empty mesh.
    if (mesh.cellCount() == 0) return -1;
    // Neither this test nor the one below looks at height, so where floors overlap the search
    // order decides which is found.
    const int inside = searchFloorCells(mesh, p, [&](int c) { return insideFloorCell(mesh, c, p); });
    if (inside >= 0) return inside;
    // A point exactly on an edge or a corner lies strictly inside no cell; it belongs to a cell
    // it bounds. Were it left without one, a body resting there would be located afresh at the
    // same point every step and never move again.
    return searchFloorCells(mesh, p, [&](int c) { return onFloorCell(mesh, c, p); });
}

void trackFloorCell(const FloorMesh& mesh, FloorTracker& tracker, const VehicleVec3& p) {
    if (tracker.cell < 0) {
        tracker.lastPoint = p;
        tracker.cell = locateFloorCell(mesh, p);
        return;
    }
    VehicleVec3 to = p;
    // The walk starts from the last point, so lastPoint may change only afterwards. If the walk
    // fails, the cell becomes -1 and the next call searches afresh.
    tracker.cell = walkFloor(mesh, tracker.cell, tracker.lastPoint, to, FloorWalkEdge::Fail);
    tracker.lastPoint = p;
}

int secondFloorCell(const FloorMesh& mesh, const VehicleVec3& p, int cell) {
    for (int c : floorCellsWithin(mesh, 0.3f, p, cell)) {
        if (c == cell) continue;
        const assets::CollisionTriangle& t = mesh.triangle(c);
        if (!(std::fabs(t.normal[1]) < 0.2f) || t.surface == kSurfaceNeverCollides) continue;
        // Steep cells are tested in a projection along their normal's main axis, because seen from
        // above they are almost a line.
        if (floorProjectedContains(mesh.vertex(c, 0), mesh.vertex(c, 1), mesh.vertex(c, 2), p,
                                   floorProjectionAxes(t.normal))) {
            return c;
        }
    }
    return -1;
}

// Drops the axis along which the normal is longest and orders the other two by its sign, so
// triangles wound to match their normal all turn the same way: (1, 0, 0) gives axes 1, 2 and (-1,
// 0, 0) gives 2, 1.
std::pair<int, int> floorProjectionAxes(const VehicleVec3& n) {
    const float x = std::fabs(n[0]), y = std::fabs(n[1]), z = std::fabs(n[2]);
    if (z > x && z > y) return n[2] < 0 ? std::pair{1, 0} : std::pair{0, 1};
    if (x >= z && x > y) return n[0] < 0 ? std::pair{2, 1} : std::pair{1, 2};
    return n[1] <= 0 ? std::pair{0, 2} : std::pair{2, 0};
}

// Edges count as inside. The corners must turn counter-clockwise in the chosen axes: with (0, 0),
// (4, 0), (0, 4), the point (2, 2) passes as -8 >= -8, and (3, 3) fails as -12 < -4.
bool floorProjectedContains(const VehicleVec3& a, const VehicleVec3& b, const VehicleVec3& c, const VehicleVec3& p,
                            std::pair<int, int> axes) {
    const auto i = static_cast<std::size_t>(axes.first), j = static_cast<std::size_t>(axes.second);
    if ((c[i] - a[i]) * (p[j] - a[j]) > (c[j] - a[j]) * (p[i] - a[i])) return false;
    if ((b[j] - a[j]) * (p[i] - a[i]) > (b[i] - a[i]) * (p[j] - a[j])) return false;
    return (p[i] - c[i]) * (b[j] - c[j]) >= (p[j] - c[j]) * (b[i] - c[i]);
}

}  // namespace vorel::runtime
