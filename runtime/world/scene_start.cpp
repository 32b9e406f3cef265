/*
 * Starts a level's scripts and works out which placed objects begin hidden. Constructing a
 * SceneStart disarms triggers and builds the class runners; run() then starts the class runners,
 * the level runner and the scene-enter script, in that order, and steps them together. update()
 * steps the class runners alone, so after run() the level runner is stepped by whoever holds it.
 * levelStartState chains the pieces: the initially hidden objects go into a state, and a temporary
 * level runner over that state is run to produce the result.
 */
#include "runtime/world/scene_start.hpp"

#include "assets/path_name_hash.hpp"
#include "assets/placements.hpp"
#include "assets/pooled.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace vorel::runtime {

namespace {

using assets::Level;
using assets::lowerAscii;
using assets::nameHash;

bool hasScript(const Level& level, std::uint32_t hash) {
    return std::any_of(level.scripts.begin(), level.scripts.end(),
                       [hash](const assets::LevelScript& s) { return s.nameHash == hash; });
}

void disarmOwnerlessTriggers(const Level& level, ScriptRunner& runner) {
    // The indexes come from the level and the array from the runner, so the size check guards
    // against a runner with fewer trigger states.
    for (const std::uint64_t index : triggersWithoutObject(level)) {
        if (index < runner.triggerStates.size()) runner.triggerStates[index].enabled = 0;
    }
}

}  // namespace

SceneStart::SceneStart(const Level& level, const assets::ClassLookup& classLookup, ScriptRunner& levelRunner)
    : runner(levelRunner) {
    disarmOwnerlessTriggers(level, runner);
    // Only collected here; run() applies the list once the startup scripts have been started.
    boundsOffAtStart = cameraBoundsSwitchedOffAtStart(level, classLookup);
    const std::uint32_t startup = nameHash("startup");
    // The test happens before the decrement, so three objects are visited as 2, 1, 0 and an empty
    // level is skipped without the unsigned index wrapping. The order of `owners`, and so the
    // order in which they start and update, follows from this walk.
    for (std::size_t i = level.objects.size(); i-- > 0;) {
        const assets::LevelObject& object = level.objects[i];
        const Level* classLevel = classLookup(object.className);
        if (!classLevel || !hasScript(*classLevel, startup)) continue;
        // The owner sits on the heap because its runner is built over its own `state`: when
        // `owners` grows only the pointers move, and the state keeps its address.
        auto owner = std::make_unique<ClassOwner>();
        owner->objectIndex = i;
        owner->objectName = object.name;
        owner->className = object.className;
        owner->runner = std::make_unique<ScriptRunner>(*classLevel, owner->state);
        disarmOwnerlessTriggers(*classLevel, *owner->runner);
        owners.push_back(std::move(owner));
    }
}

int SceneStart::run(const SceneStartOptions& options) {
    for (auto& owner : owners) owner->runner->start("startup");
    const bool levelStarted = runner.start("startup");
    // Comes after the startup scripts are started, so a value they set by then is overwritten, and
    // before the scene-enter script and the first update, which may still switch a bound on again.
    for (const std::uint64_t index : boundsOffAtStart) {
        if (index < runner.boundSwitches.size()) runner.boundSwitches[index] = 0;
    }
    if (options.sceneEnter >= 0) runner.start(sceneEnterScriptName(options.sceneEnter));
    // Class runners started above keep their threads on this early return; later calls of update()
    // carry them on.
    if (!levelStarted && !options.waitAll) return 0;

    int count = 0;
    while (count < options.frameLimit) {
        if (options.waitAll) {
            // Checked before each update, so a level whose scripts leave no threads behind returns
            // 0. Both counts are needed because classThreadCount() leaves out the level runner.
            if (runner.threads.empty() && classThreadCount() == 0) break;
        } else if (!runner.running("startup", false)) {
            break;
        }
        runner.update(options.dt);
        for (auto& owner : owners) owner->runner->update(options.dt);
        ++count;
        // Asked after counting, so a stop during the first update returns 1, not 0.
        if (options.stop && options.stop()) return count;
    }
    return count;
}

void SceneStart::update(float dt) {
    for (auto& owner : owners) owner->runner->update(dt);
}

std::uint64_t SceneStart::classThreadCount() const {
    std::uint64_t total = 0;
    for (const auto& owner : owners) total += owner->runner->threads.size();
    return total;
}

bool SceneStart::startRequested() {
    if (!extrasCheckRequested) return false;
    // Cleared before the start, so one request leads to one attempt even when the script cannot be
    // started.
    extrasCheckRequested = false;
    return runner.start("ScriptCheckExtras");
}

std::string sceneEnterScriptName(int n) { return "OnSceneEnter" + std::to_string(n); }

std::vector<std::uint64_t> triggersWithoutObject(const Level& level) {
    std::set<std::string> names;
    // Both sides are lowered, so a trigger owned by "Door" matches an object named "door".
    // Triggers with an empty owner are not reported and stay armed.
    for (const auto& object : level.objects) names.insert(lowerAscii(object.name));
    std::vector<std::uint64_t> out;
    for (std::size_t i = 0; i < level.triggers.size(); ++i) {
        const std::string& owner = level.triggers[i].objectName;
        if (!owner.empty() && names.count(lowerAscii(owner)) == 0) out.push_back(i);
    }
    return out;
}

