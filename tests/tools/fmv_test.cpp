#include "assets/text.hpp"
#include "assets/texture.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/bitmap_reader.hpp"
#include "tests/support/movie_clip.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/text_writer.hpp"
#include "tests/support/texture_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

const std::string kUsage =
    "usage: vorel-fmv VIDEO.moflex [--subtitles FILE.srt | --lang us] [--screenshot out.bmp --time SECONDS] "
    "[--no-audio]";

// Sets an environment variable for the programs started while it lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string lastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    const std::size_t feed = trimmed.find_last_of('\n');
    return feed == std::string::npos ? trimmed : trimmed.substr(feed + 1);
}

std::string shortest(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The last frame at or before t; the first when every frame is later.
double frameShownAt(const std::vector<double>& times, double t) {
    double shown = times.front();
    for (double time : times)
        if (time <= t) shown = time;
    return shown;
}

class Fmv : public ::testing::Test {
protected:
    void SetUp() override {
        // A white font page with glyphs A, B and C of 4 x 6 pixels; the line height is 8.
        TextureHeader header;
        header.width = 16;
        header.height = 8;
        header.format = assets::PicaFormat::Rgba8;
        const std::vector<std::uint32_t> white(16 * 8, encodeTexel(assets::PicaFormat::Rgba8, {255, 255, 255, 255}));
        fontPage = textureFile(header, textureData(header, {tileTexels(assets::PicaFormat::Rgba8, 16, 8, white)}));
        fontGlyphs = fontFile('A', 8, {{4, 6, 0, 0}, {4, 6, 4, 0}, {4, 6, 8, 0}});
        extended = extendedList({"\xC5\x93"});

        ClipSpec spec;
        spec.picture = "color=blue";
        spec.rate = 7;
        std::filesystem::create_directories(dir.path() / "clips");
        movie = makeClip((dir.path() / "clips" / "intro.moflex").string(), spec);
        times = probeFrameTimes(movie);
        ASSERT_EQ(times.size(), 7u);
    }

    // Writes an archive with the given entries into its own folder; returns its two paths.
    std::pair<std::string, std::string> archive(const std::string& folder, bool withExtended = true,
                                                bool withFont = true, bool withPage = true,
                                                const std::vector<std::pair<std::string, Bytes>>& more = {}) const {
        ArchiveWriter writer;
        if (withExtended) writer.add("localisation/extended_chars_utf8.txt", extended);
        if (withFont) writer.add("fonts/frontendfont.tnf", fontGlyphs);
        if (withPage) writer.add("fonts/frontendfont.btga", fontPage);
        for (const auto& [name, bytes] : more) writer.add(name, bytes);
        return writer.writeTo((dir.path() / folder).string());
    }

    // Runs the tool on SDL's window-less video driver, away from any display: a display
    // brings system libraries that leak under LeakSanitizer. Sound goes to SDL's dummy driver
    // unless the environment names one. A run that should end by itself but does not fails
    // instead of hanging the suite.
    static ProgramResult fmv(const std::vector<std::string>& args) {
        std::vector<std::string> all{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=dummy"};
        if (std::getenv("SDL_AUDIODRIVER") == nullptr) all.push_back("SDL_AUDIODRIVER=dummy");
        all.insert(all.end(), {"timeout", "60", VOREL_FMV});
        all.insert(all.end(), args.begin(), args.end());
        return runProgram("/usr/bin/env", all);
    }

    TempDir dir;
    Bytes fontPage;
    Bytes fontGlyphs;
    Bytes extended;
    std::string movie;
    std::vector<double> times;
};

// ---------------------------------------------------------------------------------------
// Command line

TEST_F(Fmv, BadCommandLinesFailWithTheirMessage) {
    const std::string missing = (dir.path() / "missing.moflex").string();
    const std::string tone = (dir.path() / "tone.moflex").string();
    runFfmpeg({"-f", "lavfi", "-i", "sine=sample_rate=22050:duration=0.5", "-c:a", "pcm_s16le", "-f", "nut", tone});

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{}, kUsage},
        {{"--no-audio", "--time", "1"}, kUsage},
        {{"--bogus", movie}, "unknown option: '--bogus'"},
        {{movie, "-"}, "unknown option: '-'"},
        {{movie, "--time"}, "missing value: ''"},
        {{movie, "--lang", ""}, "empty value: ''"},
        {{movie, "--time", "abc"}, "not a number: 'abc'"},
        {{movie, "--time", "1e999"}, "not a number: '1e999'"},
        {{movie, "--time", "nan"}, "not a number: 'nan'"},
        {{missing, "--no-audio"}, "cannot open " + missing + ": " + probeError(missing)},
        {{tone, "--no-audio"}, "no video stream in " + tone},
    };
    for (const Case& c : cases) {
        const ProgramResult result = fmv(c.args);
        const std::string what = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(result.exitCode, 1) << what;
        EXPECT_EQ(result.out, "") << what;
        // FFmpeg may log above the program's own line.
        EXPECT_EQ(lastLine(result.err), "vorel-fmv: " + c.message) << what;
    }
}

