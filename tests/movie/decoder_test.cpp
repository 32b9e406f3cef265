/*
 * Runs the movie decoder over small clips made with ffmpeg and compares the results with what
 * ffmpeg and ffprobe give for the same file. Most tests build a clip in a temporary folder, open a
 * Decoder in one of the two pixel formats and drain it with `decodeAll`, which calls `readMore`
 * until it returns false. Pictures and sound gather in a `Decoded`, whose times, sizes and bytes
 * are then checked. A decoder is used up once drained, so each format gets a new one. The later
 * tests spoil, cut or join files to reach the error paths and size changes.
 */
#include "movie/decoder.hpp"

#include "tests/support/error_text.hpp"
#include "tests/support/movie_clip.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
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

// What one decoder delivered from its first `readMore` call to its last, in order of delivery.
struct Decoded {
    std::deque<VideoFrame> frames;
    std::vector<std::uint8_t> audio;
    std::size_t framesFromFlush = 0;  // frames the final, input-ending call delivered
};

// `readMore` adds to the end of both outputs. The call that returns false can still deliver
// pictures, so the count is taken before each call and the difference on the last one is the
// flush.
Decoded decodeAll(Decoder& decoder) {
    Decoded out;
    for (;;) {
        const std::size_t before = out.frames.size();
        if (!decoder.readMore(out.frames, out.audio)) {
            out.framesFromFlush = out.frames.size() - before;
            return out;
        }
    }
}

