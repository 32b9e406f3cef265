// CPU time of the combat steps of one level update with 30 characters fighting the player, 10
// of them in takedowns and 10 reacting to hits: the enemy conduct, the hit, takedown and
// arrest steps and the attack candidates of the update. The goal is under 0.5 ms per update
// on one core. Needs a display; without one the benchmark reports itself skipped.
#include "game/session/level_session.hpp"

#include "tests/support/combat_kit.hpp"
#include "tests/support/game_run_fixture.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/level_writer.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace vorel::testsupport;

constexpr int kFighters = 30;
constexpr int kInTakedown = 10;
constexpr int kReacting = 10;

GameRunFixture benchFixture() {
    GameRunFixture fixture = gameRunFixture();
    vorel::assets::Level level = gameRunLevel();
    addPlayerStart(level, {0, 0, 0});
    CombatKitSpec spec;
    spec.stunSeconds = 1000;  // the takedowns stay stunned through the run
    addCombatKit(fixture, spec);
    for (int i = 0; i < kFighters; ++i) {
        const float angle = static_cast<float>(i) * 6.2831853f / kFighters;
        addFighter(fixture, level, "Goon" + std::to_string(i), {4 * std::sin(angle), 0, 4 * std::cos(angle)}, 1000);
    }
    fixture.with("level", kGameRunLevel, levelFile(level));
    return fixture;
}

void BM_CombatSteps(benchmark::State& state) {
    std::string why;
    if (sharedGlContext(why) == nullptr) {
        state.SkipWithError(("skipped: " + why).c_str());
        return;
    }
    FixtureArchive files(benchFixture().writer());
    SessionInputs inputs(files.archive());
    // The load report and the log lines go nowhere.
    std::ostringstream sink;
    std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
    const auto session = std::make_unique<game_level::LevelSession>(inputs.shared);
    game_level::LevelSession& s = *session;
    for (int i = 0; i < kInTakedown; ++i) s.characterTakedownStart({0, "goon" + std::to_string(i), 227, 0});
    for (int k = 0; k < 30; ++k) s.advance({});
    const float dt = 1.0f / 30.0f;
    std::uint64_t hitRound = 0;
    for (auto _ : state) {
        // Ten characters take a punch each update, so ten are always reacting.
        for (int i = 0; i < kReacting; ++i) {
            const std::string name = "goon" + std::to_string(kInTakedown + (hitRound + i) % (kFighters - kInTakedown));
            s.characterHit(name, vorel::runtime::characterHitFromPlayer(1, 1));
        }
        ++hitRound;
        s.updateAiConduct(dt);
        s.updateCharacterHits();
        s.updateCharacterTakedowns(dt);
        s.updateCharacterArrests(dt);
        std::vector<vorel::runtime::AttackCandidate> candidates;
        s.appendAttackCharacters(candidates);
        benchmark::DoNotOptimize(candidates.data());
        ++s.updates;
        sink.str({});
    }
    std::cout.rdbuf(out);
}
BENCHMARK(BM_CombatSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
