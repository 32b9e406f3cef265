/*
 * Checks the step-by-step movement of a player from stick input. An update takes the state, the
 * frame time, the stick intent and the speeds; it turns the facing part of the way to the target,
 * picks mode, clip and pace, and adds the move to the position. State carries over between calls,
 * so several tests depend on how many steps came before. Sliding and locked falls have their own
 * entry points on the same state, and both end a run. Headings are 16-bit, 65536 to a full turn,
 * and wrap.
 */
#include "runtime/player/locomotion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using vorel::runtime::kPlayerSpeeds;
using vorel::runtime::LocomotionState;
using vorel::runtime::LocomotionStep;
using vorel::runtime::locomotionUpdate;
using vorel::runtime::StickIntent;

constexpr float kDt = 1.0f / 30;

// A run intent: moveFlags 1 leads to mode 2 in the updates below.
StickIntent run(std::uint16_t heading) {
    StickIntent intent;
    intent.heading = heading;
    intent.moveFlags = 1;
    intent.active = 1;
    return intent;
}

StickIntent walk(std::uint16_t heading) {
    StickIntent intent = run(heading);
    // 9 is the run value 1 plus 8; the added bit turns the result into mode 1, the walk.
    intent.moveFlags = 9;
    return intent;
}

// Sine and cosine of a heading in double.
double sinOf(double heading) {
    // Heading 0 points along +Z and 16384, a quarter turn, along +X, so sine gives the x share and
    // cosine the z share.
    return std::sin(heading * 2 * std::numbers::pi / 65536);
}
double cosOf(double heading) {
    return std::cos(heading * 2 * std::numbers::pi / 65536);
}

TEST(Locomotion, ReleasedStickFinishesTheTurnOnTheSpot) {
    LocomotionState state;
    state.targetHeading = 1000;
    state.running = 1;
    // Each step closes 30% of what is left: 1000 gives 300, the remaining 700 gives 210 (510), the
    // remaining 490 gives 147 (657).
    for (const int want : {300, 510, 657}) {
        const LocomotionStep step = locomotionUpdate(state, kDt, StickIntent{}, kPlayerSpeeds);
        EXPECT_EQ(state.heading, want);
        EXPECT_EQ(step.mode, 0);
        EXPECT_EQ(step.clip, 0);
        EXPECT_EQ(step.clipRate, 1.0f);
        EXPECT_EQ(step.moveX, 0.0f);
        EXPECT_EQ(step.moveZ, 0.0f);
        EXPECT_EQ(state.running, 0);
    }
    EXPECT_EQ(state.position, (std::array<float, 2>{0, 0}));
}

TEST(Locomotion, TurnRule) {
    struct Case {
        std::int16_t from, to;
        int want;
    };
    // The turn is 30% of the signed 16-bit difference, held to 6400 (about 35 degrees) a step.
    // Fractions go up, so a small gap still closes: 1 gives 1 and 4 (1.2) gives 2. From 32000 to
    // -32000 the wrapped gap is 1536, and 460.8 becomes 461.
    const Case cases[] = {
        {0, 1000, 300},       {0, -1000, -300},     {0, 0, 0},          {0, 1, 1},
        {0, 3, 1},            {0, 4, 2},            {0, 30000, 6400},   {100, -32668, 100 - 6400},
        {32000, -32000, 32000 + 461},  // the short way round across the wrap
        {0, 21333, 6400},     {0, 21334, 6400},     {-20, 20, -8},
        {0, 700, 210},        {0, 490, 147},        {0, -32768, -6400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vorel::runtime::turnFacing(c.from, c.to), c.want) << c.from << " -> " << c.to;
    }
}

