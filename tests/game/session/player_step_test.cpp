// The player step of a level update: holds take the stick away, the clip that takes the body
// wins over the move's, detective mode swaps in its role clips, the step stands still during
// an in-engine cutscene and without a player, and scripted runs log the player's height.
#include "game/session/level_session.hpp"

#include "assets/table.hpp"
#include "tests/runtime/script/script_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/table_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
using game_level::PlayerBodyClipInput;

// The stick pushed fully up.
constexpr vorel::runtime::PadState kStickUp{0, 0, 145};

TEST(SessionPlayerStep, AHeldPlayerGetsNoStick) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    struct Case {
        const char* what;
        std::function<void(game_level::LevelSession&)> hold;
    };
    const Case cases[] = {
        {"free", [](game_level::LevelSession&) {}},
        {"picking up",
         [](game_level::LevelSession& s) {
             s.carry.objects.resize(1);
             s.carry.phase = 1;
             s.carry.phaseObject = 0;
         }},
        {"building", [](game_level::LevelSession& s) { s.builditPlayer.building = true; }},
        {"director shot", [](game_level::LevelSession& s) { s.runner.director.active = true; }},
        {"waypoint holding the vehicle", [](game_level::LevelSession& s) { s.runner.waypoints.vehicleHeld = true; }},
        {"detective switching",
         [](game_level::LevelSession& s) { s.detective.playerState = vorel::runtime::DetectivePlayerState::Entering; }},
        {"scanner out and building",
         [](game_level::LevelSession& s) {
             s.scanner.phase = vorel::runtime::ScannerPhase::TakingOut;
             s.builditPlayer.building = true;
         }},
    };
    for (const Case& c : cases) {
        PlayerSession session;
        game_player::PlayerRig& rig = session.addPlayer({0, 0, 0}, {155, 183, 556});
        for (int k = 0; k < 5; ++k) {
            c.hold(*session);  // building ends by itself outside a pile's zone: hold it again
            session.step(kStickUp);
        }
        const bool moved = rig.locomotion.position[0] != 0 || rig.locomotion.position[1] != 0;
        EXPECT_EQ(moved, std::string(c.what) == "free") << c.what;
    }
}

TEST(SessionPlayerStep, TheBodyClipGoesToTheFirstThatClaimsIt) {
    struct Case {
        PlayerBodyClipInput input;
        int clip;
    };
    // carry phase clip, building, super build-it state, lever state, lever clip, scanner clip
    const Case cases[] = {
        {{0, false, 0, 0, 0, 0}, 0},         {{556, true, 387, 76, 90, 519}, 556},
        {{0, true, 387, 76, 90, 519}, 183},  {{0, false, 387, 76, 90, 519}, 678},
        {{0, false, 5, 76, 90, 519}, 582},   {{0, false, 0, 76, 90, 519}, 90},
        {{0, false, 0, 76, 0, 519}, 519},    {{0, false, 0, 20, 90, 519}, 519},
        {{0, false, 0, 0, 0, 520}, 520},
    };
    for (const Case& c : cases) {
        const PlayerBodyClipInput& in = c.input;
        EXPECT_EQ(game_level::playerBodyClip(in), c.clip)
            << in.carryPhaseClip << ' ' << in.building << ' ' << in.superBuilditState << ' ' << in.switchUseState
            << ' ' << in.switchUseClip << ' ' << in.scannerClip;
    }
}

// An animation table whose third sheet gives the roles: run (2) becomes 300 and idle (0) 301.
vorel::runtime::DetectiveRoles roles() {
    TableSheetSpec filler;
    filler.types = {1};
    filler.rows = {{0}};
    TableSheetSpec rows;
    rows.types = std::vector<std::uint8_t>(8, 1);
    rows.rows = {{0, 2, 0, 0, 0, 0, 0, 300}, {0, 0, 0, 0, 0, 0, 0, 301}};
    return vorel::runtime::DetectiveRoles(vorel::assets::parseTable(writeTable(std::vector<TableSheetSpec>{filler, filler, rows})));
}

