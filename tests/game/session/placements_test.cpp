// Moving the player by other means than its own movement: the scripted pad and its "at"
// steps, the placements scripts queue, same-level entries and scene changes asked for by
// name or by walking into a bound, and the one-time reports of what nothing serves.
#include "game/session/level_session.hpp"

#include "assets/path_name_hash.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/player_session.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
namespace assets = vorel::assets;
using vorel::runtime::PadState;

// The game-run level with two start placements to move things to, the bounds of an exit to
// another level, of a lift inside this one and of an exit that belongs to another level,
// and scripts that ask for placements and scene changes.
constexpr std::array<float, 3> kTarget{3, 1, -2};
// The lift's entry lands here; its object is turned 180 degrees, so an arrival shows in both place
// and heading.
constexpr std::array<float, 3> kLiftArrival{-4, 0, 5};
constexpr std::array<float, 3> kExitBound{-10, 0, -10};
constexpr std::array<float, 3> kLiftBound{10, 0, 10};
// The bound lies in this level, while the one exit naming it is listed under WorldLevel_P.
// Standing here must therefore start nothing.
constexpr std::array<float, 3> kForeignBound{20, 0, -20};

// Extends the base game-run level and stores it under the same path, so sessions built from this
// fixture load the extended one. Each script added below serves one test case. The y angles of the
// two placements, 90 and 180 degrees, come back in the tests as headings of 16384 and 32768, a
// full turn being 65536.
GameRunFixture placementFixture() {
    assets::Level level = gameRunLevel();
    level.objects.push_back(levelObject("Target", "props/prop_box",
                                        {levelVec3Param("initialposition", kTarget),
                                         levelVec3Param("initialorientation", {0, 90, 0})},
                                        "Room1"));
    level.objects.push_back(levelObject("LiftArrival", "props/prop_box",
                                        {levelVec3Param("initialposition", kLiftArrival),
                                         levelVec3Param("initialorientation", {0, 180, 0})},
                                        "Room1"));
    // This assignment replaces the bounds of the base level, whereas objects and scripts are
    // appended to what it has.
    level.bounds = {levelBound("exitbound", kExitBound, {1, 2, 1}), levelBound("liftbound", kLiftBound, {1, 2, 1}),
                    levelBound("farbound", kForeignBound, {1, 2, 1})};
    // The names are in mixed case on purpose: this call has to find the player and the target
    // although the reports print names in lower case.
    level.scripts.push_back(levelScript("moveplayer", {scriptCall("positionplayer", {"Player1", "Target"})}));
    level.scripts.push_back(levelScript("movenowhere", {scriptCall("positionplayer", {"player1", "Nowhere"})}));
    level.scripts.push_back(levelScript("movecrate", {scriptCall("positionobject", {"Crate", "Target"})}));
    level.scripts.push_back(levelScript("movecratenowhere", {scriptCall("positionobject", {"Crate", "Nowhere"})}));
    // Both calls name the same bound, differing only in case, so one update carries two requests
    // for the lift.
    level.scripts.push_back(levelScript("golift", {scriptCall("scenechange", {"LiftBound"}), scriptCall("scenechange", {"liftbound"})}));
    level.scripts.push_back(levelScript("goexit", {scriptCall("scenechange", {"exitbound"})}));
    level.scripts.push_back(levelScript("gonowhere", {scriptCall("scenechange", {"nosuchbound"})}));
    // Calling domagic twice within one script puts a repeated name into a single run as well as
    // across runs.
    level.scripts.push_back(levelScript("magic", {scriptCall("domagic", {}), scriptCall("juggle", {}), scriptCall("domagic", {})}));
    // Names the data may carry: any byte, as a call's name or a placement's arguments.
    level.scripts.push_back(levelScript("rawcall", {scriptCall("\xff\xff\xff\x7f", {})}));
    // The newline and the tab sit inside the names, so the report has to escape both arguments and
    // not just the first.
    level.scripts.push_back(levelScript("rawmove", {scriptCall("positionobject", {"cr\nate", "no\twhere"})}));
    level.scripts.push_back(levelScript("rawfault", {scriptCall("callscript", {"no\rsuch"})}));
    return gameRunFixture().with("level", kGameRunLevel, levelFile(level));
}

