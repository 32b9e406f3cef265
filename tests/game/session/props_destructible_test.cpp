// Wobbly props hit by attacks, bounce pads under a landing player and props a script
// destroys, on sessions of the game-run level with the combat kit's objects.
#include "game/session/level_session.hpp"

#include "tests/support/combat_kit.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_session.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;

// Level "t" with crate01 (health 3, hit sound 11, destroyed sound 12), the bounce pad pad01
// at (10, 0, 0) (sound 14), and the smashables smash01 at (-10, 0, 0) (kind 119, particle 1,
// 4 bricks, sound 13) and smash02 at (-10, 0, 10) (kind 67, particle 0, 2 bricks, sound 15).
GameRunFixture propsFixture() {
    GameRunFixture fixture = gameRunFixture();
    assets::Level level = gameRunLevel();
    addWobblyProp(fixture, level, "Crate01", {0, 0, 1.5f}, 3, 11, 12);
    addBouncer(fixture, level, "Pad01", {10, 0, 0}, 0.5f, 0.8f, 14);
    addSmashableProp(fixture, level, "Smash01", {-10, 0, 0}, 119, 1, 4, 13);
    addSmashableProp(fixture, level, "Smash02", {-10, 0, 10}, 67, 0, 2, 15);
    fixture.with("level", kGameRunLevel, levelFile(level));
    return fixture;
}

class DestructiblePropsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        session = std::make_unique<PlayerSession>(propsFixture());
    }

    std::string hit(const std::string& name, std::uint32_t code, std::uint32_t damage) {
        vorel::runtime::AttackHit attack;
        attack.code = code;
        attack.struck = damage;
        (*session)->attackHits = {{name, attack}};
        testing::internal::CaptureStdout();
        (*session)->deliverAttackHits();
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<PlayerSession> session;
};

TEST_F(DestructiblePropsTest, TheLoadCountsWobblyPropsAndBouncers) {
    std::string printed;
    FixtureArchive files{propsFixture().writer()};
    SessionInputs inputs{files.archive()};
    quietSession(inputs, &printed);
    EXPECT_EQ(occurrences(printed, "wobbly props: 1, bouncers: 1\n"), 1u) << printed;
}

TEST_F(DestructiblePropsTest, EachAttackHitWobblesThePropUntilTheLastDestroysIt) {
    game_level::LevelSession& s = **session;
    const std::size_t sounds = s.soundLog.size();
    const std::string u = " at update " + std::to_string(s.updates) + "\n";
    // Each wobble drops the prop's studs (2 by default).
    EXPECT_EQ(hit("crate01", 0, 1), "prop crate01: hit, health 2" + u + "prop crate01: stud drop mode 0 count 2\n");
    EXPECT_EQ(hit("crate01", 0, 1), "prop crate01: hit, health 1" + u + "prop crate01: stud drop mode 0 count 2\n");
    // The last hit destroys it through the script, whose destroy hook plays its effects.
    const std::string last = hit("crate01", 0, 1);
    EXPECT_NE(last.find("prop crate01: destroyed" + u), std::string::npos) << last;
    EXPECT_NE(last.find("prop Crate01: explosion particle"), std::string::npos) << last;  // named as written
    EXPECT_TRUE(s.objectState.isDisabled("crate01"));
    // The hit sound twice, then the destroyed sound; the script entity is gone.
    ASSERT_EQ(s.soundLog.size(), sounds + 3);
    EXPECT_EQ(s.soundLog[sounds].second, 11);
    EXPECT_EQ(s.soundLog[sounds + 2].second, 12);
    // A destroyed prop takes no more hits.
    EXPECT_EQ(hit("crate01", 0, 1), "");
    EXPECT_FALSE(s.deliverPropHit("crate01", {1, 1, 27, 1}));
}

