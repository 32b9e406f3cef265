/*
 * Checks how the game's command-line arguments turn into an Options value, and the exact text of
 * the failures. Cases pass plain strings to parseArgs, which builds the argv that parse reads;
 * cases that expect a failure go through parseError, which compares the message as a whole. A
 * message has the form option, reason, quoted value, and for an unknown option the usage text
 * follows. The scan ends at the first bad argument, while rules that join two options, such as
 * --save with --save-out, hold in whichever order the options come. Cases that need real files
 * make their own TempDir, so nothing is shared between them.
 */
#include "game/game_options.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using vorel::testsupport::errorText;
using vorel::testsupport::TempDir;

// Takes args by value because argv needs writable pointers into strings that live until parse
// returns. The program name goes in before the pointers are collected, since an insert can move
// the strings. The closing null is not counted: for "--slot 1" argc is 3 and argv has 4 entries.
// The cases read the result after args is gone, so Options has to own its text.
game_options::Options parseArgs(std::vector<std::string> args) {
    args.insert(args.begin(), "vorel-game");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return game_options::parse(static_cast<int>(args.size()), argv.data());
}

// The Options value is dropped; what counts is the message that errorText gives back from the
// throwing parse.
std::string parseError(const std::vector<std::string>& args) {
    return errorText([&] { parseArgs(args); });
}

TEST(GameOptions, NoArgumentsGiveTheDefaults) {
    const game_options::Options o = parseArgs({});
    EXPECT_EQ(o.archivePath, "artifacts/romfs/romfs/kolv_vale3ds.qar");
    EXPECT_EQ(o.namesPath, "artifacts/romfs/romfs/kolv_vale3ds.csv");
    EXPECT_EQ(o.configPath, "config/controls.cfg");
    EXPECT_EQ(o.levelPath, "levels/levels/lvl_00_policestation/lvl_00_policestation_main.blvl");
    EXPECT_FALSE(o.gameplay);
    EXPECT_FALSE(o.levelGiven);
    EXPECT_EQ(o.frames, 2);
    EXPECT_EQ(o.language, 1);
    // Volumes count in tenths, so 10 is full volume and 8 is 0.8.
    EXPECT_EQ(o.soundVolume, 10);
    EXPECT_EQ(o.musicVolume, 8);
    EXPECT_TRUE(o.cameraCollision);
    EXPECT_TRUE(o.startCutscenes);
    EXPECT_FALSE(o.windowGiven);
    // The five are read as conditions, so one assertion covers them; a failure here does not say
    // which of them was set.
    EXPECT_FALSE(o.start || o.facing || o.superBricks || o.extras || o.hideRoom);
    EXPECT_EQ(game_options::kNewGameStart, (std::array<float, 3>{886.764f, 16.589f, 1111.166f}));
}

