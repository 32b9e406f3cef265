// Steering a driven car toward its target (angle, slowing in turns, throttle and brake, jumps
// when stuck) and the per-update contact step.
#include "runtime/traffic/traffic_steering.hpp"

#include "tests/support/error_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// The rows of a pose are the right, up and forward axes and then the position, so the identity
// pose looks along +z with +x to its right.
constexpr AiPose kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
// Facing +x: right is -z.
constexpr AiPose kFacingX{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {5, 0, 5}}};

AiPose at(float x, float y, float z) {
    AiPose pose = kIdentity;
    pose[3] = {x, y, z};
    return pose;
}

// A target `degrees` to the right of straight ahead at `distance`, from the identity pose.
AiPose turned(float degrees, float distance) {
    // Sine feeds x and cosine feeds z because the identity pose has +x to its right and +z ahead.
    // 60 degrees at distance 10 gives about (8.66, 0, 5), and negative degrees land on the left.
    const double a = degrees * 3.14159265358979323846 / 180.0;
    return at(static_cast<float>(distance * std::sin(a)), 0, static_cast<float>(distance * std::cos(a)));
}

// The cap cases of the turn test depend on the 40 set here: a car without the full pursuit flag
// gets 0.8 of it, which is their 32.
TrafficSteerFrame frameAt(const AiPose& pose, float dt = 0.1f) {
    TrafficSteerFrame frame;
    frame.pose = pose;
    frame.dt = dt;
    frame.speedCap = 40.0f;
    return frame;
}

TEST(TrafficSteering, SteersTowardTheTargetByItsAngle) {
    struct Case {
        const char* what;
        AiPose body;
        AiPose target;
        float desired;
    };
    // Slightly right is an angle of about 0.01, so steer is 5 x 0.01 + 0.01 / 0.1 = 0.15. Hard
    // right is about 1.47 and far past the clamp. The rotated body sees its target 10 ahead and
    // 0.1 to its right, the same angle as the first case. Reversing with the target behind and
    // right gives an angle of -0.01, and the flipped sign brings steer back to +0.55.
    const std::vector<Case> cases{
        {"slightly right", kIdentity, at(0.1f, 0, 10), 10},
        {"slightly left", kIdentity, at(-0.1f, 0, 10), 10},
        {"hard right clamps", kIdentity, at(10, 0, 1), 10},
        {"rotated body, target to its right", kFacingX, at(15, 0, 4.9f), 10},
        {"reversing, target behind and right", kIdentity, at(0.1f, 0, -10), -5},
        {"reversing, target behind and left", kIdentity, at(-0.1f, 0, -10), -5},
    };
    for (const Case& c : cases) {
        AiDriverRecord record;
        record.desiredSpeed = c.desired;
        record.speed = 3;  // slow: no slowing in turns
        // A fresh state holds a previous angle of 0, so the whole angle counts as change in the
        // rate term of the oracle.
        TrafficSteeringState steering;
        const TrafficSteerResult result = steerTrafficCar(record, steering, c.target, frameAt(c.body));
        // Oracle: the angle in the body's ground plane by the standard library, turned round
        // when reversing; proportional gain 5 and rate gain 1 (5 reversing) over dt 0.1.
        double r[3];
        for (int a = 0; a < 3; ++a) r[a] = c.target[3][a] - c.body[3][a];
        double ahead = 0, side = 0;
        for (int a = 0; a < 3; ++a) {
            ahead += c.body[2][a] * r[a];
            side += c.body[0][a] * r[a];
        }
        const double sign = c.desired < 0 ? -1.0 : 1.0;
        const double angle = std::atan2(sign * side, sign * ahead);
        const double gain = c.desired < 0 ? 5.0 : 1.0;
        const double steer = std::clamp(sign * (5.0 * angle + gain * angle / 0.1), -1.0, 1.0);
        EXPECT_NEAR(steering.lastAngle, angle, 1e-6) << c.what;
        EXPECT_NEAR(result.steer, steer, 1e-5) << c.what;
        // The sum collects angle x dt. The oracle for steer has no term for it, so it is checked
        // separately.
        EXPECT_NEAR(steering.angleSum, 0.1 * angle, 1e-6) << c.what;
        EXPECT_TRUE(result.jumps.empty()) << c.what;
    }

    // The rate term uses the previous angle: holding the same angle steers by 5 x angle alone.
    AiDriverRecord record;
    record.desiredSpeed = 10;
    TrafficSteeringState steering;
    // This first call only stores the angle. The second call sees no change, its rate term is 0,
    // and about 0.05 remains instead of 0.15.
    steerTrafficCar(record, steering, at(0.1f, 0, 10), frameAt(kIdentity));
    const TrafficSteerResult held = steerTrafficCar(record, steering, at(0.1f, 0, 10), frameAt(kIdentity));
    EXPECT_NEAR(held.steer, 5.0 * std::atan2(0.1, 10.0), 1e-6);
}

