/*
 * Drives a tick clock towards target ticks and checks how each advance cuts the elapsed time into
 * steps. Elapsed ticks give a step count, the count is capped, and each step's length is kept
 * between the shortest and longest step before the step function receives it in seconds. The clock
 * moves by unscaled ticks, while `gameTicks` and `lastDt` follow the scaled length. A helper
 * records the received lengths, so that count, lengths and final clock can be compared exactly.
 * The later tests cover dropped backlog, leads, tick wrap and rounding.
 */
#include "runtime/world/scheduler.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using vorel::runtime::Scheduler;
using vorel::runtime::scaledStepDt;
using vorel::runtime::StepConfig;

// The level session's and the front end's configuration.
constexpr StepConfig kSession{0.03f, 0.07f, 0.0f, 1.0f, false, 1};

// What one advance did: the lengths the step function received, in seconds.
struct Advanced {
    // This is the value `advance` returned, kept apart from the recorded steps so that the tests
    // can check that the two agree.
    std::uint32_t count;
    std::vector<float> steps;
};

Advanced advance(Scheduler& clock, std::uint32_t target) {
    Advanced run{};
    run.count = clock.advance(target, [&](float dt) { run.steps.push_back(dt); });
    return run;
}

// The comparisons on the result are exact, so this has to be a single-precision division of whole
// ticks, the same grid the scheduler hands out.
float seconds(std::uint32_t ticks) { return static_cast<float>(ticks) / 3000.0f; }

TEST(Scheduler, StartsAtTheStartTick) {
    const Scheduler clock(kSession, 1234, 3000);
    EXPECT_EQ(clock.now, 1234u);
    EXPECT_EQ(clock.ticksPerSecond, 3000u);
    EXPECT_EQ(clock.gameTicks, 0u);
    EXPECT_EQ(clock.lastDt, 0.0f);
    EXPECT_EQ(clock.lastRealDt, 0.0f);
}

// One advance of the session clock from tick 1000.
TEST(Scheduler, SessionConfigurationRunsOneBoundedStep) {
    struct Case {
        std::uint32_t target;
        std::uint32_t count;
        std::uint32_t stepTicks;  // length handed to the step function
        std::uint32_t now;        // clock afterwards
    };
    // The session allows one step of 90 to 210 ticks. Target 1050 has 50 ticks elapsed, which is
    // raised to 90 and leaves the clock 40 ahead. Target 1211 has 211 elapsed, which would need
    // two steps; one of 210 runs and the clock is set to the target, so the last tick is lost.
    const Case cases[] = {
        {1100, 1, 100, 1100},  // a frame of the virtual clock: exactly 1/30 s
        {1050, 1, 90, 1090},   // stretched to the shortest step; the clock runs ahead
        {1001, 1, 90, 1090},
        {1210, 1, 210, 1210},  // the longest step
        {1211, 1, 210, 1211},  // one tick late: the backlog is dropped
        {2000, 1, 210, 2000},  // a late frame is not caught up
        {1000, 0, 0, 1000},    // at the clock
        {999, 0, 0, 1000},     // behind the clock
        {0, 0, 0, 1000},
    };
    for (const Case& c : cases) {
        Scheduler clock(kSession, 1000, 3000);
        const Advanced run = advance(clock, c.target);
        EXPECT_EQ(run.count, c.count) << "target " << c.target;
        // This must stop the test on a mismatch, because `steps[0]` is read right after it.
        ASSERT_EQ(run.steps.size(), c.count) << "target " << c.target;
        if (c.count > 0) {
            EXPECT_EQ(run.steps[0], seconds(c.stepTicks)) << "target " << c.target;
            EXPECT_EQ(clock.lastDt, seconds(c.stepTicks)) << "target " << c.target;
            EXPECT_EQ(clock.lastRealDt, seconds(c.stepTicks)) << "target " << c.target;
            EXPECT_EQ(clock.gameTicks, c.stepTicks) << "target " << c.target;
        } else {
            EXPECT_EQ(clock.gameTicks, 0u);
            EXPECT_EQ(clock.lastDt, 0.0f);
        }
        EXPECT_EQ(clock.now, c.now) << "target " << c.target;
    }
}

