/*
 * Moves a rigid body over a triangle floor mesh and answers what it hits with impulses.
 * vehicleProbePoints and vehicleCollisionBody prepare the body-local shape.
 * collideVehicleWithFloor then walks from the tracked cell to a cell for each probe, gathers the
 * contacts of all sweeps in one FloorContacts, and gives each to applyFloorContactRule and
 * floorContactImpulse in that order, since the impulse reads the flags the rule sets. Probes still
 * below their plane at the end go to floorPushImpulse. The tracker is shared by every walk, and
 * nothing runs without a tracked cell.
 */
#include "runtime/vehicles/vehicle_collision.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vorel::runtime {

namespace {

constexpr int kFloorPasses = 6;
// Bounds the walk from cell to cell, so a sweep ends even if its path never leaves the mesh.
constexpr int kSweepCrossings = 100;
// Just below the square root of one half.
const float kSteepContact = std::bit_cast<float>(0x3F350480u);

// Positive above the plane and negative below it; a true distance only for a unit normal.
float planeHeight(const assets::CollisionTriangle& t, const VehicleVec3& p) { return dot(t.normal, p) - t.distance; }

// The sliding part of an impulse: the whole slide when the limit allows it, else the limit.
VehicleVec3 frictionImpulse(const VehicleRigidBody& body, const VehicleVec3& r, const VehicleVec3& t, float slide,
                            float limit) {
    if (slide <= body.inverseMass * limit) {
        const float denominator = body.inverseMass + dot(cross(worldInverseInertia(body, cross(r, t)), r), t);
        return scale(t, -slide / denominator);
    }
    // t has length slide, so this impulse has length limit and opposes the slide: slide 4 and
    // limit 2 give half of t, reversed.
    return scale(t, -limit / slide);
}

}  // namespace

// The first four points are the lower corners, the last four the upper corners drawn in to 0.9 of
// their distance from the body origin. The lower height is the lower attach point of wheels 0 and
// 2 when there are more than two wheels, the box bottom with one or two, and one unit above the
// bottom with none.
std::array<VehicleVec3, 8> vehicleProbePoints(const VehicleVec3& mn, const VehicleVec3& mx,
                                              const std::vector<VehicleWheel>& wheels) {
    float b = mn[1];
    if (wheels.size() > 2) b = std::min(wheels[0].suspension.attach[1], wheels[2].suspension.attach[1]);
    if (wheels.empty()) b = mn[1] + 1;
    return {{{mn[0], b, mn[2]},
             {mx[0], b, mn[2]},
             {mn[0], b, mx[2]},
             {mx[0], b, mx[2]},
             {0.9f * mn[0], mx[1], 0.9f * mx[2]},
             {0.9f * mx[0], mx[1], 0.9f * mx[2]},
             {0.9f * mn[0], mx[1], 0.9f * mn[2]},
             {0.9f * mx[0], mx[1], 0.9f * mn[2]}}};
}

VehicleCollisionBody vehicleCollisionBody(const VehicleRecord& record, const VehicleVec3& boxMin,
                                          const VehicleVec3& boxMax, float massScale) {
    VehicleCollisionBody c;
    c.probePoints = vehicleProbePoints(boxMin, boxMax, record.wheels);
    c.mass = massScale * record.mass;
    if (record.collSpheres) {
        c.spheres = buildVehicleSpheres(boxMin, boxMax, *record.collSpheres, record.collRadius, record.extraColSpheres);
    }
    return c;
}

// Gives the box relative to offset. With centre 2, half size 1 and offset 0.5 an axis runs from
// 0.5 to 2.5. Both pointers must lead to three floats.
void vehicleShapeBox(const float* centre, const float* halfSize, const VehicleVec3& offset, VehicleVec3& outMin,
                     VehicleVec3& outMax) {
    for (std::size_t i = 0; i < 3; ++i) {
        outMin[i] = centre[i] - offset[i] - halfSize[i];
        outMax[i] = centre[i] - offset[i] + halfSize[i];
    }
}