TEST(GameOptions, EachOptionSetsItsField) {
    // Several values sit on a limit or test the number format. "-0" is accepted as 0, "007" reads
    // as 7 and "-1e3" as -1000. 4294967295 is the largest count --super-bricks takes, slot 1, room
    // 99 and language 9 are the upper ends of their ranges, and the volumes use both ends, 0 and
    // 10.
    const game_options::Options o = parseArgs({"--qar", "a.qar", "--names", "a.csv", "--config", "c/k.cfg",
                                               "--screenshot", "out.bmp", "--frames", "-0", "--call-script", "one",
                                               "--call-script", "two", "--set-variable", "speed=2.5",
                                               "--set-variable", "n=-1e3", "--super-bricks", "4294967295",
                                               "--extras", "007", "--slot", "1", "--facing", "-90.5", "--hide-room",
                                               "99", "--no-camera-collision", "--no-start-cutscenes",
                                               "--debug-overlay", "--sound-volume", "0", "--music-volume", "10",
                                               "--language", "9", "--returning", "--window", "1280x720",
                                               "--front-script", "run 1e2", "--front-save", "f.dat"});
    EXPECT_EQ(o.archivePath, "a.qar");
    EXPECT_EQ(o.namesPath, "a.csv");
    EXPECT_EQ(o.configPath, "c/k.cfg");
    EXPECT_EQ(o.screenshot, "out.bmp");
    EXPECT_EQ(o.frames, 0);
    EXPECT_EQ(o.callScripts, (std::vector<std::string>{"one", "two"}));
    // Stops here on a wrong size, since the next lines index the list.
    ASSERT_EQ(o.variables.size(), 2u);
    EXPECT_EQ(o.variables[0], (std::pair<std::string, float>{"speed", 2.5f}));
    EXPECT_EQ(o.variables[1], (std::pair<std::string, float>{"n", -1000.0f}));
    EXPECT_EQ(o.superBricks, 4294967295u);
    EXPECT_EQ(o.extras, 7u);
    EXPECT_EQ(o.slot, 1);
    EXPECT_EQ(o.facing, -90.5f);
    EXPECT_EQ(o.hideRoom, 99);
    EXPECT_FALSE(o.cameraCollision);
    EXPECT_FALSE(o.startCutscenes);
    EXPECT_TRUE(o.debugOverlay);
    EXPECT_EQ(o.soundVolume, 0);
    EXPECT_EQ(o.musicVolume, 10);
    EXPECT_EQ(o.language, 9);
    EXPECT_TRUE(o.returning);
    EXPECT_TRUE(o.windowGiven);
    EXPECT_EQ(o.windowWidth, 1280);
    EXPECT_EQ(o.windowHeight, 720);
    EXPECT_EQ(o.frontScript, "run 1e2");
    EXPECT_EQ(o.frontSave, "f.dat");
    EXPECT_FALSE(o.gameplay);  // none of these asks for a level run
}

TEST(GameOptions, LevelOptionsAskForALevelRun) {
    // Every row carries a valid value, because a bad one would throw before gameplay could be
    // read.
    const std::vector<std::vector<std::string>> runs = {{"--gameplay"},
                                                        {"--level", "x.blvl"},
                                                        {"--script", "0 0 1"},
                                                        {"--save", "s.dat"},
                                                        {"--start", "1 2 3"},
                                                        {"--particle", "1 0 0 0"}};
    for (const auto& args : runs) EXPECT_TRUE(parseArgs(args).gameplay) << args[0];
}

TEST(GameOptions, ValuesAreTakenWhateverTheyLookLike) {
    // A value option takes the next argument even when it reads like an option.
    const game_options::Options o = parseArgs({"--level", "--gameplay"});
    // The text lands in the path unread; it is not scanned a second time as an option.
    EXPECT_EQ(o.levelPath, "--gameplay");
    EXPECT_TRUE(o.levelGiven);
    // Single values: the last wins; lists append.
    const game_options::Options p =
        parseArgs({"--level", "a", "--level", "b", "--particle", "1 2 3 4", "--particle", "65535 -1 0.5 1e3",
                   "--start", "1 2 3", "--start", " 4\t5 6 "});
    EXPECT_EQ(p.levelPath, "b");
    ASSERT_EQ(p.particles.size(), 2u);
    EXPECT_EQ(p.particles[0].definition, 1);
    EXPECT_EQ(p.particles[0].position, (std::array<float, 3>{2, 3, 4}));
    // 65535 is the highest definition number --particle takes; 65536 is among the failures below.
    EXPECT_EQ(p.particles[1].definition, 65535);
    EXPECT_EQ(p.particles[1].position, (std::array<float, 3>{-1, 0.5f, 1000}));
    // The second --start replaced the first, and the tab and the outer spaces count as plain
    // separators.
    EXPECT_EQ(p.start, (std::array<float, 3>{4, 5, 6}));
}

