// Feeds arbitrary bytes to the level reader, then runs every parameter query and object
// classification over each object, with the parsed level serving as its own class level. A
// thrown std::runtime_error is the expected answer to bad input; anything else, or a result
// that breaks the queries' promises, is a bug.
#include "assets/level.hpp"
#include "assets/object_classes.hpp"
#include "assets/path_name_hash.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

// The value blocks each type takes, as the format lays them out.
std::size_t valueBlocks(const vorel::assets::LevelParam& p) {
    switch (p.type) {
    case 1:
    case 2:
    case 3:
    case 6:
        return 1;
    case 4:
        return p.value != 0 ? 1 : 0;
    case 8:
        return 2;
    default:
        return 0;
    }
}

bool inside(const vorel::assets::LevelParam* p, const std::vector<vorel::assets::LevelParam>& list) {
    return !list.empty() && p >= list.data() && p < list.data() + list.size();
}

void query(const vorel::assets::LevelObject& object, const vorel::assets::Level& classLevel) {
    using namespace vorel::assets;
    for (const LevelParam& own : object.params) {
        const LevelParam* p = effectiveParam(object, classLevel, own.nameHash);
        if (p && !inside(p, object.params) && !inside(p, classLevel.params) && !inside(p, classLevel.extraParams))
            std::abort();
        if (p && p->nameHash != own.nameHash) std::abort();
        (void)objectReferenceHash(own);
    }
    (void)objectKind(object, classLevel);
    (void)objectCutsceneCharacter(object, classLevel);
    (void)effectiveString(object, classLevel, "meshname");
    const std::uint32_t bits = objectBehaviours(object, classLevel);
    if (bits > 31) std::abort();
    (void)behaviourNames(bits);
    (void)isStudObject(object, classLevel);
    (void)isSuperBuildBrickObject(object, classLevel);
    (void)isPropFamilyClass(object.className);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorel::assets;
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        const Level level = parseLevel(bytes);
        for (const LevelObject& object : level.objects) {
            query(object, level);
            query(object, Level{});
        }
        (void)levelShadowRadius(level);
        (void)levelBackgroundColour(level);
        (void)stringParam(level.params, "meshname");
        (void)isVehicleClassFile(level);
        for (const auto* list : {&level.params, &level.extraParams}) {
            for (const LevelParam& p : *list) {
                if (p.blocks.size() != valueBlocks(p)) std::abort();
                (void)objectReferenceHash(p);
            }
        }
        for (const NavRoom& nav : level.navRooms) {
            if (nav.roomIndex > 255) std::abort();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
