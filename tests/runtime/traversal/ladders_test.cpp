// Ladders: loading with its defaults, the zone's facing rules, the use and walk-in choices and
// the climbing machine over whole timelines.
#include "runtime/traversal/ladders.hpp"

#include "tests/runtime/traversal/traversal_fixture.hpp"
#include "tests/support/anim_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using V3 = std::array<float, 3>;

// Covers ladders from loading to letting go. ladderUseTest and ladderWalkInTest pick a ladder by
// index or give -1, ladderMount puts the climber on it, and ladderUpdate advances the climb by
// 1/30 second. The states are 1 mounting, 2 holding, 3 holding at the top, 4 climbing up, 5
// climbing down and 6 clambering off; leave is 1 for a drop, 2 for a jump and 3 for a finished
// clamber. The caller must feed the position and heading of one step into the next, as LadderRun
// does.
constexpr float kDt = 1.0f / 30;

// Collision box from y 0 to 6, use box in front of the ladder (+z).
// `declared`: the class declares every parameter an object may set (with its default value).
Level ladderClass(std::int32_t kind = 56, bool declared = true) {
    Level c;
    c.params = {ts::levelIntParam("ObjectType", kind)};
    // Leaving the declarations out shows the loader's own defaults, which agree with the values
    // declared here: not furled, active and able to dismount.
    if (declared) {
        for (const char* name : {"StartFurled", "FaceTowards"}) c.params.push_back(ts::levelIntParam(name, 0));
        for (const char* name : {"UseStartActive", "CanDismount"}) c.params.push_back(ts::levelIntParam(name, 1));
    }
    // Centre and half extents: the use box spans y -0.5 to 2.5 and z 0 to 1.6.
    c.bounds = {ts::levelBound("CollisionBound", {0, 3, 0}, {0.5f, 3, 0.1f}),
                ts::levelBound("UseBound", {0, 1, 0.8f}, {0.6f, 1.5f, 0.8f})};
    return c;
}

// Builds one ladder per entry of extras, named L0, L1 and so on. They stand 0.2 apart on x, so
// neighbours overlap and the choice between them can be tested. useBound may be shorter than
// extras; entries past its end count as true.
std::vector<LadderObject> ladders(std::vector<std::vector<vorel::assets::LevelParam>> extras,
                                  std::vector<bool> useBound = {}) {
    ts::ClassSet classes;
    classes.classes["ladder"] = ladderClass();
    Level noUse = ladderClass();
    noUse.bounds.pop_back();
    classes.classes["nouse"] = noUse;
    Level level;
    for (std::size_t i = 0; i < extras.size(); ++i) {
        const bool use = i >= useBound.size() || useBound[i];
        level.objects.push_back(ts::placedObject("L" + std::to_string(i), use ? "ladder" : "nouse",
                                                 {static_cast<float>(i) * 0.2f, 0, 0}, 0, extras[i]));
    }
    return loadLadders(level, classes.lookup());
}

TEST(LoadLadders, ReadsKindByItsLowByteAndTheDefaults) {
    ts::ClassSet classes;
    // 56 + 256 has the low byte 56 and passes, while the fence vaults compare the whole kind and
    // would refuse such a sum. The 57 of the next class is dropped.
    classes.classes["a"] = ladderClass(56 + 256);
    classes.classes["b"] = ladderClass(57);
    classes.classes["bare"] = ladderClass(56, false);
    Level level;
    level.objects = {ts::placedObject("Ladder", "a", {1, 2, 3}, 180,
                                      {ts::levelFloatParam("FaceTowards", 6.9f), ts::levelFloatParam("UseStartActive", 2.0f)}),
                     ts::placedObject("Other", "b", {0, 0, 0}, 0), ts::placedObject("Default", "bare", {0, 0, 0}, 0)};
    const std::vector<LadderObject> l = loadLadders(level, classes.lookup());
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].name, "ladder");
    EXPECT_EQ(l[0].faceTowards, 6);
    EXPECT_FALSE(l[0].useActive);  // 2.0 truncates to 2: bit 0 clear
    // A yaw of 180 turns the ladder's front from +z to -z.
    EXPECT_NEAR(l[0].axisZ[2], -1, 1e-6);
    // This ladder's class declares none of the optional parameters, so the values come from the
    // loader. The offset 0.3 is the distance from the ladder at which a mounted climber hangs in
    // the tests below.
    EXPECT_EQ(l[1].snapOffset, 0.3f);
    EXPECT_TRUE(l[1].canDismount);
    EXPECT_TRUE(l[1].useActive);
    EXPECT_FALSE(l[1].startFurled);
    EXPECT_TRUE(l[1].hasUseBound);
    EXPECT_THROW(loadLadders(level, {}), std::bad_function_call);
}

