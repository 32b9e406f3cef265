/*
 * Checks the ray that finds the ground under a wheel and the physics step built on it. The ray
 * tests compare castWheelRay with a slow search over the same CollisionWorld and then pin down its
 * edge cases. The physics tests work on Drive, which owns a car, a flat world and a ray into it; a
 * step casts the wheels' rays, moves the body and drivetrain in place and returns the wheel
 * states. Steps build on the state left by earlier ones, so a test that needs a settled car first
 * steps it without input.
 */
#include "runtime/vehicles/vehicle_set.hpp"
#include "runtime/vehicles/vehicle_wheels.hpp"

#include "tests/runtime/collision_world_fixture.hpp"
#include "tests/support/vehicle_car.hpp"
#include "tests/support/collision_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using namespace vorel::runtime;
using vorel::testsupport::collisionItem;
using vorel::testsupport::FixtureTriangle;
using vorel::testsupport::Point3;

constexpr float kDt = 1.0f / 30;

CollisionWorld flatWorld() {
    CollisionWorld world;
    // An upward-facing floor at y = 0. It is entry 0, and EdgesTiesAndSides relies on that when it
    // picks out the next floor as entry 1.
    world.entries.push_back(vorel::testsupport::levelCollisionEntry(vorel::testsupport::quad({-60, 0, -60}, {-60, 0, 200}, {60, 0, 200}, {60, 0, -60})));
    return world;
}

// The nearest crossing by the rule written out in double precision over every triangle of
// every taking-part entry in list order, without the node tree.
std::optional<WheelHit> bruteForceRay(const CollisionWorld& world, const VehicleVec3& from, const VehicleVec3& to) {
    // A crossing's fraction lies between 0 and 1, so 2 is beaten by the first one found.
    double best = 2;
    std::optional<WheelHit> hit;
    for (const CollisionWorld::Entry& entry : world.entries) {
        // An entry takes part when it is enabled, has nodes, has one of the two lowest layer bits
        // and has neither bit of 0x90. Layer 1 passes; 0x11 does not, because 0x11 & 0x90 is 0x10.
        if (!entry.enabled || entry.item.nodes.empty() || (entry.layer & 3) == 0 || (entry.layer & 0x90) != 0) continue;
        for (const auto& triangle : entry.item.triangles) {
            const auto& n = triangle.normal;
            double a = -triangle.distance, b = -triangle.distance;
            for (int i = 0; i < 3; ++i) {
                a += double{n[i]} * from[i];
                b += double{n[i]} * to[i];
            }
            // The ray must start on the plane or in front of it and end strictly behind it. That
            // also makes a - b greater than zero for the division below.
            if (!(a >= 0 && b < 0)) continue;
            // From 1 in front to 1 behind gives 1 / 2. A normal twice as long doubles both a and b
            // and leaves t as it is.
            const double t = a / (a - b);
            // Only a strictly nearer crossing replaces the last one, so at a tie the earlier
            // triangle stays.
            if (!(t < best)) continue;
            double p[3];
            for (int i = 0; i < 3; ++i) p[i] = from[i] + (double{to[i]} - from[i]) * t;
            int positive = 0, negative = 0;
            for (int c = 0; c < 3; ++c) {
                const float* v0 = &entry.item.vertices[triangle.corners[c] * 3];
                const float* v1 = &entry.item.vertices[triangle.corners[(c + 1) % 3] * 3];
                const double e[3] = {double{v1[0]} - v0[0], double{v1[1]} - v0[1], double{v1[2]} - v0[2]};
                const double q[3] = {p[0] - v0[0], p[1] - v0[1], p[2] - v0[2]};
                // The edge crossed with the vector to the point, measured along the normal, shows
                // by its sign on which side of the edge the point lies.
                const double side = (e[1] * q[2] - e[2] * q[1]) * n[0] + (e[2] * q[0] - e[0] * q[2]) * n[1] +
                                    (e[0] * q[1] - e[1] * q[0]) * n[2];
                positive += side > 1e-9;
                negative += side < -1e-9;
            }
            // Mixed signs mean the point is outside. Either winding is accepted, and a point on an
            // edge counts as inside because values within 1e-9 of zero count for neither side.
            if (positive > 0 && negative > 0) continue;
            best = t;
            hit = WheelHit{{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])}, n};
        }
    }
    return hit;
}

