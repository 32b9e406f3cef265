// The driver state machine: starting, driving routes and junction lanes, obstacles, pursuit,
// knocks and the hook checks.
#include "runtime/traffic/ai_driver_record.hpp"
#include "runtime/traffic/traffic_junction_world.hpp"

#include "tests/support/ai_driver_hooks_fixture.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// Rows 0 to 2 are the x, y and z axes and row 3 is the position. Forward is +z.
constexpr AiPose kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};

// A straight route of 11 points along +z ending at junction 4 (signal 5), and a second one.
struct RouteWorld {
    // Distances along a route count points, not world units. The road's points are 10 apart, so
    // distance 2.1 is z = 21, and its length is 11.
    TrafficJunctions junctions;
    AiRouteFunctions routes;
    std::uint32_t road = 0;
    std::uint32_t next = 0;

    RouteWorld() {
        std::vector<std::array<float, 3>> points;
        for (int i = 0; i < 11; ++i) points.push_back({0, 0, 10.0f * i});
        junctions.paths.add(ts::levelPath("road", points));
        junctions.paths.add(ts::levelPath("next", {{0, 0, 100}, {50, 0, 100}, {100, 0, 100}}));
        // Paths keep the order in which they were added, so index 0 is the road and 1 the next
        // route.
        road = junctions.paths.paths[0].nameHash;
        next = junctions.paths.paths[1].nameHash;
        junctions.signals.inputs = {{road, 4}};
        // Built last, once the paths and signals it is made from are in place.
        routes = trafficRouteFunctions(junctions);
    }
};

// The frame stores the pointer, so the routes must outlive it. Null will do for states that never
// look at a route.
AiDriverStateFrame stateFrame(const AiRouteFunctions* routes, AiPose pose = kIdentity) {
    AiDriverStateFrame frame;
    frame.pose = pose;
    frame.routes = routes;
    return frame;
}