// Slowing needs three things together: a turn of at least five degrees to either side, a speed of
// 20 or more, and a speed of at least half the desired one. The new value is written back into the
// driver record, where the test reads it.
TEST(TrafficSteering, FastCarsSlowDownInTurnsOfFiveDegreesOrMore) {
    struct Case {
        const char* what;
        float degrees;
        float speed;
        float desired;
        std::uint8_t flags;
        float expected;  // < 0: unchanged
    };
    // Oracle: b / |r| is the cosine of the turn; the cap is 40, 32 without full pursuit speed.
    const auto m = [](double degrees) { return std::cos(degrees * 3.14159265358979323846 / 180.0) * 0.5 + 0.5; };
    // The half-speed limit is taken from the desired speed before the cap: at 50.5 the half is
    // 25.25, a speed of 25 falls short, and the value stays 50.5 without even being capped. At 50
    // the half is exactly 25, which is enough.
    const std::vector<Case> cases{
        {"4.99 degrees", 4.99f, 25, 30, 0, -1},
        {"5.01 degrees", 5.01f, 25, 30, 0, static_cast<float>(30 * m(5.01))},
        {"60 degrees, capped", 60, 25, 36, 0, static_cast<float>(32 * m(60))},
        {"60 degrees, full pursuit speed", 60, 25, 36, kDriverFullPursuitSpeed, static_cast<float>(36 * m(60))},
        {"full pursuit speed still capped", 60, 25, 45, kDriverFullPursuitSpeed, static_cast<float>(40 * m(60))},
        {"to the left", -30, 25, 30, 0, static_cast<float>(30 * m(30))},
        {"slower than 20", 60, 19.9f, 30, 0, -1},
        {"below half the desired speed", 60, 25, 50.5f, 0, -1},
        {"at half the desired speed", 60, 25, 50, 0, static_cast<float>(32 * m(60))},
    };
    for (const Case& c : cases) {
        AiDriverRecord record;
        record.speed = c.speed;
        record.desiredSpeed = c.desired;
        record.flags = c.flags;
        TrafficSteeringState steering;
        steerTrafficCar(record, steering, turned(c.degrees, 10), frameAt(kIdentity));
        EXPECT_NEAR(record.desiredSpeed, c.expected < 0 ? c.desired : c.expected, 1e-4) << c.what;
    }
}