TEST(WheelRay, MatchesABruteForceSearch) {
    CollisionWorld world;
    std::mt19937 random(21);
    std::uniform_real_distribution<float> u(0, 1);
    // Six patches of 8 by 8 in three columns and two rows cover x 0..24 and z 0..16. The wall in
    // each one gives some rays a second crossing, so that the nearest has to be chosen.
    for (int e = 0; e < 6; ++e) {
        const float x0 = static_cast<float>(e % 3) * 8, z0 = static_cast<float>(e / 3) * 8;
        auto ground = vorel::testsupport::terrain(x0, z0, 1, 8, 8, [&](std::uint32_t ix, std::uint32_t iz) {
            return 0.5f * std::sin(0.7f * static_cast<float>(ix + iz) + static_cast<float>(e));
        });
        const auto w = vorel::testsupport::wall(x0 + 2, z0 + 1, x0 + 2, z0 + 7, -1, 3);
        ground.insert(ground.end(), w.begin(), w.end());
        world.entries.push_back(vorel::testsupport::levelCollisionEntry(ground, e == 4 ? 0x11 : 1));  // entry 4 is skipped
    }
    world.entries[5].enabled = false;
    int hits = 0;
    for (int i = 0; i < 4000; ++i) {
        // Rays start at y 1 to 3 and end at -2 to -1 while the ground stays within 0.5 of zero, so
        // each one passes right through the ground's height.
        const VehicleVec3 from{u(random) * 24, 1 + u(random) * 2, u(random) * 16};
        const VehicleVec3 to{from[0] + (u(random) - 0.5f) * 3, -1 - u(random), from[2] + (u(random) - 0.5f) * 3};
        const auto got = castWheelRay(world, from, to, {});
        const auto expected = bruteForceRay(world, from, to);
        ASSERT_EQ(got.has_value(), expected.has_value()) << i;
        if (!got) continue;
        ++hits;
        for (int k = 0; k < 3; ++k) {
            ASSERT_NEAR(got->point[k], expected->point[k], 1e-4f) << i;
            // The normal has to equal the stored one exactly, so a hit at nearly the same point on
            // a face with another slope is caught.
            ASSERT_EQ(got->normal[k], expected->normal[k]) << i;
        }
    }
    // Four of the six patches take part, so about two thirds of the 4000 rays hit. The bound keeps
    // the test from passing on agreement about misses alone.
    EXPECT_GT(hits, 2000);
}

