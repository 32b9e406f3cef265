// Throughput of compressed entries: the chunk decoder alone, a whole archive read of a
// several-MiB entry, and memcpy of the same output size as the yardstick.
#include "assets/archive.hpp"
#include "tests/support/archive_writer.hpp"
#include "tests/support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

using namespace vorel::testsupport;

// Game-like data: runs of fresh bytes between repeats of earlier material at near and far
// distances, compressing to roughly a third.
Bytes gameLikeData(std::size_t size) {
    // The fixed seed and plain modulo draws give the same bytes on every run, so timings from
    // different builds compare like with like.
    std::mt19937 random(12345);
    Bytes data;
    data.reserve(size);
    while (data.size() < size) {
        const unsigned pick = random() % 10;
        // Fresh bytes are forced until 64 exist, which gives the repeats something to copy and
        // keeps the modulo below from dividing by zero. After that picks 0 to 2, three in ten, add
        // 1 to 24 fresh bytes.
        if (data.size() < 64 || pick < 3) {
            const std::size_t n = 1 + random() % 24;
            for (std::size_t i = 0; i < n && data.size() < size; ++i) data.push_back(static_cast<std::uint8_t>(random() % 64));
        } else {
            // Picks 3 to 6 reach back up to 1024 bytes, 7 and 8 up to 16384, and 9 up to 131072.
            // The reach is capped at what is already written, so a distance cannot point before
            // the start.
            const std::size_t reach = pick < 7 ? 1024 : pick < 9 ? 16384 : 131072;
            const std::size_t distance = 1 + random() % std::min(data.size(), reach);
            const std::size_t length = 3 + random() % (pick < 7 ? 12 : 80);
            // Copies byte by byte, and the source index moves on because the size grows with each
            // push. A distance shorter than the length therefore repeats itself: after "ab",
            // distance 2 and length 5 append "ababa".
            for (std::size_t i = 0; i < length && data.size() < size; ++i) data.push_back(data[data.size() - distance]);
        }
    }
    return data;
}

constexpr std::size_t kEntrySize = 8 << 20;
constexpr unsigned kExponent = 2;  // 128 KiB chunks

void BM_RefPackChunk(benchmark::State& state) {
    const Bytes data = gameLikeData(std::size_t{32768} << kExponent);
    const Bytes chunk = encodeRefPack(data);
    for (auto _ : state) {
        Bytes out = vorel::assets::decompressRefPack(chunk.data(), chunk.size(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    // Counts decompressed bytes, not chunk bytes, so the rate can be set beside the memcpy figure.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["ratio"] = static_cast<double>(chunk.size()) / static_cast<double>(data.size());
}
BENCHMARK(BM_RefPackChunk);

void BM_RefPackEntryRead(benchmark::State& state) {
    const Bytes data = gameLikeData(kEntrySize);
    TempDir dir;
    ArchiveWriter writer;
    writer.add("big.bin", data, Storage::RefPackChunks, kExponent);
    const auto [qar, csv] = writer.writeTo(dir.path().string());
    vorel::assets::VaskArchive archive(qar);
    archive.loadNames(csv);
    // Looked up once before the loop, so the timing covers the read and not the search by name.
    const vorel::assets::VaskEntry entry = *archive.find("big.bin");
    for (auto _ : state) {
        Bytes out = archive.read(entry);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_RefPackEntryRead)->Unit(benchmark::kMillisecond);

void BM_MemcpyEntrySize(benchmark::State& state) {
    const Bytes data = gameLikeData(kEntrySize);
    for (auto _ : state) {
        // Allocated anew on each pass because the two decoders also return a fresh buffer; reusing
        // one would make the yardstick too fast.
        Bytes out(data.size());
        std::memcpy(out.data(), data.data(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_MemcpyEntrySize)->Unit(benchmark::kMillisecond);

}  // namespace
