/*
 * Checks how a character leaves the ground, flies and lands, and how a target that was hit decides
 * whether to turn on its attacker. The airborne functions share a CharacterAir record that carries
 * state from one call to the next: an animation track grants permission to fall, a start function
 * turns the last move into a throw velocity, and the flight function is then called per update
 * until it reports a landing, with one further call to end the throw. The aggro decision is
 * separate and depends only on the target and sender passed in.
 */
#include "runtime/player/character_air.hpp"

#include "runtime/player/aggro_on_hit.hpp"
#include "tests/runtime/collision_world_fixture.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/collision_fixture.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

// One 60 by 60 floor whose corner order makes it face up.
CollisionWorld floorWorld(float height) {
    return ts::levelCollisionWorld(ts::quad({-30, height, -30}, {-30, height, 30}, {30, height, 30}, {30, height, -30}));
}

TEST(CharacterAir, NewRecordStands) {
    const CharacterAir air;
    EXPECT_EQ(air.onGround, 1);
    EXPECT_EQ(air.thrown, 0);
    EXPECT_EQ(air.landed, 0);
}

TEST(CharacterAir, ThrowKeepsItsVelocityAndSinksUntilItLands) {
    const CollisionWorld world = floorWorld(0);
    CharacterAir air;
    air.fallAllowed = 1;
    // The last move becomes the throw's velocity. It is a distance per update, so the 0.1 is not
    // multiplied by the time step.
    air.lastMove = {0.1f, 0, 0};
    std::array<float, 3> position{0, 1, 0};
    EXPECT_TRUE(startThrownFall(air, position[1]));
    EXPECT_FALSE(startThrownFall(air, position[1]));  // already thrown
    float expectedY = 1;
    float sink = 0;
    int updates = 0;
    CharacterMoveFlags flags;
    while (!flags.landed && updates < 40) {
        const std::array<float, 3> before = position;
        flags = thrownFlight(air, position, 1, 0, world, 1.0f / 30);
        ++updates;
        if (flags.landed) break;
        // The sink speed grows before it is applied, so the first update already drops by 0.05 and
        // the second by 0.1.
        sink += 0.05f;
        expectedY -= sink;
        EXPECT_NEAR(position[0] - before[0], 0.1f, 1e-5f) << updates;
        EXPECT_NEAR(position[1], expectedY, 1e-4f) << updates;
    }
    // 1 unit is used up after 0.05 + 0.1 + ... : the sixth step would pass below the floor.
    EXPECT_TRUE(flags.landed);
    // Five updates drop 0.05 x (1 + 2 + 3 + 4 + 5) = 0.75, leaving 0.25; the sixth would drop 0.3
    // and so meets the floor.
    EXPECT_EQ(updates, 6);
    // The landing puts the character on the floor, within about 0.01, and not at the -0.05 the
    // full step would reach.
    EXPECT_NEAR(position[1], 0.0f, 0.011f);
    EXPECT_EQ(air.onGround, 1);
    // The next step ends the throw.
    EXPECT_FALSE(thrownFlight(air, position, 1, 0, world, 1.0f / 30).moved);
    EXPECT_EQ(air.thrown, 0);
}

TEST(CharacterAir, FallsStartOnlyOffTheGround) {
    CharacterAir air;
    air.lastMove = {0, 0, 0.2f};
    EXPECT_FALSE(startThrownFall(air, 5));  // not allowed
    air.fallAllowed = 1;
    air.groundY = 5;
    EXPECT_FALSE(startThrownFall(air, 5.04f));  // standing at its ground height
    // The height above the stored ground must exceed a small margin: 0.04 is still standing, 0.06
    // is falling.
    EXPECT_TRUE(startThrownFall(air, 5.06f));
    EXPECT_EQ(air.throwVelocity, (std::array<float, 3>{0, 0, 0.2f}));

    CharacterAir launch;
    launch.fallAllowed = 1;
    launch.lastMove = {1, 2, 3};
    EXPECT_TRUE(takedownEnterAir(launch, true));
    EXPECT_EQ(launch.thrown, 1);
    // Entering the air uses up the permission, so it has to be granted again before another fall.
    EXPECT_EQ(launch.fallAllowed, 0);
    // Once the record says it has landed, the same call works the other way and clears the throw.
    launch.landed = 1;
    EXPECT_FALSE(takedownEnterAir(launch, true));
    EXPECT_EQ(launch.thrown, 0);
}

