// CPU time of the session's pedestrian steps of one level update with 20 pedestrians walking
// their path, posed, placed and faded: the system step, the character step and the room moves.
// Together with the traffic's steps the goal is under 0.5 ms per update on one core. Needs a
// display; without one the benchmark reports itself skipped.
#include "game/session/level_session.hpp"

#include "tests/support/gl_context.hpp"
#include "tests/support/pedestrian_kit.hpp"
#include "tests/support/scene_fixture.hpp"
#include "tests/support/session_inputs.hpp"

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>

namespace {

using namespace vorel::testsupport;

constexpr int kWalkers = 20;

// Every slot walking the path, spread along it, its object shown.
void startWalking(game_level::LevelSession& s) {
    game_pedestrians::LevelPedestrians& p = *s.pedestrians;
    for (std::size_t i = 0; i < p.slots.size(); ++i) {
        vorel::runtime::PedestrianSlot& slot = p.system.manager.slots[i];
        vorel::runtime::PedestrianBody& body = p.system.bodies[i];
        const float z = 2.0f + 3.5f * static_cast<float>(i);
        body.frame = vorel::runtime::pedestrianPlacement({0.5f * static_cast<float>(i % 3), 0, z}, {0, 0, 1});
        body.state = body.requestedState = 2;
        body.speed = 2.5f;
        body.forward = 1;
        body.keepAlive = 1000;
        body.pathParam = z / 80.0f;
        body.target = {0, 0, z + 5};
        slot.live = true;
        slot.path = 1;
        slot.room = vorel::runtime::pedestrianRoomObject(1, true);
        p.system.slotRooms[i] = z < 40 ? 1 : 2;
        s.objectState.hidden.erase(vorel::assets::lowerAscii(p.system.slotInfos[i].name));
        if (const auto walk = p.clipOf(p.slots[i].clipClass, 0)) {
            p.slots[i].animation.start(p.clips[*walk].info, 1, 0, 0xFFFF, 1.0f, 0.0f, p.clock);
        }
    }
}

void BM_PedestrianSessionSteps(benchmark::State& state) {
    std::string why;
    if (sharedGlContext(why) == nullptr) {
        state.SkipWithError(("skipped: " + why).c_str());
        return;
    }
    PedestrianKitOptions options;
    options.slots = kWalkers;
    options.limit = kWalkers;
    FixtureArchive files(pedestrianKit(options).writer());
    SessionInputs inputs(files.archive());
    inputs.hub = pedestrianKitHub();
    std::ostringstream sink;
    std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
    const auto session = std::make_unique<game_level::LevelSession>(inputs.shared);
    game_level::LevelSession& s = *session;
    for (int k = 0; k < 10; ++k) s.advance({});
    const float dt = 1.0f / 30.0f;
    const std::vector<vorel::runtime::PedestrianBody> start = [&] {
        startWalking(s);
        return s.pedestrians->system.bodies;
    }();
    std::uint64_t n = 0;
    for (auto _ : state) {
        // Back to the start now and then, so the walkers stay on their path and in view.
        if (++n % 300 == 0) s.pedestrians->system.bodies = start;
        s.updatePedestrianSystem();
        s.updatePedestrianCharacters(dt);
        s.movePedestrianRooms();
        ++s.updates;
        sink.str({});
    }
    std::cout.rdbuf(out);
    std::uint64_t live = 0;
    for (const auto& slot : s.pedestrians->system.manager.slots) live += slot.live ? 1 : 0;
    state.counters["live"] = static_cast<double>(live);
}
BENCHMARK(BM_PedestrianSessionSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
