// CPU time of the session's traffic steps of one level update with 32 cars on four crossroads:
// the system update (spawning, fades, removal), the junction lights, the drive of every car
// with its obstacles and ground casts, and the car bodies' step. With the pedestrians' steps
// the goal is under 0.5 ms per update on one core. Needs a display; without one the benchmark
// reports itself skipped.
#include "game/session/level_session.hpp"

#include "tests/support/gl_context.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"
#include "tests/support/traffic_level_kit.hpp"

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <set>
#include <sstream>

namespace {

using namespace vorel::testsupport;

constexpr int kCars = 32;

void BM_TrafficSessionSteps(benchmark::State& state) {
    std::string why;
    if (sharedGlContext(why) == nullptr) {
        state.SkipWithError(("skipped: " + why).c_str());
        return;
    }
    FixtureArchive files(busyTrafficKit(kCars).writer());
    SessionInputs inputs(files.archive());
    inputs.hub = trafficKitHub();
    std::ostringstream sink;
    std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
    const auto session = std::make_unique<game_level::LevelSession>(inputs.shared);
    game_level::LevelSession& s = *session;
    // Entering the scene fills the streets with a few cars at a time; more entries fill them.
    for (int k = 0; k < 20; ++k) s.enterTrafficScene();
    for (int k = 0; k < 5; ++k) s.advance({});
    const float dt = 1.0f / 30.0f;
    const auto liveCars = [&s] {
        std::uint64_t n = 0;
        for (const vorel::runtime::TrafficManagerSlot& slot : s.traffic.system.manager.slots) n += slot.free == 0 ? 1 : 0;
        return n;
    };
    const std::uint64_t filled = liveCars();
    // Cars that leave the streets are not replaced near the player: back to the full streets
    // now and then.
    const vorel::runtime::TrafficSystem system = s.traffic.system;
    const vorel::runtime::TrafficCarBodies bodies = s.trafficBodies;
    const std::set<std::string> hidden = s.objectState.hidden;
    std::uint64_t n = 0;
    for (auto _ : state) {
        if (++n % 150 == 0) {
            state.PauseTiming();
            s.traffic.system = system;
            s.trafficBodies = bodies;
            s.objectState.hidden = hidden;
            state.ResumeTiming();
        }
        s.updateTrafficSystem();
        s.updateTrafficJunctions(dt);
        s.driveTrafficCars(dt);
        s.stepTrafficCarBodies(1);
        ++s.updates;
        sink.str({});
    }
    std::cout.rdbuf(out);
    state.counters["filled"] = static_cast<double>(filled);
    state.counters["live"] = static_cast<double>(liveCars());
}
BENCHMARK(BM_TrafficSessionSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
