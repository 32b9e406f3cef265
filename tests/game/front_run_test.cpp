// The front-end loop of the game program: the step's button bits, the interactive loop's quit,
// and the front end as a user runs the program (scripted runs, the new-game and continue paths).
#include "game/front_run.hpp"

#include "tests/support/archive_writer.hpp"
#include "tests/support/bitmap_reader.hpp"
#include "tests/support/front_end_fixture.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/controls_writer.hpp"
#include "tests/support/game_program.hpp"
#include "tests/support/movie_clip.hpp"
#include "tests/support/process.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

// One key per action, so a step can hold any set of them.
vorel::InputState keyInput() {
    // The key code 1000 + a is the link between this binding and the test that sends key events:
    // both sides compute it from the action's number, so a change here has to be made there too.
    std::vector<vorel::Binding> bindings;
    for (int a = 0; a < vorel::kActionCount; ++a) {
        vorel::Binding binding;
        binding.action = static_cast<vorel::Action>(a);
        binding.source = vorel::Source::Key;
        binding.code = 1000 + a;
        bindings.push_back(binding);
    }
    return vorel::InputState(bindings);
}

// Plays the steps in order on one input object, so what a step expects depends on the steps before
// it. The third step holds A without a new press and gives 0, while the fifth gives 0x01 again
// because the fourth let A go.
TEST(FrontStep, SetsEachBitOnItsPressEdgeOnly) {
    using vorel::Action;
    vorel::InputState input = keyInput();
    // Starts with every entry false, so a key held in the first step counts as a fresh press. It
    // lives outside the loop because the press edge is found against what the step before left in
    // it.
    std::array<bool, game_front::kFrontPadRows> previous{};
    struct Step {
        std::set<Action> held;
        std::uint32_t bits;
    } steps[] = {
        {{Action::A}, 0x01},  // held three steps: one bit
        {{Action::A}, 0},
        {{Action::A}, 0},
        {{}, 0},              // released
        {{Action::A}, 0x01},  // and pressed again
        {{Action::Up, Action::Down}, 0},  // the two directions cancel
        {{Action::Up}, 0x40},  // Down let go: Up starts now
        {{}, 0},
        {{Action::Down}, 0x80},
        {{Action::Start}, 0x08},
        {{Action::B, Action::X, Action::Y}, 0x02 | 0x400 | 0x800},
        {{Action::Left, Action::Right, Action::L, Action::R, Action::Select, Action::Walk}, 0},
    };
    // The actions whose keys are down in the input right now, kept in step with the events sent so
    // that the next step can tell what changed.
    std::set<Action> down;
    int n = 0;
    for (const Step& step : steps) {
        // The step's index, counted from 0, is added to a failure's message, since the steps share
        // one expectation.
        SCOPED_TRACE(n++);
        for (int a = 0; a < vorel::kActionCount; ++a) {
            const auto action = static_cast<Action>(a);
            const bool want = step.held.count(action) != 0;
            // An event is sent just for a key whose state changes. Going from Up and Down to Up
            // alone sends Down's release and leaves Up untouched, which is how the test shows that
            // Up's bit can start without a new press of its key.
            if (want != (down.count(action) != 0)) input.event(vorel::Source::Key, 1000 + a, want, false);
            if (want) down.insert(action); else down.erase(action);
        }
        EXPECT_EQ(game_front::frontStepBits(input, previous), step.bits);
    }
}

// Runs the loop inside the test's own process on the shared GL window, with no script in the
// options, so the quit has to come through SDL's event queue.
TEST(FrontRun, AQuitEventEndsTheInteractiveLoopWithQuit) {
    std::string why;
    GlContext* gl = sharedGlContext(why);
    if (gl == nullptr) GTEST_SKIP() << why;
    ArchiveWriter writer;
    for (const auto& [name, bytes] : frontEndFixture().entries) writer.add(name, bytes);
    FixtureArchive files(writer);
    vorel::InputState input = keyInput();
    game_front::Options options;
    // A folder the test does not create, so the loop runs without movie files.
    options.movieFolder = "nowhere";
    // The last argument of 0 keeps a driver that the environment already names.
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // the movie sound device opens on no real card
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The event is queued before the loop starts, because the call below does not return to the
    // test until the loop ends. A push that fails stops the test here, as the loop would otherwise
    // run with no event from the test to end it.
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    // The loop's clock is this counter: the first reading gives 100, the second 200, so time moves
    // with the readings and not with the machine's speed.
    unsigned ticks = 0;
    const game_front::Outcome outcome =
        game_front::run(gl->window(), input, files.archive(), nullptr, options, [&ticks] { return ticks += 100; });
    EXPECT_TRUE(outcome.quit);
    EXPECT_FALSE(outcome.scripted);
    EXPECT_EQ(outcome.slot, 0);
}