TEST(LadderTests, ZoneFacingRulesAndRefusals) {
    const V3 front{0, 0, 0.8f};  // in the use box, on the front side
    struct Case {
        const char* what;
        std::vector<vorel::assets::LevelParam> params;
        bool useBound;
        short heading;
        bool expected;
    };
    // The player stands at z 0.8 before a ladder at z 0, so -32768 looks at it and 0 looks away.
    // FaceTowards 1 and 4 refuse heading 0, 3 refuses the front side, 5 accepts heading 0 although
    // it looks away, and 6 and 7 set no condition.
    const Case cases[] = {
        {"plain, facing the ladder", {}, true, -32768, true},
        {"plain, facing away", {}, true, 0, true},
        {"StartFurled", {ts::levelIntParam("StartFurled", 1)}, true, -32768, false},
        {"UseStartActive 0", {ts::levelIntParam("UseStartActive", 0)}, true, -32768, false},
        {"no usebound", {}, false, -32768, false},
        {"FaceTowards 1 facing away", {ts::levelIntParam("FaceTowards", 1)}, true, 0, false},
        {"FaceTowards 1 facing it", {ts::levelIntParam("FaceTowards", 1)}, true, -32768, true},
        {"FaceTowards 2 front side facing it", {ts::levelIntParam("FaceTowards", 2)}, true, -32768, true},
        {"FaceTowards 3 front side", {ts::levelIntParam("FaceTowards", 3)}, true, -32768, false},
        {"FaceTowards 4 facing away", {ts::levelIntParam("FaceTowards", 4)}, true, 0, false},
        {"FaceTowards 5 facing away", {ts::levelIntParam("FaceTowards", 5)}, true, 0, true},
        {"FaceTowards 6 as 0", {ts::levelIntParam("FaceTowards", 6)}, true, 0, true},
        {"FaceTowards 7 as 0", {ts::levelIntParam("FaceTowards", 7)}, true, 0, true},
    };
    for (const Case& c : cases) {
        const std::vector<LadderObject> l = ladders({c.params}, {c.useBound});
        EXPECT_EQ(ladderUseTest(l, front.data(), c.heading, 0, {}) == 0, c.expected) << c.what;
    }
    // Too high for the clamber: feet above top 6 less the rise.
    const std::vector<LadderObject> l = ladders({{}});
    const V3 high{0, 2.0f, 0.8f};
    // The limit itself is still allowed: 6 - 4.0 = 2.0 admits feet at 2.0, but 6 - 4.1 = 1.9
    // refuses them.
    EXPECT_EQ(ladderUseTest(l, high.data(), -32768, 4.0f, {}), 0);
    EXPECT_EQ(ladderUseTest(l, high.data(), -32768, 4.1f, {}), -1);
}

TEST(LadderTests, WalkInTakesTheLowestLadderPassingEveryCheck) {
    const std::vector<LadderObject> l = ladders({{ts::levelIntParam("StartFurled", 1)}, {}, {}});
    const V3 at{0.2f, 0, 0.6f};
    // x 0.2 lies within the half width 0.5 of the ladders at 0, 0.2 and 0.4, so the lowest index
    // that passes wins. Ladder 0 is furled, which leaves 1; the callback in the next call refuses
    // l1 by returning true, which leaves 2.
    EXPECT_EQ(ladderWalkInTest(l, at.data(), -32768, 0, {}), 1);
    EXPECT_EQ(ladderWalkInTest(l, at.data(), -32768, 0, [](const LadderObject& x) { return x.name == "l1"; }), 2);
    const V3 far{0.2f, 0, 3.0f};  // outside every body box
    EXPECT_EQ(ladderWalkInTest(l, far.data(), -32768, 0, {}), -1);
    EXPECT_EQ(ladderWalkInTest({}, at.data(), -32768, 0, {}), -1);
}