// The entry point is kept only as a hash of its name. That is why the errors for a missing one can
// name the exit or the world level, but not the point itself.
vorel::runtime::SceneChangeObject exitObject(const std::string& name, const std::string& scene,
                                             const std::string& bound, const std::string& toWorld,
                                             const std::string& toFile, const std::string& entry) {
    return {name, scene, bound, vorel::runtime::SceneChangeDestination{toWorld, toFile, assets::nameHash(entry), 0}};
}

// The hub names level "t" WorldLevel_T; its exits: one to the player level, a lift back into
// level "t" (a same-level entry) and one of another world level whose bound level "t" has too.
void placementInputs(SessionInputs& inputs) {
    inputs.hub.objects = {levelObject("WorldLevel_T", "levels/t/t_main"), levelObject("WorldLevel_P", "levels/p/p_main")};
    // The order counts: a test takes the lift from the session's sceneChangeObjects by index 1. An
    // exit inserted before it would make that test request something else.
    inputs.sceneChanges = {
        exitObject("ExitToP", "WorldLevel_T", "exitbound", "WorldLevel_P", kGameRunPlayerLevel, "Player1Start"),
        exitObject("Lift", "WorldLevel_T", "liftbound", "WorldLevel_T", kGameRunLevel, "LiftArrival"),
        exitObject("Elsewhere", "WorldLevel_P", "farbound", "WorldLevel_P", kGameRunPlayerLevel, "Player1Start"),
    };
}

// Gives each test a session of its own on the placement level. Tests that go through a table call
// SetUp() again for each case, so that update numbers start at 0 and no pending request or queued
// placement carries over. A rig reference belongs to the session it came from and has to be
// fetched anew after such a call.
class Placements : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // The skip returns from SetUp() with the session still null; gtest then leaves out the
        // test body, which would dereference it.
        if (sharedGlContext(why) == nullptr) GTEST_SKIP() << why;
        session = std::make_unique<PlayerSession>(placementFixture(), placementInputs);
    }

    game_player::PlayerRig& addPlayer(const std::array<float, 3>& at) { return session->addPlayer(at); }

    // Starts a level script, then runs one update; what the update printed.
    std::string runScript(const std::string& name) {
        // A script that does not start is recorded as a failure, but the update still runs, so the
        // caller's own checks add their output.
        EXPECT_TRUE((*session)->runner.start(name)) << name;
        return session->step();
    }

    // Needs a player: call addPlayer() first, since the rig is dereferenced unchecked. The double
    // star goes through the unique_ptr and then through PlayerSession to the level session.
    std::array<float, 3> playerAt() const { return (**session).player->position(); }

    std::unique_ptr<PlayerSession> session;
};