TEST(TrafficSteering, ThrottleAndBrakeFollowTheSpeedError) {
    struct Case {
        const char* what;
        float speed;
        float desired;
        float lastError;
        float dt;
        float throttle;  // < 0: none
        float brake;     // < 0: none
    };
    // Oracle by hand: e = (desired - speed) x dt, v = 0.9 e, the rate term 0.002 (e - last) / dt.
    const std::vector<Case> cases{
        {"gentle throttle", 0, 10, 0, 1.0f / 30, 0.3f, -1},
        {"far below: full throttle", 0, 50, 0, 0.1f, 1, -1},
        {"rate term tips it to full", 0, 1.1f, -5, 1, 1, -1},
        {"just short of full", 0, 1.1f, 0, 1, 0.99f, -1},
        {"gentle brake", 1, 0, 0, 1.0f / 30, -1, 0.03f},
        {"full brake", 20, 0, 0, 0.1f, -1, 1},
        {"on speed: brake 0", 10, 10, 0, 0.1f, -1, 0},
    };
    for (const Case& c : cases) {
        AiDriverRecord record;
        record.speed = c.speed;
        record.desiredSpeed = c.desired;
        TrafficSteeringState steering;
        steering.lastError = c.lastError;
        // The target is straight ahead so that slowing in turns cannot change the desired speed
        // the oracle is built on.
        const TrafficSteerResult result = steerTrafficCar(record, steering, at(0, 0, 10), frameAt(kIdentity, c.dt));
        // Each case expects exactly one pedal. An absent value differs from a 0: a car on speed
        // gets a brake of 0 and no throttle at all.
        if (c.throttle < 0) {
            EXPECT_FALSE(result.throttle) << c.what;
        } else {
            ASSERT_TRUE(result.throttle) << c.what;
            EXPECT_NEAR(*result.throttle, c.throttle, 1e-5) << c.what;
        }
        if (c.brake < 0) {
            EXPECT_FALSE(result.brake) << c.what;
        } else {
            ASSERT_TRUE(result.brake) << c.what;
            EXPECT_NEAR(*result.brake, c.brake, 1e-5) << c.what;
            // The brake is the negated error, and negating 0 would give -0.0, which the comparison
            // above accepts as 0.
            EXPECT_FALSE(std::signbit(*result.brake)) << c.what;
        }
        // The stored error is already multiplied by dt, so a speed 1 too high over 1/30 second
        // leaves about -0.033.
        EXPECT_NEAR(steering.lastError, (c.desired - c.speed) * c.dt, 1e-6) << c.what;
        EXPECT_FLOAT_EQ(steering.kp, 0.9f) << c.what;
        EXPECT_FLOAT_EQ(steering.kd, 0.002f) << c.what;
    }
}

TEST(TrafficSteering, AFrameWithoutTimeSteersByTheAngleAloneAndLeavesTheSpeed) {
    // The previous frame left an angle and a speed error; a frame of no time has no rate of
    // change of either to measure.
    for (const float x : {0.1f, 0.0f, -2.0f}) {
        SCOPED_TRACE(x);
        AiDriverRecord record;
        record.speed = 3;
        record.desiredSpeed = 10;
        TrafficSteeringState steering;
        steering.lastAngle = 0.01f;
        steering.lastError = -0.5f;
        const TrafficSteerResult result = steerTrafficCar(record, steering, at(x, 0, 10), frameAt(kIdentity, 0));
        const double angle = std::atan2(x, 10.0);
        EXPECT_NEAR(result.steer, std::clamp(5.0 * angle, -1.0, 1.0), 1e-6);
        // The angle is stored even though no time passed, so the next frame measures its change
        // from here.
        EXPECT_NEAR(steering.lastAngle, angle, 1e-6);
        EXPECT_EQ(steering.angleSum, 0.0f);
        // No time, no error: neither throttle nor a brake that acts.
        EXPECT_FALSE(result.throttle);
        ASSERT_TRUE(result.brake);
        EXPECT_EQ(*result.brake, 0.0f);
        // The old error of -0.5 is replaced by (10 - 3) x 0 and not carried over.
        EXPECT_EQ(steering.lastError, 0.0f);
    }
}

TEST(TrafficSteering, ARaceStartIsFullThrottleUntilTheDesiredSpeed) {
    AiDriverRecord record;
    record.desiredSpeed = 12;
    TrafficSteeringState steering;
    steering.raceStart = 1;
    // A shortfall of 0.4 is full throttle while the start lasts (0.9 x e alone would be 0.012).
    for (const float speed : {0.0f, 6.0f, 11.0f, 11.6f}) {
        // Record and state are shared by all these calls, so the flag has to survive from one
        // update to the next.
        record.speed = speed;
        const TrafficSteerResult result = steerTrafficCar(record, steering, at(0, 0, 10), frameAt(kIdentity, 1.0f / 30));
        ASSERT_TRUE(result.throttle) << speed;
        EXPECT_EQ(*result.throttle, 1.0f) << speed;
        EXPECT_EQ(steering.raceStart, 1) << speed;
    }
    // Reaching the desired speed is what ends the start. The flag stays cleared when the speed
    // drops again, so the shortfall of 0.1 below gives 0.9 x 0.1 / 30 = 0.003 and not full
    // throttle.
    record.speed = 12;
    steerTrafficCar(record, steering, at(0, 0, 10), frameAt(kIdentity, 1.0f / 30));
    EXPECT_EQ(steering.raceStart, 0);
    // Once over, a small shortfall gets a small throttle again.
    record.speed = 11.9f;
    const TrafficSteerResult after = steerTrafficCar(record, steering, at(0, 0, 10), frameAt(kIdentity, 1.0f / 30));
    ASSERT_TRUE(after.throttle);
    EXPECT_LT(*after.throttle, 0.1f);
}