TEST(SessionPlayerStep, ClipsFollowBuildingCarryingAndDetectiveMode) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    game_player::PlayerRig& rig = session.addPlayer({0, 0, 0}, {183, 275, 301});
    session.step();
    EXPECT_EQ(rig.clip, 0);
    EXPECT_EQ(rig.locomotion.runClip, 2);
    EXPECT_EQ(rig.locomotion.carryPace, 0);

    session->builditPlayer.building = true;
    session.step();
    EXPECT_EQ(rig.clip, 183);

    // A large object in the hands slows the player.
    session->carry.objects.resize(1);
    session->carry.objects[0].small = false;
    session->carry.objects[0].carried = true;
    session->carry.carried = 0;
    session.step();
    EXPECT_EQ(rig.locomotion.carryPace, 1);
    session->carry.objects.clear();
    session->carry.carried = -1;

    // Detective mode: its role clips stand in for running and for standing.
    session->detectiveRoles = roles();
    session->detective.inDetectiveMode = true;
    session.step();
    EXPECT_EQ(rig.locomotion.runClip, 300);
    EXPECT_EQ(rig.locomotion.slowPace, 1);
    EXPECT_EQ(rig.clip, 301);
    // The detective set's own clip comes first (275 while entering), but only when loaded.
    session->detective.playerState = vorel::runtime::DetectivePlayerState::Entering;
    session.step();
    EXPECT_EQ(rig.clip, 275);
    session->detective.playerState = vorel::runtime::DetectivePlayerState::Leaving;  // 276: not loaded
    session.step();
    EXPECT_EQ(rig.clip, 301);
}

TEST(SessionPlayerStep, NothingOfTheStepRunsWithoutThePlayerOrDuringACutscene) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    // The fixture's stud stands 2 units above the origin: a player there collects it.
    const auto studWaiting = [](game_level::LevelSession& s) {
        return s.studs.studs.at(0).state == vorel::runtime::StudState::waiting;
    };
    {
        PlayerSession session;
        session.step(kStickUp);
        EXPECT_TRUE(studWaiting(*session));
    }
    {
        PlayerSession session;
        game_player::PlayerRig& rig = session.addPlayer({0, 0, 0});
        session->runner.cutscenes.playing = vorel::runtime::CutscenePlaying{};
        rig.soundCalls.push_back({});  // the step would start by clearing it
        session.step(kStickUp);
        EXPECT_TRUE(studWaiting(*session));
        EXPECT_EQ(rig.soundCalls.size(), 1u);
        EXPECT_EQ(rig.locomotion.position, (std::array<float, 2>{0, 0}));
        EXPECT_TRUE(session->soundLog.empty());
        // Once it ends, the player collects the stud; its collect call is logged (no audio).
        session->runner.cutscenes.playing.reset();
        session.step();
        EXPECT_FALSE(studWaiting(*session));
        EXPECT_EQ(session->soundLog.size(), 1u);
    }
}

TEST(SessionPlayerStep, TheAiCoreHearsWhereThePlayerStandsBeforeTheScripts) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    const vorel::runtime::AiCore& core = session->aiCore->core();
    session.step();
    EXPECT_EQ(core.character("player1"), nullptr);  // no player, nothing to tell
    session.addPlayer({3, 0, 5});
    session.step();
    const vorel::runtime::AiCharacter* player1 = core.character("player1");
    ASSERT_NE(player1, nullptr);
    ASSERT_TRUE(player1->position);
    EXPECT_EQ(*player1->position, (std::array<float, 3>{3, 0, 5}));
}

TEST(SessionPlayerStep, TriggersFollowThePlayerOnlyWhileThereIsOne) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    // A box "Gate" around the origin whose entry counts in the level variable "entries".
    vorel::assets::Level level = gameRunLevel();
    level.bounds.push_back(levelBound("Gate", 3, {0, 0, 0}, {1, 1, 1}));
    level.scripts.push_back(levelScript("enterGate", {scriptCall("=+", {"entries", "entries", "+", "1"})}));
    level.triggers.push_back(levelTrigger("onEnter", "", "enterGate", "BoundEntered", "gate"));
    PlayerSession session(gameRunFixture().with("level", kGameRunLevel, levelFile(level)));
    const auto entries = [&] { return session->runner.variable("entries").value_or(0); };
    for (int k = 0; k < 3; ++k) session.step();
    EXPECT_EQ(entries(), 0);  // no player, no trigger checks
    game_player::PlayerRig& rig = session.addPlayer({5, 0, 0});
    session.step();
    rig.locomotion.position = {0, 0};
    session.step();  // the check sees the entry and starts the script ...
    session.step();  // ... which runs in the next update
    EXPECT_EQ(entries(), 1);
}

TEST(SessionPlayerStep, ScriptedRunsLogTheHeightOncePerUpdate) {
    std::string why;
    if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
    PlayerSession session;
    session.addPlayer({0, 0, 0});
    game_options::ScriptStep idle;
    idle.count = 3;
    session->scriptSteps = {idle};
    session->scriptEnd = 3;
    for (int k = 0; k < 4; ++k) session.step();  // the fourth is past the script's end
    EXPECT_EQ(session->heightLog, (std::vector<float>{0, 0, 0}));
}

}  // namespace
