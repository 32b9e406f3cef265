/*
 * Resolves references between level objects by hash: levelObjectNames keys the names by nameHash,
 * and referencedObject looks up the hash held in a parameter, so both sides must hash names alike.
 */
#include "runtime/interactions/object_references.hpp"

#include "assets/path_name_hash.hpp"

namespace vorel::runtime {

LevelObjectNames levelObjectNames(const assets::Level& level) {
    LevelObjectNames names;
    for (const assets::LevelObject& object : level.objects) names[assets::nameHash(object.name)] = assets::lowerAscii(object.name);
    return names;
}

std::string referencedObject(const assets::LevelObject& object, const assets::Level& classLevel, const char* name,
                             const LevelObjectNames& names) {
    const assets::LevelParam* param = assets::effectiveParam(object, classLevel, assets::nameHash(name));
    if (!param) return {};
    const auto found = names.find(assets::objectReferenceHash(*param));
    return found == names.end() ? std::string() : found->second;
}

}  // namespace vorel::runtime