TEST(TrafficSteering, AStuckCarJumpsToItsTargetAfterNinetyUpdates) {
    AiDriverRecord record;
    record.speed = 0;
    record.desiredSpeed = 10;
    record.rideHeight = 1.5f;
    record.stateTicks = 17;
    TrafficSteeringState steering;
    const AiPose target = at(3, 2, 20);
    // These are 89 updates with a standing car that wants 10; the call after the loop is the
    // ninetieth and the first that may jump.
    for (int update = 1; update < 90; ++update) {
        const TrafficSteerResult result = steerTrafficCar(record, steering, target, frameAt(kIdentity));
        ASSERT_TRUE(result.jumps.empty()) << update;
    }
    const TrafficSteerResult jump = steerTrafficCar(record, steering, target, frameAt(kIdentity));
    ASSERT_EQ(jump.jumps.size(), 1u);
    // Lowered from the body's height to the route: 2 - 1.5.
    EXPECT_FLOAT_EQ(jump.jumps[0][3][1], 0.5f);
    EXPECT_FLOAT_EQ(jump.jumps[0][3][2], 20.0f);
    // The count starts over after the jump; left at 90, it could trigger another one on the next
    // update.
    EXPECT_EQ(steering.stuckTicks, 0u);
    // The states' own counter is not steering's to touch.
    EXPECT_EQ(record.stateTicks, 17u);

    struct Case {
        const char* what;
        float speed;
        float desired;
        std::uint8_t stopped;
    };
    // Each case breaks one condition of being stuck: the car moves faster than 5, its speed is not
    // more than 5 away from the desired one, or the frame marks it as stopped.
    const std::vector<Case> notStuck{
        {"faster than 5", 5.01f, 20, 0},
        {"exactly 5 from the desired speed", 0, 5, 0},
        {"stopped after a pursuit", 0, 10, 1},
    };
    for (const Case& c : notStuck) {
        AiDriverRecord other;
        other.speed = c.speed;
        other.desiredSpeed = c.desired;
        TrafficSteeringState count;
        // One more stuck update would reach 90 and jump. The count must fall to 0 here and not
        // merely pause at 89.
        count.stuckTicks = 89;
        TrafficSteerFrame frame = frameAt(kIdentity);
        frame.stopped = c.stopped;
        const TrafficSteerResult result = steerTrafficCar(other, count, target, frame);
        EXPECT_TRUE(result.jumps.empty()) << c.what;
        EXPECT_EQ(count.stuckTicks, 0u) << c.what;
    }
}

TEST(TrafficSteering, ATargetTenOrMoreAboveIsJumpedToAtOnce) {
    for (const float above : {9.99f, 10.0f, 25.0f}) {
        AiDriverRecord record;
        // A car at its desired speed is not stuck, so a jump here can only come from the height
        // difference.
        record.speed = record.desiredSpeed = 8;
        TrafficSteeringState steering;
        // The body stands at height 1, which shows that the difference counts and not the target's
        // own height: 9.99 above is a height of 10.99 and still gives no jump.
        const TrafficSteerResult result = steerTrafficCar(record, steering, at(0, 1 + above, 10), frameAt(at(0, 1, 0)));
        if (above < 10) {
            EXPECT_TRUE(result.jumps.empty()) << above;
        } else {
            ASSERT_EQ(result.jumps.size(), 1u) << above;
            EXPECT_FLOAT_EQ(result.jumps[0][3][1], 1 + above);
        }
    }
}

// Holds copies of what the gather hook received by reference, so the arguments can be checked
// after the step has returned.
struct GatherCall {
    AiVector position;
    AiVector radii;
    TrafficContactDescriptor descriptor;
    std::uint32_t limit;
};

