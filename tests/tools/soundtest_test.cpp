/*
 * Runs the sound test program as a child process against an archive of three small sounds and an
 * effect table, checking its messages, its running time and the audio it produces. SetUp() writes
 * the archive, withArchive() adds its paths to the arguments, and run() starts the program.
 * capture() wraps run() with SDL's disk driver, so the output lands in a file that comes back as
 * stereo floats. expectResampledCosine() then compares those floats with a resampling of the same
 * source wave done here. Environment changes are undone when each helper returns, so tests do not
 * affect one another.
 */
#include "tests/support/archive_writer.hpp"
#include "tests/support/process.hpp"
#include "tests/support/sound_table_writer.hpp"
#include "tests/support/sound_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace vorel::testsupport {
namespace {

const std::string kUsage =
    "vorel-soundtest: usage: vorel-soundtest [--qar F] [--names CSV] [--seconds S] [--id N]... "
    "[sounds/<name>.bwav]...\n";

constexpr std::uint32_t kSoundRate = 22050;
// 33075 / 22050 = 1.5, the length the program prints and the reason 72000 frames are expected at
// 48000 Hz.
constexpr std::uint32_t kSoundFrames = 33075;  // 1.5 s

// A 441 Hz cosine at about half of full scale: 50 samples a period, starting at its peak so
// the first frame of the capture is easy to find.
std::vector<std::int16_t> cosineSamples() {
    std::vector<std::int16_t> samples(kSoundFrames);
    for (std::uint32_t i = 0; i < kSoundFrames; ++i) {
        // Sample 0 is 16000 and sample 25 is -16000; 22050 / 50 gives the 441 Hz. The last sample,
        // index 33074, is 24 steps into its period and near -15874, so it too can be told from
        // silence.
        samples[i] = static_cast<std::int16_t>(std::lround(16000.0 * std::cos(2.0 * std::numbers::pi * i / 50.0)));
    }
    return samples;
}

// Packs the samples as one channel of 16-bit PCM. The frame count comes from the vector, and
// loopStart is counted in frames.
Bytes monoBwav(const std::vector<std::int16_t>& samples, std::uint32_t rate, bool loops = false, std::uint32_t loopStart = 0) {
    CwavPart part;
    part.sampleRate = rate;
    part.frames = static_cast<std::uint32_t>(samples.size());
    part.loops = loops;
    part.loopStart = loopStart;
    CwavChannel channel;
    channel.data = pcm16Bytes(samples);
    part.channels.push_back(channel);
    return bwavFile({cwavPart(part)});
}

// Sets environment variables for the programs a test starts and puts the old values back.
class ScopedEnvironment {
public:
    // Restores in reverse order, so that when a name was set twice the value from before the first
    // change is put back last. A variable that did not exist is removed, not left as an empty
    // string.
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }
    void set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        // The old value is copied into a string at once, because setenv may change or invalidate
        // the memory getenv points to.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

private:
    // One entry for each set() call; an empty optional means the variable was not set before.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<SoundEffectRow> effects(3);
        // The row number is the id given to --id, and the third field is the volume in percent.
        // Row 0 plays sounds/x.bwav at 50%, row 1 has no sound name, and row 2 is the looping
        // sound; id 3 is therefore the first one past the table.
        effects[0] = {"x", 0, 50, 0, 0, 0.0f};
        effects[1] = {"", 0, 100, 0, 0, 0.0f};
        effects[2] = {"hum", 0, 100, 0, 0, 0.0f};
        ArchiveWriter writer;
        writer.add("tables/tablessoundfx.bxls", soundEffectTable(effects));
        writer.add("sounds/x.bwav", monoBwav(cosineSamples(), kSoundRate));
        // 3000 frames at 48000 Hz last 0.0625 s, and frames 100 to 2999 repeat, so this sound does
        // not end by itself.
        writer.add("sounds/hum.bwav", monoBwav(std::vector<std::int16_t>(3000, 1000), 48000, true, 100));
        // Long enough that playing it out could never pass for stopping at once on a slow machine.
        writer.add("sounds/long.bwav", monoBwav(std::vector<std::int16_t>(80000, 1000), 8000));
        const auto paths = writer.writeTo(dir.path().string());
        dir.write("lsan.supp", std::string("leak:libdbus-1.so\n"));
        qar = paths.first;
        csv = paths.second;
    }

    // SDL_Init opens the message bus library, whose process-wide buffers are by its design
    // never freed; in a sanitizer build that would count as a leak of the tool.
    ProgramResult run(const std::vector<std::string>& args) const {
        ScopedEnvironment environment;
        const char* options = std::getenv("LSAN_OPTIONS");
        // Options already in the environment are kept in front, joined with a colon. The
        // suppression file is the one SetUp() wrote, so the temporary folder must still exist when
        // the program exits.
        environment.set("LSAN_OPTIONS", (options ? std::string(options) + ":" : std::string()) +
                                            "print_suppressions=0:suppressions=" + dir.path().string() + "/lsan.supp");
        return runProgram(VOREL_SOUNDTEST, args);
    }
    // The archive options go first, so a test's own arguments may end in an option without a value
    // and still be seen that way.
    std::vector<std::string> withArchive(const std::vector<std::string>& rest) const {
        std::vector<std::string> args = {"--qar", qar, "--names", csv};
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    }

    // Runs the tool with SDL's disk output writing into the temp folder, one buffer a
    // millisecond; returns the captured interleaved stereo floats.
    std::vector<float> capture(const std::vector<std::string>& args, ProgramResult& result, double& seconds) const {
        const std::string file = (dir.path() / "capture.raw").string();
        // Removes the file of an earlier capture in the same test, which could otherwise be read
        // as this run's output.
        std::remove(file.c_str());
        {
            // The program inherits these variables when it starts; the block ends their effect
            // before the file is read.
            ScopedEnvironment environment;
            environment.set("SDL_AUDIODRIVER", "disk");
            environment.set("SDL_DISKAUDIOFILE", file);
            environment.set("SDL_DISKAUDIODELAY", "1");
            // The measured time covers the start and exit of the process as well as the playing,
            // so the limits in the tests need some room.
            const auto start = std::chrono::steady_clock::now();
            result = run(args);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        const Bytes bytes = readFileBytes(file);
        // Four bytes make one float, and an incomplete value at the end is dropped by the
        // division.
        std::vector<float> samples(bytes.size() / 4);
        // An empty vector may hand memcpy a null pointer, which is not allowed even for zero
        // bytes.
        if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
        return samples;
    }

    TempDir dir;
    std::string qar;
    std::string csv;
};

