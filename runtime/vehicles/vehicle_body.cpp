/*
 * Moves a vehicle as one rigid body and sets up its pose, mass and inertia. Forces gather in the
 * body until applyRigidBodyForces turns them, with gravity, into velocity; integrateRigidBody then
 * damps the velocities and moves the pose, so callers add forces first and keep that order, as
 * stepRigidBody does. Impulses skip the accumulators and change velocity at once. The body's
 * position is its centre of mass in world space, while inverse inertia is held per body axis, and
 * bodyAxes links the two frames.
 */
#include "runtime/vehicles/vehicle_body.hpp"

#include "runtime/script/script_arguments.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vorel::runtime {

namespace {

// 1 / x, or 0 where that is not a finite number: a zero (or NaN) mass or moment makes the
// body immovable about it instead of filling it with infinities.
float safeInverse(float x) {
    const float inverse = 1.0f / x;
    return std::isfinite(inverse) ? inverse : 0.0f;
}

// The share of a velocity kept over dt under a damping given as the fraction lost per
// second. A fraction above 1 loses everything, and a NaN one damps nothing, where powf of
// a negative or NaN base would put NaN into the body.
float retained(float damping, float dt) {
    float base = 1 - damping;
    if (std::isnan(base)) return 1;
    if (base < 0) base = 0;
    // The power makes damping independent of the step length: 0.5 over 1/30 s keeps about 0.977,
    // and thirty such steps keep 0.5.
    return std::pow(base, dt);
}

}  // namespace

VehicleAxes bodyAxes(const VehicleRigidBody& body) {
    const auto [x, y, z, w] = body.orientation;
    // Dividing by the squared length gives unit axes even from a quaternion that has drifted from
    // length 1. An all-zero quaternion has no valid result.
    const float s = 2.0f / (x * x + y * y + z * z + w * w);
    VehicleAxes axes;
    axes.side = {1 - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y)};
    axes.up = {s * (x * y - w * z), 1 - s * (x * x + z * z), s * (y * z + w * x)};
    axes.forward = {s * (x * z + w * y), s * (y * z - w * x), 1 - s * (x * x + y * y)};
    return axes;
}

VehicleVec3 bodyToWorld(const VehicleRigidBody& body, const VehicleVec3& local) {
    const VehicleAxes a = bodyAxes(body);
    return add(body.position, add(add(scale(a.side, local[0]), scale(a.up, local[1])), scale(a.forward, local[2])));
}

// A turn about the world y axis. Heading 0 faces +z, and a quarter turn (pi/2) brings forward to
// +x.
VehicleQuat headingOrientation(float heading) { return {0, std::sin(heading / 2), 0, std::cos(heading / 2)}; }

VehicleVec3 pointVelocity(const VehicleRigidBody& body, const VehicleVec3& point) {
    return add(body.velocity, cross(body.angularVelocity, sub(point, body.position)));
}

// Takes v into body axes with the dot products, scales each part by its own inverse moment and
// rebuilds the world vector, so no world-space tensor has to be kept up to date as the body turns.
VehicleVec3 worldInverseInertia(const VehicleRigidBody& body, const VehicleVec3& v) {
    const VehicleAxes a = bodyAxes(body);
    return add(add(scale(a.side, dot(a.side, v) * body.inverseInertia[0]),
                   scale(a.up, dot(a.up, v) * body.inverseInertia[1])),
               scale(a.forward, dot(a.forward, v) * body.inverseInertia[2]));
}

float forwardSpeed(const VehicleRigidBody& body) { return dot(body.velocity, bodyAxes(body).forward); }

std::array<float, 16> vehicleNodeMatrix(const VehicleRigidBody& body, const VehicleVec3& o) {
    const VehicleAxes a = bodyAxes(body);
    // Undoes the centre-of-mass shift made in vehicleRigidBody: the offset is turned with the body
    // and then subtracted. The result is column-major, with the translation in elements 12 to 14.
    const VehicleVec3 at =
        sub(body.position, add(add(scale(a.side, o[0]), scale(a.up, o[1])), scale(a.forward, o[2])));
    return {a.side[0], a.side[1], a.side[2], 0, a.up[0], a.up[1], a.up[2], 0,
            a.forward[0], a.forward[1], a.forward[2], 0, at[0], at[1], at[2], 1};
}