// Follows one car from creation through start, route and junction lane to the next route. A state
// is entered by setting requestedState and running the state change, which may itself request the
// following state.
TEST(AiDriver, StartThenDriveThenJunctionLane) {
    RouteWorld world;
    ts::RecordingDriverHooks recorder;
    const AiDriverHooks hooks = recorder.hooks();
    AiDriverRecord record = createAiDriverRecord(0.75f, kIdentity, hooks);
    EXPECT_EQ(record.flags, kDriverActive);
    EXPECT_EQ(record.rideHeight, 0.75f);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"setKinematic(1)"}));
    recorder.calls.clear();

    record.route = world.road;
    record.distance = 2.0f;
    record.requestedState = kDriverStart;
    record.flags |= kDriverQueued;
    AiDriverVehicle vehicle;
    vehicle.maxHearts = 3;
    vehicle.brake = 1;
    vehicle.startByte = 9;
    // A quarter turn about y, unlike the identity pose the record was created with. The node
    // checks below can then tell that the axes come from this frame.
    AiPose body = kIdentity;
    body[0] = {0, 0, -1};
    body[2] = {1, 0, 0};
    GameRandom random(1234);
    // A copy of the generator draws the same numbers, so the expected values can be worked out
    // here. This fixes the order of the draws too: cruise speed first, then hidden ticks.
    GameRandom oracle = random;
    runAiDriverStateChange(record, vehicle, stateFrame(&world.routes, body), hooks, random);
    // The low 16 bits divided by 65536 lie in [0, 1), which gives a speed in [8, 12).
    const float cruise = 8.0f + 4.0f * static_cast<float>(oracle.next() & 0xFFFF) / 65536.0f;
    // The remainder is 0 to 59, so the result is 30 to 89 and fits the byte.
    const auto hidden = static_cast<std::uint8_t>(30 + oracle.next() % 60);
    EXPECT_EQ(record.state, kDriverStart);
    // Entering a state already counts as its first tick.
    EXPECT_EQ(record.stateTicks, 1u);
    EXPECT_EQ(record.requestedState, kDriverDriveRoute);
    EXPECT_EQ(record.cruiseSpeed, cruise);
    EXPECT_GE(record.cruiseSpeed, 8.0f);
    EXPECT_LT(record.cruiseSpeed, 12.0f);
    EXPECT_EQ(record.hiddenTicks, hidden);
    EXPECT_EQ(record.flags & kDriverQueued, 0);
    EXPECT_EQ(vehicle.health, 100);
    EXPECT_EQ(vehicle.hearts, 3);
    EXPECT_EQ(vehicle.brake, 0.0f);
    EXPECT_EQ(vehicle.startByte, 0);
    EXPECT_NEAR(record.target[2], 21.0f, 1e-3f);  // the route at distance + 0.1
    // The path lies at y = 0, so the target's height is the ride height alone.
    EXPECT_NEAR(record.target[1], 0.75f, 1e-6f);
    EXPECT_EQ(record.node[0], body[0]);
    EXPECT_EQ(record.node[2], body[2]);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"snapTarget", "setKinematic(1)"}));

    recorder.calls.clear();
    // This call takes up the state that the start requested. The body was made kinematic before,
    // so only the target is snapped.
    runAiDriverStateChange(record, vehicle, stateFrame(&world.routes), hooks, random);
    EXPECT_EQ(record.state, kDriverDriveRoute);
    EXPECT_EQ(record.stateTicks, 1u);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"snapTarget"}));

    // At the route's end with a junction: the mover queues the car, which enters 3 at once.
    record.distance = 12.0f;
    record.desiredSpeed = 10.0f;
    record.requestedState = kDriverDriveRoute;
    // Put back to none so that the route state is entered afresh.
    record.state = kDriverNone;
    recorder.chooseJunction = 5;
    // The hook plays the part of the mover. Once it has set the queued flag, the same call goes on
    // into the junction lane, so the state read afterwards is already the lane.
    recorder.choose = [&world](AiDriverRecord& r, std::uint32_t&) {
        r.flags |= kDriverQueued;
        r.nextRoute = world.next;
    };
    recorder.calls.clear();
    runAiDriverStateChange(record, vehicle, stateFrame(&world.routes), hooks, random);
    EXPECT_EQ(record.state, kDriverJunctionLane);
    EXPECT_EQ(record.stateTicks, 1u);
    EXPECT_EQ(record.distance, 11.0f);  // clamped to the route's length
    EXPECT_NE(record.flags & kDriverQueued, 0);
    // The target is snapped once, after the choice, although the call passed through two states.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"chooseNextRoute", "snapTarget"}));

    // Past 2.8 on the lane: leave the queue, take the next route, place in [0, 0.4).
    record.signal = 5;
    record.distance = 2.5f;
    // One step takes the car from 2.5 to 3.0, across the 2.8 mark.
    recorder.move = [](AiDriverRecord& r) { r.distance += 0.5f; };
    recorder.calls.clear();
    AiDriverPostFrame post;
    post.routes = &world.routes;
    runAiDriverPostStep(record, vehicle, post, hooks, random);
    // The queue is left under the old signal number, 5, before the record's signal is cleared to
    // 0.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"lights(1)", "moveAlongRoute", "leaveSignalQueue(5)"}));
    EXPECT_EQ(record.route, world.next);
    EXPECT_EQ(record.signal, 0u);
    EXPECT_EQ(record.requestedState, kDriverDriveRoute);
    EXPECT_GE(record.distance, 0.0f);
    EXPECT_LT(record.distance, 0.4f);
    EXPECT_EQ(record.flags & kDriverQueued, 0);
}

