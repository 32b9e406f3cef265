// The game program's smallest level run, as a user starts it: start-up order and failures,
// the load report, the frame loop's counts and the screenshot.
#include "assets/path_name_hash.hpp"
#include "save/save_image.hpp"
#include "tests/support/bitmap_reader.hpp"
#include "tests/support/game_program.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/model_writer.hpp"
#include "tests/support/process.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/texture_writer.hpp"
#include "tests/support/traversal_kit.hpp"
#include "tests/support/anim_writer.hpp"
#include "tests/support/player_fixture.hpp"
#include "tests/support/use_objects_kit.hpp"
#include "tests/support/world_objects_kit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

// Runs the real game program as a child process and judges it by exit code, output, screenshot and
// save file. A case builds a GameRunFixture, changes it where needed and calls run, which writes
// it as an archive and starts the program with the case's options. Because the program is a
// separate process, two runs in one case share nothing but the files in dir, which is how the save
// cases carry state from one run to the next.
class GameRun : public ::testing::Test {
protected:
    // Writes the fixture (less the parts named) and returns the archive arguments.
    std::vector<std::string> archiveArgs(const GameRunFixture& fixture) { return game.archiveArgs(fixture); }

    // The case's environment passes through gameRunSettings, so it adds to or overrides the common
    // settings. An entry without a value takes a variable away, as the OpenGL case does with the
    // Mesa overrides.
    ProgramResult run(const GameRunFixture& fixture, std::vector<std::string> args,
                      std::vector<std::pair<std::string, std::optional<std::string>>> environment = {}) {
        return game.run(fixture, args, gameRunSettings(std::move(environment)));
    }

    // The fixture's level as parsed, for a case to add objects to and write back.
    static assets::Level fixtureLevel(const GameRunFixture& fixture) {
        // Stays an empty level if no part holds kGameRunLevel; that is not reported as an error. A
        // case edits the returned copy, so its changes reach the program only after fixture.with
        // stores the level again under the same name.
        assets::Level parsed;
        for (const auto& part : fixture.parts) {
            for (const auto& [name, bytes] : part.second) {
                if (name == kGameRunLevel) parsed = assets::parseLevel(bytes);
            }
        }
        return parsed;
    }

    // One update of the fixture's level, ending with its screenshot: enough for the load report.
    ProgramResult loadRun(const GameRunFixture& fixture) {
        // A copy, since level is shared and constant; the options of the case go behind it.
        std::vector<std::string> args = level;
        args.insert(args.end(), {"--screenshot", shot, "--frames", "1"});
        return run(fixture, args);
    }

    // The order of these members matters: dir refers into game and shot is built from dir, and
    // members are initialised in the order they are declared.
    GameProgram game{VOREL_GAME};
    TempDir& dir = game.dir;
    std::string shot = (dir.path() / "out.bmp").string();
    // The window size is part of the pixel checks: their coordinates hold for 960x600 only.
    const std::vector<std::string> level = {"--level", kGameRunLevel, "--window", "960x600"};
};

TEST_F(GameRun, StartUpFailuresEndTheRunWithOneLine) {
    struct Case {
        // Names the row in a failure through SCOPED_TRACE.
        const char* what;
        GameRunFixture fixture;
        std::vector<std::string> args;
        // A row that sets a variable here also runs without a display, so its failure has to come
        // before the program needs one.
        std::vector<std::pair<std::string, std::optional<std::string>>> environment;
        std::string err;  // after "vorel-game: "
    } cases[] = {
        {"no hub", gameRunFixture().without("hub"), {}, {}, "not in archive: levels/levels/lvl_the_city.blvl"},
        {"bad hidden flag", gameRunFixture(), {}, {{"VOREL_HIDDEN_WINDOW", std::string("2")}},
         "VOREL_HIDDEN_WINDOW: expected 0 or 1, got '2'"},
        {"unknown variable", gameRunFixture(), {"--set-variable", "nope=1"}, {},
         "--set-variable: no level variable named 'nope'"},
        {"script without a player start", gameRunFixture(), {"--script", "0 0 5"}, {},
         "--script needs a level with a player start"},
        {"no level", gameRunFixture().without(kGameRunLevel), {}, {}, std::string("not in archive: ") + kGameRunLevel},
        {"player without its character", gameRunFixture().without("levels/chars/char_police.blvl"),
         {"--level", kGameRunPlayerLevel}, {}, "not in archive: levels/chars/char_police.blvl"},
        {"unknown called script", gameRunFixture(), {"--call-script", "nosuch"}, {}, "no level script nosuch"},
        {"no particle definitions", gameRunFixture().without("particles"), {}, {},
         "not in archive: particles/particledefs.bprt"},
        {"a particle definition past the file's", gameRunFixture(), {"--particle", "2 0 0 0"}, {},
         "--particle: definition 2 is outside the 2 definitions of the file"},
        {"no navigation file", gameRunFixture().without("nav"), {}, {},
         std::string("nav file not in archive: ") + kGameRunNavFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows without an environment need a real display to get as far as their failure, so they
        // are skipped where there is none.
        if (c.environment.empty() && !haveDisplay()) continue;
        std::vector<std::string> args = level;
        // The row's options come last, so a --level in the row replaces the one from level: the
        // last value wins.
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult result = run(c.fixture, args, c.environment);
        EXPECT_EQ(result.exitCode, 1);
        // The whole of stderr is compared, so a second line or a warning would fail the case too.
        EXPECT_EQ(result.err, "vorel-game: " + c.err + "\n");
    }
    // The controls file is the first thing opened.
    std::vector<std::string> args = archiveArgs(gameRunFixture());
    args.insert(args.end(), {"--config", "missing/controls.cfg", "--level", kGameRunLevel});
    // Started through runProgram with the archive arguments alone, and not skipped without a
    // display, as the program ends before it opens a window. The empty stdout shows that no report
    // line came first.
    const ProgramResult missing = runProgram(VOREL_GAME, args);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "vorel-game: cannot open controls: missing/controls.cfg\n");
}