// Where a value has parts, the message quotes the part at fault: "1 2 z" reports 'z'. When the
// number of parts is wrong there is no single culprit, so "1 2" is quoted whole.
TEST(GameOptions, FailuresNameTheOptionAndTheValue) {
    // The rows also pin down how values are split. --window splits at the first small x, so
    // "1280x720x5" leaves '720x5' as the height, and --set-variable at the first equals sign, so
    // "a=1=2" leaves '1=2'. A value that is given but empty differs from one that is not there:
    // "--frames" with "" is an empty value, "--level" at the end a missing one. A closing
    // semicolon in a script starts one more step, which is then empty and refused.
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--frames", "ten"}, "--frames: not a whole number: 'ten'"},
        {{"--frames", "+5"}, "--frames: not a whole number: '+5'"},
        {{"--frames", "5.0"}, "--frames: not a whole number: '5.0'"},
        {{"--frames", " 5"}, "--frames: not a whole number: ' 5'"},
        {{"--frames", ""}, "--frames: empty value: ''"},
        {{"--frames", "1000001"}, "--frames: out of range, allowed 0 to 1000000: '1000001'"},
        {{"--slot", "2"}, "--slot: out of range, allowed 0 to 1: '2'"},
        {{"--language", "0"}, "--language: out of range, allowed 1 to 9: '0'"},
        {{"--hide-room", "0"}, "--hide-room: out of range, allowed 1 to 99: '0'"},
        {{"--sound-volume", "11"}, "--sound-volume: out of range, allowed 0 to 10: '11'"},
        {{"--super-bricks", "4294967296"}, "--super-bricks: out of range, allowed 0 to 4294967295: '4294967296'"},
        {{"--extras", "-1"}, "--extras: out of range, allowed 0 to 4294967295: '-1'"},
        {{"--level"}, "--level: missing value: ''"},
        {{"--gameplay", "--qar"}, "--qar: missing value: ''"},
        {{"--facing", "1e400"}, "--facing: not a number: '1e400'"},
        {{"--facing", "nan"}, "--facing: not a number: 'nan'"},
        {{"--facing", "inf"}, "--facing: not a number: 'inf'"},
        {{"--start", "1 2"}, "--start: expected X Y Z: '1 2'"},
        {{"--start", "1 2 z"}, "--start: not a number: 'z'"},
        {{"--particle", "1 2 3"}, "--particle: expected DEFINITION X Y Z: '1 2 3'"},
        {{"--particle", "65536 0 0 0"}, "--particle: out of range, allowed 0 to 65535: '65536'"},
        {{"--window", "1280X720"}, "--window: expected WIDTHxHEIGHT: '1280X720'"},
        {{"--window", "199x300"}, "--window: out of range, allowed 200 to 16384: '199'"},
        {{"--window", "1280x239"}, "--window: out of range, allowed 240 to 16384: '239'"},
        {{"--window", "1280x720x5"}, "--window: not a whole number: '720x5'"},
        {{"--window", "x720"}, "--window: not a whole number: ''"},
        {{"--set-variable", "a b=1"}, "--set-variable: expected a variable name before '=': 'a b=1'"},
        {{"--set-variable", "a\tb=1"}, "--set-variable: expected a variable name before '=': 'a\tb=1'"},
        {{"--set-variable", "=1"}, "--set-variable: expected a variable name before '=': '=1'"},
        {{"--set-variable", "a=1=2"}, "--set-variable: not a number: '1=2'"},
        {{"--set-variable", "a"}, "--set-variable: expected NAME=VALUE: 'a'"},
        {{"--script", "0 0 10 AZ"}, "--script: unknown button: 'Z'"},
        {{"--script", "60 0 30;"}, "--script: expected X Y COUNT [BUTTONS]: ''"},
        {{"--front-script", "run 5;"}, "--front-script: empty command: ''"},
        {{"--front-script", "until nowhere"}, "--front-script: unknown screen: 'nowhere'"},
        {{"--gameplay", "--Gameplay"},
         std::string("--Gameplay: unknown option: '--Gameplay'\n") + game_options::kUsage},
        {{"--help"}, std::string("--help: unknown option: '--help'\n") + game_options::kUsage},
        {{"--frames=5"}, std::string("--frames=5: unknown option: '--frames=5'\n") + game_options::kUsage},
    };
    for (const Case& c : cases) EXPECT_EQ(parseError(c.args), c.error) << c.args[0];
}

