/*
 * Runs the frontshot program as a child process and checks its exit code, its printed text and the
 * bitmaps it writes. Tests that need data build a ShotRun, which keeps an archive, a movie folder
 * and an output folder in one directory and turns them into arguments. A script then drives the
 * front end, and its shots are read back through Bmp and compared with colours from the fixture or
 * from ffmpeg. Update counts in the expected text are exact, so a change in screen timing fails
 * here.
 */
#include "tests/support/archive_writer.hpp"
#include "tests/support/front_end_fixture.hpp"
#include "tests/support/movie_clip.hpp"
#include "tests/support/process.hpp"
#include "tests/support/save_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

ProgramResult frontshot(const std::vector<std::string>& args) { return runProgram(VOREL_FRONTSHOT, args); }

// A 24-bit BMP read back on its own terms: the header fields, then rows bottom-up padded to
// four bytes, stored blue, green, red.
struct Bmp {
    int width = 0;
    int height = 0;
    Bytes file;
    // Takes y from the top and returns red, green, blue, so the row is flipped and the three
    // stored bytes are read backwards.
    std::array<int, 3> at(int x, int y) const {
        // Rounds the row up to four bytes: 400 pixels give 1200 with no padding, while 10 pixels
        // would fill 30 bytes and give 32.
        const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
        // Pixels start after the 14-byte file header and the 40-byte info header. In a 400x480
        // shot, (0, 0) is at 54 + 479 * 1200 = 574854.
        const std::size_t p = 54 + static_cast<std::size_t>(height - 1 - y) * stride + static_cast<std::size_t>(x) * 3;
        return {file.at(p + 2), file.at(p + 1), file.at(p)};
    }
};

Bmp readBmp(const std::string& path) {
    Bmp bmp;
    bmp.file = readFileBytes(path);
    auto u32 = [&](std::size_t at) {
        return static_cast<int>(bmp.file.at(at) | bmp.file.at(at + 1) << 8 | bmp.file.at(at + 2) << 16 |
                                bmp.file.at(at + 3) << 24);
    };
    bmp.width = u32(18);
    bmp.height = u32(22);
    return bmp;
}

