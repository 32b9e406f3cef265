/*
 * Checks the motion of a vehicle's rigid body and the rules around it. A step turns gathered
 * forces and gravity into velocity, then moves the body by the new velocity; other tests cover
 * impulses, falling asleep, splitting frame time into fixed steps, building a body from a record,
 * and limiting speed. Expected values come from closed formulas, a double-precision calculation or
 * exact bit patterns. An inverse mass of 0 marks an immovable body throughout.
 */
#include "runtime/vehicles/vehicle_body.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace {

using namespace vorel::runtime;

constexpr float kDt = 1.0f / 30;

// The three inverse inertias differ, so a mix-up of axes changes the result.
VehicleRigidBody freeBody(float mass) {
    VehicleRigidBody body;
    body.inverseMass = 1 / mass;
    body.inverseInertia = {1e-3f, 2e-3f, 5e-4f};
    return body;
}

// The rotation of a quaternion in double precision, columns as rows of the result.
std::array<std::array<double, 3>, 3> rotation(const VehicleQuat& q) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length makes this a proper rotation for a quaternion of any length
    // above 0, which the unnormalised random ones below rely on.
    const double s = 2 / n;
    return {{{1 - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y)},
             {s * (x * y - w * z), 1 - s * (x * x + z * z), s * (y * z + w * x)},
             {s * (x * z + w * y), s * (y * z - w * x), 1 - s * (x * x + y * y)}}};
}

TEST(VehicleBody, FreeFall) {
    VehicleRigidBody body = freeBody(1400);
    body.position = {0, 100, 0};
    for (int i = 0; i < 30; ++i) stepRigidBody(body, 0, 0, kDt);
    // v after n steps is -39 n dt; the position sums the velocities after each step.
    EXPECT_NEAR(body.velocity[1], -39.0f, 1e-4f);
    // 465 is 1 + 2 + ... + 30 and 900 is 30 squared, so the fall is 20.15. Moving by the velocity
    // from before each step would give less, 18.85.
    EXPECT_NEAR(body.position[1] - 100, -39.0 / 900 * 465, 1e-3);
    EXPECT_EQ(body.velocity[0], 0);
    EXPECT_EQ(body.angularVelocity, (VehicleVec3{}));
    // The step clears the gathered force, so a lasting force has to be added again before each
    // step.
    EXPECT_EQ(body.force, (VehicleVec3{}));

    // An immovable body gets no gravity (which would be -39 / 0) and keeps its velocities.
    VehicleRigidBody fixed = freeBody(1400);
    fixed.inverseMass = 0;
    fixed.velocity = {1, 2, 3};
    // This force is off centre and the inverse inertia is not zero, so only the check on the mass
    // keeps the body from spinning.
    addForceAtPoint(fixed, {5, 0, 0}, {0, 1, 0});
    stepRigidBody(fixed, 0, 0, kDt);
    EXPECT_EQ(fixed.velocity, (VehicleVec3{1, 2, 3}));
    EXPECT_EQ(fixed.angularVelocity, (VehicleVec3{}));
    // Immovable means unaffected by forces, not at rest: the body still travels 3 / 30 = 0.1 along
    // z.
    EXPECT_NEAR(fixed.position[2], 0.1f, 1e-6f);
}

