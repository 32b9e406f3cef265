// Poles: loading, the player-body touch test against an independent rectangle-overlap oracle,
// the use and walk-in tests and the climbing machine over whole timelines.
#include "runtime/traversal/poles.hpp"

#include "runtime/player/angles.hpp"
#include "tests/runtime/traversal/traversal_fixture.hpp"
#include "tests/support/anim_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelParam;
using V3 = std::array<float, 3>;

constexpr float kDt = 1.0f / 30;

// ---- an independent oracle: do two convex quads in the plane overlap (closed sets)? ----
using P2 = std::array<double, 2>;
using Quad = std::array<P2, 4>;

double cross(P2 o, P2 a, P2 b) { return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]); }
bool inside(const Quad& q, P2 p) {
    bool pos = false, neg = false;
    for (int i = 0; i < 4; ++i) {
        const double c = cross(q[i], q[(i + 1) % 4], p);
        pos |= c > 0;
        neg |= c < 0;
    }
    return !(pos && neg);
}
bool segmentsMeet(P2 a, P2 b, P2 c, P2 d) {
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}
bool quadsOverlap(const Quad& a, const Quad& b) {
    for (const P2& p : a) if (inside(b, p)) return true;
    for (const P2& p : b) if (inside(a, p)) return true;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (segmentsMeet(a[i], a[(i + 1) % 4], b[j], b[(j + 1) % 4])) return true;
    return false;
}
Quad rect(P2 centre, P2 u, P2 v, double hu, double hv) {
    Quad q;
    const int su[4] = {1, -1, -1, 1}, sv[4] = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i)
        q[i] = {centre[0] + su[i] * hu * u[0] + sv[i] * hv * v[0], centre[1] + su[i] * hu * u[1] + sv[i] * hv * v[1]};
    return q;
}
// The player's footprint and the object's footprint, with the reaches grown by `grow`.
struct Footprints {
    Quad player, object;
};
Footprints footprints(const V3& origin, double angle, const V3& centre, const V3& half, const V3& pos, short heading,
                      double grow) {
    const double h = static_cast<double>(heading) * 2 * M_PI / 65536;
    const P2 side{std::cos(h), -std::sin(h)}, front{std::sin(h), std::cos(h)};
    const P2 pc{pos[0] + 0.08 * front[0], pos[2] + 0.08 * front[1]};
    const P2 ax{std::cos(angle), -std::sin(angle)}, az{std::sin(angle), std::cos(angle)};
    const P2 oc{origin[0] + ax[0] * centre[0] + az[0] * centre[2], origin[2] + ax[1] * centre[0] + az[1] * centre[2]};
    return {rect(pc, side, front, 0.6 + grow, 0.52 + grow), rect(oc, ax, az, half[0] + grow, half[2] + grow)};
}

bool touches(const V3& origin, double angle, const V3& centre, const V3& half, const V3& pos, short heading) {
    const V3 ax{static_cast<float>(std::cos(angle)), 0, static_cast<float>(-std::sin(angle))};
    const V3 ay{0, 1, 0};
    const V3 az{static_cast<float>(std::sin(angle)), 0, static_cast<float>(std::cos(angle))};
    return playerBoxTouches(origin.data(), ax.data(), ay.data(), az.data(), centre.data(), half.data(), pos.data(),
                            heading);
}

TEST(PlayerBoxTouches, AgreesWithAQuadOverlapOracleOnRandomBoxes) {
    std::mt19937 random(37);
    std::uniform_real_distribution<double> coord(-3, 3), size(0.05, 2), turn(0, 2 * M_PI);
    int checked = 0, overlapping = 0;
    for (int i = 0; i < 4000; ++i) {
        const V3 origin{static_cast<float>(coord(random)), 0, static_cast<float>(coord(random))};
        const double angle = turn(random);
        const V3 centre{static_cast<float>(coord(random) / 3), 1.15f, static_cast<float>(coord(random) / 3)};
        const V3 half{static_cast<float>(size(random)), 1, static_cast<float>(size(random))};
        const V3 pos{static_cast<float>(coord(random)), 0, static_cast<float>(coord(random))};
        const short heading = static_cast<short>(random() & 0xFFFF);
        const Footprints shrunk = footprints(origin, angle, centre, half, pos, heading, -1e-3);
        const Footprints grown = footprints(origin, angle, centre, half, pos, heading, 1e-3);
        const bool inner = quadsOverlap(shrunk.player, shrunk.object);
        if (inner != quadsOverlap(grown.player, grown.object)) continue;  // too near touching to judge
        ++checked;
        overlapping += inner;
        EXPECT_EQ(touches(origin, angle, centre, half, pos, heading), inner) << "case " << i;
    }
    EXPECT_GT(checked, 3800);
    EXPECT_GT(overlapping, 200);
}