// RGBA takes four bytes a pixel. The planar format has a full-size brightness plane and two chroma
// planes of half size, rounded up: 321 x 241 gives 77361 + 2 * 161 * 121 = 116323 bytes.
std::size_t expectedBytes(PixelFormat format, std::size_t w, std::size_t h) {
    if (format == PixelFormat::Rgba) return w * h * 4;
    return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

// ffprobe prints times to the microsecond.
void expectTimes(const std::deque<VideoFrame>& frames, const std::vector<double>& times, const std::string& what) {
    // The sizes must match before the loop, which indexes `frames` by the length of `times`.
    ASSERT_EQ(frames.size(), times.size()) << what;
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(frames[i].seconds, times[i], 1e-6) << what << " frame " << i;
}

// Joins the pictures without gaps, the layout in which the ffmpeg helper's pixels are compared.
Bytes concatenated(const std::deque<VideoFrame>& frames) {
    Bytes all;
    for (const VideoFrame& frame : frames) all.insert(all.end(), frame.pixels.begin(), frame.pixels.end());
    return all;
}

// ---------------------------------------------------------------------------------------
// Decoding

struct ClipCase {
    // Used in failure messages and as the clip's file name, so it must be a valid one.
    const char* name;
    ClipSpec spec;
    // Whether the decoder should report sound; it has to agree with the sound length given in
    // `spec`.
    bool sound;
};

// A sound length of 0 asks for a clip without sound. `extra` holds further ffmpeg arguments, such
// as those for B-frames.
ClipSpec clip(int width, int height, const std::string& codec, const std::string& container, double soundSeconds,
              std::vector<std::string> extra = {}) {
    ClipSpec spec;
    spec.width = width;
    spec.height = height;
    spec.videoCodec = codec;
    // Raw pictures are stored as they are, so the layout is set here; the tests rely on it being
    // the planar one the decoder can hand out unchanged.
    if (codec == "rawvideo") spec.pixelFormat = "yuv420p";
    spec.container = container;
    spec.soundSeconds = soundSeconds;
    if (container == "mpegts") spec.soundCodec = "mp2";
    spec.extra = std::move(extra);
    return spec;
}

TEST(MovieDecoder, FrameTimesAndSizesFollowTheFile) {
    // The cases vary the container, the codec, the start time, the picture order and odd sizes,
    // since each can upset times or buffer sizes in its own way.
    const ClipCase cases[] = {
        {"mpeg4 and PCM sound in NUT", clip(64, 48, "mpeg4", "nut", 1.0), true},
        {"raw pictures in NUT", clip(64, 48, "rawvideo", "nut", 0), false},
        {"MPEG-2 and MP2 sound in MPEG-TS (start time not 0)", clip(64, 48, "mpeg2video", "mpegts", 1.0), true},
        {"mpeg4 with B-frames in MP4", clip(64, 48, "mpeg4", "mp4", 0, {"-bf", "2"}), false},
        {"odd picture size", clip(321, 241, "rawvideo", "nut", 0), false},
    };
    TempDir dir;
    for (const ClipCase& c : cases) {
        // The name ends in .moflex whatever the container is, so the decoder has to recognise the
        // format from the content.
        const std::string path = makeClip((dir.path() / (std::string(c.name) + ".moflex")).string(), c.spec);
        const std::vector<double> times = probeFrameTimes(path);
        // With no times from ffprobe, a decoder that delivered nothing would pass the comparison
        // below.
        ASSERT_FALSE(times.empty()) << c.name;
        for (PixelFormat format : {PixelFormat::Rgba, PixelFormat::Yuv420p}) {
            const std::string what = std::string(c.name) + (format == PixelFormat::Rgba ? " (RGBA)" : " (YUV)");
            Decoder decoder(path, format);
            EXPECT_EQ(decoder.width(), c.spec.width) << what;
            EXPECT_EQ(decoder.height(), c.spec.height) << what;
            EXPECT_EQ(decoder.hasAudio(), c.sound) << what;
            EXPECT_FALSE(decoder.eyePairs()) << what;
            // `finished` must be false after opening and turn true once `readMore` has returned
            // false.
            EXPECT_FALSE(decoder.finished()) << what;
            const Decoded out = decodeAll(decoder);
            EXPECT_TRUE(decoder.finished()) << what;
            expectTimes(out.frames, times, what);
            for (const VideoFrame& frame : out.frames)
                ASSERT_EQ(frame.pixels.size(), expectedBytes(format, c.spec.width, c.spec.height)) << what;
            // A stereo 16-bit sample frame is 2 * 2 = 4 bytes; a remainder would mean a sample
            // frame was cut.
            EXPECT_EQ(out.audio.size() % 4, 0u) << what;
            if (c.sound) {
                // About one second of stereo 16-bit sound at 22050 Hz.
                EXPECT_NEAR(static_cast<double>(out.audio.size()), 88200.0, 88200.0 * 0.05) << what;
            } else {
                EXPECT_TRUE(out.audio.empty()) << what;
            }
        }
    }
}

TEST(MovieDecoder, PicturesMatchFfmpegsOwnConversion) {
    TempDir dir;
    // Planar pictures of the movie's own layout pass through unchanged, odd sizes included:
    // chroma planes of 161 x 121 for 321 x 241.
    const std::string odd = makeClip((dir.path() / "odd.moflex").string(), clip(321, 241, "rawvideo", "nut", 0));
    // No conversion is needed in this format, so the bytes must be equal, not just close.
    Decoder planar(odd, PixelFormat::Yuv420p);
    const Decoded yuv = decodeAll(planar);
    ASSERT_FALSE(yuv.frames.empty());
    EXPECT_EQ(yuv.frames[0].pixels.size(), 321u * 241u + 2u * 161u * 121u);
    EXPECT_EQ(concatenated(yuv.frames), testsupport::ffmpegPixels(odd, "yuv420p"));

    // RGBA goes through a colour conversion; ffmpeg's own conversion agrees to within rounding.
    const std::string colourful = makeClip((dir.path() / "rgba.moflex").string(), clip(64, 48, "mpeg4", "nut", 0));
    Decoder rgba(colourful, PixelFormat::Rgba);
    const Bytes ours = concatenated(decodeAll(rgba).frames);
    const Bytes theirs = testsupport::ffmpegPixels(colourful, "rgba");
    // Equal sizes are required first because the loop below reads both buffers with one index.
    ASSERT_EQ(ours.size(), theirs.size());
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int{ours[i]} - int{theirs[i]}));
    // The largest difference of any single byte counts, so one badly wrong pixel cannot hide in an
    // average.
    EXPECT_LE(worst, 3);
    // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. The movie
    // has no transparency, so it must be 255.
    for (std::size_t i = 3; i < ours.size(); i += 4) ASSERT_EQ(ours[i], 255) << "alpha at byte " << i;
}

