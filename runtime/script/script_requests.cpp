// The runner's request queues and their takes, the object messages, and the sets it owns.
#include "runtime/script/script_requests.hpp"

#include "assets/path_name_hash.hpp"
#include "runtime/script/script_runner.hpp"

#include <utility>

namespace vorel::runtime {

// The exchange hands over the whole queue and leaves an empty one, so a record is delivered once
// and anything queued later waits for the next take.
std::vector<ScriptObjectMessage> ScriptRunner::takeObjectMessages() { return std::exchange(objectMessages, {}); }
std::vector<ScriptThreadEvent> ScriptRunner::takeThreadEvents() { return std::exchange(threadEvents, {}); }
std::vector<std::string> ScriptRunner::takeSceneChanges() { return std::exchange(sceneChanges, {}); }
std::vector<ScriptPlacement> ScriptRunner::takePlacements() { return std::exchange(placements, {}); }
std::vector<std::string> ScriptRunner::takeRoomRequests() { return std::exchange(roomRequests, {}); }
bool ScriptRunner::takeAwardViewerRequest() { return std::exchange(awardViewerRequest, false); }

void ScriptRunner::sendObjectMessage(const std::string& object, std::uint8_t message) {
    objectMessages.push_back({object, message});
    // The platform reacts at once, while the queued copy reaches the session only at its next
    // take.
    platformMessage(object, message);
}

void ScriptRunner::platformMessage(const std::string& platform, std::uint8_t message) {
    platforms_->message(platform, message);
}

void ScriptRunner::loadGeneratorNatives(const assets::ClassLookup& lookup) { platforms_->load(level, lookup); }

void ScriptRunner::setPlatformSet(std::unique_ptr<ScriptPlatformSet> set) {
    // Null is replaced by an empty set so that the pointer can be dereferenced without a check.
    platforms_ = set ? std::move(set) : emptyPlatformSet();
}

void ScriptRunner::setVehicleSet(std::unique_ptr<ScriptVehicleSet> set) {
    vehicles_ = set ? std::move(set) : emptyVehicleSet();
}

void ScriptRunner::setAiCore(std::unique_ptr<ScriptAiCore> core) {
    ai_ = core ? std::move(core) : emptyAiCore();
    ScriptAiHooks hooks;
    // The hook is looked up on each question, so it may be set after the core is installed; while
    // it is empty the answer is false.
    hooks.locate = [this](const std::string& name, float* out) { return objectPosition && objectPosition(name, out); };
    hooks.levelPath = [this](const std::string& name, std::vector<std::array<float, 3>>& points, bool& closed) {
        // Paths are matched by name hash and the first match wins; without one, points and closed
        // stay as the caller had them.
        const std::uint32_t hash = assets::nameHash(name);
        for (const assets::LevelPath& path : level.paths) {
            if (path.nameHash != hash) continue;
            points = path.points;
            closed = path.closed;
            return true;
        }
        return false;
    };
    hooks.mayAct = [this](const std::string& name) { return characterMayAct(name); };
    // Hooks belong to one core, so each new core needs them again. They capture this, which stays
    // valid because the runner cannot be copied.
    ai_->setHooks(std::move(hooks));
}

}  // namespace vorel::runtime
