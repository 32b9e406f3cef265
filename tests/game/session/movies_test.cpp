// Cutscene movies of a level session: files and subtitles by language, the picture cut to the
// top screen, the sound on the movie's own device, faulty files, and the session's movie hold
// with its presentation log, in-process and through the game program.
#include "game/session/movies.hpp"

#include "game/session/level_session.hpp"
#include "tests/support/canvas_pixels.hpp"
#include "tests/support/controls_writer.hpp"
#include "tests/support/cutscene_level_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/movie_clip.hpp"
#include "tests/support/process.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/text_writer.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;
using game_cutscene::Movies;

// One cue from 0 to 9 seconds, longer than the half-second clips, so a test that finds no line on
// screen can't blame the cue's end time.
Bytes srt(const std::string& line) {
    const std::string text = "1\n00:00:00,000 --> 00:00:09,000\n" + line + "\n";
    return Bytes(text.begin(), text.end());
}

// Creates the folder if needed, so several clips can be written into one. The half second of
// length matters to the tests: at 30 updates a second it lasts about 15 updates. The sound length
// stays 0 unless the caller asks for it.
std::string clip(const std::string& folder, const std::string& file, int width = 64, int height = 48,
                 double soundSeconds = 0) {
    ClipSpec spec;
    spec.width = width;
    spec.height = height;
    spec.seconds = 0.5;
    spec.soundSeconds = soundSeconds;
    std::filesystem::create_directories(folder);
    return makeClip(folder + "/" + file, spec);
}

// The game run's 2D data (fonts, dialog pictures) with the given subtitle files.
GameRunFixture withSubtitles(const std::vector<std::pair<std::string, Bytes>>& files) {
    GameRunFixture fixture = gameRunFixture();
    fixture.with("hud", "localisation/extended_chars_utf8.txt", extendedList({}));
    for (const auto& [name, bytes] : files) fixture.with("movies", name, bytes);
    return fixture;
}