// The step limits are given in seconds but applied in ticks. These equalities are what let the
// other tests state their lengths in whole ticks and still compare floats exactly.
TEST(Scheduler, SessionTicksMatchTheStatedConversions) {
    // 90, 210 and 100 ticks are exactly 0.03 s, 0.07 s and the single-precision 1/30 s.
    EXPECT_EQ(seconds(90), 0.03f);
    EXPECT_EQ(seconds(210), 0.07f);
    EXPECT_EQ(seconds(100), 1.0f / 30.0f);
}

TEST(Scheduler, ALeadIsAbsorbedByTheNextAdvance) {
    Scheduler clock(kSession, 1000, 3000);
    EXPECT_EQ(advance(clock, 1050).steps, std::vector<float>{seconds(90)});
    EXPECT_EQ(clock.now, 1090u);
    // Only 10 ticks separate 1090 from 1100, so the step is again stretched to 90 and the lead
    // grows from 40 to 80. The next target, 1150, is then already behind the clock.
    EXPECT_EQ(advance(clock, 1100).steps, std::vector<float>{seconds(90)});
    EXPECT_EQ(clock.now, 1180u);
    // Still ahead of 1150: nothing runs and nothing changes.
    EXPECT_EQ(advance(clock, 1150).count, 0u);
    EXPECT_EQ(clock.now, 1180u);
    EXPECT_EQ(clock.gameTicks, 180u);
}

// At 100 ticks a frame the length lies between the limits, so neither lead nor backlog builds up,
// and 300 frames add up to exactly 30000 ticks.
TEST(Scheduler, VirtualClockFramesEachRunOneStepOfAThirtieth) {
    Scheduler clock(kSession, 0, 3000);
    std::uint32_t virtualClock = 0;
    for (int frame = 0; frame < 300; ++frame) {
        virtualClock += 100;
        const Advanced run = advance(clock, virtualClock);
        ASSERT_EQ(run.steps, std::vector<float>{seconds(100)}) << "frame " << frame;
        ASSERT_EQ(clock.now, virtualClock);
    }
    EXPECT_EQ(clock.gameTicks, 30000u);
}

TEST(Scheduler, NothingDueChangesNothing) {
    Scheduler clock(kSession, 1000, 3000);
    advance(clock, 1100);
    // The whole clock is copied, so each field can be compared with its value after the one real
    // step.
    const Scheduler before = clock;
    for (const std::uint32_t target : {1100u, 1099u, 0u}) {
        EXPECT_EQ(advance(clock, target).count, 0u);
        EXPECT_EQ(clock.now, before.now);
        EXPECT_EQ(clock.gameTicks, before.gameTicks);
        EXPECT_EQ(clock.lastDt, before.lastDt);
        EXPECT_EQ(clock.lastRealDt, before.lastRealDt);
    }
    // No step is due, so an empty step function is never called.
    EXPECT_EQ(clock.advance(1100, {}), 0u);
}

TEST(Scheduler, EmptyStepFunctionThrowsWhenAStepIsDue) {
    Scheduler clock(kSession, 1000, 3000);
    EXPECT_THROW(clock.advance(1100, std::function<void(float)>{}), std::bad_function_call);
}

TEST(Scheduler, ScaleShortensTheHandedStepButNotTheClock) {
    struct Case {
        float scale;
        std::uint32_t scaledTicks;
    };
    // The scale multiplies the 100 elapsed ticks: 0.25 gives 25. At 0.001 the product is a tenth
    // of a tick, and at 0 it is nothing, yet the step still receives one tick, so the step
    // function never sees a zero length.
    const Case cases[] = {{1.0f, 100}, {0.5f, 50}, {0.25f, 25}, {0.009f, 1}, {0.001f, 1}, {0.0f, 1}, {2.0f, 200}};
    for (const Case& c : cases) {
        StepConfig config = kSession;
        config.scale = c.scale;
        Scheduler clock(config, 1000, 3000);
        const Advanced run = advance(clock, 1100);
        ASSERT_EQ(run.steps.size(), 1u) << c.scale;
        EXPECT_EQ(run.steps[0], seconds(c.scaledTicks)) << c.scale;
        EXPECT_EQ(clock.lastDt, seconds(c.scaledTicks)) << c.scale;
        EXPECT_EQ(clock.lastRealDt, seconds(100)) << c.scale;
        EXPECT_EQ(clock.gameTicks, c.scaledTicks) << c.scale;
        EXPECT_EQ(clock.now, 1100u) << c.scale;
    }
}