TEST(Locomotion, ReversalTurnsByTheCapAndMovesTheNewWayAtOnce) {
    LocomotionState state;
    const LocomotionStep step = locomotionUpdate(state, kDt, run(32768), kPlayerSpeeds);
    EXPECT_EQ(state.heading, 59136);  // -6400: the exact half turn goes by the negative side
    EXPECT_EQ(state.targetHeading, -32768);
    EXPECT_EQ(step.mode, 2);
    EXPECT_NEAR(step.moveX, 0, 1e-6);
    // The move follows the stick heading, not the facing, which has only turned by 6400 so far.
    EXPECT_NEAR(step.moveZ, -6.9 / 30, 1e-6);
    EXPECT_FLOAT_EQ(state.position[1], step.moveZ);
}

TEST(Locomotion, RunBuildsUpToASprintAfterOneSecond) {
    LocomotionState state;
    const StickIntent intent = run(16384);
    float x = 0;
    for (int i = 1; i <= 31; ++i) {
        const LocomotionStep step = locomotionUpdate(state, kDt, intent, kPlayerSpeeds);
        // Thirty float steps of 1/30 add up to slightly more than 1, so the clip and its rate
        // switch on step 30.
        const bool sprintClip = i >= 30;
        EXPECT_EQ(step.mode, 2) << i;
        EXPECT_EQ(step.clip, sprintClip ? 281 : 2) << i;
        EXPECT_EQ(step.clipRate, sprintClip ? 1.5f : 1.0f) << i;
        // The speed was chosen before the timer passed 1 s, so the faster pace starts a step later.
        const double speed = i >= 31 ? 10.35 : 6.9;
        EXPECT_NEAR(step.moveX, speed / 30, 2e-6) << i;
        EXPECT_NEAR(step.moveZ, 0, 1e-6) << i;
        x += step.moveX;
        if (i == 30) {
            EXPECT_EQ(state.runTimer, 1.0000004f);
        }
    }
    // Exact equality holds because x adds the same floats in the same order as the position does.
    EXPECT_EQ(state.position[0], x);
    EXPECT_EQ(state.sprinting, 1);

    // Releasing the stick ends the run.
    locomotionUpdate(state, kDt, StickIntent{}, kPlayerSpeeds);
    EXPECT_EQ(state.running, 0);
    EXPECT_EQ(state.sprinting, 0);
}

TEST(Locomotion, PacesByClipCarryAndDetectiveMode) {
    struct Case {
        const char* what;
        bool walking;
        std::int32_t runClip;
        bool carry, slow;
        float slopeScale;
        std::vector<double> speeds;  // per step, units per second
        std::vector<int> clips;
    };
    // Run is 6.9 and walk 2.3 units per second. Carrying gives 2.5 x 2.3 = 5.75 at either stick
    // setting, and detective mode gives 1.4 x 2.3 = 3.22 and wins over carrying. That is faster
    // than the plain walk but slower than the plain run. The reported clip stays 2 for a run even
    // when runClip is 111 or 3.
    const Case cases[] = {
        {"walk", true, 2, false, false, 1, {2.3, 2.3}, {1, 1}},
        {"walk in detective mode", true, 2, false, true, 1, {1.4 * 2.3}, {1}},
        {"walk carrying", true, 2, true, false, 1, {2.5 * 2.3}, {1}},
        {"walk carrying in detective mode", true, 2, true, true, 1, {1.4 * 2.3}, {1}},
        {"run on a slope: the factor from the second step", false, 2, false, false, 0.5f, {6.9, 3.45, 3.45}, {2, 2, 2}},
        {"run carrying", false, 2, true, false, 1, {2.5 * 2.3, 2.5 * 2.3}, {2, 2}},
        {"run in detective mode", false, 2, false, true, 1, {1.4 * 2.3}, {2}},
        {"run clip 111 sprints like 2", false, 111, false, false, 1, {6.9}, {2}},
        {"carry run clip 3", false, 3, true, false, 1, {2.5 * 2.3, 2.5 * 2.3}, {2, 2}},
        {"detective run clip 3", false, 3, false, true, 1, {1.4 * 2.3}, {2}},
    };
    for (const Case& c : cases) {
        // A fresh state for each case keeps the run timer and the slope delay from leaking into
        // the next one.
        LocomotionState state;
        state.runClip = c.runClip;
        state.carryPace = c.carry;
        state.slowPace = c.slow;
        state.slopeScale = c.slopeScale;
        for (std::size_t i = 0; i < c.speeds.size(); ++i) {
            const LocomotionStep step =
                locomotionUpdate(state, kDt, c.walking ? walk(0) : run(0), kPlayerSpeeds);
            EXPECT_EQ(step.mode, c.walking ? 1 : 2) << c.what;
            EXPECT_EQ(step.clip, c.clips[i]) << c.what << " step " << i;
            EXPECT_NEAR(step.moveZ, c.speeds[i] / 30, 2e-6) << c.what << " step " << i;
        }
    }
}