TEST(PlayerBoxTouches, VerticalGapAndEachHorizontalSeparatingAxis) {
    const V3 origin{0, 0, 0}, centre{0, 1.15f, 0}, half{0.5f, 1.0f, 0.3f};
    const V3 at{0.2f, 0, 0.1f};
    EXPECT_TRUE(touches(origin, 0.4, centre, half, at, 3000));
    // The vertical reach is halfExtent.y + 0.85 between the two centres.
    EXPECT_TRUE(touches(origin, 0.4, centre, half, {0.2f, 1.84f, 0.1f}, 3000));
    EXPECT_FALSE(touches(origin, 0.4, centre, half, {0.2f, 1.86f, 0.1f}, 3000));
    EXPECT_FALSE(touches(origin, 0.4, centre, half, {0.2f, -1.86f, 0.1f}, 3000));

    // Each case moves the object away from the player just past the sum of the two reaches
    // along one axis; the oracle confirms the footprints are apart, and that each of the
    // four axes is the one that separates (the other three would still overlap).
    struct Case {
        const char* axis;
        double angle;
        short heading;
        double dirX, dirZ;  // a unit direction in (x, z)
    };
    const double a = 0.5;  // object angle in radians
    const short h = 8192;  // player faces 45 degrees
    const double ph = h * 2 * M_PI / 65536;
    const Case cases[] = {
        {"player side", a, h, std::cos(ph), -std::sin(ph)},
        {"player front", a, h, std::sin(ph), std::cos(ph)},
        {"object x", a, h, std::cos(a), -std::sin(a)},
        {"object z", a, h, std::sin(a), std::cos(a)},
    };
    for (const Case& c : cases) {
        const Footprints f = footprints(origin, c.angle, {0, 1.15f, 0}, half, {0, 0, 0}, c.heading, 0);
        // Reach of each footprint along the direction, from its corners.
        auto reach = [&](const Quad& q, P2 centreOf) {
            double r = 0;
            for (const P2& p : q) r = std::max(r, std::fabs((p[0] - centreOf[0]) * c.dirX + (p[1] - centreOf[1]) * c.dirZ));
            return r;
        };
        const P2 pc{0.08 * std::sin(ph), 0.08 * std::cos(ph)};
        const double distance = reach(f.player, pc) + reach(f.object, {0, 0}) + 0.01;
        const V3 o{static_cast<float>(pc[0] + c.dirX * distance), 0, static_cast<float>(pc[1] + c.dirZ * distance)};
        const Footprints moved = footprints(o, c.angle, {0, 1.15f, 0}, half, {0, 0, 0}, c.heading, 0);
        ASSERT_FALSE(quadsOverlap(moved.player, moved.object)) << c.axis;
        EXPECT_FALSE(touches(o, c.angle, {0, 1.15f, 0}, half, {0, 0, 0}, c.heading)) << c.axis;
    }
}

TEST(PlayerBoxTouches, UsesTheAxesUnnormalised) {
    // Axes of length 2 double the object's reach and its centre offset.
    const V3 origin{0, 0, 0}, ax{2, 0, 0}, ay{0, 1, 0}, az{0, 0, 2}, centre{1.0f, 1.15f, 0}, half{0.5f, 1, 0.5f};
    // Object spans x 1..3 (world) when the axes are used as given; 0.25..0.75 if normalised.
    const V3 player{3.5f, 0, 0};  // player box reaches 0.6 sideways: x 2.9..4.1
    EXPECT_TRUE(playerBoxTouches(origin.data(), ax.data(), ay.data(), az.data(), centre.data(), half.data(),
                                 player.data(), 0));
}