TEST(MovieDecoder, SoundIsStereo16BitAt22050Hz) {
    TempDir dir;
    // A mono tone at 22050 Hz: only the channel layout changes, exactly as ffmpeg does it.
    const std::string path = makeClip((dir.path() / "tone.moflex").string(), clip(64, 48, "mpeg4", "nut", 1.0));
    Decoder decoder(path, PixelFormat::Rgba);
    const Decoded out = decodeAll(decoder);
    EXPECT_EQ(out.audio, testsupport::ffmpegSound(path));
    // The rate does not change, so the length is exact here: one second is 22050 sample frames of
    // 4 bytes, 88200 bytes.
    ASSERT_EQ(out.audio.size(), 22050u * 4u);
    bool heard = false;
    for (std::size_t i = 0; i + 3 < out.audio.size(); i += 4) {
        // Bytes i and i + 1 are the left sample, i + 2 and i + 3 the right one. A mono source has
        // to give the same sample on both sides.
        ASSERT_EQ(out.audio[i], out.audio[i + 2]) << "left and right differ at sample frame " << i / 4;
        ASSERT_EQ(out.audio[i + 1], out.audio[i + 3]) << "left and right differ at sample frame " << i / 4;
        heard = heard || out.audio[i] != 0 || out.audio[i + 1] != 0;
    }
    // Silence would also pass the left and right comparison, so at least one byte must differ from
    // 0.
    EXPECT_TRUE(heard);
}

TEST(MovieDecoder, WithoutSoundTheAudioVectorIsNeverTouched) {
    TempDir dir;
    const std::string path = makeClip((dir.path() / "quiet.moflex").string(), clip(64, 48, "mpeg4", "nut", 0));
    Decoder decoder(path, PixelFormat::Rgba);
    EXPECT_FALSE(decoder.hasAudio());
    std::deque<VideoFrame> frames;
    // Filled beforehand so that clearing the vector would show up as well as adding to it.
    std::vector<std::uint8_t> audio{1, 2, 3};
    while (decoder.readMore(frames, audio)) {
    }
    EXPECT_EQ(audio, (std::vector<std::uint8_t>{1, 2, 3}));
    // Shows that the loop really decoded the clip, so the untouched vector means something.
    EXPECT_FALSE(frames.empty());
}

TEST(MovieDecoder, TheEndFlushesOnceThenEveryCallReturnsFalse) {
    TempDir dir;
    // B-frames make the decoder hold a picture back until it is flushed.
    const std::string path =
        makeClip((dir.path() / "b.moflex").string(), clip(64, 48, "mpeg4", "nut", 0.5, {"-bf", "2"}));
    Decoder decoder(path, PixelFormat::Yuv420p);
    // Not const, because the same outputs are passed to `readMore` again below.
    Decoded out = decodeAll(decoder);
    EXPECT_TRUE(decoder.finished());
    // The picture held back has to arrive with the call that returns false; a caller that ignored
    // the outputs of that call would lose it.
    EXPECT_GE(out.framesFromFlush, 1u);
    expectTimes(out.frames, probeFrameTimes(path), "b-frames");

    const std::size_t frames = out.frames.size();
    const std::size_t sound = out.audio.size();
    // Repeated calls after the end must neither deliver the flushed pictures again nor add sound.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(decoder.readMore(out.frames, out.audio));
        EXPECT_EQ(out.frames.size(), frames);
        EXPECT_EQ(out.audio.size(), sound);
    }
}

// ---------------------------------------------------------------------------------------
// Eye pairs

TEST(MovieDecoder, EyePairMoviesKeepTheFirstPictureOfEachPair) {
    TempDir dir;
    ClipSpec spec = clip(64, 48, "mpeg2video", "mpegts", 0);
    // At ten pictures a second the clip has the ten pictures checked below, an even number that
    // splits into five pairs.
    spec.rate = 10;
    const std::string stream = makeClip((dir.path() / "plain.ts").string(), spec);
    const Bytes body = testsupport::readFileBytes(stream);
    const std::vector<double> allTimes = probeFrameTimes(stream);
    ASSERT_EQ(allTimes.size(), 10u);

    struct Case {
        const char* name;
        std::size_t at;  // byte of the mark to spoil; 29 spoils none
        std::uint8_t value;
        // One wrong byte among the five marked ones is enough to make the file an ordinary movie.
        bool eyePairs;
    };
    const Case cases[] = {
        {"the mark", 29, 0, true},        {"byte 0 not 'L'", 0, 0x4D, false}, {"byte 1 not '2'", 1, 0x33, false},
        {"byte 14 not 3", 14, 2, false},  {"byte 15 not 0x0D", 15, 0x0C, false}, {"byte 28 not 0", 28, 1, false},
    };
    for (const Case& c : cases) {
        // The stream demuxer finds its packets after the 29 header bytes.
        Bytes file(29, 0);
        file[0] = 0x4C;
        file[1] = 0x32;
        file[14] = 3;
        file[15] = 0x0D;
        // The header has bytes 0 to 28, so 29 lies outside it and leaves the mark whole.
        if (c.at < 29) file[c.at] = c.value;
        file.insert(file.end(), body.begin(), body.end());
        const std::string path = dir.write(std::string("eyes ") + c.name + ".moflex", file);

        Decoder decoder(path, PixelFormat::Rgba);
        EXPECT_EQ(decoder.eyePairs(), c.eyePairs) << c.name;
        const Decoded out = decodeAll(decoder);
        std::vector<double> expected;
        // With pairs the step is 2, which keeps pictures 0, 2, 4, 6 and 8 with their own times;
        // otherwise all ten are expected.
        for (std::size_t i = 0; i < allTimes.size(); i += c.eyePairs ? 2 : 1) expected.push_back(allTimes[i]);
        expectTimes(out.frames, expected, c.name);
    }
}