// Splits at newlines and keeps empty lines between others, but a closing newline adds none:
// "a\nb\n" gives "a" and "b", and an empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a further newline, end is npos and the length is far too large; substr cuts it
        // to what is left, so an unfinished last line is kept whole.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Compares whole lines, so a line with extra text before or after the wanted one does not count as
// found.
bool hasLine(const std::string& out, const std::string& line) {
    for (const std::string& l : linesOf(out)) {
        if (l == line) return true;
    }
    return false;
}

// The path has to be the very one the program asks for when a new game starts: a test below takes
// this entry out and expects the program's error to name it.
const char* const kNewGameLevel = "levels/levels/lvl_01_rizivadorezidov/lvl_01_rizivadorezidov_main.blvl";
const char* const kNewGameNav = "levels/levels/lvl_01_rizivadorezidov/lvl_01_rizivadorezidov_main_main.bfnnav";

// The front end's data with the smallest level run's, the run's level also standing as the new
// game's first level. Where both hold an entry the level run's is kept.
GameRunFixture frontGameFixture() {
    // The level's and the navigation data's bytes are copied out while the parts are walked, and
    // entries are added after that walk, so the fixture does not change under the loop.
    GameRunFixture fixture = gameRunFixture();
    std::set<std::string> names;
    Bytes level;
    Bytes nav;
    for (const auto& part : fixture.parts) {
        for (const auto& [name, bytes] : part.second) {
            names.insert(name);
            if (name == kGameRunLevel) level = bytes;
            if (name == kGameRunNavFile) nav = bytes;
        }
    }
    for (const auto& [name, bytes] : frontEndFixture().entries) {
        // Names already taken by the level run are skipped, so the two sets of data do not put the
        // same entry in twice.
        if (names.count(name) == 0) fixture.with("front", name, bytes);
    }
    fixture.with("level", kNewGameLevel, level);
    fixture.with("level", kNewGameNav, nav);
    return fixture;
}

// Runs the built program as a separate process. GoogleTest makes a new fixture object for each
// test, so the folder, the archive and the base arguments start fresh and a test may change them
// freely.
class FrontGame : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test's body from running, so no test goes on with empty
        // base arguments.
        if (!haveDisplay()) GTEST_SKIP() << "no display to open the game's window on (DISPLAY is not set)";
        const auto [qar, csv] = frontGameFixture().writer().writeTo((dir.path() / "a").string());
        // The order matters: a test below replaces the archive at index 1 and the names file at
        // index 3.
        base = {"--qar", qar, "--names", csv, "--config", controls, "--window", "960x600"};
    }

    // Puts the test's arguments after the shared ones. APPDATA points into the temporary folder,
    // so the per-user save is looked for and written there and not in the real user's data.
    ProgramResult run(const std::vector<std::string>& args) {
        std::vector<std::string> all = base;
        all.insert(all.end(), args.begin(), args.end());
        // A script that reaches the level must end by its screenshot within the time limit.
        return runProgram(VOREL_GAME, all, gameRunSettings({{"APPDATA", (dir.path() / "user").string()}}));
    }

    // Has to stand before controls, whose initialiser writes a file into this folder; members are
    // initialised in the order of their declaration.
    TempDir dir;
    std::string controls = dir.write("controls.cfg", controlsText({{"Up", "key", "W", "hold", ""}}));
    std::vector<std::string> base;
};