// Returns a frame number, not an index into samples: frame k is samples[2 * k] and samples[2 * k +
// 1]. For pure silence it returns the number of whole frames, and the length check in
// expectResampledCosine() then fails.
std::size_t firstSound(const std::vector<float>& samples) {
    std::size_t k = 0;
    while (2 * k + 1 < samples.size() && samples[2 * k] == 0.0f && samples[2 * k + 1] == 0.0f) ++k;
    return k;
}

// The captured stream, from the first frame heard, against the cosine resampled to 48000 Hz by
// linear interpolation at the given gain; after the sound, silence.
void expectResampledCosine(const std::vector<float>& samples, float gain) {
    const std::vector<std::int16_t> source = cosineSamples();
    const std::size_t start = firstSound(samples);
    const std::size_t outputFrames = 72000;  // 1.5 s at 48000 Hz
    // The extra frame is there for the look at samples[2 * end] below, which would otherwise read
    // past the end. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_GE(samples.size() / 2, start + outputFrames + 1) << "capture too short";
    double sumSquares = 0;
    for (std::size_t k = 0; k < outputFrames; ++k) {
        // Position in the source for output frame k. Frame 1 lies at 0.459375, between samples
        // 16000 and 15874, so about 15942.1 is expected, or 0.4865 after division by 32768.
        const double p = static_cast<double>(k) * kSoundRate / 48000.0;
        const std::size_t i0 = static_cast<std::size_t>(p);
        // The last frame, 71999, lies at about 33074.54; its right neighbour would be 33075, one
        // past the end, so the last sample is used for both.
        const std::size_t i1 = std::min<std::size_t>(i0 + 1, kSoundFrames - 1);
        const double expected = (source[i0] + (source[i1] - source[i0]) * (p - i0)) / 32768.0 * gain;
        const float left = samples[2 * (start + k)];
        ASSERT_NEAR(left, expected, 1e-4) << "frame " << k;
        // Compared exactly: a mono sound must reach both channels with the same value, not just a
        // close one.
        ASSERT_EQ(samples[2 * (start + k) + 1], left) << "frame " << k;
        // Sums the squares of what was captured, not of what was expected. At gain 1 the root mean
        // square should be about 0.3453, at gain 0.5 about 0.1726.
        sumSquares += static_cast<double>(left) * left;
    }
    // The level: a cosine of amplitude 16000/32768 has an RMS of that over the square root of 2.
    EXPECT_NEAR(std::sqrt(sumSquares / outputFrames), gain * 16000.0 / 32768.0 / std::sqrt(2.0), 1e-3);
    // Stepped frame by frame, the position may fall a hair short of the end after 72000
    // frames; the frame that follows then holds the last sample.
    std::size_t end = start + outputFrames;
    if (samples[2 * end] != 0.0f) {
        EXPECT_NEAR(samples[2 * end], source.back() / 32768.0 * gain, 1e-4);
        ++end;
    }
    // The capture may run on past the sound, and what follows has to be exact zeros.
    for (std::size_t k = end; k < samples.size() / 2; ++k) {
        ASSERT_EQ(samples[2 * k], 0.0f) << "frame " << k << " after the end";
    }
}

