// Fence vaults: loading, the zone's sides, the approach point and time, and the whole vault
// timeline at 30 updates a second.
#include "runtime/traversal/fence_vaults.hpp"

#include "tests/runtime/traversal/traversal_fixture.hpp"
#include "tests/support/anim_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;
using vorel::assets::Level;
using V3 = std::array<float, 3>;

// Follows fence vaults from level data to the end of a vault: loading, who may vault from where,
// the approach point, and the FenceVaulter state machine stepped by a fixed 1/30 second. The
// vaults helper builds a level in memory and returns what the loader keeps, and the later tests
// work on that list. Headings are 16-bit with 65536 to a full turn, so 0 looks along +z and -32768
// along -z. A vaulter is started first and then updated with the same list until a step reports
// finished.
constexpr float kDt = 1.0f / 30;

// The params are set on the placed fence and override the defaults its class declares. By default
// the fence's origin is at y 1, one unit above a player standing at y 0.
std::vector<FenceVaultObject> vaults(std::vector<vorel::assets::LevelParam> params = {}, V3 at = {0, 1, 0},
                                     float yaw = 0) {
    ts::ClassSet classes;
    Level c;
    c.params = {ts::levelIntParam("ObjectType", 189), ts::levelIntParam("VaultType", 0), ts::levelIntParam("FaceTowards", 0)};
    // Centre and half extents: with the fence at z 0 the zone spans z -1.5 to 1.5.
    c.bounds = {ts::levelBound("UseBound", {0, 0, 0}, {2, 2, 1.5f})};
    classes.classes["vault"] = c;
    Level other = c;
    other.params[0] = ts::levelIntParam("ObjectType", 189 + 256);  // the whole kind counts here
    classes.classes["other"] = other;
    Level level;
    // The object of the other kind comes first and at the same spot, so letting it through would
    // change both the count and what index 0 means.
    level.objects = {ts::placedObject("Other", "other", at, yaw), ts::placedObject("Fence", "vault", at, yaw, params)};
    return loadFenceVaults(level, classes.lookup());
}

TEST(LoadFenceVaults, ReadsKindTypeAndFacing) {
    // The float 1.7 is truncated to type 1, and 13 keeps its low three bits: 13 - 8 = 5.
    const std::vector<FenceVaultObject> v =
        vaults({ts::levelFloatParam("VaultType", 1.7f), ts::levelIntParam("FaceTowards", 13)}, {1, 2, 3}, 90);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].name, "fence");
    EXPECT_EQ(v[0].vaultType, 1);
    EXPECT_EQ(v[0].faceTowards, 5);
    EXPECT_TRUE(v[0].hasUseBound);
    EXPECT_EQ(v[0].matrix[12], 1);
    EXPECT_EQ(v[0].matrix[14], 3);
    EXPECT_EQ(fenceVaultClip(v[0]), 286);
    Level one;
    one.objects = {ts::placedObject("x", "y", {}, 0)};
    // The class lookup is a required callable; an empty one throws as soon as an object needs its
    // class.
    EXPECT_THROW(loadFenceVaults(one, {}), std::bad_function_call);
}

TEST(FenceVaultZone, SidesFacingAndStrictFaces) {
    const V3 front{0, 1, -1.0f};  // on the negative-z side
    const V3 back{0, 1, 1.0f};
    struct Case {
        int face;
        V3 at;
        short heading;
        bool expected;
    };
    // The fence isn't rotated, so its sides are the signs of z. Values 2 and 3 tie the player to
    // the positive or negative side, while 4 and 5 go by heading: 4 takes -32768 and 5 takes 0,
    // the latter from both sides. 0 and 6 set no condition.
    const Case cases[] = {
        {0, front, -32768, true}, {6, front, -32768, true},
        {1, front, 0, true},      {1, front, -32768, false},  // must face the vault's position
        {2, back, -32768, true},  {2, front, 0, false},       // positive side, facing across
        {3, front, 0, true},      {3, back, -32768, false},
        {4, front, -32768, true}, {4, front, 0, false},
        {5, front, 0, true},      {5, back, 0, true},         // facing only
    };
    for (const Case& c : cases) {
        const std::vector<FenceVaultObject> v = vaults({ts::levelIntParam("FaceTowards", c.face)});
        EXPECT_EQ(fenceVaultZoneHolds(v[0], c.at.data(), c.heading), c.expected) << c.face << " " << c.heading;
    }
    const std::vector<FenceVaultObject> v = vaults();
    // With a half extent of 1.5 this point lies exactly on the zone's face, which counts as
    // outside.
    const V3 onFace{0, 1, -1.5f};
    EXPECT_FALSE(fenceVaultZoneHolds(v[0], onFace.data(), 0));
    EXPECT_EQ(fenceVaultOffer(v, front.data(), 0, {}), 0);
    // The callback refuses a fence by returning true, and an empty one refuses nothing. A result
    // of -1 means no vault is on offer.
    EXPECT_EQ(fenceVaultOffer(v, front.data(), 0, [](const FenceVaultObject&) { return true; }), -1);
    EXPECT_EQ(fenceVaultOffer({}, front.data(), 0, {}), -1);
}

