/*
 * Steps real clips, made on the spot in a temporary directory, through SteppedPlayer and compares
 * what it shows and plays with what the probe helpers read from the same file. Each advance call
 * moves the player's clock, takes the frames that have become due and reports whether the movie is
 * still running. After that, current gives the frame on show and takeAudio the sound gathered so
 * far. The clips run at rates whose frame times are exact binary fractions, so the clock can land
 * precisely on a frame or on the end of the movie.
 */
#include "movie/movie_player.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/movie_clip.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace vorel::movie {
namespace {

using testsupport::Bytes;
using testsupport::ClipSpec;
using testsupport::errorText;
using testsupport::makeClip;
using testsupport::probeFrameTimes;
using testsupport::TempDir;

// A clip of `frames` pictures, one every 0.125 s.
std::string eighthClip(const TempDir& dir, const std::string& name, int frames, double soundSeconds = 0) {
    // The length follows from the count: 8 frames make 1.0 s and 3 frames make 0.375 s. With
    // soundSeconds left at 0, the player reports no audio for the clip.
    ClipSpec spec;
    spec.rate = 8;
    spec.seconds = frames / 8.0;
    spec.soundSeconds = soundSeconds;
    return makeClip((dir.path() / name).string(), spec);
}

TEST(SteppedPlayer, ShowsTheNewestDueFrameAtEachStep) {
    TempDir dir;
    const std::string path = eighthClip(dir, "eighths.moflex", 8);
    const std::vector<double> times = probeFrameTimes(path);
    ASSERT_EQ(times.size(), 8u);

    struct Case {
        double step;
        std::vector<std::size_t> shown;  // index of the frame on show after each call
    };
    // A frame exactly at the clock is due, so the first 0.125 s call passes frame 0 and shows
    // frame 1 at once; 0.25 s steps show every second frame.
    const Case cases[] = {
        {0.125, {1, 2, 3, 4, 5, 6, 7}},
        {0.25, {2, 4, 6}},
        {0.1875, {1, 3, 4, 6, 7}},
    };
    // A new player for each step size starts the clock at 0 again. With 0.1875 the clock reads
    // 0.1875, 0.375, 0.5625, 0.75 and 0.9375, and the newest frames not after those times are 1,
    // 3, 4, 6 and 7.
    for (const Case& c : cases) {
        SteppedPlayer player(path);
        EXPECT_EQ(player.width(), 64);
        EXPECT_EQ(player.height(), 48);
        EXPECT_FALSE(player.hasAudio());
        for (std::size_t call = 0; call < c.shown.size(); ++call) {
            EXPECT_TRUE(player.advance(c.step)) << "step " << c.step << " call " << call;
            EXPECT_NEAR(player.current().seconds, times[c.shown[call]], 1e-6) << "step " << c.step << " call " << call;
            // Four bytes for each pixel of a 64x48 picture, with no padding between rows.
            EXPECT_EQ(player.current().pixels.size(), 64u * 48u * 4u);
        }
    }
}

TEST(SteppedPlayer, TheFirstAdvanceTakesTheFirstFrameEvenByZero) {
    TempDir dir;
    const std::string path = eighthClip(dir, "first.moflex", 4);
    SteppedPlayer player(path);
    // Opening the movie puts no picture on show, so a caller has to expect empty pixels until the
    // first advance.
    EXPECT_TRUE(player.current().pixels.empty());
    EXPECT_TRUE(player.advance(0));
    EXPECT_NEAR(player.current().seconds, probeFrameTimes(path).front(), 1e-6);
    EXPECT_EQ(player.current().pixels.size(), 64u * 48u * 4u);
    // A second step of zero leaves the clock where it was. The movie goes on and the same frame
    // stays.
    EXPECT_TRUE(player.advance(0));
    EXPECT_NEAR(player.current().seconds, probeFrameTimes(path).front(), 1e-6);
}

TEST(SteppedPlayer, TheLastFrameStaysForOneFrameStep) {
    TempDir dir;
    const std::string path = eighthClip(dir, "three.moflex", 3);
    // Times are compared exactly here because multiples of 0.125 have no rounding error in a
    // double. The end of the movie depends on the clock reaching 0.375 precisely.
    ASSERT_EQ(probeFrameTimes(path), (std::vector<double>{0, 0.125, 0.25}));
    SteppedPlayer player(path);
    EXPECT_TRUE(player.advance(0.1875));
    EXPECT_EQ(player.current().seconds, 0.125);
    EXPECT_TRUE(player.advance(0.125));  // clock 0.3125
    EXPECT_EQ(player.current().seconds, 0.25);
    EXPECT_FALSE(player.advance(0.0625));  // clock 0.375 = 0.25 + 0.125
    // The end is lasting: neither a zero step nor a long one revives the movie, and the last
    // picture stays readable.
    EXPECT_FALSE(player.advance(0));
    EXPECT_FALSE(player.advance(1));
    EXPECT_EQ(player.current().seconds, 0.25);
    EXPECT_EQ(player.current().pixels.size(), 64u * 48u * 4u);
}

// Seventeen significant digits are enough to read the same double back, so the offset handed to
// the encoder as text loses nothing.
std::string decimal(double value) {
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

TEST(SteppedPlayer, FramesWithTheSameTimeLeaveTheFrameStep) {
    TempDir dir;
    // Two stream files joined: pictures at 0 and 0.25 s, then one more stamped with the time
    // of the second.
    ClipSpec spec;
    spec.videoCodec = "mpeg2video";
    spec.container = "mpegts";
    spec.rate = 4;
    spec.seconds = 0.5;
    const std::string first = makeClip((dir.path() / "a.ts").string(), spec);
    // A transport stream need not start at time 0, so the start time is added to a frame time to
    // get its time within the stream.
    const double firstStart = testsupport::probeStartTime(first);
    const std::vector<double> firstTimes = probeFrameTimes(first);
    ASSERT_EQ(firstTimes.size(), 2u);
    spec.seconds = 0.25;
    const std::string unshifted = makeClip((dir.path() / "b0.ts").string(), spec);
    const double secondFirst = testsupport::probeStartTime(unshifted) + probeFrameTimes(unshifted).at(0);
    // The shift is the wanted time less the time the picture has without it, which puts the only
    // picture of the second clip on the second picture of the first.
    spec.extra = {"-output_ts_offset", decimal(firstStart + firstTimes[1] - secondFirst)};
    const std::string second = makeClip((dir.path() / "b.ts").string(), spec);

    Bytes joined = testsupport::readFileBytes(first);
    const Bytes more = testsupport::readFileBytes(second);
    joined.insert(joined.end(), more.begin(), more.end());
    const std::string path = dir.write("same.moflex", joined);
    const std::vector<double> times = probeFrameTimes(path);
    ASSERT_EQ(times.size(), 3u);
    ASSERT_NEAR(times[1], 0.25, 1e-6);
    ASSERT_NEAR(times[2], 0.25, 1e-6);

    SteppedPlayer player(path);
    EXPECT_TRUE(player.advance(0));
    EXPECT_TRUE(player.advance(0.25));  // takes both pictures of 0.25 s; the step stays 0.25
    EXPECT_EQ(player.current().seconds, 0.25);
    // The clock is now 0.375, and the last frame lasts until 0.25 + 0.25 = 0.5. Had the zero gap
    // between the twin frames become the step, the movie would have ended already.
    EXPECT_TRUE(player.advance(0.125));
    EXPECT_FALSE(player.advance(0.125));
}

TEST(SteppedPlayer, SoundIsHandedOutOnce) {
    TempDir dir;
    const std::string path = eighthClip(dir, "tone.moflex", 8, 1.0);
    SteppedPlayer player(path);
    EXPECT_TRUE(player.hasAudio());
    // No sound is available before the first advance, even though the track is known to exist.
    EXPECT_TRUE(player.takeAudio().empty());
    std::vector<std::uint8_t> sound;
    while (player.advance(0.125)) {
        const std::vector<std::uint8_t> taken = player.takeAudio();
        sound.insert(sound.end(), taken.begin(), taken.end());
        EXPECT_TRUE(player.takeAudio().empty());
    }
    // The advance that returns false can still leave sound behind, so a last take after the loop
    // is needed before comparing with the whole track.
    const std::vector<std::uint8_t> rest = player.takeAudio();
    sound.insert(sound.end(), rest.begin(), rest.end());
    EXPECT_TRUE(player.takeAudio().empty());
    EXPECT_EQ(sound, testsupport::ffmpegSound(path));
}

TEST(SteppedPlayer, AMovieWithoutPicturesEnds) {
    TempDir dir;
    ClipSpec spec;
    spec.soundSeconds = 1.0;
    // This bitstream filter drops the video packets, so the file has a video stream without
    // pictures while its sound stays whole.
    spec.extra = {"-bsf:v", "noise=drop=1"};
    const std::string path = makeClip((dir.path() / "blind.moflex").string(), spec);
    SteppedPlayer player(path);
    EXPECT_FALSE(player.advance(0));
    EXPECT_FALSE(player.advance(1));
    EXPECT_TRUE(player.current().pixels.empty());
    // Looking for a first picture reads through the file, and the sound met on the way is kept for
    // the caller.
    EXPECT_FALSE(player.takeAudio().empty());
}

TEST(SteppedPlayer, DecoderErrorsPassThrough) {
    TempDir dir;
    const std::string missing = (dir.path() / "missing.moflex").string();
    // The constructor itself throws, so a missing file shows up before any advance. The text names
    // the path and ends with the reason the probe gives for the same file.
    EXPECT_EQ(errorText([&] { SteppedPlayer player(missing); }),
              "cannot open " + missing + ": " + testsupport::probeError(missing));
}

}  // namespace
}  // namespace vorel::movie
