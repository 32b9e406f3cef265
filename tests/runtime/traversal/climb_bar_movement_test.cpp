// Climb-bar movement: moving onto the bar, shimmying with and without root motion, the bar's
// ends, the dead zone of the stick, the jump latch, corner rails, and acrobat-pole facings.
#include "runtime/traversal/climb_bar_movement.hpp"

#include "runtime/traversal/acrobat_poles.hpp"
#include "tests/support/anim_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using V3 = std::array<float, 3>;

// Thirty updates a second, so a clip rate of 30 advances by exactly one frame per update.
constexpr float kDt = 1.0f / 30;

// A bar along X with its ends at x = -1.5 and 1.5 and its grab height at y = 2. The expected
// positions in these tests derive from those numbers.
ClimbBarSet oneBar() {
    ClimbBarSet set;
    ClimbBar bar;
    bar.name = "bar";
    bar.grabCentre = {0, 2, 0};
    bar.grabHalfExtent = {1.5f, 0.1f, 0.1f};
    set.bars.push_back(bar);
    return set;
}

ClimbBarInput input(V3 at) {
    ClimbBarInput in;
    in.dt = kDt;
    in.position = at;
    return in;
}

// Feeds each step's position and heading into the next update, overwriting whatever the input
// carried. That is why the tests can pass input({}) without moving the player back to the origin.
struct BarRun {
    ClimbBarRider rider;
    ClimbBarSet set;
    V3 position;
    short heading = 0;
    ClimbBarStep update(ClimbBarInput in) {
        in.position = position;
        in.heading = heading;
        const ClimbBarStep s = climbBarUpdate(rider, set, in);
        position = s.position;
        heading = s.heading;
        return s;
    }
};

TEST(ClimbBarMove, ArriveHangAndFace) {
    BarRun run{{}, oneBar(), {0.5f, 0, 0.8f}};
    climbBarGrab(run.rider, run.set, 0, input(run.position));
    // The x of 0.5 lies within the bar's ends, so the nearest hang point keeps it and the approach
    // moves only in y and z.
    const V3 hang{0.5f, 2 - 1.0606986f, 0.36368772f};
    ClimbBarStep s;
    int updates = 0;
    do {
        s = run.update(input({}));
        ++updates;
        EXPECT_EQ(s.clip, 39);
    } while (run.rider.state == 1 && updates < 50);
    const float distance = std::hypot(hang[1] - 0.0f, hang[2] - 0.8f);
    // The distance is about 1.036 and an update covers at most 0.267, which gives 3.88, rounded up
    // to 4 updates.
    EXPECT_EQ(updates, static_cast<int>(std::ceil(distance / (kDt * 8.0f))));  // 8 units a second
    // The flag lasts for a single update: the arriving step sets it and the next one clears it.
    EXPECT_TRUE(run.rider.arrived);
    s = run.update(input({}));
    EXPECT_FALSE(run.rider.arrived);
    EXPECT_EQ(s.heading, -32768);  // the bar's yaw turned half round
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.position[k], hang[k], 1e-5);
}

TEST(ClimbBarMove, ShimmyFixedStepsStopsAtTheEndAndIgnoresTheDeadZone) {
    BarRun run{{}, oneBar(), {1.2f, 2 - 1.0606986f, 0.36368772f}};
    // Starting in the hanging state skips the grab and the approach. Without root motion each
    // update then moves a fixed 0.065.
    run.rider.state = 2;
    ClimbBarInput push = input({});
    push.stickActive = true;
    push.stickHeading = 16384;  // toward the bar's +X end
    ClimbBarStep s = run.update(push);
    EXPECT_EQ(s.clip, 40);
    EXPECT_EQ(run.rider.state, 3);
    EXPECT_NEAR(s.position[0], 1.265f, 1e-5);
    s = run.update(push);
    EXPECT_NEAR(s.position[0], 1.33f, 1e-5);
    int updates = 0;
    // From 1.33 the steps give 1.395 and 1.46; the next would be 1.525, past the end, so the
    // position is held at 1.5.
    while (s.clip == 40 && updates < 20) {
        s = run.update(push);
        ++updates;
    }
    EXPECT_EQ(s.clip, 39);  // stopped at the end while the stick still pushes
    EXPECT_EQ(run.rider.state, 2);
    EXPECT_NEAR(s.position[0], 1.5f, 1e-5);

    // A push within the dead zone (|side| <= 0.3) does nothing.
    ClimbBarInput weak = push;
    // A full turn is 65536 heading units, so 10430.378 converts radians to units. The sideways
    // push is the sine of the heading, here just under 0.29.
    weak.stickHeading = static_cast<short>(std::asin(0.29) * 10430.378);
    const V3 before = run.position;
    s = run.update(weak);
    EXPECT_EQ(s.clip, 39);
    EXPECT_EQ(s.position, before);
    weak.stickHeading = static_cast<short>(-std::asin(0.31) * 10430.378);
    EXPECT_EQ(run.update(weak).clip, 41);  // just past it: toward -X
}