TEST(FenceVaultApproach, PointAtThePlayersHeightAndTimeByFacing) {
    struct Case {
        int type;
        V3 at;
        short heading;
        V3 target;
        short targetHeading;
        float time;
    };
    // The target keeps the player's x and y, not the fence's height, and stands 1.0 from the fence
    // for type 1 or 1.55 for type 0, on the side the player is on. Its heading looks across the
    // fence: 0 from negative z, -32768 from positive z. The second player faces away from that
    // heading and gets 0.2 seconds instead of 0.1.
    const Case cases[] = {
        {1, {0.3f, 0, -1.2f}, 0, {0.3f, 0, -1.0f}, 0, 0.1f},
        {0, {0.3f, 0, -1.2f}, -32768, {0.3f, 0, -1.55f}, 0, 0.2f},
        {0, {-0.4f, 0.2f, 0.9f}, -32768, {-0.4f, 0.2f, 1.55f}, -32768, 0.1f},
    };
    for (const Case& c : cases) {
        const std::vector<FenceVaultObject> v = vaults({ts::levelIntParam("VaultType", c.type)});
        const FenceVaultApproach a = fenceVaultApproach(v[0], c.at.data(), c.heading);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.target[k], c.target[k], 1e-6) << c.type << " " << k;
        EXPECT_EQ(a.targetHeading, c.targetHeading);
        EXPECT_EQ(a.approachTime, c.time);
    }
}

TEST(FenceVaulter, ApproachThenVaultThenFall) {
    // Root motion over five frames: up 2 and down again while moving 2 ahead.
    const vorel::assets::RootMotion arc =
        ts::writtenRootMotion({{0, 0, 0}, {0, 1, 0.5}, {0, 2, 1}, {0, 1, 1.5}, {0, 0, 2}}, 1);
    const vorel::assets::RootMotion flat = ts::writtenRootMotion({{0, 0, 0}, {0, 0, 0.5}, {0, 0, 1}, {0, 0, 1.5}, {0, 0, 2}}, 1);
    const std::vector<FenceVaultObject> v = vaults({ts::levelIntParam("VaultType", 1)});  // fence top at y 1
    struct Case {
        const vorel::assets::RootMotion* motion;
        float fps;
        int vaultUpdates;  // updates in state 326 up to the finished one
        float rise;
    };
    // A rate of 0 falls back to 15 frames a second: 4 frames at half a frame an update take 8
    // updates after the first, so 9, against 4 + 1 = 5 at 30. The flat motion has no rise to
    // divide by, so its scale is 0.
    for (const Case& c : {Case{&arc, 30, 5, 0.5f}, Case{&arc, 0, 9, 0.5f}, Case{&flat, 30, 5, 0.0f}}) {
        FenceVaulter vaulter;
        const V3 at{0.3f, 0, -1.2f};
        const FenceVaultStep first = vaulter.start(v, 0, at.data(), 0, kDt);
        EXPECT_EQ(first.newState, 20);
        EXPECT_TRUE(first.entered);
        EXPECT_EQ(vaulter.clip, 286);
        EXPECT_EQ(vaulter.approachTime, 0.1f);
        const FenceVaultClipData clip{c.motion, c.fps, 4};
        FenceVaultStep s;
        // An approach of 0.1 seconds is three updates of 1/30. The third lands on the target but
        // leaves the new state in pending; the update after it enters state 326 and starts the
        // clip.
        for (int u = 1; u <= 3; ++u) {
            s = vaulter.update(v, clip, kDt);
            EXPECT_EQ(s.newState, 0);
            EXPECT_EQ(s.clip, 0);
        }
        EXPECT_EQ(s.position, (V3{0.3f, 0, -1.0f}));
        EXPECT_EQ(vaulter.pending, 326);
        s = vaulter.update(v, clip, kDt);
        EXPECT_EQ(s.newState, 326);
        EXPECT_TRUE(s.entered);
        EXPECT_EQ(s.clip, 286);
        // The fence top is 1 above the player and the arc peaks at 2, so a scale of 1 / 2 = 0.5
        // brings the peak level with the top.
        EXPECT_EQ(vaulter.riseScale, c.rise);
        float before = s.position[1];
        int updates = 1;
        while (!s.finished && updates < 50) {
            before = s.position[1];
            s = vaulter.update(v, clip, kDt);
            ++updates;
        }
        EXPECT_EQ(updates, c.vaultUpdates);
        EXPECT_TRUE(s.finished);
        EXPECT_EQ(s.clip, 0);
        EXPECT_EQ(vaulter.state, 0);
        EXPECT_NEAR(s.position[2], 1.0f, 1e-5);  // two ahead of the approach point
        // The last frame comes down by drop, and the step carries one more such update.
        EXPECT_NEAR(s.drop, before - 0.0f, 1e-5);
        // With the arc at 30 frames a second the height runs 0, 0.5, 1, 0.5 and then 0. The value
        // before the last update is 0.5, so drop is 0.5 and the final y is 0 - 0.5 = -0.5.
        EXPECT_NEAR(s.position[1], -s.drop, 1e-5);
    }
}

}  // namespace