// Steps are laid end to end, each covering its first update up to but not including the next
// step's first. With counts 3, 0, 2 and 1 the stick step covers 0 to 2, the touch step 3 and 4,
// the wide step 5, and nothing covers 6 onward.
TEST_F(Placements, TheScriptedPadIsThatOfTheStepCoveringTheUpdate) {
    game_options::ScriptStep stick;
    stick.stickX = 10;
    stick.stickY = -20;
    stick.count = 3;
    stick.buttons = vorel::runtime::kButtonA;
    game_options::ScriptStep at;  // zero updates long: covers nothing
    at.at = true;
    game_options::ScriptStep touch;
    touch.touch = true;
    touch.touchX = 300;
    touch.touchY = 200;
    touch.count = 2;
    game_options::ScriptStep wide;  // values beyond 16 bits keep their low 16 bits
    // 70000 - 65536 gives 4464, and the negative value below gives -4464 in the same way.
    wide.stickX = 70000;
    wide.stickY = -70000;
    // The touch flag stays off here, yet the coordinate is still passed on: the expected pad has
    // touching 0 and touchX 7.
    wide.touchX = 65536 + 7;
    wide.count = 1;
    (*session)->scriptSteps = {stick, at, touch, wide};

    struct Case {
        std::uint32_t n;
        PadState pad;
    };
    // The last two cases lie past the script's six updates, one just past and one near the top of
    // the 32-bit range, and both expect an idle pad.
    const Case cases[] = {
        {0, {vorel::runtime::kButtonA, 10, -20, 0, 0, 0}},
        {2, {vorel::runtime::kButtonA, 10, -20, 0, 0, 0}},  // last update of the first step
        {3, {0, 0, 0, 1, 300, 200}},                          // on the boundary: the next step that lasts
        {4, {0, 0, 0, 1, 300, 200}},
        {5, {0, 70000 - 65536, 65536 - 70000, 0, 7, 0}},
        {6, {}},  // past the end
        {4000000000u, {}},
    };
    for (const Case& c : cases) {
        const PadState pad = (*session)->scriptedPad(c.n);
        EXPECT_EQ(pad.buttons, c.pad.buttons) << c.n;
        EXPECT_EQ(pad.stickX, c.pad.stickX) << c.n;
        EXPECT_EQ(pad.stickY, c.pad.stickY) << c.n;
        EXPECT_EQ(pad.touching, c.pad.touching) << c.n;
        EXPECT_EQ(pad.touchX, c.pad.touchX) << c.n;
        EXPECT_EQ(pad.touchY, c.pad.touchY) << c.n;
    }
}

TEST_F(Placements, AnAtStepPlacesThePlayerExactlyAtTheUpdateItBegins) {
    game_player::PlayerRig& rig = addPlayer({0, 0, 0});
    // An arbitrary heading that no placement produces, so that "kept" and "set" can be told apart.
    rig.locomotion.heading = 1000;
    rig.locomotion.targetHeading = 1000;
    // Begins: at 0; the stick step 0..4; at 5 (twice, the second with a facing); 5..7.
    (*session)->scriptSteps = game_options::parseScript("at 1 0 1; 0 0 5; at 2.5 1 -3.25; at 7 0 8 90; 0 0 3");

    // Here n is the position in the scripted run, while the number in the printed lines is the
    // session's own update count. The session is never stepped in this test, so the lines for n =
    // 5 say "at update 0".
    struct Case {
        std::uint32_t n;
        std::string lines;
        std::array<float, 3> at;
        std::uint16_t heading;
    };
    // The cases share one rig and build on each other. The player is still at the origin for 3 and
    // 4 because update 0, where the first "at" step begins, is never asked for; 6 expects what 5
    // left behind.
    const Case cases[] = {
        {3, "", {0, 0, 0}, 1000},
        {4, "", {0, 0, 0}, 1000},
        // Both zero-length steps beginning at 5 apply, in order; without a facing the heading
        // stays, with 90 degrees it is a quarter turn of 65536.
        {5,
         "script teleport to 2.5 1 -3.25 at update 0\nscript teleport to 7 0 8 at update 0\n",
         {7, 0, 8},
         65536 / 4},
        {6, "", {7, 0, 8}, 65536 / 4},
    };
    for (const Case& c : cases) {
        // Set again before every case, so a zero afterwards can only come from that case's
        // placement.
        rig.vertical.fallSpeed = -3;
        testing::internal::CaptureStdout();
        (*session)->applyScriptTeleports(c.n);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.lines) << c.n;
        EXPECT_EQ(playerAt(), c.at) << c.n;
        EXPECT_EQ(rig.locomotion.heading, c.heading) << c.n;
        // The target heading is cut to 16 bits before comparing, so values a whole turn apart
        // count as equal.
        EXPECT_EQ(static_cast<std::uint16_t>(rig.locomotion.targetHeading), c.heading) << c.n;
        // A placement stops the fall it interrupted.
        EXPECT_EQ(rig.vertical.fallSpeed, c.lines.empty() ? -3.0f : 0.0f) << c.n;
    }
    // Set by the placement at 5 and still there after the call for 6, which placed nothing.
    EXPECT_EQ(rig.vertical.effects.stepPending, 1);
}

