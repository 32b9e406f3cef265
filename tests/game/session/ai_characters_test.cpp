// The level characters' AI in a session: spawners holding and releasing characters, the
// enemy conduct seeing the player, fall-arrest bounds catching falling characters and released
// flights landing, on the game-run level "t" with the combat kit's fighters.
#include "game/session/level_session.hpp"

#include "tests/support/combat_kit.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/session_inputs.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;

// Builds a level from `populate`, then a session over it. The members are declared in order of
// dependence, so destruction runs in reverse and the session goes before the inputs and archive it
// was built from.
struct AiRun {
    AiRun(const std::function<void(GameRunFixture&, assets::Level&)>& populate, const CombatKitSpec& spec = {}) {
        files = std::make_unique<FixtureArchive>(combatLevelFixture(populate, spec).writer());
        inputs = std::make_unique<SessionInputs>(files->archive());
        session = quietSession(*inputs, &loadLines);
    }
    // Advances the session in steps of 1/30 s with default input, so 90 updates are three seconds,
    // and returns just what those updates printed. Stdout captures don't nest in googletest, so
    // don't call this while another one is open.
    std::string step(int updates = 1) {
        testing::internal::CaptureStdout();
        for (int k = 0; k < updates; ++k) session->simulate(1.0f / 30.0f, {});
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<SessionInputs> inputs;
    std::unique_ptr<game_level::LevelSession> session;
    std::string loadLines;
};

class AiCharactersTest : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, and since each body builds its own AiRun, no
    // level is loaded without a GL context.
    void SetUp() override {
        std::string why;
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    }
};

TEST_F(AiCharactersTest, ALevelWithoutSpawnersOrCharactersReportsZeros) {
    AiRun run([](GameRunFixture&, assets::Level&) {});
    EXPECT_NE(run.loadLines.find("ai spawners: 0, 0 characters held\n"), std::string::npos) << run.loadLines;
    EXPECT_NE(run.loadLines.find("ai conduct: 0 characters, 0 with AIRangeBound\n"), std::string::npos)
        << run.loadLines;
}

TEST_F(AiCharactersTest, ASpawnerHoldsItsCharactersHiddenAndDisabledUntilItReleasesThem) {
    // The fighters stand at z 5 and the spawner at z 0, so a released character's position tells
    // which of the two places it was put at.
    AiRun run([](GameRunFixture& f, assets::Level& l) {
        addFighter(f, l, "Goon2", {5, 0, 5}, 4);
        addFighter(f, l, "Goon3", {6, 0, 5}, 4);
        addSpawner(f, l, "Sp01", {5, 0, 0}, {"Goon2", "Goon3"}, 2);
    });
    ASSERT_NE(run.loadLines.find("ai spawners: 1, 2 characters held\n"), std::string::npos) << run.loadLines;
    game_level::LevelSession& s = *run.session;
    // Checked before any update runs: holding is already in force once the level has loaded. The
    // session keys characters by lower-case name.
    EXPECT_TRUE(s.objectState.hidden.count("goon2") != 0 && s.objectState.disabled.count("goon2") != 0);
    const std::string out = run.step(90);
    const std::size_t spawned = out.find("ai spawner sp01: spawned goon2 (slot 0, 1/2) at update ");
    ASSERT_NE(spawned, std::string::npos) << out;
    EXPECT_EQ(s.objectState.hidden.count("goon2"), 0u);
    EXPECT_EQ(s.objectState.disabled.count("goon2"), 0u);
    // Released at the spawner.
    const std::array<float, 16> world = s.characters->world("goon2").value();
    // Elements 12 and 14 are the x and z of the translation. X is 5 at both places, so z decides:
    // 0 is the spawner, 5 would be where the fighter was placed.
    EXPECT_FLOAT_EQ(world[12], 5);
    EXPECT_FLOAT_EQ(world[14], 0);
}