// ---------------------------------------------------------------------------------------
// Command line and table failures.

TEST_F(SoundTest, RefusalsExitWithOne) {
    // archive says whether the real archive options are put in front; cases that bring their own
    // path, or fail before a file is needed, go without. out holds what must already be printed
    // before the failure, empty in most cases. In the case with ids 0, 2 and 7, no line for
    // sounds/x.bwav appears, so the ids are resolved before a sound is loaded.
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool archive;
        std::string out;
        std::string err;
    } cases[] = {
        {"no arguments", {}, false, "", kUsage},
        {"archive only", {"--qar", "x.qar"}, false, "", kUsage},
        {"archive and names only", {}, true, "", kUsage},
        {"id without value", {"--id"}, true, "", "vorel-soundtest: missing value: ''\n"},
        {"names without value", {"sounds/x.bwav", "--names"}, false, "", "vorel-soundtest: missing value: ''\n"},
        {"empty archive path", {"--qar", "", "sounds/x.bwav"}, false, "", "vorel-soundtest: empty value: ''\n"},
        {"empty seconds", {"--seconds", ""}, true, "", "vorel-soundtest: empty value: ''\n"},
        {"id below 0", {"--id", "-1"}, true, "", "vorel-soundtest: out of range, allowed 0 to 4294967295: '-1'\n"},
        {"id above 32 bits", {"--id", "4294967296"}, true, "", "vorel-soundtest: out of range, allowed 0 to 4294967295: '4294967296'\n"},
        {"id not a number", {"--id", "+3"}, true, "", "vorel-soundtest: not a whole number: '+3'\n"},
        {"seconds not a number", {"--seconds", "1s", "sounds/x.bwav"}, true, "", "vorel-soundtest: not a number: '1s'\n"},
        {"seconds infinite", {"--seconds", "inf", "sounds/x.bwav"}, true, "", "vorel-soundtest: not a number: 'inf'\n"},
        {"unknown option", {"--loop", "sounds/x.bwav"}, true, "", "vorel-soundtest: unknown option: '--loop'\n"},
        {"lone dash", {"-"}, true, "", "vorel-soundtest: unknown option: '-'\n"},
        {"option value that looks like an option", {"--names", "--id"}, false, "", kUsage},
        {"id past the table", {"--id", "3"}, true, "", "vorel-soundtest: no sound effect with id 3\n"},
        {"id without sound", {"--id", "1"}, true, "", "vorel-soundtest: sound effect 1 has no sound\n"},
        {"index lines come before a failing index", {"--id", "0", "--id", "2", "--id", "7", "sounds/x.bwav"}, true,
         "id 0 x, volume 50%\nid 2 hum, volume 100%\n", "vorel-soundtest: no sound effect with id 7\n"},
        {"missing archive", {"--qar", "/nonexistent/a.qar", "sounds/x.bwav"}, false, "", "vorel-soundtest: cannot open archive: /nonexistent/a.qar\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult result = run(c.archive ? withArchive(c.args) : c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// Sounds are loaded in order and each prints its line, so a missing one leaves the earlier lines
// in place. Sounds chosen by id come before those given by path, and an empty path is looked up
// like a name and reported as missing.
TEST_F(SoundTest, MissingSoundFailsAfterTheEarlierLines) {
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--seconds", "0", "sounds/x.bwav", "sounds/nope.bwav"}, "sounds/x.bwav: 22050 Hz, 1 channel(s), 1.5 s\n",
         "vorel-soundtest: not in archive: sounds/nope.bwav\n"},
        {{"--seconds", "0", "sounds/hum.bwav", ""}, "sounds/hum.bwav: 48000 Hz, 1 channel(s), 0.0625 s, loops from frame 100\n",
         "vorel-soundtest: not in archive: \n"},
        {{"--id", "2", "--seconds", "0", "sounds/nope.bwav"}, "id 2 hum, volume 100%\nsounds/hum.bwav: 48000 Hz, 1 channel(s), 0.0625 s, loops from frame 100\n",
         "vorel-soundtest: not in archive: sounds/nope.bwav\n"},
    };
    for (const auto& c : cases) {
        const ProgramResult result = run(withArchive(c.args));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// ---------------------------------------------------------------------------------------
// Playing into a captured stream.

TEST_F(SoundTest, PlaysASoundAndEndsWhenItHasFinished) {
    // No --seconds is given, so the program has to notice the end of the sound by itself.
    ProgramResult result;
    double seconds = 0;
    const std::vector<float> samples = capture(withArchive({"sounds/x.bwav"}), result, seconds);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "sounds/x.bwav: 22050 Hz, 1 channel(s), 1.5 s\n");
    EXPECT_EQ(result.err.find("vorel-soundtest"), std::string::npos) << result.err;  // SDL's own notes only
    expectResampledCosine(samples, 1.0f);
    // The output runs about 21 times faster than real time, so the sound is done long before
    // its 1.7 s deadline: the tool stops when no voice is left rather than waiting.
    EXPECT_LT(seconds, 1.5);
}

TEST_F(SoundTest, EffectIndexPlaysAtTheTableVolume) {
    ProgramResult result;
    double seconds = 0;
    // A negative time must not cut the sound short: the full 72000 frames are still expected. The
    // gain of 0.5 is the 50% from table row 0.
    const std::vector<float> samples = capture(withArchive({"--seconds", "-5", "--id", "0"}), result, seconds);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "id 0 x, volume 50%\nsounds/x.bwav: 22050 Hz, 1 channel(s), 1.5 s\n");
    expectResampledCosine(samples, 0.5f);
}

