#pragma once

// Two helpers the level session keeps beside its script runners: the thread log, which turns
// thread starts and ends into report lines with readable script names, and the numbering of
// a scene's named entities, which tells the sound natives who owns a sound.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "runtime/script/scene_entity_ids.hpp"
#include "runtime/script/script_runner.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorel::runtime {

class ScriptThreadLog {
public:
    // Learns every non-empty call argument of the level's scripts, then every trigger's
    // script name: the places where script names occur.
    explicit ScriptThreadLog(const assets::Level& level);

    // Remembers a name under its hash; the first name of a hash stays; "" is ignored.
    void learn(const std::string& name);
    // One line per event: "script <name> started at update <n>" or "... ended at update <n>",
    // an unknown hash printing as "#" and its decimal value.
    std::vector<std::string> lines(const std::vector<ScriptThreadEvent>& events, std::uint32_t update) const;

    std::map<std::uint32_t, std::string> names;
};

}  // namespace vorel::runtime
