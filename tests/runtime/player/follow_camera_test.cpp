#include "runtime/player/follow_camera.hpp"

#include "tests/runtime/collision_world_fixture.hpp"
#include "tests/support/collision_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using vorel::runtime::CollisionWorld;
using vorel::runtime::FollowCamera;
using vorel::runtime::FollowCameraInput;
using vorel::runtime::FollowCameraPreset;
using vorel::testsupport::collisionItem;
using vorel::testsupport::FixtureTriangle;
using vorel::testsupport::quad;
using Vec3 = FollowCamera::Vec3;

constexpr double kPi = 3.14159265358979323846;

// A wall across x = -5..5 in the plane z = `z`, facing +z (toward a subject at the origin
// when z < 0).
std::vector<FixtureTriangle> wallFacingPlusZ(float z, float y0 = -2, float y1 = 8) {
    return quad({5, y0, z}, {5, y1, z}, {-5, y1, z}, {-5, y0, z});
}

// A small patch `r` from the axis x = z = 0 in the direction of `degrees` (0 along +z, 90
// along +x), facing the axis, 0.04 wide and from y 1 to 3.
std::vector<FixtureTriangle> patchAt(double degrees, float r) {
    const float dx = static_cast<float>(std::sin(degrees * kPi / 180));
    const float dz = static_cast<float>(std::cos(degrees * kPi / 180));
    const float cx = dx * r, cz = dz * r;
    const float tx = dz * 0.02f, tz = -dx * 0.02f;  // along the patch
    return quad({cx - tx, 1, cz - tz}, {cx - tx, 3, cz - tz}, {cx + tx, 3, cz + tz}, {cx + tx, 1, cz + tz});
}

FollowCamera onFoot() { return FollowCamera(FollowCameraPreset{}, 2); }

FollowCameraInput still(float dt = 1.0f / 30) {
    FollowCameraInput in;
    in.dt = dt;
    return in;
}

void expectVec(const Vec3& got, const Vec3& want, float tolerance = 1e-4f) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "axis " << k;
}

TEST(FollowCamera, ProjectionScalesAndVerticalFieldOfView) {
    float x = 0, y = 0;
    FollowCamera::projectionScales(40, x, y);
    // Oracle in double precision: (4/3)/tan(20 degrees), then over 5/3.
    const double wantY = (4.0 / 3.0) / std::tan(20 * kPi / 180);
    EXPECT_NEAR(y, wantY, 1e-5);
    EXPECT_NEAR(x, wantY * 0.6, 1e-5);
    EXPECT_NEAR(x, 2.197982, 1e-5);
    EXPECT_NEAR(y, 3.6633031, 1e-5);
    const FollowCamera camera = onFoot();
    EXPECT_EQ(camera.projectionX, 2.197982f);
    EXPECT_EQ(camera.projectionY, 3.6633031f);
    EXPECT_NEAR(FollowCamera::verticalFieldOfView(40), 2 * std::atan(0.75 * std::tan(20 * kPi / 180)), 1e-6);
    EXPECT_NEAR(FollowCamera::verticalFieldOfView(40), 0.53297, 1e-5);
}