// The script text reads as stick X, stick Y and number of updates, so "0 0 5" leaves the stick at
// rest for 5 updates.
TEST_F(GameRun, AScriptedRunStepsThePlayerLevelAndReportsThePlayer) {
    REQUIRE_DISPLAY();
    const ProgramResult result = run(gameRunFixture(), {"--level", kGameRunPlayerLevel, "--window", "960x600", "--script",
                                                        "0 0 5", "--start", "1 2 3", "--facing", "90"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // This line gives the place from the level file, 0 0 0 with yaw 0, although --start and
    // --facing are set; their effect shows in the two lines after it.
    EXPECT_NE(result.out.find("player at 0 0 0, yaw 0, character 2 (head_police)\n"), std::string::npos) << result.out;
    // With the stick at rest the player stays where the options put it.
    EXPECT_NE(result.out.find("scripted: 5 updates, player moved 0 units, facing 16384, run timer 0, height 2\n"),
              std::string::npos)
        << result.out;
    // The end position repeats --start. The facing of 16384 above is 90 degrees in units of 65536
    // to a turn: 90 / 360 * 65536.
    EXPECT_NE(result.out.find("player ended at 1 2 3\n"), std::string::npos) << result.out;
    // The player's HUD: the police character's four hearts and the new game's empty counter.
    EXPECT_NE(result.out.find("hud: 4 hearts, stud display 0, bar state "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("hud super bricks: shown count 0, number hidden\n"), std::string::npos) << result.out;
}

TEST_F(GameRun, CollectedAndScriptStudsCountOnTheCounterAndTheHud) {
    REQUIRE_DISPLAY();
    // Level "p" in full: the kind-1 stud at the start is collected and banked within the run,
    // and the startup script adds 250.
    assets::Level playerLevel = gameRunPlayerLevel(true);
    assets::LevelScript startup;
    // Scripts are stored under the hash of their name, so the level finds its startup script by
    // this value and not by text.
    startup.nameHash = assets::nameHash("startup");
    assets::ScriptCall add;
    add.command = "addstuds";
    add.args = {"250"};
    startup.calls = {add};
    // Replaces the level's scripts instead of adding to them, so the studs from scripts are
    // exactly these 250.
    playerLevel.scripts = {startup};
    // The edited level goes in after withFullPlayerLevel, under the same name, so that it is the
    // one the program loads. The 40 updates leave time for the stud to be both collected and
    // banked.
    const ProgramResult result =
        run(gameRunFixture().withFullPlayerLevel().with("level", kGameRunPlayerLevel, levelFile(playerLevel)),
            {"--level", kGameRunPlayerLevel, "--window", "960x600", "--script", "0 0 40"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(" 2 studs (1 visible)"), std::string::npos) << result.out;
    // 250 from the script and 100 for the stud give 350. "0 collecting" shows that the stud is
    // fully banked, not still on its way to the counter.
    EXPECT_NE(result.out.find("studs: counter 350, 0 collecting, 1 collected, 0 left\n"), std::string::npos)
        << result.out;
    // The text stops before the bar's state, which this case does not settle.
    EXPECT_NE(result.out.find("hud: 4 hearts, stud display 350, bar state "), std::string::npos) << result.out;
}

TEST_F(GameRun, AScriptedStickStepWalksThePlayer) {
    REQUIRE_DISPLAY();
    const ProgramResult result =
        run(gameRunFixture(), {"--level", kGameRunPlayerLevel, "--window", "960x600", "--script", "0 150 10"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string prefix = "scripted: 10 updates, player moved ";
    const std::size_t at = result.out.find(prefix);
    // Must stop the case when the line is not found: adding the prefix length to npos would wrap
    // round to a small offset and read a number from the wrong place.
    ASSERT_NE(at, std::string::npos) << result.out;
    // stod reads up to the first character that is not part of a number, so the rest of the line
    // does no harm. How far 10 updates carry the player is left open; it just has to be more than
    // nothing.
    EXPECT_GT(std::stod(result.out.substr(at + prefix.size())), 0.0) << result.out;
}

TEST_F(GameRun, WithoutAFourSixContextTheRunEnds) {
    // The dummy video driver has no GL at all; a plain software context is older than 4.6.
    for (const auto& environment :
         std::vector<std::vector<std::pair<std::string, std::optional<std::string>>>>{
             {{"SDL_VIDEODRIVER", std::string("dummy")}},
             {{"MESA_GL_VERSION_OVERRIDE", std::nullopt}, {"MESA_GLSL_VERSION_OVERRIDE", std::nullopt}}}) {
        // The row with two variables is the Mesa one, and it needs a display; the dummy driver
        // does not. The size is what tells them apart, so another variable in the first row would
        // make it skip as well.
        if (environment.size() == 2 && !haveDisplay()) continue;
        const ProgramResult result = run(gameRunFixture(), level, environment);
        EXPECT_EQ(result.exitCode, 1);
        // Compared as a prefix, because the reason behind it depends on the driver.
        EXPECT_EQ(result.err.rfind("vorel-game: no OpenGL 4.6 context: ", 0), 0u) << result.err;
    }
}

TEST_F(GameRun, TheSmallestRunReportsItsLoadAndSavesTheFifthFrame) {
    REQUIRE_DISPLAY();
    std::vector<std::string> args = level;
    // The frame count shows up again in the last line of the report, as the number of updates
    // done.
    args.insert(args.end(), {"--screenshot", shot, "--frames", "5"});
    const ProgramResult result = run(gameRunFixture(), args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Level 3 "t" of the sample tables: a new game enters it with nothing collected; the
    // tables' party row for the level is empty. The loading screen keeps the run's volumes.
    const std::vector<std::string> expected = {
        "nested objects drawn: 0",
        "ai spawners: 0, 0 characters held",
        "ai conduct: 0 characters, 0 with AIRangeBound",
        "particle objects: 0, fall arrest bounds: 0",
        "save: writing disabled (APPDATA is not set)",
        "save: level entry 3, studs 0, super bricks 0",
        "loading screen: sound volume 10, music volume 8",
    };
    const std::vector<std::string> lines = reportLinesOf(result.out);
    ASSERT_GE(lines.size(), 16u) << result.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), expected) << result.out;
    // The ids behind this prefix are not checked, just that the party line names level 3 and comes
    // eighth.
    EXPECT_EQ(lines[7].rfind("party: level 3, ids", 0), 0u) << lines[7];
    EXPECT_EQ(lines[8].rfind("save: slot 0, level 3, no saved state of the level, unlocked levels 0x", 0), 0u)
        << lines[8];
    // The number of updates the startup script takes comes from the fixture, so a change to that
    // script has to change the constant as well.
    EXPECT_EQ(lines[9], "scripts: startup ended after " + std::to_string(kGameRunStartupUpdates) +
                            " updates, 0 threads running");
    // The world objects' load lines, in load order, each feature's count of nothing, then the
    // scene entries.
    const std::vector<std::string> worldObjects = {
        "wobbly props: 0, bouncers: 0",
        "takedown: 0 takedown moves, 0 timing rows",
        "doors: 0",
        "build-its: 0",
        "traffic lights: 0 in 0 junctions",
        "pushables: 0",
        "super build-its: 0",
        "fast travel pads: 0",
        "debris objects: 0, super debris objects: 0",
        "carry objects: 0, carry targets: 0",
        "detective: 0 spots, 0 reveal spots, 0 reveal props",
        "switches: 0",
        "scanner zones: 0, scannable objects: 0",
        "zipline anchors: 0",
        "climbing bricks: 0",
        "climb bars: 0, corner rails: 0",
        "poles: 0",
        "ladders: 0",
        "fence vaults: 0",
        "collision: " + std::to_string(kGameRunCollision) + " triangles in 1 entries",
        "loaded 2 instance(s) (1 placed, 0 unresolved meshnames, 0 characters standing in place, 1 studs "
        "(1 visible), 0 without model in the archive, 0 other skeletal, 0 custom character and 0 marker "
        "objects skipped), 2 triangles, 0 missing textures",
        "pedestrians: 0 slots, limit 5, 0 spawn points, spawn data not loaded",
        "traffic: 0 cars, limit 0, 0 spawn points, 0 routes, 0 floor cells, spawn data not loaded",
    };
    // Seven lines compared as a block, the party, slot and script lines, then the world objects
    // and the closing "saved" line. The exact count means that a new report line fails here until
    // it is added to the list.
    ASSERT_EQ(lines.size(), 10 + worldObjects.size() + 1) << result.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.end() - 1), worldObjects) << result.out;
    // Counted in updates: five frames were asked for and five updates ran before the picture was
    // taken.
    EXPECT_EQ(lines.back(), "saved " + shot + " after 5 update(s)");

    const Bitmap bmp = readBitmap(shot);
    ASSERT_EQ(bmp.width, 960);
    // A bitmap file can store its rows from the top down, which it marks with a negative height,
    // so either sign is accepted.
    ASSERT_EQ(std::abs(bmp.height), 600);
    // 960x600 stacks two screens of scale 1.25: the top view covers x 230..729, y 0..299.
    const std::array<int, 3> black{0, 0, 0};
    // x 229 and 730 lie one pixel outside the top view, which is 500 wide and centred: (960 - 500)
    // / 2 = 230. The points at y 300 and 599 lie below it, in the rows of the second screen, which
    // is black in this run.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{229, 150}, std::pair{730, 150}, std::pair{959, 0},
                               std::pair{480, 300}, std::pair{100, 500}, std::pair{480, 599}}) {
        EXPECT_EQ(bmp.bgr(x, y), black) << x << "," << y;
    }
    // bgr gives blue first, as the file stores it, so the fixture's red, green, blue order is
    // turned round here and for the prop below.
    const std::array<int, 3> background{kGameRunBackground[2], kGameRunBackground[1], kGameRunBackground[0]};
    // The four corner pixels of the top view. The box does not reach them, so they show the clear
    // colour exactly, and together with the black points they fix the edges of the view to the
    // pixel.
    for (const auto& [x, y] : {std::pair{230, 0}, std::pair{729, 0}, std::pair{230, 299}, std::pair{729, 299}}) {
        EXPECT_EQ(bmp.bgr(x, y), background) << x << "," << y;
    }
    // The placeholder camera frames the scene, so the box fills the middle of the top view.
    const std::array<int, 3> prop{kGameRunPropColour.b, kGameRunPropColour.g, kGameRunPropColour.r};
    const std::array<int, 3> middle = bmp.bgr(480, 150);
    // A margin of 40 per channel: the check shows that the prop is drawn there in its own colour,
    // not how it is shaded.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(middle[c], prop[c], 40) << c;
}

TEST_F(GameRun, ZiplineAnchorsAreCountedAtLoad) {
    REQUIRE_DISPLAY();
    // The fixture level with two anchors linked to each other and a third object of another
    // class; the anchor class is type 101 in its second parameter list, line type 1.
    GameRunFixture fixture = gameRunFixture();
    assets::Level withAnchors = fixtureLevel(fixture);
    // The placed object names its partner in its own parameter, which takes the place of the empty
    // reference the class declares.
    withAnchors.objects.push_back(placedObject("traversal/zipanchor", "Top", {0, 10, 0},
                                               {levelReferenceParam("TargetTightropeAnchor", "Bottom")}));
    withAnchors.objects.push_back(placedObject("traversal/zipanchor", "Bottom", {0, 0, 20},
                                               {levelReferenceParam("TargetTightropeAnchor", "Top")}));
    assets::Level anchorClass;
    anchorClass.params = {levelIntParam("GrappleLineType", 1), levelReferenceParam("TargetTightropeAnchor", "")};
    // The type stands in extraParams, the second list; params above holds the line type and the
    // link.
    anchorClass.extraParams = {levelIntParam("ObjectType", 101)};
    anchorClass.bounds = {levelBound("UseBound", {0, 0, 0}, {1, 1, 1})};
    // The level is stored again with its new objects, and the class gets a file of its own. An
    // object's class "traversal/zipanchor" is looked up as levels/traversal/zipanchor.blvl, so the
    // two names have to agree.
    fixture.with("level", kGameRunLevel, levelFile(withAnchors));
    fixture.with("level", "levels/traversal/zipanchor.blvl", levelFile(anchorClass));

    const ProgramResult result = loadRun(fixture);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = reportLinesOf(result.out);
    // Two anchors, although the level also holds an object of another class, so the count goes by
    // class type.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "zipline anchors: 2"), lines.end()) << result.out;
}

TEST_F(GameRun, BuilditsAndCarryObjectsAreCountedAtLoad) {
    REQUIRE_DISPLAY();
    // A build-it (kind 21 in its class's first list), two carriables and a put-down target
    // (kinds 122 and 123 in their classes' second lists), and a carriable class that names its
    // kind only in the first list, which does not count.
    GameRunFixture fixture = gameRunFixture();
    assets::Level withObjects = fixtureLevel(fixture);
    withObjects.objects.push_back(placedObject("props/prop_pile", "Pile", {2, 0, 0}, {}));
    withObjects.objects.push_back(placedObject("props/prop_crate", "CrateA", {4, 0, 0}, {}));
    withObjects.objects.push_back(placedObject("props/prop_crate", "CrateB", {6, 0, 0}, {}));
    withObjects.objects.push_back(placedObject("props/prop_shelf", "Shelf", {8, 0, 0}, {}));
    // Placed like the crates, so that nothing but its class can keep it out of the count.
    withObjects.objects.push_back(placedObject("props/prop_odd", "Odd", {10, 0, 0}, {}));
    assets::Level pile;
    // Build-its are recognised by the first list, carry objects and targets by the second.
    pile.params = {levelIntParam("ObjectType", 21)};
    assets::Level crate;
    crate.extraParams = {levelIntParam("ObjectType", 122)};
    assets::Level shelf;
    shelf.extraParams = {levelIntParam("ObjectType", 123)};
    assets::Level odd;
    // The same number as the crate's, 122, but in the first list, where the carry loader does not
    // take it.
    odd.params = {levelIntParam("ObjectType", 122)};
    fixture.with("level", kGameRunLevel, levelFile(withObjects));
    fixture.with("level", "levels/props/prop_pile.blvl", levelFile(pile));
    fixture.with("level", "levels/props/prop_crate.blvl", levelFile(crate));
    fixture.with("level", "levels/props/prop_shelf.blvl", levelFile(shelf));
    fixture.with("level", "levels/props/prop_odd.blvl", levelFile(odd));

    const ProgramResult result = loadRun(fixture);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = reportLinesOf(result.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "build-its: 1"), lines.end()) << result.out;
    // CrateA and CrateB make 2; if the first list counted as well, Odd would make it 3.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "carry objects: 2, carry targets: 1"), lines.end()) << result.out;
}