LadderInput input(V3 position, short heading) {
    LadderInput in;
    in.dt = kDt;
    in.position = position;
    in.heading = heading;
    return in;
}

// Carries position and heading from step to step. update overwrites both in the input it gets, so
// tests can pass input({}, 0). The targetHeading of a step is left for the test to check and isn't
// applied.
struct LadderRun {
    LadderClimber climber;
    std::vector<LadderObject> ladders;
    V3 position;
    short heading;
    LadderStep update(LadderInput in) {
        in.position = position;
        in.heading = heading;
        const LadderStep s = ladderUpdate(climber, ladders, in);
        position = s.position;
        heading = s.heading;
        return s;
    }
};

TEST(LadderClimb, MountsInFourUpdatesAndDropsBelowTheBase) {
    LadderRun run{{}, ladders({{}}), {0, 0, 1.0f}, 5000};
    // Mounting counts as the first of the four updates: it turns the player from 5000 to face the
    // ladder at once, and updates 2 to 4 bring them to the hang point.
    LadderStep s = ladderMount(run.climber, run.ladders, 0, input(run.position, run.heading), false);
    EXPECT_EQ(s.heading, -32768);
    EXPECT_EQ(s.clip, 10);
    EXPECT_EQ(run.climber.state, 1);
    run.position = s.position;
    run.heading = s.heading;
    for (int u = 2; u <= 4; ++u) {
        s = run.update(input({}, 0));
        EXPECT_EQ(run.climber.state, u < 4 ? 1 : 2) << u;
    }
    // z has come from 1.0 to the snap offset 0.3 in front of the ladder.
    EXPECT_EQ(s.position, (V3{0, 0, 0.3f}));
    EXPECT_EQ(s.targetHeading, -32768);

    LadderInput down = input({}, 0);
    down.stickActive = true;
    down.stickHeading = -32768;
    EXPECT_EQ(run.update(down).clip, 10);  // holding turns to climbing down, no movement yet
    EXPECT_EQ(run.climber.state, 5);
    int updates = 0;
    float lastY = 0;
    do {
        // Keeps the height from before the step, because the step that passes the limit is the one
        // that leaves.
        lastY = run.position[1];
        s = run.update(down);
        EXPECT_EQ(s.clip, s.leave == 0 ? 12 : 0);
        ++updates;
    } while (s.leave == 0 && updates < 100);
    EXPECT_EQ(s.leave, 1);
    EXPECT_GE(lastY, -0.85f);  // the last hold is at or above -0.85, the next step is below it
    // 0.05 is the distance of one update down, so the last height is the lowest one that didn't
    // pass the limit.
    EXPECT_LT(lastY - 0.05f, -0.85f);
    // A drop turns the heading by 12288, which is 67.5 degrees, and aims for half a turn. -32768 -
    // 12288 = -45056 wraps to 20480 in a short, hence the cast, and half a turn from -32768 is 0.
    EXPECT_EQ(s.heading, static_cast<short>(-32768 - 12288));
    EXPECT_EQ(s.targetHeading, 0);
    EXPECT_EQ(run.climber.ladder, -1);
}

