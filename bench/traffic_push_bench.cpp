// The character grid and the push slide at traffic load: 300 characters fed, 32 car gathers
// over 500 fed characters (the drivers' descriptor, limit 128), and a car-sized box slid along one wall of a
// 20,000-triangle corridor with the shapes' own filter and response.

#include "runtime/traffic/traffic_grid.hpp"
#include "runtime/traffic/traffic_push_shapes.hpp"
#include "runtime/traffic/traffic_steering.hpp"
#include "tests/support/collision_fixture.hpp"
#include "tests/support/traffic_feed_fixture.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace vorel::runtime;
namespace ts = vorel::testsupport;

void BM_GatherTrafficGrid(benchmark::State& state) {
    const AiVector low{0, 0, 0}, high{120, 12, 120};
    const TrafficCharacterFeed feed = ts::fedGrid(low, high, ts::scatteredCharacters(500, low, {120, 2, 120}, 44));
    const auto cars = ts::scatteredCharacters(32, low, {120, 2, 120}, 45, 65536);
    const TrafficContactDescriptor descriptor = kTrafficCarContacts;
    std::size_t found = 0;
    for (auto _ : state) {
        for (const auto& car : cars) {
            const auto entries = gatherTrafficGrid(feed.grid, car.frame[3], {3, 2, 5}, descriptor, car.id, 128);
            found += entries.size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found/update"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GatherTrafficGrid)->Unit(benchmark::kMicrosecond);

// 300 characters fed each update, each a little further along than the update before, so that
// many change cells.
void BM_FeedTrafficCharacters(benchmark::State& state) {
    const AiVector low{0, 0, 0}, high{120, 12, 120};
    TrafficCharacterFeed feed(ts::gridLayoutOver(low, high));
    auto characters = ts::scatteredCharacters(300, low, {110, 2, 110}, 46);
    float step = 0.3f;
    for (auto _ : state) {
        for (auto& character : characters) {
            character.frame[3][0] += step;
            character.frame[3][2] += step;
        }
        step = -step;
        feed.update(characters);
        benchmark::DoNotOptimize(feed.grid.entries.data());
    }
}
BENCHMARK(BM_FeedTrafficCharacters)->Unit(benchmark::kMicrosecond);

void BM_SlideWorldBox(benchmark::State& state) {
    CollisionWorld world;
    CollisionWorld::Entry corridor;
    // 5,000 pieces a wall, two triangles a piece, two walls: 20,000 triangles.
    corridor.item = ts::collisionItem(ts::corridorWalls(-4, 4, 0, 2000, 0, 4, 5000));
    corridor.layer = 1;
    world.entries.push_back(std::move(corridor));
    std::size_t hits = 0;
    float z = 2;
    for (auto _ : state) {
        WorldBoxSlide slide;
        slide.centre = {3.0f, 1.0f, z};
        slide.halfExtents = {0.9f, 0.7f, 2.0f};
        slide.filter = 92;
        slide.response = 17;
        slide.slope = kWalkableNormalY;
        AiVector move{0.3f, 0, 0.5f};
        hits += slideWorldBox(world, slide, move);
        benchmark::DoNotOptimize(move);
        z = z > 1990 ? 2 : z + 0.5f;
    }
    state.counters["hits/slide"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SlideWorldBox)->Unit(benchmark::kMicrosecond);

}  // namespace
