// The game program's smallest level run, as a user starts it: start-up order and failures,
// the load report, the frame loop's counts and the screenshot.
#include "tests/support/bitmap_reader.hpp"
#include "tests/support/controls_writer.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/level_fixture.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/process.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != 0;
}

#define REQUIRE_DISPLAY() \
    if (!haveDisplay()) GTEST_SKIP() << "no display to open the game's window on (DISPLAY is not set)"

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class GameRun : public ::testing::Test {
protected:
    // Writes the fixture (less the parts named) and returns the archive arguments.
    std::vector<std::string> archiveArgs(const GameRunFixture& fixture) {
        const auto [qar, csv] = fixture.writer().writeTo((dir.path() / ("a" + std::to_string(++archives))).string());
        return {"--qar", qar, "--names", csv};
    }

    ProgramResult run(const GameRunFixture& fixture, std::vector<std::string> args,
                      std::vector<std::pair<std::string, std::optional<std::string>>> environment = {}) {
        std::vector<std::string> all = archiveArgs(fixture);
        all.insert(all.end(), {"--config", controls});
        all.insert(all.end(), args.begin(), args.end());
        RunSettings settings;
        settings.limitSeconds = 60;
        settings.environment = std::move(environment);
        // Defaults for what the case does not set itself.
        const auto unset = [&](const std::string& name) {
            for (const auto& change : settings.environment) {
                if (change.first == name) return false;
            }
            return true;
        };
        if (unset("VOREL_HIDDEN_WINDOW")) settings.environment.emplace_back("VOREL_HIDDEN_WINDOW", "1");
        if (unset("SDL_AUDIODRIVER")) settings.environment.emplace_back("SDL_AUDIODRIVER", "dummy");
        settings.environment.emplace_back("APPDATA", std::nullopt);
        // Ending SDL unloads the GL driver, whose remaining buffers then look like leaks.
        const char* asan = std::getenv("ASAN_OPTIONS");
        settings.environment.emplace_back("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
        return runProgram(VOREL_GAME, all, settings);
    }

    // The fixture's level as parsed, for a case to add objects to and write back.
    static assets::Level fixtureLevel(const GameRunFixture& fixture) {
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
        std::vector<std::string> args = level;
        args.insert(args.end(), {"--screenshot", shot, "--frames", "1"});
        return run(fixture, args);
    }

    TempDir dir;
    int archives = 0;
    std::string controls = dir.write("controls.cfg", controlsText({{"Up", "key", "W", "hold", ""}}));
    std::string shot = (dir.path() / "out.bmp").string();
    const std::vector<std::string> level = {"--level", kGameRunLevel, "--window", "960x600"};
};

TEST_F(GameRun, StartUpFailuresEndTheRunWithOneLine) {
    struct Case {
        const char* what;
        GameRunFixture fixture;
        std::vector<std::string> args;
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
        {"no navigation file", gameRunFixture().without("nav"), {}, {},
         std::string("nav file not in archive: ") + kGameRunNavFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.environment.empty() && !haveDisplay()) continue;
        std::vector<std::string> args = level;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult result = run(c.fixture, args, c.environment);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "vorel-game: " + c.err + "\n");
    }
    // The controls file is the first thing opened.
    std::vector<std::string> args = archiveArgs(gameRunFixture());
    args.insert(args.end(), {"--config", "missing/controls.cfg", "--level", kGameRunLevel});
    const ProgramResult missing = runProgram(VOREL_GAME, args);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "vorel-game: cannot open controls: missing/controls.cfg\n");
}

