// The player motion step over the collision benchmark's patch world: 1000 players running
// over the hills at spread-out points, the stick turning a third of a turn every 64 updates
// (so each runs in rough circles and stays on the ground) and a jump pressed every so often,
// so walls, slopes, jumps and landings all come up.

#include "bench/patch_world.hpp"
#include "runtime/player/player_motion.hpp"
#include "tests/support/anim_writer.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr std::size_t kPlayers = 1000;

struct Player {
    vorel::runtime::LocomotionState locomotion;
    vorel::runtime::VerticalState vertical;
    vorel::runtime::StickIntent intent;
};

void BM_PlayerMotionUpdate(benchmark::State& state) {
    const vorel::bench::PatchWorld patches = vorel::bench::patchWorld(12, 12);
    const vorel::runtime::JumpProfile jump = vorel::runtime::makeJumpProfile(
        vorel::testsupport::rootMotionAnimation({{0, 0, 0}, {0, 0.8, 0}, {0, 1.4, 0}, {0, 1.8, 0}, {0, 2, 0},
                                                 {0, 1.8, 0}, {0, 1.4, 0}, {0, 0.8, 0}, {0, 0, 0}},
                                                1),
        2.1f);
    const vorel::runtime::JumpProfiles profiles{&jump, &jump};

    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(30, patches.width - 30), z(30, patches.depth - 30);
    std::uniform_int_distribution<int> heading(0, 65535);
    std::vector<Player> players(kPlayers);
    for (Player& p : players) {
        p.locomotion.position = {x(random), z(random)};
        p.vertical.y = vorel::bench::patchHeight(p.locomotion.position[0], p.locomotion.position[1]) + 0.2f;
        p.vertical.mode = vorel::runtime::kFallMode;
        p.vertical.softLanding = {9, 30};
        p.vertical.hardLanding = {20, 30};
        p.intent.heading = static_cast<std::uint16_t>(heading(random));
        p.intent.moveFlags = 1;
        p.intent.active = 1;
    }

    std::uint32_t tick = 0;
    for (auto _ : state) {
        ++tick;
        for (std::size_t i = 0; i < kPlayers; ++i) {
            Player& p = players[i];
            if ((tick + i) % 64 == 0) p.intent.heading = static_cast<std::uint16_t>(p.intent.heading + 21845);
            const bool jumpPressed = (tick + i) % 97 == 0;
            const auto step = vorel::runtime::playerMotionUpdate(p.locomotion, p.vertical, profiles, patches.world,
                                                                 p.intent, jumpPressed, 1.0f / 30);
            benchmark::DoNotOptimize(step);
        }
    }
    state.counters["triangles"] = static_cast<double>(patches.world.triangleCount());
    // Seconds per player update, printed with an SI prefix (u = microseconds).
    state.counters["per_update"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPlayers,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_PlayerMotionUpdate)->Unit(benchmark::kMillisecond);