TEST(TrafficContactStep, GathersAroundTheCarAndSlidesItsMove) {
    struct Case {
        const char* what;
        AiVector saved;
        AiVector position;
        std::uint32_t found;
        float radius;
    };
    // The gather radius is the length of the move plus the 1.5 passed in: (3, 0, 4) has length 5
    // and gives 6.5. A move of 20 or more adds nothing to the radius, yet the slide hook still
    // receives it in full. A car that has not moved still slides, with a zero move, when something
    // is found.
    const std::vector<Case> cases{
        {"a 3-4-5 move", {0, 0, 0}, {3, 0, 4}, 2, 5 + 1.5f},
        {"no move", {2, 2, 2}, {2, 2, 2}, 1, 1.5f},
        {"a jump of 20 or more counts as none", {0, 0, 0}, {0, 20, 0}, 1, 1.5f},
        {"nothing found: no slide", {0, 0, 0}, {1, 0, 0}, 0, 2.5f},
    };
    for (const Case& c : cases) {
        AiDriverRecord record;
        record.savedPosition = c.saved;
        std::vector<GatherCall> gathers;
        std::vector<std::pair<AiVector, std::uint32_t>> slides;
        TrafficContactHooks hooks;
        hooks.gather = [&](const AiVector& position, const AiVector& radii, const TrafficContactDescriptor& descriptor,
                           std::uint32_t limit) {
            // The returned count decides whether slide is called and is handed on to it unchanged.
            gathers.push_back({position, radii, descriptor, limit});
            return c.found;
        };
        hooks.slide = [&](AiVector& move, std::uint32_t count) { slides.push_back({move, count}); };
        runTrafficContactStep(record, c.position, 1.5f, hooks);
        // The saved position moves up to the current one even after a jump or when nothing is
        // found, so the next step measures its move from here.
        EXPECT_EQ(record.savedPosition, c.position) << c.what;
        ASSERT_EQ(gathers.size(), 1u) << c.what;
        EXPECT_EQ(gathers[0].position, c.position) << c.what;
        EXPECT_NEAR(gathers[0].radii[0], c.radius, 1e-5) << c.what;
        EXPECT_EQ(gathers[0].radii[0], gathers[0].radii[1]) << c.what;
        EXPECT_EQ(gathers[0].radii[0], gathers[0].radii[2]) << c.what;
        // The filter and the limit of 128 are the same whatever the move or the number found.
        const TrafficContactDescriptor& d = gathers[0].descriptor;
        EXPECT_EQ(d.kindsAny, 4u);
        EXPECT_EQ(d.kindsNone, 0u);
        EXPECT_EQ(d.groupsAny, 0xFFFFFFFFu);
        EXPECT_EQ(d.groupsNone, 0u);
        EXPECT_EQ(d.tagsAny, 0u);
        EXPECT_EQ(d.tagsNone, 16u);
        EXPECT_EQ(d.classesAny, 512u);
        EXPECT_EQ(d.classesNone, 3u);
        EXPECT_EQ(d.mode, 1);
        EXPECT_EQ(gathers[0].limit, 128u);
        if (c.found == 0) {
            EXPECT_TRUE(slides.empty()) << c.what;
        } else {
            ASSERT_EQ(slides.size(), 1u) << c.what;
            // Computed from the case and not from the record, whose saved position the step has
            // already overwritten.
            const AiVector move{c.position[0] - c.saved[0], c.position[1] - c.saved[1], c.position[2] - c.saved[2]};
            EXPECT_EQ(slides[0].first, move) << c.what;
            EXPECT_EQ(slides[0].second, c.found) << c.what;
        }
    }
}

TEST(TrafficContactStep, NeedsBothHooks) {
    const std::string message = "traffic contact step: gather and slide hooks are required";
    AiDriverRecord record;
    TrafficContactHooks none;
    TrafficContactHooks gatherOnly;
    // This hook finds nothing, so slide would not be called, and the step must still throw: both
    // hooks are checked up front and not when first needed.
    gatherOnly.gather = [](const AiVector&, const AiVector&, const TrafficContactDescriptor&, std::uint32_t) {
        return 0u;
    };
    TrafficContactHooks slideOnly;
    slideOnly.slide = [](AiVector&, std::uint32_t) {};
    for (const TrafficContactHooks* hooks : {&none, &gatherOnly, &slideOnly})
        EXPECT_EQ(ts::errorTextOf<std::logic_error>([&] { runTrafficContactStep(record, {1, 2, 3}, 1, *hooks); }),
                  message);
}

}  // namespace
