// Clip players of a crowded level: 1000 entities' animation slots in mixed playback modes,
// each asked its effective mode, its frame and whether its clip is near its end once per
// update. The goal is under 30 µs per update on one core.
#include "runtime/script/animation_slots.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using vorel::runtime::AnimationClipInfo;
using vorel::runtime::AnimationSlots;

void BM_AnimationSlotsUpdate(benchmark::State& state) {
    std::vector<AnimationSlots> entities(1000);
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const AnimationClipInfo clip{static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(20 + i % 40),
                                     static_cast<std::uint16_t>(i % 3 == 0 ? 15 : 30), i % 5 == 0};
        entities[i].start(clip, static_cast<std::uint32_t>(i % 8), 0, 0xFFFF, 0.5f + 0.01f * (i % 50), 0.1f,
                          -static_cast<std::int64_t>(i * 37));
        if (i % 11 == 0) entities[i].pause(true, 500);
    }
    std::int64_t now = 0;
    for (auto _ : state) {
        now += 100;  // one update of 1/30 s
        float frames = 0;
        std::uint32_t kinds = 0;
        std::uint32_t near = 0;
        for (const AnimationSlots& slots : entities) {
            kinds += slots.kind(now);
            frames += slots.position(0, now, 0).frame;
            near += slots.currentNearEnd(now) ? 1u : 0u;
        }
        benchmark::DoNotOptimize(frames);
        benchmark::DoNotOptimize(kinds);
        benchmark::DoNotOptimize(near);
    }
}
BENCHMARK(BM_AnimationSlotsUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