// ---- loading ----

Level poleClass(std::int32_t type, bool useBound = true, bool collisionBound = true) {
    Level c;
    c.extraParams = {ts::levelIntParam("ObjectType", 5), ts::levelIntParam("ObjectType", type)};
    c.params = {ts::levelFloatParam("ATTR_CharacterSnapToOffset", 0.7f), ts::levelIntParam("CanDismount", 0)};
    if (collisionBound) c.bounds.push_back(ts::levelBound("CollisionBound", {0, 5, 0}, {0.1f, 5, 0.1f}));
    if (useBound) c.bounds.push_back(ts::levelBound("UseBound", {0, 1, 1}, {0.5f, 1.5f, 0.6f}));
    return c;
}

TEST(LoadPoles, ReadsTheLastObjectTypeOfTheSecondListAndTheBounds) {
    ts::ClassSet classes;
    classes.classes["pole"] = poleClass(187);
    classes.classes["notpole"] = poleClass(56);
    Level firstListOnly;
    firstListOnly.params = {ts::levelIntParam("ObjectType", 187)};
    classes.classes["firstlist"] = firstListOnly;
    classes.classes["pole"].bounds.push_back(ts::levelBound("usebound", {0, 2, 2}, {1, 1, 1}));  // later wins

    Level level;
    level.objects = {ts::placedObject("A", "notpole", {0, 0, 0}, 0), ts::placedObject("Pole_B", "pole", {1, 2, 3}, 90,
                         {ts::levelIntParam("CanDismount", 3), ts::levelIntParam("ATTR_CharacterSnapToOffset", 2)}),
                     ts::placedObject("C", "firstlist", {0, 0, 0}, 0), ts::placedObject("D", "nosuchclass", {0, 0, 0}, 0),
                     ts::placedObject("E", "pole", {0, 0, 0}, 0, {ts::levelFloatParam("CanDismount", 0.5f)})};
    const std::vector<PoleObject> poles = loadPoles(level, classes.lookup());
    ASSERT_EQ(poles.size(), 2u);
    const PoleObject& p = poles[0];
    EXPECT_EQ(p.name, "pole_b");
    EXPECT_EQ(p.position, (V3{1, 2, 3}));
    EXPECT_NEAR(p.axisZ[0], 1, 1e-6);
    EXPECT_NEAR(p.axisX[2], -1, 1e-6);
    EXPECT_EQ(p.heading, 16384);
    EXPECT_TRUE(p.canDismount);     // integer 3: bit 0
    EXPECT_EQ(p.snapOffset, 2.0f);  // integer converted
    EXPECT_EQ(p.collisionHalfExtent, (V3{0.1f, 5, 0.1f}));
    EXPECT_EQ(p.useCentre, (V3{0, 2, 2}));
    EXPECT_FALSE(poles[1].canDismount);  // float 0.5 truncates to 0
    EXPECT_EQ(poles[1].snapOffset, 0.7f);

    EXPECT_THROW(loadPoles(level, {}), std::bad_function_call);
}

// ---- tests of use and walk-in ----

std::vector<PoleObject> twoPoles(bool secondUse = true) {
    ts::ClassSet classes;
    classes.classes["pole"] = poleClass(187);
    classes.classes["nouse"] = poleClass(187, false);
    Level level;
    level.objects = {ts::placedObject("p0", "pole", {0, 0, 0}, 0), ts::placedObject("p1", secondUse ? "pole" : "nouse", {0.3f, 0, 0}, 0)};
    return loadPoles(level, classes.lookup());
}

