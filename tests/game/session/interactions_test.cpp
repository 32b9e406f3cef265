// The interaction steps of a level update while the player is present: building (held by
// carrying and by leaving the ground), the use zone that makes the player busy, finished
// build-its, and where carriable objects are drawn.
#include "game/session/level_session.hpp"

#include "tests/support/gl_context.hpp"
#include "tests/support/player_session.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace vorel::testsupport;

// A one-brick pile at the origin whose use zone reaches 2 units across and 100 up and down.
vorel::runtime::BuilditObject pile() {
    vorel::runtime::BuilditObject b;
    b.name = "pile";
    b.hasZone = true;
    b.zoneHalfExtents = {2, 100, 2};
    b.rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    b.state.progress = {0};
    b.state.shown = {0};
    return b;
}

vorel::runtime::CarryObject crate(const std::string& name) {
    vorel::runtime::CarryObject c;
    c.name = name;
    return c;
}

constexpr vorel::runtime::PadState kPressA{vorel::runtime::kButtonA};

TEST(SessionBuildits, PressingAStartsABuildOnlyOnTheGroundWithEmptyHands) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    struct Case {
        const char* what;
        float height;
        bool carrying;
        bool builds;
    };
    // 50 units up the player is falling; the floor is at 0.
    const Case cases[] = {
        {"standing, hands empty", 0, false, true},
        {"standing, carrying", 0, true, false},
        {"falling, hands empty", 50, false, false},
    };
    for (const Case& c : cases) {
        PlayerSession session;
        game_player::PlayerRig& rig = session.addPlayer({0, c.height, 0});
        if (c.height > 0) rig.vertical.mode = vorel::runtime::kFallMode;
        session->buildits.objects = {pile()};
        if (c.carrying) {
            session->carry.objects = {crate("crate")};
            session->carry.objects[0].carried = true;
            session->carry.carried = 0;
        }
        session.step(kPressA);
        EXPECT_EQ(session->builditPlayer.building, c.builds) << c.what;
        // Carrying keeps the hands off the pile altogether: it takes no use.
        EXPECT_EQ(session->buildits.objects[0].state.next == 8, !c.carrying) << c.what;
    }
}

TEST(SessionBuildits, StandingInAUseZoneMakesThePlayerBusy) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    game_player::PlayerRig& rig = session.addPlayer({0, 0, 0});
    session->buildits.objects = {pile()};
    session.step();
    EXPECT_TRUE(session->buildits.use.inZone);
    EXPECT_FALSE(session->playerFree());
    rig.locomotion.position = {3, 0};  // just outside the zone's 2 units
    session.step();
    EXPECT_TRUE(session->playerFree());
    // Without the player the interaction steps do not run: the use record stays as it was.
    session->player.reset();
    rig.locomotion.position = {0, 0};
    session->buildits.use.inZone = true;
    session.step();
    EXPECT_TRUE(session->buildits.use.inZone);
}

TEST(SessionBuildits, AFinishedBuildWithoutAStudDropWritesNoLine) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    session.addPlayer({10, 0, 10});
    vorel::runtime::BuilditObject b = pile();
    b.state.state = b.state.next = 10;  // the final prop's last hop
    b.state.riseAngle = 168;
    b.state.brick = 0;
    b.state.progress = b.state.shown = {1};
    session->buildits.objects = {b};
    const std::string printed = session.step();
    EXPECT_EQ(session->buildits.objects[0].state.state, 2);  // finished and reset
    EXPECT_EQ(printed.find("buildit "), std::string::npos) << printed;
}

// Column-major turn about y by `degrees` and a move, written out by hand.
std::array<float, 16> turnedAndMoved(float cosine, float sine, const std::array<float, 3>& at) {
    return {cosine, 0, -sine, 0, 0, 1, 0, 0, sine, 0, cosine, 0, at[0], at[1], at[2], 1};
}

TEST(SessionCarry, CarriablesAreDrawnWhereTheyAreWithTheirOwnYawOnceSetDown) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    session.addPlayer({0, 0, 0});  // facing +z
    // The fixture's prop "Box" stands at the origin turned 180 degrees; it is the carriable.
    ASSERT_EQ(session->placedProps.at(0).name, "Box");
    const std::uint64_t box = session->propInstances.at(0);
    session->carry.objects = {crate("box")};

    // Held, with no hand matrix to be had: half a unit ahead of the player, 0.9 up, still
    // turned as placed.
    session->carry.objects[0].carried = true;
    session->carry.carried = 0;
    session.step();
    const std::array<float, 16> held = session->scene->instanceTransform(box);
    const std::array<float, 16> heldExpected = turnedAndMoved(-1, 0, {0, 0.9f, 0.5f});
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(held[k], heldExpected[k], 1e-5f) << k;

    // Set down at (4, 0, 1) with a yaw of its own of 90 degrees.
    session->carry.carried = -1;
    vorel::runtime::CarryObject& object = session->carry.objects[0];
    object.carried = false;
    object.placed = true;
    object.heading = 90;
    object.position = {4, 0, 1};
    session.step();
    const std::array<float, 16> down = session->scene->instanceTransform(box);
    const std::array<float, 16> downExpected = turnedAndMoved(0, 1, {4, 0, 1});
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(down[k], downExpected[k], 1e-5f) << k;
}

TEST(SessionObjectiveTargets, CarriablesAnswerWhereverTheyWereCarried) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    vorel::runtime::CarryObject key = crate("key");
    key.position = {7, 1, -2};
    session->carry.objects = {key};
    float at[3] = {};
    // Scripts name objects in any case; the carry set keeps them lower-cased.
    ASSERT_TRUE(session->objectiveTargetPosition("Key", at));
    EXPECT_EQ((std::array<float, 3>{at[0], at[1], at[2]}), (std::array<float, 3>{7, 1, -2}));
    // "player1" is the player only while there is one; the level's own objects answer with
    // their placement.
    EXPECT_FALSE(session->objectiveTargetPosition("player1", at));
    session.addPlayer({3, 0, 5});
    ASSERT_TRUE(session->objectiveTargetPosition("player1", at));
    EXPECT_EQ((std::array<float, 3>{at[0], at[1], at[2]}), (std::array<float, 3>{3, 0, 5}));
    ASSERT_TRUE(session->objectiveTargetPosition("Stud1", at));
    EXPECT_EQ((std::array<float, 3>{at[0], at[1], at[2]}), (std::array<float, 3>{0, 2, 0}));
    EXPECT_FALSE(session->objectiveTargetPosition("nothing", at));
}

}  // namespace
