/*
 * Finds where a vehicle's collision spheres meet wall cells of the floor mesh during one step. The
 * spheres are laid out once in body space; each step then moves them to the world, gathers the
 * wall cells around the middle of the path and sweeps every sphere against those cells and their
 * flagged neighbours. Results go into the caller's FloorContacts, whose earliest value also limits
 * which swept hits are still worth adding. A contact carries the fraction of the step at which it
 * happens, with 0 for spheres that already touch.
 */
#include "runtime/vehicles/vehicle_sphere_sweep.hpp"

#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vorel::runtime {

namespace {

struct Closest {
    VehicleVec3 point{};
    float distanceSquared = 0;
};

// Tests only the inside of the segment: the foot of the perpendicular from p must lie between a
// and b, so callers check the end points themselves. A zero-length segment divides 0 by 0, and the
// NaN fails the comparison, giving false.
bool segmentWithinSphere(const VehicleVec3& a, const VehicleVec3& b, const VehicleVec3& p, float r2) {
    const VehicleVec3 ab = sub(b, a), ap = sub(p, a);
    const float e = dot(ab, ap);
    const float l2 = dot(ab, ab);
    if (e < 0) return false;
    const float along = e * e / l2;
    return l2 > along && dot(ap, ap) - along <= r2;
}

// Projects p on the segment and clamps to its ends. With a equal to b, e is 0 and a is returned
// before any division.
Closest closestOnSegment(const VehicleVec3& a, const VehicleVec3& b, const VehicleVec3& p) {
    const VehicleVec3 ab = sub(b, a);
    const float e = dot(sub(p, a), ab);
    VehicleVec3 q = a;
    if (e > 0) {
        const float l2 = dot(ab, ab);
        const float l = std::sqrt(l2);
        q = l > e / l ? add(a, scale(ab, e / l2)) : b;
    }
    const VehicleVec3 d = sub(p, q);
    return {q, dot(d, d)};
}

struct Tri {
    VehicleVec3 v[3];
    VehicleVec3 n;
    float d;
    std::pair<int, int> axes;
};

bool projectedInside(const Tri& t, const VehicleVec3& p) {
    return floorProjectedContains(t.v[0], t.v[1], t.v[2], p, t.axes);
}

// Only edges that p lies on or outside of, seen in the two projection axes, are candidates; near a
// corner there can be two. A point strictly inside all three edges has no candidate and gives
// nothing.
std::optional<VehicleVec3> closestOnTriangleEdges(const Tri& t, const VehicleVec3& p) {
    const auto i = static_cast<std::size_t>(t.axes.first), j = static_cast<std::size_t>(t.axes.second);
    Closest found[3];
    int count = 0;
    for (int k = 0; k < 3; ++k) {
        const VehicleVec3& a = t.v[k];
        const VehicleVec3& b = t.v[(k + 1) % 3];
        if ((b[i] - a[i]) * (p[j] - a[j]) - (p[i] - a[i]) * (b[j] - a[j]) <= 0) found[count++] = closestOnSegment(a, b, p);
    }
    if (count == 0) return std::nullopt;
    if (count == 1) return found[0].point;
    // Only the first two candidates are compared, the second winning a tie.
    return found[0].distanceSquared < found[1].distanceSquared ? found[0].point : found[1].point;
}

}  // namespace

// A cell without recorded wall edges gives 0, so a caller looping over the bits does nothing for
// it.
std::uint8_t WallEdgeCells::maskOf(int cell) const {
    for (const auto& [c, mask] : masks) {
        if (c == cell) return mask;
    }
    return 0;
}