// Here the recorder names no junction, so a moving car at the end of its route is taken out of
// traffic. The state itself does not change.
TEST(AiDriver, RouteEndWithoutJunctionLeavesTraffic) {
    RouteWorld world;
    ts::RecordingDriverHooks recorder;
    const AiDriverHooks hooks = recorder.hooks();
    AiDriverRecord record;
    record.route = world.road;
    // Past the road's length of 11, so the end of the route counts as reached.
    record.distance = 11.5f;
    record.desiredSpeed = 1;
    record.requestedState = kDriverDriveRoute;
    AiDriverVehicle vehicle;
    GameRandom random(5);
    runAiDriverStateChange(record, vehicle, stateFrame(&world.routes), hooks, random);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"chooseNextRoute", "leaveTraffic", "snapTarget"}));
    EXPECT_EQ(record.state, kDriverDriveRoute);
    // A stopped car at the end asks nothing.
    recorder.calls.clear();
    record.state = kDriverNone;
    record.desiredSpeed = 0;
    runAiDriverStateChange(record, vehicle, stateFrame(&world.routes), hooks, random);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"snapTarget"}));
}

// What stops a car from driving at its cruise speed: an obstacle ahead, a signal that refuses, or
// a brake still on.
TEST(AiDriver, ObstacleScan) {
    ts::RecordingDriverHooks recorder;
    const AiDriverHooks hooks = recorder.hooks();
    const auto obstacleAt = [](float x, float z) {
        TrafficObstacle obstacle;
        obstacle.pose = kIdentity;
        obstacle.pose[3] = {x, 0, z};
        obstacle.halfWidth = 1;
        obstacle.halfHeight = 1;
        obstacle.halfLength = 2;
        return obstacle;
    };
    struct Case {
        const char* what;
        TrafficObstacle obstacle;
        // A tick count of 10 falls on a scan update and 11 does not.
        std::uint32_t stateTicks;
        // A hold of 1 runs out during this update, which forces a scan whatever the tick count
        // says.
        std::uint8_t holdTicks;
        bool blocked;
    };
    // Own half length 2, speed 4 (look-ahead 2): blocks for 0 < along < 2 + 2 + 2 + 3 = 9;
    // sideways within |1| + 0.5 + 1 = 2.5.
    const Case cases[] = {
        {"ahead", obstacleAt(0, 5), 10, 0, true},
        {"just inside the reach", obstacleAt(0, 8.9f), 10, 0, true},
        {"just past the reach", obstacleAt(0, 9.1f), 10, 0, false},
        {"behind", obstacleAt(0, -5), 10, 0, false},
        {"beside within 2.5", obstacleAt(2.4f, 5), 10, 0, true},
        {"beside past 2.5", obstacleAt(2.6f, 5), 10, 0, false},
        {"not a scan update", obstacleAt(0, 5), 11, 0, false},
        {"hold just ran out: scan anyway", obstacleAt(0, 5), 11, 1, true},
    };
    for (const Case& c : cases) {
        AiDriverRecord record;
        record.state = kDriverDriveRoute;
        record.speed = 4;
        // This is the wish when the way is free.
        record.cruiseSpeed = 10;
        record.stateTicks = c.stateTicks;
        record.holdTicks = c.holdTicks;
        AiDriverVehicle vehicle;
        AiDriverInputFrame frame;
        frame.pose = kIdentity;
        frame.halfWidth = 1;
        frame.halfLength = 2;
        const std::vector<TrafficObstacle> obstacles{c.obstacle};
        frame.obstacles = obstacles;
        EXPECT_EQ(runAiDriverInput(record, vehicle, frame, hooks), 0) << c.what;
        // An obstacle sets the wish to 0 and starts a hold of 8 ticks; a free road restores the
        // cruise speed of 10.
        EXPECT_EQ(record.desiredSpeed, c.blocked ? 0.0f : 10.0f) << c.what;
        EXPECT_EQ(record.holdTicks, c.blocked ? 8 : 0) << c.what;
    }

    // A queued car at a signal that refuses waits without looking at obstacles.
    AiDriverRecord queued;
    queued.state = kDriverJunctionLane;
    queued.signal = 2;
    queued.flags = kDriverQueued;
    queued.cruiseSpeed = 9;
    recorder.letsPass = false;
    AiDriverInputFrame frame;
    runAiDriverInput(queued, AiDriverVehicle{}, frame, hooks);
    EXPECT_EQ(queued.desiredSpeed, 0.0f);
    EXPECT_EQ(queued.holdTicks, 8);
    // The list was not cleared after the cases above, so this also shows that the obstacle scan
    // calls no hook.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"signalLetsPass(2)"}));
    // While held with the brake on, the wish stays.
    AiDriverVehicle braking;
    braking.brake = 1;
    // The hold is cleared by hand, leaving the brake as the reason that the wish stays at 3 and
    // does not become the cruise speed of 9.
    queued.holdTicks = 0;
    queued.desiredSpeed = 3;
    queued.stateTicks = 1;
    runAiDriverInput(queued, braking, frame, hooks);
    EXPECT_EQ(queued.desiredSpeed, 3.0f);
}

