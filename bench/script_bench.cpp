// A level's script load over 1000 updates: 200 threads that wait (from one update up to a
// second), then assign, test, call a helper and start themselves again, 50 bound triggers
// checked against a player who walks through their bounds, 20 running object fades, and one
// call of the object, effect, progress, world, music, sound, party and text natives per update
// while the session takes their requests; the text boxes step every update. The goal is under 20 us per update on one core; the
// "per_update" counter gives the time of one update (script update, trigger check and takes).
#include "runtime/script/script_runner.hpp"

#include "assets/object_collision.hpp"
#include "assets/path_name_hash.hpp"
#include "tests/support/level_writer.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

using namespace vorel::assets;
using namespace vorel::runtime;
using namespace vorel::testsupport;

constexpr int kThreads = 200;
constexpr int kBounds = 50;
constexpr int kUpdates = 1000;

ScriptCall call(std::string name, std::vector<std::string> args = {}) { return {std::move(name), std::move(args)}; }

Level benchLevel() {
    Level level;
    level.params = {levelFloatParam("limit", 40), levelIntParam("step", 1)};
    level.scripts.push_back({nameHash("helper"), {call("=+", {"calls", "calls", "+", "1"}),
                                                  call("?", {"calls", ">", "1000000"}), call("=", {"calls", "0"}),
                                                  call("??")}});
    level.scripts.push_back({nameHash("onenter"), {call("=+", {"entered", "entered", "+", "1"})}});
    level.scripts.push_back({nameHash("onstay"), {call("=+", {"stays", "stays", "+", "step"}), call("wait", {"0.5"})}});
    // Most threads wait a few updates between rounds; a quarter go round every update.
    const char* waits[] = {"0", "0.05", "0.1", "0", "0.2", "0.3", "0.5", "1"};
    for (int i = 0; i < kThreads; ++i) {
        const std::string self = "worker" + std::to_string(i);
        const std::string counter = "n" + std::to_string(i % 20);
        level.scripts.push_back({nameHash(self), {
            call("wait", {waits[i % 8]}),
            call("=+", {counter, counter, "+", "step"}),
            call("?", {counter, ">", "limit"}),
            call("=", {counter, "0"}),
            call("?!", {counter, "==", "7"}),
            call("=+", {"sevens", "sevens", "+", "1"}),
            call("!?"),
            call("=+", {"others", "others", "*", "1.0001"}),
            call("??"),
            call("callscript", {"helper"}),
            call("spawnscript", {self}),
        }});
    }
    for (int i = 0; i < kBounds; ++i) {
        LevelBound bound;
        bound.name = "bound" + std::to_string(i);
        bound.shape = static_cast<std::uint8_t>(i % 3 == 0 ? 2 : (i % 3 == 1 ? 3 : 4));
        bound.centre = {static_cast<float>(i * 4), 0, 0};
        bound.extent = {1.5f, 2, 1.5f};
        bound.flag = 1;
        bound.roomName = i % 5 == 0 ? "room" + std::to_string(i) : "";
        level.bounds.push_back(bound);
        LevelTrigger trigger;
        trigger.nameHash = nameHash("trigger" + std::to_string(i));
        trigger.scriptName = i % 2 ? "onenter" : "onstay";
        trigger.event = i % 2 ? "boundentered" : "boundinside";
        trigger.boundName = bound.name;
        level.triggers.push_back(trigger);
    }
    // One call of each native group every update, over 19 long object fades and the one the
    // calls restart.
    std::vector<ScriptCall> fades;
    for (int i = 0; i < 19; ++i) fades.push_back(call("effectfadeobject", {"lamp" + std::to_string(i), "1", "0", "100", "1"}));
    level.scripts.push_back({nameHash("fades"), fades});
    level.scripts.push_back({nameHash("natives"), {
        call("wait", {"0"}),
        call("toggleuseable", {"Lever", "1"}),
        call("effectfadeobject", {"Door", "1", "0", "0.5", "1"}),
        call("unlockability", {"step"}),
        call("streamroomin", {"room10"}),
        call("overridemusic", {"3"}),
        call("playsoundgo", {"5", "door", "-1"}),
        call("swapallegiance", {"thug"}),
        call("showdialoguetext", {"77", "9", "guard"}),
        call("spawnscript", {"natives"}),
    }});
    return parseLevel(levelFile(level));
}

void BM_ScriptUpdates(benchmark::State& state) {
    const Level level = benchLevel();
    for (auto _ : state) {
        state.PauseTiming();
        PlacedObjectState objects;
        ScriptRunner runner(level, objects);
        runner.setRoomLoaded("room10", true);
        runner.objectPosition = [](const std::string& name, float* out) {
            if (name != "door") return false;
            out[0] = out[1] = out[2] = 1;
            return true;
        };
        for (int i = 0; i < kThreads; ++i) runner.start("worker" + std::to_string(i));
        runner.start("fades");
        runner.start("natives");
        state.ResumeTiming();
        for (int u = 0; u < kUpdates; ++u) {
            runner.update(1.0f / 30);
            // The player walks back and forth across the row of bounds.
            const float x = 100 + 100 * std::sin(static_cast<float>(u) * 0.02f);
            runner.checkTriggers({x, 0, 0}, false);
            benchmark::DoNotOptimize(runner.takeThreadEvents());
            benchmark::DoNotOptimize(runner.music.takeRequests());
            benchmark::DoNotOptimize(runner.sound.takeRequests());
            benchmark::DoNotOptimize(runner.takePartyRequests());
            benchmark::DoNotOptimize(runner.takeRoomRequests());
        }
        if (runner.threads.size() < kThreads + 1 || !runner.takeFaults().empty() ||
            runner.party.allegianceSwaps("thug") != kUpdates ||
            !runner.textState.dialogue.active || runner.effects.entries.size() != 20) {
            state.SkipWithError("script load broke");
        }
    }
    state.counters["per_update"] = benchmark::Counter(static_cast<double>(state.iterations()) * kUpdates,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ScriptUpdates)->Unit(benchmark::kMillisecond);