TEST(PoleTests, UseAndWalkInPickTheirPoles) {
    const V3 front{0, 0, 0.6f};
    EXPECT_EQ(poleUseTest({}, front.data(), -32768, {}), -1);
    EXPECT_EQ(poleWalkInTest({}, front.data(), -32768, false, 0, {}), -1);

    const std::vector<PoleObject> poles = twoPoles();
    EXPECT_EQ(poleUseTest(poles, front.data(), -32768, {}), 0);
    EXPECT_EQ(poleUseTest(poles, front.data(), -32768, [](const PoleObject& p) { return p.name == "p0"; }), 1);
    EXPECT_EQ(poleUseTest(poles, front.data(), 0, {}), -1);  // facing away
    // The walk-in test keeps the highest touched pole only.
    EXPECT_EQ(poleWalkInTest(poles, front.data(), -32768, false, 0, {}), 1);
    EXPECT_EQ(poleWalkInTest(poles, front.data(), -32768, false, 0, [](const PoleObject& p) { return p.name == "p1"; }), -1);
    EXPECT_EQ(poleWalkInTest(poles, front.data(), -32768, true, -32768, {}), 1);
    EXPECT_EQ(poleWalkInTest(poles, front.data(), -32768, true, 0, {}), -1);  // walking away

    // The highest touched pole has no use box: nothing is mounted, the other pole is not tried.
    const std::vector<PoleObject> noUse = twoPoles(false);
    EXPECT_EQ(poleWalkInTest(noUse, front.data(), -32768, false, 0, {}), -1);
    EXPECT_EQ(poleUseTest(noUse, front.data(), -32768, {}), 0);

    // Standing on the pole's own position skips the facing test.
    const V3 on{0, 0, 0};
    std::vector<PoleObject> low = poles;
    low[0].useCentre = {0, 1, 0};
    EXPECT_TRUE(poleZoneHolds(low[0], on.data(), 0));
}

// ---- climbing ----

PoleInput idleInput(V3 position, short heading) {
    PoleInput in;
    in.dt = kDt;
    in.position = position;
    in.heading = heading;
    return in;
}

struct PoleRun {
    PoleClimber climber;
    std::vector<PoleObject> poles;
    V3 position;
    short heading;
    PoleStep update(PoleInput in) {
        in.position = position;
        in.heading = heading;
        const PoleStep step = poleUpdate(climber, poles, in);
        position = step.position;
        heading = step.heading;
        return step;
    }
};

TEST(PoleClimb, MountTakesFiveUpdatesAndFacesAwayFromThePoleHeading) {
    PoleRun run{{}, twoPoles(), {0, 0, 1.0f}, 20000};
    run.poles.resize(1);
    const PoleStep first = poleMount(run.climber, run.poles, 0, idleInput(run.position, run.heading), true);
    EXPECT_EQ(first.heading, 20000);
    EXPECT_EQ(first.clip, 219);
    for (int u = 1; u <= 5; ++u) {
        const PoleStep s = run.update(idleInput({}, 0));
        EXPECT_EQ(s.clip, 219);
        EXPECT_EQ(run.climber.state, u < 5 ? 1 : 2) << u;
        if (u == 1) {
            EXPECT_EQ(s.heading, 20000 + 6400);  // turned toward the pole by at most 6400
        }
    }
    EXPECT_EQ(run.heading, static_cast<short>(0 - 32768));
    EXPECT_EQ(run.position, (V3{0, 0, 0.7f}));
    // Walking in turns at once.
    PoleClimber other;
    EXPECT_EQ(poleMount(other, run.poles, 0, idleInput({0, 0, 1}, 123), false).heading, -32768);
}

