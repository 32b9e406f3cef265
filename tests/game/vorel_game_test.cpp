// The game program as a user runs it: exit codes, standard error and standard output.
#include "assets/path_name_hash.hpp"
#include "tests/support/demo_kit.hpp"
#include "tests/support/error_text.hpp"
#include "tests/support/game_program.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

ProgramResult runGame(const std::vector<std::string>& args) { return runProgram(VOREL_GAME, args); }

// Runs the program and expects exit 1, nothing on standard output and exactly the line
// "vorel-game: " + text on standard error.
void expectFailure(const std::vector<std::string>& args, const std::string& text) {
    const ProgramResult result = runGame(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vorel-game: " + text + "\n");
}

TEST(VorelGame, BadValuesFailNamingTheOption) {
    struct Case {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"--frames", "ten"}, "--frames: not a whole number: 'ten'"},
        {{"--slot", "2"}, "--slot: out of range, allowed 0 to 1: '2'"},
        {{"--gameplay", "--level"}, "--level: missing value: ''"},
        {{"--script", "0 0 10 AZ"}, "--script: unknown button: 'Z'"},
        {{"--script", "60 0 30;"}, "--script: expected X Y COUNT [BUTTONS]: ''"},
        {{"--script", "at 1 2"}, "--script: expected at X Y Z [FACING]: 'at 1 2'"},
        {{"--script", "0 157 1"}, "--script: out of range, allowed -156 to 156: '157'"},
        {{"--window", "1280X720"}, "--window: expected WIDTHxHEIGHT: '1280X720'"},
        {{"--window", "199x300"}, "--window: out of range, allowed 200 to 16384: '199'"},
        {{"--window", "1280x720x5"}, "--window: not a whole number: '720x5'"},
        {{"--set-variable", "a b=1"}, "--set-variable: expected a variable name before '=': 'a b=1'"},
        {{"--front-script", "run 5;"}, "--front-script: empty command: ''"},
        {{"--front-script", "run 5; run 1 2"}, "--front-script: wrong number of fields: ' run 1 2'"},
        {{"--front-script", "press a"}, "--front-script: unknown button: 'a'"},
        {{"--front-script", "until nowhere"}, "--front-script: unknown screen: 'nowhere'"},
        {{"--front-script", "run -1"}, "--front-script: out of range, allowed 0 to 3600: '-1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        expectFailure(c.args, c.text);
    }
}

TEST(VorelGame, AnUnknownArgumentPrintsTheUsageLine) {
    const ProgramResult result = runGame({"--help"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    const std::string head = "vorel-game: --help: unknown option: '--help'\n";
    ASSERT_EQ(result.err.compare(0, head.size(), head), 0) << result.err;
    ASSERT_EQ(result.err.back(), '\n');
    const std::string usage = result.err.substr(head.size(), result.err.size() - head.size() - 1);
    // The usage line is one line, and its bytes are fixed: checked by its length and CRC-32.
    EXPECT_EQ(usage.find('\n'), std::string::npos);
    EXPECT_EQ(usage.size(), 668u);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(usage.data()), static_cast<uInt>(usage.size()));
    EXPECT_EQ(crc, 0xC6E2DBF7u);
    EXPECT_EQ(usage.rfind("usage: vorel-game [--qar F] ", 0), 0u);
}

TEST(VorelGame, SaveOutNamingTheSaveFileIsRefused) {
    TempDir dir;
    const std::string save = dir.write("s.dat", std::string("save"));
    std::filesystem::create_hard_link(save, dir.path() / "second.dat");
    for (const std::string& out : {(dir.path() / "." / "s.dat").string(), (dir.path() / "d" / ".." / "s.dat").string(),
                                   (dir.path() / "second.dat").string()}) {
        SCOPED_TRACE(out);
        expectFailure({"--save", save, "--save-out", out}, "--save-out: must not be the file given with --save: '" +
                                                               out + "'");
    }
    // Two different files that do not exist yet are a valid line: it reaches the level run.
    expectFailure({"--save", (dir.path() / "a.dat").string(), "--save-out", (dir.path() / "b.dat").string()},
                  "cannot open controls: config/controls.cfg");
}

TEST(VorelGame, FrontSaveWithALevelRunIsRefused) {
    const std::string text =
        "--front-save: only the front end reads it, not a level run (--gameplay, --script, --level, --start, "
        "--save): 'f.dat'";
    expectFailure({"--front-save", "f.dat", "--gameplay"}, text);
    expectFailure({"--front-save", "f.dat", "--particle", "1 0 0 0"}, text);
}

TEST(VorelGame, AValidLineReachesTheRunItAsksFor) {
    // Both runs open the controls file first: the default one is not in the test's folder.
    expectFailure({}, "cannot open controls: config/controls.cfg");
    expectFailure({"--front-save", "f.dat", "--front-script", "run 1e2", "--window", "1280x720"},
                  "cannot open controls: config/controls.cfg");
    expectFailure({"--level", "levels/levels/x/x_main.blvl"}, "cannot open controls: config/controls.cfg");
    expectFailure({"--script", "0 0 10 AS;at 1 2 3 90;touch 160 120 5"}, "cannot open controls: config/controls.cfg");
}

TEST(VorelGame, AControlsFileThatCannotBeUsedIsNamed) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.cfg");
    const std::string folder = (dir.path() / "folder.cfg").string();
    const std::string empty = dir.write("empty.cfg", std::string("# nothing bound\n"));
    const std::string bad = dir.write("bad.cfg", std::string("Up key W hold\nUp key W\n"));
    // The controls are read before anything else opens, so no archive or window is needed.
    expectFailure({"--config", folder}, "cannot open controls: " + folder + ": Is a directory");
    expectFailure({"--config", empty}, empty + ": Controls configuration has no bindings");
    expectFailure({"--config", bad}, bad + ": Invalid controls configuration at line 2");
}