TEST(ClimbBarMove, ShimmyRootMotionWrapsAtTheClipEnd) {
    const vorel::assets::RootMotion motion = ts::writtenRootMotion({{0, 0, 0}, {0.1, 0, 0}, {0.2, 0, 0}, {0.3, 0, 0}}, 1);
    BarRun run{{}, oneBar(), {0, 2 - 1.0606986f, 0.36368772f}};
    run.rider.state = 3;
    // One frame per update takes 2.5 to 3.5, and the four keys span three frames, so the frame
    // wraps to 0.5.
    run.rider.frame = 2.5f;
    ClimbBarInput push = input({});
    push.stickActive = true;
    push.stickHeading = 16384;
    push.shimmyMotionPlus = &motion;
    push.shimmyRate = 30;
    const ClimbBarStep s = run.update(push);
    // The sign is negative although the same push moved toward +X with fixed steps: the clip's own
    // displacement decides the direction here, not the stick.
    EXPECT_NEAR(s.position[0], -0.1f, 1e-5);  // 0.05 to the clip's end plus 0.05 after the wrap
    EXPECT_NEAR(run.rider.frame, 0.5f, 1e-5);
}

TEST(ClimbBarMove, JumpLatchAndDrop) {
    BarRun run{{}, oneBar(), {0, 2 - 1.0606986f, 0.36368772f}};
    run.rider.state = 2;
    // Stands for a button already down on reaching the bar. It must be released for one update
    // before a press counts as a jump.
    run.rider.jumpHeld = true;
    ClimbBarInput jump = input({});
    jump.jumpPressed = true;
    EXPECT_EQ(run.update(jump).leave, 0);  // still held from before
    EXPECT_EQ(run.update(input({})).leave, 0);
    EXPECT_FALSE(run.rider.jumpHeld);
    const ClimbBarStep s = run.update(jump);
    EXPECT_EQ(s.leave, 2);
    // Leaving records the bar, which keeps climbBarGrabTest from taking it again at once.
    EXPECT_EQ(run.rider.lastBar, 0);
    EXPECT_EQ(run.rider.state, 0);

    BarRun drop{{}, oneBar(), {0, 0, 0}};
    // Dropping works even while the player is still moving onto the bar, and reports 1 where a
    // jump reports 2.
    drop.rider.state = 1;
    ClimbBarInput d = input({});
    d.dropPressed = true;
    EXPECT_EQ(drop.update(d).leave, 1);
}

TEST(ClimbBarMove, CornerRailEntryRideAndEndWithoutABar) {
    ClimbBarSet set = oneBar();
    CornerRail rail;
    // The use box reaches from x = 1.1, so the player at 1.4 enters the rail before reaching the
    // bar's end at 1.5.
    rail.position = {1.6f, 0.9f, 0.4f};
    rail.useHalfExtent = {0.5f, 1, 0.5f};
    rail.points = {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0.5f}, {1, 0, 1}};
    set.rails.push_back(rail);
    BarRun run{{}, set, {1.4f, 2 - 1.0606986f, 0.36368772f}, -32768};
    run.rider.state = 3;
    ClimbBarInput push = input({});
    push.stickActive = true;
    push.stickHeading = 16384;
    ClimbBarStep s = run.update(push);
    EXPECT_EQ(run.rider.state, 5);
    EXPECT_EQ(run.rider.rail, 0);
    EXPECT_EQ(s.clip, 40);
    EXPECT_FLOAT_EQ(run.rider.railT, 0.1f);  // the sample nearest the player's local position
    const float t0 = run.rider.railT;
    s = run.update(push);
    EXPECT_FLOAT_EQ(run.rider.railT, t0 + kDt * 6.0f);
    EXPECT_EQ(s.clip, 40);
    int updates = 0;
    // Each update adds 0.2 and four points end at parameter 3, so about 14 more updates are
    // needed; the cap of 30 only stops a failing run.
    while (s.leave == 0 && updates < 30) {
        s = run.update(push);
        ++updates;
    }
    EXPECT_EQ(s.leave, 1);  // the rail's end with no bar in reach
    EXPECT_EQ(run.rider.state, 0);
}

TEST(AcrobatPoleFacing, NearerOfFrontAndBack) {
    ClimbBar pole;
    pole.yaw = 90;
    pole.grabHalfExtent = {1, 0, 0};
    EXPECT_EQ(acrobatPoleFacing(pole, 16384), 16384);
    EXPECT_EQ(acrobatPoleFacing(pole, -16384), -16384);
    // Heading 0 is a quarter turn from both facings, so this pins how the tie is settled.
    EXPECT_EQ(acrobatPoleFacing(pole, 0), -16384);  // perpendicular: the back
    const V3 c = acrobatPoleCentre(pole, -2.0104117f, -0.027031898f);
    EXPECT_NEAR(c[1], -2.0104117f, 1e-6);
    EXPECT_NEAR(c[0], -0.027031898f, 1e-6);  // forward along the pole's Z = +x
    // Converting NaN to an integer is undefined in C++, so a yaw that is not a number must give a
    // fixed heading.
    EXPECT_EQ(barFacingHeading(std::nanf("")), 0);
}

}  // namespace
