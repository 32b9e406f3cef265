// Draw-order sorting speed: the 2000 parts of a busy frame, as the scene queues them. Opaque
// items share a few dozen materials at random depths; blended items sit at their own depths.
// The goal is a sort of either list under 100 µs on one core.
#include "render/draw_order.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace vorel::render;

constexpr std::size_t kItems = 2000;

DrawList frameItems() {
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> depth(1.0f, 500.0f);
    std::vector<std::uint64_t> materials;
    for (std::uint32_t m = 0; m < 40; ++m) {
        const std::uint8_t record[6] = {0, static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                        static_cast<std::uint8_t>(random()), 0, static_cast<std::uint8_t>(m)};
        const std::uint32_t ids[2] = {m + 1, m % 7 + 1};
        materials.push_back(materialSortKey(record, ids));
    }
    DrawList list;
    for (std::size_t i = 0; i < kItems; ++i) {
        const std::uint64_t material = materials[random() % materials.size()];
        const std::uint32_t key = depthSortKey(depth(random), 1.0f, 500.0f);
        list.opaque.push_back(DrawItem{opaqueItemKey(material, key), i});
        list.blended.push_back(DrawItem{blendedItemKey(material, key), i});
    }
    return list;
}

void sortOpaque(benchmark::State& state) {
    const DrawList list = frameItems();
    for (auto _ : state) {
        std::vector<DrawItem> sorted = list.sortedOpaque();
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kItems));
}

void sortBlended(benchmark::State& state) {
    const DrawList list = frameItems();
    for (auto _ : state) {
        std::vector<DrawItem> sorted = list.sortedBlended();
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kItems));
}

// A frame queued in the order of the frame before: already sorted.
void sortSorted(benchmark::State& state) {
    DrawList list = frameItems();
    list.opaque = list.sortedOpaque();
    for (auto _ : state) {
        std::vector<DrawItem> sorted = list.sortedOpaque();
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kItems));
}

}  // namespace

BENCHMARK(sortOpaque)->Unit(benchmark::kMicrosecond);
BENCHMARK(sortBlended)->Unit(benchmark::kMicrosecond);
BENCHMARK(sortSorted)->Unit(benchmark::kMicrosecond);
