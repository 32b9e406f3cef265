// Grab bricks: loading with links, the catch test and its memory, and the climb machine over
// holds, leans, moves to neighbours, climbing up and jumping off.
#include "runtime/traversal/grab_bricks.hpp"

#include "tests/runtime/traversal/traversal_fixture.hpp"
#include "tests/support/anim_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using vorel::assets::LevelParam;
using V3 = std::array<float, 3>;

// Takes grab bricks through loading, the catch test and the climb machine in steps of 1/30 second.
// The BrickClimber keeps the climb state between calls, while the bricks carry the held flag and
// the memory of a release, so entering, updating and testing must share one vector. A BrickInput
// describes the player for one update, and the returned BrickStep gives the new state, clip and
// position, with leave 1 for a fall and 2 for a jump off. Headings count 65536 to a turn, with 0
// along +z.
constexpr float kDt = 1.0f / 30;

Level brickClass() {
    Level c;
    // The type sits in the extra parameters here; the loading test also covers a class that has it
    // in the plain list.
    c.extraParams = {ts::levelIntParam("ObjectType", 20)};
    c.params = {ts::levelIntParam("IsTopBrick", 0)};
    for (int k = 1; k <= 8; ++k) c.params.push_back(ts::levelIntParam("AdjacentBrick0" + std::to_string(k), 0));
    // Centre and half extents: the box reaches from the brick 0.6 out along +z, and 0.3 up and
    // down.
    c.bounds = {ts::levelBound("GrabBound", {0, 0, 0.3f}, {0.5f, 0.3f, 0.3f})};
    return c;
}

// B0 at (0, 3, 0), B1 straight above, B2 1.5 to its +x side; each faces +z.
std::vector<GrabBrick> wall(bool topAbove = false) {
    ts::ClassSet classes;
    classes.classes["brick"] = brickClass();
    Level level;
    // Links run one way as written: B0 names B1 and B2, and neither names B0 back. B2 names
    // itself.
    level.objects = {
        ts::placedObject("B0", "brick", {0, 3, 0}, 0,
                         {ts::levelReferenceParam("AdjacentBrick01", "B1"), ts::levelReferenceParam("AdjacentBrick02", "B2")}),
        ts::placedObject("B1", "brick", {0, 4, 0}, 0, {ts::levelIntParam("IsTopBrick", topAbove ? 1 : 0)}),
        ts::placedObject("B2", "brick", {1.5f, 3, 0}, 0, {ts::levelReferenceParam("AdjacentBrick01", "B2")}),
    };
    return loadGrabBricks(level, classes.lookup());
}

TEST(BrickStateAnimation, MapsEveryStateAndDefaultsTo90) {
    // Indexed by state - 141. State 145 maps to 90 in its own right, the same number that states
    // outside 141 to 152 fall back to.
    const int expected[12] = {95, 98, 96, 97, 90, 101, 99, 100, 94, 92, 93, 91};
    for (int s = 141; s <= 152; ++s) EXPECT_EQ(brickStateAnimation(static_cast<BrickState>(s)), expected[s - 141]) << s;
    for (int s : {0, 140, 153, -1}) EXPECT_EQ(brickStateAnimation(static_cast<BrickState>(s)), 90) << s;
    EXPECT_EQ(kBrickGrabAnimations.front(), 90);
    EXPECT_EQ(kBrickGrabAnimations.back(), 101);
}

