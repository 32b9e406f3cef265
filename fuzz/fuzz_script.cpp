// Reads arbitrary bytes as a level and, when they parse, runs its scripts for a few updates
// with stub hooks: starts every name the level mentions, answers dialogs, moves the player
// through its bounds, loads rooms and checks triggers, and numbers the scene's entities with
// the level as every object's class. A thrown std::runtime_error is the answer to a bad
// level or to classes that nest without end; the runner itself must never throw, and every
// thread must stay within its script.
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