TEST(PoleClimb, FixedStepsBottomTopAndLettingGo) {
    std::vector<PoleObject> poles = twoPoles();
    poles.resize(1);  // top 10, bottom 0
    PoleInput up = idleInput({}, 0);
    up.stickActive = true;
    up.stickHeading = 0;  // away from the camera
    PoleInput down = up;
    down.stickHeading = -32768;

    PoleRun run{{2, 0, 1.0f, {}, {}, 0}, poles, {0, 1.0f, 0.7f}, -32768};
    EXPECT_EQ(run.update(up).clip, 220);
    EXPECT_EQ(run.climber.state, 3);
    float y = run.position[1];
    for (int i = 0; i < 3; ++i) {
        const PoleStep s = run.update(up);
        EXPECT_EQ(s.clip, 220);
        EXPECT_FLOAT_EQ(s.position[1], y + 0.05f);
        y = s.position[1];
    }
    EXPECT_EQ(run.update(down).clip, 220);  // this update still climbs, then switches
    EXPECT_EQ(run.climber.state, 4);
    y = run.position[1];
    EXPECT_FLOAT_EQ(run.update(down).position[1], y - 0.05f);
    // Stick released: back to holding, no movement.
    y = run.position[1];
    const PoleStep hold = run.update(idleInput({}, 0));
    EXPECT_EQ(hold.clip, 219);
    EXPECT_EQ(hold.position[1], y);
    EXPECT_EQ(run.climber.state, 2);

    // Sliding below the collision bottom lets go.
    PoleRun low{{4, 0, 0.02f, {}, {}, 0}, poles, {0, 0.02f, 0.7f}, -32768};
    const PoleStep fall = low.update(down);
    EXPECT_EQ(fall.leave, 1);
    EXPECT_FALSE(fall.active);
    EXPECT_EQ(low.climber.pole, -1);
    EXPECT_NEAR(fall.position[2], 0.1f + 0.62038f, 1e-6);

    // Use lets go while holding at any height, while climbing only above 5.0.
    PoleInput use = up;
    use.usePressed = true;
    PoleRun holding{{2, 0, 1.0f, {}, {}, 0}, poles, {0, 1, 0.7f}, -32768};
    EXPECT_EQ(holding.update(use).leave, 1);
    PoleRun climbing{{3, 0, 4.9f, {}, {}, 0}, poles, {0, 4.9f, 0.7f}, -32768};
    EXPECT_EQ(climbing.update(use).leave, 0);
    EXPECT_EQ(climbing.update(use).leave, 1);  // 5.0 is not above 5.0, 5.05 is

    // Without CanDismount the climb stops at the top: progress + 1.8325 reaches 10.
    PoleRun top{{3, 0, 8.2f, {}, {}, 0}, poles, {0, 8.2f, 0.7f}, -32768};
    const PoleStep stop = top.update(up);
    EXPECT_EQ(stop.clip, 219);
    EXPECT_EQ(top.climber.state, 2);
    EXPECT_EQ(top.climber.progress, 8.2f);
    EXPECT_EQ(stop.position[1], 8.2f);

    // Jumping off.
    PoleInput jump = up;
    jump.jumpPressed = true;
    PoleRun j{{3, 0, 2, {}, {}, 0}, poles, {0, 2, 0.7f}, -32768};
    const PoleStep off = j.update(jump);
    EXPECT_EQ(off.leave, 2);
    EXPECT_EQ(off.clip, 0);
}

TEST(PoleClimb, GroundUnderTheFeetEndsADownwardClimb) {
    std::vector<PoleObject> poles = twoPoles();
    PoleInput down = idleInput({}, 0);
    down.stickActive = true;
    down.stickHeading = -32768;
    float reach = -1;
    down.groundContact = [&](const float*, float r) { reach = r; return true; };
    PoleRun run{{4, 0, 1.0f, {}, {}, 0}, poles, {0, 1, 0.7f}, 100};
    const PoleStep s = run.update(down);
    EXPECT_EQ(s.leave, 1);
    EXPECT_EQ(s.heading, 100 - 12288);
    EXPECT_FLOAT_EQ(reach, 0.05f);
}

TEST(PoleClimb, ClamberingOffEndsAfterTheClipFramesAndAZeroRateCountsAsFifteen) {
    std::vector<PoleObject> poles = twoPoles();
    poles[0].canDismount = true;
    PoleInput up = idleInput({}, 0);
    up.stickActive = true;
    for (const float rate : {30.0f, 0.0f}) {
        PoleRun run{{3, 0, 8.2f, {}, {}, 0}, poles, {0, 8.2f, 0.7f}, -32768};
        EXPECT_EQ(run.update(up).clip, 222);
        EXPECT_EQ(run.climber.state, 5);
        PoleInput off = idleInput({}, 0);
        off.dismountFrames = 10;
        off.dismountRate = rate;
        const int expected = rate == 0 ? 20 : 10;  // frames at 15 fps for a 0-fps clip
        int updates = 0;
        PoleStep s;
        do {
            s = run.update(off);
            ++updates;
            EXPECT_EQ(s.clip, 222);
        } while (s.leave == 0 && updates < 100);
        EXPECT_EQ(s.leave, 3);
        EXPECT_EQ(updates, expected) << rate;
        EXPECT_EQ(run.climber.pole, -1);
    }
}