TEST(LoadGrabBricks, TypeRuleLinksAndTop) {
    ts::ClassSet classes;
    classes.classes["brick"] = brickClass();
    Level firstList = brickClass();
    firstList.extraParams.clear();
    firstList.params.push_back(ts::levelIntParam("ObjectType", 20));
    classes.classes["firstlist"] = firstList;
    Level shadowed = brickClass();
    // Goes in ahead of the 20 in the same list. The first ObjectType found decides, so the brick
    // counts as type 5 and isn't loaded.
    shadowed.extraParams.insert(shadowed.extraParams.begin(), ts::levelIntParam("ObjectType", 5));
    classes.classes["shadowed"] = shadowed;
    Level level;
    level.objects = {ts::placedObject("A", "brick", {0, 0, 0}, 0, {ts::levelReferenceParam("AdjacentBrick03", "C"),
                                                                    ts::levelReferenceParam("AdjacentBrick04", "Nobody"),
                                                                    ts::levelIntParam("IsTopBrick", 2)}),
                     ts::placedObject("S", "shadowed", {0, 0, 0}, 0), ts::placedObject("C", "firstlist", {0, 1, 0}, 0)};
    const std::vector<GrabBrick> b = loadGrabBricks(level, classes.lookup());
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].name, "a");
    // IsTopBrick was set to 2 and still counts as true, unlike the ladder flags, where 2 reads as
    // false.
    EXPECT_TRUE(b[0].isTop);
    EXPECT_TRUE(b[0].hasGrabBound);
    // AdjacentBrick03 fills element 2 with C's index in the returned list, 1, not its place 2 in
    // the level, where the dropped S comes before it. The unknown name becomes -1 like a link that
    // isn't set.
    EXPECT_EQ(b[0].adjacent, (std::array<std::int32_t, 8>{-1, -1, 1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(b[1].matrix[13], 1.0f);
}

TEST(BrickGrab, FacingRuleAndTheFifteenUpdateMemory) {
    std::vector<GrabBrick> bricks = wall();
    // The feet hang 2 below a brick: y 1 + 2 = 3 falls in the grab box around B0, and z 0.5 is
    // within its reach of 0.6. The z of 1.5 used for the far point is not.
    const V3 below{0, 1.0f, 0.5f};
    EXPECT_EQ(brickGrabTest(bricks, below.data(), -32768, {}), 0);
    EXPECT_EQ(brickGrabTest(bricks, below.data(), 0, {}), -1);  // facing the way the brick faces
    // This filter keeps the bricks it returns true for, so b0 is dropped here. The vault and
    // ladder callbacks work the other way round and refuse on true.
    EXPECT_EQ(brickGrabTest(bricks, below.data(), -32768, [](const GrabBrick& b) { return b.name != "b0"; }), -1);
    const V3 far{0, 1.0f, 1.5f};
    EXPECT_EQ(brickGrabTest(bricks, far.data(), -32768, {}), -1);

    BrickClimber climber;
    const BrickStep in = brickGrabEnter(climber, bricks, 0);
    EXPECT_EQ(in.newState, 141);
    EXPECT_EQ(in.clip, 95);
    // Entering snaps the player to the hang point, the brick's y 3 less 2, and turns them to face
    // the brick.
    EXPECT_EQ(in.position, (V3{0, 1, 0}));
    EXPECT_EQ(in.heading, -32768);
    EXPECT_EQ(brickGrabTest(bricks, below.data(), -32768, {}), -1);  // held

    updateGrabBricks(bricks);
    BrickInput drop;
    drop.dt = kDt;
    drop.position = {0, 1, 0};
    drop.drop = true;
    const BrickStep off = brickGrabUpdate(climber, bricks, drop);
    EXPECT_EQ(off.leave, 1);
    EXPECT_FALSE(off.active);
    // The memory runs on calls of updateGrabBricks, not on seconds. After the release the brick
    // refuses 14 updates and can be caught again after the fifteenth.
    for (int u = 1; u <= 15; ++u) {
        updateGrabBricks(bricks);
        EXPECT_EQ(brickGrabTest(bricks, below.data(), -32768, {}), u < 15 ? -1 : 0) << u;
    }
}

TEST(BrickJumpTick, CountsAirborneUpdatesFromAJump) {
    // The count lives in the climber, so these calls depend on their order. Afterwards it is back
    // at -1, with no jump being counted.
    BrickClimber c;
    EXPECT_FALSE(brickJumpTick(c, true, true));
    for (int u = 1; u <= 5; ++u) EXPECT_FALSE(brickJumpTick(c, false, true)) << u;
    EXPECT_TRUE(brickJumpTick(c, false, true));  // the sixth airborne update
    EXPECT_FALSE(brickJumpTick(c, false, false));
    EXPECT_EQ(c.jumpCount, -1);
}

// Gives every grab animation 3 frames at 30 a second, so a clip runs out after three updates of
// kDt. The motion goes to clip 94, which state 149 plays, and is kept by pointer, so it must
// outlive the input.
BrickInput clipsInput(const vorel::assets::RootMotion* moveMotion = nullptr) {
    BrickInput in;
    in.dt = kDt;
    for (int id : kBrickGrabAnimations) in.clips[id] = BrickClip{3, nullptr, 30};
    in.clips[94].motion = moveMotion;
    return in;
}

TEST(BrickClimb, MoveUpToTheNeighbourAboveAndArrive) {
    // The move clip rises 2 over its frames and stands still on x and z: the move is
    // stretched to the one-unit offset on y and keeps x and z.
    const vorel::assets::RootMotion up = ts::writtenRootMotion({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 2, 0}}, 1);
    std::vector<GrabBrick> bricks = wall();
    BrickClimber climber;
    brickGrabEnter(climber, bricks, 0);
    BrickInput in = clipsInput(&up);
    in.position = {0, 1, 0};
    in.heading = -32768;
    BrickStep s;
    // Runs out the 3-frame grab clip of state 141 and reaches 145, the hanging state in which
    // stick and jump are acted on.
    for (int u = 1; u <= 3; ++u) s = brickGrabUpdate(climber, bricks, in);
    EXPECT_EQ(s.newState, 145);
    EXPECT_EQ(s.clip, 90);

    in.jump = true;
    in.stickActive = true;
    in.stickHeading = -32768;  // along the brick's -z
    s = brickGrabUpdate(climber, bricks, in);
    EXPECT_EQ(s.newState, 149);
    EXPECT_EQ(s.clip, 94);
    // The scale is the offset to the neighbour divided by the clip's own motion, on y 1 / 2 = 0.5.
    // The clip doesn't move on x and z, so there is nothing to stretch and the scale is 0.
    EXPECT_FLOAT_EQ(climber.scale[0], 0);
    EXPECT_FLOAT_EQ(climber.scale[1], 0.5f);
    EXPECT_FLOAT_EQ(climber.scale[2], 0);
    in.jump = false;
    s = brickGrabUpdate(climber, bricks, in);
    EXPECT_EQ(s.clip, 94);
    EXPECT_NEAR(s.position[1], 1.5f, 1e-5);  // frame 1: rise 1 of 2, stretched to half
    EXPECT_EQ(s.position[0], 0.0f);
    EXPECT_EQ(s.position[2], 0.0f);
    // Frames 2 and 3 finish the move. Arrival puts the player at B1's hang point, 4 - 2 = 2, and
    // passes the held flag from B0 to B1.
    brickGrabUpdate(climber, bricks, in);
    s = brickGrabUpdate(climber, bricks, in);
    EXPECT_EQ(s.newState, 142);
    EXPECT_EQ(s.clip, 98);
    EXPECT_EQ(s.position, (V3{0, 2, 0}));
    EXPECT_TRUE(bricks[1].held);
    EXPECT_FALSE(bricks[0].held);
}

TEST(BrickClimb, LeansJumpOffAndClimbUp) {
    std::vector<GrabBrick> bricks = wall();
    BrickClimber climber;
    brickGrabEnter(climber, bricks, 0);
    // Jumps past the grab clip to the hanging state. Entering first still matters, as it marks the
    // brick held, which the release below has to undo.
    climber.state = 145;
    BrickInput in = clipsInput();
    in.position = {0.2f, 1, 0};
    in.stickActive = true;
    in.stickHeading = 16384;  // along the brick's +x
    BrickStep s = brickGrabUpdate(climber, bricks, in);
    EXPECT_EQ(s.newState, 147);
    EXPECT_EQ(s.clip, 99);
    EXPECT_EQ(s.position, (V3{0, 1, 0}));  // snapped back to the hang point
    s = brickGrabUpdate(climber, bricks, in);
    // 0 reports no change of state: holding the stick the same way keeps the lean and doesn't
    // start it again.
    EXPECT_EQ(s.newState, 0);

    // No usable neighbour on a brick that is not a top brick: jump off.
    in.jump = true;
    // This direction would lead up to B1, but the filter leaves b0 as the one usable brick.
    in.stickHeading = -32768;
    in.filter = [](const GrabBrick& b) { return b.name == "b0"; };
    s = brickGrabUpdate(climber, bricks, in);
    EXPECT_EQ(s.leave, 2);
    EXPECT_EQ(climber.state, 0);
    EXPECT_FALSE(bricks[0].held);

    // A top brick climbs up, then falls onto the top when the clip ends.
    std::vector<GrabBrick> top = wall(true);
    // Starts right on B1, the top brick at index 1, whose hang point 4 - 2 = 2 matches the
    // position given below.
    BrickClimber c2;
    c2.target = 1;
    c2.brick = 1;
    brickGrabEnter(c2, top, 1);
    c2.state = 145;
    BrickInput j = clipsInput();
    j.jump = true;
    j.position = {0, 2, 0};
    s = brickGrabUpdate(c2, top, j);
    EXPECT_EQ(s.newState, 152);
    EXPECT_EQ(s.clip, 91);
    j.jump = false;
    // Three more updates run out the 3-frame climbing clip. The first of them still holds on, and
    // the third leaves with a fall.
    s = brickGrabUpdate(c2, top, j);
    EXPECT_EQ(s.leave, 0);
    brickGrabUpdate(c2, top, j);
    s = brickGrabUpdate(c2, top, j);
    EXPECT_EQ(s.leave, 1);
    EXPECT_EQ(c2.state, 0);
}

}  // namespace
