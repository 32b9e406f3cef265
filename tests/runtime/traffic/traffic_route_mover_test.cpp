// The route mover, junction choice with its queues, and stopping at lights.
#include "runtime/traffic/traffic_route_mover.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/ai_driver_hooks_fixture.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/traffic_junction_level.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::pathNameHash;

// Rows 0 to 2 are the right, up and forward axes and row 3 is the position: a car at the origin
// facing +z.
constexpr AiPose kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};

// A crossroads at the origin with its junction world, route table and route functions.
struct Crossroads {
    vorel::assets::Level level = ts::crossroadsLevel("", {0, 0, 0});
    TrafficRouteTable table;
    TrafficJunctions junctions;
    AiRouteFunctions routes;

    // The order matters. The layouts are read from the fills before the fills are moved into the
    // kept junctions, and the signals come from the same setup. The table is marked ready before
    // it is copied, so later switches on the copy act at once instead of waiting as pending.
    Crossroads() {
        auto fills = trafficJunctionFills({&level});
        const TrafficRoutes set = setUpTrafficJunctionRoutes(table, trafficJunctionLayouts(fills));
        junctions = keepTrafficJunctions(std::move(fills), {&level}, set.signals);
        table.ready = true;
        junctions.routes = table;
        // The functions look into this object's junctions: a path added to them later is found
        // through the same table. A copied Crossroads would therefore still answer from the first
        // one, so build a new one instead.
        routes = trafficRouteFunctions(junctions);
    }
    // The only junction, at index 0. Cars carry the index plus one as their signal, so it appears
    // as 1 in the tests and 0 means no junction.
    TrafficJunctionRecord& junction() { return junctions.records[0]; }
};

// A car that has used up a two-point road, so the junction choice is due on the next call.
AiDriverRecord atRouteEnd(std::uint32_t route) {
    AiDriverRecord record;
    record.route = route;
    record.distance = 2.0f;  // the roads have two points
    record.desiredSpeed = 10.0f;
    record.state = kDriverDriveRoute;
    return record;
}