TEST_F(GameRun, ScannerZonesAndScannablesAreCountedAtLoad) {
    REQUIRE_DISPLAY();
    // A zone (kind 201 in its class's second list, scanner mode 1), a zone of another mode
    // that is dropped, two objects shown on the scan and one that is not.
    GameRunFixture fixture = gameRunFixture();
    assets::Level withObjects = fixtureLevel(fixture);
    // The value on the placed object wins over the class's 0, so one zone class serves both modes.
    withObjects.objects.push_back(placedObject("props/scan_zone", "Zone", {2, 0, 0}, {levelIntParam("ScannerMode", 1)}));
    withObjects.objects.push_back(placedObject("props/scan_zone", "Other", {3, 0, 0}, {levelIntParam("ScannerMode", 2)}));
    withObjects.objects.push_back(placedObject("props/scan_bin", "BinA", {4, 0, 0}, {}));
    withObjects.objects.push_back(placedObject("props/scan_bin", "BinB", {6, 0, 0}, {}));
    // Here the placed value turns the class's 1 off, the opposite direction from BinA and BinB,
    // which take the class's value as it is.
    withObjects.objects.push_back(placedObject("props/scan_bin", "Hidden", {8, 0, 0}, {levelIntParam("ShowOnAudioScan", 0)}));
    assets::Level zone;
    // The class declares the mode as 0, so a zone gets mode 1 from its own placement and not from
    // its class.
    zone.params = {levelIntParam("ScannerMode", 0)};
    zone.extraParams = {levelIntParam("ObjectType", 201)};
    zone.bounds = {levelBound("UseBound", {0, 0, 0}, {1, 1, 1})};
    assets::Level bin;
    bin.params = {levelIntParam("ShowOnAudioScan", 1)};
    fixture.with("level", kGameRunLevel, levelFile(withObjects));
    fixture.with("level", "levels/props/scan_zone.blvl", levelFile(zone));
    fixture.with("level", "levels/props/scan_bin.blvl", levelFile(bin));

    const ProgramResult result = loadRun(fixture);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = reportLinesOf(result.out);
    // One zone of the two placed, and two bins of the three: mode 2 and the hidden bin drop out.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "scanner zones: 1, scannable objects: 2"), lines.end())
        << result.out;
}

