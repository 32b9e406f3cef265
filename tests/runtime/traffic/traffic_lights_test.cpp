// Junction light cycles and the lamps they light on the traffic light models.
#include "runtime/traffic/traffic_lights.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// An index whose flag is false keeps its default value. That is how the tests build a pair with a
// missing slave light, such as the third pair of the lamp test.
TrafficLightPair pair(bool light, bool slave) {
    TrafficLightPair result;
    if (light) result[0] = TrafficLight{{1}};
    if (slave) result[1] = TrafficLight{{2}};
    return result;
}

// Phase and time are left at the record's defaults. The expected counts below depend on these: a
// fresh record starts with pair 0 green and 6 s to run.
TrafficJunctionRecord junction(std::size_t pairs) {
    TrafficJunctionRecord record;
    for (std::size_t i = 0; i < pairs; ++i) record.lights.push_back(pair(true, false));
    return record;
}

// Calls until the next reported change, counting them.
std::pair<int, TrafficLightChange> untilChange(TrafficJunctionRecord& record, float dt) {
    // Counting starts at 1 so that the reporting call is included. The bound makes a junction that
    // never changes fail with -1 instead of looping forever.
    for (int calls = 1; calls < 1000; ++calls)
        if (const auto change = runTrafficJunctionLights(record, dt)) return {calls, *change};
    return {-1, {}};
}

TEST(TrafficLights, CycleOfTwoPairsAtHalfSeconds) {
    TrafficJunctionRecord record = junction(2);
    struct Step {
        int calls;
        std::uint64_t pair;
        std::uint8_t phase, previous;
    };
    // At 0.5 s a call, 12 calls are 6 s of green, 4 are 2 s of yellow and 6 are 3 s of red. The
    // end of red reports the next pair turning green, so a full round of both pairs takes 44
    // calls, or 22 s.
    const Step steps[] = {{12, 0, 1, 2}, {4, 0, 0, 1}, {6, 1, 2, 0}, {12, 1, 1, 2}, {4, 1, 0, 1}, {6, 0, 2, 0}};
    for (const Step& step : steps) {
        const auto [calls, change] = untilChange(record, 0.5f);
        EXPECT_EQ(calls, step.calls) << int(step.phase);
        EXPECT_EQ(change.pair, step.pair);
        EXPECT_EQ(change.phase, step.phase);
        EXPECT_EQ(change.previous, step.previous);
    }

    // A car in the junction holds red: every call reports {pair, red, red}.
    TrafficJunctionRecord held = junction(2);
    held.phase = 0;
    // The remaining time equals one step, so 0.5 - 0.5 ends red on the first call. While the car
    // holds it the time stays at 0 and does not run negative, so each later call is due again.
    held.phaseTime = 0.5f;
    held.queueCars = {3};
    held.queueLanes = {0};
    for (int k = 0; k < 3; ++k) {
        const auto change = runTrafficJunctionLights(held, 0.5f);
        ASSERT_TRUE(change.has_value());
        EXPECT_EQ(change->pair, 0u);
        EXPECT_EQ(change->phase, 0);
        EXPECT_EQ(change->previous, 0);
        EXPECT_EQ(held.phaseTime, 0.0f);
    }
    held.queueCars.clear();
    held.queueLanes.clear();
    // The red time is already used up, so the first call with an empty queue hands green to the
    // next pair.
    const auto green = runTrafficJunctionLights(held, 0.5f);
    ASSERT_TRUE(green.has_value());
    EXPECT_EQ(green->pair, 1u);
    EXPECT_EQ(green->phase, 2);
}

TEST(TrafficLights, OvershootDroppedAndSmallJunctionsStill) {
    TrafficJunctionRecord record = junction(3);
    // 6 s of green less 5 s leaves 1 s and no change.
    EXPECT_FALSE(runTrafficJunctionLights(record, 5.0f).has_value());
    EXPECT_FLOAT_EQ(record.phaseTime, 1.0f);
    ASSERT_TRUE(runTrafficJunctionLights(record, 5.0f).has_value());  // 4 s past the end
    EXPECT_EQ(record.phase, 1);
    // Yellow starts with its full 2 s. Carrying the 4 s overshoot along would have skipped it.
    EXPECT_FLOAT_EQ(record.phaseTime, 2.0f);
    record.phase = 9;  // nonsense phases fall to red
    record.phaseTime = 0.1f;
    const auto change = runTrafficJunctionLights(record, 0.5f);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->phase, 0);
    // The old phase is reported as it was stored, not corrected to a valid one.
    EXPECT_EQ(change->previous, 9);

    // A junction with no pair or one pair stands still. It comes first in the world, so the event
    // must carry index 1. Eleven calls make 5.5 s, and the twelfth completes the 6 s of green.
    for (std::size_t pairs : {0u, 1u}) {
        TrafficJunctionWorld world;
        world.records.push_back(junction(pairs));
        world.records.push_back(junction(2));
        for (int k = 0; k < 11; ++k) EXPECT_TRUE(runTrafficJunctionUpdates(world, 0.5f).empty());
        const auto events = runTrafficJunctionUpdates(world, 0.5f);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].junction, 1u);
        EXPECT_EQ(world.records[0].phase, 2);
    }
}

