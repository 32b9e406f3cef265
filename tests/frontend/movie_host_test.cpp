/*
 * Runs MoviePictureHost against small clips written into a temporary directory for each test. A
 * host is built on that directory, open picks a file from a base name and a language suffix, and
 * advance then moves playback on by the seconds it is given. After each step the tests read the
 * result through frame, frameSeconds and takeAudio. Expected times and sound lengths are probed
 * from the same clip, so they follow what the encoder really wrote.
 */
#include "frontend/movie_host.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/movie_clip.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorel::frontend {
namespace {

using testsupport::ClipSpec;
using testsupport::errorText;
using testsupport::makeClip;
using testsupport::probeFrameTimes;
using testsupport::TempDir;

// A clip whose size tells which file was opened.
std::string sizedClip(const TempDir& dir, const std::string& name, int width, int height, double soundSeconds = 0) {
    ClipSpec spec;
    spec.width = width;
    spec.height = height;
    spec.seconds = 0.5;
    spec.soundSeconds = soundSeconds;
    // The returned string is the clip's path, which later tests hand to the probing helpers.
    return makeClip((dir.path() / name).string(), spec);
}

TEST(MoviePictureHost, OpensTheLocalisedFileBeforeThePlainOne) {
    struct Case {
        const char* name;
        std::vector<const char*> files;  // each made with its own width
        std::string suffix;
        int width;  // of the file expected to open; 0: none
    };
    // The suffix is joined with an underscore even when it is empty, so "intro_.moflex" wins over
    // "intro.moflex" in the fourth case. A file for another language is no fallback: with only
    // intro_fr.moflex, asking for "uk" opens nothing.
    const Case cases[] = {
        {"both files", {"intro_uk.moflex", "intro.moflex"}, "uk", 32},
        {"plain file only", {"intro.moflex"}, "uk", 64},
        {"other language only", {"intro_fr.moflex"}, "uk", 0},
        {"empty suffix", {"intro_.moflex", "intro.moflex"}, "", 32},
        {"neither file", {"outro.moflex"}, "uk", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const char* file : c.files) {
            // Only the plain name gets 64x48. Localised files get 32x24, so the width of the frame
            // alone tells which one was opened.
            const bool plain = std::string(file) == "intro.moflex";
            sizedClip(dir, file, plain ? 64 : 32, plain ? 48 : 24);
        }
        MoviePictureHost host(dir.path().string());
        EXPECT_EQ(host.open("intro", c.suffix), c.width != 0) << c.name;
        // A step of 0 seconds already succeeds on an open movie, so the same condition serves for
        // open and advance.
        EXPECT_EQ(host.advance(0), c.width != 0) << c.name;
        EXPECT_EQ(host.frame().width, c.width) << c.name;
    }
}

TEST(MoviePictureHost, WithoutAMovieNothingPlays) {
    TempDir dir;
    sizedClip(dir, "intro.moflex", 64, 48, 0.5);
    MoviePictureHost host(dir.path().string());
    EXPECT_FALSE(host.advance(0.1));
    EXPECT_TRUE(host.takeAudio().empty());
    EXPECT_EQ(host.frame().width, 0);
    EXPECT_EQ(host.frameSeconds(), 0);

    // A failed open closes the movie that was open.
    ASSERT_TRUE(host.open("intro", "uk"));
    // This step puts pixels into the frame, so the failed open below has an old picture to keep.
    ASSERT_TRUE(host.advance(0));
    EXPECT_FALSE(host.open("missing", "uk"));
    EXPECT_FALSE(host.advance(0.1));
    EXPECT_TRUE(host.takeAudio().empty());
    // The old picture stays.
    EXPECT_EQ(host.frame().width, 64);
    EXPECT_EQ(host.frame().rgba.size(), 64u * 48u * 4u);
}

TEST(MoviePictureHost, ThePictureFollowsThePlayer) {
    TempDir dir;
    const std::string path = sizedClip(dir, "intro.moflex", 64, 48, 0.5);
    const std::vector<double> times = probeFrameTimes(path);
    // Four pictures in 0.5 s are 0.125 s apart, so the later step of 0.25 s must land on times[2].
    ASSERT_EQ(times.size(), 4u);
    MoviePictureHost host(dir.path().string());
    ASSERT_TRUE(host.open("intro", "uk"));

    // Right after opening: the movie's size, no pixels, time 0.
    EXPECT_EQ(host.frame().width, 64);
    EXPECT_EQ(host.frame().height, 48);
    EXPECT_EQ(host.frame().format, 0);
    EXPECT_EQ(host.frame().faces, 1);
    EXPECT_EQ(host.frame().mips, 0);
    EXPECT_TRUE(host.frame().rgba.empty());
    EXPECT_EQ(host.frameSeconds(), 0);

    EXPECT_TRUE(host.advance(0));
    EXPECT_NEAR(host.frameSeconds(), times[0], 1e-6);
    EXPECT_EQ(host.frame().rgba.size(), 64u * 48u * 4u);
    EXPECT_TRUE(host.advance(0.25));
    EXPECT_NEAR(host.frameSeconds(), times[2], 1e-6);

    std::size_t sound = host.takeAudio().size();
    while (host.advance(0.125)) sound += host.takeAudio().size();
    // The loop stops on the step that ends the movie without collecting that step's sound, so one
    // more call is needed for the total to match.
    sound += host.takeAudio().size();
    EXPECT_EQ(sound, testsupport::ffmpegSound(path).size());

    // Ended: the last picture stays on show.
    EXPECT_FALSE(host.advance(0.125));
    EXPECT_NEAR(host.frameSeconds(), times[3], 1e-6);
    EXPECT_EQ(host.frame().rgba.size(), 64u * 48u * 4u);

    // Opening again starts over.
    ASSERT_TRUE(host.open("intro", "uk"));
    EXPECT_TRUE(host.frame().rgba.empty());
    EXPECT_EQ(host.frameSeconds(), 0);
    EXPECT_TRUE(host.advance(0));
}

TEST(MoviePictureHost, AFileThatIsNoMovieThrowsTheDecodersError) {
    TempDir dir;
    sizedClip(dir, "intro.moflex", 64, 48);
    // The name carries the suffix so that open finds the file. It holds only sound, which makes
    // open throw instead of returning false, and the intro movie opened before is closed all the
    // same.
    const std::string tone = (dir.path() / "tone_uk.moflex").string();
    testsupport::runFfmpeg({"-f", "lavfi", "-i", "sine=sample_rate=22050:duration=0.5", "-c:a", "pcm_s16le", "-f", "nut", tone});
    MoviePictureHost host(dir.path().string());
    ASSERT_TRUE(host.open("intro", "uk"));
    EXPECT_EQ(errorText([&] { host.open("tone", "uk"); }), "no video stream in " + tone);
    EXPECT_FALSE(host.advance(0));
}

}  // namespace
}  // namespace vorel::frontend
