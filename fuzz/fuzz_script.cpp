// Reads arbitrary bytes as a level and, when they parse, runs its scripts for a few updates
// with stub hooks: starts every name the level mentions, answers dialogs, moves the player
// (on foot or in a vehicle) through its bounds and waypoints, loads rooms and checks
// triggers, steps the objective markers, and numbers the scene's entities with the level as
// every object's class (also for its waypoints and animation offsets). A thrown
// std::runtime_error is the answer to a bad level or to classes that nest without end; the
// runner itself must never throw, and every thread must stay within its script.
#include "assets/level.hpp"
#include "assets/object_collision.hpp"
#include "assets/path_name_hash.hpp"
#include "runtime/script/script_runner.hpp"
#include "runtime/script/script_thread_log.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace vorel;

void checkThreads(const runtime::ScriptRunner& runner) {
    for (const runtime::ScriptThread& thread : runner.threads) {
        if (!thread.script) std::abort();
        if (thread.script->calls.size() > runtime::kMaxScriptCalls) std::abort();
        if (thread.pc > thread.script->calls.size()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    assets::Level level;
    try {
        level = assets::parseLevel(std::vector<std::uint8_t>(data, data + size));
    } catch (const std::exception&) {
        return 0;
    }
    const assets::ClassLookup lookup = [&level](const std::string&) { return &level; };
    try {
        const runtime::SceneEntityIds ids(level, lookup, (size & 1) != 0);
        (void)ids.find("player1");
    } catch (const std::runtime_error&) {
    }

    assets::PlacedObjectState objects;
    runtime::ScriptRunner runner(level, objects);
    runner.classLookup = lookup;
    // Objects whose name hash is odd stand at a point made from the hash; others are unknown.
    runner.objectPosition = [](const std::string& name, float* out) {
        const std::uint32_t h = assets::nameHash(name);
        out[0] = static_cast<float>(h & 15) - 8;
        out[1] = static_cast<float>((h >> 4) & 15) - 8;
        out[2] = static_cast<float>((h >> 8) & 15) - 8;
        return (h & 1) != 0;
    };
    runner.destroyHook = [](const std::string&, std::uint8_t) {};
    runner.loadAnimationOffsets(lookup);
    runner.waypoints.load(level, lookup);
    runner.waypoints.loadCarryItWaypoint(level, lookup);
    runner.cutscenes.moviesEnabled = (size & 2) != 0;
    runner.cutscenes.lengthOf = [](const std::string& name) -> std::optional<float> {
        if (name.size() % 3 == 0) return std::nullopt;
        return 0.05f * static_cast<float>(name.size());
    };
    runtime::WaypointVehicle vehicle;
    vehicle.name = (size & 4) != 0 ? "5-8_vehicle_rc" : "car";
    vehicle.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    vehicle.boxHalfExtents = {1, 1, 2};

    runtime::ScriptThreadLog log(level);
    int started = 0;
    runner.start("startup");
    for (const auto& [hash, name] : log.names) {
        if (++started > 32) break;
        runner.start(name);
        checkThreads(runner);
    }
    for (const assets::LevelBound& bound : level.bounds) runner.setRoomLoaded(bound.roomName, (bound.flag & 1) != 0);

    for (std::uint32_t update = 0; update < 6; ++update) {
        runner.update(update == 3 ? 0.0f : 1.0f / 30);
        checkThreads(runner);
        runner.answerDialog(static_cast<int>(update % 3));
        std::array<float, 3> player{static_cast<float>(update) - 3, 0, 0};
        if (update < level.bounds.size()) player = level.bounds[update].centre;
        runner.checkTriggers(player, (update & 2) != 0);
        if (update == 4) runner.setAllRoomsLoaded();
        vehicle.matrix[12] = player[0];
        vehicle.matrix[13] = player[1];
        vehicle.matrix[14] = player[2];
        (void)runner.updateWaypoints(1.0f / 30, player.data(), (update & 1) != 0 ? &vehicle : nullptr);
        runner.updateObjectiveMarkers(1.0f / 30, {});
        if (!level.objects.empty()) {
            runner.setCarryGroupTarget(level.objects[update % level.objects.size()].name, (update & 1) == 0);
            runner.setVorelMarkers(level.objects[0].name, update < 3);
        }
        (void)runner.bulletTime.update(1.0f / 30, (update & 1) != 0);
        (void)runner.bulletTime.takeSounds();
        (void)runner.takeParticleRequests();
        (void)runner.takeDebrisRequests();
        (void)runner.cutscenes.takeRequests();
        (void)runner.vehicleAi.takeTargetHeartsRequest();
        if (update == 2) runner.cutscenes.finishMovie();
        for (const std::string& line : log.lines(runner.takeThreadEvents(), update)) {
            if (line.rfind("script ", 0) != 0) std::abort();
        }
        (void)runner.takeObjectMessages();
        (void)runner.takePlacements();
        (void)runner.takeSceneChanges();
        (void)runner.takeRoomRequests();
        (void)runner.takeAwardViewerRequest();
        (void)runner.takeFaults();
    }
    for (const std::string& name : runner.unhandledNames) {
        if (runner.unhandledCalls(name) == 0) std::abort();
    }
    return 0;
}