TEST_F(Placements, AScriptedRunGoingOnFromEarlierSessionsAppliesOnlyTheStepsStillAhead) {
    addPlayer({0, 0, 0});
    (*session)->scriptSteps = game_options::parseScript("at 1 0 1; 0 0 5; at 2 0 2; 0 0 3");
    (*session)->scriptEnd = 8;
    (*session)->updatesBefore = 3;
    std::string printed;
    // Seven updates are asked for, but with three of the eight already spent only five remain. The
    // session stops there, which the count below shows.
    for (int k = 0; k < 7; ++k) printed += session->step();
    EXPECT_EQ((*session)->updateCount(), 5u);
    // The step at update 5 is this session's update 2; the one at 0 was an earlier session's.
    EXPECT_NE(printed.find("script teleport to 2 0 2 at update 2\n"), std::string::npos) << printed;
    // Script position is the session's update plus updatesBefore, so this session begins at 3 and
    // must not catch up on a step that began at 0.
    EXPECT_EQ(printed.find("script teleport to 1 0 1"), std::string::npos) << printed;
    EXPECT_FLOAT_EQ(playerAt()[0], 2);
    EXPECT_FLOAT_EQ(playerAt()[2], 2);
}

// Covers the four pairings of player or crate with a known or unknown target. Only the player with
// a known target moves; the others leave the player's place, heading and visibility alone and
// print one line with both names in lower case.
TEST_F(Placements, ScriptPlacementsMoveThePlayerOrSayWhyNothingMoved) {
    const std::string notApplied =
        "PositionObject not applied (only the player, vehicles, level characters and placed props are moved): ";
    struct Case {
        const char* script;
        std::string line;  // the placement's line, empty for none
        bool moved;
    };
    const Case cases[] = {
        {"moveplayer", "", true},
        {"movenowhere", notApplied + "player1 to nowhere\n", false},
        {"movecrate", notApplied + "crate to target\n", false},
        {"movecratenowhere", notApplied + "crate to nowhere\n", false},
    };
    for (const Case& c : cases) {
        SetUp();
        game_player::PlayerRig& rig = addPlayer({0, 0, 0});
        rig.locomotion.heading = 1000;
        rig.locomotion.targetHeading = 1000;
        // Hidden beforehand, so that being visible afterwards is the work of the placement.
        rig.setVisible(*(*session)->scene, false);
        const std::string printed = runScript(c.script);
        // Cuts the report out of everything the update printed, from "Position" through the end of
        // its line. When the word is absent the result is an empty string, which matches a case
        // that expects no line.
        const std::size_t at = printed.find("Position");
        EXPECT_EQ(at == std::string::npos ? std::string() : printed.substr(at, printed.find('\n', at) + 1 - at), c.line)
            << c.script;
        if (c.moved) {
            // The target's start placement and its heading of 90 degrees; the vertical state
            // starts afresh and the player hidden before shows again.
            EXPECT_EQ(playerAt(), kTarget) << c.script;
            EXPECT_EQ(rig.locomotion.heading, 65536 / 4) << c.script;
            EXPECT_EQ(rig.vertical.fallSpeed, 0.0f) << c.script;
            EXPECT_EQ(rig.vertical.effects.nodeShow, 0) << c.script;
            EXPECT_TRUE((*session)->scene->instanceVisible(rig.instance.body)) << c.script;
        } else {
            EXPECT_EQ(playerAt()[0], 0.0f) << c.script;
            EXPECT_EQ(playerAt()[2], 0.0f) << c.script;
            EXPECT_EQ(rig.locomotion.heading, 1000) << c.script;
            EXPECT_FALSE((*session)->scene->instanceVisible(rig.instance.body)) << c.script;
        }
    }
}

