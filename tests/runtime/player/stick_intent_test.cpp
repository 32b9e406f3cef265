/*
 * Checks how a stick position becomes a heading, a pace and lock fields. Headings are 16-bit turns
 * in which 65536 is a full circle, 0 is straight up and 16384 is right, and the camera yaw is
 * added with wrap-around. The first two tests fill the input by hand, while the last takes it from
 * a polled pad, so that axis values and dead zones come from the same slots.
 */
#include "runtime/player/stick_intent.hpp"

#include "runtime/player/pad.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using vorel::runtime::StickIntent;
using vorel::runtime::StickIntentInput;
using vorel::runtime::stickIntent;

// Both thresholds are 0.1 and the state defaults to 3, one of the states in which the axes are
// shaped.
StickIntentInput input(float x, float y, float yaw = 0, std::int16_t state = 3, bool locked = false) {
    StickIntentInput in;
    in.x = x;
    in.y = y;
    in.thresholdX = 0.1f;
    in.thresholdY = 0.1f;
    in.state = state;
    in.cameraYaw = yaw;
    in.locked = locked ? 1 : 0;
    return in;
}

// The heading in double: atan2 of the axes over 2 pi of a turn, cut toward zero.
int headingOracle(double x, double y) {
    // The result is signed: a push to the left gives -16384, where the tested code reports 49152.
    // Comparisons must therefore wrap to 16 bits.
    return static_cast<int>(std::trunc(std::atan2(x, y) * 65536 / (2 * std::numbers::pi)));
}

TEST(StickIntent, HeadingPaceAndLocks) {
    struct Case {
        const char* what;
        StickIntentInput in;
        std::uint16_t heading, moveFlags, lock;
        std::uint8_t active;
    };
    // A yaw of 5 is 52151 units; 16384 + 52151 = 68535, less 65536, is 2999. Move flags are 1 for
    // a run and 9 for a walk. An axis exactly at its threshold still counts as idle, and a lock
    // suppresses heading, flags and active even when the stick is pushed.
    const Case cases[] = {
        {"right with camera yaw 5 wraps", input(1, 0, 5.0f), 2999, 1, 0, 1},
        {"straight up", input(0, 1), 0, 1, 0, 1},
        {"left", input(-1, 0), 49152, 1, 0, 1},
        {"walk-length push", input(0.41798943f, 0), 16384, 9, 0, 1},
        {"run just past walk", input(0.71f, 0), 16384, 1, 0, 1},
        {"inside both thresholds", input(0.1f, -0.1f), 0, 0, 0, 0},
        {"locked and pushed", input(1, 0, 0, 3, true), 0, 0, 3, 0},
        {"locked and idle", input(0, 0, 0, 3, true), 0, 0, 3, 0},
        {"NaN yaw adds nothing", input(1, 0, std::numeric_limits<float>::quiet_NaN()), 16384, 1, 0, 1},
    };
    for (const Case& c : cases) {
        const StickIntent got = stickIntent(c.in);
        EXPECT_EQ(got.heading, c.heading) << c.what;
        EXPECT_EQ(got.moveFlags, c.moveFlags) << c.what;
        EXPECT_EQ(got.lockA, c.lock) << c.what;
        EXPECT_EQ(got.lockB, c.lock) << c.what;
        EXPECT_EQ(got.active, c.active) << c.what;
    }
}

TEST(StickIntent, CentreShapingExceptInTheStraightStates) {
    // v * sqrt|v| bends a diagonal toward its larger axis; states 331 and 393 keep it.
    struct Case {
        float x, y;
    };
    const Case cases[] = {{0.3f, 0.6f}, {-0.8f, 0.2f}, {0.5f, -0.45f}, {-0.15f, -0.9f}};
    for (const Case& c : cases) {
        // The square root is taken of the absolute value so that the sign survives. For (0.3, 0.6)
        // the axes become about 0.164 and 0.465, which turns the heading from 26.6 to 19.5
        // degrees.
        const auto shaped = [](double v) { return v * std::sqrt(std::abs(v)); };
        const int bent = headingOracle(shaped(c.x), shaped(c.y));
        const int straight = headingOracle(c.x, c.y);
        for (const std::int16_t state : {std::int16_t{3}, std::int16_t{1}}) {
            const int got = stickIntent(input(c.x, c.y, 0, state)).heading;
            // The cast wraps the difference, so 49152 against -16384 counts as 0. One unit of
            // slack covers rounding between the tested code and the double arithmetic here.
            EXPECT_LE(std::abs(static_cast<std::int16_t>(got - bent)), 1) << c.x << "," << c.y;
        }
        for (const std::int16_t state : {std::int16_t{331}, std::int16_t{393}}) {
            const int got = stickIntent(input(c.x, c.y, 0, state)).heading;
            EXPECT_LE(std::abs(static_cast<std::int16_t>(got - straight)), 1) << c.x << "," << c.y;
        }
    }
}

TEST(StickIntent, FromThePadAsTheSessionFillsIt) {
    // The game program's stick lengths: 145, or 90 while Walk is held.
    struct Case {
        std::int16_t x, y;
        float yaw;
        std::uint16_t heading, moveFlags;
    };
    const Case cases[] = {
        {145, 0, 0, 16384, 1}, {90, 0, 0, 16384, 9}, {0, 145, 0, 0, 1}, {0, -90, 0, 32768, 9},
        {145, 0, 5.0f, 2999, 1}, {-145, 0, 0, 49152, 1}, {20, 30, 0, 0, 0},
    };
    for (const Case& c : cases) {
        vorel::runtime::PadDevice pad;
        vorel::runtime::PadState state;
        state.stickX = c.x;
        state.stickY = c.y;
        pad.poll(state);
        StickIntentInput in;
        // Slot 14 carries the x axis and slot 15 the y axis; each brings its own dead zone as the
        // threshold. The push of (20, 30) stays inside both and gives no movement.
        in.x = pad.slot(14).value;
        in.thresholdX = pad.slot(14).deadZone;
        in.y = pad.slot(15).value;
        in.thresholdY = pad.slot(15).deadZone;
        in.state = 3;
        in.cameraYaw = c.yaw;
        const StickIntent got = stickIntent(in);
        EXPECT_EQ(got.heading, c.heading) << c.x << "," << c.y;
        EXPECT_EQ(got.moveFlags, c.moveFlags) << c.x << "," << c.y;
        EXPECT_EQ(got.active, c.moveFlags != 0 ? 1 : 0) << c.x << "," << c.y;
    }
}

}  // namespace
