/*
 * Checks the physics bodies of traffic cars, from loading to contact. Loading makes a body
 * kinematic and outside the world; later changes of kind or world membership wait as command bytes
 * until runTrafficBodyCommands applies them, either called by the test or through beforeWorldStep.
 * A step then derives forward speed, wheel spin and floor cell from the body's pose and velocity.
 * Tests write into the body state directly to set up a case, and compare cells and rotations with
 * separate calculations in double precision. The last tests cover the copies between driver and
 * vehicle record and the contact rule.
 */
#include "runtime/traffic/traffic_car_bodies.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/floor_mesh_fixture.hpp"
#include "tests/support/matrix_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
using vorel::testsupport::errorTextOf;
using vorel::testsupport::flatFloorMesh;
using vorel::testsupport::Rows3;

// Differs from the 0, 3 and 7 that tests write into a body's gravity, so a check can tell which
// call set the value.
constexpr float kGravity = -39.0f;

// A node whose side, up and forward rows are the columns of the rotation.
AiPose poseOf(const Rows3& r, const AiVector& position) {
    // The indices are swapped on purpose: the pose stores axes as rows, while the rotation has
    // them as columns.
    AiPose pose{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < 3; ++i) pose[axis][i] = static_cast<float>(r[i][axis]);
    }
    pose[3] = position;
    return pose;
}

// The forward row becomes (sin h, 0, cos h): heading 0 faces +z and a quarter turn faces +x.
AiPose headingPose(double heading, const AiVector& position) {
    return poseOf(vorel::testsupport::rotationY(heading), position);
}

TrafficCarBodies::Car carWithWheels(std::vector<float> radii, std::uint32_t flags = 0) {
    TrafficCarBodies::Car car;
    // The centre lies off the node in height and forward but not sideways, so the expected body x
    // equals the node's x whenever the heading is 0.
    car.centreOffset = {0, 0.5f, 0.25f};
    car.flags = flags;
    // Wheels alternate between the left and right side. With a height of 0.3 and no second height,
    // the rest height is 0.3 plus the radius, so a radius of 0.4 gives 0.7.
    float side = -0.8f;
    for (float r : radii) {
        car.wheels.push_back({r, side, 0.3f, 0, 0, 0, 0});
        side = -side;
    }
    return car;
}

// One loaded body per car, each at the origin facing +z.
TrafficCarBodies loaded(std::vector<TrafficCarBodies::Car> cars) {
    TrafficCarBodies bodies;
    bodies.load(cars, std::vector<AiPose>(cars.size(), headingPose(0, {0, 0, 0})), kGravity);
    return bodies;
}

// Strictly inside in the horizontal plane, by signed areas in double precision.
int bruteCell(const FloorMesh& mesh, const AiVector& p) {
    // Unlike a test by weights, this one depends on the winding: a point counts when it is on the
    // positive side of all three edges. A point on an edge gives an area of 0 and is outside. The
    // result is the first such cell, or -1.
    for (int c = 0; c < static_cast<int>(mesh.cellCount()); ++c) {
        int positive = 0;
        for (int k = 0; k < 3; ++k) {
            // The remainder closes the triangle, so corner 2 pairs with corner 0.
            const AiVector a = mesh.vertex(c, k), b = mesh.vertex(c, (k + 1) % 3);
            positive += (double{b[2]} - a[2]) * (double{p[0]} - a[0]) - (double{b[0]} - a[0]) * (double{p[2]} - a[2]) > 0;
        }
        if (positive == 3) return c;
    }
    return -1;
}

TEST(TrafficCarBodies, LoadChecksTheListsAndReplacesEveryBody) {
    TrafficCarBodies bodies;
    // Two cars against three nodes must be refused, as bodies and nodes are paired by index.
    const std::vector<TrafficCarBodies::Car> two(2);
    const std::vector<AiPose> three(3, headingPose(0, {0, 0, 0}));
    EXPECT_EQ(errorTextOf<std::logic_error>([&] { bodies.load(two, three, kGravity); }),
              "traffic bodies: the cars and their nodes differ in number");

    EXPECT_EQ(bodies.load(two, {three[0], three[1]}, kGravity), 2u);
    EXPECT_EQ(bodies.bodies.size(), 2u);
    // Loading empty lists is valid and drops the bodies of the load before.
    EXPECT_EQ(bodies.load({}, {}, kGravity), 0u);
    EXPECT_TRUE(bodies.bodies.empty());
}