// No update is run here: the placement a startup script queues has to be carried out while the
// session is being built.
TEST_F(Placements, AStartupScriptPlacesThePlayerAtLoad) {
    assets::Level level;
    level.objects = {levelObject("Player1Start", "props/prop_box", {}, "Room1"),
                     levelObject("Target", "props/prop_box",
                                 {levelVec3Param("initialposition", kTarget),
                                  levelVec3Param("initialorientation", {0, -90, 0})},
                                 "Room1")};
    level.scripts = {levelScript("startup", {scriptCall("positionplayer", {"player1", "target"})})};
    // Builds its own session on the player level; the one from SetUp() goes unused, though its
    // skip without a GL context still applies.
    PlayerSession loaded(gameRunFixture().with("level", kGameRunPlayerLevel, levelFile(level)),
                         [](SessionInputs& inputs) { inputs.options.levelPath = kGameRunPlayerLevel; });
    ASSERT_TRUE(loaded->player);
    EXPECT_EQ(loaded->player->position(), kTarget);
    // A facing of -90 degrees wraps round to three quarters of a turn, 49152, because the heading
    // is unsigned.
    EXPECT_EQ(loaded->player->locomotion.heading, 65536 * 3 / 4);
    // The queue must be empty after loading, or the first update would place the player a second
    // time.
    EXPECT_TRUE(loaded->runner.takePlacements().empty());
}