TEST(VehicleBody, ImpulsesAndForces) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int trial = 0; trial < 20; ++trial) {
        VehicleRigidBody body = freeBody(700);
        // Left at its random length on purpose, since the body must turn its inertia correctly
        // even then.
        VehicleQuat q{u(random), u(random), u(random), u(random)};
        body.orientation = q;
        const VehicleVec3 impulse{u(random) * 50, u(random) * 50, u(random) * 50};
        const VehicleVec3 arm{u(random), u(random), u(random)};
        applyImpulse(body, impulse, arm);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(body.velocity[i] * 700, impulse[i], 1e-3);
        // Oracle: R diag(I^-1) R^T (arm x impulse) in double.
        const auto r = rotation(q);
        const double torque[3] = {double{arm[1]} * impulse[2] - double{arm[2]} * impulse[1],
                                  double{arm[2]} * impulse[0] - double{arm[0]} * impulse[2],
                                  double{arm[0]} * impulse[1] - double{arm[1]} * impulse[0]};
        for (int i = 0; i < 3; ++i) {
            double expected = 0;
            for (int a = 0; a < 3; ++a) {
                // Each body axis takes the part of the torque along it, scales that by its own
                // inverse inertia and adds it back in world directions.
                const double along = r[a][0] * torque[0] + r[a][1] * torque[1] + r[a][2] * torque[2];
                expected += r[a][i] * along * body.inverseInertia[static_cast<std::size_t>(a)];
            }
            EXPECT_NEAR(body.angularVelocity[i], expected, 1e-5);
        }
    }
    VehicleRigidBody still = freeBody(700);
    still.inverseMass = 0;
    applyImpulse(still, {1, 1, 1}, {1, 0, 0});
    EXPECT_EQ(still.velocity, (VehicleVec3{}));
    EXPECT_EQ(still.angularVelocity, (VehicleVec3{}));

    // A force through the centre leaves the spin alone; off centre it adds r x F as torque.
    VehicleRigidBody body = freeBody(700);
    body.angularVelocity = {0.5f, -0.25f, 2};
    addForceAtPoint(body, {100, 0, 0}, body.position);
    EXPECT_EQ(body.torque, (VehicleVec3{}));
    applyRigidBodyForces(body, kDt);
    // The spin must stay exactly equal. A gyroscopic term would change it, because the axes have
    // unequal inertia.
    EXPECT_EQ(body.angularVelocity, (VehicleVec3{0.5f, -0.25f, 2}));
    addForceAtPoint(body, {0, 0, 10}, {0, 2, 0});
    // (0, 2, 0) x (0, 0, 10) = (2 * 10, 0, 0).
    EXPECT_EQ(body.torque, (VehicleVec3{20, 0, 0}));
}

TEST(VehicleBody, SpinLimitAndUnitOrientation) {
    VehicleRigidBody body = freeBody(700);
    body.angularVelocity = {0, 100, 0};
    applyRigidBodyForces(body, kDt);
    // The cap is a quarter turn per step: pi / 2 * 30 = 47.12 rad/s.
    EXPECT_NEAR(body.angularVelocity[1], 47.12f, 0.01f);

    std::mt19937 random(11);
    std::uniform_real_distribution<float> u(-30, 30);
    VehicleRigidBody spun = freeBody(700);
    spun.orientation = headingOrientation(0.3f);
    // Without renormalising, rounding errors would add up over this many steps and the length
    // would drift from 1.
    for (int i = 0; i < 10000; ++i) {
        spun.angularVelocity = {u(random), u(random), u(random)};
        addForceAtPoint(spun, {u(random) * 100, u(random) * 100, u(random) * 100}, {u(random), u(random), u(random)});
        stepRigidBody(spun, 0.1f, 0.3f, kDt);
        const VehicleQuat& q = spun.orientation;
        ASSERT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-6f) << i;
    }
}

TEST(VehicleBody, SleepRule) {
    VehicleRigidBody body = freeBody(700);
    // Linear and angular speed squared are 0.5 each. Both pass under 0.64 on their own, while
    // their sum of 1 would not, so the rule must test them separately.
    body.velocity = {0.5f, 0, 0.5f};
    body.angularVelocity = {0, std::sqrt(0.5f), 0};
    // 22 steps last 0.733 s and 23 last 0.767 s; sleep sets in on the 23rd call and zeroes both
    // velocities.
    for (int call = 1; call <= 22; ++call) ASSERT_TRUE(updateVehicleActivation(body, kDt)) << call;
    EXPECT_FALSE(updateVehicleActivation(body, kDt));
    EXPECT_EQ(body.velocity, (VehicleVec3{}));
    EXPECT_EQ(body.angularVelocity, (VehicleVec3{}));
    EXPECT_FALSE(updateVehicleActivation(body, kDt));  // stays asleep, timer kept
    body.velocity = {1, 0, 0};
    EXPECT_TRUE(updateVehicleActivation(body, kDt));
    EXPECT_EQ(body.sleepTimer, 0);
    // The threshold is one float above 0.64.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(kSleepSpeedSquared), std::bit_cast<std::uint32_t>(0.64f) + 1);
}

