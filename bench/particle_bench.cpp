// A busy particle frame: 25 emitters of 200 live camera-facing particles each (one of them
// depth-sorted), advanced by one level update of two sub-steps and turned into draw batches.
// The goal is under 0.5 ms per frame on one core.
#include "runtime/props/particle_system.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace vorel::runtime;

vorel::assets::ParticleDef busyDefinition(std::uint32_t flags) {
    vorel::assets::ParticleDef d;
    d.flags = flags;
    d.rec373 = 200;  // slots
    d.rec376 = 4;    // atlas columns
    d.rec377 = 4;    // atlas rows
    d.rec374 = 2;    // animated atlas
    d.rec379 = 2;    // atlas cycles
    d.rec0 = {0, 1, 0};
    d.rec84 = {1, 1, 1};   // spread
    d.rec24 = 30;          // cone
    d.rec20 = 2;           // start speed
    d.rec36 = 0.5f;        // drag
    d.rec60 = -1;          // gravity
    d.rec12 = 0.2f;
    d.rec16 = 0.2f;
    d.rec64 = 1;           // spin
    d.rec68 = 3;
    d.rec372 = 1;          // random start angle
    d.rec56 = 100;         // continuous
    d.rec124 = 1e6f;       // particles outlive the run
    d.rec128 = 1e6f;
    d.rec140 = 255;
    d.keysB = {{0.0f, {140, 0, 0, 0}}, {1.0f, {100, 0, 0, 0}}};
    d.keysC = {{0.0f, {255, 128, 0, 255}}, {1.0f, {0, 0, 255, 255}}};
    d.keysD = {{0.0f, {255, 0, 0, 0}}, {1.0f, {0, 0, 0, 0}}};
    return d;
}

void BM_ParticleFrame(benchmark::State& state) {
    vorel::assets::ParticleDefs defs;
    defs.particleLimit = 256;
    defs.definitions = {busyDefinition(0), busyDefinition(0x2000)};
    GameRandom random(1);
    ParticleSystem system(defs, random, 25);
    for (int i = 0; i < 25; ++i) system.start(i == 0 ? 1 : 0, {{static_cast<float>(i), 0, 5}});
    ParticleCamera camera;
    std::size_t vertices = 0;
    for (auto _ : state) {
        system.update(1.0f / 30, 2);
        const std::vector<ParticleBatch> batches = system.buildDraw(camera);
        vertices = 0;
        for (const ParticleBatch& batch : batches) vertices += batch.vertices.size();
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
