#pragma once

// The numbering of a scene's named entities (the level's objects and, recursively, the
// objects of their class levels), which tells the sound natives who owns a sound.

#include "assets/level.hpp"
#include "assets/object_classes.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vorel::runtime {

// Class levels nested deeper than this are a fault of the data (a class that contains
// itself would nest without end).
inline constexpr int kMaxEntityNesting = 17;
// Ids are 16 bits; a scene with more than twice as many entities as they can tell apart is
// a fault of the data, and a bound on the walk.
inline constexpr std::uint32_t kMaxSceneEntities = 1u << 17;

class SceneEntityIds {
public:
    // No entities: every name is unknown (a runner's sound natives start with this until
    // the level session hands over the scene's ids).
    SceneEntityIds() = default;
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