TEST(WheelRay, EdgesTiesAndSides) {
    CollisionWorld world = flatWorld();
    const auto down = [&](float x, float z) { return castWheelRay(world, {x, 1, z}, {x, -1, z}, {}); };
    // The quad's diagonal edge and its border both hit.
    ASSERT_TRUE(down(0, 0));
    EXPECT_EQ(down(0, 0)->point, (VehicleVec3{0, 0, 0}));
    ASSERT_TRUE(down(-60, 10));
    EXPECT_FALSE(down(-60.01f, 10));
    // From behind, or along the plane, nothing.
    EXPECT_FALSE(castWheelRay(world, {0, -1, 0}, {0, 1, 0}, {}));
    EXPECT_FALSE(castWheelRay(world, {0, 0, 0}, {5, 0, 0}, {}));
    // A segment ending exactly on the plane does not cross it; one starting on it does.
    EXPECT_FALSE(castWheelRay(world, {0, 1, 0}, {0, 0, 0}, {}));
    EXPECT_TRUE(castWheelRay(world, {0, 0, 0}, {0, -1, 0}, {}));

    // Two floors: the nearer wins; at an equal fraction the first one stays. The second
    // floor's stored normal is twice as long, which leaves the fraction unchanged.
    FixtureTriangle upper;
    // The ray from y 1 to -1 crosses this triangle at fraction 0.25, ahead of the floor's 0.5. It
    // covers the half of the square where z >= x, so (1, 2) is inside.
    upper.corners = {Point3{-5, 0.5f, -5}, Point3{-5, 0.5f, 5}, Point3{5, 0.5f, 5}};
    world.entries.push_back(vorel::testsupport::levelCollisionEntry({upper}));
    ASSERT_TRUE(down(1, 2));
    EXPECT_EQ(down(1, 2)->point[1], 0.5f);
    FixtureTriangle twin = upper;
    twin.keepNormal = true;
    twin.normal = {0, 2, 0};
    world.entries.push_back(vorel::testsupport::levelCollisionEntry({twin}));
    // Length 1 marks the upper floor's normal; the twin would have given (0, 2, 0).
    EXPECT_EQ(down(1, 2)->normal, (VehicleVec3{0, 1, 0}));
    // The filter skips entries it answers true for.
    const auto skipUpper = [&](const CollisionWorld::Entry& e) { return &e == &world.entries[1]; };
    // With the upper floor filtered out the twin wins, and its normal comes back at the stored
    // length, not normalised.
    const auto filtered = castWheelRay(world, {1, 1, 2}, {1, -1, 2}, skipUpper);
    ASSERT_TRUE(filtered);
    EXPECT_EQ(filtered->normal, (VehicleVec3{0, 2, 0}));
}

// A vehicle settled and driven on the flat world.
struct Drive {
    // Must be declared before body and drivetrain, which are built from it: members are
    // initialised in order of declaration.
    VehicleRecord record = vorel::testsupport::testCar();
    CollisionWorld world = flatWorld();
    VehicleRigidBody body = vehicleRigidBody(record, {0, 0.6f, 0}, 0);
    DrivetrainState drivetrain = vehicleDrivetrain(record);
    // Captures this object's address, so a copied Drive would still cast into the world of the one
    // it was copied from.
    WheelRay ray = [this](const VehicleVec3& from, const VehicleVec3& to) { return castWheelRay(world, from, to, {}); };

    std::vector<WheelState> step(const BodyInputs& inputs) {
        return stepVehiclePhysics(body, drivetrain, record, inputs, false, ray, kDt, nullptr);
    }
};

TEST(VehiclePhysics, ComesToRestOnItsWheels) {
    Drive drive;
    bool slept = false;
    std::vector<WheelState> states;
    for (int i = 0; i < 300; ++i) {
        states = drive.step(BodyInputs{});
        // A false answer means the body is asleep. The flag remembers it, since falling asleep at
        // some point within the 300 steps, ten seconds, is enough.
        if (!updateVehicleActivation(drive.body, kDt)) slept = true;
    }
    EXPECT_TRUE(slept);
    // Without sleeping, the last step's wheel forces carry the weight.
    Drive awake;
    for (int i = 0; i < 300; ++i) states = awake.step(BodyInputs{});
    const float speed = std::sqrt(dot(awake.body.velocity, awake.body.velocity));
    EXPECT_LT(speed, 0.05f);
    ASSERT_EQ(states.size(), 4u);
    double sum = 0;
    for (const WheelState& w : states) {
        EXPECT_TRUE(w.onGround);
        // Between 0 and the travel the spring is neither fully compressed nor fully extended.
        EXPECT_GT(w.length, 0);
        EXPECT_LT(w.length, awake.record.wheels[0].suspension.travel);
        sum += w.force * w.normal[1];
    }
    // The mass, recovered from its inverse, times the gravity of 39. The upward parts of the four
    // wheel forces must add up to this within one percent.
    const double weight = 1.0 / awake.body.inverseMass * 39;
    EXPECT_NEAR(sum, weight, weight * 0.01);
}