TEST_F(GameRun, ClimbingFixturesAreCountedAtLoadInOrder) {
    REQUIRE_DISPLAY();
    // A brick, two bars and a corner rail, a pole, a ladder and a fence vault, each with the
    // type rule its loader reads, plus a bar class without its grab box that is left out.
    GameRunFixture fixture = gameRunFixture();
    assets::Level withFixtures = fixtureLevel(fixture);
    const std::vector<std::pair<std::string, std::string>> objects = {
        {"traversal/brick", "Brick"}, {"traversal/bar", "BarA"},       {"traversal/bar", "BarB"},
        {"traversal/rail", "Rail"},   {"traversal/pole", "Pole"},      {"traversal/ladder", "Ladder"},
        {"traversal/vault", "Vault"}, {"traversal/nograb", "NoGrab"}};
    // The objects stand in a row 3 apart, from x 5 to x 26, so none lies on top of another.
    float x = 5;
    for (const auto& [cls, name] : objects) {
        withFixtures.objects.push_back(placedObject(cls, name, {x, 0, 5}, {}));
        x += 3;
    }
    // The two helpers write the same parameter name into different lists. Which list a loader
    // reads is part of its rule, so a type in the wrong one would leave the object uncounted.
    auto secondListType = [](std::int32_t type) {
        assets::Level c;
        c.extraParams = {levelIntParam("ObjectType", type)};
        return c;
    };
    auto firstListKind = [](std::int32_t kind) {
        assets::Level c;
        c.params = {levelIntParam("ObjectType", kind)};
        return c;
    };
    // The same type, 29, as the nograb class below; the GrabBound is the whole difference between
    // a bar that counts and one that does not.
    assets::Level bar = secondListType(29);
    bar.bounds = {levelBound("GrabBound", {0, 2, 0}, {1, 0.1f, 0.1f})};
    // Besides its type the corner rail gets a use box and a path, here of two points running
    // diagonally in x and z.
    assets::Level rail = secondListType(218);
    rail.bounds = {levelBound("UseBound", {0, 0, 0}, {1, 1, 1})};
    rail.paths = {levelPath("corner", {{0, 0, 0}, {1, 0, 1}})};
    fixture.with("level", kGameRunLevel, levelFile(withFixtures));
    fixture.with("level", "levels/traversal/brick.blvl", levelFile(secondListType(20)));
    fixture.with("level", "levels/traversal/bar.blvl", levelFile(bar));
    fixture.with("level", "levels/traversal/nograb.blvl", levelFile(secondListType(29)));
    fixture.with("level", "levels/traversal/rail.blvl", levelFile(rail));
    fixture.with("level", "levels/traversal/pole.blvl", levelFile(secondListType(187)));
    fixture.with("level", "levels/traversal/ladder.blvl", levelFile(firstListKind(56)));
    fixture.with("level", "levels/traversal/vault.blvl", levelFile(firstListKind(189)));

    const ProgramResult result = loadRun(fixture);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = reportLinesOf(result.out);
    // Finds the first of the five lines and compares from there, so report lines that come before
    // the group do not matter, but their order within it does.
    const auto first = std::find(lines.begin(), lines.end(), "climbing bricks: 1");
    ASSERT_NE(first, lines.end()) << result.out;
    // Makes sure that four more lines follow, as building a vector past the end would be
    // undefined.
    ASSERT_GE(lines.end() - first, 5) << result.out;
    // BarA and BarB make 2; NoGrab would have made 3.
    EXPECT_EQ(std::vector<std::string>(first, first + 5),
              (std::vector<std::string>{"climbing bricks: 1", "climb bars: 2, corner rails: 1", "poles: 1",
                                        "ladders: 1", "fence vaults: 1"}))
        << result.out;
}

TEST_F(GameRun, ScriptFaultsAreReportedWithTheirUpdate) {
    REQUIRE_DISPLAY();
    std::vector<std::string> args = level;
    // Three frames, so that a fault repeated in each update would show up more than once.
    args.insert(args.end(), {"--screenshot", shot, "--frames", "3", "--call-script", "faulty"});
    const ProgramResult result = run(gameRunFixture(), args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Started after the startup, "faulty" runs in the first update (update 0): its fault is
    // reported by that update's script step, after the load report, once.
    const std::vector<std::string> lines = reportLinesOf(result.out);
    const std::string fault = "script fault: callscript of a script the level does not have: missing at update 0";
    // Counts whole lines, so the update number is checked as well as the text.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), fault), 1) << result.out;
    const auto loaded = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("loaded ", 0) == 0; });
    // Compares the positions of the two lines. If the "loaded" line were absent its position would
    // be the number of lines, and the comparison would fail as it should.
    EXPECT_LT(loaded - lines.begin(), std::find(lines.begin(), lines.end(), fault) - lines.begin());
    // The fault ends neither the script step nor the run: the remaining updates still take place.
    EXPECT_EQ(lines.back(), "saved " + shot + " after 3 update(s)");
}