float sweepFloorPoint(const FloorMesh& mesh, float dt, int& cell, const VehicleVec3& point,
                      const VehicleVec3& velocity, FloorContacts& contacts, bool stopAtMarked) {
    if (cell < 0) return -1;
    const float s = std::sqrt(dot(velocity, velocity));
    if (s == 0) return -1;
    const VehicleVec3 along = scale(velocity, dt);  // u * X
    const VehicleVec3 end = add(point, along);

    const assets::CollisionTriangle* t = &mesh.triangle(cell);
    float h = planeHeight(*t, point);
    if (h < 0) {
        if (t->surface == kSurfaceNeverCollides) return -1;
        // Deep under a floor cell beside a wall, the wall's plane pushes the point out; the
        // contact stays on the floor cell the point was swept in.
        if (h < -0.1f && (mesh.cell(cell).edgeFlags & 1) != 0) {
            const int second = secondFloorCell(mesh, point, cell);
            if (second >= 0) {
                t = &mesh.triangle(second);
                h = planeHeight(*t, point);
            }
        }
        // A point already moving out of the plane, or along it, counts as touching but needs no
        // contact.
        if (dot(velocity, t->normal) >= 0) return 0;
        contacts.add({0, point, t->normal, cell, -h, 0});
        return 0;
    }

    for (int crossings = 0;; ++crossings) {
        t = &mesh.triangle(cell);
        const int edge = floorExitEdge(mesh, cell, point, along);
        const VehicleVec3 a = mesh.vertex(cell, edge), b = mesh.vertex(cell, (edge + 1) % 3);
        const float e = planeHeight(*t, end);
        if (e < 0) {
            h = planeHeight(*t, point);
            // The fraction of the path where the height reaches zero: from 1 above to 3 below
            // gives 1 / 4 = 0.25.
            const float f = h / (h - e);
            const VehicleVec3 q = add(point, scale(along, f));
            // The plane reaches beyond the triangle, so a crossing counts only if it comes before
            // the exit edge; otherwise the walk goes on to the neighbour.
            if (floorInnerSide(a, b, q)) {
                if (t->surface == kSurfaceNeverCollides) return -1;
                // A later hit than the earliest known one is returned but not recorded, because
                // the body will stop before reaching it.
                if (f > contacts.earliest) return f;
                contacts.add({f, q, t->normal, cell, 0, 0});
                return f;
            }
        }
        if (floorInnerSide(a, b, end)) return -1;
        if (crossings == kSweepCrossings) return -1;
        const int next = floorNeighbourOf(mesh, cell, edge);
        int wallCell = cell;
        bool wall = next < 0;
        // Only the step from an unmarked cell into a marked one is blocked; moving within marked
        // cells or out of them stays free. The contact then names the marked cell, so its surface
        // is the one looked up later, while cell stays on the near side.
        if (!wall && stopAtMarked && t->surface != kSurfaceMarked && mesh.triangle(next).surface == kSurfaceMarked) {
            wall = true;
            wallCell = next;
        }
        if (!wall) {
            cell = next;
            continue;
        }
        // A horizontal vector square to the edge, used as the normal of an upright wall standing
        // on it.
        VehicleVec3 w{b[2] - a[2], 0, -(b[0] - a[0])};
        const float wl = std::sqrt(dot(w, w));
        w = scale(w, 1 / wl);
        const float start = dot(w, point) - dot(w, a);
        // Distances from the wall at both ends give the fraction: 2 before and 2 behind give 2 / 4
        // = 0.5.
        const float f = start / (start - (dot(w, end) - dot(w, a)));
        if (f > contacts.earliest) return f;
        contacts.add({f, add(point, scale(along, f)), w, wallCell, 0, 0});
        return f;
    }
}

void floorContactImpulse(VehicleRigidBody& body, const FloorContact& contact, std::uint8_t surface, float friction,
                         float upY) {
    VehicleVec3 r = sub(contact.point, body.position);
    const VehicleVec3 n = surface == kSurfaceNeverCollides ? VehicleVec3{0, 1, 0} : contact.normal;
    const VehicleVec3 vr = pointVelocity(body, contact.point);
    // The small bias means a contact parting slower than 0.01 still gets an impulse.
    const float vn = dot(n, vr) - 0.01f;
    if (vn >= 0) return;
    // Slow contacts bounce more than fast ones. a falls from 1 near rest to 0 once vn reaches
    // about -8.9, so the factor on vn below falls from 1.99 to 1.05.
    const float a = std::pow(1 - std::min(1.0f, -0.1125f * vn), 6.0f);
    const float j = -(0.94f * a + 1.05f) * vn /
                    (body.inverseMass + dot(n, cross(worldInverseInertia(body, cross(r, n)), r)));
    VehicleVec3 impulse = scale(n, j);
    const VehicleVec3 t = sub(vr, scale(n, vn));
    const float slide = std::sqrt(dot(t, t));
    if (slide != 0) {
        float limit = j * friction * 1.1f;
        // A body that is roughly upright gets 30 percent of the friction limit, while one on its
        // side or roof rubs at the full limit. With j 10 and friction 1 that is 3.3 against 11.
        if (upY > 0.1f) limit *= 0.3f;
        impulse = add(impulse, frictionImpulse(body, r, t, slide, limit));
    }
    // With both height parts zero, the cross product of arm and impulse is vertical, so the
    // contact can turn the body about the vertical but neither lift nor tip it.
    if ((contact.flags & kFloorContactNoLift) != 0) {
        impulse[1] = 0;
        r[1] = 0;
    }
    applyImpulse(body, impulse, r);
}

void floorPushImpulse(VehicleRigidBody& body, const FloorContact& contact, std::uint8_t surface, float friction,
                      float mass) {
    if (surface == kSurfaceNeverCollides || contact.depth == 0) return;
    const VehicleVec3 r = sub(contact.point, body.position);
    const VehicleVec3& n = contact.normal;
    // Grows with depth and not with approach speed: mass 1000 and depth 0.2 push with 200.
    VehicleVec3 impulse = scale(n, mass * contact.depth);
    const VehicleVec3 vr = pointVelocity(body, contact.point);
    const float vn = dot(n, vr) - 0.01f;
    const VehicleVec3 t = sub(vr, scale(n, vn));
    const float slide = std::sqrt(dot(t, t));
    if (slide != 0) impulse = add(impulse, frictionImpulse(body, r, t, slide, contact.depth * friction * 9000.1f));
    applyImpulse(body, impulse, r);
}

