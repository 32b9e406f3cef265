// The software mixer under a busy scene: 32 looping voices of mixed rates, channel counts,
// pitches and gains, mixed into the 1024-frame buffers the audio device asks for. The
// percent_of_realtime counter is the time per buffer against the 21.3 ms of sound it holds
// (the goal: under 2).
#include "audio/mixer.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

// Starts 32 looping voices on seeded noise, then times one mix call per pass. The mixer is not
// reset between passes, so the voices play on through their loops. After the loop the voice count
// is checked, and the wall time is turned into a share of real time.
constexpr int kRate = 48000;
constexpr std::size_t kFrames = 1024;
constexpr int kVoices = 32;

std::shared_ptr<const vorel::assets::Sound> randomSound(std::mt19937& random, std::uint32_t rate, std::uint32_t frames,
                                                        std::size_t channels, std::uint32_t loopStart) {
    auto sound = std::make_shared<vorel::assets::Sound>();
    sound->sampleRate = rate;
    sound->frames = frames;
    sound->loops = true;
    sound->loopStart = loopStart;
    // The bounds are those of a 16-bit sample, so the cast below loses nothing.
    std::uniform_int_distribution<int> sample(-32768, 32767);
    sound->channels.resize(channels);
    for (std::vector<std::int16_t>& channel : sound->channels) {
        channel.resize(frames);
        for (std::int16_t& s : channel) s = static_cast<std::int16_t>(sample(random));
    }
    return sound;
}

void BM_MixThirtyTwoVoices(benchmark::State& state) {
    std::mt19937 random(2024);
    const std::uint32_t rates[] = {22050, 32000, 44100, 48000};
    const float pitches[] = {0.5f, 0.8f, 1.0f, 1.0f, 1.25f, 1.5f, 2.0f, 0.95f};
    vorel::audio::Mixer mixer(kRate);
    for (int v = 0; v < kVoices; ++v) {
        const std::uint32_t frames = 20000 + 7919u * static_cast<std::uint32_t>(v);
        // Even voices are mono and take 22050 or 44100; odd ones are stereo and take 32000 or
        // 48000. Voice 4 has 51676 frames, one channel, and loops from 51676 / 3 = 17225.
        const auto sound = randomSound(random, rates[v % 4], frames, v % 2 == 0 ? 1 : 2, frames / (2 + v % 3));
        const int id = mixer.play(sound, 0.2f + 0.02f * static_cast<float>(v), 0.9f - 0.02f * static_cast<float>(v));
        mixer.setPitch(id, pitches[v % 8]);
    }
    // Two floats per frame, 2048 in all.
    std::vector<float> out(2 * kFrames);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        mixer.mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The figures hold only if the load stayed at 32 voices throughout.
    if (mixer.activeVoices() != kVoices) state.SkipWithError("a looping voice ended");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames) * kVoices);
    const double bufferSeconds = static_cast<double>(kFrames) / kRate;
    // Keeps the division from meeting zero iterations. As an example, 0.2 ms per buffer against
    // 21.3 ms gives about 0.94.
    if (state.iterations() > 0) {
        state.counters["percent_of_realtime"] = 100.0 * seconds / static_cast<double>(state.iterations()) / bufferSeconds;
    }
}
BENCHMARK(BM_MixThirtyTwoVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
