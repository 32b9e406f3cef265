// Climb bars: loading with the flip rule, links and corner rails, the hang geometry, the
// spline, and the grab test with its facing rule and the bar just left.
#include "runtime/traversal/climb_bars.hpp"

#include "tests/runtime/traversal/traversal_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using V3 = std::array<float, 3>;

Level barClass(bool acrobat = false) {
    Level c;
    c.extraParams = {ts::levelIntParam("ObjectType", 7), ts::levelIntParam("ObjectType", 29)};
    c.params = {ts::levelIntParam("AcrobatPole", acrobat ? 1 : 0), ts::levelIntParam("ATTR_SFX_GRAB", 0),
                ts::levelIntParam("PrimaryNextBar", 0), ts::levelIntParam("PrimaryPrevBar", 0)};
    c.bounds = {ts::levelBound("GrabBound", {0, 2, 0}, {1.5f, 0.1f, 0.1f})};
    return c;
}

vorel::assets::LevelObject turned(const std::string& name, const std::string& cls, V3 at, V3 rotation,
                                  std::vector<vorel::assets::LevelParam> extra = {}) {
    vorel::assets::LevelObject o = ts::placedObject(name, cls, at, 0, std::move(extra));
    o.params[1] = ts::levelVec3Param("initialorientation", rotation);
    return o;
}

struct Scene {
    ts::ClassSet classes;
    Level level;
    ClimbBarSet load() { return loadClimbBars(level, classes.lookup()); }
};

Scene scene() {
    Scene s;
    s.classes.classes["bar"] = barClass();
    s.classes.classes["acrobat"] = barClass(true);
    Level rail;
    rail.extraParams = {ts::levelIntParam("ObjectType", 218)};
    rail.bounds = {ts::levelBound("UseBound", {0, 0, 0}, {1, 1, 1})};
    rail.paths = {ts::levelPath("corner", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}})};
    s.classes.classes["rail"] = rail;
    Level shortRail = rail;
    shortRail.paths = {ts::levelPath("corner", {{0, 0, 0}})};
    s.classes.classes["shortrail"] = shortRail;
    Level noGrab = barClass();
    noGrab.bounds.clear();
    s.classes.classes["nograb"] = noGrab;
    Level crate;
    crate.params = {ts::levelIntParam("ObjectType", 44)};
    s.classes.classes["crate"] = crate;
    return s;
}

TEST(LoadClimbBars, FlipRuleLinksAndRails) {
    Scene s = scene();
    s.level.objects = {
        turned("Bar0", "bar", {0, 0, 0}, {180, 30, -179.995f},
               {ts::levelReferenceParam("PrimaryNextBar", "Bar1"), ts::levelReferenceParam("PrimaryPrevBar", "Crate")}),
        turned("Bar1", "bar", {5, 0, 0}, {180, 30, 0}),
        turned("Bar2", "bar", {9, 0, 0}, {-180.009f, 30, 180}),
        turned("Bar3", "bar", {9, 0, 0}, {180.02f, 30, 180}),
        ts::placedObject("Crate", "crate", {1, 2, 3}, 0),
        ts::placedObject("NoGrab", "nograb", {0, 0, 0}, 0),
        ts::placedObject("Rail", "rail", {0, 0, 0}, 45),
        ts::placedObject("Short", "shortrail", {0, 0, 0}, 45),
    };
    const ClimbBarSet set = s.load();
    ASSERT_EQ(set.bars.size(), 4u);
    EXPECT_FLOAT_EQ(set.bars[0].yaw, 210);  // x and z both a half turn: faces the other way
    EXPECT_FLOAT_EQ(set.bars[1].yaw, 30);
    EXPECT_FLOAT_EQ(set.bars[2].yaw, 210);
    EXPECT_FLOAT_EQ(set.bars[3].yaw, 30);   // 0.02 off a half turn
    EXPECT_EQ(set.bars[0].objectIndex, 0);
    const ClimbBarLink& next = set.bars[0].links[0];
    EXPECT_TRUE(next.valid);
    EXPECT_EQ(next.barIndex, 1);
    EXPECT_EQ(next.objectType, 7);  // a link reads the class's first entry; loading reads the last
    const ClimbBarLink& crate = set.bars[0].links[1];
    EXPECT_TRUE(crate.valid);
    EXPECT_EQ(crate.barIndex, -1);
    EXPECT_EQ(crate.objectType, 44);
    EXPECT_EQ(crate.position, (V3{1, 2, 3}));
    EXPECT_FALSE(set.bars[0].links[2].valid);
    ASSERT_EQ(set.rails.size(), 1u);
    EXPECT_EQ(set.rails[0].name, "rail");
    EXPECT_EQ(set.rails[0].points.size(), 3u);
    EXPECT_THROW(loadClimbBars(s.level, {}), std::bad_function_call);
}

