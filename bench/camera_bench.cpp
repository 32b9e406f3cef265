// The gameplay camera on foot among walls: the subject walks a circle around a wall crossing
// in the middle of a field of 300 hilly patches with crossing walls (about 20k triangles),
// the follow camera sweeping the walls behind it every update. The same walk without camera
// collision, and the walk's sweeps replayed alone, show the sweep's share of an update.

#include "assets/level.hpp"
#include "runtime/player/camera_rig.hpp"
#include "runtime/world/collision_world.hpp"
#include "bench/patch_world.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using vorel::runtime::CameraRig;
using vorel::runtime::CollisionWorld;
using vorel::runtime::FollowCameraInput;

constexpr int kWalkSteps = 600;

// 4 x 8 squares a patch: 300 x 68 = 20400 triangles.
CollisionWorld wallWorld() { return vorel::bench::patchWorld(4, 8).world; }

// A circle of radius 2 around the wall crossing of the middle patch, walked at 3.6 units a
// second, facing along the walk.
std::vector<FollowCameraInput> walk() {
    std::vector<FollowCameraInput> steps(kWalkSteps);
    const float cx = 41.5f, cz = 57.5f;  // patch 150 of 20 a row
    for (int i = 0; i < kWalkSteps; ++i) {
        const float angle = 0.06f * static_cast<float>(i);
        FollowCameraInput& in = steps[static_cast<std::size_t>(i)];
        in.dt = 1.0f / 30;
        in.position = {cx + 2 * std::sin(angle), 0, cz + 2 * std::cos(angle)};
        in.heading = angle + 1.5707964f;
    }
    return steps;
}

void perUpdate(benchmark::State& state, const CollisionWorld& world) {
    state.counters["triangles"] = static_cast<double>(world.triangleCount());
    state.counters["per_update"] = benchmark::Counter(static_cast<double>(state.iterations()) * kWalkSteps,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CameraRigOnFootByWalls(benchmark::State& state) {
    const CollisionWorld world = wallWorld();
    const vorel::assets::Level level;
    const std::vector<FollowCameraInput> steps = walk();
    CameraRig rig(level, "");
    rig.follow.world = &world;
    int cut = 0;  // updates whose sweep cut some wall
    for (auto _ : state) {
        rig.reset(steps[0].position, steps[0].heading, steps[0].heading);
        cut = 0;
        for (const FollowCameraInput& in : steps) {
            rig.update(in);
            cut += rig.follow.sweep.slices[0].segments.empty() ? 0 : 1;
        }
        benchmark::DoNotOptimize(rig.pose);
    }
    perUpdate(state, world);
    state.counters["walls_cut"] = static_cast<double>(cut) / kWalkSteps;
}

// The same walk without camera collision: the update less its sweep, probes and near depth.
void BM_CameraRigOnFootWithoutCollision(benchmark::State& state) {
    const CollisionWorld world = wallWorld();
    const vorel::assets::Level level;
    const std::vector<FollowCameraInput> steps = walk();
    CameraRig rig(level, "");
    for (auto _ : state) {
        rig.reset(steps[0].position, steps[0].heading, steps[0].heading);
        for (const FollowCameraInput& in : steps) rig.update(in);
        benchmark::DoNotOptimize(rig.pose);
    }
    perUpdate(state, world);
}

void BM_CameraSweepOnFootByWalls(benchmark::State& state) {
    const CollisionWorld world = wallWorld();
    const vorel::assets::Level level;
    const std::vector<FollowCameraInput> steps = walk();
    // The proposed eyes and pivots of the rig's own walk.
    CameraRig rig(level, "");
    rig.follow.world = &world;
    rig.reset(steps[0].position, steps[0].heading, steps[0].heading);
    std::vector<std::array<std::array<float, 3>, 2>> lines;
    for (const FollowCameraInput& in : steps) {
        rig.update(in);
        lines.push_back({rig.follow.desiredEye, rig.follow.pivot});
    }
    const auto layout = rig.follow.layout();
    const float length = std::sqrt(layout.fullDistance * layout.fullDistance + layout.fullHeight * layout.fullHeight);
    vorel::runtime::CameraSweep sweep;
    const vorel::runtime::CameraSweepSettings settings;
    for (auto _ : state) {
        float near = 0;
        for (const auto& line : lines) {
            sweep.prepare(world, line[0], line[1], length, settings);
            near += vorel::runtime::cameraNearDepth(sweep, line[0], line[1], 2.197982f, 3.6633031f, 1);
            near += vorel::runtime::cameraNearDepth(sweep, line[0], line[1], 2.197982f, 3.6633031f, 1);
        }
        benchmark::DoNotOptimize(near);
    }
    perUpdate(state, world);
}

}  // namespace

BENCHMARK(BM_CameraRigOnFootByWalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraRigOnFootWithoutCollision)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraSweepOnFootByWalls)->Unit(benchmark::kMillisecond);