TEST(Locomotion, CarryingStillSprintsButOtherRunClipsNever) {
    EXPECT_FALSE(vorel::runtime::runRoleSprints(3));
    for (const int clip : {2, 111, 131}) EXPECT_TRUE(vorel::runtime::runRoleSprints(clip)) << clip;

    LocomotionState carrying;
    carrying.carryPace = 1;
    LocomotionState other;
    other.runClip = 3;
    LocomotionStep carryStep, otherStep;
    // 45 steps are 1.5 s, well past the 1 s a sprint needs, so a missing sprint cannot be a matter
    // of time.
    for (int i = 0; i < 45; ++i) {
        carryStep = locomotionUpdate(carrying, kDt, run(0), kPlayerSpeeds);
        otherStep = locomotionUpdate(other, kDt, run(0), kPlayerSpeeds);
    }
    EXPECT_EQ(carryStep.clip, 281);
    EXPECT_EQ(carryStep.clipRate, 1.5f);
    // 1.5 x 6.9 x 2.5 x 2.3 / 6.9: the sprint multiplier carries over to the carry pace.
    EXPECT_NEAR(carryStep.moveZ, 1.5 * 2.5 * 2.3 / 30, 2e-6);
    EXPECT_EQ(otherStep.clip, 2);
    EXPECT_EQ(otherStep.clipRate, 1.0f);
    EXPECT_EQ(other.sprinting, 0);
    EXPECT_NEAR(otherStep.moveZ, 6.9 / 30, 2e-6);

    // A zero speed while carrying keeps the clip but does not move.
    LocomotionState stopped;
    stopped.carryPace = 1;
    // Only the middle speed is 0. A pace built from the first speed alone would still be 5.75, so
    // this pins that a zero run speed stops the carrier too.
    const LocomotionStep still = locomotionUpdate(stopped, kDt, run(0), {2.3f, 0, 1.5f});
    EXPECT_EQ(still.clip, 2);
    EXPECT_EQ(still.moveZ, 0.0f);
    EXPECT_EQ(stopped.position, (std::array<float, 2>{0, 0}));
}