// Fills the grid first and puts the fixed spheres behind it: one always, two more before it when
// extra is set. The radius insets the grid, so the outermost spheres touch the box faces from
// within.
VehicleCollisionSpheres buildVehicleSpheres(const VehicleVec3& boxMin, const VehicleVec3& boxMax,
                                            const VehicleVec3& counts, float radius, bool extra) {
    VehicleVec3 spacing{};
    for (std::size_t a = 0; a < 3; ++a) {
        // A box 2 wide with radius 0.25 and 4 spheres gives (2 - 0.5) / 3 = 0.5 between centres. A
        // single sphere keeps spacing 0 and sits at the starting face, not in the middle.
        if (counts[a] > 1) spacing[a] = ((boxMax[a] - boxMin[a]) - 2 * radius) / (counts[a] - 1);
    }
    const std::int32_t n = saturatedInt32(counts[0] * counts[1] * counts[2]);
    const std::int32_t total = std::max(n, std::int32_t{0}) + (extra ? 3 : 1);
    VehicleCollisionSpheres s;
    s.centres.assign(static_cast<std::size_t>(total), VehicleVec3{});
    s.radii.assign(static_cast<std::size_t>(total), radius);
    const std::int32_t cx = saturatedInt32(counts[0]), cy = saturatedInt32(counts[1]), cz = saturatedInt32(counts[2]);
    for (std::int32_t i = 0; i < cy; ++i) {
        for (std::int32_t nz = 0; nz < cz; ++nz) {
            for (std::int32_t k = 0; k < cx; ++k) {
                // x runs fastest, then z, then y: with cx 2 and cz 3, the indices i 1, nz 2, k 1
                // give 4 + 6 + 1 = 11, the last slot of a 2 by 2 by 3 grid.
                const std::int64_t at = std::int64_t{cx} * nz + std::int64_t{cz} * cx * i + k;
                if (at >= total) continue;
                s.centres[static_cast<std::size_t>(at)] = {boxMin[0] + radius + spacing[0] * static_cast<float>(k),
                                                           boxMin[1] + radius + spacing[1] * static_cast<float>(i),
                                                           boxMax[2] - radius - spacing[2] * static_cast<float>(nz)};
            }
        }
    }
    const auto last = static_cast<std::size_t>(total - 1);
    s.centres[last] = {0, 0.18f, 0};
    s.radii[last] = 0.2f;
    if (extra) {
        s.centres[last - 2] = {-0.75f, 0.1f, 1.3f};
        s.centres[last - 1] = {0.75f, 0.1f, 1.3f};
        s.radii[last - 2] = 0.7f;
        s.radii[last - 1] = 0.7f;
    }
    s.boundingRadius = std::max(std::sqrt(dot(boxMin, boxMin)), std::sqrt(dot(boxMax, boxMax)));
    return s;
}

// Searches outward from startCell across every linked edge near the point. The cells list holds
// the tags of visited cells, while the masks are keyed by the visited cells themselves, so the two
// need not name the same cells.
WallEdgeCells findWallEdgeCells(const FloorMesh& mesh, const VehicleVec3& point, float radius, int startCell,
                                std::uint16_t edgeBit) {
    WallEdgeCells out;
    std::vector<int> visited{startCell};
    const int count = static_cast<int>(mesh.cellCount());
    // The visited list is also the queue and grows inside the loop, which is why it is walked by
    // index and not by iterator.
    for (std::size_t at = 0; at < visited.size(); ++at) {
        const int c = visited[at];
        const assets::FloorCell& cell = mesh.cell(c);
        for (int k = 0; k < 3; ++k) {
            const int next = floorNeighbourOf(mesh, c, k);
            if (next < 0) continue;
            // The three edges use consecutive bits from edgeBit upward: edgeBit 16 tests 16, 32
            // and 64 for edges 0, 1 and 2.
            const bool wall = (cell.edgeFlags & (edgeBit << k)) != 0;
            const bool fresh = std::find(visited.begin(), visited.end(), next) == visited.end();
            // A wall edge is examined even when its neighbour was already visited; a plain edge
            // matters only for reaching a new cell.
            if (!wall && !fresh) continue;
            const VehicleVec3 a = mesh.vertex(c, k), b = mesh.vertex(c, (k + 1) % 3);
            if (!floorEdgeNear(a, b, point, radius)) continue;
            if (wall && (a[1] - point[1] < 5 || b[1] - point[1] < 5)) {
                // A linked cell the mesh does not hold is passed over.
                if (cell.tag < count) out.cells.push_back(cell.tag);
                auto mask = std::find_if(out.masks.begin(), out.masks.end(), [&](const auto& m) { return m.first == c; });
                if (mask == out.masks.end()) mask = out.masks.insert(out.masks.end(), {c, std::uint8_t{0}});
                mask->second = static_cast<std::uint8_t>(mask->second | (1u << k));
            }
            // Walls do not stop the search; the cell beyond one is visited like any other.
            if (fresh) visited.push_back(next);
        }
    }
    return out;
}

void sweepVehicleSpheres(const FloorMesh& mesh, const FloorTracker& tracker, const VehicleRigidBody& body,
                         const VehicleCollisionSpheres& spheres, bool driven, float dt, FloorContacts& contacts) {
    const VehicleVec3 end = add(body.position, scale(body.velocity, dt));
    VehicleVec3 mid = scale(add(body.position, end), 0.5f);
    const VehicleVec3 travel = sub(end, body.position);
    const float length = std::sqrt(dot(travel, travel));
    // Written as a negation so that a NaN length is rejected along with steps of 5 or more.
    if (!(length < 5)) return;
    const int c = walkFloor(mesh, tracker.cell, body.position, mid, FloorWalkEdge::Stop);
    if (c < 0) return;
    const WallEdgeCells walls =
        findWallEdgeCells(mesh, mid, length / 2 + spheres.boundingRadius, c, driven ? 2 : 16);
    if (walls.cells.empty()) return;
    const std::size_t n = std::min(spheres.centres.size(), spheres.radii.size());
    std::vector<VehicleVec3> centres(n), velocities(n);
    for (std::size_t i = 0; i < n; ++i) {
        centres[i] = bodyToWorld(body, spheres.centres[i]);
        // The velocity is taken at each sphere's centre, so the body's spin counts as well as its
        // travel.
        velocities[i] = pointVelocity(body, centres[i]);
    }
    for (int w : walls.cells) {
        const std::uint8_t mask = walls.maskOf(w);
        for (std::size_t i = 0; i < n; ++i) {
            sweepSphereAgainstCell(mesh, w, spheres.radii[i], dt, centres[i], velocities[i], contacts);
            for (int k = 0; k < 3; ++k) {
                if ((mask & (1u << k)) == 0) continue;
                const int next = floorNeighbourOf(mesh, w, k);
                if (next >= 0) sweepSphereAgainstCell(mesh, next, spheres.radii[i], dt, centres[i], velocities[i], contacts);
            }
        }
    }
}

