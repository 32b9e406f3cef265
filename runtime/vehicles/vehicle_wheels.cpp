/*
 * Advances a driven vehicle by one step, from wheel rays to the moved body. Steering and throttle
 * update the drivetrain first; the rays then give each wheel a compression and a suspension force,
 * which in turn feeds the tyre force. Wheel spin is advanced before the drivetrain, and the
 * gathered forces are applied before the body is integrated. The ray is passed in as a function,
 * so the same wheel code runs against the collision world or a floor mesh.
 */
#include "runtime/vehicles/vehicle_wheels.hpp"

#include "runtime/script/script_arguments.hpp"
#include "runtime/vehicles/floor_walk.hpp"
#include "runtime/vehicles/vehicle_collision.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vorel::runtime {

namespace {

// Interpolates between table points a tenth apart: x 0.25 scales to 2.5 and lands halfway between
// points 2 and 3. Index 9 is the last one interpolated, which keeps at + 1 inside the table; above
// it the caller's value is returned.
float curve(const std::array<float, 11>& table, float x, float beyond) {
    const float scaled = x * 10;
    const std::int32_t i = saturatedInt32(scaled);
    if (i < 0) return table[0];
    if (i > 9) return beyond;
    float f = std::clamp(scaled - static_cast<float>(i), 0.0f, 1.0f);
    // clamp lets NaN through, because both of its comparisons are false.
    if (std::isnan(f)) f = 0;
    const auto at = static_cast<std::size_t>(i);
    return table[at] + (table[at + 1] - table[at]) * f;
}

}  // namespace