// Covers states that are entered without any hook, the rejoin state, and pursuit with its thrown
// objects and its speed matching.
TEST(AiDriver, StatesWithoutHooksAndPursuit) {
    RouteWorld world;
    ts::RecordingDriverHooks recorder;
    const AiDriverHooks hooks = recorder.hooks();
    AiDriverVehicle vehicle;
    GameRandom random(9);
    // These numbers are accepted as they are: the state is taken over and the ticks restart from
    // 40 to 1. No routes are needed, so the frame passes null.
    for (std::uint8_t requested : {std::uint8_t{0}, std::uint8_t{9}, std::uint8_t{200}}) {
        AiDriverRecord record;
        record.state = kDriverDriveRoute;
        record.requestedState = requested;
        record.stateTicks = 40;
        runAiDriverStateChange(record, vehicle, stateFrame(nullptr), hooks, random);
        EXPECT_EQ(record.state, requested);
        EXPECT_EQ(record.stateTicks, 1u);
    }
    EXPECT_TRUE(recorder.calls.empty());

    // Entering 8 touches nothing; leaving it makes the body kinematic.
    AiDriverRecord rejoin;
    rejoin.state = kDriverKnocked;
    rejoin.requestedState = kDriverRejoin;
    // The lambda is called on the spot to build a pose at (1, 2, 3), which entering the state must
    // save.
    runAiDriverStateChange(rejoin, vehicle, stateFrame(nullptr, [] {
                               AiPose p = kIdentity;
                               p[3] = {1, 2, 3};
                               return p;
                           }()),
                           hooks, random);
    EXPECT_EQ(rejoin.savedPosition, (AiVector{1, 2, 3}));
    EXPECT_TRUE(recorder.calls.empty());
    rejoin.requestedState = kDriverNone;
    runAiDriverStateChange(rejoin, vehicle, stateFrame(nullptr), hooks, random);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"setKinematic(1)"}));

    // Entering 5 with throws on: listed, one rear effect at once, then every 64 ticks.
    for (const bool throws : {true, false}) {
        recorder.calls.clear();
        recorder.rearEffects.clear();
        AiDriverRecord pursued;
        pursued.route = world.road;
        pursued.state = kDriverDriveRoute;
        pursued.requestedState = kDriverPursued;
        pursued.flags = throws ? kDriverThrowObjects : 0;
        runAiDriverStateChange(pursued, vehicle, stateFrame(&world.routes), hooks, random);
        EXPECT_EQ(pursued.state, kDriverPursued);
        EXPECT_EQ(pursued.stateTicks, 1u);
        EXPECT_EQ(recorder.rearEffects.size(), throws ? 1u : 0u);
        if (throws) {
            EXPECT_EQ(recorder.calls, (std::vector<std::string>{"setListed(1)", "snapTarget", "rearEffect"}));
            // The sideways place is random within [-1, 1), while the height of 0.5 and the 2
            // behind are fixed.
            EXPECT_GE(recorder.rearEffects[0][0], -1.0f);
            EXPECT_LT(recorder.rearEffects[0][0], 1.0f);
            EXPECT_EQ(recorder.rearEffects[0][1], 0.5f);
            EXPECT_EQ(recorder.rearEffects[0][2], -2.0f);
        }
        // Entry was tick 1, so these 63 updates end on tick 64 with nothing thrown. The next one
        // is tick 65, 64 after the first effect.
        for (int k = 1; k < 64; ++k) runAiDriverStateChange(pursued, vehicle, stateFrame(&world.routes), hooks, random);
        EXPECT_EQ(recorder.rearEffects.size(), throws ? 1u : 0u);
        runAiDriverStateChange(pursued, vehicle, stateFrame(&world.routes), hooks, random);
        EXPECT_EQ(recorder.rearEffects.size(), throws ? 2u : 0u);
    }

    // Pursued input: the pose 8 ahead of the nearest place, speed matched at 0.8.
    AiDriverRecord pursued;
    pursued.route = world.road;
    pursued.state = kDriverPursued;
    pursued.cruiseSpeed = 12;
    pursued.rideHeight = 1;
    AiDriverInputFrame input;
    input.pose = kIdentity;
    // z = 31 is place 3.1 on the road, as its points are 10 apart.
    input.pose[3] = {0, 0, 31};
    input.matchSpeed = true;
    input.matchedSpeed = 10;
    input.routes = &world.routes;
    recorder.calls.clear();
    EXPECT_EQ(runAiDriverInput(pursued, vehicle, input, hooks), 0);
    // 0.8 × 10 = 8, so the matched speed replaces the cruise speed of 12.
    EXPECT_EQ(pursued.desiredSpeed, 8.0f);
    // Below 100 the look-ahead sums squared steps: 3 steps of 5 pass 8² = 64, so 3.1 + 1.5.
    EXPECT_NEAR(pursued.node[3][2], 46.0f, 1e-3f);
    EXPECT_NEAR(pursued.distance, 4.6f, 1e-5f);
    EXPECT_NEAR(pursued.node[2][2], 1.0f, 1e-4f);
    // The steering pose is lifted by the ride height of 1.
    EXPECT_NEAR(recorder.steered.back()[3][1], 1.0f, 1e-5f);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"steerToward(0)", "copyInputs"}));
    // With the flag and these bits set, the input step returns the given value instead of the 0
    // seen above.
    input.resultFlag = true;
    input.resultBits = 2;
    input.resultValue = 7;
    EXPECT_EQ(runAiDriverInput(pursued, vehicle, input, hooks), 7);
}

