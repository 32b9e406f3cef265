// Collision queries over the patch world at growing patch sizes. The query mix is the
// player's: wall slides, ground heights and segment tests at spread-out points.

#include "bench/patch_world.hpp"
#include "runtime/player/camera_sweep.hpp"
#include "runtime/world/collision_world.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Every pass of a timed loop runs this many queries, so the per-query counter must scale by the
// same constant.
constexpr std::size_t kQueries = 10000;

using Fixture = vorel::bench::PatchWorld;

// One query: a place on the ground plane and a heading in radians. The benchmarks turn the heading
// into a direction as (sin, cos) over (x, z), so heading 0 points along +z.
struct Point {
    float x, z, heading;
};

// The fixed seed gives the three benchmarks the same points for a given patch size. All three
// distributions draw from one engine, and the braced list evaluates left to right, so changing the
// order of x, z and h changes every point.
std::vector<Point> queryPoints(const Fixture& fixture) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0, fixture.width), z(0, fixture.depth), h(0, 6.2831853f);
    std::vector<Point> points(kQueries);
    for (Point& p : points) p = {x(random), z(random), h(random)};
    return points;
}

// Called after the timed loop, when the iteration count is final. The rate flag divides the query
// total by the elapsed time and the invert flag flips the result: 100 iterations are 1,000,000
// queries, and if they take 2 s the counter shows 2 microseconds.
void setSize(benchmark::State& state, const Fixture& fixture) {
    state.counters["triangles"] = static_cast<double>(fixture.world.triangleCount());
    // Seconds per query, printed with an SI prefix (u = microseconds).
    state.counters["per_query"] = benchmark::Counter(static_cast<double>(state.iterations()) * kQueries,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WallSlide(benchmark::State& state) {
    const Fixture fixture = vorel::bench::patchWorld(static_cast<std::uint32_t>(state.range(0)),
                                       static_cast<std::uint32_t>(state.range(1)));
    const std::vector<Point> points = queryPoints(fixture);
    for (auto _ : state) {
        int touched = 0;
        for (const Point& p : points) {
            // Both parts are declared inside the loop, so each query starts with a full step of
            // 0.25; heading 0 gives dx = 0 and dz = 0.25.
            float dx = 0.25f * std::sin(p.heading), dz = 0.25f * std::cos(p.heading);
            touched += vorel::runtime::slideAlongWalls(fixture.world, p.x, 0.0f, p.z, std::sin(p.heading),
                                                       std::cos(p.heading), dx, dz,
                                                       vorel::runtime::kPlayerGroundBox, 0, 0);
            benchmark::DoNotOptimize(dx);
        }
        benchmark::DoNotOptimize(touched);
    }
    setSize(state, fixture);
}

void BM_GroundHeight(benchmark::State& state) {
    const Fixture fixture = vorel::bench::patchWorld(static_cast<std::uint32_t>(state.range(0)),
                                       static_cast<std::uint32_t>(state.range(1)));
    const std::vector<Point> points = queryPoints(fixture);
    for (auto _ : state) {
        float sum = 0;
        for (const Point& p : points) {
            // A fresh probe for each query keeps anything left in the last one out of the next.
            // The step of 0.25 in 1/30 s amounts to 7.5 units a second.
            vorel::runtime::GroundProbe probe;
            probe.position = {p.x, 0.6f, p.z};
            probe.dirX = std::sin(p.heading);
            probe.dirZ = std::cos(p.heading);
            probe.moveLength = 0.25f;
            probe.dt = 1.0f / 30;
            const auto height = vorel::runtime::groundHeight(fixture.world, probe, vorel::runtime::kPlayerGroundBox);
            // The result may be empty, so it is tested before it is read; a point without a height
            // adds nothing to the sum.
            if (height) sum += *height;
        }
        benchmark::DoNotOptimize(sum);
    }
    setSize(state, fixture);
}

void BM_SegmentHit(benchmark::State& state) {
    const Fixture fixture = vorel::bench::patchWorld(static_cast<std::uint32_t>(state.range(0)),
                                       static_cast<std::uint32_t>(state.range(1)));
    const std::vector<Point> points = queryPoints(fixture);
    vorel::runtime::CameraResetProbe probe;
    // The probe keeps a pointer to the fixture's world, so the fixture has to outlive it. One
    // probe serves every query, as only the end points change.
    probe.world = &fixture.world;
    probe.includeMask = -1;
    probe.excludeMask = 0x30;
    probe.triangleSkipMask = 0x1000010;
    probe.valid = true;
    for (auto _ : state) {
        int hits = 0;
        for (const Point& p : points) {
            // A camera-length line from above the ground toward a point 4 units away.
            const std::array<float, 3> from{p.x, 1.5f, p.z};
            // The line runs 4 units across and drops from 1.5 to 0.5, which makes it about 4.12
            // units long.
            const std::array<float, 3> to{p.x + 4 * std::sin(p.heading), 0.5f, p.z + 4 * std::cos(p.heading)};
            hits += probe.nearestHit(from, to).hit ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    setSize(state, fixture);
}

// Each pair reaches patchWorld through range(0) and range(1), so every benchmark runs four times,
// on patches of 30, 72, 144 and 324 squares.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({5, 6})->Args({8, 9})->Args({12, 12})->Args({18, 18})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_WallSlide)->Apply(sizes);
BENCHMARK(BM_GroundHeight)->Apply(sizes);
BENCHMARK(BM_SegmentHit)->Apply(sizes);