TEST_F(GameRun, TheScreenshotFrameFollowsTheFrameCount) {
    REQUIRE_DISPLAY();
    struct Case {
        std::vector<std::string> frames;
        const char* updates;
    } cases[] = {{{}, "2"}, {{"--frames", "0"}, "1"}};
    for (const Case& c : cases) {
        std::vector<std::string> args = level;
        args.insert(args.end(), {"--screenshot", shot});
        args.insert(args.end(), c.frames.begin(), c.frames.end());
        const ProgramResult result = run(gameRunFixture(), args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::vector<std::string> lines = reportLinesOf(result.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "saved " + shot + " after " + c.updates + " update(s)");
    }
}

TEST_F(GameRun, AudioThatCannotStartLeavesTheRunSilent) {
    REQUIRE_DISPLAY();
    std::vector<std::string> args = level;
    args.insert(args.end(), {"--screenshot", shot, "--frames", "0"});
    const ProgramResult noDriver = run(gameRunFixture(), args, {{"SDL_AUDIODRIVER", std::string("nosuchdriver")}});
    ASSERT_EQ(noDriver.exitCode, 0) << noDriver.err;
    const std::vector<std::string> lines = reportLinesOf(noDriver.out);
    ASSERT_FALSE(lines.empty());
    // The reason in the brackets comes from the audio library and is not compared.
    EXPECT_EQ(lines[0].rfind("audio: unavailable (", 0), 0u) << lines[0];
    // The audio line comes first and pushes the usual report down by one: the save line, fifth in
    // the smallest run, is at index 5 here.
    EXPECT_EQ(lines[1], "nested objects drawn: 0");
    EXPECT_EQ(lines[2], "ai spawners: 0, 0 characters held");
    EXPECT_EQ(lines[4], "particle objects: 0, fall arrest bounds: 0");
    EXPECT_EQ(lines[5], "save: writing disabled (APPDATA is not set)");

    // A missing sound table is no start-up failure, unlike the other missing files: the run ends
    // with code 0 and the line carries the error text that the audio output throws.
    const ProgramResult noTable = run(gameRunFixture().without("sound"), args);
    ASSERT_EQ(noTable.exitCode, 0) << noTable.err;
    EXPECT_EQ(reportLinesOf(noTable.out)[0], "audio: disabled (not in archive: tables/tablessoundfx.bxls)");
}

TEST_F(GameRun, AContinuedSaveStartsItsSlotsLevel) {
    REQUIRE_DISPLAY();
    SaveTables tables = sampleSaveTables();
    // The save holds just a level number. The tables turn it into a scene, so entry 3 has to name
    // "t", the level that the fixture contains.
    tables.levels[3].scene = "t";
    SaveFileSpec spec;
    spec.slots[0] = newGameSlotBytes(tables);
    spec.slots[0][6] = 3;  // the slot's current level
    const std::string save = dir.write("copy.dat", writeSaveFile(spec));
    // No --level: the save chooses it.
    const ProgramResult result =
        run(gameRunFixture(), {"--save", save, "--window", "960x600", "--screenshot", shot, "--frames", "0"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = reportLinesOf(result.out);
    ASSERT_FALSE(lines.empty());
    // First in the report, since the level has to be chosen before anything can be loaded for it.
    EXPECT_EQ(lines[0], "continue: slot 0 starts level 3 (t)");
    // Save requests of a level run go back into the file given with --save, so the run may change
    // that file.
    EXPECT_NE(result.out.find("save: loaded in slot 0, save requests write " + save + "\n"), std::string::npos);
    EXPECT_NE(result.out.find("save: slot 0, level 3, "), std::string::npos);
}

TEST_F(GameRun, ThePlayerLevelsSaveKeepsItsStoryAndIsWhereTheSaveContinues) {
    REQUIRE_DISPLAY();
    // The "p" variant: level 4, declaring the story variable, with "save40" asking for a save
    // and a startup that adds 250 studs; the player starts away from the gold stud.
    const GameRunFixture fixture = gameRunPlayerVariant();
    // The slot starts with 500 studs, the base for the sum that the second run reports.
    const std::string save = dir.write("copy.dat", gameRunPlayerSave(500));

    // save40 asks for its save at update 40, so 42 updates are enough to see it written. The start
    // at 20 0 -20 keeps the player away from the gold stud, so that no collected stud enters the
    // sum.
    const ProgramResult first =
        run(fixture, {"--save", save, "--level", kGameRunPlayerLevel, "--window", "960x600", "--set-variable",
                      "StoryProgress=7", "--call-script", "save40", "--start", "20 0 -20", "--script", "0 0 42"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // The file is given, but the slot has never saved this level, so the first run starts without
    // a saved state.
    EXPECT_NE(first.out.find("save: slot 0, level 4, no saved state of the level, "), std::string::npos) << first.out;
    // The leading newline ties the match to the start of a line.
    EXPECT_NE(first.out.find("\nsave: request 1 written to " + save + "\n"), std::string::npos) << first.out;

    // The save alone picks the level, whose saved state comes back.
    const ProgramResult again = run(fixture, {"--save", save, "--window", "960x600", "--script", "0 0 1"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::vector<std::string> lines = reportLinesOf(again.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "continue: slot 0 starts level 4 (p)");
    // 500 from the slot and 250 from the first run's script give 750. The line tells the counter
    // on entry, before this run's own startup adds its studs again.
    EXPECT_NE(again.out.find("save: level entry 4, studs 750, super bricks 0\n"), std::string::npos) << again.out;
    // The 7 can come from nowhere but the file, as this run has no --set-variable.
    EXPECT_NE(again.out.find("save: slot 0, level 4, saved state of the level (StoryProgress 7, 1 variables), "),
              std::string::npos)
        << again.out;
}

TEST_F(GameRun, TheSavedStudCounterHoldsTheSlotsStudsWithTheScriptsAndTheCollectedOnes) {
    REQUIRE_DISPLAY();
    // The player starts at the origin, in reach of the gold stud (100); the startup adds 250 and
    // "save40" asks for a save at update 40, once the gold stud is banked.
    constexpr std::uint64_t kSlotStuds = 500;
    // 500 in the slot, 250 from the startup script and 100 for the gold stud: 850.
    constexpr std::uint64_t kExpected = kSlotStuds + kGameRunVariantScriptStuds + 100;
    const GameRunFixture fixture = gameRunPlayerVariant();
    const std::string save = dir.write("copy.dat", gameRunPlayerSave(kSlotStuds));

    // No --start here, in contrast to the case before: the player stays at the origin, where the
    // gold stud is in reach.
    const ProgramResult first = run(fixture, {"--save", save, "--level", kGameRunPlayerLevel, "--window", "960x600",
                                              "--call-script", "save40", "--script", "0 0 42"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::vector<std::string> lines = reportLinesOf(first.out);
    // Compares whole lines, so a longer number that merely begins with the expected one does not
    // pass.
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("save: request 1 written to " + save)) << first.out;
    EXPECT_TRUE(has("studs: counter " + std::to_string(kExpected) + ", 0 collecting, 1 collected, 0 left")) << first.out;
    std::vector<std::string> hud;
    // The prefix with its colon and space leaves out the "hud super bricks" line.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(hud),
                 [](const std::string& line) { return line.rfind("hud: ", 0) == 0; });
    ASSERT_EQ(hud.size(), 1u) << first.out;
    EXPECT_EQ(hud[0].rfind("hud: 4 hearts, stud display " + std::to_string(kExpected) + ", ", 0), 0u) << hud[0];

    // The written file, read back by the save layer: slot 0's 64-bit stud counter.
    const save::LoadedSave written = save::load(save);
    // Stops unless the file is valid and, below, has an image, because slotView is called through
    // the optional.
    ASSERT_EQ(written.status, save::kSaveValid);
    ASSERT_TRUE(written.image.has_value());
    const save::SlotView slot = written.image->slotView(0);
    // The local variables save and slot do not get in the way of the namespaces of the same names:
    // before a double colon, lookup passes over variables.
    const std::optional<std::uint32_t> low = slot.u32(save::slot::kStuds);
    const std::optional<std::uint32_t> high = slot.u32(save::slot::kStuds + 4);
    // Either half can come back empty, so both are checked before they are read.
    ASSERT_TRUE(low && high);
    // The counter is stored as two 32-bit halves, low one first. The high half is widened before
    // the shift, as shifting a 32-bit value by 32 is undefined, and the shift binds tighter than
    // the or. Here the low half is 850 and the high one 0.
    EXPECT_EQ(*low | std::uint64_t{*high} << 32, kExpected);

    // The next run enters the level with that counter.
    const ProgramResult again = run(fixture, {"--save", save, "--window", "960x600", "--script", "0 0 1"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("\nsave: level entry 4, studs " + std::to_string(kExpected) + ", super bricks 0\n"),
              std::string::npos)
        << again.out;
}

TEST_F(GameRun, AnInteractiveRunReportsItsRateEachSecond) {
    REQUIRE_DISPLAY();
    std::vector<std::string> args = level;
    // 70 updates of 1/30 s are about 2.3 s of game time, so a line written each second has to turn
    // up at least once.
    args.insert(args.end(), {"--screenshot", shot, "--frames", "70"});
    const ProgramResult result = run(gameRunFixture(), args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    bool found = false;
    // Goes through allLinesOf, not reportLinesOf as the other cases do, to look for the rate lines
    // in the full output.
    for (const std::string& line : allLinesOf(result.out)) {
        if (line.rfind("updates/s ", 0) != 0) continue;
        found = true;
        // 0.0333333 is the step of 1/30 s. The rate in front of it depends on the machine and is
        // not checked.
        EXPECT_NE(line.find(", dt 0.0333333 s, stick 0 0"), std::string::npos) << line;
    }
    EXPECT_TRUE(found) << result.out;
}

// ---- The world objects of the kit in scripted runs: the scanner, a super build-it and fast
// travel, each line by its update.

// The lines of `out` that start with one of the prefixes, in order.
std::vector<std::string> linesStarting(const std::string& out, const std::vector<std::string>& prefixes) {
    std::vector<std::string> kept;
    for (const std::string& line : reportLinesOf(out)) {
        for (const std::string& prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0) {
                kept.push_back(line);
                // A line that fits several prefixes is kept once.
                break;
            }
        }
    }
    return kept;
}

// Writes a position in the form --start takes, three numbers with spaces between them. The stream
// prints six significant digits, which is enough for the coordinates of the kits.
std::string startAt(const std::array<float, 3>& p) {
    std::ostringstream text;
    text << p[0] << " " << p[1] << " " << p[2];
    return text.str();
}

TEST_F(GameRun, SaveRequestsThatCannotBeStoredAreReportedAndTheRunPlaysOn) {
    REQUIRE_DISPLAY();
    // The user folder's "vorel" is a plain file, so the default save file can never be stored.
    const std::string user = (dir.path() / "user").string();
    std::filesystem::create_directory(user);
    // A plain file where the save folder would have to be: no folder of that name can be made, and
    // no file can be stored below it.
    dir.write("user/vorel", std::string("not a folder"));
    assets::Level withSaver = gameRunLevel();
    assets::LevelScript saver;
    saver.nameHash = assets::nameHash("saver");
    // The waits put the two quicksave calls into different updates, so that they are two requests
    // and their report lines differ.
    saver.calls = {{"wait", {"0"}}, {"quicksave", {}}, {"wait", {"0"}}, {"wait", {"0"}}, {"quicksave", {}}};
    // Added to the level's own scripts, so its startup still runs as usual.
    withSaver.scripts.push_back(saver);
    std::vector<std::string> args = level;
    args.insert(args.end(), {"--screenshot", shot, "--frames", "8", "--call-script", "saver"});
    // APPDATA is what turns saving on when there is no --save; without it the report says that
    // writing is disabled.
    const ProgramResult result =
        run(gameRunFixture().with("level", kGameRunLevel, levelFile(withSaver)), args, {{"APPDATA", user}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string target = user + "/vorel/savegame.dat";
    EXPECT_NE(result.out.find("save: new game in slot 0, save requests write " + target + "\n"), std::string::npos)
        << result.out;
    // Both requests were tried, each reported with its update; the run went on to its last frame.
    const std::vector<std::string> lines = linesStarting(result.out, {"save: request"});
    ASSERT_EQ(lines.size(), 2u) << result.out;
    for (const std::string& line : lines) {
        // The reason behind the prefix comes from the file system and is left open.
        EXPECT_EQ(line.rfind("save: request not written to " + target + ": ", 0), 0u) << line;
        EXPECT_NE(line.find(" at update "), std::string::npos) << line;
    }
    // Two lines alike would mean that one request was reported twice; the update number sets them
    // apart.
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_NE(result.out.find("saved " + shot + " after 8 update(s)"), std::string::npos) << result.out;
}

TEST_F(GameRun, TheScannerIsTakenOutWithAAndPutAwayWithBOrTheBackButtonOnceReady) {
    REQUIRE_DISPLAY();
    // Updates count from 0, so the five at rest are 0 to 4 and A falls on update 5. The timings up
    // to "active" are the same in all three rows.
    const std::vector<std::string> out = {
        "scanner zones: 1, scannable objects: 0", "scanner fired zpre at update 5", "scanner taking-out at update 5", "scanner entering at update 54",
        "scanner fired zenter at update 74", "scanner active at update 74"};
    // For a B press at update 116: 5 at rest, 1 with A and 110 more at rest come before it.
    const std::vector<std::string> away = {"scanner exiting at update 116", "scanner fired zexit at update 136",
                                           "scanner idle at update 173"};
    struct Case {
        const char* script;
        std::vector<std::string> after;
    };
    // The touch leads to the same way out as B at the same update; the one difference is the line
    // in front.
    std::vector<std::string> touched = {"scanner: back button touched at update 116"};
    touched.insert(touched.end(), away.begin(), away.end());
    // The second row presses B at 5 + 1 + 94 = 100, after "active" at 74 but before the scanner
    // takes it. Each row lasts 177 updates, so a late exit would still show up before the end.
    const Case cases[] = {
        {"0 0 5;0 0 1 A;0 0 110;0 0 1 B;0 0 60", away},
        {"0 0 5;0 0 1 A;0 0 94;0 0 1 B;0 0 76", {}},  // B at update 100: not ready yet
        {"0 0 5;0 0 1 A;0 0 110;touch 32 208 1;0 0 60", touched},
    };
    for (const Case& c : cases) {
        const ProgramResult result = run(worldObjectsKit(), {"--level", kGameRunLevel, "--window", "960x600", "--start",
                                                             startAt(kKitScannerZone), "--script", c.script});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::string> expected = out;
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        // Two prefixes, as the back button's line has a colon where the others have a space. An
        // early or repeated event also fails, since the complete list is compared.
        EXPECT_EQ(linesStarting(result.out, {"scanner ", "scanner:"}), expected) << c.script << "\n" << result.out;
    }
}

TEST_F(GameRun, ASuperBuilditIsBuiltAfterTheQuestionAndRestoredFromTheSave) {
    REQUIRE_DISPLAY();
    // A save whose slot 0 is a new game at level 3, the kit's level "t"; a level run writes
    // its save requests into the file it was given.
    SaveTables tables = sampleSaveTables();
    tables.levels[3].scene = "t";
    SaveFileSpec spec;
    spec.slots[0] = newGameSlotBytes(tables);
    // Byte 6 of the slot is its current level, as in the continued save above.
    spec.slots[0][6] = 3;
    const std::string saved = dir.write("built.dat", writeSaveFile(spec));
    // A is pressed at update 3, which opens the dialog, and again at update 6, which answers it:
    // three updates at rest, one with A, two at rest, one with A. The three after that cover the
    // movie at 7 and the build at 8.
    const ProgramResult result =
        run(worldObjectsKit(), {"--save", saved, "--level", kGameRunLevel, "--window", "960x600", "--start",
                                startAt(kKitSuperBuildit), "--super-bricks", "10", "--script",
                                "0 0 3;0 0 1 A;0 0 2;0 0 1 A;0 0 3"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The price is 5 of the 10 given with --super-bricks, which leaves the 5 in the last line.
    const std::vector<std::string> expected = {
        "super build-its: 1",
        "super build-it sb01: prompt shown at update 1 (needs 5, has 10)",
        "super build-it sb01: dialog opened at update 3",
        "super build-it sb01: prompt hidden at update 3",
        "super build-it dialog answered at update 6",
        "super build-it sb01: movie sbmovie (not found) at update 7",
        "super build-it sb01: built at update 8, super bricks 5, shown count 5",
    };
    EXPECT_EQ(linesStarting(result.out, {"super build-it"}), expected) << result.out;

    // The save the build asked for brings the built super build-it back.
    const ProgramResult again = run(worldObjectsKit(), {"--save", saved, "--level", kGameRunLevel, "--window",
                                                        "960x600", "--script", "0 0 1"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // This run gives no --super-bricks and presses nothing, so the build can only have come from
    // the file.
    EXPECT_NE(again.out.find("\nsuper build-its restored from the saved state: 1\n"), std::string::npos) << again.out;
}

TEST_F(GameRun, AFastTravelPadLandsItsHelicopterAndTheMapsExitSendsItAway) {
    REQUIRE_DISPLAY();
    const std::array<float, 3> pad{kKitStation[0] + 2, 0, 1};
    // A falls on update 0 and the 40 updates at rest are 1 to 40, so the touch comes at update 41.
    // By then the helicopter must have landed and the map be open, or the touch would meet no
    // exit.
    const ProgramResult result =
        run(worldObjectsKit(), {"--level", kGameRunLevel, "--window", "960x600", "--start", startAt(pad), "--script",
                                "0 0 1 A;0 0 40;touch 256 108 1;0 0 40"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("\nfast travel pads: 1\n"), std::string::npos) << result.out;
    std::vector<std::string> lines = linesStarting(result.out, {"fast travel", "map buttons"});
    // Without their update numbers, apart from the tap's: the list's exit acts on the touch,
    // at update 41.
    for (std::string& line : lines) {
        // A line without an update number stays whole, as substr then runs to its end. The run has
        // 82 updates, so " at update 41" cannot match the start of a longer number.
        if (line.find(" at update 41") == std::string::npos) line = line.substr(0, line.find(" at update "));
    }
    const std::vector<std::string> expected = {
        "fast travel pads: 1",
        "fast travel station.pad: state 0x180 entered",
        "fast travel station.pad: state 0x181 entered",
        "fast travel station.pad: helicopter landed, map ready",
        "map buttons: fast travel map closed at update 41",
        "fast travel: exit touched at update 41",
        "fast travel station.pad: helicopter takeoff at update 41",
        "fast travel station.pad: player state 1 entered at update 41",
        "fast travel station.pad: player state 1 entered",  // the finish is reported once more
        "fast travel station.pad: helicopter hidden",
    };
    EXPECT_EQ(lines, expected) << result.out;
}

// ---- The objects the player uses and collects in scripted runs: switches and levers, the
// detective trail, use spots with their markers, and super bricks.

TEST_F(GameRun, ALeverInWhoseZoneAIsPressedIsPulledAndReportsItsPlayerStates) {
    REQUIRE_DISPLAY();
    // One unit in front of the lever along z and on the floor, inside its zone.
    const std::array<float, 3> zone{kKitLever[0], 0, kKitLever[2] + 1};
    // A is held for two updates and then let go; 90 more leave time for the pull to play to its
    // end.
    const ProgramResult result = run(useObjectsKit(), {"--level", kGameRunLevel, "--window", "960x600", "--start",
                                                       startAt(zone), "--script", "0 0 2 A;0 0 90"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("\nswitches: 2\n"), std::string::npos) << result.out;
    const std::vector<std::string> lines = linesStarting(result.out, {"switch lever01: "});
    // Guards the fixed reads of the first two lines and the call of back.
    ASSERT_GE(lines.size(), 5u) << result.out;
    EXPECT_EQ(lines[0], "switch lever01: used at update 0");
    EXPECT_EQ(lines[1], "switch lever01: player state 20 at update 0");
    const auto has = [&](const std::string& part) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    // State 76 is checked without its update, since when it comes depends on the clips.
    EXPECT_TRUE(has("switch lever01: player state 76 at update ")) << result.out;
    EXPECT_TRUE(has("switch lever01: state ")) << result.out;
    // The last line has to be the return to state 1, so the player is not left in the pull.
    EXPECT_EQ(lines.back().rfind("switch lever01: player state 1 at update ", 0), 0u) << result.out;

    // Without the lever's ability the pull is refused and the player is not moved.
    GameRunFixture lacking = useObjectsKit();
    setAbilities(lacking, std::uint64_t{1} << 1, {});
    const ProgramResult refused = run(lacking, {"--level", kGameRunLevel, "--window", "960x600", "--start",
                                                startAt(zone), "--script", "0 0 2 A;0 0 30"});
    ASSERT_EQ(refused.exitCode, 0) << refused.err;
    // The comparison covers every lever line of the run: the refusal comes once although A is held
    // for two updates, and no player state follows.
    EXPECT_EQ(linesStarting(refused.out, {"switch lever01: "}),
              std::vector<std::string>{"switch lever01: refused for the abilities at update 0"})
        << refused.out;
}

TEST_F(GameRun, PressingAInADetectiveSpotEntersDetectiveMode) {
    REQUIRE_DISPLAY();
    // Two updates at rest come first, so A falls on update 2.
    const ProgramResult result = run(useObjectsKit(), {"--level", kGameRunLevel, "--window", "960x600", "--start",
                                                       startAt(kKitDetectiveSpot), "--script", "0 0 2;0 0 1 A;0 0 3"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("\ndetective: 1 spots, 1 reveal spots, 0 reveal props\n"), std::string::npos)
        << result.out;
    const std::vector<std::string> lines = linesStarting(result.out, {"detective: "});
    // The load line has the same prefix and is lines[0], so the events of the run begin at index
    // 1.
    ASSERT_GE(lines.size(), 3u) << result.out;
    EXPECT_EQ(lines[1], "detective: player state 1 at update 2");
    // The trail follows one update after the player's own state change.
    EXPECT_EQ(lines[2], "detective: trail01 state 1 at update 3");
}

TEST_F(GameRun, AUseSpotsMarkerShowsNearItAndGoesAsThePlayerWalksOffAndAFiresIt) {
    REQUIRE_DISPLAY();
    // Without --start the player begins near the spot, so the marker is up at update 0; the
    // negative stick then leads away from it.
    const ProgramResult walked = run(useObjectsKit(), {"--level", kGameRunLevel, "--window", "960x600", "--script",
                                                       "0 -156 90"});
    ASSERT_EQ(walked.exitCode, 0) << walked.err;
    EXPECT_NE(walked.out.find("\nuse marker: spot01 shown (usegeneric) at update 0\n"), std::string::npos)
        << walked.out;
    // When the marker goes depends on the walking speed, so the number is left open.
    EXPECT_NE(walked.out.find("\nuse marker: spot01 gone at update "), std::string::npos) << walked.out;

    const ProgramResult used = run(useObjectsKit(), {"--level", kGameRunLevel, "--window", "960x600", "--start",
                                                     startAt(kKitUseSpot), "--script", "0 0 2;0 0 1 A;0 0 2"});
    ASSERT_EQ(used.exitCode, 0) << used.err;
    // The prefix "use spot: " does not take in the "use marker: " lines, so this is the trigger
    // alone, once, at the update of the press.
    EXPECT_EQ(linesStarting(used.out, {"use spot: "}),
              std::vector<std::string>{"use spot: spot01 triggers target01 at update 2"})
        << used.out;

    // A lever whose ability the character lacks shows the lock.
    GameRunFixture locked = useObjectsKit();
    setAbilities(locked, std::uint64_t{1} << 1, {});
    const ProgramResult lock = run(locked, {"--level", kGameRunLevel, "--window", "960x600", "--script", "0 0 2"});
    ASSERT_EQ(lock.exitCode, 0) << lock.err;
    EXPECT_NE(lock.out.find("\nuse marker: lever01 shown (uselocked) at update 0\n"), std::string::npos) << lock.out;
}

TEST_F(GameRun, SuperBricksOnThePathAreBankedAndReported) {
    REQUIRE_DISPLAY();
    GameRunFixture fixture = useObjectsKit();
    assets::Level withBricks = fixtureLevel(fixture);
    // Both bricks lie on the z axis, 4 and 7 from the origin, in the line the player walks.
    addSuperBrick(fixture, withBricks, "brick01", {0, 0, 4}, 1);
    addSuperBrick(fixture, withBricks, "brick02", {0, 0, 7}, 1);
    addCharBits(fixture);
    // Stored after both bricks are in the level, since the program sees the level as it is at this
    // point.
    fixture.with("level", kGameRunLevel, levelFile(withBricks));
    const ProgramResult result =
        run(fixture, {"--level", kGameRunLevel, "--window", "960x600", "--script", "0 156 60"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("\nsuper bricks: total 2, 0 collecting, 2 collected, 0 left\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\nhud super bricks: shown count 2, "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\ndebris objects: 1, super debris objects: 3\n"), std::string::npos) << result.out;
    const std::vector<std::string> sounds = linesStarting(result.out, {"sounds:"});
    ASSERT_EQ(sounds.size(), 1u) << result.out;
    std::size_t banked = 0;
    // Counts the entries that end in ":2". The number has to stop there, at a space or at the end
    // of the line: of "a:2 b:21" only the first counts. The test for the end comes before the
    // index, so the last entry of the line is not read past its end.
    for (std::size_t at = sounds[0].find(":2"); at != std::string::npos; at = sounds[0].find(":2", at + 1)) {
        const std::size_t end = at + 2;
        if (end == sounds[0].size() || sounds[0][end] == ' ') ++banked;
    }
    // One for each brick, which ties the sounds to the count of 2 collected.
    EXPECT_EQ(banked, 2u) << sounds[0];

    // The same kit without bricks: the line is still written, with zeros, and does not vanish.
    const ProgramResult none = run(useObjectsKit(), {"--level", kGameRunLevel, "--window", "960x600", "--script", "0 0 2"});
    ASSERT_EQ(none.exitCode, 0) << none.err;
    EXPECT_NE(none.out.find("\nsuper bricks: total 0, 0 collecting, 0 collected, 0 left\n"), std::string::npos)
        << none.out;
}

TEST_F(GameRun, ThePlayerWalksIntoALadderClimbsItAndClambersOffTheTop) {
    REQUIRE_DISPLAY();
    // Level "p" on the variant's floor: the player starts at the origin facing +z, the ladder
    // stands 1.4 ahead turned to face the player. The rig's ladder clips come from the clip
    // table; the clamber (13) rises 1 unit.
    GameRunFixture fixture = gameRunPlayerVariant();
    TraversalLevel kit;
    addLadder(kit, "ladder01", {0, 0, 1.4f});
    // back is the ladder just added, so this has to follow addLadder directly. The 180 degrees
    // turn it towards the player.
    kit.level.objects.back().params.push_back(levelVec3Param("initialorientation", {0, 180, 0}));
    // A level has to hold a player start before --script is accepted; the kit brings none of its
    // own, so it is put in front here.
    kit.level.objects.insert(kit.level.objects.begin(), levelObject("Player1Start", "props/prop_box", {}));
    fixture.with("level", kGameRunPlayerLevel, levelFile(kit.level));
    // Each class the kit made gets a level file of its own under the name its objects refer to.
    for (const auto& [name, classLevel] : kit.classes.levels) {
        fixture.with("level", "levels/" + name + ".blvl", levelFile(classLevel));
    }
    std::map<int, std::string> names;
    std::map<int, assets::Animation> clips;
    addTraversalClips(clips, kLadderClips, {13}, 1.0f);
    for (const auto& [id, clip] : clips) {
        // The name is made from the id, and the clip file and the animation table must use the
        // same one, or the rig would not find its clip.
        names[id] = "ladder" + std::to_string(id);
        fixture.with("player", std::string("models/char_pelmin/class_generic/") + names[id] + "_pelmin.bfnanm",
                     animationFile(clip));
    }
    // Written after the loop, when names holds all the ids.
    fixture.with("tables", "tables/tablesanimations.bxls", characterAnimationTable(names, {}));

    const ProgramResult result = run(fixture, {"--level", kGameRunPlayerLevel, "--window", "960x600", "--script",
                                               "0 156 300"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> kept = linesStarting(result.out, {"ladders: ", "ladder: "});
    // The load line and three events: the ladder is entered and left once in the 300 updates.
    ASSERT_EQ(kept.size(), 4u) << result.out;
    EXPECT_EQ(kept[0], "ladders: 1");
    // Reads the number behind the last space, so it fits lines that end in their update.
    const auto updateOf = [](const std::string& line) { return std::stoi(line.substr(line.rfind(' ') + 1)); };
    EXPECT_EQ(kept[1].rfind("ladder: walk-in ladder01 at update ", 0), 0u) << kept[1];
    EXPECT_EQ(kept[2].rfind("ladder: clamber at update ", 0), 0u) << kept[2];
    EXPECT_EQ(kept[3].rfind("ladder: clambered off at update ", 0), 0u) << kept[3];
    EXPECT_LT(updateOf(kept[1]), updateOf(kept[2]));
    // From the first of 30 frames to the last there are 29 steps, which is the shortest time the
    // clip can take.
    EXPECT_GE(updateOf(kept[3]) - updateOf(kept[2]), 29);  // the 30-frame clamber at 30 fps
}

TEST_F(GameRun, ACratePushedOntoItsDestinationFinishesAndItsTargetsScriptRuns) {
    REQUIRE_DISPLAY();
    // Level "p" on the variant's floor: the player starts 1.6 in front of the crate's front face,
    // turned to face it; the destination lies 1 behind the crate; the target's "objecttriggered"
    // script sets StoryProgress to 1. The rig's grip clips 7, 8 and 9 come from the clip table.
    GameRunFixture fixture = gameRunPlayerVariant();
    const std::vector<assets::LevelParam> placed = {levelTextParam("meshname", ""),
                                                    levelVec3Param("initialposition", {0, 0, 0}),
                                                    levelVec3Param("initialorientation", {0, 0, 0})};
    assets::Level crate;
    crate.params = placed;
    // The class declares the two references empty; crate01 fills them in with dest01 and target01
    // when it is placed.
    crate.params.insert(crate.params.end(),
                        {levelIntParam("ObjectType", 71), levelIntParam("AutoPush", 1), levelIntParam("MoveType", 0),
                         levelReferenceParam("Destination", ""), levelReferenceParam("TriggerObject", ""),
                         levelIntParam("ActiveHandles_Front", 1)});
    // The handle is an object inside the crate's class, so the program names it through its owner:
    // "crate01.front" in the grab line.
    crate.objects = {levelObject("Front", "props/push_handle", {})};
    assets::Level handle;
    handle.params = {levelIntParam("ObjectType", 72)};
    assets::LevelBound zone = levelBound("UseBound", {0, 0, 0.5f}, {0.5f, 1, 0.5f});
    zone.flag = 1;
    handle.bounds = {zone};
    // The crate's model: a quad drawn, bounds of a unit cube standing on the floor.
    assets::Model model = meshModel({{quadPart(plainTextureMaterial(), {"c.btga"})}});
    // Offset and extent are centre and half size: in y the box runs from 0.5 - 0.5 = 0 to 1, so it
    // stands on the floor.
    model.meshes[0].offset = {0, 0.5f, 0};
    model.meshes[0].extent = {0.5f, 0.5f, 0.5f};

    assets::Level crateLevel;
    // The level declares the variable with 0, so the 1 reported at the end has to come from the
    // script.
    crateLevel.params = {levelFloatParam("StoryProgress", 0)};
    crateLevel.objects = {
        levelObject("Player1Start", "props/prop_box",
                    {levelVec3Param("initialposition", {0, 0, 1.6f}), levelVec3Param("initialorientation", {0, 180, 0})}),
        levelObject("crate01", "props/pushable",
                    {levelTextParam("meshname", "crate"), levelVec3Param("initialposition", {0, 0, 0}),
                     levelReferenceParam("Destination", "dest01"), levelReferenceParam("TriggerObject", "target01")}),
        levelObject("dest01", "props/prop_box", {levelVec3Param("initialposition", {0, 0, -1})}),
        levelObject("target01", "props/prop_box", {levelVec3Param("initialposition", {6, 0, 6})})};
    assets::LevelScript story;
    story.nameHash = assets::nameHash("story");
    assets::ScriptCall set;
    // An assignment is a command like the others: its name is "=", the variable and the new value
    // are its arguments.
    set.command = "=";
    set.args = {"StoryProgress", "1"};
    story.calls = {set};
    crateLevel.scripts = {story};
    assets::LevelTrigger trigger;
    // The trigger joins the chain: the crate reaches dest01, target01 is triggered, and the event
    // on target01 calls story. A wrong name in any link leaves StoryProgress at 0.
    trigger.nameHash = assets::nameHash("ontarget");
    trigger.objectName = "target01";
    trigger.scriptName = "story";
    trigger.event = "objecttriggered";
    crateLevel.triggers = {trigger};
    fixture.with("level", kGameRunPlayerLevel, levelFile(crateLevel))
        .with("level", "levels/props/pushable.blvl", levelFile(crate))
        .with("level", "levels/props/push_handle.blvl", levelFile(handle))
        .with("models", "models/crate/crate.bfnmdl", modelFile(model))
        .with("models", "models/crate/textures/c.btga", solidTexture({120, 80, 40, 255}));
    std::map<int, std::string> names;
    std::map<int, assets::Animation> clips;
    addTraversalClips(clips, kGripClips);
    for (const auto& [id, clip] : clips) {
        names[id] = "grip" + std::to_string(id);
        fixture.with("player", std::string("models/char_pelmin/class_generic/") + names[id] + "_pelmin.bfnanm",
                     animationFile(clip));
    }
    // As in the ladder case, the table goes in once names is complete, with the same names that
    // the clip files carry.
    fixture.with("tables", "tables/tablesanimations.bxls", characterAnimationTable(names, {}));

    const ProgramResult result = run(fixture, {"--level", kGameRunPlayerLevel, "--window", "960x600", "--script",
                                               "0 156 150"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The prefixes are narrow on purpose: the crate's other lines would change the count and the
    // positions checked below.
    const std::vector<std::string> kept = linesStarting(result.out, {"pushables: ", "pushable crate01: grabbed ", "pushable crate01: state ",
                                            "pushable crate01: drawn ", "StoryProgress "});
    ASSERT_EQ(kept.size(), 6u) << result.out;
    const auto updateOf = [](const std::string& line) { return std::stoi(line.substr(line.rfind(' ') + 1)); };
    EXPECT_EQ(kept[0], "pushables: 1");
    EXPECT_EQ(kept[1].rfind("pushable crate01: grabbed at crate01.front, player state 84 at update ", 0), 0u) << kept[1];
    EXPECT_EQ(kept[2].rfind("pushable crate01: state 1 at update ", 0), 0u) << kept[2];
    EXPECT_EQ(kept[3].rfind("pushable crate01: drawn at ", 0), 0u) << kept[3];
    EXPECT_EQ(kept[4].rfind("pushable crate01: state 2 at update ", 0), 0u) << kept[4];
    // The variable's line comes last and shows that the script really ran, not just that the crate
    // arrived.
    EXPECT_EQ(kept[5], "StoryProgress 1");
    EXPECT_LT(updateOf(kept[1]), updateOf(kept[2]));
    // The crate is first drawn at a new place one update after state 1 begins, so exactly one
    // update lies between the two lines.
    EXPECT_EQ(updateOf(kept[3]), updateOf(kept[2]) + 1);
    // State 2 is the end of the push. How long the way takes is left open, but it has to come
    // after the start.
    EXPECT_GT(updateOf(kept[4]), updateOf(kept[2]));
}

}  // namespace
}  // namespace vorel::testsupport