// The post step reads the state ticks but leaves counting them to the state change, so the test
// sets them by hand.
TEST(AiDriver, PostStepAndChecks) {
    ts::RecordingDriverHooks recorder;
    const AiDriverHooks hooks = recorder.hooks();
    GameRandom random(3);
    AiDriverVehicle vehicle;
    // Stopping: destroy requested after 90 slow updates; hidden countdown.
    AiDriverRecord record;
    record.state = kDriverStopping;
    // One short of the limit, so nothing is requested yet.
    record.stateTicks = 89;
    record.hiddenTicks = 1;
    record.speed = 5;
    record.desiredSpeed = 5;
    AiDriverPostFrame frame;
    frame.forwardSpeed = -3;
    recorder.hidden = true;
    runAiDriverPostStep(record, vehicle, frame, hooks, random);
    EXPECT_EQ(record.requestedState, 0);
    EXPECT_EQ(record.hiddenTicks, 0);
    record.stateTicks = 90;
    runAiDriverPostStep(record, vehicle, frame, hooks, random);
    EXPECT_EQ(record.requestedState, kDriverDestroy);
    // The countdown stays at 0 once it gets there; a byte that went on counting down would wrap to
    // 255.
    EXPECT_EQ(record.hiddenTicks, 0);
    recorder.hidden = false;
    runAiDriverPostStep(record, vehicle, frame, hooks, random);
    // Being seen again resets the countdown to 30.
    EXPECT_EQ(record.hiddenTicks, 30);
    EXPECT_EQ(recorder.calls[0], "lights(0)");
    // The whistle stops everyone and counts as braking.
    recorder.stopAll = true;
    recorder.calls.clear();
    runAiDriverPostStep(record, vehicle, frame, hooks, random);
    EXPECT_EQ(record.desiredSpeed, 0.0f);
    // A wish of 0 lights the brake lights, while the matching speeds of 5 and 5 before left them
    // off.
    EXPECT_EQ(recorder.calls[0], "lights(1)");

    // The stop rule near the route's end: red brakes, green releases a brake of exactly 1.
    RouteWorld world;
    AiDriverRecord driving;
    driving.state = kDriverDriveRoute;
    driving.route = world.road;
    // 9 of 11 points along, close enough to the end for the stop rule to apply.
    driving.distance = 9.0f;
    driving.desiredSpeed = 7;
    recorder.stopAll = false;
    recorder.stopAtRouteEnd = true;
    frame.routes = &world.routes;
    runAiDriverPostStep(driving, vehicle, frame, hooks, random);
    EXPECT_EQ(vehicle.brake, 1.0f);
    EXPECT_EQ(driving.desiredSpeed, 0.0f);
    // The brake of 1 set by the previous step is still on the vehicle, and that is what the green
    // light releases.
    recorder.stopAtRouteEnd = false;
    runAiDriverPostStep(driving, vehicle, frame, hooks, random);
    EXPECT_EQ(vehicle.brake, 0.0f);

    // Unset hooks and missing route functions.
    AiDriverHooks partial = hooks;
    partial.stopAll = nullptr;
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { runAiDriverPostStep(driving, vehicle, frame, partial, random); }),
              "AI driver: hook stopAll is not set");
    // Creating a record makes the body kinematic, so it already needs that hook.
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([] { createAiDriverRecord(1, kIdentity, AiDriverHooks{}); }),
              "AI driver: hook setKinematic is not set");
    // The record is still in its route state, which cannot do without the route functions.
    frame.routes = nullptr;
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { runAiDriverPostStep(driving, vehicle, frame, hooks, random); }),
              "AI driver: no route functions");
    // The count and the last name are pinned together, so adding, removing or reordering hooks at
    // the end of the list shows up here.
    EXPECT_EQ(kAiDriverHookNames.size(), 21u);
    EXPECT_STREQ(kAiDriverHookNames[20], "nodeHidden");
}