// Handles a sphere that already touches the triangle first, then one whose front reaches the face
// during the step, and last one that meets an edge or corner.
bool sweepSphereAgainstCell(const FloorMesh& mesh, int cell, float r, float dt, const VehicleVec3& p,
                            const VehicleVec3& velocity, FloorContacts& contacts) {
    const assets::CollisionTriangle& source = mesh.triangle(cell);
    Tri t{{mesh.vertex(cell, 0), mesh.vertex(cell, 1), mesh.vertex(cell, 2)}, source.normal, source.distance,
          floorProjectionAxes(source.normal)};
    const VehicleVec3& n = t.n;
    // Triangles are one-sided: a sphere moving off along the normal is ignored.
    if (dot(velocity, n) > 0) return false;
    const VehicleVec3 motion = scale(velocity, dt);
    const float r2 = r * r;
    const float e = dot(n, p) - t.d;

    bool touching = false;
    for (int k = 0; k < 3 && !touching; ++k) {
        const VehicleVec3 d = sub(t.v[k], p);
        touching = dot(d, d) <= r2 || segmentWithinSphere(t.v[k], t.v[(k + 1) % 3], p, r2);
    }
    // Corners and edges are done, so what remains is the face: the centre is within r of the plane
    // and its foot lies in the triangle.
    if (!touching && std::fabs(e) <= r) touching = projectedInside(t, sub(p, scale(n, e)));

    if (touching) {
        VehicleVec3 c = sub(p, scale(n, e));
        if (!projectedInside(t, c)) {
            const std::optional<VehicleVec3> edge = closestOnTriangleEdges(t, c);
            if (!edge) return false;
            c = *edge;
        }
        const VehicleVec3 away = sub(p, c);
        const float length = std::sqrt(dot(away, away));
        // A centre lying on the triangle gives no direction to push along.
        if (length == 0) return false;
        const VehicleVec3 m = scale(away, 1 / length);
        if (dot(m, velocity) >= 0) return false;
        // The overlap is capped at 0.1: radius 0.7 at distance 0.5 overlaps by 0.2 but reports
        // 0.1. Here the normal points from the closest point to the centre.
        contacts.add({0, c, m, cell, std::min(r - length, 0.1f), 0});
        return true;
    }

    VehicleVec3 k;
    // The sphere's point deepest toward the plane, which reaches the face first.
    const VehicleVec3 lead = sub(p, scale(n, r));
    const float j = dot(n, lead) - t.d;
    if (j > 0) {
        const float kk = dot(n, add(lead, motion)) - t.d;
        if (kk >= 0) return false;
        // Heights 0.3 before and -0.1 after the motion give 0.3 / 0.4 = 0.75 of the step.
        const float f = j / (j - kk);
        const VehicleVec3 q = add(lead, scale(motion, f));
        if (projectedInside(t, q)) {
            if (f > contacts.earliest) return false;
            contacts.add({f, q, n, cell, 0, 0});
            return true;
        }
        k = q;
    } else {
        k = sub(p, scale(n, e));
    }
    const std::optional<VehicleVec3> x = closestOnTriangleEdges(t, k);
    if (!x) return false;
    const float reach = std::sqrt(dot(motion, motion));
    // The sweep is reversed: a ray runs from the edge point against the motion toward the resting
    // sphere. Without motion w is zero, and a point outside the sphere then fails the discriminant
    // test below.
    const VehicleVec3 w = reach != 0 ? scale(motion, -1 / reach) : scale(motion, -1);
    const VehicleVec3 xp = sub(*x, p);
    const float b = dot(w, xp);
    const float c = dot(xp, xp) - r2;
    if (c > 0 && (b > 0 || b * b - c < 0)) return false;
    // Nearer root of s² + 2bs + c = 0. An edge point 1 ahead of a sphere of radius 0.7 has b -1
    // and c 0.51, so s is 1 - 0.7 = 0.3; with a reach of 0.6 that is fraction 0.5.
    const float s = -b - std::sqrt(b * b - c);
    if (reach < s) return false;
    const float f = std::max(s, 0.0f) / reach;
    if (f > contacts.earliest) return false;
    contacts.add({f, *x, n, cell, 0, 0});
    return true;
}

}  // namespace vorel::runtime