TEST(CharacterAir, GravityMoveFallsAndAccelerates) {
    const CollisionWorld world = floorWorld(-50);
    CharacterAir air;
    air.onGround = 0;
    std::array<float, 3> position{0, 0, 0};
    CharacterMove move;
    move.gravity = 1;
    const float dt = 1.0f / 30;
    const CharacterMoveFlags flags = moveCharacter(air, position, 0, 1, move, world, dt);
    EXPECT_TRUE(flags.falling);
    EXPECT_TRUE(flags.accelerating);
    // Speed is raised first and then used in the same update, which is why the position has
    // already moved by 0.05.
    EXPECT_NEAR(air.fallSpeed, 0.05f, 1e-6f);
    EXPECT_NEAR(position[1], -0.05f, 1e-6f);
    EXPECT_NEAR(air.lastMove[1], -0.05f, 1e-6f);
    // A rising move lifts it off the ground.
    CharacterAir rising;
    move.move = {0, 0.3f, 0};
    move.gravity = 0;
    std::array<float, 3> at{0, 0, 0};
    EXPECT_TRUE(moveCharacter(rising, at, 0, 1, move, world, dt).moved);
    EXPECT_FLOAT_EQ(at[1], 0.3f);
    EXPECT_EQ(rising.onGround, 0);
    // Standing still on the ground is not probed.
    CharacterAir standing;
    std::array<float, 3> still{0, 7, 0};
    // The floor is 57 units below, yet the character stays at 7: with the ground flag set and no
    // movement asked for, its height is left alone.
    EXPECT_FALSE(moveCharacter(standing, still, 0, 1, CharacterMove{}, world, dt).moved);
    EXPECT_FLOAT_EQ(still[1], 7.0f);
}

TEST(CharacterAir, FallAllowedTrackOfItsGroup) {
    vorel::assets::Animation clip = ts::rootMotionAnimation({{0, 0, 0}, {0, 0, 0}}, 1);
    vorel::assets::AnimTrack track;
    track.id = kFallAllowedTrack;
    track.keys = {{0.0f, 0, 0, 0.0f, 0, 0}, {0.5f, 0, 0, 1.0f, 0, 0}, {0.8f, 0, 0, 0.0f, 0, 0}};
    vorel::assets::AnimTrack other = track;
    other.id = 0x1234;
    // The same track id appears in two groups, and in the second it is not the first track, so the
    // sampler has to match both the group and the id.
    clip.subTracks = {{track}, {other, track}};
    clip.subAspects = {0x99, kFallAllowedGroup};
    // These lists run parallel to the groups, so each needs one element per group even when it is
    // empty.
    clip.subBlocks = {{}, {}};
    clip.subTargets = {{}, {}};
    clip.subTracks[1][1].keys[1].value = 1.0f;
    clip.subTracks[0][0].keys[1].value = 0.0f;  // the wrong group says never
    // Writing the clip out and parsing it back gives the sampler the layout a loaded file has.
    clip = vorel::assets::parseAnimation(ts::animationFile(clip));
    struct Case {
        float t;
        std::uint8_t allowed;
    };
    // Keys are held, not interpolated: at 0.7 the value is still the 1 set at 0.5, and at 0.2 it
    // is still 0, although a blend would give about 0.33 and 0.4.
    for (const Case c : {Case{0.2f, 0}, Case{0.5f, 1}, Case{0.7f, 1}, Case{0.9f, 0}}) {
        CharacterAir air;
        sampleFallAllowed(air, clip, c.t);
        EXPECT_EQ(air.fallAllowed, c.allowed) << c.t;
    }
}