// Entries near the segment's box are narrowed by state, layer and filter, then their triangles are
// tested one by one, keeping the nearest crossing.
std::optional<WheelHit> castWheelRay(const CollisionWorld& world, const VehicleVec3& from, const VehicleVec3& to,
                                     const std::function<bool(const CollisionWorld::Entry&)>& filter) {
    const VehicleVec3 boxMin{std::min(from[0], to[0]), std::min(from[1], to[1]), std::min(from[2], to[2])};
    const VehicleVec3 boxMax{std::max(from[0], to[0]), std::max(from[1], to[1]), std::max(from[2], to[2])};
    const VehicleVec3 along = sub(to, from);
    // Any value above 1 lies beyond the segment, so 2 means that nothing has been hit yet.
    float best = 2;
    WheelHit hit{{}, {0, 1, 0}};
    world.entriesNear(boxMin, boxMax, [&](const CollisionWorld::Entry& entry) {
        if (!entry.enabled || entry.item.nodes.empty() || !kWallGroundLayer.passes(entry.layer)) return;
        if (filter && filter(entry)) return;
        const assets::CollisionItem& item = entry.item;
        CollisionWorld::walkSources(item, 0, boxMin, boxMax, [&](const assets::CollisionTriangle& triangle) {
            const VehicleVec3& n = triangle.normal;
            const float a = dot(n, from) - triangle.distance;
            const float b = dot(n, to) - triangle.distance;
            // The segment must start on or in front of the plane and end behind it. That also
            // keeps a - b above zero for the division: heights 0.9 and -0.1 give t 0.9.
            if (!(a >= 0 && b < 0)) return;
            const float t = a / (a - b);
            if (!(t < best)) return;
            const VehicleVec3 p = add(from, scale(along, t));
            // The point is inside when it never lies on opposite sides of two edges. This works
            // for either winding, and a point exactly on an edge counts as inside.
            bool positive = false, negative = false;
            for (int c = 0; c < 3; ++c) {
                const float* v0 = &item.vertices[std::size_t{triangle.corners[c]} * 3];
                const float* v1 = &item.vertices[std::size_t{triangle.corners[(c + 1) % 3]} * 3];
                const VehicleVec3 edge{v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
                const VehicleVec3 toPoint{p[0] - v0[0], p[1] - v0[1], p[2] - v0[2]};
                const float side = dot(cross(edge, toPoint), n);
                positive = positive || side > 0;
                negative = negative || side < 0;
            }
            if (positive && negative) return;
            best = t;
            hit = {p, n};
        });
    });
    if (best <= 1) return hit;
    return std::nullopt;
}

std::optional<WheelHit> castFloorWheelRay(const FloorMesh& mesh, int cell, const VehicleVec3& origin,
                                          const VehicleVec3& from, const VehicleVec3& to) {
    if (cell < 0) return std::nullopt;
    VehicleVec3 target = from;
    // The ray needs the cell under its own start, which may differ from the one under the body, so
    // the floor is walked from origin to there first.
    const int start = walkFloor(mesh, cell, origin, target, FloorWalkEdge::Fail);
    if (start < 0) return std::nullopt;
    const VehicleVec3 along = sub(to, from);
    const float length = std::sqrt(dot(along, along));
    // A zero-length ray keeps a zero direction and avoids dividing by 0.
    const VehicleVec3 direction = length > 0 ? scale(along, 1 / length) : VehicleVec3{};
    const FloorRayHit hit = floorRay(mesh, start, from, direction, length);
    if (!hit.hit) return std::nullopt;
    return WheelHit{hit.point, mesh.triangle(hit.cell).normal};
}

float suspensionStiffnessCurve(float x) { return curve(kStiffnessTable, x, 1.0f); }

float suspensionDampingCurve(float x) { return curve(kDampingTable, x, 0.25f); }

// Equals the travel while that exceeds the radius by at least 0.001, and otherwise stays just
// longer than the radius: radius 0.35 gives 0.6 for travel 0.6, but 0.351 for travel 0.3.
float wheelRayLength(const WheelSuspension& s) { return s.radius + std::max(0.001f, s.travel - s.radius); }

// Spring force grows with compression and damping works against the speed v. Travel 0.6 and length
// 0.45 give compression 0.25, so x is 2.5 and the tables are read halfway between points 2 and 3.
float suspensionForce(const WheelSuspension& s, float length, float v, float strength) {
    // Without travel there is no compression to measure: the spring term contributes nothing.
    const float c = s.travel != 0 ? std::clamp((s.travel - length) / s.travel, 0.0f, 1.0f) : 0.0f;
    const float x = 10 * c;
    const std::int32_t i = saturatedInt32(x);
    // Values at full compression, matching the last table points: 1 * 3000 * 3 and 0.25 * 1400 *
    // 0.9.
    float spring = 9000;
    float damper = 315;
    if (i <= 9) {
        const std::size_t at = static_cast<std::size_t>(std::max(i, std::int32_t{0}));
        float f = std::clamp(x - static_cast<float>(at), 0.0f, 1.0f);
        if (std::isnan(f)) f = 0;
        spring = (kStiffnessTable[at] + (kStiffnessTable[at + 1] - kStiffnessTable[at]) * f) * 3000 * 3;
        damper = (kDampingTable[at] + (kDampingTable[at + 1] - kDampingTable[at]) * f) * 1400 * 0.9f;
    }
    const float force =
        s.stiffness * strength * spring - v * damper * strength * (v >= 0 ? s.dampingExtend : s.dampingCompress);
    // The ground can push but not pull, so strong damping on a departing wheel ends at 0; a NaN
    // force also becomes 0.
    return force > 0 ? force : 0.0f;
}

// Returns one state per wheel in the order of the wheels, hit or not, so callers can index both
// lists alike.
std::vector<WheelState> applyWheelForces(VehicleRigidBody& body, const std::vector<VehicleWheel>& wheels,
                                         float strength, const WheelRay& ray) {
    std::vector<WheelState> states;
    states.reserve(wheels.size());
    const VehicleAxes axes = bodyAxes(body);
    const VehicleVec3& up = axes.up;
    const VehicleVec3 down = scale(up, -1);
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        const WheelSuspension& s = wheels[i].suspension;
        WheelState state;
        const VehicleVec3 local{s.attach[0] + s.sideOffset, s.attach[1], s.attach[2]};
        state.attach = add(body.position,
                           add(add(scale(axes.side, local[0]), scale(up, local[1])), scale(axes.forward, local[2])));
        // These values stand for a wheel in the air and are replaced only when the ray hits.
        state.contact = add(state.attach, scale(down, s.travel));
        state.normal = up;
        state.length = wheelRayLength(s);
        // The ray starts 0.99 above the attach point, so ground that has risen past that point is
        // still found.
        const std::optional<WheelHit> hit =
            ray(add(state.attach, scale(up, 0.99f)), add(state.attach, scale(down, state.length)));
        if (hit) {
            state.onGround = true;
            // A hit above the attach point is moved down to it, giving length 0 and thus full
            // compression when there is travel.
            state.contact = dot(sub(hit->point, state.attach), down) < 0 ? state.attach : hit->point;
            state.normal = hit->normal;
            const VehicleVec3 gap = sub(state.attach, state.contact);
            state.length = std::sqrt(dot(gap, gap));
            const float speed = dot(pointVelocity(body, state.attach), state.normal);
            state.force = suspensionForce(s, state.length, speed, strength);
            // Only the first four wheels carry the body, and they push at the attach point.
            if (i <= 3) addForceAtPoint(body, scale(state.normal, state.force), state.attach);
        }
        states.push_back(state);
    }
    return states;
}