TEST(VehicleBody, StepsPerFrame) {
    struct Case {
        std::vector<float> frames;
        std::vector<int> steps;
        float carry;
    };
    // Unused time is carried over: 0.02 is too short for a step, and a second 0.02 makes 0.04, one
    // step with 0.0067 left. A frame of 0.2 s would hold six steps but gets two, and the rest is
    // dropped rather than carried, so a long stall is not made up later.
    const std::vector<Case> cases = {
        {{0.02f}, {0}, 0.02f},
        {{0.02f, 0.02f}, {0, 1}, 0.04f - 1.0f / 30},
        {{0.2f}, {2}, 0},
        {{0.05f, 0.06f}, {1, 2}, 0.11f - 3.0f / 30},
    };
    for (const Case& c : cases) {
        float carry = 0;
        for (std::size_t i = 0; i < c.frames.size(); ++i) EXPECT_EQ(vehicleWorldSteps(carry, c.frames[i]), c.steps[i]);
        EXPECT_NEAR(carry, c.carry, 1e-6f);
        EXPECT_LT(carry, kVehicleStep);
    }
    float carry = 0;
    int total = 0;
    for (int i = 0; i < 10000; ++i) {
        const int steps = vehicleWorldSteps(carry, 1.0f / 30);
        // Frames of exactly one step must not lose or double a step through rounding in the carry.
        ASSERT_EQ(steps, 1) << i;
        total += steps;
    }
    EXPECT_EQ(total, 10000);
}

TEST(VehicleBody, BuildingFromARecord) {
    VehicleRecord record;
    record.className = "levels/vehicle_van_donut";
    record.mass = 1000;
    record.centreOfMass = {0, 0.5f, 1};
    const VehicleRigidBody van = vehicleRigidBody(record, {10, 0, 0}, 1.5707964f);
    // The record's 1000 becomes a mass of 2000 in the body.
    EXPECT_EQ(van.inverseMass, 1 / 2000.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(van.inverseInertia[0]), 0x386729e0u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(van.inverseInertia[1]), 0x381545f4u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(van.inverseInertia[2]), 0x3849c692u);
    // Turned a quarter about y, the offset's forward part points along +x.
    EXPECT_NEAR(van.position[0], 11, 1e-6f);
    EXPECT_NEAR(van.position[1], 0.5f, 1e-6f);
    EXPECT_NEAR(van.position[2], 0, 1e-6f);
    // The body's position is its centre of mass. The node matrix takes the turned offset off
    // again, which brings the model origin back to (10, 0, 0).
    const auto node = vehicleNodeMatrix(van, record.centreOfMass);
    EXPECT_NEAR(node[12], 10, 1e-6f);
    EXPECT_NEAR(node[13], 0, 1e-6f);
    EXPECT_NEAR(node[8], 1, 1e-6f);

    // The class name must match in full and in case. A longer name, capitals or another word all
    // fall back to the same default inertia.
    for (const char* name : {"vehicle_van_donut2", "VEHICLE_VAN_DONUT", "car"}) {
        const VehicleVec3 inertia = vehicleClassInverseInertia(name);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(inertia[0]), 0x391160ecu) << name;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(inertia[1]), 0x38619e22u);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(inertia[2]), 0x39ba6ea8u);
    }

    // Box inertia: mass/12 (l.y^2 + l.z^2, ...), times the scale.
    record.inertiaScale = VehicleVec3{1, 2, 0.5f};
    // The box measures 2 x 1 x 4 and 1200 / 12 = 100, which gives 1700, 2000 and 500 before the
    // scale, and 1700, 4000 and 250 after it.
    const VehicleVec3 inertia = vehicleLocalInertia(1200, {-1, 0, -2}, {1, 1, 2}, record.inertiaScale);
    EXPECT_NEAR(inertia[0], 100.0 * (1 + 16), 1e-2);
    EXPECT_NEAR(inertia[1], 100.0 * (4 + 16) * 2, 1e-2);
    EXPECT_NEAR(inertia[2], 100.0 * (4 + 1) * 0.5, 1e-2);
    VehicleRigidBody body = van;
    body.velocity = {3, 0, 0};
    // Rescaling replaces mass and inertia but keeps the motion, so it can be done while the
    // vehicle is moving.
    setVehicleMassScale(body, record, {-1, 0, -2}, {1, 1, 2}, 2);
    EXPECT_EQ(body.inverseMass, 1 / 2000.0f);
    EXPECT_NEAR(body.inverseInertia[0], 1 / (1000.0 / 12 * 17 * 2), 1e-9);
    EXPECT_EQ(body.velocity[0], 3);
    // A scale of 0 makes the body immovable; both inverses become 0 instead of infinite.
    setVehicleMassScale(body, record, {-1, 0, -2}, {1, 1, 2}, 0);
    EXPECT_EQ(body.inverseMass, 0);
    EXPECT_EQ(body.inverseInertia, (VehicleVec3{}));

    // A massless record gives an immovable body, not an infinite inverse mass.
    record.mass = 0;
    const VehicleRigidBody massless = vehicleRigidBody(record, {0, 0, 0}, 0);
    EXPECT_EQ(massless.inverseMass, 0);
}

