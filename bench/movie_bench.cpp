// Movie decoding speed on a top-screen-sized clip, as a multiple of real time (the counter
// "realtime" is seconds of movie decoded per second; the goal is 10 or more).
#include "movie/decoder.hpp"
#include "movie/movie_player.hpp"

#include "tests/support/movie_clip.hpp"
#include "tests/support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;

constexpr double kClipSeconds = 4.0;

// A 400x240 clip at 30 frames a second with sound, made once for the whole run.
const std::string& clip() {
    static const TempDir folder;
    static const std::string path = [] {
        ClipSpec spec;
        spec.width = 400;
        spec.height = 240;
        spec.rate = 30;
        spec.seconds = kClipSeconds;
        spec.soundSeconds = kClipSeconds;
        return makeClip((folder.path() / "top.moflex").string(), spec);
    }();
    return path;
}

void report(benchmark::State& state) {
    state.counters["realtime"] =
        benchmark::Counter(kClipSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void decodeWhole(benchmark::State& state, vorel::movie::PixelFormat format) {
    const std::string& path = clip();
    for (auto _ : state) {
        vorel::movie::Decoder decoder(path, format);
        std::deque<vorel::movie::VideoFrame> frames;
        std::vector<std::uint8_t> audio;
        // Frames are consumed as they come, as the players do.
        while (decoder.readMore(frames, audio)) {
            frames.clear();
            audio.clear();
        }
        benchmark::DoNotOptimize(frames);
    }
    report(state);
}

// The movie player tool's path: planar pictures.
void BM_MovieDecodeYuv420p(benchmark::State& state) { decodeWhole(state, vorel::movie::PixelFormat::Yuv420p); }
// The front end's and the cutscenes' path, without the stepped clock.
void BM_MovieDecodeRgba(benchmark::State& state) { decodeWhole(state, vorel::movie::PixelFormat::Rgba); }

// The front end's path in full: the stepped player advanced by one 30 Hz update at a time.
void BM_MovieSteppedPlayer(benchmark::State& state) {
    const std::string& path = clip();
    for (auto _ : state) {
        vorel::movie::SteppedPlayer player(path);
        while (player.advance(1.0 / 30.0)) benchmark::DoNotOptimize(player.takeAudio());
    }
    report(state);
}

BENCHMARK(BM_MovieDecodeYuv420p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieDecodeRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieSteppedPlayer)->Unit(benchmark::kMillisecond);

}  // namespace