TEST(LadderClimb, TopWithoutAndWithClamberingOff) {
    LadderInput up = input({}, 0);
    up.stickActive = true;
    up.clamberRise = 1.0f;
    // Without CanDismount: stays holding at the top (3) while the stick points up.
    LadderRun stay{{4, 0, 4.97f, {}, {}, 0}, ladders({{ts::levelIntParam("CanDismount", 0)}}), {0, 4.97f, 0.3f}, -32768};
    // The climber starts in state 4 at height 4.97, just short of the clamber height of top 6 less
    // rise 1, so 5. Without dismounting, the step that would pass it isn't taken, and height and
    // progress stay at 4.97.
    LadderStep s = stay.update(up);
    EXPECT_EQ(stay.climber.state, 3);
    EXPECT_EQ(s.position[1], 4.97f);
    EXPECT_EQ(stay.climber.progress, 4.97f);
    // Keeping the stick up must not creep upwards or switch between climbing and holding.
    for (int i = 0; i < 3; ++i) {
        s = stay.update(up);
        EXPECT_EQ(stay.climber.state, 3);
        EXPECT_EQ(s.clip, 10);
        EXPECT_EQ(s.position[1], 4.97f);
    }
    EXPECT_EQ(stay.update(input({}, 0)).clip, 10);
    EXPECT_EQ(stay.climber.state, 3);  // released stick stays at the top

    // With it: clamber off, and a 0-fps clamber clip runs its frames at 15 fps.
    for (const float rate : {30.0f, 0.0f}) {
        LadderRun run{{4, 0, 4.97f, {}, {}, 0}, ladders({{}}), {0, 4.97f, 0.3f}, -32768};
        EXPECT_EQ(run.update(up).clip, 13);
        EXPECT_EQ(run.climber.state, 6);
        LadderInput off = input({}, 0);
        off.clamberFrames = 10;
        off.clamberRate = rate;
        // The 10 frames need 10 updates at 30 frames a second and 20 at 15. One more is added
        // because the first update stands at frame 0, giving 11 and 21.
        int updates = 0;
        do {
            s = run.update(off);
            ++updates;
        } while (s.leave == 0 && updates < 100);
        EXPECT_EQ(s.leave, 3);
        EXPECT_EQ(updates, rate == 0 ? 21 : 11) << rate;
    }
}

TEST(LadderClimb, ClamberFollowsTheRootMotionFromTheSecondUpdate) {
    const vorel::assets::RootMotion motion = ts::writtenRootMotion({{0, 0, 0}, {0, 0.5, 0.1}, {0, 1.0, 0.2}}, 1);
    // Starts in the clamber state with heading 0, so forward in the motion is +z in the world.
    LadderRun run{{6, 0, 5, {}, {}, 0}, ladders({{}}), {0, 5, 0.3f}, 0};
    LadderInput off = input({}, 0);
    off.clamberMotion = &motion;
    off.clamberRate = 30;
    off.clamberFrames = 2;
    EXPECT_EQ(run.update(off).position, (V3{0, 5, 0.3f}));
    // The update before this one showed frame 0 and moved nothing. This one shows frame 1, 0.5 up
    // and 0.1 ahead, so y is 5 + 0.5 and z is 0.3 + 0.1; the next reaches frame 2, the end of the
    // clip, and leaves.
    const LadderStep s = run.update(off);
    EXPECT_NEAR(s.position[1], 5.5f, 1e-5);
    EXPECT_NEAR(s.position[2], 0.4f, 1e-5);
    EXPECT_EQ(run.update(off).leave, 3);
}

TEST(LadderClimb, LettingGoJumpingAndGround) {
    LadderInput use = input({}, 0);
    use.usePressed = true;
    // Letting go with the use button makes the same turn as dropping off the base: 1000 - 12288 =
    // -11288 now, and 1000 - 32768 = -31768 as the target.
    LadderRun a{{2, 0, 2, {}, {}, 0}, ladders({{}}), {0, 2, 0.3f}, 1000};
    LadderStep s = a.update(use);
    EXPECT_EQ(s.leave, 1);
    EXPECT_EQ(s.heading, 1000 - 12288);
    EXPECT_EQ(s.targetHeading, 1000 - 32768);
    LadderInput jump = input({}, 0);
    jump.jumpPressed = true;
    // A jump works in the middle of climbing and, unlike a drop, keeps the heading.
    LadderRun b{{4, 0, 2, {}, {}, 0}, ladders({{}}), {0, 2, 0.3f}, 1000};
    s = b.update(jump);
    EXPECT_EQ(s.leave, 2);
    EXPECT_EQ(s.heading, 1000);
    LadderInput down = input({}, 0);
    down.stickActive = true;
    down.stickHeading = -32768;
    float reach = 0;
    // Reports ground whenever asked and notes the reach it was asked for. It refers to the local
    // reach, so that variable must outlive the update.
    down.groundContact = [&](const float*, float r) { reach = r; return true; };
    LadderRun c{{5, 0, 2, {}, {}, 0}, ladders({{}}), {0, 2, 0.3f}, 1000};
    // Ground contact ends the climb down at y 2, far above the -0.85 at which a climber with no
    // ground drops off.
    EXPECT_EQ(c.update(down).leave, 1);
    EXPECT_FLOAT_EQ(reach, 0.15f);
}

}  // namespace