TEST(FollowCamera, QuadraticSplineAndTurnInputs) {
    EXPECT_FLOAT_EQ(vorel::runtime::quadraticSpline(3, 10, 15, 0), 3);
    EXPECT_FLOAT_EQ(vorel::runtime::quadraticSpline(3, 10, 15, 0.5f), 10);
    EXPECT_FLOAT_EQ(vorel::runtime::quadraticSpline(3, 10, 15, 1), 15);

    struct Case {
        float axis;
        std::uint16_t state;
        std::uint8_t mode;
        float turn;
    };
    const Case cases[] = {
        {1, 3, 0, 1},       {-1, 3, 0, -1},   {0.25f, 1, 0, 0},  {0.55f, 5, 0, 0.4f},
        {-0.55f, 284, 0, -0.4f}, {1, 0, 0, 0}, {1, 6, 0, 0},     {1, 283, 0, 0},
        {1, 3, 183, 0},     {-0.2f, 2, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(vorel::runtime::stickTurnInput(c.axis, c.state, c.mode), c.turn, 1e-6f)
            << c.axis << " " << c.state << " " << int(c.mode);
    }
    EXPECT_EQ(vorel::runtime::shoulderTurnInput(0.25f, 1, false), 1.5f);
    EXPECT_EQ(vorel::runtime::shoulderTurnInput(0.25f, 1, true), -1.5f);
}

TEST(FollowCamera, ResetPlacesTheEyeBehindAndAStillSubjectChangesNothing) {
    FollowCamera camera = onFoot();
    camera.reset({0, 0, 0}, 0, 0);
    expectVec(camera.outEye, {0, 3.9f, -10});
    expectVec(camera.outTarget, {0, 2.2f, 0});
    EXPECT_EQ(camera.yaw(), 0);
    EXPECT_NEAR(camera.pitch(), std::atan2(-1.7, 10), 1e-5);
    EXPECT_EQ(camera.storedHeading, 360);

    const FollowCamera before = camera;
    for (int i = 0; i < 10; ++i) camera.update(still());
    expectVec(camera.outEye, before.outEye, 1e-5f);
    expectVec(camera.outTarget, before.outTarget, 1e-5f);
    EXPECT_FALSE(camera.sweepReady);
    EXPECT_EQ(camera.nearDepth, 1);

    // A yaw of 90 degrees looks along +x from the -x side.
    camera.reset({1, 0, 2}, static_cast<float>(kPi / 2), 0);
    expectVec(camera.outEye, {-9, 3.9f, 2});
    EXPECT_NEAR(camera.yaw(), kPi / 2, 1e-5);
}

TEST(FollowCamera, TurnInputsRotateTheEyeAtOnceAboutTheSubject) {
    struct Case {
        float stick, shoulder, dt;
    };
    const Case cases[] = {{1, 0, 1.0f / 30}, {0, -1.5f, 1.0f / 30}, {1, 1, 0.1f}};
    for (const Case& c : cases) {
        FollowCamera camera = onFoot();
        camera.reset({0, 0, 0}, 0, 0);
        FollowCameraInput in = still(c.dt);
        in.stickTurn = c.stick;
        in.shoulderTurn = c.shoulder;
        camera.update(in);
        // The eye starts at angle 180 degrees (yaw 0 looks along +z); a positive turn a moves
        // the offset (x, z) to (x cos a + z sin a, z cos a - x sin a).
        const double a = (c.stick + c.shoulder) * c.dt * 0.6;
        EXPECT_NEAR(camera.outEye[0], -10 * std::sin(a), 1e-4) << c.stick << " " << c.shoulder;
        EXPECT_NEAR(camera.outEye[2], -10 * std::cos(a), 1e-4) << c.stick << " " << c.shoulder;
        EXPECT_NEAR(camera.outEye[1], 3.9f, 1e-4);
    }
}

TEST(FollowCamera, SmoothingFollowsAMovingSubject) {
    FollowCamera camera = onFoot();
    camera.reset({0, 0, 0}, 0, 0);
    FollowCameraInput in = still();
    in.position = {0, 0, 1};
    camera.update(in);
    // One update of 1/30 s closes a quarter of the gap (0.75 left).
    EXPECT_NEAR(camera.smoothPivot[2], 0.25f, 1e-5f);
    // The eye's desired point moved 1 forward at once (distance correction), the eye a quarter.
    EXPECT_NEAR(camera.desiredEye[2], -9, 1e-4f);
    EXPECT_NEAR(camera.outEye[2], -10 + 0.25f, 1e-4f);

    // Two updates of 1/60 s leave 0.75 of the pivot's gap as one of 1/30 s does.
    FollowCamera halves = onFoot();
    halves.reset({0, 0, 0}, 0, 0);
    in.dt = 1.0f / 60;
    halves.update(in);
    halves.update(in);
    EXPECT_NEAR(halves.smoothPivot[2], 0.25f, 1e-5f);

    // The vehicle preset does not smooth the target.
    FollowCamera car(FollowCameraPreset::inVehicle(), 1);
    car.setSubject(FollowCameraPreset::inVehicle(), 1.5f, 0.75f);
    car.reset({0, 0, 0}, 0, 0);
    in.dt = 1.0f / 30;
    in.position = {3, 0, 4};
    car.update(in);
    EXPECT_NEAR(car.smoothPivot[0], car.pivot[0], 1e-6f);
    EXPECT_NEAR(car.smoothPivot[2], car.pivot[2], 1e-6f);
}

TEST(FollowCamera, VehicleLayoutUsesTheHalfHeightAndTheAddedDistance) {
    FollowCamera car(FollowCameraPreset::inVehicle(), 0);
    car.setSubject(FollowCameraPreset::inVehicle(), 1.5f, 0.75f);
    const FollowCamera::Layout l = car.layout();
    EXPECT_FLOAT_EQ(l.fullDistance, 15.5f);
    EXPECT_FLOAT_EQ(l.fullHeight, 2.85f);
    EXPECT_FLOAT_EQ(l.lift, 1.25f);
    EXPECT_FLOAT_EQ(l.lookHeight, -0.5f + 1.5f - 1.25f);
    EXPECT_FLOAT_EQ(l.lookAhead, 1.5f);
    car.clearance = 0.5f;
    EXPECT_FLOAT_EQ(car.layout().distance, 7.75f);
    EXPECT_FLOAT_EQ(car.layout().fullDistance, 15.5f);
}

TEST(FollowCamera, AutomaticTurnSwingsBehindOnlyWhenThePresetAsksAndNoShoulderTurn) {
    struct Case {
        bool vehicle;
        float shoulder;
        float stick;
        bool swings;
    };
    const Case cases[] = {
        {true, 0, 0, true}, {true, 0, 0.01f, true}, {true, 0.01f, 0, false}, {false, 0, 0, false},
    };
    for (const Case& c : cases) {
        const FollowCameraPreset preset = c.vehicle ? FollowCameraPreset::inVehicle() : FollowCameraPreset{};
        FollowCamera camera(preset, 2);
        // Heading 0; the camera sits 90 degrees off, on the -x side.
        camera.reset({0, 0, 0}, static_cast<float>(kPi / 2), 0);
        FollowCameraInput in = still();
        in.shoulderTurn = c.shoulder;
        in.stickTurn = c.stick;
        const double before = std::atan2(camera.desiredEye[0], -camera.desiredEye[2]);  // 0 behind
        for (int i = 0; i < 5; ++i) camera.update(in);
        const double after = std::atan2(camera.desiredEye[0], -camera.desiredEye[2]);
        // Turn inputs alone move it by (shoulder + stick) * dt * 0.6 per update.
        const double byInput = 5 * (c.shoulder + c.stick) * in.dt * 0.6;
        if (c.swings) {
            EXPECT_GT(std::fabs(before) - std::fabs(after), 0.01) << c.vehicle << " " << c.shoulder;
        } else {
            EXPECT_NEAR(after, before - byInput, 1e-4) << c.vehicle << " " << c.shoulder;
        }
    }
}

TEST(FollowCamera, HoldTimersRunOnlyWhileTheSubjectMoves) {
    FollowCamera camera = onFoot();
    camera.reset({0, 0, 0}, 0, 0);
    camera.verticalHold = 0.5f;
    camera.turnHold = 0.4f;
    camera.update(still(0.1f));
    EXPECT_EQ(camera.verticalHold, 0.5f);
    EXPECT_EQ(camera.turnHold, 0.4f);
    FollowCameraInput in = still(0.1f);
    in.position = {0, 0, 0.5f};
    camera.update(in);
    EXPECT_FLOAT_EQ(camera.verticalHold, 0.4f);
    EXPECT_FLOAT_EQ(camera.turnHold, 0.3f);
    in.position = {0, 0, 0.505f};  // moved by less than 0.01
    camera.update(in);
    EXPECT_FLOAT_EQ(camera.verticalHold, 0.4f);
}

TEST(FollowCamera, SnapStopsShortOfAWallBehind) {
    CollisionWorld world;
    world.entries.push_back(vorel::testsupport::levelCollisionEntry(wallFacingPlusZ(-4)));
    FollowCamera camera = onFoot();
    camera.world = &world;
    camera.snap({0, 0, 0}, 0);
    // Oracle: the straight-behind candidate is pivot (0, 1.75, 0) + (0, 1.7, -10); it meets
    // the wall at 0.4 of its length, and the eye stops 0.25 before that point.
    const double segLength = std::sqrt(1.7 * 1.7 + 100.0);
    const double d = 0.4 * segLength;
    const double share = 0.4 * (d - 0.25) / d;
    expectVec(camera.outEye, {0, static_cast<float>(1.75 + 1.7 * share), static_cast<float>(-10 * share)});
    EXPECT_NEAR(std::hypot(camera.outEye[1] - (1.75 + 0.68), camera.outEye[2] + 4), 0.25, 1e-4);
    expectVec(camera.desiredEye, camera.outEye, 0);
    EXPECT_EQ(camera.storedHeading, 360);
}

TEST(FollowCamera, CandidatesAreTriedInTheirOrder) {
    // Patches 0.05 from the pivot block candidates; each case gives the one that stands.
    struct Case {
        std::vector<double> blocked;
        double expected;
    };
    const Case cases[] = {
        {{}, 180},
        {{180}, 0},
        {{180, 0}, 90},
        {{180, 0, 90}, 270},
        {{180, 0, 90, 270}, 45},
        {{180, 0, 90, 270, 45}, 135},
        {{180, 0, 90, 270, 45, 135, 225}, 315},
        {{180, 0, 90, 270, 45, 135, 225, 315}, 315},  // every one fails: the last one tried
    };
    for (const Case& c : cases) {
        CollisionWorld world;
        world.entries.push_back(vorel::testsupport::levelCollisionEntry(wallFacingPlusZ(-50)));  // far away: keeps the world non-empty
        for (const double degrees : c.blocked) world.entries.push_back(vorel::testsupport::levelCollisionEntry(patchAt(degrees, 0.05f)));
        FollowCamera camera = onFoot();
        camera.world = &world;
        camera.snap({0, 0, 0}, 0);
        const double angle = c.expected * kPi / 180;
        expectVec(camera.outEye, {static_cast<float>(10 * std::sin(angle)), 3.45f,
                                  static_cast<float>(10 * std::cos(angle))},
                  1e-3f);
    }
}

TEST(FollowCamera, TakeOverKeepsANearEyeOnlyInsideTwiceTheMiddleDistance) {
    struct Case {
        Vec3 other;
        bool keep;
        bool kept;
    };
    // The pivot is at (0, 1.75, 0); the middle distance 10.
    const Case cases[] = {
        {{0, 1.75f, -19.9f}, true, true},
        {{0, 1.75f, -20}, true, false},
        {{0, 1.75f, -5}, false, false},
    };
    for (const Case& c : cases) {
        FollowCamera camera = onFoot();
        const bool kept = camera.takeOver({0, 0, 0}, 0, c.other, c.keep);
        EXPECT_EQ(kept, c.kept) << c.other[2];
        if (c.kept) {
            expectVec(camera.outEye, c.other, 0);
        } else {
            expectVec(camera.outEye, {0, 3.45f, -10}, 1e-4f);
        }
    }

    // With a stored heading the candidates only need an unblocked line: the wall behind
    // makes the search pass on to the 0 degree candidate instead of stopping short of it.
    CollisionWorld world;
    world.entries.push_back(vorel::testsupport::levelCollisionEntry(wallFacingPlusZ(-4)));
    FollowCamera placed = onFoot();
    placed.world = &world;
    placed.reset({0, 0, 0}, 0, 0);
    placed.takeOver({0, 0, 0}, 0, {0, 0, 0}, false);
    expectVec(placed.outEye, {0, 3.45f, 10}, 1e-3f);
    placed.clearStoredHeading();
    placed.takeOver({0, 0, 0}, 0, {0, 0, 0}, false);
    EXPECT_GT(placed.outEye[2], -4);
    EXPECT_LT(placed.outEye[2], -3.5f);
}

TEST(FollowCamera, AvoidanceRunsOnlyWithANonEmptyWorldAndPullsTheEyeInFrontOfAWall) {
    CollisionWorld empty;
    FollowCamera free = onFoot();
    free.world = &empty;
    free.reset({0, 0, 0}, 0, 0);
    free.update(still());
    EXPECT_FALSE(free.sweepReady);
    EXPECT_EQ(free.reachLimit, -1);

    CollisionWorld world;
    world.entries.push_back(vorel::testsupport::levelCollisionEntry(wallFacingPlusZ(-6)));
    FollowCamera camera = onFoot();
    camera.world = &world;
    camera.reset({0, 0, 0}, 0, 0);
    FollowCameraInput in = still();
    for (int i = 0; i < 60; ++i) camera.update(in);
    EXPECT_TRUE(camera.sweepReady);
    EXPECT_LT(camera.clearance, 0.99f);
    EXPECT_GE(camera.clearance, 0.01f);
    EXPECT_GT(camera.outEye[2], -6);  // in front of the wall
    EXPECT_GE(camera.nearDepth, 0.2f);
    EXPECT_LE(camera.nearDepth, 1);
}

TEST(FollowCamera, RestorePutsBackASavedState) {
    FollowCamera camera = onFoot();
    camera.restore({1, 4, -8}, {1, 3.5f, -7}, {0, 2.5f, 1}, {0, 0, 0}, 0, 0.5f, 0.25f);
    expectVec(camera.outEye, {1, 3.5f, -7}, 0);
    expectVec(camera.outTarget, {0, 2.5f, 1}, 1e-6f);
    expectVec(camera.desiredEye, {1, 4, -8}, 0);
    EXPECT_EQ(camera.clearance, 0.5f);
    EXPECT_EQ(camera.verticalHold, 0.25f);
    // The look offset is taken at the restored clearance: (0.2 + 2 - 1.75) x 0.5.
    EXPECT_FLOAT_EQ(camera.lookOffset[1], 0.225f);
    expectVec(camera.pivot, {0, 1.75f, 0}, 0);
}

}  // namespace