// With justWoken set the wheels are skipped and the returned list is empty, while the drivetrain
// and the body still go through the rest of the step.
std::vector<WheelState> stepVehiclePhysics(VehicleRigidBody& body, DrivetrainState& drivetrain,
                                           const VehicleRecord& record, const BodyInputs& inputs, bool justWoken,
                                           const WheelRay& worldRay, float dt, VehicleFloor* floor) {
    // Kept from before any force is applied, to be restored if the floor has lost the body.
    const VehicleVec3 heldVelocity = body.velocity;
    const VehicleVec3 heldSpin = body.angularVelocity;
    const VehicleAxes axes = bodyAxes(body);
    const float fs = dot(body.velocity, axes.forward);
    const float speedSquared = dot(body.velocity, body.velocity);
    float linearDamping = vehicleLinearDamping(record.dampingLinear, std::sqrt(speedSquared));
    steerVehicle(drivetrain, record.engine.steering, inputs.steer, axes.forward, body.velocity);
    // When the drivetrain control returns false, a fixed damping replaces the one derived from
    // speed.
    if (!controlDrivetrain(drivetrain, record.engine, inputs, fs, speedSquared)) linearDamping = 0.2f;
    drivetrain.lastSteer = inputs.steer;

    std::vector<WheelGripSpec> grips;
    grips.reserve(record.wheels.size());
    for (const VehicleWheel& wheel : record.wheels) grips.push_back(wheel.grip);
    // The loops below index the spin states by wheel, so there must be one for each wheel of the
    // record.
    drivetrain.wheels.resize(record.wheels.size());

    std::vector<WheelState> states;
    if (!justWoken) {
        for (std::size_t i = 0; i < grips.size(); ++i) setupWheel(drivetrain.wheels[i], grips[i], i, drivetrain, axes);
        if (floor != nullptr) {
            const VehicleFloor& f = *floor;
            const WheelRay floorRay = [&f, &body](const VehicleVec3& from, const VehicleVec3& to) {
                return castFloorWheelRay(f.mesh, f.tracker.cell, body.position, from, to);
            };
            states = applyWheelForces(body, record.wheels, record.wheelSuspensionScale, floorRay);
        } else {
            states = applyWheelForces(body, record.wheels, record.wheelSuspensionScale, worldRay);
        }
        for (std::size_t i = 0; i < grips.size(); ++i) {
            WheelSpinState& spin = drivetrain.wheels[i];
            if (i <= 3) {
                const TyreContact contact{states[i].contact, states[i].normal, states[i].force};
                applyTyreForce(body, spin, grips[i], record.wheels[i].suspension.radius, contact,
                               record.engine.tyreForceScale);
            } else {
                // Wheels past the fourth get no tyre force and copy the wheel two places earlier:
                // 4 follows 2 and 5 follows 3. The source has already been through this loop, so
                // its speed is this step's.
                spin.spinSpeed = drivetrain.wheels[i - 2].spinSpeed;
                spin.skid = drivetrain.wheels[i - 2].skid;
            }
            spinWheel(spin, drivetrain, dt);
        }
    }
    // fs is still the forward speed from the start of the step, before the wheel forces take
    // effect.
    stepDrivetrain(drivetrain, record.engine, grips, fs);
    applyRigidBodyForces(body, dt);
    if (floor == nullptr) {
        integrateRigidBody(body, linearDamping, record.dampingAngular, dt);
        return states;
    }
    floor->collision.driven = inputs.driven;
    if (floor->tracker.cell < 0) {
        // A body the floor has lost is not integrated; left alone, gravity would pile up in its
        // velocity and be let go at once when the floor finds it again.
        body.velocity = heldVelocity;
        body.angularVelocity = heldSpin;
        return states;
    }
    // On a floor this call takes over the damping and the time step, in place of
    // integrateRigidBody.
    collideVehicleWithFloor(body, floor->mesh, floor->collision, floor->tracker, 0.5f, linearDamping,
                            record.dampingAngular, dt, &floor->onFloorContact);
    return states;
}

// The starting state: engine at idle speed and one default spin state per wheel, so the first step
// finds the wheel list already at its full size.
DrivetrainState vehicleDrivetrain(const VehicleRecord& record) {
    DrivetrainState d;
    d.engineRpm = record.engine.idleRpm;
    d.clutch = 0;
    d.gear = 2;
    d.driveFactor = 1;
    d.wheels.assign(record.wheels.size(), WheelSpinState{});
    return d;
}

}  // namespace vorel::runtime