TEST_F(Fmv, TheDecodersLibraryWritesNothingOfItsOwn) {
    // A kit clip named .moflex whose pictures come in the full-range format the library's
    // scaler notes as deprecated, and the nut clip of every case. The program's own line is
    // the only output of a failure.
    const std::string shot = (dir.path() / "o.bmp").string();
    ClipSpec spec;
    spec.videoCodec = "mjpeg";
    const std::string fullRange = makeClip((dir.path() / "full-range.moflex").string(), spec);
    for (const std::string& clip : {fullRange, movie}) {
        const ProgramResult shown = fmv({clip, "--screenshot", shot});
        EXPECT_EQ(shown.exitCode, 0) << clip << ": " << shown.err;
        EXPECT_EQ(shown.err, "") << clip;
    }
    const std::string missing = (dir.path() / "missing.moflex").string();
    const ProgramResult failed = fmv({missing, "--screenshot", shot});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err, "vorel-fmv: cannot open " + missing + ": " + probeError(missing) + "\n");
}

TEST_F(Fmv, TheLastPlainArgumentIsTheMovie) {
    const std::string shot = (dir.path() / "o.bmp").string();
    const ProgramResult result = fmv({(dir.path() / "missing.moflex").string(), movie, "--screenshot", shot});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "frame at 0 s, subtitle lines: 0, saved " + shot + "\n");
}

// ---------------------------------------------------------------------------------------
// Screenshots