void addForceAtPoint(VehicleRigidBody& body, const VehicleVec3& force, const VehicleVec3& point) {
    body.force = add(body.force, force);
    // Only the part of the force across the arm turns the body; a force through the centre adds no
    // torque.
    body.torque = add(body.torque, cross(sub(point, body.position), force));
}

void applyImpulse(VehicleRigidBody& body, const VehicleVec3& impulse, const VehicleVec3& arm) {
    // Checked on mass alone, so an immovable body takes no spin either, even if its inverse
    // inertia is not 0.
    if (body.inverseMass == 0) return;
    body.velocity = add(body.velocity, scale(impulse, body.inverseMass));
    body.angularVelocity = add(body.angularVelocity, worldInverseInertia(body, cross(arm, impulse)));
}

void limitForwardSpeed(VehicleRigidBody& body, float limit) {
    const float s = forwardSpeed(body);
    if (s == 0) return;
    const float magnitude = std::fabs(s);
    // Scales the whole velocity, sideways and vertical parts included, so its direction stays the
    // same. Forward speed 20 under a limit of 15 gives a factor of 0.75; reversing is limited
    // alike. The zero check above prevents 0 / 0.
    body.velocity = scale(body.velocity, std::min(limit, magnitude) / magnitude);
}

void applyRigidBodyForces(VehicleRigidBody& body, float dt) {
    // An immovable body keeps its velocities; gravity as a force would be -39 / 0.
    if (body.inverseMass != 0) {
        // Dividing by the inverse mass makes the fall independent of mass: each 1/30 s step adds
        // 1.3 downwards.
        body.force[1] += -kVehicleGravity / body.inverseMass;
        body.velocity = add(body.velocity, scale(body.force, body.inverseMass * dt));
        body.angularVelocity = add(body.angularVelocity, scale(worldInverseInertia(body, body.torque), dt));
        const float spin = std::sqrt(dot(body.angularVelocity, body.angularVelocity));
        // Caps the spin at a quarter turn per step, about 47 rad/s at 1/30 s, because the
        // orientation update in integrateRigidBody is a first-order one that goes badly wrong over
        // large angles.
        if (spin * dt > 1.5707964f) body.angularVelocity = scale(body.angularVelocity, 1.5707964f / dt / spin);
    }
    body.force = {};
    body.torque = {};
}

void integrateRigidBody(VehicleRigidBody& body, float linearDamping, float angularDamping, float dt) {
    // Damping comes before the move, so position and orientation advance with the velocities the
    // body keeps after the step.
    body.velocity = scale(body.velocity, retained(linearDamping, dt));
    body.angularVelocity = scale(body.angularVelocity, retained(angularDamping, dt));
    body.position = add(body.position, scale(body.velocity, dt));
    const VehicleVec3& w = body.angularVelocity;
    VehicleQuat& q = body.orientation;
    const VehicleVec3 v{q[0], q[1], q[2]};
    // First-order quaternion step, q + dt/2 * (w, 0) * q: this is the vector part of the product,
    // and -dot(w, v) below is the scalar part.
    const VehicleVec3 spin = add(scale(w, q[3]), cross(w, v));
    const float h = dt / 2;
    const VehicleQuat next{q[0] + h * spin[0], q[1] + h * spin[1], q[2] + h * spin[2], q[3] + h * -dot(w, v)};
    const float length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2] + next[3] * next[3]);
    // The step lengthens the quaternion slightly, so it is normalised again. If the length is zero
    // or not finite, the old orientation stays.
    if (length > 0 && std::isfinite(length)) q = {next[0] / length, next[1] / length, next[2] / length, next[3] / length};
    body.force = {};
    body.torque = {};
}

void stepRigidBody(VehicleRigidBody& body, float linearDamping, float angularDamping, float dt) {
    applyRigidBodyForces(body, dt);
    integrateRigidBody(body, linearDamping, angularDamping, dt);
}

bool updateVehicleActivation(VehicleRigidBody& body, float dt) {
    if (dot(body.velocity, body.velocity) < kSleepSpeedSquared &&
        dot(body.angularVelocity, body.angularVelocity) < kSleepSpinSquared) {
        // Both speeds must stay low (below 0.8 linear and 1 angular) for more than 0.75 s without
        // a break, which is the 23rd step at 1/30 s. The timer is not reset on falling asleep, so
        // the body stays asleep until a faster motion clears it.
        body.sleepTimer += dt;
        if (body.sleepTimer > kSleepDelay) {
            body.velocity = {};
            body.angularVelocity = {};
            return false;
        }
        return true;
    }
    body.sleepTimer = 0;
    return true;
}