TEST(CharacterAir, MoversAndLandingHits) {
    struct Case {
        std::uint16_t state;
        int mover;
    };
    // The cases sit at the edges of the state ranges: 303 has mover 2, 304 and 306 have none, and
    // 307 has 2 again.
    for (const Case c : {Case{227, 1}, Case{290, 2}, Case{303, 2}, Case{304, 0}, Case{306, 0}, Case{307, 2},
                         Case{310, 2}, Case{311, 0}, Case{312, 0}, Case{313, 2}, Case{318, 2}, Case{319, 0}, Case{1, 0}}) {
        EXPECT_EQ(takedownMover(c.state), c.mover) << c.state;
    }
    // The excluded states are single values and not a span: 307 is excluded while 309 below still
    // hits, as do 226 and 232 beside 227 and 231.
    for (std::uint16_t state : {227, 231, 307, 325, 409}) EXPECT_FALSE(fallArrestHitOnLanding(true, state)) << state;
    for (std::uint16_t state : {1, 226, 232, 309}) EXPECT_TRUE(fallArrestHitOnLanding(true, state)) << state;
    // State 1 hits when the first argument is true, so here that argument alone prevents it.
    EXPECT_FALSE(fallArrestHitOnLanding(false, 1));
}

TEST(AggroOnHit, EngagedTargetsTurnOnFarOrRepeatAttackers) {
    // The base case is engaged and in range, 3 against 5, and gives no change. The variants below
    // copy it and alter a few fields, so a different result points to those fields.
    AggroTarget near;
    near.id = 1;
    near.engaged = 1;
    near.hasDistance = 1;
    near.distance = 3;
    near.aggroRange = 5;
    AggroSender player{"player1", 2, 1};
    AggroSender enemy{"thug", 3, 0};
    struct Case {
        const char* what;
        AggroTarget target;
        AggroSender sender;
        AggroChange expected;
    };
    AggroTarget notEngaged = near;
    notEngaged.engaged = 0;
    AggroTarget idle82 = notEngaged;
    idle82.state = 82;
    AggroTarget fighting = near;
    fighting.fighting = 1;
    // Distance 9 would normally cause a reaction; being in a fight has to override it.
    fighting.distance = 9;
    AggroTarget repeat = near;
    // The distance stays at 3, so a reaction can come only from the repeated attacker. The sender
    // must also be flagged as the player: the same name without the flag changes nothing.
    repeat.lastAttacker = "player1";
    repeat.hasLastAttacker = 1;
    AggroTarget far = near;
    far.distance = 9;
    AggroTarget ignoring = far;
    ignoring.ignoresAggro = 1;
    AggroTarget unknown = near;
    // The stored distance is still 3, but without this flag it is not used and the target counts
    // as out of range.
    unknown.hasDistance = 0;
    AggroTarget zeroed = far;
    // Senders other than the player are then taken to be at distance zero, hence in range, while
    // the player is still measured at 9.
    zeroed.othersAtZero = 1;
    const std::vector<Case> cases = {
        {"same id", near, AggroSender{"x", 1, 0}, {}},
        {"not engaged", notEngaged, player, {1, 0, 0, 0}},
        {"not engaged in 82", idle82, player, {}},
        {"fighting", fighting, player, {}},
        {"player again", repeat, player, {0, 0, 90, 1}},
        {"other attacker again", repeat, AggroSender{"player1", 4, 0}, {}},
        {"near", near, player, {}},
        {"far", far, player, {0, 1, 90, 1}},
        {"ignores", ignoring, player, {}},
        {"no distance", unknown, player, {0, 1, 90, 1}},
        {"others count at zero", zeroed, enemy, {}},
        {"but not the player", zeroed, player, {0, 1, 90, 1}},
    };
    for (const Case& c : cases) {
        const AggroChange change = aggroOnHit(c.target, c.sender);
        EXPECT_EQ(change.aggressive, c.expected.aggressive) << c.what;
        EXPECT_EQ(change.outOfRange, c.expected.outOfRange) << c.what;
        EXPECT_EQ(change.code, c.expected.code) << c.what;
        EXPECT_EQ(change.react, c.expected.react) << c.what;
    }
}

}  // namespace