TEST(TrafficLights, LampStatesFollowTheCycle) {
    TrafficJunctionFill fill;
    fill.lights = {pair(true, true), pair(true, true), pair(true, false)};
    fill.lightNumbers = {0, 1, 4};
    TrafficLightPartStates states;
    states.add(fill);
    // Pair 0 green on both lights; pair 1 red on its light number 1 (the slave) only.
    const auto lit = [&states](std::uint64_t p, std::uint64_t side) {
        std::string text;
        for (std::uint8_t part = 0; part < 3; ++part)
            if (states.shown(0, p, side, part)) text += trafficLightPhaseName(part);
        return text;
    };
    EXPECT_EQ(lit(0, 0), "green");
    EXPECT_EQ(lit(0, 1), "green");
    EXPECT_EQ(lit(1, 0), "");
    EXPECT_EQ(lit(1, 1), "red");
    EXPECT_EQ(lit(2, 0), "");

    TrafficJunctionRecord record = static_cast<TrafficJunctionRecord>(fill);
    // The three changes are pair 0 to yellow, pair 0 to red, and pair 1 to green.
    for (int k = 0; k < 3; ++k) states.applyChange(0, untilChange(record, 1.0f).second);
    EXPECT_EQ(lit(0, 0), "red");
    EXPECT_EQ(lit(1, 0), "green");
    EXPECT_EQ(lit(1, 1), "green");  // red went dark as its pair turned green
    EXPECT_EQ(lit(2, 0), "");

    EXPECT_EQ(ts::errorText([&] { trafficLightPhaseOps(fill.lights, 0, 3, 0); }), "traffic light: phase outside 0..2");
    EXPECT_EQ(ts::errorText([&] { trafficLightPhaseOps(fill.lights, 0, 0, 3); }), "traffic light: phase outside 0..2");
    // A pair index past the end gives no operations here, while the same index makes shown() throw
    // below.
    EXPECT_TRUE(trafficLightPhaseOps(fill.lights, 3, 0, 1).empty());
    EXPECT_EQ(ts::errorText([&] { trafficLightSetupOps(fill.lights, {0, 1}); }),
              "traffic light: slots and pairs differ in size");
    EXPECT_EQ(ts::errorText([&] { trafficLightSetupOps(fill.lights, {0, 1, 8}); }), "traffic light: slot outside 0..7");
    EXPECT_THROW(states.applyChange(1, {}), std::out_of_range);
    EXPECT_THROW(states.shown(0, 3, 0, 0), std::out_of_range);
    EXPECT_THROW(states.shown(0, 0, 2, 0), std::out_of_range);
    TrafficJunctionLightParts parts;
    parts.hidden = {{7, 7}};
    EXPECT_THROW(parts.apply(TrafficLightPartOp{0, 0, 3, 1}), std::out_of_range);
    EXPECT_THROW(parts.apply(TrafficLightPartOp{1, 0, 0, 1}), std::out_of_range);
}

TEST(TrafficLights, LampNodeNames) {
    const std::vector<std::string> nodes{"body", "Red", "YELLOW", "GREEN"};
    // The answer is the index in the node list, matched without regard to case. The whole name has
    // to match, so "greenish" is not green, and -1 means no such node.
    EXPECT_EQ(trafficLightPartNode(nodes, 0), 1);
    EXPECT_EQ(trafficLightPartNode(nodes, 1), 2);
    EXPECT_EQ(trafficLightPartNode(nodes, 2), 3);
    EXPECT_EQ(trafficLightPartNode(nodes, 3), -1);
    EXPECT_EQ(trafficLightPartNode({}, 0), -1);
    EXPECT_EQ(trafficLightPartNode({"greenish"}, 2), -1);
    EXPECT_STREQ(trafficLightPhaseName(1), "yellow");
}

}  // namespace
