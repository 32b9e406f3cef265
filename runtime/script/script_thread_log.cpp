#include "runtime/script/script_thread_log.hpp"

#include "assets/path_name_hash.hpp"

#include <stdexcept>

namespace vorel::runtime {

ScriptThreadLog::ScriptThreadLog(const assets::Level& level) {
    for (const assets::LevelScript& script : level.scripts) {
        for (const assets::ScriptCall& call : script.calls) {
            for (const std::string& arg : call.args) learn(arg);
        }
    }
    for (const assets::LevelTrigger& trigger : level.triggers) learn(trigger.scriptName);
}

void ScriptThreadLog::learn(const std::string& name) {
    if (name.empty()) return;
    names.try_emplace(assets::nameHash(name), name);
}

std::vector<std::string> ScriptThreadLog::lines(const std::vector<ScriptThreadEvent>& events,
                                                std::uint32_t update) const {
    std::vector<std::string> out;
    out.reserve(events.size());
    for (const ScriptThreadEvent& event : events) {
        const auto known = names.find(event.script);
        const std::string name = known != names.end() ? known->second : "#" + std::to_string(event.script);
        out.push_back("script " + name + (event.started ? " started at update " : " ended at update ") +
                      std::to_string(update));
    }
    return out;
}

SceneEntityIds::SceneEntityIds(const assets::Level& level, const assets::ClassLookup& classLookup,
                               bool includeFlagged) {
    for (const assets::LevelObject& object : level.objects) visit(object, object.name, 0, classLookup, includeFlagged);
}

std::optional<std::uint16_t> SceneEntityIds::find(const std::string& name) const {
    const auto found = ids.find(name);
    if (found == ids.end()) return std::nullopt;
    return found->second;
}

void SceneEntityIds::visit(const assets::LevelObject& object, const std::string& qualified, int depth,
                           const assets::ClassLookup& classLookup, bool includeFlagged) {
    if (object.flags & 1) return;
    if ((object.flags & 2) && !includeFlagged) return;
    const std::string lower = assets::lowerAscii(qualified);
    if (++visited_ > kMaxSceneEntities) throw std::runtime_error("scene has too many entities at " + lower);
    // A duplicate name keeps its first id but still uses up a number.
    ids.try_emplace(lower, static_cast<std::uint16_t>(nextId));
    ++nextId;
    const assets::Level* classLevel = classLookup ? classLookup(object.className) : nullptr;
    if (!classLevel || classLevel->objects.empty()) return;
    if (depth >= kMaxEntityNesting) throw std::runtime_error("object classes nest too deeply at " + lower);
    for (const assets::LevelObject& inner : classLevel->objects) {
        visit(inner, qualified + "." + inner.name, depth + 1, classLookup, includeFlagged);
    }
}

}  // namespace vorel::runtime