TEST(ClimbBarGeometry, HangLineSplineAndHangPoint) {
    ClimbBar bar;
    bar.position = {1, 0, 0};
    bar.grabCentre = {0, 2, 0};
    bar.grabHalfExtent = {1.5f, 0.1f, 0.1f};
    const auto line = hangLine(bar, kBarHangUp, kBarHangForward);
    EXPECT_NEAR(line[0][0], 2.5f, 1e-6);
    EXPECT_NEAR(line[1][0], -0.5f, 1e-6);
    EXPECT_NEAR(line[0][1], 2 - 1.0606986f, 1e-6);
    EXPECT_NEAR(line[0][2], 0.36368772f, 1e-6);
    // Projection, shift along the bar, and clamping to the ends.
    EXPECT_NEAR(hangPoint(bar, {1.2f, 0, 5}, 0)[0], 1.2f, 1e-6);
    EXPECT_NEAR(hangPoint(bar, {1.2f, 0, 5}, 0.5f)[0], 1.7f, 1e-6);
    EXPECT_EQ(hangPoint(bar, {9, 0, 0}, 0), line[0]);
    EXPECT_EQ(hangPoint(bar, {-9, 0, 0}, 0), line[1]);
    bar.acrobatPole = true;
    EXPECT_NEAR(hangPoint(bar, {1, 0, 0}, 0)[1], 2 - 2.0104117f, 1e-6);
    EXPECT_NEAR(hangPoint(bar, {1, 0, 0}, 0)[2], -0.027031898f, 1e-6);

    // Evenly spaced points on a line: the spline is the line itself (an independent check of
    // the Hermite weights), and it passes through every point.
    const std::vector<V3> straight{{0, 0, 0}, {1, 2, 0}, {2, 4, 0}, {3, 6, 0}};
    for (float t : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f}) {  // the inner segment: no end tangents
        EXPECT_NEAR(splinePoint(straight, t)[1], 2 * t, 1e-5) << t;
    }
    EXPECT_EQ(splinePoint(straight, 0), straight[0]);
    EXPECT_EQ(splinePoint(straight, 9), straight[3]);
    EXPECT_EQ(splinePoint(straight, -1), straight[0]);
    const std::vector<V3> bent{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
    EXPECT_NEAR(splinePoint(bent, 1)[0], 1, 1e-6);
    EXPECT_EQ(splinePoint({{4, 5, 6}}, 0.5f), (V3{4, 5, 6}));
}

TEST(ClimbBarGrabTest, FacingTouchingAndTheBarJustLeft) {
    Scene s = scene();
    s.level.objects = {ts::placedObject("Bar", "bar", {0, 0, 0}, 0), ts::placedObject("Pole", "acrobat", {20, 0, 0}, 0)};
    const ClimbBarSet set = s.load();
    ClimbBarRider rider;
    // The grab box spans y 1.9..2.1; the player's box reaches 1.15 + 0.425 above the feet.
    const V3 under{0, 0.4f, 0.3f};
    EXPECT_EQ(climbBarGrabTest(set, rider, under.data(), -32768, {}), 0);
    const V3 low{0, 0.3f, 0.3f};
    EXPECT_EQ(climbBarGrabTest(set, rider, low.data(), -32768, {}), -1);
    EXPECT_EQ(climbBarGrabTest(set, rider, under.data(), 0, {}), -1);  // facing along the bar's Z
    const V3 pole{20, 0.4f, 0.3f};
    EXPECT_EQ(climbBarGrabTest(set, rider, pole.data(), 0, {}), 1);  // acrobat poles skip the facing rule

    rider.bar = 0;
    climbBarLeave(rider);
    EXPECT_EQ(rider.lastBar, 0);
    EXPECT_EQ(climbBarGrabTest(set, rider, under.data(), -32768, {}), -1);
    // Skipped by the facing rule or the filter: the bar stays remembered.
    EXPECT_EQ(climbBarGrabTest(set, rider, low.data(), 0, {}), -1);
    EXPECT_EQ(climbBarGrabTest(set, rider, low.data(), -32768, [](const ClimbBar&) { return false; }), -1);
    EXPECT_EQ(rider.lastBar, 0);
    // A box test that misses clears it; the next overlap grabs.
    EXPECT_EQ(climbBarGrabTest(set, rider, low.data(), -32768, {}), -1);
    EXPECT_EQ(rider.lastBar, -1);
    EXPECT_EQ(climbBarGrabTest(set, rider, under.data(), -32768, {}), 0);
}

TEST(ClimbBarGrab, StartsMovingOntoTheBarWithItsSound) {
    Scene s = scene();
    s.level.objects = {ts::placedObject("Bar", "bar", {0, 0, 0}, 0, {ts::levelIntParam("ATTR_SFX_GRAB", 77)})};
    const ClimbBarSet set = s.load();
    ClimbBarRider rider;
    rider.rail = 3;
    ClimbBarInput in;
    in.position = {1, 2, 3};
    in.heading = 123;
    const ClimbBarStep step = climbBarGrab(rider, set, 0, in);
    EXPECT_EQ(rider.state, 1);
    EXPECT_EQ(rider.rail, -1);
    EXPECT_EQ(step.clip, 39);
    ASSERT_EQ(step.sounds.size(), 1u);
    EXPECT_EQ(step.sounds[0].sound, 77);
    // The jump tick allows a grab from the sixth airborne update.
    EXPECT_FALSE(climbBarJumpTick(rider, true, false));
    for (int u = 1; u <= 5; ++u) EXPECT_FALSE(climbBarJumpTick(rider, false, true));
    EXPECT_TRUE(climbBarJumpTick(rider, false, true));
}

}  // namespace