TEST(TrafficRouteMover, JunctionChoiceDrawsEnabledOutputs) {
    Crossroads world;
    TrafficJunctionRecord& junction = world.junction();
    const std::uint32_t west = pathNameHash("InW");
    ASSERT_EQ(junction.choices[0], (std::vector<std::uint64_t>{1, 2, 3}));
    // Oracle: the draw is choices[(r mod 24) / 8] over a copy of the generator.
    GameRandom random(77);
    // The copy must be taken before the first draw. It stays in step only while each choice uses
    // exactly one number from the generator, so an extra draw in the code under test breaks the
    // comparison from the next car on.
    GameRandom oracle = random;
    std::map<std::uint64_t, int> seen;
    for (int car = 0; car < 30; ++car) {
        AiDriverRecord record = atRouteEnd(west);
        // Starts at a value that no outcome gives, so the check for 1 below proves that the call
        // wrote it.
        std::uint32_t signal = 99;
        ASSERT_TRUE(chooseTrafficJunction(record, {static_cast<std::uint32_t>(car), {-10, 0, -2}, 0, &world.routes},
                                          world.junctions, random, signal));
        // Three outputs of weight 8 make 24 slots. A draw of 41 gives 41 mod 24 = 17, and 17 / 8 =
        // 2 picks the third choice, output 3.
        const std::uint64_t expected = junction.choices[0][(oracle.next() % 24) / 8];
        EXPECT_EQ(record.nextRoute, junction.outputs[expected]);
        EXPECT_EQ(signal, 1u);
        EXPECT_EQ(record.signal, 1u);
        EXPECT_NE(record.flags & kDriverQueued, 0);
        // The newest car is the last entry, and queueLanes runs parallel to queueCars. The car now
        // drives this lane, no longer the road it came in on.
        const std::uint32_t lane = junction.queueLanes.back();
        EXPECT_EQ(record.route, junction.lanes[lane]);
        EXPECT_EQ(junction.laneEnds[lane].output, expected);
        // The distance is measured anew along the lane. It is above 0 even at the lane's start
        // because the nearest search skips the start itself.
        EXPECT_GT(record.distance, 0.0f);
        EXPECT_LT(record.distance, 0.5f);  // nearest the lane's start
        ++seen[expected];
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(junction.queueCars.size(), 30u);

    // Two outputs off: only the third is drawn; all off: the car leaves traffic.
    junction.queueCars.clear();
    // Both lists are cleared together, since an entry in one belongs to the entry at the same
    // index in the other.
    junction.queueLanes.clear();
    // The switch goes to the junctions' own copy of the table, which the choice reads. Changing
    // world.table here would have no effect on the cars.
    enableTrafficPath(world.junctions.routes, pathNameHash("OutE"), false);
    enableTrafficPath(world.junctions.routes, pathNameHash("OutS"), false);
    for (int car = 0; car < 5; ++car) {
        AiDriverRecord record = atRouteEnd(west);
        std::uint32_t signal = 0;
        chooseTrafficJunction(record, {1, {}, 0, &world.routes}, world.junctions, random, signal);
        EXPECT_EQ(record.nextRoute, pathNameHash("OutN"));
    }
    enableTrafficPath(world.junctions.routes, pathNameHash("OutN"), false);
    AiDriverRecord stuck = atRouteEnd(west);
    std::uint32_t signal = 7;
    // True means that the decision was made, not that a way on was found. The signal of 0 tells
    // the caller that the car has nowhere to go, and the record keeps its route and stays out of
    // the queue.
    EXPECT_TRUE(chooseTrafficJunction(stuck, {1, {}, 0, &world.routes}, world.junctions, random, signal));
    EXPECT_EQ(signal, 0u);
    EXPECT_EQ(stuck.route, west);
    EXPECT_EQ(stuck.flags & kDriverQueued, 0);

    // Not yet at the end, or a route without junction.
    AiDriverRecord early = atRouteEnd(west);
    // The road ends at 2.0, so at 1.4 the choice is not due yet and the answer is false.
    early.distance = 1.4f;
    EXPECT_FALSE(chooseTrafficJunction(early, {1, {}, 0, &world.routes}, world.junctions, random, signal));
    // An outgoing road ends at no junction, which is answered like a refused choice: true with
    // signal 0.
    AiDriverRecord leaving = atRouteEnd(pathNameHash("OutE"));
    signal = 5;
    EXPECT_TRUE(chooseTrafficJunction(leaving, {1, {}, 0, &world.routes}, world.junctions, random, signal));
    EXPECT_EQ(signal, 0u);
}

TEST(TrafficRouteMover, SingleChoiceAndFullQueue) {
    Crossroads world;
    TrafficJunctionRecord& junction = world.junction();
    // With a single entry nothing is left to draw, and the enabled flag is not consulted. The same
    // output among several choices would be skipped.
    junction.choices[0] = {2};
    enableTrafficPath(world.junctions.routes, junction.outputs[2], false);
    GameRandom random(1);
    // Cars 0 to 51 fill the queue to its limit of 52 entries. Car 52 below is refused and leaves
    // the queue as it was.
    for (std::uint32_t car = 0; car < 52; ++car) {
        AiDriverRecord record = atRouteEnd(pathNameHash("InW"));
        std::uint32_t signal = 0;
        ASSERT_TRUE(chooseTrafficJunction(record, {car, {}, 0, &world.routes}, world.junctions, random, signal));
        EXPECT_EQ(signal, 1u) << car;  // the single choice is taken although disabled
        EXPECT_EQ(record.nextRoute, junction.outputs[2]);
    }
    AiDriverRecord late = atRouteEnd(pathNameHash("InW"));
    std::uint32_t signal = 3;
    EXPECT_TRUE(chooseTrafficJunction(late, {52, {}, 0, &world.routes}, world.junctions, random, signal));
    EXPECT_EQ(signal, 0u);
    EXPECT_EQ(junction.queueCars.size(), 52u);
    EXPECT_EQ(late.flags & kDriverQueued, 0);

    // Through the mover: a car whose choice is refused leaves traffic.
    ts::RecordingDriverHooks recorder;
    AiDriverRecord mover = atRouteEnd(pathNameHash("InW"));
    // The target lies at the node, within reach, so the mover advances it: 1.7 + 0.4 passes the
    // end and is clamped to 2.0. That makes the choice due, and the queue still full from the loop
    // above refuses it.
    mover.distance = 1.7f;
    mover.target = {-10, 0, -2};
    TrafficMoverFrame frame;
    frame.node = kIdentity;
    frame.node[3] = {-10, 0, -2};
    frame.reach = 1;
    frame.routes = &world.routes;
    runTrafficRouteMover(mover, frame, world.junctions, recorder.hooks(), random);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"leaveTraffic"}));
    EXPECT_EQ(mover.distance, 2.0f);

    // Nine entries exceed the limit of 8, although they name only three different outputs. The
    // queue is still full here, so this error and the missing lane below are raised before the
    // full queue is considered.
    junction.choices[0] = {1, 2, 3, 1, 2, 3, 1, 2, 3};
    EXPECT_EQ(ts::errorText([&] {
                  AiDriverRecord r = atRouteEnd(pathNameHash("InW"));
                  chooseTrafficJunction(r, {1, {}, 0, &world.routes}, world.junctions, random, signal);
              }),
              "traffic junction: more than 8 choices for an input");
    junction.choices[0] = {0};  // no lane makes that U-turn
    EXPECT_EQ(ts::errorText([&] {
                  AiDriverRecord r = atRouteEnd(pathNameHash("InW"));
                  chooseTrafficJunction(r, {1, {}, 0, &world.routes}, world.junctions, random, signal);
              }),
              "traffic junction: no lane joins the car's input and the chosen output");
}