TEST(GameOptions, TheFirstBadArgumentStopsTheScan) {
    // Three arguments here are bad, but only the first is named.
    EXPECT_EQ(parseError({"--slot", "7", "--frames", "x", "--bogus"}), "--slot: out of range, allowed 0 to 1: '7'");
    EXPECT_EQ(parseError({"--bogus", "--slot", "7"}),
              std::string("--bogus: unknown option: '--bogus'\n") + game_options::kUsage);
}

TEST(GameOptions, SaveOutMustNotBeTheSaveFile) {
    TempDir dir;
    // write gives back the path of the new file, which then serves as the --save argument.
    const std::string save = dir.write("s.dat", std::string("save"));
    const std::filesystem::path root = dir.path();
    std::filesystem::create_hard_link(save, root / "link.dat");
    // The same file under four names: as given, through ".", through "d/..", and by a hard link.
    // Nothing here creates d, so on POSIX that name cannot be opened as written and has to be
    // resolved first. The hard link has a different resolved path, so comparing path text alone
    // would miss it.
    const std::string sameFile[] = {save, (root / "." / "s.dat").string(), (root / "d" / ".." / "s.dat").string(),
                                    (root / "link.dat").string()};
    for (const std::string& out : sameFile) {
        // The message quotes the name as the user typed it, not the resolved path.
        EXPECT_EQ(parseError({"--save", save, "--save-out", out}),
                  "--save-out: must not be the file given with --save: '" + out + "'")
            << out;
    }
    // Neither file exists: different names are different files.
    const game_options::Options o =
        parseArgs({"--save", (root / "a.dat").string(), "--save-out", (root / "b.dat").string()});
    EXPECT_EQ(o.saveOut, (root / "b.dat").string());
    // One path without the other checks nothing.
    EXPECT_EQ(parseArgs({"--save-out", save}).saveOut, save);
}

TEST(GameOptions, FrontSaveOnlyGoesWithTheFrontEnd) {
    const std::string text =
        "--front-save: only the front end reads it, not a level run (--gameplay, --script, --level, --start, "
        "--save): 'f.dat'";
    // --gameplay stands both before and after --front-save, so the rule cannot depend on what the
    // scan has seen so far. --particle asks for a level run too and gets the same text.
    const std::vector<std::vector<std::string>> levelRuns = {
        {"--front-save", "f.dat", "--gameplay"},     {"--gameplay", "--front-save", "f.dat"},
        {"--front-save", "f.dat", "--level", "x"},   {"--front-save", "f.dat", "--script", "0 0 1"},
        {"--front-save", "f.dat", "--start", "1 2 3"}, {"--front-save", "f.dat", "--save", "s.dat"},
        {"--front-save", "f.dat", "--particle", "1 0 0 0"}};
    for (const auto& args : levelRuns) EXPECT_EQ(parseError(args), text) << args[2];
    // Alone, --front-save does not ask for a level run and is accepted.
    EXPECT_EQ(parseArgs({"--front-save", "f.dat"}).frontSave, "f.dat");
}

TEST(GameOptions, SaveOutIsCheckedBeforeFrontSave) {
    TempDir dir;
    const std::string save = dir.write("s.dat", std::string("save"));
    // Both rules are broken here, since --save asks for a level run and --save-out names the same
    // file; the message shows which is tested first.
    EXPECT_EQ(parseError({"--front-save", "f.dat", "--save", save, "--save-out", save}),
              "--save-out: must not be the file given with --save: '" + save + "'");
}

}  // namespace