// GoogleTest allows one stdout capture at a time, so the callable must not start its own.
// MovieSession::step, for example, can't be run through this.
std::string captured(const std::function<void()>& run) {
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

// All cases share one clip with a plain name, and only the archive's subtitle files and the
// language change. An empty list of expected lines means that the movie still opens and advances,
// but without subtitles.
TEST(CutsceneMovies, SubtitlesComeInTheLanguageWithItsSuffixOnceThenTwice) {
    struct Case {
        const char* what;
        int language;
        std::vector<std::pair<std::string, Bytes>> files;
        std::vector<std::string> lines;
    };
    // The first case holds both spellings, so it proves the order of the search; the second drops
    // the preferred file to prove the fallback. The last two offer only files that must be passed
    // over.
    const Case cases[] = {
        {"suffix once first", 2, {{"cutscenes/x_fr.srt", srt("ONCE")}, {"cutscenes/x_fr_fr.srt", srt("TWICE")}}, {"ONCE"}},
        {"then the suffix twice", 2, {{"cutscenes/x_fr_fr.srt", srt("TWICE")}}, {"TWICE"}},
        {"other ids read uk", 12, {{"cutscenes/x_uk_uk.srt", srt("UK")}}, {"UK"}},
        {"another language's file is not read", 3, {{"cutscenes/x_fr.srt", srt("ONCE")}}, {}},
        {"the plain name is not read", 2, {{"cutscenes/x.srt", srt("PLAIN")}}, {}},
    };
    TempDir dir;
    const std::string folder = (dir.path() / "cutscenes").string();
    clip(folder, "x.moflex");
    for (const Case& c : cases) {
        // A fresh archive for each case keeps one case's subtitles from reaching the next. The
        // declaration order matters too: Movies is destroyed before the resources and the archive
        // it was built on.
        FixtureArchive files{withSubtitles(c.files).writer()};
        vorel::frontend::Resources resources(files.archive());
        Movies movies(resources, folder, c.language);
        // The name is lower-cased before anything is looked for.
        ASSERT_TRUE(movies.open("X")) << c.what;
        // The lines are read after one update, when the movie's time lies inside the cue.
        ASSERT_TRUE(movies.advance(1.0f / 30.0f)) << c.what;
        EXPECT_EQ(movies.subtitleLines(), c.lines) << c.what;
    }
}

// The two clips differ in size, so the width of the decoded frame tells which file was opened: 32
// for the language file, 64 for the plain one.
TEST(CutsceneMovies, OpeningFindsTheLanguageFileFirstAndEndsWithTheMovie) {
    TempDir dir;
    const std::string folder = (dir.path() / "cutscenes").string();
    clip(folder, "x_fr.moflex", 32, 24);
    clip(folder, "x.moflex", 64, 48);
    FixtureArchive files{withSubtitles({{"cutscenes/x_fr.srt", srt("HELLO")}}).writer()};
    vorel::frontend::Resources resources(files.archive());
    Movies movies(resources, folder, 2);
    // Advancing with nothing open reports false, the same answer as at a movie's end.
    EXPECT_FALSE(movies.advance(0.1f));
    EXPECT_FALSE(movies.open("missing"));
    EXPECT_FALSE(movies.playing);
    ASSERT_TRUE(movies.open("x"));
    ASSERT_TRUE(movies.advance(1.0f / 30.0f));
    EXPECT_EQ(movies.host.frame().width, 32);
    // Kept only to compare addresses after the second open; the unique owner stays inside Movies.
    const game_movie::MovieSound* device = movies.audioDevice.get();
    ASSERT_NE(device, nullptr);
    // Starts at 1 for the advance already made above. Half a second at 30 updates a second is 15,
    // and the bound of 14 leaves one update for rounding.
    int updates = 1;
    while (movies.advance(1.0f / 30.0f)) ++updates;
    EXPECT_GE(updates, 14);
    EXPECT_FALSE(movies.playing);
    // Cues are kept, but nothing shows once the movie has ended.
    EXPECT_FALSE(movies.cues.empty());
    // The cue runs to 9 seconds and the clip lasts half a second, so the empty result comes from
    // the movie having ended, not from the cue having run out.
    EXPECT_TRUE(movies.subtitleLines().empty());
    // A second movie plays through the same device.
    ASSERT_TRUE(movies.open("X"));
    EXPECT_EQ(movies.audioDevice.get(), device);
}

// Both faults are reported on stdout as a single line, but they differ in effect: bad subtitles
// cost only the subtitles, while a bad movie file makes open return false.
TEST(CutsceneMovies, FaultyFilesAreOneLineEachAndNeverEndTheProgram) {
    TempDir dir;
    const std::string folder = (dir.path() / "cutscenes").string();
    clip(folder, "x.moflex");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/junk.moflex", std::ios::binary) << "this is no movie at all";
    // The cue number is followed by plain text where the time line belongs, which makes the parse
    // fail. The file carries the uk suffix because that is the one language 1 looks for.
    FixtureArchive files{withSubtitles({{"cutscenes/x_uk.srt", Bytes{'1', '\n', 'n', 'o', '\n'}}}).writer()};
    vorel::frontend::Resources resources(files.archive());
    Movies movies(resources, folder, 1);

    // Subtitles that do not parse: the movie plays without them.
    bool opened = false;
    const std::string subtitles = captured([&] { opened = movies.open("x"); });
    EXPECT_TRUE(opened);
    EXPECT_EQ(occurrences(subtitles, "\n"), 1u) << subtitles;
    // rfind with position 0 can match only at the start, so this is a prefix test. The reason
    // after the prefix is left free, as its wording is not part of the check.
    EXPECT_EQ(subtitles.rfind("movie x: subtitles cutscenes/x_uk.srt not read: ", 0), 0u) << subtitles;
    EXPECT_TRUE(movies.cues.empty());
    EXPECT_TRUE(movies.advance(1.0f / 30.0f));

    // A file the decoder rejects is no movie.
    const std::string junk = captured([&] { opened = movies.open("junk"); });
    // The flag was left true by the open of x, so false here can only come from this call.
    EXPECT_FALSE(opened);
    EXPECT_EQ(occurrences(junk, "\n"), 1u) << junk;
    EXPECT_EQ(junk.rfind("movie junk rejected by the decoder: ", 0), 0u) << junk;
}

// The container's start is intact, so open succeeds and the fault appears only while advancing.
// The movie must then end like a finished one, with one line printed.
TEST(CutsceneMovies, AMovieWhoseDecoderGivesUpPartWayEndsThere) {
    TempDir dir;
    const std::string folder = (dir.path() / "cutscenes").string();
    ClipSpec spec;
    spec.seconds = 2;
    spec.soundSeconds = 2;
    std::filesystem::create_directories(folder);
    const std::string path = makeClip(folder + "/x.moflex", spec);
    {
        // The second half of the file becomes noise the container reader cannot take.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(0, std::ios::end);
        // Read at the end of the file, this is its size. A file stream has one position for
        // reading and writing, so the seek to the middle has to follow.
        const auto size = static_cast<long>(file.tellg());
        file.seekp(size / 2);
        // The bytes follow a fixed formula, so each run damages the file in the same way. Writing
        // from the middle up to the old size leaves the length unchanged. The stream closes with
        // its block, which flushes the noise before the movie is opened.
        for (long i = size / 2; i < size; ++i) file.put(static_cast<char>(i * 7919 % 251));
    }
    FixtureArchive files{withSubtitles({}).writer()};
    vorel::frontend::Resources resources(files.archive());
    Movies movies(resources, folder, 1);
    ASSERT_TRUE(movies.open("x"));
    // The limit of 200 in the loop below stops the test from hanging if the movie never ends.
    int advanced = 0;
    const std::string lines = captured([&] {
        while (movies.advance(1.0f / 30.0f) && advanced < 200) ++advanced;
    });
    // Two whole seconds would be about 60 updates. More than 5 shows that the intact part played,
    // and fewer than 60 that the movie stopped early.
    EXPECT_GT(advanced, 5);
    EXPECT_LT(advanced, 60);
    EXPECT_EQ(occurrences(lines, "\n"), 1u) << lines;
    EXPECT_EQ(lines.rfind("movie x rejected by the decoder: ", 0), 0u) << lines;
    EXPECT_FALSE(movies.playing);
    // Advancing again after the failure must print nothing, so the fault is reported once and not
    // on each later update.
    EXPECT_EQ(captured([&] { EXPECT_FALSE(movies.advance(1.0f / 30.0f)); }), "");
}

// The 480x272 picture is larger than the 400x240 screen in both directions. Pixel (x, y) of the
// screen must equal pixel (x, y) of the picture, which drops the right 80 columns and the bottom
// 32 rows; scaling or centring would shift the pixels.
TEST(CutsceneMovies, TheTopScreenShowsThePicturesTopLeftCornerUnscaled) {
    TempDir dir;
    const std::string folder = (dir.path() / "cutscenes").string();
    const std::string path = clip(folder, "x.moflex", 480, 272);
    FixtureArchive files{withSubtitles({}).writer()};
    vorel::frontend::Resources resources(files.archive());
    Movies movies(resources, folder, 1);
    ASSERT_TRUE(movies.open("x"));
    // No time passes, so the picture shown is the first one, and the comparison can start at
    // offset 0 of the decoded frames.
    ASSERT_TRUE(movies.advance(0.0f));
    vorel::frontend::Canvas top(400, 240);
    vorel::frontend::Canvas bottom(320, 240);
    top.clearTransparent();
    movies.draw(top, bottom);
    const Bytes frames = ffmpegPixels(path, "rgba");
    ASSERT_GE(frames.size(), 480u * 272u * 4u);
    std::size_t differing = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 400; ++x) {
            for (int k = 0; k < 4; ++k) {
                // The row lengths differ: pixel (10, 1) starts at byte (400 + 10) * 4 = 1640 of
                // the canvas but at byte (480 + 10) * 4 = 1960 of the picture.
                differing += top.pixels[(y * 400 + x) * 4 + k] != frames[(y * 480 + x) * 4 + k] ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(differing, 0u);
}

TEST(CutsceneMovies, TheSoundGoesToTheMoviesOwnDeviceInOrder) {
    // SDL picks its audio driver when the audio subsystem starts, so the variables set below would
    // have no effect on one that is already running.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << "SDL audio is already up with another driver";
    TempDir dir;
    const std::string folder = (dir.path() / "cutscenes").string();
    const std::string path = clip(folder, "x.moflex", 64, 48, 0.5);
    const std::string capture = (dir.path() / "sound.raw").string();
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string because the pointer from getenv may no longer be valid after setenv.
    const std::string before = driver != nullptr ? driver : "";
    // SDL's disk driver writes what would be heard to the file named in SDL_DISKAUDIOFILE, which
    // lets the test compare it byte by byte.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    {
        FixtureArchive files{withSubtitles({}).writer()};
        vorel::frontend::Resources resources(files.archive());
        Movies movies(resources, folder, 1);
        ASSERT_TRUE(movies.open("x"));
        ASSERT_NE(movies.audioDevice->device, 0u) << SDL_GetError();
        // This loop doesn't wait for real time, so the sound is queued much faster than the device
        // plays it.
        while (movies.advance(1.0f / 30.0f)) {
        }
        // The device plays on its own clock: let it play out what was queued.
        for (int i = 0; i < 300 && SDL_GetQueuedAudioSize(movies.audioDevice->device) != 0; ++i) SDL_Delay(10);
        // An empty queue means only that the device has taken the last samples, not that they have
        // reached the file, hence the extra wait. The loop before it gives up after 300 waits of
        // 10 ms, about 3 seconds.
        SDL_Delay(200);
    }
    if (before.empty()) unsetenv("SDL_AUDIODRIVER"); else setenv("SDL_AUDIODRIVER", before.c_str(), 1);
    unsetenv("SDL_DISKAUDIOFILE");
    std::ifstream in(capture, std::ios::binary);
    const Bytes heard{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Bytes sound = ffmpegSound(path);
    ASSERT_FALSE(sound.empty());
    // The decoded sound must appear as one unbroken run. Silence before or after it is allowed,
    // but a gap, a lost block or a wrong order within it makes the search fail.
    EXPECT_NE(std::search(heard.begin(), heard.end(), sound.begin(), sound.end()), heard.end())
        << heard.size() << " bytes heard, " << sound.size() << " decoded";
}

// ---- The session's movie hold.

std::optional<unsigned> updateOf(const std::string& out, const std::string& line) {
    std::smatch match;
    // The line is used as a regular expression, so special characters in it would need escaping.
    // The first match counts: "movie x started at update 3" gives 3, and no match gives nullopt.
    if (!std::regex_search(out, match, std::regex(line + " at update ([0-9]+)\n"))) return std::nullopt;
    return static_cast<unsigned>(std::stoul(match[1]));
}


// Tests write their clips to folder(), call open with the scripts to run, then call step for each
// update and read the log lines it returns.
class MovieSession : public ::testing::Test {
protected:
    void open(const std::vector<std::string>& callScripts, bool newGame = false) {
        std::string why;
        // The session reads its inputs until it is gone: end it before replacing them.
        session.reset();
        files = std::make_unique<FixtureArchive>(cutsceneLevelFixture().writer());
        inputs = std::make_unique<SessionInputs>(files->archive());
        inputs->options.levelPath = kCutsceneLevel;
        inputs->options.callScripts = callScripts;
        inputs->options.newGame = newGame;
        // The session looks for movies in a cutscenes folder beside this path, so it must share
        // its parent with folder(). The level's data comes from the fixture archive, not from this
        // path.
        inputs->options.archivePath = (movieDir.path() / "game.qar").string();
        session = quietSession(*inputs);
    }
    // Runs one update of a thirtieth of a second and returns what it printed, so callers can join
    // the outputs into one log or keep separate stretches apart.
    std::string step() {
        testing::internal::CaptureStdout();
        session->simulate(1.0f / 30.0f, {});
        return testing::internal::GetCapturedStdout();
    }
    std::string folder() const { return (movieDir.path() / "cutscenes").string(); }

    // Members are destroyed in reverse order, so the session goes first, then its inputs, the
    // archive and last the folder with the movies. Reordering them would break this.
    TempDir movieDir;
    std::unique_ptr<FixtureArchive> files;
    std::unique_ptr<SessionInputs> inputs;
    std::unique_ptr<game_level::LevelSession> session;
};

TEST_F(MovieSession, AMovieHoldsTheUpdatesFromItsOpeningToBeforeItsEnd) {
    REQUIRE_GL();
    clip(folder(), "x.moflex");
    open({"movie"});
    std::string lines;
    while (!session->runner.cutscenes.movie && session->updates < 5) lines += step();
    const auto k = updateOf(lines, "movie x started");
    ASSERT_TRUE(k) << lines;
    // The update that logs the start only records the request; the file is not open yet.
    EXPECT_FALSE(session->moviePlaying());
    // Opened and advanced in the next update, which is held.
    lines += step();
    EXPECT_TRUE(session->moviePlaying());
    while (session->runner.cutscenes.movie && session->updates < 100) lines += step();
    const auto m = updateOf(lines, "movie x ended");
    ASSERT_TRUE(m) << lines;
    // The counter has already moved past the update that logged the end, so that update's number
    // is one lower.
    EXPECT_EQ(*m, session->updates - 1);
    EXPECT_GT(*m, *k + 10);
    EXPECT_FALSE(session->moviePlaying());
    // Held updates k+1 to m-1 run no level time; the one that ends the movie does.
    const double dt = 1.0 / 30.0;
    // With k = 1 and m = 17, for example, the counter stands at 18 and updates 2 to 16 are held,
    // which is 15. That leaves 3 updates of level time, or 0.1 seconds.
    EXPECT_NEAR(session->levelTime, (session->updates - (*m - *k - 1)) * dt, 1e-4);
}

// No clip is written for y, so opening fails. The request must still end, or whatever waits for
// the movie would wait forever.
TEST_F(MovieSession, AMissingMovieEndsInTheUpdateAfterItsRequest) {
    REQUIRE_GL();
    open({"movie2"});
    std::string lines;
    for (int i = 0; i < 4; ++i) lines += step();
    const auto j = updateOf(lines, "movie y started");
    ASSERT_TRUE(j) << lines;
    EXPECT_EQ(updateOf(lines, "movie y ended"), std::optional<unsigned>(*j + 1)) << lines;
    EXPECT_FALSE(session->runner.cutscenes.movie);
    EXPECT_NEAR(session->levelTime, 4.0 / 30.0, 1e-4);  // no update was held
}

TEST_F(MovieSession, ANewGameSkipsTheIntroOnceAndPlaysItLater) {
    REQUIRE_GL();
    // The clip does exist, so the quick end below comes from the new game's skip and not from a
    // missing file. Its name is in lower case although the script asks for 01_GameIntro.
    clip(folder(), "01_gameintro.moflex");
    open({"intro"}, true);
    std::string lines;
    for (int i = 0; i < 4; ++i) lines += step();
    // Finished at once, without opening it, in the update after the request.
    const auto j = updateOf(lines, "movie 01_GameIntro started");
    ASSERT_TRUE(j) << lines;
    EXPECT_EQ(updateOf(lines, "movie 01_GameIntro ended"), std::optional<unsigned>(*j + 1)) << lines;
    EXPECT_FALSE(session->moviePlaying());
    // A second request plays it.
    ASSERT_TRUE(session->runner.start("intro"));
    for (int i = 0; i < 3; ++i) step();
    EXPECT_TRUE(session->moviePlaying());
}

// A movie requested during a cutscene ends that cutscene in the same update and starts it again in
// the update where the movie ends. The test checks the order of the lines as well as their
// numbers.
TEST_F(MovieSession, AMovieDuringACutsceneIsLoggedBetweenItsLines) {
    REQUIRE_GL();
    clip(folder(), "x.moflex");
    open({"play"});
    std::string lines;
    for (int i = 0; i < 30 && !session->runner.cutscenes.playing; ++i) lines += step();
    // A few more updates put the cutscene well under way before the movie is requested.
    for (int i = 0; i < 3; ++i) lines += step();
    ASSERT_TRUE(session->runner.cutscenes.playing) << lines;
    ASSERT_TRUE(session->runner.start("movie"));
    // Collected apart from the earlier log, so the cutscene's first start can't be mistaken for a
    // later line.
    std::string after;
    for (int i = 0; i < 5 && !session->runner.cutscenes.movie; ++i) after += step();
    const auto k = updateOf(after, "movie x started");
    ASSERT_TRUE(k) << after;
    const std::string at = std::to_string(*k);
    // Both lines are searched as one string, so they must be adjacent, in this order, and carry
    // the same update number.
    EXPECT_NE(after.find("cutscene cs01 ended at update " + at + "\nmovie x started at update " + at + "\n"),
              std::string::npos)
        << after;
    std::string rest;
    for (int i = 0; i < 100 && session->runner.cutscenes.movie; ++i) rest += step();
    const auto m = updateOf(rest, "movie x ended");
    ASSERT_TRUE(m) << rest;
    const std::string end = std::to_string(*m);
    EXPECT_NE(rest.find("movie x ended at update " + end + "\ncutscene cs01 started at update " + end + "\n"),
              std::string::npos)
        << rest;
}

// ---- Through the game program.

std::size_t heightCount(const std::string& out) {
    std::smatch match;
    if (!std::regex_search(out, match, std::regex("heights:([^\n]*)\n"))) return 0;
    const std::string values = match[1];
    // Each value has one space before it, so counting spaces counts values: "heights: 1 2" gives
    // 2. Without a heights line the result is 0.
    return static_cast<std::size_t>(std::count(values.begin(), values.end(), ' '));
}

// Repeats the hold and the missing movie in a separate process. The program's output is all there
// is to go by, so held updates show up as heights that were never printed.
TEST(MovieRun, AScriptMovieHoldsTheLevelInTheChosenLanguage) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0) GTEST_SKIP() << "no display to open the game's window on";
    TempDir dir;
    const auto [qar, csv] = cutsceneLevelFixture().writer().writeTo((dir.path() / "a").string());
    // The movies go beside the archive that was just written, which is where the program looks for
    // them.
    const std::string folder = std::filesystem::path(qar).parent_path().string() + "/cutscenes";
    clip(folder, "x_fr.moflex", 32, 24);
    clip(folder, "x.moflex", 64, 48);
    const std::string controls = dir.write("controls.cfg", controlsText({{"Up", "key", "W", "hold", ""}}));
    const auto run = [&](const std::string& script) {
        RunSettings settings;
        settings.limitSeconds = 60;
        settings.environment = {{"VOREL_HIDDEN_WINDOW", std::string("1")},
                                {"SDL_AUDIODRIVER", std::string("dummy")},
                                {"APPDATA", (dir.path() / "user").string()},
                                {"SDL_VIDEODRIVER", std::nullopt}};
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's software rasteriser leaves two small blocks of its own behind after a movie has
        // played, and is unloaded before the leak scan, so no suppression can name it.
        settings.environment.emplace_back("ASAN_OPTIONS", std::string("detect_leaks=0"));
#endif
        return runProgram(VOREL_GAME, {"--qar", qar, "--names", csv, "--config", controls, "--window", "960x600",
                                       "--level", kCutsceneLevel, "--language", "2", "--call-script", script,
                                       "--script", "0 0 40"},
                          settings);
    };
    const ProgramResult shown = run("movie");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const auto k = updateOf(shown.out, "movie x started");
    const auto m = updateOf(shown.out, "movie x ended");
    ASSERT_TRUE(k && m) << shown.out;
    EXPECT_GT(*m, *k + 10);
    // Updates k+1 to m-1 are held: no player step, so no height.
    EXPECT_EQ(heightCount(shown.out), 40u - (*m - *k - 1)) << shown.out;

    const ProgramResult missing = run("movie2");
    ASSERT_EQ(missing.exitCode, 0) << missing.err;
    const auto j = updateOf(missing.out, "movie y started");
    ASSERT_TRUE(j) << missing.out;
    EXPECT_EQ(updateOf(missing.out, "movie y ended"), std::optional<unsigned>(*j + 1)) << missing.out;
    // A missing movie holds no update, so all 40 heights are printed.
    EXPECT_EQ(heightCount(missing.out), 40u) << missing.out;
}