int vehicleWorldSteps(float& carry, float frameTime) {
    const float t = carry + frameTime;
    if (t < kVehicleStep) {
        carry = t;
        return 0;
    }
    const std::int32_t n = saturatedInt32(t / kVehicleStep);
    // The carry is taken from the uncapped count, so time beyond two steps is dropped and does not
    // pile up after a slow frame. A total of 0.12 s holds 3 steps: 2 are returned and 0.02 s is
    // carried.
    carry = t - static_cast<float>(n) * kVehicleStep;
    return n < 2 ? n : 2;
}

float vehicleLinearDamping(float drag, float speed) {
    // Maps speeds from 0 to 25 onto 0 to 1, then squares: at 12.5 a quarter of the drag applies,
    // and from 25 up all of it.
    const float s = std::min(speed, 25.0f) * 0.04f;
    return std::clamp(drag * (s * s), 0.0f, 1.0f);
}

VehicleVec3 vehicleClassInverseInertia(const std::string& className) {
    static const std::string kVan = "vehicle_van_donut";
    // Matches the end of the name, case-sensitively, so any prefix is accepted; the size check
    // keeps the start index from wrapping.
    const bool van = className.size() >= kVan.size() &&
                     className.compare(className.size() - kVan.size(), kVan.size(), kVan) == 0;
    if (van) {
        return {std::bit_cast<float>(0x386729e0u), std::bit_cast<float>(0x381545f4u),
                std::bit_cast<float>(0x3849c692u)};
    }
    return {std::bit_cast<float>(0x391160ecu), std::bit_cast<float>(0x38619e22u), std::bit_cast<float>(0x39ba6ea8u)};
}

VehicleVec3 vehicleLocalInertia(float mass, const VehicleVec3& boxMin, const VehicleVec3& boxMax,
                                const std::optional<VehicleVec3>& inertiaScale) {
    const VehicleVec3 l = sub(boxMax, boxMin);
    // Solid box formula: mass / 12 times the sum of the squares of the two edges across the axis.
    // Mass 12 and edges 2, 1, 4 give 17, 20 and 5.
    const float k = mass * 0.083333336f;
    VehicleVec3 inertia{k * (l[1] * l[1] + l[2] * l[2]), k * (l[0] * l[0] + l[2] * l[2]),
                        k * (l[0] * l[0] + l[1] * l[1])};
    if (inertiaScale) {
        for (int i = 0; i < 3; ++i) inertia[i] *= (*inertiaScale)[i];
    }
    return inertia;
}

VehicleRigidBody vehicleRigidBody(const VehicleRecord& record, const VehicleVec3& position, float heading) {
    VehicleRigidBody body;
    body.orientation = headingOrientation(heading);
    body.position = position;
    // Needs the orientation and the model origin set first: the centre of mass is turned by the
    // heading and added, which leaves position at the body centre.
    body.position = bodyToWorld(body, record.centreOfMass);
    body.inverseMass = safeInverse(2 * record.mass);
    body.inverseInertia = vehicleClassInverseInertia(record.className);
    return body;
}

VehicleRigidBody vehicleRigidBody(const VehicleRecord& record, const VehicleVec3& position, float heading,
                                  const VehicleVec3& boxMin, const VehicleVec3& boxMax, float massScale) {
    // Only the pose lasts from the simpler overload; its inverse mass and class inertia are both
    // replaced by the box-based values.
    VehicleRigidBody body = vehicleRigidBody(record, position, heading);
    setVehicleMassScale(body, record, boxMin, boxMax, massScale);
    return body;
}

void setVehicleMassScale(VehicleRigidBody& body, const VehicleRecord& record, const VehicleVec3& boxMin,
                         const VehicleVec3& boxMax, float massScale) {
    const VehicleVec3 inertia = vehicleLocalInertia(record.mass, boxMin, boxMax, record.inertiaScale);
    // Mass and moments take the same factor, so their ratio holds at every scale. A factor of 0
    // makes the body immovable in both respects. Pose and velocities are left alone.
    body.inverseMass = safeInverse(record.mass * massScale);
    for (int i = 0; i < 3; ++i) body.inverseInertia[i] = safeInverse(inertia[i] * massScale);
}

}  // namespace vorel::runtime