TEST_F(GameRun, AScriptedRunStepsThePlayerLevelAndReportsThePlayer) {
    REQUIRE_DISPLAY();
    const ProgramResult result = run(gameRunFixture(), {"--level", kGameRunPlayerLevel, "--window", "960x600", "--script",
                                                        "0 0 5", "--start", "1 2 3", "--facing", "90"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("player at 0 0 0, yaw 0, character 2 (head_police)\n"), std::string::npos) << result.out;
    // With the stick at rest the player stays where the options put it.
    EXPECT_NE(result.out.find("scripted: 5 updates, player moved 0 units, facing 16384, run timer 0, height 2\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("player ended at 1 2 3\n"), std::string::npos) << result.out;
    // The player's HUD: the police character's four hearts and the new game's empty counter.
    EXPECT_NE(result.out.find("hud: 4 hearts, stud display 0, bar state "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("hud super bricks: shown count 0, number hidden\n"), std::string::npos) << result.out;
}

TEST_F(GameRun, AScriptedStickStepWalksThePlayer) {
    REQUIRE_DISPLAY();
    const ProgramResult result =
        run(gameRunFixture(), {"--level", kGameRunPlayerLevel, "--window", "960x600", "--script", "0 150 10"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string prefix = "scripted: 10 updates, player moved ";
    const std::size_t at = result.out.find(prefix);
    ASSERT_NE(at, std::string::npos) << result.out;
    EXPECT_GT(std::stod(result.out.substr(at + prefix.size())), 0.0) << result.out;
}

TEST_F(GameRun, WithoutAFourSixContextTheRunEnds) {
    // The dummy video driver has no GL at all; a plain software context is older than 4.6.
    for (const auto& environment :
         std::vector<std::vector<std::pair<std::string, std::optional<std::string>>>>{
             {{"SDL_VIDEODRIVER", std::string("dummy")}},
             {{"MESA_GL_VERSION_OVERRIDE", std::nullopt}, {"MESA_GLSL_VERSION_OVERRIDE", std::nullopt}}}) {
        if (environment.size() == 2 && !haveDisplay()) continue;
        const ProgramResult result = run(gameRunFixture(), level, environment);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.rfind("vorel-game: no OpenGL 4.6 context: ", 0), 0u) << result.err;
    }
}

TEST_F(GameRun, TheSmallestRunReportsItsLoadAndSavesTheFifthFrame) {
    REQUIRE_DISPLAY();
    std::vector<std::string> args = level;
    args.insert(args.end(), {"--screenshot", shot, "--frames", "5"});
    const ProgramResult result = run(gameRunFixture(), args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Level 3 "t" of the sample tables: a new game enters it with nothing collected; the
    // tables' party row for the level is empty. The loading screen keeps the run's volumes.
    const std::vector<std::string> expected = {
        "save: writing disabled (APPDATA is not set)",
        "save: level entry 3, studs 0, super bricks 0",
        "loading screen: sound volume 10, music volume 8",
    };
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_GE(lines.size(), 11u) << result.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), expected) << result.out;
    EXPECT_EQ(lines[3].rfind("party: level 3, ids", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("save: slot 0, level 3, no saved state of the level, unlocked levels 0x", 0), 0u)
        << lines[4];
    EXPECT_EQ(lines[5], "scripts: startup ended after " + std::to_string(kGameRunStartupUpdates) +
                            " updates, 0 threads running");
    EXPECT_EQ(lines[6], "build-its: 0");
    EXPECT_EQ(lines[7], "carry objects: 0, carry targets: 0");
    EXPECT_EQ(lines[8], "scanner zones: 0, scannable objects: 0");
    EXPECT_EQ(lines[9], "zipline anchors: 0");
    const std::vector<std::string> climbing = {"climbing bricks: 0", "climb bars: 0, corner rails: 0", "poles: 0",
                                               "ladders: 0", "fence vaults: 0"};
    ASSERT_GE(lines.size(), 18u) << result.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.begin() + 15), climbing) << result.out;
    EXPECT_EQ(lines[15], "collision: " + std::to_string(kGameRunCollision) + " triangles in 1 entries");
    // Instances: the level model (no meshes) and the box; the stud waits in group 0.
    EXPECT_EQ(lines[16],
              "loaded 2 instance(s) (1 placed, 0 unresolved meshnames, 0 characters standing in place, 1 studs "
              "(1 visible), 0 without model in the archive, 0 other skeletal, 0 custom character and 0 marker "
              "objects skipped), 2 triangles, 0 missing textures");
    EXPECT_EQ(lines.back(), "saved " + shot + " after 5 update(s)");

    const Bitmap bmp = readBitmap(shot);
    ASSERT_EQ(bmp.width, 960);
    ASSERT_EQ(std::abs(bmp.height), 600);
    // 960x600 stacks two screens of scale 1.25: the top view covers x 230..729, y 0..299.
    const std::array<int, 3> black{0, 0, 0};
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{229, 150}, std::pair{730, 150}, std::pair{959, 0},
                               std::pair{480, 300}, std::pair{100, 500}, std::pair{480, 599}}) {
        EXPECT_EQ(bmp.bgr(x, y), black) << x << "," << y;
    }
    const std::array<int, 3> background{kGameRunBackground[2], kGameRunBackground[1], kGameRunBackground[0]};
    for (const auto& [x, y] : {std::pair{230, 0}, std::pair{729, 0}, std::pair{230, 299}, std::pair{729, 299}}) {
        EXPECT_EQ(bmp.bgr(x, y), background) << x << "," << y;
    }
    // The placeholder camera frames the scene, so the box fills the middle of the top view.
    const std::array<int, 3> prop{kGameRunPropColour.b, kGameRunPropColour.g, kGameRunPropColour.r};
    const std::array<int, 3> middle = bmp.bgr(480, 150);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(middle[c], prop[c], 40) << c;
}

TEST_F(GameRun, ZiplineAnchorsAreCountedAtLoad) {
    REQUIRE_DISPLAY();
    // The fixture level with two anchors linked to each other and a third object of another
    // class; the anchor class is type 101 in its second parameter list, line type 1.
    GameRunFixture fixture = gameRunFixture();
    assets::Level withAnchors = fixtureLevel(fixture);
    withAnchors.objects.push_back(placedObject("traversal/zipanchor", "Top", {0, 10, 0},
                                               {levelReferenceParam("TargetTightropeAnchor", "Bottom")}));
    withAnchors.objects.push_back(placedObject("traversal/zipanchor", "Bottom", {0, 0, 20},
                                               {levelReferenceParam("TargetTightropeAnchor", "Top")}));
    assets::Level anchorClass;
    anchorClass.params = {levelIntParam("GrappleLineType", 1), levelReferenceParam("TargetTightropeAnchor", "")};
    anchorClass.extraParams = {levelIntParam("ObjectType", 101)};
    anchorClass.bounds = {levelBound("UseBound", {0, 0, 0}, {1, 1, 1})};
    fixture.with("level", kGameRunLevel, levelFile(withAnchors));
    fixture.with("level", "levels/traversal/zipanchor.blvl", levelFile(anchorClass));

    const ProgramResult result = loadRun(fixture);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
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
    withObjects.objects.push_back(placedObject("props/prop_odd", "Odd", {10, 0, 0}, {}));
    assets::Level pile;
    pile.params = {levelIntParam("ObjectType", 21)};
    assets::Level crate;
    crate.extraParams = {levelIntParam("ObjectType", 122)};
    assets::Level shelf;
    shelf.extraParams = {levelIntParam("ObjectType", 123)};
    assets::Level odd;
    odd.params = {levelIntParam("ObjectType", 122)};
    fixture.with("level", kGameRunLevel, levelFile(withObjects));
    fixture.with("level", "levels/props/prop_pile.blvl", levelFile(pile));
    fixture.with("level", "levels/props/prop_crate.blvl", levelFile(crate));
    fixture.with("level", "levels/props/prop_shelf.blvl", levelFile(shelf));
    fixture.with("level", "levels/props/prop_odd.blvl", levelFile(odd));

    const ProgramResult result = loadRun(fixture);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "build-its: 1"), lines.end()) << result.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "carry objects: 2, carry targets: 1"), lines.end()) << result.out;
}