TEST(VehiclePhysics, AcceleratesAndRepeatsBitForBit) {
    const auto run = [](std::vector<float>& speeds) {
        Drive drive;
        // Two seconds without input let the car settle before its speed is recorded.
        for (int i = 0; i < 60; ++i) drive.step(BodyInputs{});
        const BodyInputs go = bodyInputs(DriveCommand{0, true, false, false});
        for (int i = 1; i <= 60; ++i) {
            drive.step(go);
            // Entry 29 is the speed after one second of throttle, entry 59 after two.
            speeds.push_back(forwardSpeed(drive.body));
        }
        return drive;
    };
    std::vector<float> first, second;
    const Drive a = run(first);
    const Drive b = run(second);
    EXPECT_GT(first[29], 0);
    EXPECT_GT(first[59], first[29]);
    // Comparing bytes also tells 0 from -0, which == would not.
    EXPECT_EQ(std::memcmp(&a.body, &b.body, sizeof a.body), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(a.drivetrain.engineRpm, b.drivetrain.engineRpm);
    // Driving straight on flat ground keeps it level and on course.
    EXPECT_NEAR(a.body.position[0], 0, 0.05f);
    // An up axis with y at 0.99 is a tilt of about 8 degrees.
    EXPECT_GT(bodyAxes(a.body).up[1], 0.99f);
}

TEST(VehiclePhysics, StepRulesAroundTheWheels) {
    Drive drive;
    // An empty ray fails only when there are wheels to cast.
    EXPECT_THROW(stepVehiclePhysics(drive.body, drive.drivetrain, drive.record, {}, false, {}, kDt, nullptr),
                 std::bad_function_call);
    VehicleRecord bare = drive.record;
    bare.wheels.clear();
    VehicleRigidBody body = drive.body;
    DrivetrainState dt = drive.drivetrain;
    // The same empty ray does no harm here, because with no wheels it is not called.
    EXPECT_TRUE(stepVehiclePhysics(body, dt, bare, {}, false, {}, kDt, nullptr).empty());
    EXPECT_TRUE(dt.wheels.empty());
    // A step just after waking skips the wheels but still falls.
    Drive woken;
    EXPECT_TRUE(stepVehiclePhysics(woken.body, woken.drivetrain, woken.record, {}, true, woken.ray, kDt, nullptr).empty());
    // One step of gravity alone, 39 / 30 = 1.3, so this number changes with kDt.
    EXPECT_NEAR(woken.body.velocity[1], -1.3f, 1e-5f);

    // Fifth and sixth wheels get rays and states but push nothing, and copy wheels 2 and 3.
    Drive six;
    // The drivetrain was made from the record before these wheels are added, so the step itself
    // has to bring it up to six.
    six.record.wheels.push_back(six.record.wheels[2]);
    six.record.wheels.push_back(six.record.wheels[3]);
    for (const std::size_t extra : {4u, 5u}) {
        six.record.wheels[extra].suspension.attach[2] -= 0.5f;
        six.record.wheels[extra].grip.driveShare = 0;  // so that the drivetrain sees four wheels
    }
    Drive four;
    const BodyInputs go = bodyInputs(DriveCommand{0.3f, true, false, false});
    std::vector<WheelState> sixStates, fourStates;
    for (int i = 0; i < 40; ++i) {
        sixStates = six.step(go);
        fourStates = four.step(go);
    }
    ASSERT_EQ(sixStates.size(), 6u);
    EXPECT_TRUE(sixStates[4].onGround);
    EXPECT_GT(sixStates[4].force, 0);
    EXPECT_EQ(six.drivetrain.wheels[5].skid, six.drivetrain.wheels[3].skid);
    // Equal bytes after 40 steering steps show that the forces reported for the extra wheels never
    // reached the body.
    EXPECT_EQ(std::memcmp(&six.body.position, &four.body.position, sizeof four.body.position), 0);

    // A hit above the attach point counts as full compression at the attach point.
    Drive sunk;
    const WheelRay high = [](const VehicleVec3& from, const VehicleVec3&) {
        return std::optional<WheelHit>(WheelHit{from, {0, 1, 0}});
    };
    const auto states = applyWheelForces(sunk.body, sunk.record.wheels, 1, high);
    EXPECT_EQ(states[0].length, 0);
    EXPECT_EQ(states[0].contact, states[0].attach);
    EXPECT_NEAR(states[0].force, sunk.record.wheels[0].suspension.stiffness * 9000, 0.5f);
}

bool finite(const VehicleVec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

TEST(VehiclePhysics, ZeroDivisorsKeepEverythingFinite) {
    struct Case {
        const char* what;
        std::vector<vorel::assets::LevelParam> params;
    };
    using vorel::testsupport::levelFloatParam;
    const std::vector<Case> cases = {
        {"all five zero",
         {levelFloatParam("TopSpeed", 0), levelFloatParam("Inertia", 0), levelFloatParam("FrontWheelInertia", 0),
          levelFloatParam("RearWheelInertia", 0), levelFloatParam("FrontShockTravelMax", 0),
          levelFloatParam("RearShockTravelMax", 0), levelFloatParam("Mass", 0)}},
        {"engine past its curve",
         {levelFloatParam("MaxRPM", 20000), levelFloatParam("Friction", 0.1f), levelFloatParam("FrontWheelInertia", 0),
          levelFloatParam("RearWheelInertia", 0)}},
        {"no steering lock", {levelFloatParam("SteeringLockMax", 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drive drive;
        // Body and drivetrain have to be rebuilt once the record is replaced, since Drive made
        // them from the default car.
        drive.record = vorel::testsupport::testCar(c.params);
        drive.body = vehicleRigidBody(drive.record, {0, 0.6f, 0}, 0);
        drive.drivetrain = vehicleDrivetrain(drive.record);
        std::vector<WheelState> states;
        float maxRpm = 0;
        for (int i = 0; i < 300; ++i) {
            const float steer = std::sin(static_cast<float>(i) * 0.1f);
            // The steering swings through its full range about every 63 steps. In each 50 steps
            // the first flag is on for 0 to 39, neither of the first two for 40 to 44, and the
            // second for 45 to 49. The third is on only for the last step of each hundred.
            states = drive.step(bodyInputs(DriveCommand{steer, i % 50 < 40, i % 50 >= 45, i % 100 == 99}));
            maxRpm = std::max(maxRpm, drive.drivetrain.engineRpm);
            const VehicleRigidBody& b = drive.body;
            // A NaN can spread from one field into the others in later steps, so the whole state
            // is checked after each step and the failing step is printed.
            ASSERT_TRUE(finite(b.position) && finite(b.velocity) && finite(b.angularVelocity) && finite(b.force) &&
                        finite(b.torque) && std::isfinite(b.inverseMass))
                << i;
            for (const float q : b.orientation) ASSERT_TRUE(std::isfinite(q)) << i;
            const DrivetrainState& d = drive.drivetrain;
            ASSERT_TRUE(std::isfinite(d.engineRpm) && std::isfinite(d.clutch) && std::isfinite(d.steerAngle) &&
                        std::isfinite(d.steerHold))
                << i;
            for (const WheelSpinState& w : d.wheels) {
                ASSERT_TRUE(std::isfinite(w.spinSpeed) && std::isfinite(w.spinAngle) && std::isfinite(w.skid) &&
                            finite(w.heading))
                    << i;
            }
            for (const WheelState& w : states) ASSERT_TRUE(std::isfinite(w.force) && std::isfinite(w.length)) << i;
        }
        // The case tests something only if the engine really passes 15500 rpm, the speed of curve
        // entry 31. The std::string makes this compare the text rather than two pointers.
        if (std::string(c.what) == "engine past its curve") {
            EXPECT_GT(maxRpm, 15500);
        }
    }
}

}  // namespace