TEST_F(MovieSession, WhileAMoviePlaysTheTopScreenIsItsPicture) {
    std::string why;
    GlContext* gl = sharedGlContext(why);
    if (gl == nullptr) GTEST_SKIP() << why;
    const std::string path = clip(folder(), "x.moflex", 480, 272);
    open({"movie"});
    // Stops at the first update in which the movie is playing; the limit of 5 keeps a movie that
    // never opens from looping forever.
    for (int i = 0; i < 5 && !session->moviePlaying(); ++i) step();
    ASSERT_TRUE(session->moviePlaying());
    session->draw(gl->width(), gl->height());
    // The picture of the movie's time, cut to the top screen.
    const int frame = static_cast<int>(std::lround(session->movies->host.frameSeconds() * 8));
    const Bytes frames = ffmpegPixels(path, "rgba");
    const std::size_t size = 480u * 272u * 4u;
    // The decoded data holds whole pictures one after another, so reading picture number frame
    // needs frame + 1 of them.
    ASSERT_GE(frames.size(), size * (frame + 1));
    std::size_t differing = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 400; ++x) {
            for (int k = 0; k < 4; ++k) {
                // Skips the earlier pictures, then compares as in the unscaled picture test, with
                // rows of 400 pixels on the canvas and 480 in the movie.
                differing += session->topCanvas.pixels[(y * 400 + x) * 4 + k] !=
                                     frames[size * frame + (y * 480 + x) * 4 + k]
                                 ? 1
                                 : 0;
            }
        }
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