// The fixture archive on disk, an empty movie folder and an output folder.
struct ShotRun {
    ShotRun() : archive(frontEndFixture().entries) {
        // archive is initialised before this body runs, which movies() and output() need because
        // both build on its folder.
        std::filesystem::create_directories(movies());
        std::filesystem::create_directories(output());
    }
    std::string movies() const { return (archive.dir.path() / "cutscenes").string(); }
    std::string output() const { return (archive.dir.path() / "out").string(); }
    std::vector<std::string> args(std::vector<std::string> more) const {
        std::vector<std::string> all = {"--qar", archive.qar, "--names", archive.names, "--movies", movies(),
                                        "--output", output()};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    ArchiveFolder archive;
};

// Has no closing semicolon, since the tests append their own and an empty command is an error.
const char* const kToSlot = "until prompt; run 0.1; press A; press A; press A; press A; until slot";

TEST(Frontshot, OptionsFailWithTheirOwnLines) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "vorel-frontshot: --script is required\n"},
        {{"shot.bmp"}, "vorel-frontshot: shot.bmp: unknown option: 'shot.bmp'\n"},
        {{""}, "vorel-frontshot: : unknown option: ''\n"},
        {{"--script", "run 1", "-x"}, "vorel-frontshot: -x: unknown option: '-x'\n"},
        {{"--language", "12"}, "vorel-frontshot: --language: out of range, allowed 1 to 9: '12'\n"},
        {{"--language", "de"}, "vorel-frontshot: --language: not a whole number: 'de'\n"},
        {{"--script", "run 5;"}, "vorel-frontshot: --script: empty command: ''\n"},
        {{"--script", "run 1", "--output"}, "vorel-frontshot: --output: missing value: ''\n"},
        {{"--script", ""}, "vorel-frontshot: --script: empty value: ''\n"},
        {{"--returning", "--language", "0", "--script", "run 1"},
         "vorel-frontshot: --language: out of range, allowed 1 to 9: '0'\n"},
        {{"--qar", "/nonexistent/a.qar", "--script", "press Z"}, "vorel-frontshot: --script: unknown button: 'Z'\n"},
    };
    // No row gets as far as the data: the one with a nonexistent archive and the button Z reports
    // the button, so the script is parsed before the archive is opened.
    for (const auto& c : cases) {
        const ProgramResult r = frontshot(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(Frontshot, AReturningPlayerRunsToTheEnd) {
    ShotRun run;
    const ProgramResult r =
        frontshot(run.args({"--returning", "--script", std::string(kToSlot) + "; shot s; press A; until done"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "s: screen slot prompt 0\nfrontshot: 653 updates, screen done, handoff slot 0 (done)\n");
    const Bmp bmp = readBmp(run.output() + "/s.bmp");
    EXPECT_EQ(bmp.width, 400);
    EXPECT_EQ(bmp.height, 480);
    EXPECT_EQ(bmp.file.size(), 54u + 400u * 3 * 480);
    // The bottom screen is 320 wide and centred under the 400-wide top one, which leaves (400 -
    // 320) / 2 = 40 black columns on this side. A sparse grid samples them.
    for (int y = 240; y < 480; y += 7) {
        for (int x = 0; x < 40; x += 3) ASSERT_EQ(bmp.at(x, y), (std::array<int, 3>{0, 0, 0})) << x << "," << y;
    }
    // The title's top layer on the top screen, the slot page's background on the bottom.
    using namespace frontcolour;
    EXPECT_EQ(bmp.at(2, 2), (std::array<int, 3>{kTitle[4].r, kTitle[4].g, kTitle[4].b}));
    EXPECT_EQ(bmp.at(41, 479), (std::array<int, 3>{kSlotBackground.r, kSlotBackground.g, kSlotBackground.b}));
}

TEST(Frontshot, SaveSlotsAndTheEndLine) {
    ShotRun run;
    SaveFileSpec spec;
    spec.slots = {saveSlot(false, 0, 0, 0), saveSlot(true, 30, 453, 0)};
    const std::string save = run.archive.dir.write("savegame.dat", writeSaveFile(spec));
    // DOWN moves from slot 0 to slot 1 before A confirms, so the handoff line must name slot 1.
    ProgramResult r = frontshot(
        run.args({"--returning", "--save", save, "--script", std::string(kToSlot) + "; press DOWN; press A; until done"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "frontshot: 400 updates, screen done, handoff slot 1 (done)\n");

    // Both shots are on the same screen: the first is taken as it is reached and is still black,
    // the second 0.1 s later shows the splash colour.
    r = frontshot(run.args({"--script", "until logos; shot a; run 0.1; shot b"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "a: screen logos prompt 0\nb: screen logos prompt 0\nfrontshot: 95 updates, screen logos, handoff slot 0\n");
    EXPECT_EQ(readBmp(run.output() + "/a.bmp").at(200, 100), (std::array<int, 3>{0, 0, 0})) << "swallowed: black";
    EXPECT_EQ(readBmp(run.output() + "/b.bmp").at(200, 100),
              (std::array<int, 3>{frontcolour::kSplashTop.r, frontcolour::kSplashTop.g, frontcolour::kSplashTop.b}));

    const std::string missing = run.archive.dir.path().string() + "/none.dat";
    r = frontshot(run.args({"--save", missing, "--script", "run 1"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vorel-frontshot: save file not found: " + missing + "\n");

    // The number after the screen name is a time limit in seconds; running out of it is a failure,
    // not a quiet end of the script.
    r = frontshot(run.args({"--script", "until slot 1"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vorel-frontshot: screen slot not reached in 1.000000 s\n");
}

TEST(Frontshot, TheStudioMovieShowsOnTheTopScreen) {
    ShotRun run;
    ClipSpec spec;
    spec.picture = "color=c=0x3060c0";
    spec.width = 64;
    spec.height = 48;
    spec.seconds = 2;
    const std::string clip = makeClip(run.movies() + "/splash5.moflex", spec);
    const Bytes oracle = ffmpegPixels(clip, "rgba");
    // Four bytes per pixel and 64 pixels per row put (10, 10) at 650 * 4 = 2600.
    const std::size_t p = (10 * 64 + 10) * 4;
    const ProgramResult r = frontshot(run.args({"--script", "until quimbel; run 0.5; shot m"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "m: screen quimbel prompt 0\nfrontshot: 247 updates, screen quimbel, handoff slot 0\n");
    const Bmp bmp = readBmp(run.output() + "/m.bmp");
    const std::array<int, 3> got = bmp.at(10, 10);
    // The fourth oracle byte is alpha and is skipped; a difference of up to 2 per channel leaves
    // room for rounding in the colour conversion.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], oracle.at(p + c), 2) << c;
    EXPECT_EQ(bmp.at(100, 100), (std::array<int, 3>{0, 0, 0})) << "outside the movie's 64x48 picture";
}

}  // namespace
}  // namespace vorel::testsupport
