#pragma once

// Two helpers the level session keeps beside its script runners: the thread log, which turns
// thread starts and ends into report lines with readable script names, and the numbering of
// a scene's named entities, which tells the sound natives who owns a sound.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"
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

// Class levels nested deeper than this are a fault of the data (a class that contains
// itself would nest without end).
inline constexpr int kMaxEntityNesting = 17;
// Ids are 16 bits; a scene with more than twice as many entities as they can tell apart is
// a fault of the data, and a bound on the walk.
inline constexpr std::uint32_t kMaxSceneEntities = 1u << 17;

class SceneEntityIds {
public:
    // Numbers the level's objects and, depth first, the objects of their class levels under
    // dotted names. Objects with flag bit 0, and with bit 1 unless `includeFlagged`, are
    // skipped with everything below them. Throws std::runtime_error when class levels nest
    // too deeply or the scene holds too many entities.
    SceneEntityIds(const assets::Level& level, const assets::ClassLookup& classLookup, bool includeFlagged);

    // The id of a lower-cased qualified name, compared as given.
    std::optional<std::uint16_t> find(const std::string& name) const;

    std::map<std::string, std::uint16_t> ids;
    std::uint32_t nextId = 1;

private:
    void visit(const assets::LevelObject& object, const std::string& qualified, int depth,
               const assets::ClassLookup& classLookup, bool includeFlagged);
    std::uint32_t visited_ = 0;
};

}  // namespace vorel::runtime