void applyFloorContactRule(const VehicleCollisionBody& collision, std::uint8_t surface, FloorContact& contact) {
    contact.flags = 0;
    if (!collision.spheresOn || surface == 6) return;
    const bool kind = surface == 1 || surface == 15 || collision.surfaceKind == 1 || collision.surfaceKind == 15;
    // The absolute value treats floors and undersides alike; flagged contacts lean about 45
    // degrees or more from level. Either the cell's surface or the body's own kind can bring the
    // rule in.
    if (kind && std::fabs(contact.normal[1]) <= kSteepContact) contact.flags = kFloorContactNoLift;
}

bool collideVehicleWithFloor(VehicleRigidBody& body, const FloorMesh& mesh, const VehicleCollisionBody& collision,
                             FloorTracker& tracker, float friction, float linearDamping, float angularDamping,
                             float dt, const FloorContactHook* onContact) {
    if (tracker.cell == -1 || dt == 0) return false;
    bool touched = false;
    float remaining = dt;
    for (int pass = 1; pass <= kFloorPasses; ++pass) {
        std::array<VehicleVec3, 8> points{};
        std::array<VehicleVec3, 8> velocities{};
        std::array<int, 8> cells{};
        for (std::size_t k = 0; k < 8; ++k) {
            points[k] = bodyToWorld(body, collision.probePoints[k]);
            // The probe moves as the body point it belongs to, also when the walk below pulls
            // the probe back onto the mesh border.
            velocities[k] = pointVelocity(body, points[k]);
            cells[k] = walkFloor(mesh, tracker.cell, body.position, points[k], FloorWalkEdge::Clamp);
        }
        FloorContacts contacts;
        if (collision.spheresOn && !collision.spheres.centres.empty()) {
            sweepVehicleSpheres(mesh, tracker, body, collision.spheres, collision.driven, remaining, contacts);
        }
        for (std::size_t k = 0; k < 8; ++k) {
            if (cells[k] < 0) continue;
            sweepFloorPoint(mesh, remaining, cells[k], points[k], velocities[k], contacts, collision.stopAtMarkedCells);
        }
        if (contacts.list.empty()) {
            integrateRigidBody(body, linearDamping, angularDamping, remaining);
            remaining = 0;
            break;
        }
        // Stops a little short of the contact, so rounding does not carry the point through the
        // plane. With 0.02 remaining and the earliest contact at 0.25, e is 0.0049995.
        const float e = std::max(0.0f, contacts.earliest * remaining * 0.9999f);
        if (e > 0) {
            integrateRigidBody(body, linearDamping, angularDamping, e);
            trackFloorCell(mesh, tracker, body.position);
        }
        const float upY = bodyAxes(body).up[1];
        for (FloorContact& contact : contacts.list) {
            // The hook runs before this contact's flags and impulse are set, so it sees the speed
            // of the hit, though impulses of earlier contacts in the list are already in.
            if (onContact != nullptr && *onContact) (*onContact)(body, contact);
            const std::uint8_t surface = mesh.triangle(contact.cell).surface;
            applyFloorContactRule(collision, surface, contact);
            floorContactImpulse(body, contact, surface, friction, upY);
        }
        remaining -= e;
        touched = true;
        if (pass == kFloorPasses || remaining <= 0) break;
        // Off the mesh there is no cell to walk from, so the push-out below is skipped too.
        if (tracker.cell == -1) return true;
    }

    // The body has moved since the sweeps, so points and cells are worked out afresh.
    for (std::size_t k = 0; k < 8; ++k) {
        VehicleVec3 p = bodyToWorld(body, collision.probePoints[k]);
        int cell = walkFloor(mesh, tracker.cell, body.position, p, FloorWalkEdge::Clamp);
        if (cell < 0) continue;
        const assets::CollisionTriangle* t = &mesh.triangle(cell);
        float h = planeHeight(*t, p);
        if (!(h < 0)) continue;
        if (h < -0.1f && (mesh.cell(cell).edgeFlags & 1) != 0) {
            // Unlike in the sweep, the contact moves to the second cell, taking its plane and
            // surface; without one the point is left alone.
            cell = secondFloorCell(mesh, p, cell);
            if (cell < 0) continue;
            t = &mesh.triangle(cell);
            h = planeHeight(*t, p);
        }
        floorPushImpulse(body, {0, p, t->normal, cell, -h, 0}, t->surface, friction, collision.mass);
    }
    // Time is left only when the passes ran out. That time is dropped, and the spin is stopped
    // with it.
    if (remaining > 0) body.angularVelocity = {};
    return touched;
}

}  // namespace vorel::runtime