TEST_F(GameRun, ScannerZonesAndScannablesAreCountedAtLoad) {
    REQUIRE_DISPLAY();
    // A zone (kind 201 in its class's second list, scanner mode 1), a zone of another mode
    // that is dropped, two objects shown on the scan and one that is not.
    GameRunFixture fixture = gameRunFixture();
    assets::Level withObjects = fixtureLevel(fixture);
    withObjects.objects.push_back(placedObject("props/scan_zone", "Zone", {2, 0, 0}, {levelIntParam("ScannerMode", 1)}));
    withObjects.objects.push_back(placedObject("props/scan_zone", "Other", {3, 0, 0}, {levelIntParam("ScannerMode", 2)}));
    withObjects.objects.push_back(placedObject("props/scan_bin", "BinA", {4, 0, 0}, {}));
    withObjects.objects.push_back(placedObject("props/scan_bin", "BinB", {6, 0, 0}, {}));
    withObjects.objects.push_back(placedObject("props/scan_bin", "Hidden", {8, 0, 0}, {levelIntParam("ShowOnAudioScan", 0)}));
    assets::Level zone;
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
    const std::vector<std::string> lines = linesOf(result.out);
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
    float x = 5;
    for (const auto& [cls, name] : objects) {
        withFixtures.objects.push_back(placedObject(cls, name, {x, 0, 5}, {}));
        x += 3;
    }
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
    assets::Level bar = secondListType(29);
    bar.bounds = {levelBound("GrabBound", {0, 2, 0}, {1, 0.1f, 0.1f})};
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
    const std::vector<std::string> lines = linesOf(result.out);
    const auto first = std::find(lines.begin(), lines.end(), "climbing bricks: 1");
    ASSERT_NE(first, lines.end()) << result.out;
    ASSERT_GE(lines.end() - first, 5) << result.out;
    EXPECT_EQ(std::vector<std::string>(first, first + 5),
              (std::vector<std::string>{"climbing bricks: 1", "climb bars: 2, corner rails: 1", "poles: 1",
                                        "ladders: 1", "fence vaults: 1"}))
        << result.out;
}

