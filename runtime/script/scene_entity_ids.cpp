/*
 * Walks a level's objects depth first and gives each visited one the next number under its
 * lower-cased dotted name. An object whose class has a level of its own is numbered before its
 * inner objects, so the ids depend on the order of the data.
 */
#include "runtime/script/scene_entity_ids.hpp"

#include "assets/path_name_hash.hpp"

#include <stdexcept>

namespace vorel::runtime {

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
    // A skipped object uses up no number, nor does anything inside it.
    if (object.flags & 1) return;
    if ((object.flags & 2) && !includeFlagged) return;
    const std::string lower = assets::lowerAscii(qualified);
    // Counts visits, duplicates included. Ids are cut to 16 bits, so the 65537th entity shares id
    // 1 with the first.
    if (++visited_ > kMaxSceneEntities) throw std::runtime_error("scene has too many entities at " + lower);
    // A duplicate name keeps its first id but still uses up a number.
    ids.try_emplace(lower, static_cast<std::uint16_t>(nextId));
    ++nextId;
    const assets::Level* classLevel = classLookup ? classLookup(object.className) : nullptr;
    if (!classLevel || classLevel->objects.empty()) return;
    // Only a class that has objects can fail here, which ends a class that contains itself.
    if (depth >= kMaxEntityNesting) throw std::runtime_error("object classes nest too deeply at " + lower);
    for (const assets::LevelObject& inner : classLevel->objects) {
        visit(inner, qualified + "." + inner.name, depth + 1, classLookup, includeFlagged);
    }
}

}  // namespace vorel::runtime