TEST(VehicleBody, SpeedLimitAndDamping) {
    VehicleRigidBody body = freeBody(700);
    body.orientation = headingOrientation(0);
    body.velocity = {3, 0, 0};  // sliding sideways: forward speed 0
    limitForwardSpeed(body, 1);
    EXPECT_EQ(body.velocity, (VehicleVec3{3, 0, 0}));
    body.velocity = {3, 0, -4};
    // The forward speed is -4, so a limit of 2 halves the whole velocity, sideways part included.
    // Reversing is limited like driving forwards, and the sign is kept.
    limitForwardSpeed(body, 2);
    EXPECT_FLOAT_EQ(body.velocity[0], 1.5f);
    EXPECT_FLOAT_EQ(body.velocity[2], -2);
    EXPECT_FLOAT_EQ(forwardSpeed(body), -2);

    // At 10 only 0.16 of the base damping applies and at 100 all of it; a base of 5 is cut to 1,
    // the largest fraction that can be lost.
    EXPECT_FLOAT_EQ(vehicleLinearDamping(0.5f, 10), 0.5f * 0.16f);
    EXPECT_FLOAT_EQ(vehicleLinearDamping(0.5f, 100), 0.5f);
    EXPECT_EQ(vehicleLinearDamping(5, 100), 1);

    // Damping is the fraction lost per second; outside [0, 1] it must not make NaN.
    for (const float damping : {0.5f, 1.0f, 3.0f, std::nanf("")}) {
        VehicleRigidBody damped = freeBody(700);
        damped.velocity = {1, 0, 0};
        damped.angularVelocity = {0, 1, 0};
        integrateRigidBody(damped, damping, damping, 1);
        EXPECT_TRUE(std::isfinite(damped.velocity[0])) << damping;
        EXPECT_TRUE(std::isfinite(damped.angularVelocity[1])) << damping;
    }
    VehicleRigidBody half = freeBody(700);
    half.velocity = {1, 0, 0};
    // Losing 0.75 a second leaves 0.25 to the power 0.5, or 0.5, after half a second. A linear
    // loss would leave 0.625.
    integrateRigidBody(half, 0.75f, 0, 0.5f);
    EXPECT_FLOAT_EQ(half.velocity[0], 0.5f);
}

}  // namespace