TEST(Scheduler, ScaleSetBetweenAdvancesAppliesToTheNext) {
    Scheduler clock(kSession, 0, 3000);
    advance(clock, 100);
    clock.config.scale = 0.5f;
    std::vector<float> received;
    // `lastRealDt` is set before the step function is called. The step therefore reads 100
    // unscaled ticks while being handed 50, and the game ticks grow to 100 + 50 = 150.
    clock.advance(200, [&](float dt) {
        received.push_back(dt);
        received.push_back(clock.lastRealDt);  // the unscaled length is readable inside a step
    });
    EXPECT_EQ(received, (std::vector<float>{seconds(50), seconds(100)}));
    EXPECT_EQ(clock.gameTicks, 150u);
}

TEST(Scheduler, StepCountsAndBacklogRules) {
    // 3000 ticks a second: minStep 0.01 = 30 ticks, 0.02 = 60 ticks; step 0.02 = 60 ticks.
    struct Case {
        const char* what;
        StepConfig config;
        std::uint32_t elapsed;
        std::uint32_t count;
        std::uint32_t length;  // unscaled ticks of each step
        std::int64_t end;      // clock afterwards, relative to the target
    };
    // The count is the elapsed ticks divided by the longest step, rounded up. For 100 ticks that
    // is 2 steps of 50. For 241 it is 5 steps of 48, and the odd tick is dropped because the limit
    // was reached. With a shortest step of 60, five steps cover 300 and lead by 59; that lead is
    // dropped only when the count is above four and also equals the limit.
    const Case cases[] = {
        {"even share", {0.01f, 0.02f, 0, 1, false, 5}, 100, 2, 50, 0},
        {"shortest step leaves a lead", {0.01f, 0.02f, 0, 1, false, 5}, 10, 1, 30, 20},
        {"even share falls short", {0.01f, 0.02f, 0, 1, false, 5}, 241, 5, 48, 0},
        {"backlog beyond the allowed steps is dropped", {0.01f, 0.02f, 0, 1, false, 5}, 310, 5, 60, 0},
        {"more than four steps drop the lead", {0.02f, 0.02f, 0, 1, false, 5}, 241, 5, 60, 0},
        {"lead kept below the step limit", {0.02f, 0.02f, 0, 1, false, 6}, 241, 5, 60, 59},
        {"lead kept at four steps", {0.02f, 0.02f, 0, 1, false, 4}, 181, 4, 60, 59},
        {"fixed steps leave a backlog", {0.01f, 0.02f, 0.01f, 1, true, 5}, 100, 2, 30, -40},
        {"fixed steps beyond the limit", {0.01f, 0.02f, 0.01f, 1, true, 5}, 400, 5, 30, 0},
        {"negative limit reads as unsigned", {0.01f, 0.02f, 0, 1, false, -1}, 400, 7, 57, -1},
    };
    for (const Case& c : cases) {
        const std::uint32_t start = 5000;
        Scheduler clock(c.config, start, 3000);
        const Advanced run = advance(clock, start + c.elapsed);
        EXPECT_EQ(run.count, c.count) << c.what;
        EXPECT_EQ(run.steps, std::vector<float>(c.count, seconds(c.length))) << c.what;
        EXPECT_EQ(clock.gameTicks, c.count * c.length) << c.what;
        // The difference is taken in signed 64 bits so that a clock behind its target shows as a
        // negative number, such as -40 after two fixed steps of 30 against 100 elapsed ticks.
        EXPECT_EQ(static_cast<std::int64_t>(clock.now) - (start + c.elapsed), c.end) << c.what;
    }
}

