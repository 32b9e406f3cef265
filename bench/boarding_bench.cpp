// CPU time of the boardable vehicles' update: eight cars with live bodies on a floor mesh of
// 20000 triangles, the player seated in one at full throttle; one boarding step (which drives
// every car) and the hit flashes. The goal is under 0.3 ms per update on one core. Needs a
// display for the session's scene; without one the benchmark reports itself skipped.
#include "game/session/level_session.hpp"

#include "tests/support/car_level_kit.hpp"
#include "tests/support/gl_context.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vorel::testsupport;

void BM_BoardingAndFlashes(benchmark::State& state) {
    std::string why;
    if (sharedGlContext(why) == nullptr) {
        state.SkipWithError(why.c_str());
        return;
    }
    CarLevelOptions options;
    options.cars = 8;
    options.floorCells = 100;  // 100 x 100 squares: 20000 triangles
    FixtureArchive files(carLevelKit(options).writer());
    TempDir dir;
    setenv("APPDATA", (dir.path() / "user").c_str(), 1);
    game_options::Options gameOptions;
    gameOptions.levelPath = kGameRunLevel;
    std::optional<GameAudio> audio;
    vorel::assets::Level hub;
    std::vector<vorel::runtime::SceneChangeObject> sceneChanges;
    game_save::Progress progress;
    game_level::Shared shared;
    shared.archive = &files.archive();
    shared.options = &gameOptions;
    shared.audio = &audio;
    shared.hubLevel = &hub;
    shared.sceneChanges = &sceneChanges;
    shared.progress = &progress;
    auto session = std::make_unique<game_level::LevelSession>(shared);
    game_level::LevelSession& s = *session;
    vorel::runtime::VehicleSet& set = s.vehicles->set();
    // Every car has a live body; the player sits in the first, holding A.
    for (std::size_t row = 0; row < s.boardingRecordIndices.size(); ++row) set.records[s.boardingRecordIndices[row]].state = 4;
    s.boarding->phase = vorel::runtime::BoardingPhase::Seated;
    s.boarding->vehicle = 0;
    set.records[s.boardingRecordIndices[0]].state = 5;
    vorel::runtime::PadState throttle;
    throttle.buttons = vorel::runtime::kButtonA;
    s.pad.poll(throttle);
    for (int k = 0; k < 30; ++k) s.stepBoarding(0.033f);  // bodies built and settled
    for (auto _ : state) {
        s.stepBoarding(0.033f);
        s.stepVehicleFlashes();
    }
    unsetenv("APPDATA");
    state.counters["rows"] = static_cast<double>(s.boardingVehicles.size());
}
BENCHMARK(BM_BoardingAndFlashes)->Unit(benchmark::kMillisecond);

}  // namespace