// A script that ends while the front end is still showing ends the program with a one-line report.
// One second of "run 1" makes 30 updates, so the 92 updates up to the logos are a little over
// three seconds.
TEST_F(FrontGame, AScriptEndingBeforeTheEndReportsItsScreen) {
    struct Case {
        std::string script;
        std::string out;
    } cases[] = {
        {"run 1", "front end: 30 update(s), screen boot, \n"},
        {"until logos", "front end: 92 update(s), screen logos, \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ProgramResult result = run({"--front-script", c.script});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The whole output is compared. Nothing follows the last comma without a screenshot, which
        // is why the expected line ends in a space; with one, "saved" and the path stand there.
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
    const std::string shot = (dir.path() / "f.bmp").string();
    const ProgramResult saved = run({"--front-script", "run 1", "--screenshot", shot});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(saved.out, "front end: 30 update(s), screen boot, saved " + shot + "\n");
    const Bitmap image = readBitmap(shot);
    EXPECT_EQ(image.width, 960);
    EXPECT_EQ(image.height, 600);

    // The number after the screen's name is the time limit in seconds. The boot screen is still up
    // after one second, so the slot page cannot come in time, and the run fails with nothing on
    // stdout.
    const ProgramResult late = run({"--front-script", "until slot 1"});
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_EQ(late.out, "");
    EXPECT_EQ(late.err, "vorel-game: screen slot not reached in 1.000000 s\n");

    // The slot rows are read before the first update: a missing save file stops the run.
    const std::string missing = (dir.path() / "none.dat").string();
    const ProgramResult noSave = run({"--front-save", missing, "--front-script", "run 1"});
    EXPECT_EQ(noSave.exitCode, 1);
    EXPECT_EQ(noSave.out, "");
    EXPECT_EQ(noSave.err, "vorel-game: save file not found: " + missing + "\n");
}

// Leads from the start to the slot page when the program is run with --returning. It ends in a
// separator so that a test can append what to do there: one more A takes the first slot, DOWN and
// then A the second.
const char* const kToSlots = "until prompt; run 0.1; press A; press A; press A; press A; until slot; ";

// The end of the script does not end this run: the level takes over, and --frames and --screenshot
// end it after three updates.
TEST_F(FrontGame, ANewGameChosenByTheScriptStartsTheFirstLevel) {
    const std::string shot = (dir.path() / "out.bmp").string();
    const ProgramResult result = run({"--returning", "--front-script", std::string(kToSlots) + "press A; until done",
                                      "--screenshot", shot, "--frames", "3"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The front end's own report belongs to scripts that end inside it, so its absence shows that
    // the run went on to the level.
    EXPECT_EQ(result.out.find("front end:"), std::string::npos) << result.out;
    EXPECT_TRUE(hasLine(result.out, "saved " + shot + " after 3 update(s)")) << result.out;
    // The level's load report names the new game's level and the default save.
    EXPECT_NE(result.out.find("save: new game in slot 0, save requests write "), std::string::npos) << result.out;

    // Without that level in the archive the run stops where it reads it.
    const auto [qar, csv] = frontGameFixture().without(kNewGameLevel).writer().writeTo((dir.path() / "b").string());
    // The archive and its names file are replaced together, as one writer made both; the other
    // base arguments stay as they were.
    base[1] = qar;
    base[3] = csv;
    const ProgramResult missing = run({"--returning", "--front-script", std::string(kToSlots) + "press A; until done",
                                       "--screenshot", shot, "--frames", "3"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, std::string("vorel-game: not in archive: ") + kNewGameLevel + "\n");
}

// Both runs use the same save file, in which the test fills slot 0 alone. The first takes that
// slot and continues its game; the second moves down to slot 1, which is empty, and starts a new
// one.
TEST_F(FrontGame, TheSlotPageOfAGivenSaveContinuesOrStartsInThatFile) {
    SaveFileSpec spec;
    spec.slots[0] = saveSlot(true, 90, 5, 3);
    const std::string save = dir.write("front.dat", writeSaveFile(spec));
    const std::string shot = (dir.path() / "out.bmp").string();
    const std::vector<std::string> tail = {"--front-save", save, "--screenshot", shot, "--frames", "2", "--returning"};
    std::vector<std::string> args = {"--front-script", std::string(kToSlots) + "press A; until done"};
    args.insert(args.end(), tail.begin(), tail.end());
    const ProgramResult continued = run(args);
    EXPECT_EQ(continued.exitCode, 0) << continued.err;
    EXPECT_TRUE(hasLine(continued.out, "continue: slot 0 starts level 3 (t)")) << continued.out;
    EXPECT_TRUE(hasLine(continued.out, "save: loaded in slot 0, save requests write " + save)) << continued.out;
    EXPECT_TRUE(hasLine(continued.out, "saved " + shot + " after 2 update(s)")) << continued.out;
    // Index 1 is the script's text, after its --front-script flag; the remaining arguments are
    // used again as they are.
    args[1] = std::string(kToSlots) + "press DOWN; press A; until done";
    const ProgramResult fresh = run(args);
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
    // A new game in the given file's empty slot saves into that file, not into the same slot
    // of the per-user save.
    EXPECT_TRUE(hasLine(fresh.out, "save: new game in slot 1, save requests write " + save)) << fresh.out;
    EXPECT_EQ(fresh.out.find("continue:"), std::string::npos) << fresh.out;
    // This is where APPDATA, as set by run(), puts the per-user save. The file must be missing
    // after both runs.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "user" / "vorel" / "savegame.dat"));
}

// A raw-picture clip cut 1000 bytes into its fifth picture: it opens, shows the pictures
// before the cut, and then the decoder refuses the short packet.
Bytes cutShortClip(const std::string& folder) {
    ClipSpec spec;
    spec.videoCodec = "rawvideo";
    spec.pixelFormat = "yuv420p";
    spec.container = "avi";
    Bytes bytes = readFileBytes(makeClip(folder + "/whole.avi", spec));
    // Walks to the fifth "00dc", the tag that opens a video chunk in an AVI file. The test against
    // the size keeps the four compared bytes inside the data.
    std::size_t at = 0;
    for (int found = 0; found < 5 && at + 4 <= bytes.size(); ++at) {
        if (std::memcmp(bytes.data() + at, "00dc", 4) == 0) ++found;
    }
    // A chunk's tag and its size field take 8 bytes before the picture begins, so those are kept
    // as well as the 1000. The minimum means that a clip with too few tags is left whole and never
    // grown with zero bytes.
    bytes.resize(std::min(bytes.size(), at + 8 + 1000));
    return bytes;
}

// For each unreadable file the program has to report it once, exit with 0 and still reach the
// level, where the screenshot after three updates proves that the new game started.
TEST_F(FrontGame, AnIntroMovieOrSubtitlesThatCannotBeReadLeaveTheNewGameToStart) {
    const std::string shot = (dir.path() / "out.bmp").string();
    const std::string movies = (dir.path() / "a" / "cutscenes").string();
    const std::string movie = movies + "/01_gameintro.moflex";
    std::filesystem::create_directories(movies);
    const std::vector<std::string> newGame = {"--returning", "--front-script",
                                              std::string(kToSlots) + "press A; until done", "--screenshot", shot,
                                              "--frames", "3"};
    const std::string rejected = "movie 01_gameintro rejected by the decoder: ";
    struct Case {
        const char* what;
        std::optional<Bytes> movieBytes;  // the movie file, when there is one
        bool junkSubtitles;
        std::string line;  // what the run reports about it, after the movie's file is written
    } cases[] = {
        {"empty movie", Bytes{}, false, ""},
        {"not a movie", textBytes("this is not a movie at all\n"), false, ""},
        {"cut-short movie", cutShortClip(dir.path().string()), false,
         rejected + movie + ": decode error: " + std::strerror(EINVAL)},
        {"junk subtitles", std::nullopt, true,
         "movie 01_gameintro: subtitles cutscenes/01_gameintro_uk.srt not read: malformed subtitle index: "
         "\\x01\\x02junk\\xff"},
    };
    // The cases are not const, because two of them get their expected line inside the loop.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the movie of the case before. The subtitles case writes no movie, so the
        // cut-short clip would otherwise still be found and add its own report; removing a file
        // that does not exist is no error.
        std::filesystem::remove(movie);
        if (c.movieBytes) {
            dir.write("a/cutscenes/01_gameintro.moflex", *c.movieBytes);
            // The reason at the end of these lines comes from probing the same file, so it can be
            // filled in only once the file is written. An empty file is expected to fail at
            // opening, the text file at reading its stream info.
            if (c.line.empty()) {
                const std::string opening =
                    c.movieBytes->empty() ? "cannot open " + movie + ": " : movie + ": cannot read stream info: ";
                c.line = rejected + opening + probeError(movie);
            }
        }
        // Built anew for each case, so junk subtitles added for one do not stay in the archive of
        // another.
        GameRunFixture fixture = frontGameFixture();
        if (c.junkSubtitles) {
            // The subtitles are an archive entry and not a file beside it, unlike the movie. The
            // bytes 1, 2 and 0xFF come back in the expected message as \x01, \x02 and \xff, and
            // the newline ends the quoted line.
            fixture.with("front", "cutscenes/01_gameintro_uk.srt", Bytes{1, 2, 'j', 'u', 'n', 'k', 0xFF, '\n'});
        }
        fixture.writer().writeTo((dir.path() / "a").string());  // where the base arguments point
        const ProgramResult result = run(newGame);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Comparing the full list also fails the run when the movie is reported twice or a further
        // line names it.
        EXPECT_EQ(linesContaining(result.out, "01_gameintro"), std::vector<std::string>{c.line}) << result.out;
        EXPECT_TRUE(hasLine(result.out, "saved " + shot + " after 3 update(s)")) << result.out;
    }
}

}  // namespace
}  // namespace vorel::testsupport