TEST(Scheduler, NoStepsAllowedJumpsToTheTarget) {
    struct Case {
        const char* what;
        StepConfig config;
        std::uint32_t now;  // clock afterwards
    };
    // A limit of zero steps moves the clock to the target even when the step length is zero as
    // well. With steps allowed but a length that rounds to zero ticks, as 0.0001 s does at 0.3
    // ticks, the clock stays where it was.
    const Case cases[] = {
        {"no steps allowed", {0.03f, 0.07f, 0, 1, false, 0}, 2000},
        {"zero-length step, no steps allowed", {0.03f, 0.0f, 0, 1, false, 0}, 2000},
        {"zero-length step", {0.03f, 0.0f, 0, 1, false, 1}, 1000},
        {"step below one tick", {0.03f, 0.0001f, 0, 1, false, 1}, 1000},
    };
    for (const Case& c : cases) {
        Scheduler clock(c.config, 1000, 3000);
        EXPECT_EQ(clock.advance(2000, {}), 0u) << c.what;  // no step function is called
        EXPECT_EQ(clock.now, c.now) << c.what;
        EXPECT_EQ(clock.gameTicks, 0u) << c.what;
    }
}

TEST(Scheduler, KeepsGoingAcrossTheTickWrap) {
    // The start lies 50 ticks before the 32-bit wrap, so the first frame already crosses it. The
    // targets become 50, 150 and 250, and each must still count as 100 ticks ahead.
    Scheduler clock(kSession, 0xFFFFFFFFu - 49, 3000);
    std::uint32_t target = 0xFFFFFFFFu - 49;
    for (int frame = 0; frame < 3; ++frame) {
        target += 100;
        ASSERT_EQ(advance(clock, target).steps, std::vector<float>{seconds(100)}) << "frame " << frame;
        ASSERT_EQ(clock.now, target);
    }
    EXPECT_EQ(clock.now, 250u);
    // A target just behind the wrapped clock is still behind it.
    EXPECT_EQ(advance(clock, 0xFFFFFFF0u).count, 0u);
    EXPECT_EQ(clock.now, 250u);
}

TEST(Scheduler, LongStepDoesNotWrapTheStepCount) {
    // 1e6 s is 3e9 ticks: elapsed - 1 + stepTicks passes 32 bits but the count is still 1.
    Scheduler clock({0.0f, 1.0e6f, 0, 1, false, 1}, 0, 3000);
    // The target is below half the 32-bit range, so it still counts as ahead of a clock at 0. The
    // step is the elapsed 2e9 ticks, not the longer 3e9 allowed.
    const Advanced run = advance(clock, 2000000000u);
    EXPECT_EQ(run.count, 1u);
    EXPECT_EQ(clock.lastRealDt, 2000000000.0f / 3000.0f);
    EXPECT_EQ(clock.now, 2000000000u);
}

TEST(ScaledStepDt, RoundsToTheTickGridAndNeverGivesZero) {
    struct Case {
        float seconds, scale;
        std::uint32_t ticks;
    };
    // Seconds are first rounded to whole ticks, and only then is the scale applied and the
    // fraction cut off. 0.033 s becomes 99 ticks, and half of that is 49.5, which gives 49.
    const Case cases[] = {
        {0.033f, 1.0f, 99}, {0.033f, 0.0f, 1},    {0.033f, 0.5f, 49},  // int(49.5) = 49
        {0.1f / 3.0f, 1.0f, 100}, {0.1f / 3.0f, 0.5f, 50}, {0.0f, 1.0f, 1},
        {0.0005f, 1.0f, 2},  // 1.5 ticks round away from zero
        {0.0001f, 1.0f, 1},  // 0.3 ticks round to 0, then 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaledStepDt(c.seconds, c.scale), seconds(c.ticks)) << c.seconds << " at " << c.scale;
    }
}

}  // namespace
