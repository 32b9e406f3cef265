// Texture decoding speed for the common formats, beside a plain copy of the same output size.
#include "assets/texture.hpp"

#include "tests/support/texture_writer.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

using vorel::assets::PicaFormat;
using namespace vorel::testsupport;

constexpr unsigned kSide = 1024;

// Builds a one-level texture file of seeded noise, with the level sized for the given format, so
// each format decodes the same repeatable input.
Bytes randomTexture(PicaFormat format) {
    const TextureHeader header{kSide, kSide, format};
    std::mt19937 random(7);
    Bytes level(levelBytes(format, kSide, kSide));
    for (std::uint8_t& b : level) b = static_cast<std::uint8_t>(random());
    return textureFile(header, textureData(header, {level}));
}

void report(benchmark::State& state) {
    const double pixels = static_cast<double>(kSide) * kSide;
    state.counters["pixels"] = benchmark::Counter(pixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // The count is of RGBA output, 1024 x 1024 x 4 = 4,194,304 bytes per iteration, whatever the
    // input format packs into a pixel. The cast comes first so the whole product is worked out in
    // 64 bits.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
}

void decode(benchmark::State& state, PicaFormat format) {
    const Bytes file = randomTexture(format);
    for (auto _ : state) {
        vorel::assets::Image image = vorel::assets::decodeTexture(file);
        benchmark::DoNotOptimize(image.rgba.data());
        // Works together with the escaped pointer above: the compiler must treat the pixels as
        // read by someone, so it cannot drop the stores that fill them.
        benchmark::ClobberMemory();
    }
    report(state);
}

void BM_TextureRgba8(benchmark::State& state) { decode(state, PicaFormat::Rgba8); }
void BM_TextureRgb565(benchmark::State& state) { decode(state, PicaFormat::Rgb565); }
void BM_TextureEtc1(benchmark::State& state) { decode(state, PicaFormat::Etc1); }

// The floor: allocating and filling an output buffer of the same size.
void BM_TextureOutputMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> source(std::size_t{kSide} * kSide * 4, 0x5A);
    for (auto _ : state) {
        // The constructor zeroes all 4 MiB before the copy overwrites them, so this floor holds
        // the allocation and two passes of writing.
        std::vector<std::uint8_t> out(source.size());
        std::memcpy(out.data(), source.data(), source.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

BENCHMARK(BM_TextureRgba8);
BENCHMARK(BM_TextureRgb565);
BENCHMARK(BM_TextureEtc1);
BENCHMARK(BM_TextureOutputMemcpy);

}  // namespace