TEST(Locomotion, SlopeFactor) {
    struct Case {
        const char* what;
        std::int16_t heading;
        float normal[3];
        float want;
    };
    const float steepZ = -std::sqrt(1 - 0.608761f * 0.608761f);
    // The factor is 1 - (1 - s) x k, where s runs from 0 at normal y 0.608761 to 1 on flat ground.
    // On the steepest ground s is 0 and k is 0.55, which leaves 0.45. It applies only when the
    // heading goes against the normal's horizontal part, so downhill and sideways stay at 1.
    const Case cases[] = {
        {"straight up the steepest walkable ground", 0, {0, 0.608761f, steepZ}, 0.45f},
        {"straight down it", -32768, {0, 0.608761f, steepZ}, 1},
        {"flat", 0, {0, 1, 0}, 1},
        {"across the slope", 16384, {0, 0.608761f, steepZ}, 1},
        // dot = -0.3: k = 0.33; s = (0.8 - 0.608761) / 0.391239 = 0.48881
        {"gentle uphill", 0, {0, 0.8f, -0.3f}, static_cast<float>(1 - (1 - (0.8 - 0.608761) / 0.391239) * 0.33)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(vorel::runtime::slopeFactor(c.heading, c.normal), c.want, 2e-6) << c.what;
    }
}

TEST(Locomotion, SlideSteersAcrossTheSlope) {
    struct Case {
        std::uint16_t stick;
        double share;
        double direction;  // heading of the steering move
    };
    // Sliding along heading 0 (+Z).
    const Case cases[] = {
        {16384, 1, 16384}, {49152, 1, -16384}, {0, 0, 16384}, {32768, 0, 16384}, {8192, 0.5, 16384},
        {57344, 0.5, -16384}, {24576, 0.5, 16384},
    };
    for (const Case& c : cases) {
        LocomotionState state;
        state.heading = 2000;
        state.running = 1;
        const LocomotionStep step =
            vorel::runtime::slideLocomotionUpdate(state, kDt, run(c.stick), 0, kPlayerSpeeds);
        EXPECT_EQ(step.mode, 2);
        EXPECT_EQ(step.clip, 0);
        EXPECT_EQ(step.clipRate, 1.0f);
        // Facing turns to the slide heading 0, not to the stick: 30% of 2000 is 600.
        EXPECT_EQ(state.heading, 2000 - 600);
        EXPECT_EQ(state.targetHeading, 0);
        // The run flag is cleared although the mode is 2, so sliding does not build up to a
        // sprint.
        EXPECT_EQ(state.running, 0);
        EXPECT_NEAR(step.moveX, c.share * 6.9 / 30 * sinOf(c.direction), 1e-6) << c.stick;
        EXPECT_NEAR(step.moveZ, c.share * 6.9 / 30 * cosOf(c.direction), 1e-6) << c.stick;
        EXPECT_FLOAT_EQ(state.position[0], step.moveX);
    }
    LocomotionState state;
    const LocomotionStep walking = vorel::runtime::slideLocomotionUpdate(state, kDt, walk(16384), 0, kPlayerSpeeds);
    EXPECT_EQ(walking.mode, 1);
    EXPECT_NEAR(walking.moveX, 2.3 / 30, 1e-6);
    const LocomotionStep idle = vorel::runtime::slideLocomotionUpdate(state, kDt, StickIntent{}, 0, kPlayerSpeeds);
    EXPECT_EQ(idle.mode, 0);
    EXPECT_EQ(idle.moveX, 0.0f);
}

TEST(Locomotion, SlideHeadingAndLockedFall) {
    struct Case {
        float normal[3];
        double degrees;
    };
    // The slide heading is the direction of the normal's horizontal part, the arc tangent of x
    // over z; the y value has no influence.
    const Case cases[] = {{{0.5f, 0.7f, 0}, 90}, {{0, 0.7f, 0.5f}, 0}, {{0, 0.7f, -0.5f}, 180},
                          {{-0.3f, 0.8f, -0.3f}, -135}, {{0.2f, 0.9f, 0.1f}, std::atan2(0.2, 0.1) * 180 / std::numbers::pi}};
    for (const Case& c : cases) {
        const double want = c.degrees * 65536 / 360;
        const int got = vorel::runtime::slideHeading(c.normal);
        // The cast to 16 bits makes headings a full turn apart equal, as with 40960 and -24576 for
        // -135 degrees. One unit of slack covers truncation.
        EXPECT_LE(std::abs(static_cast<std::int16_t>(got - static_cast<int>(std::trunc(want)))), 1) << c.degrees;
    }

    LocomotionState state;
    state.heading = 40000;
    state.targetHeading = 5;
    state.running = state.sprinting = 1;
    EXPECT_EQ(vorel::runtime::lockedFallLocomotion(state), 40000);
    // The target is pulled to the current facing, so no turn is left over. As a signed value 40000
    // is -25536.
    EXPECT_EQ(state.targetHeading, static_cast<std::int16_t>(40000));
    EXPECT_EQ(state.running, 0);
    EXPECT_EQ(state.sprinting, 0);
}

}  // namespace