// A request and its effect are one update apart: update 0 only announces the entry and marks the
// flow pending, and update 1 moves the player and clears it. Both ways of asking have to take this
// same path.
TEST_F(Placements, ASameLevelEntryByNameOrByBoundMovesThePlayerTheUpdateAfter) {
    struct Case {
        const char* what;
        std::array<float, 3> start;
        const char* script;  // null: walk into the bound
    };
    const Case cases[] = {
        // The script asks twice in one update: the flow takes the first and drops the second.
        {"by name", {0, 0, 0}, "golift"},
        {"by bound", kLiftBound, nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        game_player::PlayerRig& rig = addPlayer(c.start);
        const std::string first = c.script != nullptr ? runScript(c.script) : session->step();
        EXPECT_NE(first.find("same-level entry requested by Lift at update 0\n"), std::string::npos) << c.what << first;
        // The inner search finds the first request and the outer one resumes one character further
        // on, beyond the start of that line. Only a second request could match.
        EXPECT_EQ(first.find("same-level entry requested by Lift", first.find("requested by Lift") + 1),
                  std::string::npos)
            << c.what << first;
        EXPECT_EQ(first.find("same-level entry Lift to"), std::string::npos) << c.what;
        EXPECT_TRUE((*session)->sameLevelFlow.pending) << c.what;
        // While it is under way a second request is turned down without a word.
        testing::internal::CaptureStdout();
        (*session)->requestSameLevelEntry(&(*session)->sameLevelEntries.at(0));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;

        const std::string second = session->step();
        EXPECT_NE(second.find("same-level entry Lift to LiftArrival at update 1\n"), std::string::npos)
            << c.what << second;
        EXPECT_FLOAT_EQ(playerAt()[0], kLiftArrival[0]) << c.what;
        EXPECT_FLOAT_EQ(playerAt()[2], kLiftArrival[2]) << c.what;
        EXPECT_EQ(rig.locomotion.heading, 65536 / 2) << c.what;
        EXPECT_FALSE((*session)->sameLevelFlow.pending) << c.what;
        // A same-level entry ends inside the loaded level, so the frame loop must not be handed a
        // level to load.
        EXPECT_FALSE((*session)->pendingSceneSwitch()) << c.what;
    }
}

TEST_F(Placements, ASameLevelEntryWithoutItsDestinationEndsTheRun) {
    addPlayer({0, 0, 0});
    // No object of the level is called "Gone", so the hash matches nothing. The entry is passed in
    // directly, without a request or a flow.
    const vorel::runtime::SameLevelEntry broken{"Broken", "brokenbound", assets::nameHash("Gone")};
    try {
        (*session)->applySameLevelEntry(broken);
        // FAIL() records the failure and returns; it is not one of the exceptions caught below, so
        // a missing error cannot pass unnoticed.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "same-level entry destination point missing for Broken");
    }
}

// The updates run as follows: the request at 0, one update without buttons at 1, A pressed at 2
// and held, and the release at 6, four updates after the press. The count is 6 before that last
// update and 7 after it.
TEST_F(Placements, WalkingIntoAnExitAsksForTheSceneChangeTheFrameLoopFollows) {
    game_player::PlayerRig& rig = addPlayer(kExitBound);
    std::string printed = session->step();
    EXPECT_NE(printed.find("scene change requested by ExitToP at update 0\n"), std::string::npos) << printed;
    // The change waits for a press of A, then four more updates; holding A is no press.
    const PadState a{vorel::runtime::kButtonA, 0, 0, 0, 0, 0};
    printed = session->step();
    // The rig's horizontal position is x and z; height is held elsewhere.
    rig.locomotion.position = {0, 0};  // leaving the bound changes nothing now
    for (std::uint32_t update = 2; update < 6; ++update) {
        session->step(a);
        EXPECT_FALSE((*session)->pendingSceneSwitch()) << update;
    }
    EXPECT_EQ((*session)->updateCount(), 6u);
    // A is held since update 2, so it was pressed there; nothing else of the level runs.
    session->step(a);
    // Must stop the test on failure, as the next line dereferences the destination.
    ASSERT_TRUE((*session)->pendingSceneSwitch());
    const vorel::runtime::SceneChangeDestination& released = *(*session)->pendingSceneSwitch();
    EXPECT_EQ(released.worldLevel, "WorldLevel_P");
    EXPECT_EQ(released.levelFile, kGameRunPlayerLevel);
    EXPECT_EQ(released.entryHash, assets::nameHash("Player1Start"));
    EXPECT_EQ((*session)->updateCount(), 7u);
    // Releasing the destination also ends the flow, so the same change is not still waiting
    // afterwards.
    EXPECT_FALSE((*session)->sceneChangeFlow.pending);
}

TEST_F(Placements, OnlyExitsOfThisLevelToAnotherOneStartASceneChange) {
    struct Case {
        const char* what;
        std::array<float, 3> start;
        const char* script;
        std::string line;
    };
    // The second case stands in a bound the level really has, but its exit belongs to
    // WorldLevel_P; the third asks for a name that matches no bound.
    const Case cases[] = {
        {"the exit by name", {0, 0, 0}, "goexit", "scene change requested by ExitToP at update 0\n"},
        {"another level's exit", kForeignBound, nullptr, ""},
        {"a name nothing has", {0, 0, 0}, "gonowhere", ""},
    };
    for (const Case& c : cases) {
        SetUp();
        addPlayer(c.start);
        const std::string printed = c.script != nullptr ? runScript(c.script) : session->step();
        const std::size_t at = printed.find("scene change requested");
        EXPECT_EQ(at == std::string::npos ? std::string() : printed.substr(at, printed.find('\n', at) + 1 - at), c.line)
            << c.what;
        EXPECT_EQ(static_cast<bool>((*session)->sceneChangeFlow.pending), !c.line.empty()) << c.what;
    }
    // The lift leads into the loaded level: a same-level entry's business, never a scene change.
    SetUp();
    // Index 1 is the lift in the order of placementInputs(). It and the null request after it are
    // both turned down without output and without starting a flow.
    testing::internal::CaptureStdout();
    (*session)->requestSceneChange(&(*session)->sceneChangeObjects.at(1));
    (*session)->requestSceneChange(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE((*session)->sceneChangeFlow.pending);
}

// What has been reported is remembered across script runs, so the second run of the same script
// prints nothing about its functions, while a trigger event new to that update still gets its
// line.
TEST_F(Placements, EachUnservedFunctionAndTriggerEventIsReportedOnce) {
    std::string printed = runScript("magic");
    EXPECT_NE(printed.find("script function without handler (continues at once): domagic\n"
                           "script function without handler (continues at once): juggle\n"),
              std::string::npos)
        << printed;
    (*session)->runner.unknownTriggerEvents.push_back("somethingodd");
    printed = runScript("magic");
    EXPECT_EQ(printed.find("without handler"), std::string::npos) << printed;
    EXPECT_NE(printed.find("script trigger event without check (never fires): somethingodd\n"), std::string::npos)
        << printed;
    // "without" occurs in both kinds of report, so this one search covers functions and trigger
    // events alike.
    printed = session->step();
    EXPECT_EQ(printed.find("without"), std::string::npos) << printed;
}

TEST_F(Placements, NamesFromTheDataAreEchoedEscaped) {
    addPlayer({0, 0, 0});
    struct Case {
        const char* script;
        const char* line;
    };
    // Bytes outside printable ASCII appear as a backslash, x and two hex digits, so a name cannot
    // break its report across lines. The last expected text stops before the update number, since
    // the cases share one session and the number depends on their order.
    const Case cases[] = {
        {"rawcall", "script function without handler (continues at once): \\xff\\xff\\xff\\x7f\n"},
        {"rawmove", "moved): cr\\x0aate to no\\x09where\n"},
        {"rawfault", "script fault: callscript of a script the level does not have: no\\x0dsuch at update "},
    };
    for (const Case& c : cases) {
        const std::string printed = runScript(c.script);
        EXPECT_NE(printed.find(c.line), std::string::npos) << c.script << "\n" << printed;
    }
    (*session)->runner.unknownTriggerEvents.push_back("odd\x1b[2J");
    // Only the escape byte is rewritten; the printable "[2J" after it stays as it is.
    const std::string printed = session->step();
    EXPECT_NE(printed.find("script trigger event without check (never fires): odd\\x1b[2J\n"), std::string::npos)
        << printed;
}

// Works on the archive alone, without a session or a GL context. The first case names a level file
// the archive lacks, the second an existing level without the entry point.
TEST(SceneChangeDestination, AMissingLevelOrEntryPointEndsTheRun) {
    FixtureArchive files(gameRunFixture().writer());
    struct Case {
        const char* file;
        const char* entry;
        std::string error;
    };
    const Case cases[] = {
        {"levels/levels/q/q_main.blvl", "Player1Start", "not in archive: levels/levels/q/q_main.blvl"},
        {kGameRunPlayerLevel, "Nowhere", "scene change destination point missing in WorldLevel_P"},
    };
    for (const Case& c : cases) {
        game_options::Options options;
        const game_options::Options before = options;
        // The count and the flag below are marker values: a failed advance has to leave them, and
        // the level path, as they were.
        std::uint32_t count = 5;
        bool after = false;
        const vorel::runtime::SceneChangeDestination destination{"WorldLevel_P", c.file, assets::nameHash(c.entry), 0};
        try {
            game_level::advanceToDestination(files.archive(), options, destination, 9, count, after);
            // ADD_FAILURE() does not return, so the checks after the catch and the remaining case
            // still run.
            ADD_FAILURE() << "no error for " << c.file;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.error);
        }
        EXPECT_EQ(count, 5u);
        EXPECT_FALSE(after);
        EXPECT_EQ(options.levelPath, before.levelPath);
    }
}

}  // namespace
