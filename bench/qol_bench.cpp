// The PC layer's per-frame work: the round minimap rebuilt from the bottom screen, and the
// rooms a widened view at the longest view distance adds.
#include "qol/draw/round_minimap.hpp"
#include "qol/view_rooms.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

void BM_RoundMinimapCanvas(benchmark::State& state) {
    vorel::frontend::Canvas bottom(320, 240);
    for (std::size_t i = 0; i < bottom.pixels.size(); ++i) bottom.pixels[i] = static_cast<std::uint8_t>(i * 7);
    vorel::frontend::Canvas out(400, 240);
    for (auto _ : state) {
        qol::roundMinimapCanvas(bottom, out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
BENCHMARK(BM_RoundMinimapCanvas)->Unit(benchmark::kMicrosecond);

// 100 rooms of 40 units scattered over a 2000-unit square around the camera, most of them
// beyond plain reach, so each is both distance-tested and pyramid-tested.
void BM_ViewRoomsWidenedStep28(benchmark::State& state) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-1000, 1000);
    std::vector<qol::RoomBounds> rooms;
    for (int i = 0; i < 100; ++i) {
        const float x = spread(random) * 8;
        const float z = spread(random) * 8;
        rooms.push_back(qol::RoomBounds{i, {x, -20, z}, {x + 40, 20, z + 40}});
    }
    const qol::RoomCamera camera{{0, 10, 0}, {0.3f, -0.1f, 1}, 1.0471976f, 260};
    qol::Settings settings;
    settings.master = qol::Master::Improved;
    settings.setViewDistanceStep(28);
    for (auto _ : state) {
        std::set<int> added = qol::viewRooms(rooms, camera, settings);
        benchmark::DoNotOptimize(added);
    }
}
BENCHMARK(BM_ViewRoomsWidenedStep28)->Unit(benchmark::kMicrosecond);

}  // namespace