TEST(TrafficRouteMover, TargetStepsSteeringAndSpeed) {
    Crossroads world;
    const TrafficJunctionRecord& junction = world.junction();
    ts::RecordingDriverHooks recorder;
    const AiDriverHooks hooks = recorder.hooks();
    GameRandom random(2);
    struct Case {
        const char* what;
        std::uint32_t route;
        float distance;
        float expected;
    };
    std::vector<std::array<float, 3>> long_points;
    for (int i = 0; i < 6; ++i) long_points.push_back({0, 0, 10.0f * i});
    // Six points 10 apart along z, so one unit of distance is 10 units of length. The path is
    // added before the cases evaluate it by hash, since an unknown hash throws.
    world.junctions.paths.add(ts::levelPath("long", long_points));
    const Case cases[] = {
        {"lane: 0.15", junction.lanes[0], 1.0f, 1.15f},
        {"road: 0.4", pathNameHash("long"), 1.0f, 1.4f},
        {"close to the end: clamp", pathNameHash("long"), 5.7f, 6.0f},
    };
    for (const Case& c : cases) {
        AiDriverRecord record;
        record.route = c.route;
        record.distance = c.distance;
        record.rideHeight = 0.5f;
        // The target starts exactly on the curve and the node is placed on it below, so each case
        // is within reach and takes one step. For the clamp, 5.7 + 0.4 = 6.1 becomes 6.0, the
        // number of points and not the last index.
        world.routes.evaluate(c.route, c.distance, &record.target, nullptr);
        TrafficMoverFrame frame;
        frame.node = kIdentity;
        frame.node[3] = record.target;
        frame.reach = 2;
        frame.dt = 0.1f;
        frame.routes = &world.routes;
        runTrafficRouteMover(record, frame, world.junctions, hooks, random);
        EXPECT_FLOAT_EQ(record.distance, c.expected) << c.what;
        AiVector expected{};
        world.routes.evaluate(c.route, c.expected, &expected, nullptr);
        // The ride height is added to the curve's height, while the other axes follow the curve
        // unchanged.
        EXPECT_NEAR(record.target[1], expected[1] + 0.5f, 1e-5f) << c.what;
        EXPECT_NEAR(record.target[2], expected[2], 1e-5f) << c.what;
    }

    // Past the end the target walks forward one unit; speed closes 18 % of the gap; the
    // node turns toward the target by dt × 4 (× 6 above speed 20) and moves along forward.
    AiDriverRecord record;
    record.route = pathNameHash("long");
    // Already beyond the road's length of 6, so the target cannot be taken from the curve any
    // more.
    record.distance = 7.0f;
    record.speed = 10.0f;
    record.desiredSpeed = 20.0f;
    record.target = {0, 0, 0.5f};
    TrafficMoverFrame frame;
    frame.node = kIdentity;
    frame.reach = 1;
    frame.dt = 0.1f;
    frame.wantVelocity = true;
    frame.routes = &world.routes;
    TrafficMoverResult result = runTrafficRouteMover(record, frame, world.junctions, hooks, random);
    EXPECT_EQ(record.target, (AiVector{0, 0, 1.5f}));
    // The move uses the speed from before this update: 10 × 0.1 = 1.0. The new speed, 10 + 0.18 ×
    // (20 - 10) = 11.8, first counts in the next one, and the reported velocity is also still 10.
    EXPECT_NEAR(result.pose[3][2], 1.0f, 1e-6f);
    ASSERT_TRUE(result.velocity.has_value());
    EXPECT_NEAR((*result.velocity)[2], 10.0f, 1e-5f);
    EXPECT_FLOAT_EQ(record.speed, 11.8f);
    EXPECT_EQ(result.output, 0.0f);

    // Turning toward a target at 90° to the right: forward moves 40 % of the way.
    record.speed = 10.0f;
    record.target = {100, 0, 0};
    result = runTrafficRouteMover(record, frame, world.junctions, hooks, random);
    // Forward (0, 0, 1) blended 40 % toward (1, 0, 0) gives (0.4, 0, 0.6). Its length is about
    // 0.721, so the normalized forward is about (0.555, 0, 0.832).
    const float fx = 0.4f, fz = 0.6f, n = std::sqrt(fx * fx + fz * fz);
    EXPECT_NEAR(result.pose[2][0], fx / n, 1e-5f);
    EXPECT_NEAR(result.pose[2][2], fz / n, 1e-5f);
    EXPECT_NEAR(result.pose[1][1], 1.0f, 1e-5f);
    // The right axis must stay perpendicular to the new forward, so their dot product is zero.
    EXPECT_NEAR(result.pose[0][0] * result.pose[2][0] + result.pose[0][2] * result.pose[2][2], 0.0f, 1e-5f);
    EXPECT_EQ(record.node[2], result.pose[2]);
    // Within 0.001 the speed takes the wish exactly.
    record.speed = 19.9995f;
    runTrafficRouteMover(record, frame, world.junctions, hooks, random);
    EXPECT_EQ(record.speed, 20.0f);

    // The target is re-snapped every 6 updates.
    recorder.calls.clear();
    record.snapTicks = 0;
    // The target is far away and the same frame is passed each time, so the car never comes within
    // reach. Only the tick count acts, and 12 updates from 0 snap on the 6th and the 12th.
    record.target = {0, 0, 1000};
    for (int k = 0; k < 12; ++k) runTrafficRouteMover(record, frame, world.junctions, hooks, random);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"snapTarget", "snapTarget"}));
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] {
                  TrafficMoverFrame none = frame;
                  none.routes = nullptr;
                  runTrafficRouteMover(record, none, world.junctions, hooks, random);
              }),
              "traffic route mover: no route functions");
    // At 5 ticks the next update is the sixth and needs the hook, so the unset one is reported at
    // once.
    record.snapTicks = 5;
    EXPECT_EQ(ts::errorTextOf<std::logic_error>(
                  [&] { runTrafficRouteMover(record, frame, world.junctions, AiDriverHooks{}, random); }),
              "traffic route mover: hook snapTarget is not set");
}