TEST(AiDriverRecord, TransposedPoseUndoesTheRotation) {
    // A turn about y and a tilt about x: the transposed rotation times the rotation is the
    // identity, and the position row is kept.
    const float c = std::cos(0.5f), s = std::sin(0.5f), ct = std::cos(0.2f), st = std::sin(0.2f);
    const AiPose turn{{{c, 0, -s}, {0, 1, 0}, {s, 0, c}, {3, 4, 5}}};
    const AiPose tilt{{{1, 0, 0}, {0, ct, st}, {0, -st, ct}, {0, 0, 0}}};
    // Starting from the turn brings its position row along; the loop then overwrites only the 3 by
    // 3 rotation with turn times tilt.
    AiPose pose = turn;
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k)
            pose[r][k] = turn[r][0] * tilt[0][k] + turn[r][1] * tilt[1][k] + turn[r][2] * tilt[2][k];
    }
    const AiPose back = transposedDriverPose(pose);
    EXPECT_EQ(back[3], pose[3]);
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            float sum = 0;
            // The transpose of a rotation is its inverse, so the product has 1 on the diagonal and
            // 0 elsewhere. A pose returned unchanged would give the rotation applied twice and
            // fail.
            for (int m = 0; m < 3; ++m) sum += back[r][m] * pose[m][k];
            EXPECT_NEAR(sum, r == k ? 1.0f : 0.0f, 1e-6f) << r << k;
        }
    }
}

}  // namespace