// ---------------------------------------------------------------------------------------
// Faults in the file

TEST(MovieDecoder, OpeningFailuresNameTheFault) {
    TempDir dir;
    const std::string missing = (dir.path() / "missing.moflex").string();
    const std::string empty = dir.write("empty.moflex", Bytes{});
    const std::string text = dir.write("text.moflex", std::string("this is not a movie at all\n"));
    const std::string tone = (dir.path() / "tone.moflex").string();
    // A valid file that opens normally but holds just a tone, to reach the check for a video
    // stream.
    testsupport::runFfmpeg({"-f", "lavfi", "-i", "sine=sample_rate=22050:duration=0.5", "-c:a", "pcm_s16le", "-f", "nut", tone});

    struct Case {
        const char* name;
        std::string path;
        std::string expected;
    };
    // The system's part of each message comes from ffprobe run on the same file, so the expected
    // text follows the installed library.
    const Case cases[] = {
        {"missing file", missing, "cannot open " + missing + ": " + testsupport::probeError(missing)},
        {"empty file", empty, "cannot open " + empty + ": " + testsupport::probeError(empty)},
        // Probing by content finds no container, so the name's extension settles it at the
        // lowest score; the stream information then cannot be read.
        {"not a movie", text, text + ": cannot read stream info: " + testsupport::probeError(text)},
        {"sound only", tone, "no video stream in " + tone},
    };
    for (const Case& c : cases) {
        for (PixelFormat format : {PixelFormat::Rgba, PixelFormat::Yuv420p})
            EXPECT_EQ(errorText([&] { Decoder decoder(c.path, format); }), c.expected) << c.name;
    }
    // Ties the ffprobe helper to the system's own text for a missing file, so the expected
    // messages above do not rest on the helper alone.
    EXPECT_EQ(testsupport::probeError(missing), std::strerror(ENOENT));
}

TEST(MovieDecoder, APacketTheDecoderRejectsIsADecodeError) {
    TempDir dir;
    // AVI puts each picture in a chunk tagged "00dc", which makes a place to cut easy to find. A
    // whole picture here is 64 * 48 * 3 / 2 = 4608 bytes.
    const std::string whole = makeClip((dir.path() / "raw.avi").string(), clip(64, 48, "rawvideo", "avi", 0));
    Bytes bytes = testsupport::readFileBytes(whole);
    // Cut the file 1000 bytes into a picture chunk some way in: that picture arrives short,
    // and the raw picture decoder refuses a packet of the wrong size.
    std::size_t at = 0;
    for (int found = 0; found < 5; ++at) {
        // Keeps the four-byte comparison inside the buffer and ends the test if the file has fewer
        // than five such tags.
        ASSERT_LT(at + 4, bytes.size());
        if (std::memcmp(bytes.data() + at, "00dc", 4) == 0) ++found;
    }
    bytes.resize(at + 8 + 1000);
    const std::string cut = dir.write("cut.moflex", bytes);

    Decoder decoder(cut, PixelFormat::Rgba);
    // Declared outside the lambda so that the pictures delivered before the error can still be
    // counted after it.
    std::deque<VideoFrame> frames;
    std::vector<std::uint8_t> audio;
    const std::string error = errorText([&] {
        while (decoder.readMore(frames, audio)) {
        }
    });
    EXPECT_EQ(error, cut + ": decode error: " + std::strerror(EINVAL));
    // What came before the fault stays in the outputs: the pictures ffprobe decodes too.
    EXPECT_GE(frames.size(), 1u);
    EXPECT_EQ(frames.size(), probeFrameTimes(cut).size());
}

