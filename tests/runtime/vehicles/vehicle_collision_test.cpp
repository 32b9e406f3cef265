#include "runtime/vehicles/vehicle_collision.hpp"
#include "runtime/vehicles/vehicle_wheels.hpp"

#include "tests/support/floor_mesh_fixture.hpp"
#include "tests/support/vehicle_car.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace vorel::runtime;
using vorel::testsupport::flatFloorMesh;
using vorel::testsupport::floorMeshItem;

constexpr float kDt = 1.0f / 30;

// A box-shaped body of mass 100 at `position`, upright.
VehicleRigidBody testBody(const VehicleVec3& position) {
    VehicleRigidBody body;
    body.position = position;
    body.inverseMass = 0.01f;
    body.inverseInertia = {0.002f, 0.003f, 0.004f};
    return body;
}

// The speed after a floor contact straight below the centre, written out in double.
double bounceOracle(double approach) {
    const double vn = -approach - 0.01;
    const double a = std::pow(1 - std::min(1.0, -0.1125 * vn), 6);
    return -approach - (0.94 * a + 1.05) * vn;
}

TEST(VehicleFloorContact, BounceFollowsTheApproachSpeed) {
    for (const float approach : {0.05f, 1.0f, 3.0f, 8.9f, 10.0f, 25.0f}) {
        VehicleRigidBody body = testBody({0, 1, 0});
        body.velocity = {0, -approach, 0};
        floorContactImpulse(body, {0, {0, 0, 0}, {0, 1, 0}, 0, 0, 0}, 0, 0.5f, 1);
        EXPECT_NEAR(body.velocity[1], bounceOracle(approach), 1e-4 * (1 + approach)) << approach;
        EXPECT_EQ(body.angularVelocity, (VehicleVec3{0, 0, 0}));
        if (approach >= 8.9f) {
            EXPECT_NEAR(body.velocity[1], 1.05 * (approach + 0.01) - approach, 1e-4 * approach);
        }
    }
    VehicleRigidBody body = testBody({0, 1, 0});
    body.velocity = {0, -1, 0};
    floorContactImpulse(body, {0, {0, 0, 0}, {0, 1, 0}, 0, 0, 0}, 0, 0.5f, 1);
    EXPECT_NEAR(body.velocity[1], 0.52f, 0.005f);
    // Leaving faster than the 0.01 margin: nothing.
    for (const float vy : {0.5f, 0.011f}) {
        body = testBody({0, 1, 0});
        body.velocity = {0, vy, 0};
        floorContactImpulse(body, {0, {0, 0, 0}, {0, 1, 0}, 0, 0, 0}, 0, 0.5f, 1);
        EXPECT_EQ(body.velocity[1], vy);
    }
}

TEST(VehicleFloorContact, NoLiftFlagAndNeverCollidingSurface) {
    // A wall contact off centre: with flag 4 the impulse has no vertical part and no arm height.
    VehicleRigidBody body = testBody({0, 1, 0});
    body.velocity = {-2, -1, 0};
    floorContactImpulse(body, {0, {-1, 0, 0}, {1, 0, 0}, 0, 0, kFloorContactNoLift}, 0, 0, 1);
    EXPECT_FLOAT_EQ(body.velocity[1], -1);
    // The impulse is still sized with the full arm (-1, -1, 0): 1 / (0.01 + 0.004).
    const double a = std::pow(1 - 0.1125 * 2.01, 6);
    EXPECT_NEAR(body.velocity[0], -2 + 0.01 * (0.94 * a + 1.05) * 2.01 / 0.014, 1e-4);
    EXPECT_EQ(body.angularVelocity, (VehicleVec3{0, 0, 0}));
    // On '$' the normal is up whatever the contact says.
    body = testBody({0, 1, 0});
    body.velocity = {-2, -1, 0};
    floorContactImpulse(body, {0, {0, 0, 0}, {1, 0, 0}, 0, 0, 0}, '$', 0, 1);
    EXPECT_FLOAT_EQ(body.velocity[0], -2);
    EXPECT_GT(body.velocity[1], 0);
}

