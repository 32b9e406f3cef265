// Model parsing speed: a 50,000-triangle drawable part with a collision item of the same
// 50,000 triangles, its box tree and a floor graph with a cell per triangle. The goal is a
// parse under 5 ms on one core.
#include "assets/model.hpp"

#include "tests/support/model_writer.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace vorel::testsupport;

// 250 x 100 squares: 50,000 triangles over 25,351 vertices.
constexpr std::uint32_t kColumns = 250;
constexpr std::uint32_t kRows = 100;

Bytes benchModel(bool drawable, bool collision) {
    vorel::assets::Model model;
    model.nodeNames = {"grid"};
    model.nodeMeshes = {drawable ? 0 : -1};
    model.nodeVectors = {{0, 0, 0}};
    if (drawable) {
        model.meshes.resize(1);
        model.meshes[0].parts = {gridPart(kColumns, kRows)};
    }
    if (collision) model.collisionItems = {gridCollision(kColumns, kRows, true)};
    return modelFile(model);
}

void parse(benchmark::State& state, bool drawable, bool collision) {
    const Bytes file = benchModel(drawable, collision);
    for (auto _ : state) {
        vorel::assets::Model model = vorel::assets::parseModel(file);
        benchmark::DoNotOptimize(model.meshes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
    state.counters["triangles"] = benchmark::Counter(50000.0 * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void BM_ModelParseWhole(benchmark::State& state) { parse(state, true, true); }
void BM_ModelParseDrawableOnly(benchmark::State& state) { parse(state, true, false); }
void BM_ModelParseCollisionOnly(benchmark::State& state) { parse(state, false, true); }

}  // namespace

BENCHMARK(BM_ModelParseWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelParseDrawableOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelParseCollisionOnly)->Unit(benchmark::kMillisecond);