TEST(PoleClimb, RootMotionDrivesTheClimbAndTheDismount) {
    // A ramp of 0.1 per frame: each update at 30 fps moves exactly one frame's worth, across
    // loop ends too (the loop length 4 is below the sample count 6).
    const vorel::assets::RootMotion ramp =
        ts::writtenRootMotion({{0, 0, 0}, {0, 0.1, 0}, {0, 0.2, 0}, {0, 0.3, 0}, {0, 0.4, 0}, {0, 0.5, 0}}, 1);
    ASSERT_EQ(ramp.offsets.size(), 6u);
    for (unsigned counter = 0; counter < 12; ++counter) {
        EXPECT_NEAR(poleClimbStep(ramp, 4, counter, 30, kDt), 0.1f, 1e-5) << counter;
        EXPECT_NEAR(poleClimbStep(ramp, 4, counter, 15, kDt), 0.05f, 1e-5) << counter;
    }
    // A loop length equal to the sample count reads the last sample as the loop's end.
    const vorel::assets::RootMotion three = ts::writtenRootMotion({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, 1);
    EXPECT_NEAR(poleClimbStep(three, 3, 6, 15, kDt), 0.5f, 1e-5);   // frames 3.0 -> 3.5: 2.0 -> 2.5
    EXPECT_NEAR(poleClimbStep(three, 50, 0, 90, kDt), 2.0f, 1e-5);  // frames 0 -> 3 clamp to the last sample
    EXPECT_EQ(poleClimbStep(vorel::assets::RootMotion{}, 3, 0, 30, kDt), 0.0f);

    // A step across the loop end adds the loop's rise once, read from the last sample when
    // the loop runs past the samples. The table's storage past its end holds a far value, so
    // a sample read beyond the last one would show in the step.
    vorel::assets::RootMotion fenced = three;
    fenced.offsets.reserve(8);
    while (fenced.offsets.size() < 8) fenced.offsets.push_back({0, 1000, 0});
    fenced.offsets.resize(3);
    const struct {
        unsigned loopFrames, counter;
        float rate, expected;
    } across[] = {
        {3, 1, 45, 0.5f},  // frames 1.5 -> 3.0: 1.5 -> 0 + 2
        {4, 3, 30, 0.0f},  // frames 3 -> 4: the last sample 2 -> 0 + 2
        {5, 2, 60, 1.0f},  // frames 4 -> 6, a loop of 5: 2 (held at the last sample) -> 1 + 2
    };
    for (const auto& c : across) {
        EXPECT_NEAR(poleClimbStep(fenced, c.loopFrames, c.counter, c.rate, kDt), c.expected, 1e-5)
            << "loop " << c.loopFrames << " counter " << c.counter;
    }

    std::vector<PoleObject> poles = twoPoles();
    PoleInput up = idleInput({}, 0);
    up.stickActive = true;
    up.climbUpMotion = &ramp;
    up.climbUpRate = 0;  // counts as 15 fps: half a frame per update
    up.climbUpFrames = 4;
    PoleRun run{{3, 0, 1.0f, {}, {}, 0}, poles, {0, 1.0f, 0.7f}, -32768};
    EXPECT_NEAR(run.update(up).position[1], 1.05f, 1e-5);

    // The dismount moves along the player's facing: the clip's +z turned by the heading.
    const vorel::assets::RootMotion forward = ts::writtenRootMotion({{0, 0, 0}, {0, 0.3, 0.2}, {0, 0.6, 0.4}}, 1);
    PoleInput off = idleInput({}, 0);
    off.dismountMotion = &forward;
    off.dismountRate = 30;
    off.dismountFrames = 2;
    PoleRun d{{5, 0, 8.0f, {}, {}, 0}, poles, {0, 8.0f, 0.7f}, 16384};  // facing +x
    const PoleStep s = d.update(off);
    EXPECT_NEAR(s.position[0], 0.2f, 1e-5);
    EXPECT_NEAR(s.position[1], 8.3f, 1e-5);
    EXPECT_NEAR(s.position[2], 0.7f, 1e-5);
    // Ground above the new feet lifts them onto it.
    off.groundHeight = [](const float*, float) { return std::optional<float>(9.0f); };
    EXPECT_NEAR(d.update(off).position[1], 9.0f, 1e-6);
}

}  // namespace
