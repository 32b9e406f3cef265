// CPU time of one level update of a level full of things to use: 100 levers, 100 use spots
// and 20 detective spots around the player, whose switches, use spots, lever use, use markers
// and detective trail all run every update; and of the same level without them. The goal for
// the switch step and the phase-5 steps, the difference of the two, is under 0.2 ms per update
// on one core. Needs a display; without one the benchmarks report themselves skipped.
#include "game/session/level_session.hpp"

#include "tests/support/gl_context.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/use_objects_kit.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using namespace vorel::testsupport;

GameRunFixture crowdedLevel(bool crowded) {
    GameRunFixture fixture = gameRunFixture();
    vorel::assets::Level level = gameRunLevel();
    level.objects.push_back(levelObject("Player1Start", "props/prop_box", {levelVec3Param("initialposition", {0, 0, 0})}));
    for (int i = 0; crowded && i < 100; ++i) {
        const float angle = static_cast<float>(i) * 0.0628f;
        const float reach = 4.0f + static_cast<float>(i % 10) * 3.0f;
        addLever(fixture, level, "lever" + std::to_string(i), {reach * std::cos(angle), 0, reach * std::sin(angle)},
                 kKitLeverAbility);
        addUseSpot(fixture, level, "spot" + std::to_string(i),
                   {-reach * std::cos(angle), 0, -reach * std::sin(angle)}, "target" + std::to_string(i));
    }
    for (int i = 0; crowded && i < 20; ++i) {
        const float angle = static_cast<float>(i) * 0.314f;
        addDetectiveTrail(fixture, level, "trail" + std::to_string(i), {3 * std::cos(angle), 0, 3 * std::sin(angle)});
    }
    setAbilities(fixture, (std::uint64_t{1} << 1) | (std::uint64_t{1} << kKitLeverAbility), {});
    fixture.with("level", kGameRunLevel, levelFile(level));
    return fixture;
}

void levelUpdate(benchmark::State& state, bool crowded) {
    std::string why;
    if (sharedGlContext(why) == nullptr) {
        state.SkipWithError(("skipped: " + why).c_str());
        return;
    }
    FixtureArchive files(crowdedLevel(crowded).writer());
    SessionInputs inputs(files.archive());
    // The session's log lines go nowhere while it loads and runs.
    std::ostringstream quiet;
    std::streambuf* const out = std::cout.rdbuf(quiet.rdbuf());
    game_level::LevelSession session(inputs.shared);
    for (auto _ : state) {
        session.simulate(1.0f / 30.0f, {});
        quiet.str({});
    }
    std::cout.rdbuf(out);
}
void BM_UseObjectsUpdate(benchmark::State& state) { levelUpdate(state, true); }
void BM_UseObjectsBaseline(benchmark::State& state) { levelUpdate(state, false); }
BENCHMARK(BM_UseObjectsUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UseObjectsBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
