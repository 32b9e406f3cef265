#pragma once

// Starting a level's scripts: ownerless triggers disarmed, camera bounds that objects take
// over switched off, a runner for every placed object whose class level has a "startup"
// script, then the start-up scripts run and stepped until their work is done. Also the state
// a level's placed objects start in.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/object_collision.hpp"
#include "runtime/script/script_runner.hpp"
#include "runtime/world/effective_param.hpp"
#include "runtime/world/room_number.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorel::runtime {

// The scripts of one placed object's class level.
struct ClassOwner {
    std::uint64_t objectIndex = 0;
    std::string objectName;
    std::string className;
    assets::PlacedObjectState state;
    std::unique_ptr<ScriptRunner> runner;  // over the class level and `state`
};

struct SceneStartOptions {
    std::int32_t sceneEnter = -1;  // the scene-enter script to start; negative for none
    float dt = 0;                  // seconds per start-up update
    std::int32_t frameLimit = 0;   // most start-up updates
    bool waitAll = false;          // run while any runner has threads, not only the level's "startup"
    std::function<bool()> stop;    // asked after each start-up update; true ends the start-up
};

class SceneStart {
public:
    // The runner, and the class levels the lookup gives, must outlive the scene start. Throws std::bad_function_call when the level
    // has objects and the lookup is empty.
    SceneStart(const assets::Level& level, const assets::ClassLookup& classLookup, ScriptRunner& runner);
    SceneStart(const SceneStart&) = delete;
    SceneStart& operator=(const SceneStart&) = delete;

    // Starts the scripts and runs the start-up updates; returns how many ran.
    int run(const SceneStartOptions& options);
    // One update of every class owner's runner, in owner order (not of the level runner).
    void update(float dt);
    std::uint64_t classThreadCount() const;
    // Starts "ScriptCheckExtras" in the level runner when a check was requested; whether it started.
    bool startRequested();

    ScriptRunner& runner;
    std::vector<std::unique_ptr<ClassOwner>> owners;  // last object of the level first
    std::vector<std::uint64_t> boundsOffAtStart;      // ascending
    bool extrasCheckRequested = false;
};

// "OnSceneEnter" followed by the number in decimal.
std::string sceneEnterScriptName(int n);

// Ascending indexes of the triggers whose non-empty owner names no object of the level.
std::vector<std::uint64_t> triggersWithoutObject(const assets::Level& level);
// Ascending indexes of the bounds that objects name as their "CameraBound" or "UseableCameraBound".
std::vector<std::uint64_t> cameraBoundsSwitchedOffAtStart(const assets::Level& level, const assets::ClassLookup& classLookup);
// The state a level starts with: objects that others will reveal are hidden.
assets::PlacedObjectState levelInitialState(const assets::Level& level, const assets::ClassLookup& classLookup);
// The state after the level's start-up scripts ran to their end.
assets::PlacedObjectState levelStartState(const assets::Level& level, const assets::ClassLookup& classLookup);
// Starts "startup" and updates the runner until it has no threads or maxUpdates updates
// ran; the updates run (0 when the level has no "startup").
unsigned runLevelStartup(ScriptRunner& runner, float dt, unsigned maxUpdates);

}  // namespace vorel::runtime