TEST(MovieDecoder, APictureSizeChangeIsScaledToTheMovieSize) {
    TempDir dir;
    struct Part {
        const char* colour;
        int width;
        int height;
        int r, g, b;
    };
    // The first part sets the movie's size, 64 x 48. The second has to be scaled up and the third
    // down, so both directions are covered.
    const Part parts[] = {{"red", 64, 48, 255, 0, 0}, {"blue", 32, 24, 0, 0, 255}, {"lime", 128, 96, 0, 255, 0}};
    Bytes joined;
    for (const Part& part : parts) {
        ClipSpec spec = clip(part.width, part.height, "mpeg2video", "mpegts", 0);
        spec.picture = std::string("color=") + part.colour;
        spec.seconds = 0.5;
        const std::string path = makeClip((dir.path() / (std::string(part.colour) + ".ts")).string(), spec);
        const Bytes bytes = testsupport::readFileBytes(path);
        // MPEG-TS streams can be joined byte after byte, which gives one file whose picture size
        // changes on the way.
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    const std::string path = dir.write("sizes.moflex", joined);
    const std::size_t count = probeFrameTimes(path).size();

    for (PixelFormat format : {PixelFormat::Rgba, PixelFormat::Yuv420p}) {
        Decoder decoder(path, format);
        ASSERT_EQ(decoder.width(), 64);
        ASSERT_EQ(decoder.height(), 48);
        const Decoded out = decodeAll(decoder);
        ASSERT_EQ(out.frames.size(), count);
        for (const VideoFrame& frame : out.frames) ASSERT_EQ(frame.pixels.size(), expectedBytes(format, 64, 48));
        // The colour checks read four bytes a pixel, so the planar format stops after the size
        // check.
        if (format != PixelFormat::Rgba) continue;
        // Each picture shows one part's colour over the whole frame, the parts in file order.
        std::size_t part = 0;
        // Marks the parts that were shown. If no blue picture came, `part` would move from red
        // straight to lime and the blue entry would stay false.
        std::vector<bool> seen(std::size(parts), false);
        for (std::size_t i = 0; i < out.frames.size(); ++i) {
            // True if the pixel is within 40 of the part's colour in each channel, which leaves
            // room for lossy coding and colour conversion.
            const auto near = [&](std::size_t p, std::size_t pixel) {
                const std::uint8_t* rgba = out.frames[i].pixels.data() + pixel * 4;
                return std::abs(rgba[0] - parts[p].r) < 40 && std::abs(rgba[1] - parts[p].g) < 40 &&
                       std::abs(rgba[2] - parts[p].b) < 40;
            };
            while (part < std::size(parts) && !near(part, 24 * 64 + 32)) ++part;
            // `part` is found from the centre pixel and moves forward only. A red picture after a
            // blue one would run it past the end and fail here.
            ASSERT_LT(part, std::size(parts)) << "frame " << i << " shows no expected colour in order";
            // The first and last pixels, 0 and 3071, show that the scaled picture fills the frame
            // to its corners; a 32 x 24 picture copied unscaled would miss the last one.
            for (std::size_t pixel : {std::size_t{0}, std::size_t{64 * 48 - 1}})
                EXPECT_TRUE(near(part, pixel)) << parts[part].colour << " frame " << i << " pixel " << pixel;
            seen[part] = true;
        }
        EXPECT_EQ(seen, std::vector<bool>(std::size(parts), true));
    }
}

TEST(MovieDecoder, AMovieWithoutPicturesEndsWithNoFrames) {
    TempDir dir;
    // Every video packet dropped: the stream is declared, its pictures never come.
    const std::string path =
        makeClip((dir.path() / "blind.moflex").string(), clip(64, 48, "mpeg4", "nut", 1.0, {"-bsf:v", "noise=drop=1"}));
    Decoder decoder(path, PixelFormat::Rgba);
    // The sound stream must be found and decoded even though no picture ever arrives.
    EXPECT_TRUE(decoder.hasAudio());
    const Decoded out = decodeAll(decoder);
    EXPECT_TRUE(decoder.finished());
    // No pictures is an ordinary end and not an error: `decodeAll` returns normally and `finished`
    // is true.
    EXPECT_TRUE(out.frames.empty());
    EXPECT_FALSE(out.audio.empty());
}

}  // namespace
}  // namespace vorel::movie