TEST_F(GameRun, ScriptFaultsAreReportedWithTheirUpdate) {
    REQUIRE_DISPLAY();
    std::vector<std::string> args = level;
    args.insert(args.end(), {"--screenshot", shot, "--frames", "3", "--call-script", "faulty"});
    const ProgramResult result = run(gameRunFixture(), args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Started after the startup, "faulty" runs in the first update (update 0): its fault is
    // reported by that update's script step, after the load report, once.
    const std::vector<std::string> lines = linesOf(result.out);
    const std::string fault = "script fault: callscript of a script the level does not have: missing at update 0";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), fault), 1) << result.out;
    const auto loaded = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("loaded ", 0) == 0; });
    EXPECT_LT(loaded - lines.begin(), std::find(lines.begin(), lines.end(), fault) - lines.begin());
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
        EXPECT_EQ(linesOf(result.out).back(), "saved " + shot + " after " + c.updates + " update(s)");
    }
}

TEST_F(GameRun, AudioThatCannotStartLeavesTheRunSilent) {
    REQUIRE_DISPLAY();
    std::vector<std::string> args = level;
    args.insert(args.end(), {"--screenshot", shot, "--frames", "0"});
    const ProgramResult noDriver = run(gameRunFixture(), args, {{"SDL_AUDIODRIVER", std::string("nosuchdriver")}});
    ASSERT_EQ(noDriver.exitCode, 0) << noDriver.err;
    const std::vector<std::string> lines = linesOf(noDriver.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("audio: unavailable (", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "save: writing disabled (APPDATA is not set)");

    const ProgramResult noTable = run(gameRunFixture().without("sound"), args);
    ASSERT_EQ(noTable.exitCode, 0) << noTable.err;
    EXPECT_EQ(linesOf(noTable.out)[0], "audio: disabled (not in archive: tables/tablessoundfx.bxls)");
}

TEST_F(GameRun, AContinuedSaveStartsItsSlotsLevel) {
    REQUIRE_DISPLAY();
    SaveTables tables = sampleSaveTables();
    tables.levels[3].scene = "t";
    SaveFileSpec spec;
    spec.slots[0] = newGameSlotBytes(tables);
    spec.slots[0][6] = 3;  // the slot's current level
    const std::string save = dir.write("copy.dat", writeSaveFile(spec));
    // No --level: the save chooses it.
    const ProgramResult result =
        run(gameRunFixture(), {"--save", save, "--window", "960x600", "--screenshot", shot, "--frames", "0"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "continue: slot 0 starts level 3 (t)");
    EXPECT_NE(result.out.find("save: loaded in slot 0, save requests write " + save + "\n"), std::string::npos);
    EXPECT_NE(result.out.find("save: slot 0, level 3, "), std::string::npos);
}

TEST_F(GameRun, AnInteractiveRunReportsItsRateEachSecond) {
    REQUIRE_DISPLAY();
    std::vector<std::string> args = level;
    args.insert(args.end(), {"--screenshot", shot, "--frames", "70"});
    const ProgramResult result = run(gameRunFixture(), args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    bool found = false;
    for (const std::string& line : linesOf(result.out)) {
        if (line.rfind("updates/s ", 0) != 0) continue;
        found = true;
        EXPECT_NE(line.find(", dt 0.0333333 s, stick 0 0"), std::string::npos) << line;
    }
    EXPECT_TRUE(found) << result.out;
}

}  // namespace
}  // namespace vorel::testsupport
