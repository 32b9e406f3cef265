/*
 * Turns script thread starts and ends into report lines, looking up each event's script hash in a
 * table of names gathered from the level when the log is built.
 */
#include "runtime/script/script_thread_log.hpp"

#include "assets/path_name_hash.hpp"

namespace vorel::runtime {

ScriptThreadLog::ScriptThreadLog(const assets::Level& level) {
    for (const assets::LevelScript& script : level.scripts) {
        for (const assets::ScriptCall& call : script.calls) {
            // Arguments are learned without checking that they name a script. A surplus entry does
            // no harm unless its hash equals that of a script with another name.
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

}  // namespace vorel::runtime