TEST_F(DestructiblePropsTest, OnlyPlainHitsReachPropsAndUnknownNamesAreIgnored) {
    game_level::LevelSession& s = **session;
    EXPECT_EQ(hit("crate01", 62, 1), "");  // the push of an attack start is no hit
    EXPECT_EQ(hit("nothing", 0, 1), "");
    EXPECT_FALSE(s.deliverPropHit("nothing", {1, 1, 27, 1}));
    // No damage: the prop takes the hit without effect.
    EXPECT_TRUE(s.deliverPropHit("crate01", {1, 1, 27, 0}));
    EXPECT_EQ(s.wobblyProps.find("crate01")->health, 3);
}

TEST_F(DestructiblePropsTest, ALandingOnAPadLaunchesThePlayerHigherThanAJump) {
    game_level::LevelSession& s = **session;
    game_player::PlayerRig& rig = session->addPlayer({10, 3, 0});
    rig.vertical.mode = vorel::runtime::kFallMode;
    std::string printed;
    float highest = 0;
    for (int k = 0; k < 40; ++k) {
        printed += session->step();
        if (printed.find("bounce:") != std::string::npos) highest = std::max(highest, rig.vertical.y);
    }
    // Fallen about 0.35 a frame: the lowest take-off 0.5 and a chained bounce's 0.1 more.
    const std::size_t at = printed.find("bounce: pad01 launches at 0.6 at update ");
    ASSERT_NE(at, std::string::npos) << printed;
    EXPECT_NE(std::find_if(s.soundLog.begin(), s.soundLog.end(), [](const auto& e) { return e.second == 14; }),
              s.soundLog.end());
    // The pad's top stands at 1; a plain jump rises about 1.
    EXPECT_GT(highest, 3.0f);
}

TEST_F(DestructiblePropsTest, OnlyALandingFromTheAirBouncesAndAPlainFloorForgetsTheChain) {
    game_level::LevelSession& s = **session;
    game_player::PlayerRig& rig = session->addPlayer({20, 1, 0});
    rig.vertical.mode = vorel::runtime::kFallMode;
    for (int k = 0; k < 30; ++k) session->step();  // fallen onto the level floor
    ASSERT_NE(rig.vertical.groundTriangle, nullptr);
    s.bounceMemory = {0.7f, 1.0f};
    // Standing before and after: no bounce, the memory stays.
    s.bounceOnLanding(0, 0.3f);
    EXPECT_FLOAT_EQ(s.bounceMemory.speed, 0.7f);
    // Falling onto the plain floor: the memory is cleared.
    s.bounceOnLanding(1, 0.3f);
    EXPECT_FLOAT_EQ(s.bounceMemory.speed, 0);
    EXPECT_FLOAT_EQ(s.bounceMemory.chained, 0);
}

TEST_F(DestructiblePropsTest, AScriptDestroyedPropPlaysItsEffectsAndTheSoundOfItsKind) {
    game_level::LevelSession& s = **session;
    const std::size_t sounds = s.soundLog.size();
    const std::size_t emitters = s.particles->system->emitters.size();
    testing::internal::CaptureStdout();
    s.propDestroyMessage("smash01");
    s.propDestroyMessage("nothing");  // no such prop
    std::string out = testing::internal::GetCapturedStdout();
    // The first set's sound comes from the script side: none here.
    // Kind 119 holds super bricks worth 6 by default; the level has no super-debris objects.
    EXPECT_EQ(out, "prop Smash01: explosion particle 1, 9 bricks, 0 super bricks of value 6 (no screen shake, flash "
                   "light, sound or respawn made)\n");
    EXPECT_EQ(s.particles->system->emitters.size(), emitters + 1);
    EXPECT_EQ(s.soundLog.size(), sounds);

    testing::internal::CaptureStdout();
    s.propDestroyMessage("smash02");
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "prop Smash02: explosion particle 0, 2 bricks (no screen shake, flash light, sound or respawn "
                   "made)\n");
    ASSERT_EQ(s.soundLog.size(), sounds + 1);
    EXPECT_EQ(s.soundLog.back().second, 15);
}

}  // namespace