TEST_F(SoundTest, PlayingTimeLimits) {
    // The looping sound has no end, so in these cases the time limit is what stops the program.
    // The lower bound of 0.8 s is wall time: with the fast disk output, counting played audio
    // instead would finish too early. The upper bounds are wide to allow for slow machines. The 10
    // s printed for sounds/long.bwav is 80000 / 8000.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        double atLeast, below;  // seconds of wall time
    } cases[] = {
        {"a loop stops at the given time", {"--seconds", "0.8", "sounds/hum.bwav"},
         "sounds/hum.bwav: 48000 Hz, 1 channel(s), 0.0625 s, loops from frame 100\n", 0.8, 5.0},
        {"no time: stops at once", {"--seconds", "0", "sounds/hum.bwav", "sounds/long.bwav"},
         "sounds/hum.bwav: 48000 Hz, 1 channel(s), 0.0625 s, loops from frame 100\n"
         "sounds/long.bwav: 8000 Hz, 1 channel(s), 10 s\n", 0.0, 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramResult result;
        double seconds = 0;
        const std::vector<float> samples = capture(withArchive(c.args), result, seconds);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_GE(seconds, c.atLeast);
        EXPECT_LT(seconds, c.below);
    }
}

}  // namespace
}  // namespace vorel::testsupport