// The fixture's entry of that name.
Bytes entryOf(const GameRunFixture& fixture, const std::string& name) {
    for (const auto& part : fixture.parts) {
        for (const auto& [entry, bytes] : part.second) {
            if (entry == name) return bytes;
        }
    }
    ADD_FAILURE() << "no entry " << name;
    return {};
}

// An entry of the archive replaced, and what the reader of that kind says of it: the game
// program stops naming the entry and the archive in front of the reader's own text.
struct BrokenEntry {
    std::string entry;
    Bytes bytes;
    const char* text;
};

void expectBrokenEntryNamed(const GameRunFixture& fixture, const BrokenEntry& c) {
    SCOPED_TRACE(c.entry);
    GameRunFixture broken = fixture;
    bool found = false;
    for (auto& part : broken.parts) {
        for (auto& [entry, bytes] : part.second) {
            if (entry == c.entry) {
                bytes = c.bytes;
                found = true;
            }
        }
    }
    ASSERT_TRUE(found) << "no entry " << c.entry;
    GameProgram game(VOREL_GAME);
    std::vector<std::string> args = game.archiveArgs(broken);
    const std::string archive = args[1];
    args.insert(args.end(), {"--config", game.controls, "--level", kGameRunLevel, "--window", "960x600"});
    const ProgramResult result = runProgram(VOREL_GAME, args, gameRunSettings());
    EXPECT_EQ(result.exitCode, 1);
    // The archive's names are case-blind; a failure names the entry as the name index holds it.
    EXPECT_EQ(result.err, "vorel-game: " + entryError(assets::lowerAscii(c.entry), archive, c.text) + "\n");
}

// A pooled header whose first word is 0 is no header at all.
const Bytes kZeros(32, 0);

TEST(VorelGame, ABrokenEntryOfTheLevelNamesTheEntryAndTheArchive) {
    REQUIRE_DISPLAY();
    const GameRunFixture fixture = gameRunFixture();
    Bytes cutLevel = entryOf(fixture, kGameRunLevel);
    cutLevel.resize(cutLevel.size() / 2);
    const BrokenEntry cases[] = {
        {kGameRunLevel, cutLevel, "block outside file"},
        {"levels/levels/lvl_the_city.blvl", kZeros, "not a pooled resource header"},
        {"levels/props/prop_box.blvl", kZeros, "not a pooled resource header"},
        {"tables/tablescharacters.bxls", kZeros, "not a pooled resource header"},
    };
    for (const BrokenEntry& c : cases) expectBrokenEntryNamed(fixture, c);
}

// Every kind of file the level's load reads from the demo archive: models, textures,
// skeletons, animations, the character levels, the navigation mesh, the spawn files, the
// particle definitions and the tables.
TEST(VorelGame, ABrokenEntryOfEveryKindTheLevelReadsIsNamed) {
    REQUIRE_DISPLAY();
    const GameRunFixture fixture = demoFixture();
    const BrokenEntry cases[] = {
        {"models/car01/car01.bfnmdl", kZeros, "not a pooled resource header"},
        {"models/car01/textures/glass.btga", kZeros, "truncated texture header"},
        {"models/char_police/char_police.bfnskl", kZeros, "not a pooled resource header"},
        {"models/char_pelmin/class_police/idle_pelmin.bfnanm", kZeros, "not a pooled resource header"},
        {"models/lever/use.bfnanm", kZeros, "not a pooled resource header"},
        {"levels/chars/char_player.blvl", kZeros, "not a pooled resource header"},
        {"levels/chars/char_police.blvl", kZeros, "not a pooled resource header"},
        {kGameRunNavFile, kZeros, "not a pooled resource header"},
        {"Pregen/Traffic/levels/levels/t/t_main.blvl_Traffic.bin", kZeros, "pregen traffic file: 8 bytes after the cell tree"},
        {"Pregen/Pedestrians/levels/levels/t/t_main.blvl_Pedestrians.bin", kZeros,
         "pregen pedestrians file: 8 bytes after the cell tree"},
        {"particles/particledefs.bprt", kZeros, "not a pooled resource header"},
        {"tables/tablescombat.bxls", kZeros, "not a pooled resource header"},
        {"tables/tablesanimations.bxls", kZeros, "not a pooled resource header"},
    };
    for (const BrokenEntry& c : cases) expectBrokenEntryNamed(fixture, c);
}

}  // namespace
}  // namespace vorel::testsupport