TEST_F(Fmv, AScreenshotShowsTheFrameAndTheCueOfItsTime) {
    const auto [qar, csv] = archive("data");
    const std::string srt = dir.write("intro.srt", srtFile({{1, 400, 600, {"AB", "C"}}, {2, 450, 700, {"B"}}}));
    const std::string shot = (dir.path() / "o.bmp").string();
    const ProgramResult result =
        fmv({movie, "--subtitles", srt, "--qar", qar, "--names", csv, "--screenshot", shot, "--time", "0.5"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Frames every 1/7 s: the one at or before 0.5 s is the fourth; the first cue in file
    // order that covers 0.5 s is the two-line one.
    EXPECT_EQ(result.out,
              "frame at " + shortest(frameShownAt(times, 0.5)) + " s, subtitle lines: 2, saved " + shot + "\n  AB\n  C\n");
    EXPECT_EQ(shortest(frameShownAt(times, 0.5)), "0.428571");

    const Bitmap bmp = readBitmap(shot);
    EXPECT_EQ(bmp.width, 128);
    EXPECT_EQ(std::abs(bmp.height), 96);

    // The picture is drawn at twice its size. Two lines of height 8 end 8 pixels above the
    // bottom: tops at 24 and 32. "AB" is 4 + 1 + 4 = 9 wide, so it starts at (64 - 9) / 2 =
    // 27; "C" at (64 - 4) / 2 = 30. Each line has a black copy one pixel right and down.
    struct Probe {
        const char* what;
        int x, y;  // movie pixels
        std::array<int, 3> bgr;
    };
    const Probe probes[] = {
        {"background", 5, 5, {255, 0, 0}},        {"background right of the text", 40, 26, {255, 0, 0}},
        {"A", 27, 24, {255, 255, 255}},           {"B", 35, 29, {255, 255, 255}},
        {"shadow of A", 31, 25, {0, 0, 0}},       {"shadow of B", 36, 30, {0, 0, 0}},
        {"C", 30, 32, {255, 255, 255}},           {"shadow of C", 34, 33, {0, 0, 0}},
        {"left of A", 26, 24, {255, 0, 0}},
    };
    for (const Probe& p : probes) {
        const std::array<int, 3> got = bmp.bgr(p.x * 2 + 1, p.y * 2 + 1);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(got[channel], p.bgr[channel], 48) << p.what << " channel " << channel;
    }
}

TEST_F(Fmv, TheChosenFrameIsTheLastOneNotAfterTheTime) {
    for (const char* time : {"0", "0.5", "0.999", "100", "-1", "1e300"}) {
        const std::string shot = (dir.path() / "o.bmp").string();
        const ProgramResult result = fmv({movie, "--screenshot", shot, "--time", time});
        ASSERT_EQ(result.exitCode, 0) << time << ": " << result.err;
        EXPECT_EQ(result.out, "frame at " + shortest(frameShownAt(times, std::stod(time))) +
                                  " s, subtitle lines: 0, saved " + shot + "\n")
            << time;
        EXPECT_EQ(readBitmap(shot).width, 128) << time;
    }
}

TEST_F(Fmv, SubtitlesComeFromTheArchiveByMovieNameAndLanguage) {
    const auto [qar, csv] = archive("data", true, true, true,
                                    {{"cutscenes/intro_us.srt", srtFile({{1, 0, 1000, {"AC"}}})},
                                     {"cutscenes/intro_de.srt", Bytes{'x', 0xFF, '\n'}}});
    const std::string disk = dir.write("disk.srt", srtFile({{1, 0, 1000, {"BB"}}}));
    // A file that is no subtitle text: one long line starting with a control byte.
    const std::string junk = dir.write("junk.srt", "\x01" + std::string(99, 'A') + "\n");
    const std::string shot = (dir.path() / "o.bmp").string();
    const std::string saved = "frame at 0 s, subtitle lines: 1, saved " + shot + "\n";

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"folder and extension dropped", {"--lang", "us"}, 0, saved + "  AC\n", ""},
        {"the file wins over the archive", {"--lang", "us", "--subtitles", disk}, 0, saved + "  BB\n", ""},
        {"no cue file for the language",
         {"--lang", "fr"},
         1,
         "",
         "vorel-fmv: no subtitles for this video and language: cutscenes/intro_fr.srt\n"},
        {"missing subtitle file",
         {"--subtitles", disk + ".gone"},
         1,
         "",
         "vorel-fmv: cannot read " + disk + ".gone\n"},
        // Cues that cannot be read name their file, their line escaped and, for a long one, cut.
        {"junk subtitle file",
         {"--subtitles", junk},
         1,
         "",
         "vorel-fmv: " + junk + ": malformed subtitle index: \\x01" + std::string(63, 'A') + "...\n"},
        {"junk subtitle entry",
         {"--lang", "de"},
         1,
         "",
         "vorel-fmv: cannot read cutscenes/intro_de.srt from " + qar + ": malformed subtitle index: x\\xff\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{movie, "--qar", qar, "--names", csv, "--screenshot", shot};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult result = fmv(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.what;
        EXPECT_EQ(result.err, c.err) << c.what;
    }
}

TEST_F(Fmv, TheFontMustBeInTheArchive) {
    const std::string srt = dir.write("intro.srt", srtFile({{1, 0, 1000, {"A"}}}));
    struct Case {
        bool extendedList, font, page;
        std::string missing;
    };
    const Case cases[] = {
        {false, true, true, "localisation/extended_chars_utf8.txt"},
        {true, false, true, "fonts/frontendfont.tnf"},
        {true, true, false, "fonts/frontendfont.btga"},
    };
    for (const Case& c : cases) {
        const auto [qar, csv] = archive("data-" + c.missing.substr(c.missing.size() - 3), c.extendedList, c.font, c.page);
        const ProgramResult result = fmv({movie, "--subtitles", srt, "--qar", qar, "--names", csv, "--screenshot",
                                          (dir.path() / "o.bmp").string()});
        EXPECT_EQ(result.exitCode, 1) << c.missing;
        EXPECT_EQ(result.err, "vorel-fmv: not in archive: " + c.missing + "\n");
    }
    // Another font name is looked up under its own name.
    const auto [qar, csv] = archive("data");
    const ProgramResult result = fmv({movie, "--subtitles", srt, "--qar", qar, "--names", csv, "--font", "other",
                                      "--screenshot", (dir.path() / "o.bmp").string()});
    EXPECT_EQ(result.err, "vorel-fmv: not in archive: fonts/other.tnf\n");
}

TEST_F(Fmv, AScreenshotNeverOpensSound) {
    ClipSpec spec;
    spec.soundSeconds = 0.5;
    spec.seconds = 0.5;
    const std::string loud = makeClip((dir.path() / "loud.moflex").string(), spec);
    // A sound driver that does not exist fails any run that asks for sound.
    const ScopedEnvironment noSound("SDL_AUDIODRIVER", "no-such-driver");
    const ProgramResult shot = fmv({loud, "--screenshot", (dir.path() / "o.bmp").string()});
    EXPECT_EQ(shot.exitCode, 0) << shot.err;
    const ProgramResult played = fmv({loud});
    EXPECT_EQ(played.exitCode, 1);
    EXPECT_EQ(played.out, "");
    EXPECT_EQ(played.err.rfind("vorel-fmv: ", 0), 0u) << played.err;
}

TEST_F(Fmv, FailuresOfTheScreenshotItself) {
    // A BMP that cannot be written is an error, and nothing is reported as saved.
    const std::string unwritable = (dir.path() / "no-such-folder" / "o.bmp").string();
    const ProgramResult result = fmv({movie, "--screenshot", unwritable});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vorel-fmv: cannot write " + unwritable + ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(unwritable));

    ClipSpec spec;
    spec.soundSeconds = 0.5;
    spec.extra = {"-bsf:v", "noise=drop=1"};
    const std::string blind = makeClip((dir.path() / "blind.moflex").string(), spec);
    const ProgramResult empty = fmv({blind, "--screenshot", (dir.path() / "o.bmp").string()});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(lastLine(empty.err), "vorel-fmv: video has no frames");
}

// ---------------------------------------------------------------------------------------
// Playback

TEST_F(Fmv, PlaybackEndsAfterTheLastFrame) {
    ClipSpec shortSound;
    shortSound.seconds = 1.0;
    shortSound.soundSeconds = 0.25;  // the picture outlasts the sound
    const std::string mute = movie;
    const std::string quiet = makeClip((dir.path() / "short-sound.moflex").string(), shortSound);
    ClipSpec both;
    both.seconds = 0.5;
    both.soundSeconds = 0.5;
    const std::string loud = makeClip((dir.path() / "loud.moflex").string(), both);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        double lastFrame;
    };
    const Case cases[] = {
        {"without sound", {mute, "--no-audio"}, probeFrameTimes(mute).back()},
        {"with sound", {loud}, probeFrameTimes(loud).back()},
        {"sound shorter than the picture", {quiet}, probeFrameTimes(quiet).back()},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const ProgramResult result = fmv(c.args);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.exitCode, 0) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.what;
        // Played at the movie's pace: not over before its last frame was due.
        EXPECT_GE(seconds, c.lastFrame) << c.what;
    }
}

}  // namespace
}  // namespace vorel::testsupport