TEST(TrafficRouteMover, LightsAndQueues) {
    Crossroads world;
    TrafficJunctionRecord& junction = world.junction();
    // The outer index is the pair that greenPair selects: west and east share pair 0, south is in
    // pair 1. Empty slots are allowed in a pair.
    junction.lights = {{TrafficLight{{pathNameHash("InW"), pathNameHash("InE")}}, std::nullopt},
                       {std::nullopt, TrafficLight{{pathNameHash("InS")}}}};
    AiDriverRecord west;
    west.signal = 1;
    west.route = pathNameHash("InW");
    AiDriverRecord south = west;
    south.route = pathNameHash("InS");
    struct Case {
        std::uint32_t greenPair;
        std::uint8_t phase;
        bool westStops, southStops;
    };
    // Phases 2 and 1 let the green pair drive and stop the other, while phase 0 stops both. Making
    // pair 1 green swaps the answers.
    const Case cases[] = {{0, 2, false, true}, {0, 1, false, true}, {0, 0, true, true}, {1, 2, true, false}};
    for (const Case& c : cases) {
        junction.greenPair = c.greenPair;
        junction.phase = c.phase;
        EXPECT_EQ(trafficStopAtLights(west, world.junctions), c.westStops) << c.greenPair << int(c.phase);
        EXPECT_EQ(trafficStopAtLights(south, world.junctions), c.southStops) << c.greenPair << int(c.phase);
    }
    AiDriverRecord onLane = west;
    // The signal still names the junction, but no light lists the lane, so a car already crossing
    // is not stopped.
    onLane.route = junction.lanes[0];
    EXPECT_FALSE(trafficStopAtLights(onLane, world.junctions));
    AiDriverRecord free = west;
    free.signal = 0;
    EXPECT_FALSE(trafficStopAtLights(free, world.junctions));
    // Signal 2 means junction index 1, and this world has only index 0.
    free.signal = 2;
    EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { trafficStopAtLights(free, world.junctions); }),
              "traffic stop test: unknown signal object");
    junction.lights[0][0]->routes = {1, 2, 3, 4, 5};
    EXPECT_EQ(ts::errorText([&] { trafficStopAtLights(west, world.junctions); }), "traffic light: more than 4 routes");

    // Leaving the queue swaps the last entry in.
    junction.queueCars = {4, 7, 9};
    junction.queueLanes = {0, 1, 2};
    AiDriverRecord car;
    car.flags = kDriverQueued;
    leaveTrafficJunctionQueue(junction, car, 4);
    EXPECT_EQ(junction.queueCars, (std::vector<std::uint32_t>{9, 7}));
    EXPECT_EQ(junction.queueLanes, (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(car.flags, 0);
    // The flag in the record decides, not the list: car 7 is still in queueCars, but the flag was
    // cleared by the call above.
    leaveTrafficJunctionQueue(junction, car, 7);  // not queued: nothing
    EXPECT_EQ(junction.queueCars.size(), 2u);
    car.flags = kDriverQueued;
    // Two cars but one lane: lists of different lengths are a logic error. With both empty, a car
    // flagged as queued but not found is a runtime error instead.
    junction.queueLanes.pop_back();
    EXPECT_THROW(leaveTrafficJunctionQueue(junction, car, 9), std::logic_error);
    junction.queueCars.clear();
    junction.queueLanes.clear();
    EXPECT_THROW(leaveTrafficJunctionQueue(junction, car, 9), std::runtime_error);
}

}  // namespace