TEST_F(AiCharactersTest, TheConductCountsRangeBoundsAndABadCharacterSeesThePlayerOnce) {
    AiRun run([](GameRunFixture& f, assets::Level& l) {
        // The parameter finds its bound whatever the case, YARD for Yard, while Nowhere matches
        // none; hence two characters but one counted with a range bound.
        l.bounds.push_back(levelBound("Yard", {0, 0, 0}, {20, 5, 20}));
        addFighter(f, l, "Goon1", {0, 0, 6}, 4, {levelTextParam("AIRangeBound", "YARD")});
        addFighter(f, l, "Goon4", {40, 0, 40}, 4, {levelTextParam("AIRangeBound", "Nowhere")});
    });
    ASSERT_NE(run.loadLines.find("ai conduct: 2 characters, 1 with AIRangeBound\n"), std::string::npos)
        << run.loadLines;
    const std::string out = run.step(60);
    // Goon1 stands 6 from the origin, the distance reported. The line must appear once in 60
    // updates, so seeing the player is reported on the change and not on each update.
    EXPECT_EQ(occurrences(out, "ai conduct goon1: sees player1 at 6, AI state 2 at update "), 1u) << out;
    EXPECT_EQ(out.find("ai conduct goon4: sees"), std::string::npos) << out;
}

TEST_F(AiCharactersTest, AFallingEngagedCharacterInAnEnabledFallArrestBoundIsArrestedWithItsSound) {
    CombatKitSpec spec;
    spec.fallArrestSound = 77;
    AiRun run(
        [](GameRunFixture& f, assets::Level& l) {
            l.bounds.push_back(levelBound("FallArrest01", {10, 0, 10}, {3, 3, 3}));
            l.bounds.push_back(levelBound("FallArrestOff", {-10, 0, -10}, {3, 3, 3}));
            addFighter(f, l, "Goon1", {10, 0, 10}, 4);
            addFighter(f, l, "Goon2", {-10, 0, -10}, 4);
        },
        spec);
    game_level::LevelSession& s = *run.session;
    // Switches follow the order in which the bounds were added, so index 1 is FallArrestOff. Goon2
    // is inside it, which leaves the switch as the reason it isn't caught.
    s.runner.boundSwitches.at(1) = 0;  // the second bound switched off
    // The falling state is set directly, engaged and off the ground, so no fight has to be played
    // out first.
    for (const char* name : {"goon1", "goon2"}) {
        s.engaged.engage(name, true);
        s.engaged.setOnGround(name, false);
    }
    // Taken before the calls so that sounds logged earlier don't count.
    const std::size_t sounds = s.soundLog.size();
    testing::internal::CaptureStdout();
    // Called directly instead of through simulate, which keeps the printed update number equal to
    // s.updates below.
    s.updateFallArrest();
    s.updateFallArrest();  // caught once
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "character goon1: falls into fall arrest bound FallArrest01, auto arrested at update " +
                       std::to_string(s.updates) + "\n");
    ASSERT_EQ(s.soundLog.size(), sounds + 1);
    EXPECT_EQ(s.soundLog.back().second, 77);
}

TEST_F(AiCharactersTest, ADisabledCharacterIsReleasedFromTheEngagedTableAndNeverCaught) {
    AiRun run([](GameRunFixture& f, assets::Level& l) {
        l.bounds.push_back(levelBound("FallArrest01", {10, 0, 10}, {3, 3, 3}));
        addFighter(f, l, "Goon1", {10, 0, 10}, 4);
    });
    game_level::LevelSession& s = *run.session;
    // Same bound and falling state as a character that is caught; being disabled is the one
    // difference. The call prints nothing and drops the entry from the engaged table.
    s.engaged.engage("goon1", true);
    s.engaged.setOnGround("goon1", false);
    s.objectState.disabled.insert("goon1");
    testing::internal::CaptureStdout();
    s.updateFallArrest();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(s.engaged.engaged.count("goon1"), 0u);
}

}  // namespace