TEST(TrafficCarBodies, LoadedBodyIsKinematicRegisteredAndOutOfTheWorldAtItsNode) {
    TrafficCarBodies::Car car = carWithWheels({0.5f});
    // Bits 0 and 15 are set. Loading clears bit 15 and sets bit 5, which leaves 0x21.
    car.flags = 0x8001;
    // A second height other than 0 is needed to see that it is subtracted in the rest height.
    car.wheels[0].heightB = 0.1f;
    // A turn about all three axes, so that swapped rows and columns or a wrong sign would change
    // the result.
    const Rows3 turn = vorel::testsupport::eulerRotation(0.3, 1.1, -0.4);
    const AiVector at{10, 2, -5};
    TrafficCarBodies bodies;
    bodies.load({car}, {poseOf(turn, at)}, kGravity);
    const TrafficBodyState& body = bodies.bodies[0];

    EXPECT_FLOAT_EQ(bodies.gravity, kGravity);
    // 0x182 combines 0x100, 0x80 for being out of the world and 0x02 for kinematic. Later tests
    // see the last two go away separately, as 0x102 and 0x100.
    EXPECT_EQ(body.motionFlags, 0x182u);
    EXPECT_EQ(body.worldFlags, 2);
    // A kinematic body gets group 2 and mask 61; the dynamic command later changes these to 1 and
    // 63.
    EXPECT_EQ(body.kinematicByte, 1);
    EXPECT_EQ(body.collisionGroup, 2);
    EXPECT_EQ(body.collisionMask, 61);
    EXPECT_EQ(body.activation, kTrafficBodyNeverSleeps);
    EXPECT_EQ(body.gravity, 0.0f);
    EXPECT_EQ(body.carFlags, 0x21u);  // kept-kinematic set, bit 15 cleared
    EXPECT_TRUE(body.commands.empty());
    EXPECT_EQ(body.tracker.cell, -1);
    EXPECT_FLOAT_EQ(body.wheels[0].restHeight, 0.3f - 0.1f + 0.5f);

    // The centre lies at the rotated offset from the node's point.
    for (std::size_t i = 0; i < 3; ++i) {
        // Adds the offset turned by the rotation to the node's point, in double precision.
        double expected = at[i];
        for (std::size_t k = 0; k < 3; ++k) expected += turn[i][k] * car.centreOffset[k];
        EXPECT_NEAR(body.position[i], expected, 1e-5) << i;
        EXPECT_EQ(body.previousPosition[i], body.position[i]);
        for (std::size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(body.axes[axis][i], turn[i][axis], 1e-6);
    }
}

struct CommandCase {
    const char* name;
    bool dynamic;  // made dynamic before the command
    std::uint32_t carFlags;
    std::uint8_t command;
    std::uint32_t motionFlags;
    std::uint8_t kinematicByte;
    std::uint16_t group;
    std::uint16_t mask;
    float gravity;
};

TEST(TrafficCarBodies, CommandsChangeTheKindAndTheWorldMembership) {
    // Every body starts in the world except for the enter command. Group, mask and kind byte
    // are set to 99 first, so a command that must leave them shows it.
    constexpr std::uint16_t kUntouched = 99;
    // Commands 0 and 1 enter and leave the world, 3 and 4 make the body dynamic and kinematic.
    // Entering gives gravity just to a dynamic body with car flag bit 0 set. Car flag 0x40 widens
    // the mask from 63 to 0xFFFF. Asking for the kind a body already has leaves the three marked
    // fields alone.
    const CommandCase cases[] = {
        {"enter, kinematic, falls", false, 1, 0, 0x102, kUntouched, kUntouched, kUntouched, 0},
        {"enter, dynamic, falls", true, 1, 0, 0x100, kUntouched, kUntouched, kUntouched, kGravity},
        {"enter, dynamic, does not fall", true, 0, 0, 0x100, kUntouched, kUntouched, kUntouched, 0},
        {"leave", false, 0, 1, 0x182, kUntouched, kUntouched, kUntouched, 0},
        {"dynamic, six groups", false, 0, 3, 0x100, 0, 1, 63, 0},
        {"dynamic, every group", false, 0x40, 3, 0x100, 0, 1, 0xFFFF, 0},
        {"dynamic when dynamic", true, 0, 3, 0x100, kUntouched, kUntouched, kUntouched, 0},
        {"kinematic when dynamic", true, 0, 4, 0x102, 1, 2, 61, 0},
        {"kinematic when kinematic", false, 0, 4, 0x102, kUntouched, kUntouched, kUntouched, 0},
    };
    for (const CommandCase& c : cases) {
        TrafficBodyState body = loaded({carWithWheels({}, c.carFlags)}).bodies[0];
        // Made dynamic directly and not through the queue, so the command under test is the one
        // command that runs.
        if (c.dynamic) makeTrafficBodyDynamicNow(body, kGravity);
        // A loaded body is out of the world. The bit is cleared by hand for the other commands and
        // kept for the enter command, which has to clear it itself.
        if (c.command != kTrafficBodyEnterWorld) body.motionFlags &= ~kTrafficBodyOutOfWorld;
        // The marks are written after the change to dynamic, since that call sets the kind byte
        // itself and would overwrite them.
        body.kinematicByte = kUntouched;
        body.collisionGroup = kUntouched;
        body.collisionMask = kUntouched;
        body.commands = {c.command};
        runTrafficBodyCommands(body, kGravity);
        EXPECT_EQ(body.motionFlags, c.motionFlags) << c.name;
        EXPECT_EQ(body.kinematicByte, c.kinematicByte) << c.name;
        EXPECT_EQ(body.collisionGroup, c.group) << c.name;
        EXPECT_EQ(body.collisionMask, c.mask) << c.name;
        EXPECT_EQ(body.gravity, c.gravity) << c.name;
        EXPECT_TRUE(body.commands.empty()) << c.name;
    }
}

TEST(TrafficCarBodies, UnknownCommandThrowsAndEmptiesTheQueue) {
    for (std::uint8_t bad : {2, 5, 255}) {
        TrafficBodyState body = loaded({carWithWheels({})}).bodies[0];
        // A valid command on either side of the bad one shows where the run stops. The queue must
        // be empty after the throw, or the bad byte would come up again at the next run.
        body.commands = {kTrafficBodyEnterWorld, bad, kTrafficBodyLeaveWorld};
        EXPECT_EQ(errorTextOf<std::logic_error>([&] { runTrafficBodyCommands(body, kGravity); }),
                  "traffic body: unknown command " + std::to_string(bad));
        EXPECT_TRUE(body.commands.empty());
        // What came before the bad byte ran, what came after did not.
        EXPECT_EQ(body.motionFlags & kTrafficBodyOutOfWorld, 0u);
    }
}

// The kind changes at once, past the queue, and a command already waiting stays there for the next
// run.
TEST(TrafficCarBodies, MakingDynamicNowLeavesTheQueue) {
    TrafficBodyState body = loaded({carWithWheels({})}).bodies[0];
    body.commands = {kTrafficBodyEnterWorld};
    makeTrafficBodyDynamicNow(body, kGravity);
    EXPECT_FALSE(isTrafficBodyKinematic(body));
    EXPECT_EQ(body.kinematicByte, 0);
    EXPECT_EQ(body.commands, std::vector<std::uint8_t>{kTrafficBodyEnterWorld});
}

TEST(TrafficCarBodies, WorldMembershipQueuesOneCommandPerChange) {
    TrafficBodyState body = loaded({carWithWheels({})}).bodies[0];
    setTrafficBodyInWorld(body, true);
    // The flag is already set, so the repeated call adds no second command.
    setTrafficBodyInWorld(body, true);
    EXPECT_EQ(body.commands, std::vector<std::uint8_t>{kTrafficBodyEnterWorld});
    EXPECT_EQ(body.worldFlags, 3);
    setTrafficBodyInWorld(body, false);
    setTrafficBodyInWorld(body, false);
    // Leaving does not cancel the enter command still waiting; both stay and run in order.
    EXPECT_EQ(body.commands, (std::vector<std::uint8_t>{kTrafficBodyEnterWorld, kTrafficBodyLeaveWorld}));
    // Bit 1 marks a registered body and bit 0 one that should be in the world, so 3 means both and
    // 2 means registered but out.
    EXPECT_EQ(body.worldFlags, 2);

    // An unregistered body only keeps the flag.
    body.commands.clear();
    // With bit 1 gone there is nothing to queue for, and just bit 0 changes.
    body.worldFlags = 0;
    setTrafficBodyInWorld(body, true);
    EXPECT_TRUE(body.commands.empty());
    EXPECT_EQ(body.worldFlags, 1);
}

TEST(TrafficCarBodies, SwitchingKinematicAndDynamic) {
    TrafficCarBodies bodies = loaded({carWithWheels({0.4f})});
    TrafficBodyState& body = bodies.bodies[0];
    // A pose far from the origin, so that an unwanted move to the node would be noticed.
    const AiPose elsewhere = headingPose(1.0, {5, 0, 5});

    // Already kinematic: no move, no command, but the kinematic settings are made again.
    const AiVector before = body.position;
    // These four values are spoiled on purpose, to see whether the call sets them again although
    // the kind does not change.
    body.gravity = 3;
    body.activation = kTrafficBodyActive;
    body.carFlags |= 1u << 15;
    body.wheels[0].restHeight = 0;
    switchTrafficBodyKinematic(body, true, elsewhere, kGravity);
    EXPECT_EQ(body.position, before);
    EXPECT_TRUE(body.commands.empty());
    EXPECT_EQ(body.gravity, 0.0f);
    EXPECT_EQ(body.activation, kTrafficBodyNeverSleeps);
    EXPECT_EQ(body.carFlags & (1u << 15), 0u);
    // 0.3 for the wheel height plus the radius of 0.4.
    EXPECT_FLOAT_EQ(body.wheels[0].restHeight, 0.7f);

    // To dynamic: queued, with the gravity and the body awake.
    switchTrafficBodyKinematic(body, false, elsewhere, kGravity);
    // Gravity, activation and the kept-kinematic flag change with the call itself, while the kind
    // has to wait for the commands.
    EXPECT_EQ(body.commands, std::vector<std::uint8_t>{kTrafficBodyMakeDynamic});
    EXPECT_EQ(body.activation, kTrafficBodyActive);
    EXPECT_EQ(body.gravity, kGravity);
    EXPECT_EQ(body.carFlags & kTrafficBodyKeptKinematic, 0u);
    EXPECT_TRUE(isTrafficBodyKinematic(body));  // until the commands run
    runTrafficBodyCommands(body, kGravity);
    EXPECT_FALSE(isTrafficBodyKinematic(body));

    // Bit 5 is clear now: a second switch to dynamic does nothing at all.
    body.gravity = 7;
    // Gravity 7 and the sleeping state are marks: the call returns before it would set the gravity
    // or wake the body.
    body.activation = kTrafficBodySleeping;
    switchTrafficBodyKinematic(body, false, elsewhere, kGravity);
    EXPECT_TRUE(body.commands.empty());
    EXPECT_EQ(body.gravity, 7.0f);
    EXPECT_EQ(body.activation, kTrafficBodySleeping);

    // Back to kinematic from dynamic: placed at the node at once, the kind changes later.
    switchTrafficBodyKinematic(body, true, elsewhere, kGravity);
    // The centre lies 0.25 ahead of the node, along the forward axis (sin 1, 0, cos 1).
    EXPECT_NEAR(body.position[0], 5 + std::sin(1.0) * 0.25, 1e-5);
    EXPECT_NEAR(body.position[2], 5 + std::cos(1.0) * 0.25, 1e-5);
    EXPECT_EQ(body.commands, std::vector<std::uint8_t>{kTrafficBodyMakeKinematic});
}

TEST(TrafficCarBodies, WakingKeepsBodiesThatNeverSleepOrAreNotSimulated) {
    // Activation 4 never sleeps and 5 is not simulated, and waking must keep both. The other
    // values become 1. The deactivation time goes back to 0 in all five cases, so the countdown to
    // sleep starts again.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 1}, {2, 1}, {4, 4}, {5, 5}, {0, 1}};
    for (const auto& [from, to] : cases) {
        TrafficBodyState body;
        body.activation = from;
        body.deactivationTime = 2.5f;
        wakeTrafficBody(body);
        EXPECT_EQ(body.activation, to) << from;
        EXPECT_EQ(body.deactivationTime, 0.0f) << from;
    }
}

TEST(TrafficCarBodies, FollowingTheNode) {
    // A body follows its node when it is kinematic, in the world, neither sleeping (2) nor left
    // out of the simulation (5), and neither of the two flags holds it. After the first two rows,
    // each row breaks one of these conditions.
    const struct {
        const char* name;
        std::uint32_t motionFlags;
        std::int32_t activation;
        bool a, b;
        bool follows;
    } cases[] = {
        {"kinematic in the world", 0x102, 1, false, false, true},
        {"never sleeps", 0x102, 4, false, false, true},
        {"dynamic", 0x100, 1, false, false, false},
        {"out of the world", 0x182, 1, false, false, false},
        {"sleeping", 0x102, 2, false, false, false},
        {"not simulated", 0x102, 5, false, false, false},
        {"first held", 0x102, 1, true, false, false},
        {"second held", 0x102, 1, false, true, false},
    };
    for (const auto& c : cases) {
        TrafficBodyState body;
        body.motionFlags = c.motionFlags;
        body.activation = c.activation;
        EXPECT_EQ(trafficBodyFollowsNode(body, c.a, c.b), c.follows) << c.name;
    }
}

TEST(TrafficCarBodies, KinematicStepSpinsTheWheelsFromTheForwardSpeed) {
    TrafficBodyState body = loaded({carWithWheels({0.5f, 0.25f, 0.0f})}).bodies[0];
    const double heading = 0.7;
    placeTrafficBodyAtNode(body, headingPose(heading, {3, 0, 4}));
    // 10 along the forward axis plus a sideways part that must not count.
    body.velocity = {static_cast<float>(10 * std::sin(heading) + 4 * std::cos(heading)), 0,
                     static_cast<float>(10 * std::cos(heading) - 4 * std::sin(heading))};
    body.position[0] += 1;  // the step keeps this pose as the previous one

    // A kinematic body returns 0 from its step.
    EXPECT_EQ(stepTrafficBody(body, 0.1f, nullptr), 0);
    EXPECT_NEAR(body.forwardSpeed, 10, 1e-5);
    // The spin is the speed over the radius: 10 / 0.5 = 20 and 10 / 0.25 = 40. Over 0.1 seconds
    // the first wheel turns by 2.
    EXPECT_NEAR(body.wheels[0].spinSpeed, 20, 1e-4);
    EXPECT_NEAR(body.wheels[1].spinSpeed, 40, 1e-4);
    EXPECT_NEAR(body.wheels[0].spinAngle, 2, 1e-5);
    EXPECT_EQ(body.previousPosition, body.position);
    // A wheel without a radius stands still rather than spinning to NaN.
    EXPECT_EQ(body.wheels[2].spinSpeed, 0.0f);
    EXPECT_EQ(body.wheels[2].spinAngle, 0.0f);

    // A second step adds to the angle, 2 + 2 = 4, and does not start over.
    EXPECT_EQ(stepTrafficBody(body, 0.1f, nullptr), 0);
    EXPECT_NEAR(body.wheels[0].spinAngle, 4, 1e-5);
}

TEST(TrafficCarBodies, DynamicStepLeavesTheWheelsAndAsksToTurnKinematic) {
    TrafficBodyState body = loaded({carWithWheels({0.5f})}).bodies[0];
    body.velocity = {0, 0, 6};
    // An all-zero pose will do, because turning dynamic does not place the body at the node.
    switchTrafficBodyKinematic(body, false, AiPose{}, kGravity);
    runTrafficBodyCommands(body, kGravity);
    // A dynamic body returns 2. The forward speed is still updated, but the wheel spin is left for
    // something else to set.
    EXPECT_EQ(stepTrafficBody(body, 0.1f, nullptr), 2);
    EXPECT_EQ(body.stepRequest, 0);
    EXPECT_NEAR(body.forwardSpeed, 6, 1e-6);
    EXPECT_EQ(body.wheels[0].spinSpeed, 0.0f);

    // Asked to turn kinematic, still dynamic until the commands run.
    switchTrafficBodyKinematic(body, true, headingPose(0, {0, 0, 0}), kGravity);
    // In the gap between the request and the commands the step returns 1 and leaves 4 in
    // stepRequest.
    EXPECT_EQ(stepTrafficBody(body, 0.1f, nullptr), 1);
    EXPECT_EQ(body.stepRequest, 4);
}

TEST(TrafficCarBodies, StepsAndSpawnsTrackTheFloorCell) {
    // A strip six squares long and one wide, so that the cell search has some distance to cover.
    const auto item = flatFloorMesh(0, 0, 1, 6, 1);
    const FloorMesh floor{&item};
    TrafficCarBodies bodies = loaded({carWithWheels({0.5f})});
    // The offset is one unit straight ahead. With the car facing +x from x = 0.5, the body centre
    // comes to x = 1.5, in another cell than the node.
    bodies.bodies[0].centreOffset = {0, 0, 1};

    // The body's last point lies far along the strip; the new start cell is at its other end,
    // with the body centre one cell further on.
    bodies.bodies[0].tracker.lastPoint = {5.5f, 0, 0.5f};
    const AiPose start = poseOf(vorel::testsupport::rotationY(std::numbers::pi / 2), {0.5f, 0, 0.6f});
    // The start cell belongs to the node's point, not to the body centre, so the spawn has to
    // track on from there.
    const int startCell = bruteCell(floor, start[3]);
    ASSERT_GE(startCell, 0);
    bodies.spawn(0, startCell, start, &floor);
    const TrafficBodyState& body = bodies.bodies[0];
    // Confirms that the centre really lies away from the start cell, since otherwise the next
    // check would prove little.
    ASSERT_NEAR(body.position[0], 1.5f, 1e-5);
    EXPECT_EQ(body.tracker.cell, bruteCell(floor, body.position));

    // The body jumps by about one square or more at a time, so the tracker has to pass through
    // several cells in a single step.
    for (float x : {2.4f, 3.7f, 5.2f}) {
        bodies.bodies[0].position = {x, 0, 0.2f};
        stepTrafficBody(bodies.bodies[0], 1 / 30.0f, &floor);
        EXPECT_EQ(body.tracker.cell, bruteCell(floor, body.position)) << x;
    }
    // Without a floor the cell stays.
    const int cell = body.tracker.cell;
    bodies.bodies[0].position = {0.2f, 0, 0.1f};
    stepTrafficBody(bodies.bodies[0], 1 / 30.0f, nullptr);
    EXPECT_EQ(body.tracker.cell, cell);
}

TEST(TrafficCarBodies, SpawnResetsTheBody) {
    // Two bodies are loaded and the second is used, so a spawn that ignored its index would show.
    TrafficCarBodies bodies = loaded({carWithWheels({0.5f}), carWithWheels({0.5f})});
    TrafficBodyState& body = bodies.bodies[1];
    body.velocity = {1, 2, 3};
    // Bits 15 and 19 must be cleared by the spawn, while bit 0 must survive it. Together with bit
    // 5 that gives 0x21.
    body.carFlags |= (1u << 15) | (1u << 19) | 1u;
    body.wheels[0].spinSpeed = 9;
    body.wheels[0].spinAngle = 1.5f;
    body.stepRequest = 4;
    makeTrafficBodyDynamicNow(body, kGravity);
    body.activation = kTrafficBodySleeping;

    bodies.spawn(1, 7, headingPose(0, {4, 1, 2}), nullptr);
    // Without a floor there is no search, and the given cell is stored as it is.
    EXPECT_EQ(body.tracker.cell, 7);
    EXPECT_EQ(body.velocity, (AiVector{0, 0, 0}));
    EXPECT_EQ(body.carFlags, 0x21u);
    EXPECT_EQ(body.wheels[0].spinSpeed, 0.0f);
    // The wheel stops turning but keeps its angle.
    EXPECT_EQ(body.wheels[0].spinAngle, 1.5f);
    EXPECT_EQ(body.stepRequest, 0);
    // A spawned body is active, whereas a loaded one is set to never sleep.
    EXPECT_EQ(body.activation, kTrafficBodyActive);
    // The node at (4, 1, 2) plus the offset (0, 0.5, 0.25), unturned at heading 0.
    EXPECT_EQ(body.position, (AiVector{4, 1.5f, 2.25f}));

    // With two bodies, index 2 is the first one past the end.
    EXPECT_THROW(bodies.spawn(2, 0, headingPose(0, {0, 0, 0}), nullptr), std::out_of_range);
}

TEST(TrafficCarBodies, BeforeWorldStepRunsCommandsThenPutsFollowersOnTheirNodes) {
    // Five bodies for five cases: 0 follows, 1 sleeps, 2 turns dynamic, 3 is skipped by the hook
    // and 4 is outside the world.
    TrafficCarBodies bodies = loaded(std::vector<TrafficCarBodies::Car>(5, carWithWheels({})));
    for (std::size_t i = 0; i < 4; ++i) setTrafficBodyInWorld(bodies.bodies[i], true);  // body 4 stays out
    bodies.bodies[1].activation = kTrafficBodySleeping;
    switchTrafficBodyKinematic(bodies.bodies[2], false, AiPose{}, kGravity);  // dynamic after the commands

    std::vector<std::uint64_t> asked;
    TrafficCarBodies::World world;
    world.nodePose = [&](std::uint64_t slot) {
        // Recording the slots shows that a pose is requested just for bodies that follow, not for
        // each body.
        asked.push_back(slot);
        return headingPose(0, {static_cast<float>(slot) * 10 + 1, 0, 0});
    };
    bodies.beforeWorldStep(world, [](std::uint64_t slot) { return slot == 3; });
    // Body 0 was still out of the world before the call. It can follow in this same step because
    // the commands run first.
    EXPECT_EQ(asked, std::vector<std::uint64_t>{0});
    EXPECT_FLOAT_EQ(bodies.bodies[0].position[0], 1);
    EXPECT_EQ(bodies.bodies[0].motionFlags, 0x102u);
    EXPECT_FALSE(isTrafficBodyKinematic(bodies.bodies[2]));
    EXPECT_EQ(bodies.bodies[2].motionFlags, 0x100u);
    for (const TrafficBodyState& body : bodies.bodies) EXPECT_TRUE(body.commands.empty());

    // Without a skip hook slot 3 follows too; an empty node hook fails once a body follows.
    asked.clear();
    bodies.beforeWorldStep(world, {});
    EXPECT_EQ(asked, (std::vector<std::uint64_t>{0, 3}));
    EXPECT_FLOAT_EQ(bodies.bodies[3].position[0], 31);
    EXPECT_THROW(bodies.beforeWorldStep({}, {}), std::bad_function_call);
    // This body is still out of the world, so it does not follow and the empty hook is not called.
    TrafficCarBodies idle = loaded({carWithWheels({})});
    EXPECT_NO_THROW(idle.beforeWorldStep({}, {}));
}

TEST(TrafficCarBodies, HooksActOnTheSlotsBody) {
    const auto item = flatFloorMesh(0, 0, 1, 2, 1);
    const FloorMesh floor{&item};
    // The hooks are used on slot 1, so one that always took the first body would fail.
    TrafficCarBodies bodies = loaded({carWithWheels({0.5f}), carWithWheels({0.5f})});
    std::vector<std::uint64_t> copied;
    TrafficCarBodies::World world;
    world.nodePose = [](std::uint64_t) { return headingPose(0, {1, 0, 0}); };
    world.floor = &floor;
    world.inputCopy = [&](std::uint64_t slot) { copied.push_back(slot); };
    const TrafficBodyHooks hooks = bodies.hooks(world);
    TrafficBodyState& body = bodies.bodies[1];

    EXPECT_TRUE(hooks.isKinematic(1));
    hooks.setKinematic(1, false);
    hooks.setInWorld(1, true);
    // Both changes wait in the order of the calls. The queue is run by hand here, since the hooks
    // do not run it.
    EXPECT_EQ(body.commands, (std::vector<std::uint8_t>{kTrafficBodyMakeDynamic, kTrafficBodyEnterWorld}));
    runTrafficBodyCommands(body, bodies.gravity);
    EXPECT_FALSE(hooks.isKinematic(1));
    EXPECT_TRUE(hooks.isKinematic(0));

    // Gravity is cleared first, so that the hook has to bring the value back from the one kept at
    // loading.
    body.gravity = 0;
    hooks.normalGravity(1);
    EXPECT_EQ(body.gravity, kGravity);
    body.activation = kTrafficBodySleeping;
    hooks.wakeBody(1);
    EXPECT_EQ(body.activation, kTrafficBodyActive);
    hooks.setVelocity(1, {0, 0, 2});
    EXPECT_EQ(body.velocity, (AiVector{0, 0, 2}));
    hooks.copyInputs(1);
    EXPECT_EQ(copied, std::vector<std::uint64_t>{1});

    // The body is put on the strip by hand, and the step must find its cell without a spawn before
    // it.
    body.position = {0.3f, 0, 0.5f};
    hooks.step(1, 1 / 30.0f);
    EXPECT_FLOAT_EQ(body.forwardSpeed, 2);
    EXPECT_EQ(hooks.floorCell(1), bruteCell(floor, body.position));
    EXPECT_GE(hooks.floorCell(1), 0);

    // Back to kinematic at the World's node.
    hooks.setKinematic(1, true);
    // The pose is taken from the node hook when the hook setKinematic is called, so the body is
    // moved at once even though the kind waits for the commands.
    EXPECT_FLOAT_EQ(body.position[0], 1);
    EXPECT_EQ(body.commands, std::vector<std::uint8_t>{kTrafficBodyMakeKinematic});

    // Slot 2 is one past the two bodies, and each of the nine hooks must refuse it.
    const std::vector<std::pair<const char*, std::function<void()>>> outOfRange = {
        {"setKinematic", [&] { hooks.setKinematic(2, true); }},
        {"wakeBody", [&] { hooks.wakeBody(2); }},
        {"normalGravity", [&] { hooks.normalGravity(2); }},
        {"copyInputs", [&] { hooks.copyInputs(2); }},
        {"step", [&] { hooks.step(2, 0.1f); }},
        {"setInWorld", [&] { hooks.setInWorld(2, true); }},
        {"floorCell", [&] { hooks.floorCell(2); }},
        {"isKinematic", [&] { hooks.isKinematic(2); }},
        {"setVelocity", [&] { hooks.setVelocity(2, {}); }},
    };
    for (const auto& [name, call] : outOfRange) EXPECT_THROW(call(), std::out_of_range) << name;
    // The slot was checked before the copy hook ran, so the failed call left no entry.
    EXPECT_EQ(copied.size(), 1u);

    // An empty World is accepted when the hooks are made. A missing input copy is reported when it
    // is first used.
    const TrafficBodyHooks bare = bodies.hooks({});
    EXPECT_EQ(errorTextOf<std::logic_error>([&] { bare.copyInputs(0); }),
              "traffic body: the input copy of a dynamic car is not connected");
    EXPECT_NO_THROW(bare.setKinematic(0, false)) << "no node is needed to turn dynamic";
}

// v turned by the unit quaternion q, in double precision: v + 2w (u x v) + 2 u x (u x v).
std::array<double, 3> rotate(const VehicleQuat& q, const std::array<double, 3>& v) {
    // The first three components are the vector part and the fourth is the scalar part. For a
    // quarter turn about z, q is about (0, 0, 0.7071, 0.7071), and (1, 0, 0) becomes (1 - 2 * 0.5,
    // 2 * 0.7071 * 0.7071, 0) = (0, 1, 0).
    const std::array<double, 3> u{q[0], q[1], q[2]};
    const auto crossD = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const std::array<double, 3> uv = crossD(u, v);
    const std::array<double, 3> uuv = crossD(u, uv);
    return {v[0] + 2 * (q[3] * uv[0] + uuv[0]), v[1] + 2 * (q[3] * uv[1] + uuv[1]),
            v[2] + 2 * (q[3] * uv[2] + uuv[2])};
}

// Rodrigues' rotation about a unit axis.
Rows3 axisRotation(std::array<double, 3> axis, double angle) {
    // Callers pass axes of other lengths, such as (1, -2, 3), so the axis is scaled to length 1
    // first. It must not be the zero vector.
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double& a : axis) a /= n;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    const auto [x, y, z] = axis;
    // A quarter turn about y makes the third column (1, 0, 0), which agrees with the forward axis
    // of headingPose.
    return {{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
             {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
             {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}

TEST(TrafficCarBodies, OrientationFromAxesTurnsTheBasisOntoTheAxes) {
    const std::array<double, 3> axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, -2, 3}, {-1, -1, -1}, {0.2, 5, -0.1}};
    const double pi = std::numbers::pi;
    // Near a half turn the scalar part of the quaternion approaches 0, and a conversion that
    // divides by it loses precision. The angles therefore lie on both sides of pi and exactly at
    // it, besides 0 and ordinary turns.
    const double angles[] = {0, 0.3, pi / 2, 2.5, pi - 1e-3, pi, pi + 1e-3, -(pi - 1e-4)};
    for (const auto& axis : axes) {
        for (double angle : angles) {
            const Rows3 r = axisRotation(axis, angle);
            const AiPose pose = poseOf(r, {});
            const std::array<AiVector, 3> columns{pose[0], pose[1], pose[2]};
            const VehicleQuat q = orientationFromAxes(columns);
            const double length = std::sqrt(double{q[0]} * q[0] + double{q[1]} * q[1] + double{q[2]} * q[2] + double{q[3]} * q[3]);
            // A quaternion that is not of unit length would scale vectors as well as turn them.
            EXPECT_NEAR(length, 1, 1e-5) << angle;
            for (std::size_t k = 0; k < 3; ++k) {
                std::array<double, 3> basis{};
                basis[k] = 1;
                // The turned basis vectors are compared, not the components, because q and -q
                // describe the same rotation. Basis vector k must land on column k of the matrix.
                const std::array<double, 3> turned = rotate(q, basis);
                for (std::size_t i = 0; i < 3; ++i) {
                    EXPECT_NEAR(turned[i], r[i][k], 2e-5) << "axis " << axis[0] << "," << axis[1] << "," << axis[2]
                                                          << " angle " << angle << " column " << k << " row " << i;
                }
            }
        }
    }
}

TEST(TrafficCarBodies, KinematicRigidBodyIsImmovableAtTheBodyPose) {
    TrafficBodyState body = loaded({carWithWheels({0.5f})}).bodies[0];
    // The angle lies just short of a half turn, the delicate range for the quaternion.
    placeTrafficBodyAtNode(body, poseOf(axisRotation({0.3, 1, -0.2}, std::numbers::pi - 2e-4), {7, 1, -3}));
    body.velocity = {1, -2, 3};
    const VehicleRigidBody rigid = trafficKinematicRigidBody(body);
    EXPECT_EQ(rigid.position, body.position);
    EXPECT_EQ(rigid.velocity, body.velocity);
    // An inverse mass and inertia of 0 stand for an infinitely heavy body: impulses do not change
    // its motion, but others can still react to its velocity.
    EXPECT_EQ(rigid.inverseMass, 0.0f);
    EXPECT_EQ(rigid.inverseInertia, (VehicleVec3{0, 0, 0}));
    EXPECT_EQ(rigid.angularVelocity, (VehicleVec3{0, 0, 0}));
    EXPECT_EQ(rigid.force, (VehicleVec3{0, 0, 0}));
    EXPECT_EQ(rigid.torque, (VehicleVec3{0, 0, 0}));
    EXPECT_EQ(rigid.sleepTimer, 0.0f);

    // The vehicle physics read the same axes back out of the quaternion.
    const VehicleAxes back = bodyAxes(rigid);
    // The order side, up, forward matches the order of the body's own axes, which the loop relies
    // on.
    const VehicleVec3* got[] = {&back.side, &back.up, &back.forward};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR((*got[axis])[i], body.axes[axis][i], 2e-5) << axis << i;
    }
}

TEST(TrafficCarBodies, DriverAndRecordFieldsCopyBothWays) {
    VehicleRecord record;
    record.heartHealth = 40;
    record.hearts = 3;
    record.maxHearts = 5;
    record.forcedStop = true;
    AiDriverVehicle driver;
    // The steering has no counterpart among the copied fields, so this value must come through
    // unchanged.
    driver.steer = 0.5f;
    driverFieldsFromRecord(driver, &record);
    EXPECT_EQ(driver.health, 40);
    EXPECT_EQ(driver.hearts, 3);
    EXPECT_EQ(driver.maxHearts, 5);
    EXPECT_EQ(driver.stopped, 1);
    EXPECT_EQ(driver.steer, 0.5f);

    // All four values now differ from the record, so each field shows whether it was copied back.
    // The maximum of 9 must not arrive, and the record keeps its 5.
    driver.health = 90;
    driver.hearts = 1;
    driver.maxHearts = 9;
    driver.stopped = 0;
    recordFieldsFromDriver(&record, driver);
    EXPECT_EQ(record.heartHealth, 90);
    EXPECT_EQ(record.hearts, 1);
    EXPECT_EQ(record.maxHearts, 5);  // never copied back
    EXPECT_FALSE(record.forcedStop);

    // A missing record copies nothing either way.
    const AiDriverVehicle kept = driver;
    // The values 90 and 9 differ from the record's earlier ones, so a copy made in spite of the
    // null pointer would have to change them.
    driverFieldsFromRecord(driver, nullptr);
    recordFieldsFromDriver(nullptr, driver);
    EXPECT_EQ(driver.health, kept.health);
    EXPECT_EQ(driver.maxHearts, kept.maxHearts);
}

TEST(TrafficCarBodies, ContactKnocksOnlyCarsOnARouteOrInALane) {
    struct Case {
        std::uint8_t state;
        bool touching, kinematic, flagged, queued;
        std::uint8_t requested;  // 0: unchanged
        const char* hit;         // "flagged", "plain" or ""
        bool left;
    };
    // In states 2 and 3 the car is asked to go to state 4 even without a touch and even when
    // dynamic. A hit is reported when the car also touches and is kinematic, and the flag picks
    // which of the two hooks runs. A queued car leaves its queue just in these two states.
    const Case cases[] = {
        {2, true, true, false, false, 4, "plain", false},
        {3, true, true, true, true, 4, "flagged", true},
        {2, true, false, false, true, 4, "", true},
        {3, false, true, false, false, 4, "", false},
        {2, false, true, true, true, 4, "", true},
        {4, true, true, false, true, 0, "", false},
        {5, true, true, true, true, 0, "", false},
        {1, true, true, false, false, 0, "", false},
        {0, false, true, false, false, 0, "", false},
    };
    for (const Case& c : cases) {
        AiDriverRecord driver;
        driver.state = c.state;
        // 9 is a mark that no row requests, so an unchanged value can be recognised.
        driver.requestedState = 9;
        driver.knockTime = 1.5f;
        driver.signal = 6;
        driver.flags = c.queued ? kDriverQueued : 0;
        // The names are appended, so a hook called twice, or both hooks called for one contact,
        // would give a longer text and fail.
        std::string hit;
        std::vector<unsigned> left;
        TrafficCarContactHooks hooks;
        hooks.onFlaggedHit = [&] { hit += "flagged"; };
        hooks.onHit = [&] { hit += "plain"; };
        hooks.leaveQueue = [&](unsigned signal) { left.push_back(signal); };
        trafficCarContact(driver, c.kinematic, {c.touching, 8.25f, c.flagged}, hooks);
        const std::string label = "state " + std::to_string(c.state) + " touching " + std::to_string(c.touching);
        EXPECT_EQ(driver.requestedState, c.requested == 0 ? 9 : c.requested) << label;
        EXPECT_EQ(hit, c.hit) << label;
        EXPECT_EQ(left, c.left ? std::vector<unsigned>{6} : std::vector<unsigned>{}) << label;
        // The time is taken over on a touch in whatever state the car is, even where no knock
        // follows.
        EXPECT_EQ(driver.knockTime, c.touching ? 8.25f : 1.5f) << label;
        // The contact just makes a request; changing the state itself is left to the driver.
        EXPECT_EQ(driver.state, c.state) << label;
    }

    // Missing hooks are passed over.
    AiDriverRecord driver;
    // On a route, queued, kinematic and touching with the flag set: this combination reaches both
    // the flagged hit and the queue hook, and both are empty.
    driver.state = kDriverDriveRoute;
    driver.flags = kDriverQueued;
    EXPECT_NO_THROW(trafficCarContact(driver, true, {1, 2.0f, 1}, {}));
    EXPECT_EQ(driver.requestedState, kDriverKnocked);
}

}  // namespace