TEST(VehicleFloorContact, ContactRuleFlagsSteepContacts) {
    VehicleCollisionBody collision;
    const struct {
        bool spheresOn;
        std::uint16_t kind;
        std::uint8_t surface;
        float normalY;
        std::uint16_t flags;
    } cases[] = {
        {true, 0, 1, 0.70709991f, 4},  {true, 0, 1, 0.70710677f, 0}, {true, 0, 15, 0, 4}, {true, 15, 0, -0.3f, 4},
        {true, 1, 6, 0, 0},            {true, 0, 0, 0, 0},          {false, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        collision.spheresOn = c.spheresOn;
        collision.surfaceKind = c.kind;
        FloorContact contact{0, {}, {std::sqrt(1 - c.normalY * c.normalY), c.normalY, 0}, 0, 0, 9};
        applyFloorContactRule(collision, c.surface, contact);
        EXPECT_EQ(contact.flags, c.flags) << int{c.surface} << " " << c.normalY;
    }
}

TEST(VehicleFloorContact, PointSweeps) {
    // Four unit squares in a row along x (x 0..4, z 0..1) at height 0.
    const auto item = flatFloorMesh(0, 0, 1, 4, 1);
    const FloorMesh mesh{&item};
    const int start = locateFloorCell(mesh, {0.5f, 0, 0.3f});
    ASSERT_GE(start, 0);
    // Falling onto the floor: 1 above, 2 units per step downward, crossing at half way.
    FloorContacts contacts;
    int cell = start;
    EXPECT_NEAR(sweepFloorPoint(mesh, 1, cell, {0.5f, 1, 0.3f}, {1, -2, 0}, contacts, false), 0.5f, 1e-6f);
    ASSERT_EQ(contacts.list.size(), 1u);
    EXPECT_NEAR(contacts.list[0].point[0], 1.0f, 1e-6f);
    EXPECT_EQ(contacts.list[0].normal, (VehicleVec3{0, 1, 0}));
    EXPECT_EQ(contacts.list[0].cell, locateFloorCell(mesh, {1.1f, 0, 0.3f}));
    // Parallel motion never hits, however far.
    contacts = {};
    cell = start;
    EXPECT_EQ(sweepFloorPoint(mesh, 1, cell, {0.5f, 0.01f, 0.3f}, {0.5f, 0, 0.2f}, contacts, false), -1);
    EXPECT_TRUE(contacts.list.empty());
    // Into the border at x = 4: a horizontal wall at the crossing fraction.
    contacts = {};
    cell = start;
    EXPECT_NEAR(sweepFloorPoint(mesh, 0.5f, cell, {0.5f, 0.5f, 0.3f}, {10, 0, 0}, contacts, false), 0.7f, 1e-6f);
    ASSERT_EQ(contacts.list.size(), 1u);
    EXPECT_NEAR(contacts.list[0].normal[0], -1, 1e-6f);
    EXPECT_EQ(contacts.list[0].normal[1], 0);
    EXPECT_NEAR(contacts.list[0].point[0], 4, 1e-5f);
    // A point under the floor touches now, and clears the swept contact found before.
    EXPECT_EQ(sweepFloorPoint(mesh, 1, cell = start, {0.5f, -0.05f, 0.3f}, {0, -1, 0}, contacts, false), 0);
    ASSERT_EQ(contacts.list.size(), 1u);
    EXPECT_EQ(contacts.earliest, 0);
    EXPECT_NEAR(contacts.list[0].depth, 0.05f, 1e-6f);
    // ... but not while it rises, nor on a '$' triangle, nor without a cell or motion.
    FloorContacts none;
    EXPECT_EQ(sweepFloorPoint(mesh, 1, cell = start, {0.5f, -0.05f, 0.3f}, {0, 1, 0}, none, false), 0);
    EXPECT_EQ(sweepFloorPoint(mesh, 1, cell = -1, {0.5f, 1, 0.3f}, {0, -1, 0}, none, false), -1);
    EXPECT_EQ(sweepFloorPoint(mesh, 1, cell = start, {0.5f, 1, 0.3f}, {0, 0, 0}, none, false), -1);
    EXPECT_TRUE(none.list.empty());
}

TEST(VehicleFloorContact, ASunkenPointPushedOutByTheWallStaysOnItsFloorCell) {
    // A floor square with a wall square standing down from its +x edge, joined along that edge.
    std::vector<vorel::testsupport::FixtureTriangle> triangles =
        vorel::testsupport::terrain(0, 0, 1, 1, 1, [](std::uint32_t, std::uint32_t) { return 0.0f; });
    const auto wall = vorel::testsupport::quad({1, 0, 0}, {1, 0, 1}, {1, -1, 1}, {1, -1, 0});
    triangles.insert(triangles.end(), wall.begin(), wall.end());
    auto item = floorMeshItem(triangles);
    const FloorMesh mesh{&item};
    const VehicleVec3 point{0.95f, -0.5f, 0.5f};
    const int floorCell = locateFloorCell(mesh, point);
    ASSERT_EQ(floorCell, 1);
    item.floorGraph->cells[1].edgeFlags = 1;  // beside a wall
    const int wallCell = secondFloorCell(mesh, point, floorCell);
    ASSERT_GE(wallCell, 2);
    const auto& plane = mesh.triangle(wallCell);
    const VehicleVec3 into{-plane.normal[0], -plane.normal[1], -plane.normal[2]};
    FloorContacts contacts;
    int cell = floorCell;
    EXPECT_EQ(sweepFloorPoint(mesh, kDt, cell, point, into, contacts, false), 0);
    ASSERT_EQ(contacts.list.size(), 1u);
    EXPECT_EQ(contacts.list[0].cell, floorCell);
    EXPECT_EQ(contacts.list[0].normal, plane.normal);
    EXPECT_NEAR(contacts.list[0].depth, plane.distance - dot(plane.normal, point), 1e-6f);
    // Not sunken deep enough for the wall: the floor's own plane.
    contacts = {};
    EXPECT_EQ(sweepFloorPoint(mesh, kDt, cell = floorCell, {0.95f, -0.05f, 0.5f}, {0, -1, 0}, contacts, false), 0);
    ASSERT_EQ(contacts.list.size(), 1u);
    EXPECT_EQ(contacts.list[0].cell, floorCell);
    EXPECT_EQ(contacts.list[0].normal, (VehicleVec3{0, 1, 0}));
}

TEST(VehicleFloorContact, MarkedCellsStopBodiesThatAskForIt) {
    auto item = flatFloorMesh(0, 0, 1, 4, 1);
    // Square 2 (cells 4 and 5) is marked.
    for (std::size_t t : {4u, 5u}) {
        item.triangles[t].surface = '%';
        item.floorGraph->triangles[t].surface = '%';
    }
    const FloorMesh mesh{&item};
    const int start = locateFloorCell(mesh, {0.5f, 0, 0.3f});
    FloorContacts contacts;
    int cell = start;
    EXPECT_EQ(sweepFloorPoint(mesh, 1, cell, {0.5f, 0.5f, 0.3f}, {3, 0, 0}, contacts, false), -1);
    contacts = {};
    cell = start;
    EXPECT_NEAR(sweepFloorPoint(mesh, 1, cell, {0.5f, 0.5f, 0.3f}, {3, 0, 0}, contacts, true), 0.5f, 1e-6f);
    ASSERT_EQ(contacts.list.size(), 1u);
    EXPECT_EQ(contacts.list[0].cell, 4);
}

TEST(VehicleFloorContact, SweepGivesUpAtTheHundredFirstCrossing) {
    // 60 squares in a row: along z = 0.3 every square is two crossings.
    const auto item = flatFloorMesh(0, 0, 1, 60, 1);
    const FloorMesh mesh{&item};
    const int start = locateFloorCell(mesh, {0.5f, 0, 0.3f});
    // Meeting the floor 0.05 before the end, in cell 100 (reached by the 99th crossing), or
    // in cell 102 (the 101st).
    for (const auto& [endX, found] : {std::pair{50.2f, true}, std::pair{51.2f, false}}) {
        FloorContacts contacts;
        int cell = start;
        const float t = (endX - 0.55f) / (endX - 0.5f);
        const float t0 = sweepFloorPoint(mesh, 1, cell, {0.5f, 0.1f, 0.3f}, {endX - 0.5f, -0.1f / t, 0}, contacts, false);
        EXPECT_EQ(t0 >= 0, found) << endX;
        if (found) {
            ASSERT_EQ(contacts.list.size(), 1u);
            EXPECT_EQ(contacts.list[0].cell, 100);
        }
    }
}

TEST(VehicleFloorCollision, AProbePulledOntoTheBorderMovesAsItsBodyPoint) {
    // A 4 x 4 floor at height 0. Every probe sits 3 to the +x side of the centre, past the
    // border at x = 4, so the walk pulls it back onto the border; the body turns about z, so
    // the probe's speed depends on where it is read.
    const auto item = flatFloorMesh(0, 0, 1, 4, 4);
    const FloorMesh mesh{&item};
    VehicleRigidBody body = testBody({2, 1, 2});
    body.angularVelocity = {0, 0, -3};
    VehicleCollisionBody collision;
    collision.probePoints.fill({3, -0.9f, 0});
    collision.mass = 100;
    FloorTracker tracker;
    trackFloorCell(mesh, tracker, body.position);
    ASSERT_GE(tracker.cell, 0);

    const float dt = 0.1f;
    const VehicleVec3 probe = bodyToWorld(body, collision.probePoints[0]);
    const VehicleVec3 velocity = pointVelocity(body, probe);
    VehicleVec3 onBorder = probe;
    ASSERT_GE(walkFloor(mesh, tracker.cell, body.position, onBorder, FloorWalkEdge::Clamp), 0);
    ASSERT_LT(onBorder[0], 4.0f);
    const float expected = onBorder[1] / (onBorder[1] - (onBorder[1] + velocity[1] * dt));
    // Read on the border, the probe would move slower and meet the floor later.
    const float slower = pointVelocity(body, onBorder)[1];
    ASSERT_GT(onBorder[1] / -(slower * dt), expected + 0.1f);

    std::vector<float> fractions;
    const FloorContactHook hook = [&](const VehicleRigidBody&, const FloorContact& c) { fractions.push_back(c.fraction); };
    EXPECT_TRUE(collideVehicleWithFloor(body, mesh, collision, tracker, 0.5f, 0, 0, dt, &hook));
    ASSERT_FALSE(fractions.empty());
    EXPECT_NEAR(fractions[0], expected, 1e-4f);
}

TEST(VehicleFloorCollision, HeldBodyKeepsItsVelocitiesUntilFound) {
    const auto item = flatFloorMesh(-10, -10, 2, 10, 10);
    const vorel::runtime::VehicleRecord record = vorel::testsupport::testCar();
    VehicleRigidBody body = vehicleRigidBody(record, {30, 1, 0}, 0);
    body.velocity = {1, 0.5f, 0};
    body.angularVelocity = {0, 0.2f, 0};
    DrivetrainState drivetrain = vehicleDrivetrain(record);
    VehicleFloor floor{FloorMesh{&item}, {}, vehicleCollisionBody(record, {-1, -0.5f, -2}, {1, 0.5f, 2}, 1), nullptr, {}};
    trackFloorCell(floor.mesh, floor.tracker, body.position);
    ASSERT_EQ(floor.tracker.cell, -1);
    const VehicleVec3 position = body.position;
    for (int i = 0; i < 100; ++i) {
        const auto states = stepVehiclePhysics(body, drivetrain, record, {}, false, {}, kDt, &floor);
        ASSERT_EQ(states.size(), 4u);
        EXPECT_FALSE(states[0].onGround);
    }
    EXPECT_EQ(body.position, position);
    EXPECT_EQ(body.velocity, (VehicleVec3{1, 0.5f, 0}));
    EXPECT_EQ(body.angularVelocity, (VehicleVec3{0, 0.2f, 0}));
    // Found again: one step of gravity, not a hundred.
    body.position = {0.3f, 3, 0.7f};
    trackFloorCell(floor.mesh, floor.tracker, body.position);
    ASSERT_GE(floor.tracker.cell, 0);
    stepVehiclePhysics(body, drivetrain, record, {}, false, {}, kDt, &floor);
    EXPECT_NEAR(body.velocity[1], 0.5f - 39 * kDt, 0.05f);
}

TEST(VehicleFloorCollision, CarSettlesOnTheFloorWithoutFallingThrough) {
    const auto item = flatFloorMesh(-10, -10, 2, 10, 10);
    const vorel::runtime::VehicleRecord record = vorel::testsupport::testCar();
    VehicleRigidBody body = vehicleRigidBody(record, {0.3f, 1.2f, 0.4f}, 0.3f);
    DrivetrainState drivetrain = vehicleDrivetrain(record);
    VehicleFloor floor{FloorMesh{&item}, {}, vehicleCollisionBody(record, {-1, -0.5f, -2}, {1, 0.5f, 2}, 1), nullptr, {}};
    int contacts = 0;
    floor.onFloorContact = [&](const VehicleRigidBody&, const FloorContact&) { ++contacts; };
    // Dropped from too high for the wheels to catch it softly: the probes meet the floor.
    body.velocity = {0, -30, 0};
    float lowest = 10;
    for (int i = 0; i < 120; ++i) {
        trackFloorCell(floor.mesh, floor.tracker, body.position);
        stepVehiclePhysics(body, drivetrain, record, {}, false, {}, kDt, &floor);
        for (const VehicleVec3& probe : floor.collision.probePoints) lowest = std::min(lowest, bodyToWorld(body, probe)[1]);
    }
    EXPECT_GT(contacts, 0);
    EXPECT_GT(lowest, -0.15f);
    EXPECT_LT(std::fabs(body.velocity[1]), 0.5f);
    EXPECT_GT(body.position[1], 0.0f);
}

TEST(VehicleFloorWheelRay, FollowsTheFloor) {
    const auto item = flatFloorMesh(-10, -10, 2, 10, 10, 0.5f);
    const FloorMesh mesh{&item};
    const int cell = locateFloorCell(mesh, {0.3f, 0, 0.1f});
    const auto hit = castFloorWheelRay(mesh, cell, {0.3f, 1, 0.1f}, {1.3f, 1.5f, 0.9f}, {1.3f, -0.5f, 0.9f});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point[1], 0.5f, 1e-5f);
    EXPECT_EQ(hit->normal, (VehicleVec3{0, 1, 0}));
    EXPECT_FALSE(castFloorWheelRay(mesh, -1, {0.3f, 1, 0.1f}, {1.3f, 1.5f, 0.9f}, {1.3f, -0.5f, 0.9f}));
    EXPECT_FALSE(castFloorWheelRay(mesh, cell, {0.3f, 1, 0.1f}, {31.3f, 1.5f, 0.9f}, {31.3f, -0.5f, 0.9f}));
    EXPECT_FALSE(castFloorWheelRay(mesh, cell, {0.3f, 1, 0.1f}, {1.3f, 1.5f, 0.9f}, {1.3f, 0.7f, 0.9f}));
}

}  // namespace