std::vector<std::uint64_t> cameraBoundsSwitchedOffAtStart(const Level& level, const assets::ClassLookup& classLookup) {
    // Class levels and lowered bound names are resolved once up front, because the loop below
    // passes over the objects twice, once per parameter.
    std::vector<const Level*> classes;
    classes.reserve(level.objects.size());
    for (const auto& object : level.objects) classes.push_back(classLookup(object.className));
    std::vector<std::string> boundNames;
    boundNames.reserve(level.bounds.size());
    for (const auto& bound : level.bounds) boundNames.push_back(lowerAscii(bound.name));

    std::vector<std::uint64_t> out;
    for (const char* parameter : {"CameraBound", "UseableCameraBound"}) {
        const std::uint32_t hash = nameHash(parameter);
        for (std::size_t i = 0; i < level.objects.size(); ++i) {
            if (!classes[i]) continue;
            const assets::LevelParam* p = effectiveParam(level.objects[i], *classes[i], hash);
            if (!p || p->type != assets::kParamText || p->blocks.empty()) continue;
            const std::string text = lowerAscii(assets::detail::cString(p->blocks.front()));
            if (text.empty()) continue;
            // Finds the first bound of that name; a later bound with the same name is not switched
            // off by it.
            const auto bound = std::find(boundNames.begin(), boundNames.end(), text);
            if (bound == boundNames.end()) continue;
            const auto index = static_cast<std::uint64_t>(bound - boundNames.begin());
            // Two objects, or both parameters of one object, may name the same bound, which must
            // be listed once.
            if (std::find(out.begin(), out.end(), index) == out.end()) out.push_back(index);
        }
    }
    // Indexes were found in parameter and object order, so they need sorting to come out
    // ascending.
    std::sort(out.begin(), out.end());
    return out;
}

assets::PlacedObjectState levelInitialState(const Level& level, const assets::ClassLookup& classLookup) {
    // References hold name hashes while the hidden set holds lowered names, so this maps one to
    // the other. emplace keeps the first object when two share a hash.
    std::map<std::uint32_t, std::string> byHash;
    for (const auto& object : level.objects) byHash.emplace(nameHash(object.name), lowerAscii(object.name));

    assets::PlacedObjectState state;
    const auto hideReferenced = [&](const assets::LevelObject& object, const Level& classLevel, const char* parameter) {
        const assets::LevelParam* p = effectiveParam(object, classLevel, nameHash(parameter));
        if (!p) return;
        // A parameter that is no valid reference names no object (its hash reads 0).
        const std::uint32_t target = assets::objectReferenceHash(*p);
        if (target == 0) return;
        const auto found = byHash.find(target);
        if (found != byHash.end()) state.hidden.insert(found->second);
    };
    const std::uint32_t objectTypeHash = nameHash("ObjectType");
    for (const auto& object : level.objects) {
        const Level* classLevel = classLookup(object.className);
        if (!classLevel) continue;
        for (const char* parameter : {"BuilditFinalProp", "PropToReveal", "RevealObject", "RevealSwitch"}) {
            hideReferenced(object, *classLevel, parameter);
        }
        // The type is read from the class level's own extra parameters, not through
        // effectiveParam, so a value set on the placed object has no influence here.
        const auto type = std::find_if(classLevel->extraParams.begin(), classLevel->extraParams.end(),
                                       [objectTypeHash](const assets::LevelParam& p) { return p.nameHash == objectTypeHash; });
        if (type != classLevel->extraParams.end() && type->value == 123) hideReferenced(object, *classLevel, "PlacedObject");
    }
    return state;
}

assets::PlacedObjectState levelStartState(const Level& level, const assets::ClassLookup& classLookup) {
    // The inner block ends the runner and the scene start before the state they work on is
    // returned.
    assets::PlacedObjectState state = levelInitialState(level, classLookup);
    {
        ScriptRunner runner(level, state);
        SceneStart start(level, classLookup, runner);
        SceneStartOptions options;
        const auto player = assets::playerStart(level);
        // Without a player start the number is -1, which makes run() skip the scene-enter script.
        options.sceneEnter = player ? roomNumber(player->roomName) : -1;
        options.dt = 0.034f;
        // At 0.034 seconds per update this caps the start-up at 102 seconds of script time, so a
        // script that loops forever cannot hang the call.
        options.frameLimit = 3000;
        options.waitAll = true;
        start.run(options);
    }
    return state;
}

// Steps this one runner only: no class runners, disarmed triggers or bounds are involved. It waits
// for all of the runner's threads, including those of scripts other than "startup".
unsigned runLevelStartup(ScriptRunner& runner, float dt, unsigned maxUpdates) {
    if (!runner.start("startup")) return 0;
    unsigned count = 0;
    while (count < maxUpdates && !runner.threads.empty()) {
        runner.update(dt);
        ++count;
    }
    return count;
}

}  // namespace vorel::runtime
